// The sheet object's range formatting: borders, fonts, fills, number formats
// and alignment set on ranges, rows and columns through the style sheet's
// find-or-add, and boxes drawn around ranges.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/workbook/book.h"
#include "model/workbook/number_text.h"
#include "model/worksheet/sheet.h"

namespace {

// Excel's width of a column of the default font when the sheet names no
// default width: a column record always carries a width, since a
// spreadsheet program shows a record without one as a column of width 0.
constexpr char16_t kStandardColumnWidth[] = u"9.140625";

BorderLineRecord BorderRecord::*const kSides[] = {&BorderRecord::left,     &BorderRecord::right,
                                                  &BorderRecord::top,      &BorderRecord::bottom,
                                                  &BorderRecord::diagonal, &BorderRecord::vertical,
                                                  &BorderRecord::horizontal};

// The change FormatRange makes to cell formats: each format (by index) is
// derived once, so that every cell of one format gets the same new one.
class FormatChange {
 public:
  FormatChange(CXlsxBookData& book, int mode, const void* record) : m_book(book), m_mode(mode), m_record(record) {}

  // The format that replaces `style` (-1 counts as format 0); -1 when the
  // style sheet cannot take it.
  int32_t Restyle(int32_t style) {
    if (style < 0) style = 0;
    const auto it = m_done.find(style);
    if (it != m_done.end()) return it->second;
    const int32_t result = Derive(style);
    m_done.emplace(style, result);
    return result;
  }

 private:
  int32_t Derive(int32_t style) {
    XfRecord xf;
    if (const CT_xf* existing = m_book.GetXf(style)) xf = existing->m_record;
    if (!Change(xf)) return -1;
    return m_book.FindOrAddXf(&xf);
  }

  bool Change(XfRecord& xf) {
    switch (m_mode) {
      case CXlsxSheetData::kFormatBorder:
        return SetPart(xf.borderId, xf, XfRecord::kApplyBorder,
                       m_record ? MergedBorder(xf, *static_cast<const BorderRecord*>(m_record)) : 0);
      case CXlsxSheetData::kFormatFont:
        return SetPart(xf.fontId, xf, XfRecord::kApplyFont,
                       m_record ? m_book.FindOrAddFont(static_cast<const FontRecord*>(m_record)) : 0);
      case CXlsxSheetData::kFormatFill:
        return SetPart(xf.fillId, xf, XfRecord::kApplyFill,
                       m_record ? m_book.FindOrAddFill(static_cast<const FillRecord*>(m_record)) : 0);
      case CXlsxSheetData::kFormatNumFmt:
        return SetPart(xf.numFmtId, xf, XfRecord::kApplyNumberFormat, NumFmtId());
      case CXlsxSheetData::kFormatAlignment:
        if (!m_record) {
          xf.applyFlags &= ~XfRecord::kApplyAlignment;
          return true;
        }
        xf.alignment = *static_cast<const AlignmentRecord*>(m_record);
        xf.applyFlags |= XfRecord::kApplyAlignment;
        return true;
      default:
        return false;
    }
  }

  // Sets one id of the format: with a record the part applies, without one
  // (the id 0) it stops applying. False for an id the style sheet refused.
  bool SetPart(int32_t& id, XfRecord& xf, int32_t flag, int32_t value) {
    if (value < 0) return false;
    id = value;
    if (m_record) {
      xf.applyFlags |= flag;
    } else {
      xf.applyFlags &= ~flag;
    }
    return true;
  }

  // The given sides over the format's border: a side without a style never
  // removes one that is there.
  int32_t MergedBorder(const XfRecord& xf, const BorderRecord& given) {
    BorderRecord merged = given;
    const CT_border* existing = xf.borderId > 0 ? m_book.GetBorder(xf.borderId) : nullptr;
    if (existing) {
      merged = existing->m_record;
      for (BorderLineRecord BorderRecord::*side : kSides) {
        if ((given.*side).style > 0) merged.*side = given.*side;
      }
      if (given.diagonal.style > 0) merged.flags |= given.flags;
    }
    return m_book.FindOrAddBorder(&merged);
  }

  // The record's id from 1 on, else the id of the format of its code (0
  // when it has none).
  int32_t NumFmtId() {
    if (!m_record) return 0;
    const auto* format = static_cast<const ValueTextRecord*>(m_record);
    if (format->value >= 1) return format->value;
    const int position = m_book.FindOrAddNumFmt(format);
    const CT_numFmt* found = position >= 0 ? m_book.GetNumFmtAt(position) : nullptr;
    return found ? found->m_id : 0;
  }

