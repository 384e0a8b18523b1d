// The renumbering of a copied sheet: formats, strings and formulas, within
// one book or into another.
#include "model/worksheet/sheet_remap.h"

#include "model/drawing/chart_refs.h"
#include "model/formula/cell_ref.h"
#include "model/formula/formula_refs.h"
#include "model/workbook/book.h"
#include "model/workbook/shared_strings.h"
#include "model/workbook/text_writer.h"
#include "model/worksheet/external_links.h"
#include "model/worksheet/sheet.h"
#include "platform/win/text.h"

namespace {

// "[n]Name" (or "[n]First:Last") as a formula writes it before "!".
std::u16string ExternalPrefix(int32_t link, std::u16string_view first, std::u16string_view last) {
  // One name that needs quoting puts the quotes round the whole prefix, brackets included, so both
  // names decide together. Apostrophes are then doubled: link 2 with a quoted It's gives
  // '[2]It''s'.
  const bool quote = CheckSheetName(first) == 2 || (!last.empty() && CheckSheetName(last) == 2);
  std::u16string inner = u"[" + IntToString(link) + u"]";
  const auto add = [&](std::u16string_view name) {
    for (const char16_t c : name) {
      inner.push_back(c);
      if (quote && c == u'\'') inner.push_back(u'\'');
    }
  };
  add(first);
  if (!last.empty()) {
    inner.push_back(u':');
    add(last);
  }
  return quote ? u"'" + inner + u"'" : inner;
}

// The link number of an external prefix ("[2]Data!", "'[2]My data'!"), and
// where its digits lie; false for a prefix of another form.
bool LinkNumberOf(std::u16string_view prefix, int32_t& number, size_t& from, size_t& to) {
  // A leading quote is stepped over, so in '[2]My data' the digits run from 2 up to 3. The caller
  // can then swap the number and leave the name and quotes as they stand.
  size_t at = prefix.empty() || prefix.front() != u'\'' ? 0 : 1;
  if (at >= prefix.size() || prefix[at] != u'[') return false;
  from = at + 1;
  to = prefix.find(u']', from);
  if (to == std::u16string_view::npos || to == from) return false;
  return cf::ParseBoundedInt(prefix.substr(from, to - from), 1, INT32_MAX, number);
}

}  // namespace

CSheetRemap::CSheetRemap(CXlsxBookData& book) : m_source(book), m_destination(book) {}

CSheetRemap::CSheetRemap(CXlsxBookData& source, CXlsxBookData& destination, std::u16string_view sourceTarget)
    : m_source(source), m_destination(destination), m_sourceTarget(CExternalLinks::TargetOfPath(sourceTarget)) {
  // Within one book both helpers stay null, so each method that uses them has to test IsIdentity()
  // or the pointer first.
  if (!IsIdentity()) {
    m_styles = std::make_unique<CStyleImport>(source, destination);
    m_links = std::make_unique<CExternalLinks>(destination);
  }
}

// Defined here because the header only forward-declares CExternalLinks, and unique_ptr needs the
// complete type to delete it.
CSheetRemap::~CSheetRemap() = default;

// To be called before Formula or RetargetChart: until then both ids are -1 and the copy's name is
// empty.
void CSheetRemap::SetSheets(const CXlsxSheetData& source, int32_t copySheetId, std::u16string_view copyName) {
  m_sourceSheetId = source.GetSheetId();
  m_copySheetId = copySheetId;
  m_copyName.assign(copyName);
}

int32_t CSheetRemap::CellFormat(int32_t index) { return IsIdentity() || index < 0 ? index : m_styles->CellFormat(index); }

int32_t CSheetRemap::DifferentialFormat(int32_t index) {
  return IsIdentity() || index < 0 ? index : m_styles->DifferentialFormat(index);
}

