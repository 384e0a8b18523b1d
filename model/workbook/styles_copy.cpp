// Formats taken from another book: cell formats with their parts and named
// styles, differential formats, and the named styles merged.
#include "model/workbook/styles_copy.h"

#include <memory>

#include "foundation/pull_parser.h"
#include "model/workbook/book.h"
#include "model/workbook/styles.h"
#include "model/workbook/text_writer.h"

namespace {

// The schema order of the style sheet's children, so that one made here
// goes to its place.
constexpr std::u16string_view kStyleSheetOrder[] = {u"numFmts", u"fonts",  u"fills",       u"borders",
                                                    u"cellStyleXfs", u"cellXfs", u"cellStyles", u"dxfs",
                                                    u"tableStyles",  u"colors",  u"extLst"};

// A collection the style sheet lacks, made empty at its place.
template <class T>
T* EnsureCollection(CT_styleSheet& sheet, T* CT_styleSheet::*member, std::u16string_view local) {
  // A collection already there is returned untouched and the sheet is not marked dirty, so callers
  // can ask for it each time they need it.
  if (sheet.*member) return sheet.*member;
  auto made = std::make_unique<T>();
  made->SetName(cf::ChildName(sheet, local));
  // The name is set first because ParseValues is the element's chance to derive values from what
  // it holds; of the collections made here, only CT_cellXfs declares its own.
  made->ParseValues();
  // For "cellXfs" the rank is 5, so the search below tries cellStyles, dxfs, tableStyles, colors
  // and extLst in turn, and the first one present becomes the child to insert before. With none of
  // them present, `before` stays -1 and the new collection goes last.
  size_t rank = 0;
  while (rank < std::size(kStyleSheetOrder) && kStyleSheetOrder[rank] != local) ++rank;
  int before = -1;
  for (size_t r = rank + 1; r < std::size(kStyleSheetOrder) && before < 0; ++r)
    before = sheet.FindChild(kStyleSheetOrder[r]);
  // The tree takes ownership; the sheet's member is only a borrowed pointer to the same object.
  sheet.*member = static_cast<T*>(sheet.AdoptChild(std::move(made), before));
  sheet.SetDirty();
  return sheet.*member;
}

// The text of an element as the part writes it, to tell equal ones apart.
std::string ElementText(CXlsxBase& element) {
  // Every element is written at the same level, so two texts differ only where the elements do. An
  // empty result means the write failed, and the caller must not treat it as a match.
  CQorXml scratch;
  std::string text;
  CXlsxTextWriter out(scratch, text);
  if (!element.WriteElementText(out, 1) || !out.Ok()) return {};
  return text;
}

// Looks the key up, and calls `make` only on a miss. Negative results are not stored, so a failed
// import is tried again on the next request, while a fallback of 0 is remembered like any other
// answer.
template <class Map, class Make>
int32_t Remembered(Map& map, int32_t key, Make make) {
  if (const auto it = map.find(key); it != map.end()) return it->second;
  const int32_t value = make();
  if (value >= 0) map.emplace(key, value);
  return value;
}

}  // namespace

CStyleImport::CStyleImport(const CXlsxBookData& from, CXlsxBookData& to) : m_from(from), m_to(to) {}

const CT_styleSheet* CStyleImport::Source() const {
  const CXlsxStyles* styles = m_from.GetStyles();
  return styles ? styles->GetModel() : nullptr;
}

CT_styleSheet* CStyleImport::Target() {
  CXlsxStyles* styles = m_to.EnsureStyles();
  return styles ? styles->GetModel() : nullptr;
}

// Maps a font index of the source to one of the destination. An index the source does not have
// falls back to font 0, or to -1 when the destination has no fonts: with three source fonts, index
// 7 gives 0.
int32_t CStyleImport::Font(int32_t index) {
  return Remembered(m_fonts, index, [&]() -> int32_t {
    const CT_styleSheet* source = Source();
    CT_styleSheet* target = Target();
    if (!target) return -1;
    CT_fonts* fonts = EnsureCollection(*target, &CT_styleSheet::m_fonts, u"fonts");
    const CT_fonts* from = source ? source->m_fonts : nullptr;
    if (!from || index < 0 || index >= from->GetItemCount()) return fonts->GetItemCount() > 0 ? 0 : -1;
    return fonts->FindOrAddCopy(*from->GetItem(index));
  });
}

