// Column widths and row heights, page breaks, the sheets of the book and their page setup.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "engine/printer_settings.h"
#include "engine/xls_object.h"
#include "model/formula/cell_ref.h"
#include "model/workbook/book.h"
#include "model/workbook/number_text.h"
#include "model/worksheet/sheet.h"
#include "platform/gdi/printers.h"
#include "platform/win/text.h"

namespace {

// The widest column (characters) and the tallest row (points) a sheet takes.
constexpr double kMaxColumnWidth = 255.0;
constexpr double kMaxRowHeight = 409.0;
constexpr double kMillimetresPerInch = 25.4;

// The interface speaks of the characters a user sees; the sheet stores the
// width with the column's margin.
double ToStoredWidth(double width) {
  if (width >= 1) return width + 0.625;
  if (width > 0) return width * 1.625;
  return width;
}

double FromStoredWidth(double stored) { return stored >= 1.625 ? stored - 0.625 : stored / 1.625; }

// Adds or removes the page breaks before a column and a row (-1: none). No
// break stands before the first column or row, and the model reads a
// removal at 0 as "every break", so 0 is left alone.
void SetSheetBreaks(CT_worksheet& worksheet, int32_t col, int32_t row, bool add) {
  if (col > 0) worksheet.SetColBreak(col, add ? 0 : 1);
  if (row > 0) worksheet.SetRowBreak(row, add ? 0 : 1);
}

// Adds or replaces a print setting of a sheet, kept as a defined name local
// to it: 0, or errWrite when the name cannot be stored.
int SetPrintName(CXlsxBookData& book, int32_t sheetIndex, std::u16string_view name, std::u16string formula) {
  DefinedNameRecord record;
  record.name = name;
  record.formula = std::move(formula);
  record.localSheetId = sheetIndex;
  record.add = 1;
  return book.SetDefinedName(&record) >= 0 ? 0 : errWrite;
}

// A sheet's name as formulas write it before "!"; empty for a name no
// formula can hold.
std::u16string FormulaPrefix(const CXlsxSheetData& sheet) {
  std::u16string quoted = QuoteSheetName(sheet.GetName());
  if (!quoted.empty()) quoted += u'!';
  return quoted;
}

}  // namespace

// ---------------------------------------------------------------------------
// Checks and targets

int CXlsObject::CheckModelBook(CXlsxBookData*& book) const {
  if (const int err = CheckBook()) return err;
  book = CurrentBookData();
  return book ? 0 : errNotOpen;
}

int CXlsObject::CheckModelSheet(CXlsxSheetData*& sheet) const {
  CXlsxBookData* book = nullptr;
  if (const int err = CheckModelBook(book)) return err;
  sheet = CurrentSheet();
  return sheet && sheet->GetWorksheet() ? 0 : errSheetNo;
}

int CXlsObject::PageSetupTarget(CXlsxSheetData*& sheet, int32_t& index) const {
  CXlsxBookData* book = nullptr;
  if (const int err = CheckModelBook(book)) return err;
  VARIANT_BOOL bandOpen = VARIANT_FALSE;
  const bool band = m_state.host && SUCCEEDED(m_state.host->GetStatus(&bandOpen)) && bandOpen == VARIANT_TRUE;
  const int64_t number = int64_t{m_state.current->sheetNo} + (band ? 2 : 0);
  sheet = number <= INT32_MAX ? book->GetSheet(static_cast<int>(number)) : nullptr;
  if (!sheet || !sheet->GetWorksheet()) return errSheetNo;
  index = static_cast<int32_t>(number);
  return 0;
}

int CXlsObject::FirstItemCell(CXlsxSheetData*& sheet, int32_t& col, int32_t& row) {
  if (const int err = CheckModelSheet(sheet)) return err;
  RECT range{};
  const int err = GetCurrentRange(range);
  // The size and break methods report a missing variable as such.
  if (err == errNotVariable) return errVarPoint;
  if (err) return err;
  col = range.left;
  row = range.top;
  return 0;
}

