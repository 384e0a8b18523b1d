// CSheetRemap: what a copied sheet's contents are renumbered by. Within one
// book only the sheet's own references change (to the copy); into another
// book every index the copy holds into its book's parts is taken across as
// well: cell and differential formats found or added in the destination's
// style sheet, shared strings re-interned, and formulas that name other
// sheets of the source book made references to that book, kept in an
// external-link part with the cached values of the cells they name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/workbook/styles_copy.h"

class CXlsxBookData;
class CXlsxSheetData;
class CXmlsEntry;
class CExternalLinks;

class CSheetRemap {
 public:
  // A copy within `book`.
  explicit CSheetRemap(CXlsxBookData& book);
  // A copy from `source` into `destination`; `sourceTarget` is how an
  // external link of the destination names the source book (its file).
  CSheetRemap(CXlsxBookData& source, CXlsxBookData& destination, std::u16string_view sourceTarget);
  ~CSheetRemap();
  CSheetRemap(const CSheetRemap&) = delete;
  CSheetRemap& operator=(const CSheetRemap&) = delete;

  bool IsIdentity() const { return &m_source == &m_destination; }
  CXlsxBookData& Source() const { return m_source; }
  CXlsxBookData& Destination() const { return m_destination; }

  // The sheets, once the copy has its sheetId and name.
  void SetSheets(const CXlsxSheetData& source, int32_t copySheetId, std::u16string_view copyName);
  int32_t SourceSheetId() const { return m_sourceSheetId; }
  int32_t CopySheetId() const { return m_copySheetId; }

  // The destination's cell format, differential format and shared string
  // for the source's index; the index itself within one book. -1 when the
  // destination cannot take it (or, for a negative index, stays -1).
  int32_t CellFormat(int32_t index);
  int32_t DifferentialFormat(int32_t index);
  int32_t SharedString(int32_t index);
  // The named styles merged across (see CStyleImport).
  CStyleImport* Styles() { return m_styles.get(); }

  // A formula of the copy (a cell's when `onCopy`, else a name's, a
  // validation's, a chart's): references to the source sheet name the copy;
  // within one book nothing else changes. Into another book, references to
  // other sheets of the source book become references to the source book
  // ("[1]Data!A1"), and references to books the source links to name the
  // destination's links to them. True when the text changed.
  bool Formula(std::u16string& text, bool onCopy);
  // The series formulas of a chart part the copy owns, rewritten as
  // Formula does.
  void RetargetChart(CXmlsEntry* chart);

  // Writes what the formulas needed: the destination's external-link parts
  // with their cached values. 1, or 0 when a part could not be written.
  int Finish();

 private:
  bool RenumberWithinBook(std::u16string& text, bool onCopy) const;

  CXlsxBookData& m_source;
  CXlsxBookData& m_destination;
  std::u16string m_sourceTarget;
  int32_t m_sourceSheetId = -1;
  int32_t m_copySheetId = -1;
  std::u16string m_copyName;
  std::unique_ptr<CStyleImport> m_styles;
  std::unique_ptr<CExternalLinks> m_links;
  std::unordered_map<int32_t, int32_t> m_strings;
};