  CXlsxBookData& m_book;
  const int m_mode;
  const void* const m_record;
  std::unordered_map<int32_t, int32_t> m_done;
};

using Restyle = std::function<int32_t(int32_t)>;

// Restyles the cells the row holds in columns col1..col2 (none is made).
bool FormatHeldCells(CT_row& row, int32_t col1, int32_t col2, const Restyle& restyle) {
  SheetCellView view;
  std::string scratch;
  for (int k = row.FindCellIndex(col1, true); k >= 0 && k < row.GetCellCount() && row.GetCellColumnAt(k) <= col2;
       ++k) {
    if (!row.GetCellView(k, view, scratch)) return false;
    const int32_t style = restyle(view.styleIndex);
    if (style < 0 || !row.SetCellStyleAt(k, style)) return false;
  }
  return true;
}

// A new record of columns first..last in the worksheet's "cols" (made when
// missing), with the sheet's default width and the format.
std::unique_ptr<CT_col> NewColumnRecord(const CT_worksheet& ws, int32_t first, int32_t last, int32_t style) {
  auto col = std::make_unique<CT_col>();
  col->SetParent(nullptr, cf::ChildName(*ws.m_cols, u"col"));
  col->SetRange(first, last);
  double width = 0;
  col->m_width = ws.m_sheetFormatPr && ws.m_sheetFormatPr->GetDefaultColWidth(width) && width >= 0
                     ? cf::Bstr(DoubleToString(width))
                     : cf::Bstr(kStandardColumnWidth);
  col->m_style = cf::Bstr(IntToString(style));
  col->BindAttribute(u"width", &col->m_width);
  col->BindAttribute(u"style", &col->m_style);
  return col;
}

// The column records over columns col1..col2: each record cut to the band
// keeps what it has and takes its format changed; the columns without one
// get records of their own.
bool FormatColumns(CT_worksheet& ws, int32_t col1, int32_t col2, const Restyle& restyle) {
  if (!ws.m_cols) {
    // An emptied band makes "cols" at its schema place and adds nothing.
    ClipColumnRecord none;
    none.firstColumn = col1;
    none.lastColumn = col2;
    none.emptyOnly = 1;
    ws.SetColRecord(none);
    if (!ws.m_cols) return false;
  }
  CT_cols& cols = *ws.m_cols;
  std::vector<std::unique_ptr<CT_col>> pieces;
  auto gap = [&](int32_t first, int32_t last) {
    const int32_t style = restyle(0);
    if (style < 0) return false;
    pieces.push_back(NewColumnRecord(ws, first, last, style));
    return true;
  };
  int32_t next = col1;
  for (int i = 0; i < cols.GetColCount() && next <= col2; ++i) {
    const CT_col* record = cols.GetColAt(i);
    if (record->m_lastCol < next) continue;
    if (record->m_firstCol > col2) break;
    if (record->m_firstCol > next && !gap(next, record->m_firstCol - 1)) return false;
    const int32_t style = restyle(record->GetStyleIndex());
    if (style < 0) return false;
    auto piece = std::make_unique<CT_col>();
    piece->CopyFrom(*record);
    piece->SetRange(std::max(record->m_firstCol, next), std::min(record->m_lastCol, col2));
    piece->m_style = cf::Bstr(IntToString(style));
    piece->BindAttribute(u"style", &piece->m_style);
    pieces.push_back(std::move(piece));
    next = std::min(record->m_lastCol, col2) + 1;
  }
  if (next <= col2 && !gap(next, col2)) return false;
  for (std::unique_ptr<CT_col>& piece : pieces) {
    if (!cols.PutRecord(std::move(piece))) return false;
  }
  ws.SetDirty();
  return true;
}

}  // namespace

// ============================================================ FormatRange

int CXlsxSheetData::FormatRange(int32_t col1, int32_t row1, int32_t col2, int32_t row2, int mode,
                                const void* record) {
  if (mode != kFormatBorder && mode != kFormatFont && mode != kFormatFill && mode != kFormatNumFmt &&
      mode != kFormatAlignment)
    return 0;
  // A font without a face name is no font: nothing changes.
  if (mode == kFormatFont && record && static_cast<const FontRecord*>(record)->name.View().empty())
    return GetSheetData() && m_book ? RestyleRange(col1, row1, col2, row2, nullptr) : 0;
  FormatChange change(*m_book, mode, record);
  return RestyleRange(col1, row1, col2, row2, [&](int32_t style) { return change.Restyle(style); });
}

int32_t CXlsxSheetData::DeriveFormat(int32_t style, int mode, const void* record) {
  if (!m_book) return -1;
  return FormatChange(*m_book, mode, record).Restyle(style);
}