// Same scheme as Font, with fill 0 as the fallback.
int32_t CStyleImport::Fill(int32_t index) {
  return Remembered(m_fills, index, [&]() -> int32_t {
    const CT_styleSheet* source = Source();
    CT_styleSheet* target = Target();
    if (!target) return -1;
    CT_fills* fills = EnsureCollection(*target, &CT_styleSheet::m_fills, u"fills");
    const CT_fills* from = source ? source->m_fills : nullptr;
    if (!from || index < 0 || index >= from->GetItemCount()) return fills->GetItemCount() > 0 ? 0 : -1;
    return fills->FindOrAddCopy(*from->GetItem(index));
  });
}

// Same scheme as Font, with border 0 as the fallback.
int32_t CStyleImport::Border(int32_t index) {
  return Remembered(m_borders, index, [&]() -> int32_t {
    const CT_styleSheet* source = Source();
    CT_styleSheet* target = Target();
    if (!target) return -1;
    CT_borders* borders = EnsureCollection(*target, &CT_styleSheet::m_borders, u"borders");
    const CT_borders* from = source ? source->m_borders : nullptr;
    if (!from || index < 0 || index >= from->GetItemCount()) return borders->GetItemCount() > 0 ? 0 : -1;
    return borders->FindOrAddCopy(*from->GetItem(index));
  });
}

// Works on numFmtId values, not positions, and keeps the id whenever it shows the same code in
// both books. Only a differing code leads to a search by code or a new format.
int32_t CStyleImport::NumberFormat(int32_t id) {
  return Remembered(m_numFmts, id, [&]() -> int32_t {
    // The code the source shows: its own format of that id, else the
    // built-in one.
    const CT_numFmt* own = m_from.FindNumFmt(id);
    const CT_numFmt* there = m_to.FindNumFmt(id);
    if (!own) {
      // A built-in id means the same in both books unless the destination
      // gave it a format of its own.
      const char16_t* builtin = GetBuiltinNumFmtCode(id);
      // An id without a built-in code is passed through unchanged. Past this block, either `own`
      // is set or the built-in code is not null, which the construction of `code` below depends
      // on.
      if (!there || !builtin) return id;
      if (there->GetFormatCode() == builtin) return id;
    }
    const std::u16string_view code = own ? own->GetFormatCode() : std::u16string_view(GetBuiltinNumFmtCode(id));
    if (there && there->GetFormatCode() == code) return id;
    CT_styleSheet* target = Target();
    if (!target) return -1;
    // AddNumFmts returns null when the sheet already has a numFmts, so the member has to be tested
    // first.
    CT_numFmts* formats = target->m_numFmts ? target->m_numFmts : target->AddNumFmts();
    if (!formats) return -1;
    ValueTextRecord record;
    record.text = cf::Bstr(code);
    const int at = formats->FindOrAddNumFmt(&record);
    // FindOrAddNumFmt gives a position, but formats refer to the id: the item at position 2 may
    // well have id 166.
    return at < 0 ? -1 : formats->GetItem(at)->m_id;
  });
}

// Fills `record` with a source cell style format, its ids translated to the destination's. On
// false the record may already be overwritten, and parts already copied stay in the destination.
bool CStyleImport::StyleFormatRecord(int32_t xfId, XfRecord& record) {
  const CT_styleSheet* source = Source();
  const CT_cellXfs* formats = source ? source->m_cellStyleXfs : nullptr;
  if (!formats || xfId < 0 || xfId >= formats->GetItemCount()) return false;
  record = formats->GetItem(xfId)->GetRecord();
  // Cell style formats carry no xfId, so the field is set to a neutral 0.
  record.xfId = 0;
  record.fontId = Font(record.fontId);
  record.fillId = Fill(record.fillId);
  record.borderId = Border(record.borderId);
  record.numFmtId = NumberFormat(record.numFmtId);
  return record.fontId >= 0 && record.fillId >= 0 && record.borderId >= 0 && record.numFmtId >= 0;
}