// ---------------------------------------------------------------------------
// Column widths and row heights

int CXlsObject::PutSizes(bool columns, double value) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return err;
  if (std::isnan(value) || value > (columns ? kMaxColumnWidth : kMaxRowHeight)) return errParam;
  const double stored = columns ? ToStoredWidth(value) : value;
  const auto put = [&](int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i) {
      if (!(columns ? sheet->PutColWidth(i, stored) : sheet->PutRowHeight(i, stored))) return int{errWrite};
    }
    return 0;
  };
  // A variable is sized at its first entry only; a text box has no cell.
  int32_t nextEntry = -1;
  return WalkReference(
      [&](int32_t sx, int32_t sy, int32_t ex, int32_t ey) { return columns ? put(sx, ex) : put(sy, ey); },
      [&](const VariableTarget& target) {
        const bool first = target.entry != nextEntry;
        nextEntry = target.entry + 1;
        if (!first || !target.isCell) return 0;
        const int32_t at = columns ? target.column : target.row;
        return put(at, at);
      });
}

HRESULT CXlsObject::PutColWidth(double newVal) { return StoreError(PutSizes(true, newVal)); }

HRESULT CXlsObject::PutRowHeight(double newVal) { return StoreError(PutSizes(false, newVal)); }

HRESULT CXlsObject::GetColWidth(double* pVal) {
  if (!pVal) return StoreError(errParam);
  CXlsxSheetData* sheet = nullptr;
  int32_t col = -1, row = -1;
  if (const int err = FirstItemCell(sheet, col, row)) return StoreError(err);
  double width = -1.0;
  if (!sheet->GetColWidth(col, &width)) width = -1.0;
  if (width == 0.0) {  // a hidden column
    *pVal = 0.0;
    return StoreError(0);
  }
  if (width < 0) {
    double sheetDefault = -1.0;
    width = sheet->GetColWidth(-1, &sheetDefault) && sheetDefault > 0 ? sheetDefault : GetDefaultColWidth() / 256;
  }
  const double characters = FromStoredWidth(width);
  *pVal = std::trunc(characters * 100 + (characters < 0 ? -0.5 : 0.5)) / 100;
  return StoreError(0);
}

HRESULT CXlsObject::GetRowHeight(double* pVal) {
  if (!pVal) return StoreError(errParam);
  CXlsxSheetData* sheet = nullptr;
  int32_t col = -1, row = -1;
  if (const int err = FirstItemCell(sheet, col, row)) return StoreError(err);
  double height = -1.0;
  sheet->GetRowHeight(row, &height);
  if (height == -1.0) sheet->GetRowHeight(-1, &height);
  *pVal = height;
  return StoreError(0);
}

// ---------------------------------------------------------------------------
// Page breaks

HRESULT CXlsObject::PutBreak(LONG newVal) {
  CXlsxSheetData* sheet = nullptr;
  int32_t col = -1, row = -1;
  if (const int err = FirstItemCell(sheet, col, row)) return StoreError(err);
  // A break that is there already, or not there to remove, is no error.
  SetSheetBreaks(*sheet->GetWorksheet(), col, row, newVal != 0);
  return StoreError(0);
}

HRESULT CXlsObject::SetBreak(INT nSheetNo, INT x, INT y, LONG bBreak) {
  CXlsxBookData* book = nullptr;
  if (const int err = CheckModelBook(book)) return StoreError(err);
  CXlsxSheetData* sheet = book->GetSheet(nSheetNo);
  if (!sheet || !sheet->GetWorksheet()) return StoreError(errSheetNo);
  SetSheetBreaks(*sheet->GetWorksheet(), x, y, bBreak != 0);
  return StoreError(0);
}

// ---------------------------------------------------------------------------
// The sheets of the book

