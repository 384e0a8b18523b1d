// What the sheet data's element classes (cells, rows and the sheet data)
// share: the common names of their elements, the steps of their streamed
// readers, the way up the tree to the sheet data and the worksheet, the
// formula index entries of their cells and the view of a cell however it is
// held. Only the sheet data's own files include it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/pull_parser.h"
#include "model/worksheet/sheet_data.h"

class CXlsxTextWriter;

namespace cf::sheet_data {

// Names the element after the parser's current tag; the common unprefixed
// names of the sheet data share one name object each.
void NameFromTag(CXlsxBase& e, const CQorXml& parser, std::u16string_view common, const CXlsxName& name);

// The common names of the sheet data's elements, one shared object each.
const CXlsxName& CellName();
const CXlsxName& ValueName();
const CXlsxName& FormulaName();
const CXlsxName& RowName();

// A text held as UTF-8 (checked when the part was read) as UTF-16.
std::u16string Wide(std::string_view utf8);

// Skips what a child reader left unread of its element.
void SkipRest(CQorXml& parser, int32_t childDepth);

// Reads the cells of the usual shapes of the row the parser is in, in
// place, up to the next child they do not cover (not a text): true with that
// child as the parser's current token, false at the row's end.
bool NextUnusualChild(CQorXml& parser, cf::RowBuilder& builder, int32_t childDepth);

// Hands each attribute of the parser's current tag to `take(name, value)`,
// references decoded. False when an attribute cannot be read.
template <class Take>
inline bool TakeAttributes(CQorXml& parser, const XmlToken& tag, Take take) {
  const uint32_t count = tag.GetAttributeCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (!parser.GetAttribute(static_cast<int>(i))) return false;
    take(std::u16string_view(parser.GetAttributeName()), std::u16string_view(parser.GetAttributeValue()));
  }
  return true;
}

// The nearest sheet data and worksheet above an element; null when none.
CT_sheetData* SheetDataAbove(const CXlsxBase* element);
CT_worksheet* WorksheetAbove(const CXlsxBase* element);

// Writes the attribute records with the "r" record (bound to `ref`) as the
// given text; without such a record "r" comes first.
int WriteRecordsWithRef(const CXlsxBase& e, const cf::Bstr* ref, std::string_view refText, CXlsxTextWriter& out);

// The calculation-chain entry of a formula cell at its column and `row`:
// added (remove 0) or dropped (remove 1). Nothing for a cell without formula.
void SetChainEntry(CT_worksheet* ws, CT_c& cell, int32_t row, int remove);

// The same drop for a compact formula cell, which no one holds as an object.
void DropChainEntry(CT_worksheet* ws, int32_t col, int32_t row);

// An array formula's range goes with a copied cell: moved by the cell's
// offset from its template, or reduced to the cell itself when the range's
// start would leave the sheet (its end stops at the sheet's end).
void MoveArrayRange(CT_c& cell, int32_t colOffset, int32_t rowOffset);

// The format of a cell however it is held.
inline int32_t StyleOf(const cf::CellSlot& c) { return c.IsObject() ? c.object->m_styleIndex : c.style; }

// May a compact put replace the cell: a compact one whose formula, if it
// has one, neither heads a shared group nor is an array formula (their
// ranges belong to them)?
bool IsReplaceable(const cf::CellSlot& c, const cf::TextBlock& texts);

// The view of one cell of a row numbered `row`.
void FillCellView(const cf::CellSlot& c, const cf::TextBlock& store, int32_t row, SheetCellView& view,
                  std::string& scratch);

// The texts of a sheet data's compact formulas brought up to date as they
// are written.
class CompactFormulas : public cf::FormulaTextSource {
 public:
  explicit CompactFormulas(const CT_sheetData* data);
  bool Needed() const { return m_needed; }
  std::string_view Current(std::string_view text, uint64_t version, std::string& scratch) const override {
    return m_data->CurrentFormulaText(text, version, scratch);
  }

 private:
  const CT_sheetData* m_data;
  bool m_needed = false;
};

}  // namespace cf::sheet_data