// Exact, case-sensitive match; the first style in item order wins.
int CStyleImport::FindStyle(std::u16string_view name) {
  CT_styleSheet* target = Target();
  const CT_cellStyles* styles = target ? target->m_cellStyles : nullptr;
  for (int i = 0; styles && i < styles->GetItemCount(); ++i) {
    if (styles->GetItem(i)->m_record.name.View() == name) return i;
  }
  return -1;
}

// Maps an index into the source's cellStyleXfs to one in the destination's. If a named style uses
// the format, the style comes along with it.
int32_t CStyleImport::StyleFormat(int32_t xfId) {
  return Remembered(m_styleXfs, xfId, [&]() -> int32_t {
    CT_styleSheet* target = Target();
    if (!target) return -1;
    // The named style of the source format, if it has one.
    const CT_styleSheet* source = Source();
    const CT_cellStyle* named = nullptr;
    for (int i = 0; source && source->m_cellStyles && i < source->m_cellStyles->GetItemCount(); ++i) {
      const CT_cellStyle* s = source->m_cellStyles->GetItem(i);
      if (s->m_xfIdNumber == xfId) {
        named = s;
        break;
      }
    }
    // The destination's style of that name keeps its own format.
    if (named) {
      // If "Heading" names format 3 in the source and format 7 in the destination, 3 maps to 7 and
      // nothing is copied.
      if (const int at = FindStyle(named->m_record.name.View()); at >= 0)
        return target->m_cellStyles->GetItem(at)->m_xfIdNumber;
    }
    XfRecord record;
    if (!StyleFormatRecord(xfId, record)) return 0;
    CT_cellXfs* formats = EnsureCollection(*target, &CT_styleSheet::m_cellStyleXfs, u"cellStyleXfs");
    // A named style gets a format of its own.
    const int at = named ? formats->AddXf(record) : formats->FindOrAddXf(&record);
    if (at < 0 || !named) return at;
    // Name, builtinId, hidden and iLevel are kept; only the xfId is renumbered. The format had to
    // be added first, since FindOrAddCellStyle refuses an xfId that names no format.
    CellStyleRecord style = named->m_record;
    style.xfId = at;
    CT_cellStyles* styles = EnsureCollection(*target, &CT_styleSheet::m_cellStyles, u"cellStyles");
    return styles->FindOrAddCellStyle(&style) >= 0 ? at : -1;
  });
}

int32_t CStyleImport::CellFormat(int32_t xf) {
  if (xf < 0) return -1;
  return Remembered(m_xfs, xf, [&]() -> int32_t {
    const CT_styleSheet* source = Source();
    const CT_cellXfs* formats = source ? source->m_cellXfs : nullptr;
    // An index past the source's formats becomes format 0, provided the destination has a style
    // sheet.
    if (!formats || xf >= formats->GetItemCount()) return Target() ? 0 : -1;
    XfRecord record = formats->GetItem(xf)->GetRecord();
    // All ids are translated before the lookup, because FindOrAddXf compares them with ids in the
    // destination's numbering. Flags, alignment and protection travel in the record as they are.
    record.fontId = Font(record.fontId);
    record.fillId = Fill(record.fillId);
    record.borderId = Border(record.borderId);
    record.numFmtId = NumberFormat(record.numFmtId);
    record.xfId = StyleFormat(record.xfId);
    if (record.fontId < 0 || record.fillId < 0 || record.borderId < 0 || record.numFmtId < 0 || record.xfId < 0)
      return -1;
    CT_styleSheet* target = Target();
    if (!target) return -1;
    return EnsureCollection(*target, &CT_styleSheet::m_cellXfs, u"cellXfs")->FindOrAddXf(&record);
  });
}

