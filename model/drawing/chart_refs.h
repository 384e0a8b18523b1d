// The references of the charts, changed without an element tree: their
// series formulas ("c:f") follow the sheets they point at when a sheet is
// renamed, deleted or copied and when its rows or columns move; and the
// chart parts of a package.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/dom_wrappers.h"
#include "model/formula/formula_refs.h"

class CXmlsEntry;
class CT_Types;
class CXlsxZip;

// Rewrites the references of a chart part's "c:f" formulas. Every "c:f" is
// collected first and then rewritten once, parsed with the formula engine,
// only its references to the one sheet rebuilt; a formula that does not
// name that sheet is left exactly as it was.
class CDirectChangeChart : public CDirectElementChange {
 public:
  // Modes.
  static constexpr int32_t kRenumber = 0;
  static constexpr int32_t kShift = 1;
  static constexpr int32_t kDelete = 2;
  static constexpr int32_t kRename = 99;
  static constexpr int32_t kRewrite = 100;

  // The references to sheet `sheetId` take `newName` (the sheet's new name,
  // quoted where formulas need it when written). Run before the book knows
  // the new name, so that the old one still resolves.
  int SetRename(CXmlsEntry* part, const cf::ISheetNameLookup* book, int32_t sheetId, std::u16string_view newName);
  // The references into sheet A follow an edit of its rows or columns
  // (arguments as CXlsxFormula::ShiftRefs, absolute parts moving too).
  int SetShift(CXmlsEntry* part, const cf::ISheetNameLookup* book, int32_t sheetA, int32_t colPos, int32_t rowPos,
               int32_t colCount, int32_t rowCount, int32_t colOffset, int32_t rowOffset, int32_t moveAbsolute);
  // The references to sheet A name sheet B instead (a copied chart).
  int SetRenumber(CXmlsEntry* part, const cf::ISheetNameLookup* book, int32_t sheetA, int32_t sheetB);
  // The references to sheet A become #REF! (the sheet is deleted; run while
  // the book still has it).
  int SetDelete(CXmlsEntry* part, const cf::ISheetNameLookup* book, int32_t sheetA);
  // Every formula through `rewrite` (text in, true with the new text when it
  // changed): a chart copied into another book.
  int SetRewrite(CXmlsEntry* part, const std::function<bool(const std::u16string&, std::u16string&)>& rewrite);

  LONG OnElement(cf::xml::Node node, cf::xml::Node parent, LONG depth, const std::u16string& name) override;

  // Each Set... answers 1 when the part's formulas were rewritten (or none
  // needed it), 0 when the part is no XML part or a formula element could
  // not be replaced: the part is then as it was.
  // The number of "c:f" texts the last run rewrote.
  int GetChangedCount() const { return m_changed; }

 private:
  int Run(CXmlsEntry* part);
  bool Rewrite(const std::u16string& text, std::u16string& out) const;

  const cf::ISheetNameLookup* m_book = nullptr;
  int32_t m_sheetA = -1;
  int32_t m_sheetB = -1;
  int32_t m_mode = kRenumber;
  int32_t m_shift[7] = {};
  std::u16string m_newName;
  std::function<bool(const std::u16string&, std::u16string&)> m_rewrite;
  std::vector<cf::xml::Node> m_found;
  int m_changed = 0;
};

// Is the part a chart ("c:chartSpace" in the chart namespace)?
bool IsChartPart(const CXmlsEntry& part);
// The chart parts of the package, in package order: those whose content type
// is a chart's and whose root is one (every part is looked at without
// content types).
std::vector<CXmlsEntry*> FindChartParts(const CXlsxZip& package, const CT_Types* types);
