// The helpers the sheet data's element classes share.
#include "model/worksheet/sheet_data_helpers.h"

#include <algorithm>

#include "model/workbook/text_writer.h"
#include "model/worksheet/worksheet_elements.h"
#include "platform/win/text.h"

namespace cf::sheet_data {

void NameFromTag(CXlsxBase& e, const CQorXml& parser, std::u16string_view common, const CXlsxName& name) {
  if (parser.GetToken().NameIs(common)) {
    e.SetName(name);
  } else {
    e.SetNameFromParser(parser);
  }
}

// The static is built on the first call and lives until the program ends, so callers may keep the
// reference. The three accessors below work the same way.
const CXlsxName& CellName() {
  static const CXlsxName name(u"c");
  return name;
}

const CXlsxName& ValueName() {
  static const CXlsxName name(u"v");
  return name;
}

const CXlsxName& FormulaName() {
  static const CXlsxName name(u"f");
  return name;
}

const CXlsxName& RowName() {
  static const CXlsxName name(u"row");
  return name;
}

std::u16string Wide(std::string_view utf8) {
  std::u16string out;
  cf::Utf8ToUtf16(utf8, out);
  return out;
}

// Reads one token too many to learn that the child is over, and pushes it back so that the
// caller's own loop meets it next.
void SkipRest(CQorXml& parser, int32_t childDepth) {
  while (parser.ReadNext(1)) {
    if (parser.GetToken().GetDepth() <= childDepth) {
      parser.PushBack();
      break;
    }
  }
}

// Two readers take turns on the same text: the in-place scan takes usual cells as long as it can,
// then the parser steps to one child. A text between cells sends the loop back to the scan.
bool NextUnusualChild(CQorXml& parser, cf::RowBuilder& builder, int32_t childDepth) {
  for (;;) {
    const std::string_view rest = parser.PeekUnread();
    if (rest.empty()) return false;
    bool ended = false;
    const size_t taken = builder.ScanCells(rest, ended);
    if (ended) {
      parser.ConsumeUnread(taken, true);
      return false;
    }
    // The parser must be moved past the scanned cells before it reads on, or it would deliver them
    // a second time.
    if (taken) parser.ConsumeUnread(taken, false);
    if (!parser.NextChild(childDepth, nullptr)) return false;
    if (!parser.GetToken().IsText()) return true;
  }
}

// The climb starts at the parent, so a sheet data passed in does not find itself.
CT_sheetData* SheetDataAbove(const CXlsxBase* element) {
  for (CXlsxBase* p = element ? element->GetParent() : nullptr; p; p = p->GetParent()) {
    if (auto* sd = dynamic_cast<CT_sheetData*>(p)) return sd;
  }
  return nullptr;
}

CT_worksheet* WorksheetAbove(const CXlsxBase* element) {
  for (CXlsxBase* p = element ? element->GetParent() : nullptr; p; p = p->GetParent()) {
    if (auto* ws = dynamic_cast<CT_worksheet*>(p)) return ws;
  }
  return nullptr;
}

int WriteRecordsWithRef(const CXlsxBase& e, const cf::Bstr* ref, std::string_view refText, CXlsxTextWriter& out) {
  const int n = e.GetAttributeCount();
  bool bound = false;
  // The record is known by the address of its bound field, not by its name. It is looked for ahead
  // of the writing because a missing "r" has to come out before the other records.
  for (int i = 0; i < n && !bound; ++i) bound = e.GetAttributeRecord(i)->field == ref;
  if (!bound && !refText.empty() && (!out.Raw(" r=\"") || !out.Raw(refText) || !out.Raw("\""))) return 0;
  for (int i = 0; i < n; ++i) {
    const ElementAttribute* rec = e.GetAttributeRecord(i);
    if (rec->field == ref) {
      // An empty text leaves the attribute out altogether.
      if (refText.empty()) continue;
      if (!out.Raw(" r=\"") || !out.Raw(refText) || !out.Raw("\"")) return 0;
      continue;
    }
    if (!out.Record(*rec)) return 0;
  }
  return 1;
}

void SetChainEntry(CT_worksheet* ws, CT_c& cell, int32_t row, int remove) {
  if (cell.m_formula && ws && ws->GetBook())
    ws->GetBook()->SetCalcChainCell(cell.m_col, row, ws->GetSheetId(), remove, &cell);
}

void DropChainEntry(CT_worksheet* ws, int32_t col, int32_t row) {
  if (ws && ws->GetBook()) ws->GetBook()->SetCalcChainCell(col, row, ws->GetSheetId(), 1, nullptr);
}

void MoveArrayRange(CT_c& cell, int32_t colOffset, int32_t rowOffset) {
  if ((colOffset == 0 && rowOffset == 0) || !cell.m_formula || !cell.m_formula->IsArray()) return;
  int32_t c1, r1, c2, r2;
  if (!cell.m_formula->GetGroupRange(c1, r1, c2, r2)) return;
  // The sums are made in 64 bits so that a large offset cannot wrap around into the sheet. A range
  // over columns 2 to 4 moved by 3 covers columns 5 to 7.
  const int64_t n1 = int64_t{c1} + colOffset, m1 = int64_t{r1} + rowOffset;
  if (n1 >= 0 && m1 >= 0 && n1 <= cf::kLastColumn && m1 <= cf::kLastRow) {
    cell.m_formula->SetGroupRange(static_cast<int32_t>(n1), static_cast<int32_t>(m1),
                                  static_cast<int32_t>(std::clamp<int64_t>(int64_t{c2} + colOffset, 0, cf::kLastColumn)),
                                  static_cast<int32_t>(std::clamp<int64_t>(int64_t{r2} + rowOffset, 0, cf::kLastRow)));
  } else {
    cell.m_formula->SetGroupRange(cell.m_col, cell.m_row, cell.m_col, cell.m_row);
  }
}

bool IsReplaceable(const cf::CellSlot& c, const cf::TextBlock& texts) {
  if (c.IsObject()) return false;
  if (!(c.flags & cf::CellSlot::kFormula)) return true;
  if (c.flags & cf::CellSlot::kSharedMaster) return false;
  // A member of a shared group that carries "si" but no "ref" passes both tests, so it may be
  // replaced.
  const cf::CompactFormula f = texts.FormulaOf(c);
  return f.Find(cf::kFormulaT) != "array" && f.Find(cf::kFormulaRef).empty();
}

// Without a shift log, or when the log is not past the version the data was read at, m_needed
// stays false and the texts are written as they stand. The sheet data is borrowed and must outlive
// this object.
CompactFormulas::CompactFormulas(const CT_sheetData* data) : m_data(data) {
  const CT_worksheet* ws = data ? data->GetWorksheet() : nullptr;
  const cf::FormulaShiftLog* log = ws && ws->GetBook() ? ws->GetBook()->GetShiftLog() : nullptr;
  m_needed = log && data->GetReadShiftVersion() < log->Version();
}

}  // namespace cf::sheet_data