int32_t CSheetRemap::SharedString(int32_t index) {
  if (IsIdentity() || index < 0) return index;
  // Only successes are remembered, so cells sharing a string intern it once, while an index that
  // failed is tried again.
  if (const auto it = m_strings.find(index); it != m_strings.end()) return it->second;
  const CXlsxSharedStrings* holder = m_source.GetSharedStrings();
  const CT_sst* sst = holder ? holder->GetModel() : nullptr;
  if (!sst) return -1;
  int32_t to = -1;
  std::u16string shown;
  std::string item;
  // Indexes below the item count are read from the model's items; later ones come from the string
  // index, whose entries hold either text alone or an item already written out.
  if (index < sst->GetItemCount()) {
    const CT_si& si = *sst->GetItem(index);
    const bool compact = si.GetCompactFlag() != CT_si::kFull;
    // A compact item is plain when it has no phonetic font, a full one when its text element is
    // its only child. Anything else must travel as markup, or its runs and phonetic text would be
    // lost.
    const bool plain = compact ? si.GetPhoneticFontId() < 0
                               : si.m_t && si.GetChildEntryCount() == 1 && si.m_runs.GetCount() == 0;
    if (plain) {
      to = m_destination.AddSharedString(si.GetPlainText());
    } else {
      // Runs or phonetic text: the item as the part writes it, its phonetic
      // font taken across.
      CQorXml scratch;
      CXlsxTextWriter out(scratch, item);
      if (!const_cast<CT_si&>(si).WriteElementText(out, 1) || !out.Ok()) return -1;
      si.GetShownText(shown);
    }
  } else if (const std::optional<SharedStringEntry> entry = sst->GetStringIndex().GetEntry(index)) {
    if (entry->item.empty()) {
      to = m_destination.AddSharedString(entry->text);
    } else {
      item = entry->item;
      shown = entry->text;
    }
  } else {
    return -1;
  }
  // Still empty for plain strings, which already have their index in `to`.
  if (!item.empty()) {
    static constexpr std::string_view kFont = "fontId=\"";
    // Each search resumes just past the start of the last match, so a number that grows, say from
    // 3 to 12, does not upset the scan.
    for (size_t at = item.find(kFont); at != std::string::npos; at = item.find(kFont, at + 1)) {
      const size_t digits = at + kFont.size();
      const size_t end = item.find('"', digits);
      int32_t font = -1;
      if (end == std::string::npos || !cf::ParseBoundedInt(cf::U16(item.substr(digits, end - digits)), 0, INT32_MAX, font))
        continue;
      const int32_t mapped = m_styles->Font(font);
      if (mapped >= 0) item.replace(digits, end - digits, cf::U8(IntToString(mapped)));
    }
    // The part is made before its model is fetched, as the destination may not have shared strings
    // yet.
    if (!m_destination.CreateSharedStringsPart()) return -1;
    CT_sst* target = m_destination.GetSharedStrings()->GetModel();
    to = target ? target->AddItemString(shown, std::move(item)) : -1;
  }
  if (to >= 0) m_strings.emplace(index, to);
  return to;
}

bool CSheetRemap::RenumberWithinBook(std::u16string& text, bool onCopy) const {
  CXlsxFormula formula;
  formula.Parse(text, m_destination.GetSheetNameLookup(), onCopy ? m_copySheetId : -1);
  formula.RenumberSheetRefs(m_sourceSheetId, m_copySheetId);
  if (!formula.IsModified()) return false;
  return formula.BuildText(text);
}