HRESULT CXlsObject::SheetNo(INT nSheetNo) {
  if (const int err = CheckBook()) return StoreError(err);
  BookHandle& handle = *m_state.current;
  CXlsxSheetData* sheet = handle.book->GetSheet(nSheetNo);
  if (!sheet) return StoreError(errParam);
  handle.sheet = sheet;
  handle.sheetNo = nSheetNo;
  return StoreError(0);
}

HRESULT CXlsObject::GetSheetNo(const WCHAR* pszSheetName, INT* pVal) {
  if (pVal) *pVal = -1;
  CXlsxBookData* book = nullptr;
  if (const int err = CheckModelBook(book)) return StoreError(err);
  if (!pVal) return StoreError(errParam);
  const std::u16string_view name = CallerText(pszSheetName);
  for (int i = 0; i < book->GetSheetCount(); ++i) {
    const CXlsxSheetData* sheet = book->GetSheetObject(i);
    if (sheet && sheet->GetName() == name) {
      *pVal = i;
      return StoreError(0);
    }
  }
  return StoreError(errNotSheet);
}

HRESULT CXlsObject::GetSheetName(INT nSheetNo, BSTR* pbstrSheetName) {
  CXlsxBookData* book = nullptr;
  if (const int err = CheckModelBook(book)) return StoreError(err);
  if (!pbstrSheetName) return StoreError(errParam);
  const CXlsxSheetData* sheet = book->GetSheetObject(nSheetNo);
  if (!sheet) return StoreError(errSheetNo);
  *pbstrSheetName = cf::AllocBstr(sheet->GetName());
  return StoreError(0);
}

HRESULT CXlsObject::PutSheetName(const WCHAR* pszSheetName) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  const std::u16string_view name = CallerText(pszSheetName);
  if (name == sheet->GetName()) return StoreError(0);
  return StoreError(sheet->PutSheetName(name) ? 0 : errParam);
}

HRESULT CXlsObject::DelSheet(INT nSheetNo, INT nCount) {
  CXlsxBookData* book = nullptr;
  if (const int err = CheckModelBook(book)) return StoreError(err);
  const int32_t sheets = book->GetSheetCount();
  if (nSheetNo < 0 || nSheetNo >= sheets) return StoreError(errSheetNo);
  // The count is clamped first: a book keeps at least one sheet.
  const int32_t count = std::clamp<int32_t>(nCount, 1, sheets - nSheetNo);
  if (count >= sheets || !book->DeleteSheets(nSheetNo, count)) return StoreError(errParam);
  // The current sheet stays current when it is still there; else the sheet
  // that moved into the deleted band's place, or the last one.
  BookHandle& handle = *m_state.current;
  int32_t current = handle.sheetNo;
  if (current >= nSheetNo + count) {
    current -= count;
  } else if (current >= nSheetNo) {
    current = std::min(nSheetNo, sheets - count - 1);
  }
  handle.sheetNo = current;
  handle.sheet = book->GetSheet(current);
  return StoreError(0);
}

HRESULT CXlsObject::CopySheet(INT nSheetNo, INT nInsertPos) {
  CXlsxBookData* book = nullptr;
  if (const int err = CheckModelBook(book)) return StoreError(err);
  const CXlsxSheetData* source = book->GetSheet(nSheetNo);
  if (!source) return StoreError(errSheetNo);
  const int32_t sheets = book->GetSheetCount();
  const std::u16string name = source->GetName();
  if (!book->AddSheet(std::nullopt, nInsertPos, name)) return StoreError(errCopy);
  // A copy put before the current sheet moves it one place on.
  BookHandle& handle = *m_state.current;
  if (nInsertPos >= 0 && nInsertPos < sheets && nInsertPos <= handle.sheetNo) ++handle.sheetNo;
  return StoreError(0);
}

// ---------------------------------------------------------------------------
// Page setup

