// What the preview and the page output read of a finished workbook: formats,
// fonts and number formats in flat form, the sizes of a whole sheet, the
// cells one after the other, merged ranges, breaks, page setup and the used
// range. Nothing here changes the book; a success is not stored as the last
// error.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string>

#include "engine/printer_settings.h"
#include "engine/xls_object.h"
#include "model/workbook/book.h"
#include "model/workbook/number_text.h"
#include "model/worksheet/sheet.h"
#include "platform/win/text.h"

namespace {

// The bytes of the printer-settings part the sheet's page setup names (a
// wide settings block: engine/printer_settings.h gives its layout);
// empty without one.
std::span<const uint8_t> PrinterSettingsOf(const CXlsxSheetData& sheet) {
  const CXmlsEntry* part = sheet.GetPrinterSettingsPart();
  const uint8_t* bytes = part ? part->GetRawBytes() : nullptr;
  return bytes ? std::span<const uint8_t>(bytes, part->GetRawCount()) : std::span<const uint8_t>();
}

// A 16-bit field of the settings, sign-extended (little-endian, as written).
int16_t Field16(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// ---- Numbers and texts handed out

// trunc(value x scale) within 32 bits (0 for a value that is no number).
int32_t Scaled(double value, double scale) {
  const double scaled = std::trunc(value * scale);
  if (std::isnan(scaled)) return 0;
  return static_cast<int32_t>(
      std::clamp<double>(scaled, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int16_t Short(int32_t value) {
  return static_cast<int16_t>(
      std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// Copies at most `length` units with the terminator, never half of a
// surrogate pair; nothing for a null buffer or a length of 0 or less.
void CopyWide(std::u16string_view text, WCHAR* out, INT length) {
  if (!out || length <= 0) return;
  size_t n = std::min(text.size(), static_cast<size_t>(length) - 1);
  if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  std::copy_n(text.data(), n, out);
  out[n] = 0;
}

// The same in the system code page, `length` bytes, never half a character.
void CopyAnsi(std::u16string_view text, char* out, INT length) {
  if (!out || length <= 0) return;
  std::string ansi;
  cf::WideToAnsiPrefix(text, static_cast<size_t>(length) - 1, ansi);
  std::memcpy(out, ansi.data(), ansi.size());
  out[ansi.size()] = 0;
}

// The positions of the sheet's column (or row) breaks, as many as the
// caller's array holds and the sheet has; 0 for a break without a position.
void CopyBreaks(const CXlsxSheetData& sheet, int (CXlsxSheetData::*count)() const,
                int (CXlsxSheetData::*get)(int, int32_t*) const, INT* out, INT capacity) {
  const int n = std::min(capacity, (sheet.*count)());
  for (int i = 0; i < n; ++i) {
    out[i] = 0;
    (sheet.*get)(i, &out[i]);
  }
}

// ---- Cell values as GetReadBin reports them

enum ReadType : INT { kReadNone = 0, kReadText = 1, kReadNumber = 2, kReadInteger = 3 };

// How GetReadBin reports a cell's value record.
INT ReadTypeOf(const CellValueRecord& value) {
  switch (value.type) {
    case CellValueRecord::kInteger:
      return kReadInteger;
    case CellValueRecord::kNumber:
      return kReadNumber;
    case CellValueRecord::kString:
    case CellValueRecord::kFormulaString:
      return kReadText;
    default:
      return kReadNone;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Counts, fonts, formats

HRESULT CXlsObject::GetAttrCnt(INT* pxf, INT* pFmt, INT* pFont) {
  CXlsxBookData* book = nullptr;
  if (const int err = CheckModelBook(book)) return StoreError(err);
  if (!pxf || !pFmt || !pFont) return StoreError(errParam);
  *pxf = std::max(book->GetXfCount(), 0);
  *pFmt = std::max(book->GetNumFmtCount(), 0);
  *pFont = std::max(book->GetFontCount(), 0);
  return S_OK;
}

HRESULT CXlsObject::GetFont(INT nFontNo, char* psz, INT nLength, double* pPoint, INT* pColor, INT* pStyle,
                            INT* pUnderLine) {
  CXlsxBookData* book = nullptr;
  if (const int err = CheckModelBook(book)) return StoreError(err);
  if (!pPoint || !pColor || !pStyle || !pUnderLine) return StoreError(errParam);
  const CT_font* font = book->GetFont(nFontNo);
  if (!font) return E_FAIL;
  const FontRecord& record = font->GetRecord();
  CopyAnsi(record.name.View(), psz, nLength);
  *pPoint = record.size;
  *pColor = ResolveColor(record.color, 0);
  // The style bits are added to what the caller put there.
  constexpr int32_t kSuperscript = 2, kSubscript = 3;
  if (record.bold) *pStyle |= 1;
  if (record.italic) *pStyle |= 2;
  if (record.strike) *pStyle |= 4;
  if (record.vertAlign == kSuperscript) *pStyle |= 8;
  if (record.vertAlign == kSubscript) *pStyle |= 16;
  if (record.underline != 0) *pUnderLine = record.underline;
  return S_OK;
}

HRESULT CXlsObject::GetAttr(INT xfno, CellAttrInfo* pAttr) {
  CXlsxBookData* book = nullptr;
  if (const int err = CheckModelBook(book)) return StoreError(err);
  if (!pAttr) return StoreError(errParam);
  const CT_xf* xf = book->GetXf(xfno);
  if (!xf) return E_FAIL;
  const XfRecord& format = xf->GetRecord();
  const AlignmentRecord& align = format.alignment;
  const CT_fill* fillElement = book->GetFill(format.fillId);
  const CT_border* borderElement = book->GetBorder(format.borderId);
  const FillRecord fill = fillElement ? fillElement->GetRecord() : FillRecord();
  const BorderRecord border = borderElement ? borderElement->GetRecord() : BorderRecord();
  // Indexes of the model count from 1 (0: not given); the flat form from 0.
  const auto fromIndex = [](int32_t index, int32_t missing) { return Short(index > 0 ? index - 1 : missing); };

  CellAttrInfo& a = *pAttr;
  a = CellAttrInfo();
  a.font = Short(format.fontId);
  a.numberFormat = Short(format.numFmtId);
  a.horizontal = fromIndex(align.horizontal, 0);
  a.wrap = Short(align.wrapText);
  a.vertical = fromIndex(align.vertical, (format.applyFlags & XfRecord::kApplyAlignment) ? 2 : 1);
  a.verticalText = align.textRotation == 255 ? 1 : 0;
  const BorderLineRecord* sides[] = {&border.top, &border.bottom, &border.left, &border.right};
  int16_t* styles[] = {&a.topStyle, &a.bottomStyle, &a.leftStyle, &a.rightStyle};
  int32_t* colors[] = {&a.topColor, &a.bottomColor, &a.leftColor, &a.rightColor};
  for (int i = 0; i < 4; ++i) {
    *styles[i] = fromIndex(sides[i]->style, -1);
    *colors[i] = ResolveColor(sides[i]->color, 0);
  }
  // The visible colour of a solid fill is its foreground: it goes to the
  // background field, as for every other pattern the background does.
  constexpr int32_t kSolid = 2;
  a.pattern = fromIndex(fill.patternType, -1);
  const bool solid = fill.patternType == kSolid;
  a.patternColor = ResolveColor(solid ? fill.background : fill.foreground, 0);
  a.backColor = ResolveColor(solid ? fill.foreground : fill.background, 1);
  a.shrink = Short(align.shrinkToFit);
  a.merge = Short(align.mergeCell);
  if (border.flags & BorderRecord::kDiagonalUp) {
    a.diagonal = 2;
  } else if (border.flags & BorderRecord::kDiagonalDown) {
    a.diagonal = 1;
  }
  a.diagonalStyle = fromIndex(border.diagonal.style, -1);
  a.diagonalColor = ResolveColor(border.diagonal.color, 0);
  a.indent = Short(align.indent);
  a.rotation = Short(align.textRotation);
  if (format.protection) {
    a.locked = Short(format.locked);
    a.hidden = Short(format.hidden);
  }
  return S_OK;
}

HRESULT CXlsObject::GetFormat(INT nFmtNo, WCHAR* psz, INT nLength) {
  CXlsxBookData* book = nullptr;
  if (const int err = CheckModelBook(book)) return StoreError(err);
  constexpr INT kLastBuiltinFormat = 58;
  std::u16string code;
  if (const CT_numFmt* format = book->FindNumFmt(nFmtNo)) {
    code = format->GetFormatCode();
  } else if (nFmtNo >= 1 && nFmtNo <= kLastBuiltinFormat) {
    const char16_t* builtin = GetBuiltinNumFmtCode(nFmtNo);
    if (!builtin) return S_OK;  // a built-in id without a code of its own
    code = builtin;
  }
  // Written whole or not at all.
  if (nLength > 0 && code.size() < static_cast<size_t>(nLength)) CopyWide(code, psz, nLength);
  return S_OK;
}

// ---------------------------------------------------------------------------
// The used range and the cells

HRESULT CXlsObject::GetMaxData(INT* px, INT* py) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (!px || !py) return StoreError(errParam);
  *px = *py = 0;
  CT_sheetData* data = sheet->GetSheetData();
  if (!data || !data->GetLastCell(px, py, 0, 0)) {
    *px = *py = -1;
    return StoreError(errNoData);
  }
  return S_OK;
}

HRESULT CXlsObject::GetLastPos(INT* ex, INT* ey, LONG bData, INT pt) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (!ex || !ey) return StoreError(errParam);
  CT_sheetData* data = sheet->GetSheetData();
  const int skipEmpty = bData != 0 ? 1 : 0;
  if (!data || !data->GetLastCell(ex, ey, skipEmpty, 0)) {
    *ex = *ey = -1;
    return StoreError(errNoData);
  }
  // The widest column instead of the last cell's.
  int32_t row = 0;
  if (pt == 0) data->GetLastCell(ex, &row, skipEmpty, 1);
  return S_OK;
}

HRESULT CXlsObject::GetReadBin(INT* px, INT* py, INT* pxfno, WCHAR* psz, INT nLength, INT* pType, double* pdbl,
                               LONG* plong, INT nOffset, INT* pVal) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (!px || !py || !pxfno || !pType || !pdbl || !plong || !pVal) return StoreError(errParam);
  CT_sheetData* data = sheet->GetSheetData();
  if (nOffset == 0) {
    if (data) data->SeekCell(0, 0);
    *pVal = 1;
  }
  int32_t col = 0, row = 0;
  CellValueRecord value;
  if (!data || !data->NextCell(&col, &row, nullptr, nullptr)) {
    *pVal = -1;
    return S_OK;
  }
  // A cell whose type no value reads as reports none (the record stays clear).
  data->GetValue(col, row, &value);
  const INT type = ReadTypeOf(value);
  *px = col;
  *py = row;
  *pxfno = value.styleIndex < 0 ? 0 : value.styleIndex;
  *pType = type;
  if (type == kReadInteger) *plong = value.integer;
  if (type == kReadNumber) *pdbl = value.number;
  if (type == kReadText)
    CopyWide(value.type == CellValueRecord::kFormulaString ? value.resultText : value.text, psz, nLength);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Sizes of the whole sheet

HRESULT CXlsObject::GetColWidth2(INT nCol, INT* pVal) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  // Nothing is handed back: no caller reads it.
  return S_OK;
}

HRESULT CXlsObject::GetColWidthEx(INT nCol, INT* pVal) {
  if (nCol == 0) return S_OK;
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (nCol < 0 || !pVal) return StoreError(errParam);
  // 1/256 character; -1 for a column of the default width when the sheet
  // states none.
  double sheetDefault = -1.0;
  sheet->GetColWidth(-1, &sheetDefault);
  std::fill_n(pVal, nCol, sheetDefault != -1.0 ? Scaled(sheetDefault, 256) : -1);
  for (int i = 0; i < sheet->GetColRecordCount(); ++i) {
    const CT_col* record = sheet->GetColRecord(i);
    double width = 0.0;
    if (!record || !record->GetWidth(width)) continue;
    const int32_t value = record->IsHidden() ? 0 : Scaled(width, 256);
    const int32_t last = std::min<int32_t>(record->GetLastColumn(), nCol - 1);
    for (int32_t c = std::max<int32_t>(record->GetFirstColumn(), 0); c <= last; ++c) pVal[c] = value;
  }
  return S_OK;
}

HRESULT CXlsObject::GetRowHeight2(INT nRow, double* pVal) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (!pVal) return StoreError(errParam);
  sheet->GetRowHeight(nRow, pVal);  // -1.0 when not set
  return S_OK;
}

HRESULT CXlsObject::GetRowHeightEx(INT nRow, INT* pVal) {
  if (nRow == 0) return S_OK;
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (nRow < 0 || !pVal) return StoreError(errParam);
  // 1/100 point; -100 when the sheet states no default either.
  double sheetDefault = -1.0;
  sheet->GetRowHeight(-1, &sheetDefault);
  std::fill_n(pVal, nRow, Scaled(sheetDefault, 100));
  // The rows are in order: the walk ends at the first row past the array,
  // and reads each row without making its object.
  const CT_sheetData* data = sheet->GetSheetData();
  for (int i = 0; data && i < data->GetRowCount(); ++i) {
    const int32_t row = data->GetRowNumberAt(i);
    if (row >= nRow) break;
    double height = 0.0;
    if (row >= 0 && data->GetRowHeight(row, &height)) pVal[row] = Scaled(height, 100);
  }
  return S_OK;
}

HRESULT CXlsObject::GetColXfNo(INT nCol, INT* pVal) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (!pVal) return StoreError(errParam);
  *pVal = sheet->GetColXfNo(nCol);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Merged ranges and page breaks

HRESULT CXlsObject::GetfMCellCnt(INT* pVal) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (!pVal) return StoreError(errParam);
  *pVal = sheet->GetMergeCellCount();
  return S_OK;
}

HRESULT CXlsObject::GetfMCellScope(RECT* pVal, INT nCount) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (nCount > 0 && !pVal) return StoreError(errParam);
  // A range whose text does not read stays all 0 (one cell, harmless).
  const int count = std::min(nCount, sheet->GetMergeCellCount());
  for (int i = 0; i < count; ++i) {
    pVal[i] = RECT{};
    sheet->GetMergeCell(i, &pVal[i].left, &pVal[i].top, &pVal[i].right, &pVal[i].bottom);
  }
  return S_OK;
}

HRESULT CXlsObject::GetBreakCnt(INT* pVCount, INT* pHCount) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (!pVCount || !pHCount) return StoreError(errParam);
  *pVCount = sheet->GetColBreakCount();
  *pHCount = sheet->GetRowBreakCount();
  return S_OK;
}

HRESULT CXlsObject::GetVBreak(INT* pVBreak, INT nVCount) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (nVCount > 0 && !pVBreak) return StoreError(errParam);
  CopyBreaks(*sheet, &CXlsxSheetData::GetColBreakCount, &CXlsxSheetData::GetColBreak, pVBreak, nVCount);
  return S_OK;
}

HRESULT CXlsObject::GetHBreak(INT* pHBreak, INT nHCount) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (nHCount > 0 && !pHBreak) return StoreError(errParam);
  CopyBreaks(*sheet, &CXlsxSheetData::GetRowBreakCount, &CXlsxSheetData::GetRowBreak, pHBreak, nHCount);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Page setup

HRESULT CXlsObject::GetPageMode(INT* pPaperSize, INT* pScale, INT* pOption, RECT* pRect) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  // Nothing is handed back: no caller reads it.
  return S_OK;
}

