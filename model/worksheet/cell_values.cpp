// Cell values: reading a cell's value into a CellValueRecord (from its object
// or, for a cell held compactly, from its view) and writing a record into a
// cell, keeping shared strings, shared-formula groups and the book's index of
// formula cells in step.
#include <charconv>
#include <string>
#include <string_view>

#include "model/workbook/book.h"
#include "model/workbook/number_text.h"
#include "model/worksheet/sheet.h"
#include "model/worksheet/sheet_data.h"
#include "model/worksheet/worksheet_elements.h"
#include "platform/win/text.h"

namespace {

// ============================================================ Helpers

CT_worksheet* WorksheetOf(const CXlsxBase* element) {
  for (CXlsxBase* p = element ? element->GetParent() : nullptr; p; p = p->GetParent()) {
    if (auto* ws = dynamic_cast<CT_worksheet*>(p)) return ws;
  }
  return nullptr;
}

CXlsxBookData* BookOf(const CT_worksheet* ws) {
  return ws && ws->GetSheet() ? ws->GetSheet()->GetBook() : nullptr;
}

std::u16string Wide(std::string_view utf8) {
  std::u16string out;
  cf::Utf8ToUtf16(utf8, out);
  return out;
}

// The text of an inline string ("is"): its "t", or the "t" of each run.
std::u16string InlineText(const CT_c& cell) {
  const CXlsxBase* is = cell.GetChildEntry(cell.FindChild(u"is"));
  std::u16string text;
  if (!is) return text;
  for (int i = 0; i < is->GetChildEntryCount(); ++i) {
    const CXlsxBase* e = is->GetChildEntry(i);
    if (!e->IsElement()) continue;
    if (e->GetLocalName() == u"t") {
      text += e->GetTextContent();
    } else if (e->GetLocalName() == u"r") {
      if (const CXlsxBase* t = e->GetChildEntry(e->FindChild(u"t"))) text += t->GetTextContent();
    }
  }
  return text;
}

// What a value is read from, whatever form the cell is held in.
struct ValueSource {
  int32_t style = -1;
  std::u16string type;
  bool direct = false;
  int32_t directValue = 0;
  bool hasValue = false;
  std::u16string value;
  std::u16string formula;
  bool inlineString = false;
  std::u16string inlineText;
};

ValueSource SourceOf(const CT_c& cell) {
  ValueSource s;
  s.style = cell.m_styleIndex;
  s.type.assign(cell.m_t.View());
  s.direct = cell.m_direct != 0;
  s.directValue = cell.m_directValue;
  s.hasValue = s.direct || cell.m_value;
  if (cell.m_value && !s.direct) s.value.assign(cell.m_value->GetText());
  if (cell.m_formula) s.formula.assign(cell.m_formula->GetFormulaText());
  if (cell.HasInlineString()) {
    s.inlineString = true;
    s.inlineText = InlineText(cell);
  }
  return s;
}

ValueSource SourceOf(const SheetCellView& view) {
  ValueSource s;
  s.style = view.styleIndex;
  s.type = Wide(view.type);
  s.direct = view.direct;
  s.directValue = view.directValue;
  s.hasValue = view.hasValue;
  if (!view.direct) s.value = Wide(view.value);
  if (view.hasFormula) s.formula = Wide(view.formula);
  return s;
}

// An integer text of at most 9 characters (no ".", no exponent).
bool ReadShortInteger(std::u16string_view text, int32_t& value) {
  std::string narrow;
  for (char16_t c : text) {
    if (c > 0x7F) return false;
    narrow.push_back(static_cast<char>(c));
  }
  const char* first = narrow.data();
  const char* last = first + narrow.size();
  if (first != last && *first == '+') ++first;
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || end != last || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

int32_t ReadIndex(std::u16string_view text) {
  int32_t index = -1;
  return cf::ParseBoundedInt(text, 0, INT32_MAX, index) ? index : -1;
}

int ReadValue(const ValueSource& s, const CXlsxBookData* book, CellValueRecord& record) {
  record.Clear();
  record.styleIndex = s.style;
  auto sharedString = [&](int32_t index) {
    record.type = CellValueRecord::kString;
    if (book) book->GetSharedString(index, record.text);
  };
  std::u16string value = s.value;
  if (s.direct) {
    if (s.type == u"s") {
      sharedString(s.directValue);
      return 1;
    }
    if (s.type.empty()) {
      record.type = CellValueRecord::kInteger;
      record.integer = s.directValue;
      return 1;
    }
    value = IntToString(s.directValue);
  }
  // An inline string has no value element: its text is in "is".
  // Texts are read as they were written: the escapes the file stores them
  // with ("_xHHHH_") decoded, as the shared strings' are.
  if (s.type == u"inlineStr") {
    record.type = CellValueRecord::kString;
    record.text = cf::DecodeEscapes(s.inlineString ? s.inlineText : value);
    return 1;
  }
  if (!s.hasValue || value.empty()) {
    record.type = CellValueRecord::kStyle;
    return 1;
  }
  if (s.type == u"s") {
    sharedString(ReadIndex(value));
    return 1;
  }
  if (s.type == u"str" || s.type == u"e") {
    record.type = CellValueRecord::kFormulaString;
    record.text = s.formula;
    record.resultText = s.type == u"str" ? cf::DecodeEscapes(value) : value;
    return 1;
  }
  if (s.type == u"b") {
    record.type = CellValueRecord::kInteger;
    record.text = s.formula;
    int32_t flag = 0;
    record.integer = ReadShortInteger(value, flag) ? flag : 0;
    return 1;
  }
  if (s.type == u"d") {
    // A date in its ISO 8601 text: read as that text.
    record.type = CellValueRecord::kString;
    record.text = value;
    return 1;
  }
  if (!s.type.empty() && s.type != u"n") return 0;
  if (!s.formula.empty()) {
    record.type = CellValueRecord::kNumber;
    record.text = s.formula;
    double number = 0.0;
    record.number = cf::ParseDouble(value, number) ? number : 0.0;
    return 1;
  }
  record.resultText = value;
  int32_t integer = 0;
  if (value.size() <= 9 && value.find_first_of(u".Ee") == std::u16string::npos && ReadShortInteger(value, integer)) {
    record.type = CellValueRecord::kInteger;
    record.integer = integer;
    return 1;
  }
  record.type = CellValueRecord::kNumber;
  double number = 0.0;
  record.number = cf::ParseDouble(value, number) ? number : 0.0;
  return 1;
}

// ============================================================ Writing

// What a record needs before any cell changes: its checks passed, its texts
// made, its string added.
struct PreparedValue {
  std::u16string formula;  // without "="
  std::u16string number;   // the number's text (kNumber, kFormulaNumber with a result)
  int32_t stringIndex = -1;
};

// Is (col, row) inside the range of an array formula anchored elsewhere?
bool InsideOtherArray(const CXlsxBookData& book, const CT_worksheet& ws, int32_t col, int32_t row) {
  const CT_sheetData* data = ws.m_sheetData;
  if (!data) return false;
  SheetCellView view;
  std::string scratch;
  for (const CFormulaIndex::Position& p : book.GetFormulaIndex().Cells(ws.GetSheetId(), CFormulaIndex::kArray)) {
    if (p.row > row) break;
    if (p.col > col || (p.col == col && p.row == row)) continue;
    int32_t c1, r1, c2, r2;
    if (!data->GetCellView(p.col, p.row, view, scratch) || view.formulaType != "array" ||
        !ParseRangeRef(view.formulaRef, c1, r1, c2, r2) || !NormalizeRange(c1, r1, c2, r2))
      continue;
    if (col >= c1 && col <= c2 && row >= r1 && row <= r2) return true;
  }
  return false;
}

// Checks the record for the cell at (col, row) of the worksheet and makes
// what it needs (the shared string is added last, once nothing can fail).
// Null when it can be written, else the reason.
const char* Prepare(const CellValueRecord& record, const CT_worksheet* ws, int32_t col, int32_t row,
                    PreparedValue& out) {
  switch (record.type) {
    case CellValueRecord::kClear:
    case CellValueRecord::kStyle:
    case CellValueRecord::kInteger:
    case CellValueRecord::kInteger64:
    case CellValueRecord::kString:
    case CellValueRecord::kRemove:
      break;
    case CellValueRecord::kNumber:
      out.number = DoubleToString(record.number);
      if (out.number.empty()) return "the number is not finite";
      break;
    case CellValueRecord::kFormulaNumber:
    case CellValueRecord::kFormulaString: {
      std::u16string_view text = record.text;
      if (!text.empty() && text.front() == u'=') text.remove_prefix(1);
      if (text.empty()) return "the formula is empty";
      out.formula.assign(text);
      if (record.type == CellValueRecord::kFormulaNumber && !record.noCachedResult) {
        out.number = DoubleToString(record.number);
        if (out.number.empty()) return "the formula's result is not finite";
      }
      break;
    }
    default:
      return "the value type is unknown";
  }
  CXlsxBookData* book = BookOf(ws);
  // The cells of an array formula's range belong to it: only its anchor
  // takes a value.
  if (record.type != CellValueRecord::kStyle && book && ws && InsideOtherArray(*book, *ws, col, row))
    return "the cell lies inside an array formula";
  if (record.type == CellValueRecord::kString) {
    if (!book) return "the sheet has no book for its shared strings";
    out.stringIndex = book->AddSharedString(cf::EscapeLiteralEscapes(record.text));
    if (out.stringIndex < 0) return "the shared strings cannot take the text";
  }
  return nullptr;
}

void SetType(CT_c& cell, std::u16string_view type) {
  cell.m_t = cf::Bstr(type);
  cell.BindAttribute(u"t", &cell.m_t);
}

// Writes a prepared record into the cell. A `fresh` cell (made for this
// write) takes the format of its place in the sheet when the record gives
// none; a cell that was there keeps its own.
int Apply(CT_c& cell, const CellValueRecord& record, const PreparedValue& prepared, int32_t inherited) {
  cell.ClearForPut(record);
  if (record.styleIndex >= 0) {
    cell.SetStyleIndex(record.styleIndex);
  } else if (cell.m_s.View().empty()) {
    if (inherited >= 0) cell.SetStyleIndex(inherited);
  } else if (record.type == CellValueRecord::kStyle) {
    cell.SetStyleIndex(-1);
  }
  switch (record.type) {
    case CellValueRecord::kInteger:
      cell.m_direct = 1;
      cell.m_directValue = record.integer;
      break;
    case CellValueRecord::kInteger64:
      cell.CreateValue(1)->PutText(Int64ToString(record.integer64));
      break;
    case CellValueRecord::kNumber:
      cell.CreateValue(1)->PutText(prepared.number);
      break;
    case CellValueRecord::kString:
      SetType(cell, u"s");
      cell.m_direct = 1;
      cell.m_directValue = prepared.stringIndex;
      break;
    case CellValueRecord::kFormulaNumber:
    case CellValueRecord::kFormulaString:
      // The formula comes before its value, as the schema orders them.
      cell.CreateFormula(1)->SetFormulaText(prepared.formula);
      if (!record.noCachedResult) {
        cell.CreateValue(1)->PutText(record.type == CellValueRecord::kFormulaNumber
                                         ? prepared.number
                                         : cf::EscapeLiteralEscapes(record.resultText));
      }
      if (record.type == CellValueRecord::kFormulaString) SetType(cell, u"str");
      break;
    default:
      break;
  }
  cell.SetDirty();
  return 1;
}

int Refuse(const char* why, const char** reason) {
  if (reason) *reason = why;
  return 0;
}

// The same write into a cell that is missing or held compactly, when the
// value is one a compact cell holds (every value but those over a cell
// whose formula has a range of its own): no row or cell object is made.
// False when it is not such a write.
bool PutCompact(CT_sheetData& data, int32_t col, int32_t row, const CellValueRecord& record,
                const PreparedValue& prepared) {
  SheetCellView view;
  std::string scratch;
  const bool there = data.GetCellView(col, row, view, scratch);
  if (there && view.object) return false;
  // The style rules of Apply.
  int32_t style = there ? view.styleIndex : -1;
  if (record.styleIndex >= 0) {
    style = record.styleIndex;
  } else if (style < 0) {
    if (!there) style = data.GetNewCellStyle(col, row);
  } else if (record.type == CellValueRecord::kStyle) {
    style = -1;
  }
  if (record.type == CellValueRecord::kStyle && there) return data.SetCellStyle(col, row, style);

  cf::CompactCellValue value;
  value.style = style;
  std::string formula, result;
  using Value = cf::CompactCellValue::Value;
  switch (record.type) {
    case CellValueRecord::kStyle:
    case CellValueRecord::kClear:
    case CellValueRecord::kRemove:
      break;
    case CellValueRecord::kInteger:
      value.value = Value::kDirect;
      value.direct = record.integer;
      break;
    case CellValueRecord::kInteger64:
      value.value = Value::kInteger64;
      value.integer64 = record.integer64;
      break;
    case CellValueRecord::kNumber:
      // A number whose text a file would hold as a direct value is held so.
      if (cf::ParseDirectValue(std::u16string_view(prepared.number), value.direct)) {
        value.value = Value::kDirect;
      } else {
        value.value = Value::kNumber;
        value.number = record.number;
      }
      break;
    case CellValueRecord::kString:
      value.type = cf::CellType::kSharedString;
      value.value = Value::kDirect;
      value.direct = prepared.stringIndex;
      break;
    case CellValueRecord::kFormulaNumber:
    case CellValueRecord::kFormulaString: {
      formula = cf::Utf16ToUtf8(prepared.formula);
      value.formula = true;
      value.formulaText = formula;
      const CT_worksheet* ws = data.GetWorksheet();
      const cf::FormulaShiftLog* log = ws && ws->GetBook() ? ws->GetBook()->GetShiftLog() : nullptr;
      // A text put after edits were logged is current as of now.
      if (log && log->Version() > data.GetReadShiftVersion()) value.formulaVersion = log->Version();
      if (!record.noCachedResult) {
        result = record.type == CellValueRecord::kFormulaNumber
                     ? cf::Utf16ToUtf8(prepared.number)
                     : cf::Utf16ToUtf8(cf::EscapeLiteralEscapes(record.resultText));
        value.value = Value::kText;
        value.text = result;
      }
      if (record.type == CellValueRecord::kFormulaString) value.type = cf::CellType::kString;
      break;
    }
    default:
      return false;
  }
  const bool hadFormula = there && view.hasFormula;
  if (!data.PutCompactCell(col, row, value)) return false;
  // The book's index of formula cells follows.
  CT_worksheet* ws = data.GetWorksheet();
  CXlsxBookData* book = BookOf(ws);
  if (book && value.formula) {
    book->GetFormulaUpkeep().SetCell(ws->GetSheetId(), col, row, value.formulaText);
  } else if (book && hadFormula) {
    book->SetCalcChainCell(col, row, ws->GetSheetId(), 1, nullptr);
  }
  if (value.formula || hadFormula) data.NoteCellsChanged();
  return true;
}

// Writes a prepared record into the cell object of the column, made when
// missing.
int PutObject(CT_row& row, int32_t col, const CellValueRecord& record, const PreparedValue& prepared,
              const char** reason) {
  const bool fresh = row.FindCellIndex(col, false) < 0;
  CT_c* cell = row.GetCell(col, 1);
  if (!cell) return Refuse("the cell is outside the sheet", reason);
  return Apply(*cell, record, prepared, fresh ? row.GetNewCellStyle(col) : -1);
}

}  // namespace

// ============================================================ CT_c

int CT_c::GetValue(CellValueRecord* record) const {
  if (!record) return 0;
  return ReadValue(SourceOf(*this), BookOf(WorksheetOf(this)), *record);
}

int CT_c::PutValue(const CellValueRecord& record, const char** reason) {
  PreparedValue prepared;
  if (const char* why = Prepare(record, WorksheetOf(this), m_col, GetRow(), prepared)) return Refuse(why, reason);
  return Apply(*this, record, prepared, -1);
}

void CT_c::ClearForPut(const CellValueRecord& record) {
  if (record.type == CellValueRecord::kStyle) return;
  if (m_formula) {
    // A group headed here becomes plain formulas first, so that its
    // members keep theirs.
    if (m_formula->IsSharedMaster()) {
      CT_worksheet* ws = WorksheetOf(this);
      CXlsxBookData* book = BookOf(ws);
      if (book) {
        book->GetFormulaUpkeep().ExpandSharedGroup(*ws, m_formula->GetSharedIndex());
      } else if (CT_sheetData* data = ws ? ws->m_sheetData : nullptr) {
        data->ExpandSharedGroup(m_formula->GetSharedIndex());
      }
    }
    RemoveFormula();
  }
  RemoveValue();
  while (GetChildEntryCount() > 0) RemoveChildAt(GetChildEntryCount() - 1);
  if (FindAttribute(u"t") >= 0) RemoveAttribute(u"t");
  m_t = cf::Bstr();
  // Metadata of the formula and of the value go with them.
  if (FindAttribute(u"cm") >= 0) RemoveAttribute(u"cm");
  if (FindAttribute(u"vm") >= 0) RemoveAttribute(u"vm");
  SetDirty();
}

void CT_c::SetStyleIndex(int32_t style) {
  if (style >= 0) {
    m_s = cf::Bstr(IntToString(style));
    BindAttribute(u"s", &m_s);
  } else {
    if (FindAttribute(u"s") >= 0) RemoveAttribute(u"s");
    m_s = cf::Bstr();
  }
  m_styleIndex = style < 0 ? -1 : style;
  SetDirty();
}

// ============================================================ CT_row

int32_t CT_row::GetNewCellStyle(int32_t col) const {
  if (const int32_t own = GetRowStyle(); own >= 0) return own;
  const CT_sheetData* data = GetSheetData();
  const CT_worksheet* ws = data ? data->GetWorksheet() : nullptr;
  return ws ? ws->GetColXfNo(col) : -1;
}

int CT_row::PutValue(int32_t col, const CellValueRecord& record, const char** reason) {
  if (col < 0 || col > cf::kLastColumn) return Refuse("the cell is outside the sheet", reason);
  CT_sheetData* data = GetSheetData();
  PreparedValue prepared;
  if (const char* why = Prepare(record, data ? data->GetWorksheet() : nullptr, col, m_rowNumber, prepared))
    return Refuse(why, reason);
  if (data && PutCompact(*data, col, m_rowNumber, record, prepared)) return 1;
  return PutObject(*this, col, record, prepared, reason);
}

// ============================================================ CT_sheetData

int CT_sheetData::PutValue(int32_t col, int32_t row, const CellValueRecord& record, const char** reason) {
  if (col < 0 || col > cf::kLastColumn || row < 0 || row > cf::kLastRow)
    return Refuse("the cell is outside the sheet", reason);
  PreparedValue prepared;
  if (const char* why = Prepare(record, GetWorksheet(), col, row, prepared)) return Refuse(why, reason);
  if (PutCompact(*this, col, row, record, prepared)) return 1;
  CT_row* element = GetRow(row, 1);
  if (!element) return Refuse("the row cannot be made", reason);
  return PutObject(*element, col, record, prepared, reason);
}

int CT_sheetData::GetValue(int32_t col, int32_t row, CellValueRecord* record) const {
  if (!record) return 0;
  SheetCellView view;
  std::string scratch;
  if (!GetCellView(col, row, view, scratch)) {
    record->Clear();
    return 1;
  }
  if (view.object) return view.object->GetValue(record);
  return ReadValue(SourceOf(view), BookOf(GetWorksheet()), *record);
}