HRESULT CXlsObject::SetPageMode2(INT nOrientation, INT nScale, INT nPaperSize, INT nPageStart) {
  CXlsxSheetData* sheet = nullptr;
  int32_t index = 0;
  if (const int err = PageSetupTarget(sheet, index)) return StoreError(err);
  // Negative values keep their setting; the first page number is not kept.
  return StoreError(sheet->GetWorksheet()->SetPageSetup(nPaperSize, nScale, nOrientation, -1) ? 0 : errParam);
}

HRESULT CXlsObject::SetMargin2(INT nLeft, INT nRight, INT nTop, INT nBottom, INT nHeader, INT nFooter) {
  CXlsxSheetData* sheet = nullptr;
  int32_t index = 0;
  if (const int err = PageSetupTarget(sheet, index)) return StoreError(err);
  const auto inches = [](INT millimetres) { return millimetres / kMillimetresPerInch; };
  return StoreError(sheet->GetWorksheet()->SetPageMargins(inches(nLeft), inches(nRight), inches(nTop), inches(nBottom),
                                                          inches(nHeader), inches(nFooter))
                        ? 0
                        : errParam);
}

HRESULT CXlsObject::SetPrintCenter(INT nCenter) {
  CXlsxSheetData* sheet = nullptr;
  int32_t index = 0;
  if (const int err = PageSetupTarget(sheet, index)) return StoreError(err);
  // 0 stands for "neither way", which the sheet writes as no flag.
  return StoreError(sheet->GetWorksheet()->SetPrintCenter(nCenter == 0 ? 4 : nCenter) ? 0 : errParam);
}

HRESULT CXlsObject::SetSheetMode(LONG bGridLine, LONG bBlackWhite, LONG bDraft, LONG bHeadNo, INT nComment,
                                 INT nOrder) {
  CXlsxSheetData* sheet = nullptr;
  int32_t index = 0;
  if (const int err = PageSetupTarget(sheet, index)) return StoreError(err);
  // Only the page order is kept; a negative one keeps the sheet's.
  return StoreError(sheet->GetWorksheet()->SetPageSetup(-1, -1, -1, nOrder) ? 0 : errParam);
}

HRESULT CXlsObject::SetHeaderFooter(const WCHAR* pszLeft, const WCHAR* pszCenter, const WCHAR* pszRight, INT nMode) {
  return SetHeaderFooterEx(pszLeft, pszCenter, pszRight, nMode, 0);
}

HRESULT CXlsObject::SetHeaderFooterEx(const WCHAR* pszLeft, const WCHAR* pszCenter, const WCHAR* pszRight,
                                      INT nFooterMode, INT nMode) {
  CXlsxBookData* book = nullptr;
  if (const int err = CheckModelBook(book)) return StoreError(err);
  // Odd (and all) pages, even pages, the first page.
  if (nMode < 0 || nMode > 2) return StoreError(errParam);
  struct Section {
    const WCHAR* text;
    std::u16string_view code;
  };
  const Section sections[] = {{pszLeft, u"&L"}, {pszCenter, u"&C"}, {pszRight, u"&R"}};
  std::u16string text;
  for (const Section& section : sections) {
    std::u16string part(CallerText(section.text));
    std::erase(part, u'\r');
    if (part.empty()) continue;
    if (part.find(section.code) == std::u16string::npos) text += section.code;
    text += part;
  }
  if (text.empty()) return StoreError(0);
  CXlsxSheetData* sheet = nullptr;
  int32_t index = 0;
  if (const int err = PageSetupTarget(sheet, index)) return StoreError(err);
  return StoreError(sheet->GetWorksheet()->SetHeaderFooterText(text, nFooterMode != 0, nMode) ? 0 : errParam);
}

HRESULT CXlsObject::SetHeaderFooterMode(INT nHeaderFooterMode) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  return StoreError(sheet->GetWorksheet()->SetHeaderFooterMode(nHeaderFooterMode) ? 0 : errParam);
}

