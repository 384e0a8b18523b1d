// Formats taken from another book's style sheet: a cell format found or
// added with its font, fill, border, number format and named style, a
// differential format (of a conditional format), and the named cell styles
// of one book merged into another.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "model/workbook/format_records.h"

class CXlsxBookData;
class CT_styleSheet;
class CT_cellXfs;

// The formats of one source book as the destination book has them, found
// or added on first use and remembered for the life of the object.
class CStyleImport {
 public:
  CStyleImport(const CXlsxBookData& from, CXlsxBookData& to);
  CStyleImport(const CStyleImport&) = delete;
  CStyleImport& operator=(const CStyleImport&) = delete;

  // The destination's index of the source's cell format `xf`: its font,
  // fill, border and number format found or added by their values, its
  // named style found by name (the destination's own when it has one of
  // that name) or added. -1 for a negative index; an index the source does
  // not hold gives the destination's format 0. -1 also when the
  // destination's style sheet cannot take it.
  int32_t CellFormat(int32_t xf);
  // The destination's index of the source's differential format `dxf`: an
  // equal one, else a copy appended. -1 for an index the source lacks or a
  // style sheet that cannot take it.
  int32_t DifferentialFormat(int32_t dxf);
  // Every named cell style of the source into the destination: a style of
  // the same name takes the source's format in place (the cells naming it
  // keep naming it), another is added with its format. 1, or 0 when the
  // destination's style sheet cannot take them.
  int MergeNamedStyles();
  // The destination's font for a source font (a phonetic run's, say); -1
  // when the destination cannot take it.
  int32_t Font(int32_t index);

 private:
  CT_styleSheet* Target();
  const CT_styleSheet* Source() const;
  int32_t Fill(int32_t index);
  int32_t Border(int32_t index);
  // The destination's numFmtId for a source numFmtId.
  int32_t NumberFormat(int32_t id);
  // The source's cell-style format (an xfId) with the ids it names taken
  // across, as a record; false when the source has no such format.
  bool StyleFormatRecord(int32_t xfId, XfRecord& record);
  // The destination's xfId for a source xfId.
  int32_t StyleFormat(int32_t xfId);
  // The destination's cell style named `name` (its position), or -1.
  int FindStyle(std::u16string_view name);

  const CXlsxBookData& m_from;
  CXlsxBookData& m_to;
  std::unordered_map<int32_t, int32_t> m_xfs, m_fonts, m_fills, m_borders, m_numFmts, m_styleXfs, m_dxfs;
  std::unordered_map<std::string, int32_t> m_dxfTexts;  // the destination's differential formats by text
  bool m_dxfTextsRead = false;
};

// MergeNamedStyles from one book into another. 1, or 0 as it says.
int MergeNamedStyles(const CXlsxBookData& from, CXlsxBookData& to);