int CXlsxSheetData::RestyleRange(int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                                 const std::function<int32_t(int32_t)>& restyle) {
  CT_sheetData* data = GetSheetData();
  if (!data || !m_book) return 0;
  if (col2 == -1) col2 = col1;
  if (row2 == -1) row2 = row1;
  if (!NormalizeRange(col1, row1, col2, row2)) return 0;
  if (!restyle) return 1;

  if (row1 == 0 && row2 == cf::kLastRow) {
    // Whole columns: the columns' format, and the cells they hold; for the
    // whole sheet the rows' own formats too.
    CT_worksheet* ws = GetWorksheet();
    if (!ws || !FormatColumns(*ws, col1, col2, restyle)) return 0;
    const bool wholeRows = col1 == 0 && col2 == cf::kLastColumn;
    return data->RestyleColumns(col1, col2, wholeRows, restyle) ? 1 : 0;
  }
  const bool wholeRows = col1 == 0 && col2 == cf::kLastColumn;
  if (!wholeRows && (int64_t{col2} - col1 + 1) * (int64_t{row2} - row1 + 1) > kMostRangeCells) return 0;
  SheetCellView view;
  std::string scratch;
  for (int32_t r = row1; r <= row2; ++r) {
    if (wholeRows) {
      // A whole row: its own format, and the cells it holds.
      CT_row* row = data->GetRow(r, 1);
      if (!row) return 0;
      const int32_t style = restyle(row->GetRowStyle());
      if (style < 0) return 0;
      row->SetRowStyle(style);
      if (!FormatHeldCells(*row, col1, col2, restyle)) return 0;
      continue;
    }
    // The cells take their formats however they are held: a row without a
    // format of its own stays without its object.
    for (int32_t c = col1; c <= col2; ++c) {
      if (data->GetCellView(c, r, view, scratch)) {
        const int32_t style = restyle(view.styleIndex);
        if (style < 0 || !data->SetCellStyle(c, r, style)) return 0;
        continue;
      }
      // A new cell starts from the format its place showed.
      cf::CompactCellValue cell;
      cell.style = restyle(data->GetNewCellStyle(c, r));
      if (cell.style < 0 || !data->PutCompactCell(c, r, cell)) return 0;
    }
  }
  return 1;
}

// ============================================================ Borders

int CXlsxSheetData::SetBorder(int32_t col1, int32_t row1, int32_t col2, int32_t row2, const BorderLineRecord* side,
                              int index) {
  if (!side || index < 0 || index > 6) return 0;
  BorderRecord border;
  border.*kSides[index] = *side;
  return FormatRange(col1, row1, col2, row2, kFormatBorder, &border);
}

int CXlsxSheetData::SetLeftBorder(int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                                  const BorderLineRecord* side) {
  return SetBorder(col1, row1, col2, row2, side, 0);
}

int CXlsxSheetData::SetRightBorder(int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                                   const BorderLineRecord* side) {
  return SetBorder(col1, row1, col2, row2, side, 1);
}

int CXlsxSheetData::SetTopBorder(int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                                 const BorderLineRecord* side) {
  return SetBorder(col1, row1, col2, row2, side, 2);
}

int CXlsxSheetData::SetBottomBorder(int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                                    const BorderLineRecord* side) {
  return SetBorder(col1, row1, col2, row2, side, 3);
}

int CXlsxSheetData::SetDiagonalBorder(int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                                      const BorderLineRecord* side, uint32_t flags) {
  if (!side) return 0;
  BorderRecord border;
  border.diagonal = *side;
  border.flags = flags & (BorderRecord::kDiagonalDown | BorderRecord::kDiagonalUp);
  return FormatRange(col1, row1, col2, row2, kFormatBorder, &border);
}

int CXlsxSheetData::SetCellBorders(int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                                   const BorderLineRecord* side) {
  if (!side) return 0;
  BorderRecord border;
  border.left = border.right = border.top = border.bottom = *side;
  return FormatRange(col1, row1, col2, row2, kFormatBorder, &border);
}

int CXlsxSheetData::PutBox(int32_t col1, int32_t row1, int32_t col2, int32_t row2, const BorderLineRecord* side) {
  if (!side) return 0;
  if (col2 == -1) col2 = col1;
  if (row2 == -1) row2 = row1;
  if (col1 == col2 && row1 == row2) return SetCellBorders(col1, row1, col1, row1, side);
  int result = SetTopBorder(col1, row1, col2, row1, side);
  if (result == 1) result = SetLeftBorder(col1, row1, col1, row2, side);
  if (result == 1) result = SetRightBorder(col2, row1, col2, row2, side);
  if (result == 1) result = SetBottomBorder(col1, row2, col2, row2, side);
  return result;
}

// ============================================================ The other parts

int CXlsxSheetData::SetFont(int32_t col1, int32_t row1, int32_t col2, int32_t row2, const FontRecord* font) {
  return FormatRange(col1, row1, col2, row2, kFormatFont, font);
}

int CXlsxSheetData::SetFill(int32_t col1, int32_t row1, int32_t col2, int32_t row2, const FillRecord* fill) {
  return FormatRange(col1, row1, col2, row2, kFormatFill, fill);
}

int CXlsxSheetData::SetNumFmt(int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                              const ValueTextRecord* format) {
  return FormatRange(col1, row1, col2, row2, kFormatNumFmt, format);
}

int CXlsxSheetData::SetAlignment(int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                                 const AlignmentRecord* alignment) {
  return FormatRange(col1, row1, col2, row2, kFormatAlignment, alignment);
}