HRESULT CXlsObject::SetPrintArea(INT sx, INT sy, INT ex, INT ey) {
  CXlsxSheetData* sheet = nullptr;
  int32_t index = 0;
  if (const int err = PageSetupTarget(sheet, index)) return StoreError(err);
  const auto onSheet = [](INT col, INT row) {
    return col >= 0 && col <= cf::kLastColumn && row >= 0 && row <= cf::kLastRow;
  };
  if (!onSheet(sx, sy) || !onSheet(ex, ey)) return StoreError(errParam);
  const std::u16string prefix = FormulaPrefix(*sheet);
  if (prefix.empty()) return StoreError(errWrite);
  constexpr int32_t kAbsolute = 0;
  const std::u16string formula = prefix + CellRefText(std::min(sx, ex), std::min(sy, ey), kAbsolute).Wide() + u":" +
                                 CellRefText(std::max(sx, ex), std::max(sy, ey), kAbsolute).Wide();
  return StoreError(SetPrintName(*CurrentBookData(), index, kPrintAreaName, formula));
}

HRESULT CXlsObject::SetPrintTitle(INT sy, INT ey, INT sx, INT ex) {
  CXlsxSheetData* sheet = nullptr;
  int32_t index = 0;
  if (const int err = PageSetupTarget(sheet, index)) return StoreError(err);
  // -1 leaves a part out; anything else must lie on the sheet.
  const auto inRange = [](INT value, int32_t last) { return value >= -1 && value <= last; };
  if (!inRange(sx, cf::kLastColumn) || !inRange(ex, cf::kLastColumn) || !inRange(sy, cf::kLastRow) ||
      !inRange(ey, cf::kLastRow))
    return StoreError(errParam);
  if (sx == -1) sx = ex;
  if (ex == -1) ex = sx;
  if (sy == -1) sy = ey;
  if (ey == -1) ey = sy;
  const std::u16string prefix = FormulaPrefix(*sheet);
  if (prefix.empty()) return StoreError(errWrite);
  std::u16string formula;
  if (sx >= 0) formula = prefix + FormatColRef(std::min(sx, ex), false) + u":" + FormatColRef(std::max(sx, ex), false);
  if (sy >= 0) {
    if (!formula.empty()) formula += u',';
    formula += prefix + u"$" + IntToString(std::min(sy, ey) + 1) + u":$" + IntToString(std::max(sy, ey) + 1);
  }
  if (formula.empty()) return StoreError(0);
  return StoreError(SetPrintName(*CurrentBookData(), index, kPrintTitlesName, formula));
}

HRESULT CXlsObject::SetPaperSize(INT nPaperLength, INT nPaperWidth, const char* lpszPaperName,
                                 const char* lpszPrinterName) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  // The paper is found by name among the papers of the printer (named, else
  // the default one) of our printer layer; its number and the printer's
  // settings for it go to the sheet. No name, or one the printer does not
  // know: 5, and nothing changes.
  std::u16string paperName, printerName;
  if (lpszPaperName && !cf::AnsiToWide(lpszPaperName, paperName)) return StoreError(errWrite);
  if (lpszPrinterName && !cf::AnsiToWide(lpszPrinterName, printerName)) return StoreError(errWrite);
  std::vector<uint8_t> settings;
  const int32_t number = cf::BuildPrinterSettings(cf::gdi::PrinterRegistry::Process(), nPaperLength, nPaperWidth,
                                                  cf::U8(paperName), cf::U8(printerName), settings);
  if (number < 0 || settings.empty()) return StoreError(errWrite);
  // Both changes or neither: the old settings come back when the page
  // setup refuses the paper.
  std::vector<uint8_t> before;
  const bool hadSettings = sheet->GetPrinterSettings(before) != 0;
  if (!sheet->SetPrinterSettings(settings.data(), static_cast<int32_t>(settings.size()))) return StoreError(errWrite);
  if (!sheet->GetWorksheet()->SetPageSetup(number, -1, -1, -1)) {
    if (hadSettings) sheet->SetPrinterSettings(before.data(), static_cast<int32_t>(before.size()));
    return StoreError(errWrite);
  }
  return StoreError(0);
}