// Only sheet prefixes are replaced; the text between them is copied as parsed. With Data copied as
// Copy and the source book as link 1, Data!A1+Other!B2 becomes Copy!A1+[1]Other!B2.
bool CSheetRemap::Formula(std::u16string& text, bool onCopy) {
  if (IsIdentity()) return RenumberWithinBook(text, onCopy);
  if (text.find(u'!') == std::u16string::npos) return false;
  CXlsxFormula formula;
  // The text still uses the source's sheet names; the destination may have another sheet under the
  // same name.
  const cf::ISheetNameLookup* names = m_source.GetSheetNameLookup();
  formula.Parse(text, names, onCopy ? m_sourceSheetId : -1);
  // Token positions count in this text, so the output is cut from it and not from `text`.
  const std::u16string& parsed = formula.Text();
  std::u16string out;
  size_t copied = 0;
  bool changed = false;
  for (const FormulaRefToken& token : formula.Tokens()) {
    if (!token.Has(FormulaRefToken::kSheet) || token.Has(FormulaRefToken::kDeleted) || token.prefixEnd <= token.pos)
      continue;
    // prefixEnd lies just past the "!": in SUM(Data!A1) pos is 4 and prefixEnd 9, which leaves the
    // four characters of Data.
    const size_t pos = static_cast<size_t>(token.pos);
    // The prefix without its "!".
    const std::u16string_view prefix(parsed.data() + pos, static_cast<size_t>(token.prefixEnd) - pos - 1);
    std::u16string replaced;
    if (token.Has(FormulaRefToken::kUnresolved)) {
      // A book the source links to: the destination's copy of that link.
      int32_t number = 0;
      size_t from = 0, to = 0;
      if (!LinkNumberOf(prefix, number, from, to)) continue;
      const int32_t link = m_links->CopyOfLink(m_source, number);
      if (link < 0) continue;
      replaced.assign(prefix);
      replaced.replace(from, to - from, IntToString(link));
    } else if (token.sheetId == m_sourceSheetId && token.lastSheetId == m_sourceSheetId) {
      // A 3D span with the copied sheet at just one end does not come here; it goes to the source
      // book whole.
      replaced = QuoteSheetName(m_copyName);
    } else {
      // Other sheets of the source book: a reference to that book, its
      // values cached.
      std::u16string first, last;
      // Names are looked up before LinkTo, so a sheet that cannot be named asks for no link.
      if (!names->FindSheetNameById(token.sheetId, first)) continue;
      if (token.Has(FormulaRefToken::k3D) && !names->FindSheetNameById(token.lastSheetId, last)) continue;
      const int32_t link = m_links->LinkTo(m_sourceTarget);
      if (link < 0) continue;
      const CXlsxSheetData* a = m_source.FindSheetById(token.sheetId);
      const CXlsxSheetData* b = token.Has(FormulaRefToken::k3D) ? m_source.FindSheetById(token.lastSheetId) : a;
      const int ia = m_source.GetSheetIndex(a);
      const int ib = m_source.GetSheetIndex(b);
      // A 3D reference covers the sheets between its ends in book order, and the ends may be
      // reversed: 3 and 1 cache sheets 1, 2 and 3. An index of -1 at either end caches nothing.
      for (int i = std::min(ia, ib); i >= 0 && i <= std::max(ia, ib); ++i) {
        const CXlsxSheetData* sheet = m_source.GetSheet(i);
        if (!sheet) continue;
        const int32_t index = m_links->SheetOf(link, sheet->GetName());
        m_links->Cache(link, index, *sheet, token.col1, token.row1, token.col2, token.row2);
      }
      replaced = ExternalPrefix(link, first, token.Has(FormulaRefToken::k3D) ? std::u16string_view(last) : u"");
    }
    // Relies on tokens coming in text order; one starting before `copied` would wrap the unsigned
    // length.
    out.append(parsed, copied, pos - copied);
    out += replaced;
    out.push_back(u'!');
    copied = static_cast<size_t>(token.prefixEnd);
    changed = true;
  }
  // `text` is untouched up to here, so a false return leaves the caller's formula as it was.
  if (!changed) return false;
  out.append(parsed, copied, std::u16string::npos);
  text = std::move(out);
  return true;
}

void CSheetRemap::RetargetChart(CXmlsEntry* chart) {
  if (IsIdentity()) {
    CDirectChangeChart().SetRenumber(chart, m_destination.GetSheetNameLookup(), m_sourceSheetId, m_copySheetId);
    return;
  }
  // `out` starts as the input because Formula edits in place; its result tells whether the series
  // formula changed.
  CDirectChangeChart().SetRewrite(chart, [this](const std::u16string& in, std::u16string& out) {
    out = in;
    return Formula(out, false);
  });
}

// Belongs after the last Formula or RetargetChart call, since those add the links and cached
// values written here. Within one book there is nothing to write, which counts as success.
int CSheetRemap::Finish() { return m_links ? m_links->Write() : 1; }