// Differential formats have no values record, so equal ones are recognised by their written text.
// An index outside the source gives -1, with no fallback to 0.
int32_t CStyleImport::DifferentialFormat(int32_t dxf) {
  if (dxf < 0) return -1;
  return Remembered(m_dxfs, dxf, [&]() -> int32_t {
    const CT_styleSheet* source = Source();
    const CT_dxfs* from = source ? source->m_dxfs : nullptr;
    if (!from || dxf >= from->GetChildCount()) return -1;
    CT_styleSheet* target = Target();
    if (!target) return -1;
    CT_dxfs* dxfs = EnsureCollection(*target, &CT_styleSheet::m_dxfs, u"dxfs");
    // The destination's texts are collected once, on first need; emplace keeps the first entry, so
    // duplicates resolve to the lowest index.
    if (!m_dxfTextsRead) {
      for (int i = 0; i < dxfs->GetChildCount(); ++i) m_dxfTexts.emplace(ElementText(*dxfs->GetChild(i)), i);
      m_dxfTextsRead = true;
    }
    CXlsxBase& item = *from->GetChild(dxf);
    std::string text = ElementText(item);
    if (const auto it = m_dxfTexts.find(text); !text.empty() && it != m_dxfTexts.end()) return it->second;
    auto copy = std::make_unique<CT_dxf>();
    copy->CopyFrom(item);
    copy->SetName(cf::ChildName(*dxfs, u"dxf"));
    copy->SetDirtyTree();
    // Taken before the insertion, so it is the index of the new item: with four items present,
    // `at` is 4 and the count becomes "5".
    const int32_t at = dxfs->GetChildCount();
    dxfs->InsertAt(std::move(copy), -1);
    // CT_dxfs is not a CStyleCollection, so its count is not refreshed on writing and has to be
    // set here.
    dxfs->m_count = cf::Bstr(IntToString(dxfs->GetChildCount()));
    dxfs->BindAttribute(u"count", &dxfs->m_count);
    dxfs->SetDirty();
    m_dxfTexts.emplace(std::move(text), at);
    return at;
  });
}

// Here the source wins: a same-named style takes over the source's format, whereas StyleFormat
// keeps the destination's. Returns 1 on success or when there is nothing to merge, 0 on failure;
// styles merged before a failure stay merged.
int CStyleImport::MergeNamedStyles() {
  const CT_styleSheet* source = Source();
  if (!source || !source->m_cellStyles) return 1;
  CT_styleSheet* target = Target();
  if (!target) return 0;
  CT_cellXfs* formats = EnsureCollection(*target, &CT_styleSheet::m_cellStyleXfs, u"cellStyleXfs");
  CT_cellStyles* styles = EnsureCollection(*target, &CT_styleSheet::m_cellStyles, u"cellStyles");
  for (int i = 0; i < source->m_cellStyles->GetItemCount(); ++i) {
    const CT_cellStyle& style = *source->m_cellStyles->GetItem(i);
    XfRecord record;
    // A style whose format cannot be carried over is skipped and does not fail the merge.
    if (!StyleFormatRecord(style.m_xfIdNumber, record)) continue;
    const int at = FindStyle(style.m_record.name.View());
    if (at >= 0) {
      // In place: the cells and formats that name the style keep naming it.
      const int32_t xfId = styles->GetItem(at)->m_xfIdNumber;
      // With ten formats, a style naming format 12 fails this test and gets a newly added format
      // below.
      if (xfId >= 0 && xfId < formats->GetItemCount()) {
        if (!formats->ReplaceXf(xfId, record)) return 0;
        continue;
      }
    }
    const int xfId = formats->AddXf(record);
    if (xfId < 0) return 0;
    if (at >= 0) {
      // A same-named style naming no format: it names the merged one.
      CT_cellStyle& existing = *styles->GetItem(at);
      existing.m_xfId = cf::Bstr(IntToString(xfId));
      existing.BindAttribute(u"xfId", &existing.m_xfId);
      // Brings the parsed values in line with the new text, since the code here reads m_xfIdNumber
      // and not the attribute.
      existing.ParseValues();
      existing.SetDirty();
      continue;
    }
    CellStyleRecord added = style.m_record;
    added.xfId = xfId;
    if (styles->FindOrAddCellStyle(&added) < 0) return 0;
  }
  // What was remembered of the destination's formats may have changed.
  m_styleXfs.clear();
  // The font, fill, border and number format maps are kept: the merge only finds or appends those
  // parts, so their remembered results still hold.
  m_xfs.clear();
  return 1;
}

// Uses a fresh CStyleImport, so nothing remembered is shared with other imports between the two
// books.
int MergeNamedStyles(const CXlsxBookData& from, CXlsxBookData& to) {
  CStyleImport import(from, to);
  return import.MergeNamedStyles();
}