HRESULT CXlsObject::GetPageMode2(INT* pPaperSize, INT* pScale, INT* pOrientation, INT* pXResolution,
                                 INT* pYResolution) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (!pPaperSize || !pScale || !pOrientation || !pXResolution || !pYResolution) return StoreError(errParam);
  constexpr INT kA4 = 9, kFullScale = 100, kPortrait = 2;
  const bool hasSetup = sheet->GetWorksheet()->GetPageSetup(pPaperSize, pScale, pOrientation, nullptr) != 0;
  if (*pPaperSize == 0) *pPaperSize = kA4;
  if (*pScale == 0) *pScale = kFullScale;
  if (!hasSetup && *pOrientation == 0) *pOrientation = kPortrait;
  // Settings too short for a field count as none.
  const std::span<const uint8_t> settings = PrinterSettingsOf(*sheet);
  if (settings.size() >= cf::kWideDmYResolution + 2) {
    *pXResolution = Field16(settings, cf::kWideDmPrintQuality);
    *pYResolution = Field16(settings, cf::kWideDmYResolution);
  }
  return S_OK;
}

HRESULT CXlsObject::GetPaperSize(INT* pPaperLength, INT* pPaperWidth, BSTR* pbstrPaperName) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (!pPaperLength || !pPaperWidth || !pbstrPaperName) return StoreError(errParam);
  const std::span<const uint8_t> settings = PrinterSettingsOf(*sheet);
  if (settings.size() < cf::kWideDmFormName + 2 * cf::kWideNameUnits) return S_OK;
  *pPaperLength = Field16(settings, cf::kWideDmPaperLength);
  *pPaperWidth = Field16(settings, cf::kWideDmPaperWidth);
  std::u16string name;
  for (size_t i = 0; i < cf::kWideNameUnits; ++i) {
    const char16_t c = static_cast<char16_t>(Field16(settings, cf::kWideDmFormName + 2 * i));
    if (c == 0) break;
    name += c;
  }
  *pbstrPaperName = cf::AllocBstr(name);
  return S_OK;
}

HRESULT CXlsObject::GetHeadFoot(BSTR* pbstrHeader, BSTR* pbstrFooter) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (!pbstrHeader || !pbstrFooter) return StoreError(errParam);
  std::u16string text;
  // Each is written only when the sheet has a header and footer.
  if (sheet->GetHeaderText(CT_headerFooter::kOddPages, text)) *pbstrHeader = cf::AllocBstr(text);
  if (sheet->GetFooterText(CT_headerFooter::kOddPages, text)) *pbstrFooter = cf::AllocBstr(text);
  return S_OK;
}

HRESULT CXlsObject::GetMargin(RECT* prcMargin, SHORT* pshHeader, SHORT* pshFooter) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (!prcMargin || !pshHeader || !pshFooter) return StoreError(errParam);
  double left = 0, right = 0, top = 0, bottom = 0, header = 0, footer = 0;
  sheet->GetWorksheet()->GetPageMargins(&left, &right, &top, &bottom, &header, &footer);
  // Whole millimetres, cut: the small addition keeps a margin set in whole
  // millimetres (and written as inches) from reading back one less.
  const auto millimetres = [](double inches) { return Scaled(inches * 25.4 + 1e-9, 1); };
  *prcMargin = RECT{millimetres(left), millimetres(top), millimetres(right), millimetres(bottom)};
  *pshHeader = Short(millimetres(header));
  *pshFooter = Short(millimetres(footer));
  return S_OK;
}

HRESULT CXlsObject::GetSheetMode(LONG* pGridLine, LONG* pBlackWhite, LONG* pDraft, LONG* pHeadNo, INT* pComment,
                                 INT* pOrder, INT* pCenter) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (!pOrder || !pCenter) return StoreError(errParam);
  // Only the page order and the centring are kept by the sheet.
  sheet->GetWorksheet()->GetPageSetup(nullptr, nullptr, nullptr, pOrder);
  sheet->GetWorksheet()->GetPrintCenter(pCenter);
  return S_OK;
}
