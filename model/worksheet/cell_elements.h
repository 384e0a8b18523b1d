// A cell (CT_c) with its value (CT_v) and formula (CT_f) elements, and the
// view (SheetCellView) in which a walk over the sheet data sees a cell
// however it is held. The rows and the sheet data that hold cells are in
// sheet_data.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/formula/cell_ref.h"
#include "model/formula/formula_upkeep.h"
#include "model/workbook/element_base.h"
#include "model/worksheet/cell_value.h"

class CQorXml;
class CT_worksheet;
class CT_sheetData;
class CT_row;
class CT_c;

// ============================================================ CT_v

// A cell's value: its text is the number, shared-string index, boolean,
// error or formula result as the file writes it.
class CT_v : public CXlsxBase {
 public:
  CT_v() = default;
  CT_v(const cf::xml::Node& node, CXlsxBase* parent);
  CT_v(CQorXml& parser, CXlsxBase* parent);

  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;
};

// ============================================================ CT_f

// A cell's formula. The element's text is the formula without "="; "t",
// "si" and "ref" describe a shared group (master with "ref", followers with
// only "si") or an array formula ("ref" is the array's range).
class CT_f : public CXlsxBase, public cf::IFormulaCell {
 public:
  CT_f() = default;
  CT_f(const cf::xml::Node& node, CXlsxBase* parent);
  CT_f(CQorXml& parser, CXlsxBase* parent);

  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;
  // Both write-backs bring the text up to date first.
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  // Shared index from "si" (-1 when absent, empty or not a number) and the
  // group range from "ref" (all -1 when there is none or it does not parse).
  void ParseSharedRef();
  // Parses the text into the formula, with the book and sheet of the
  // worksheet that holds the cell. 1, or 0 without text.
  int ParseFormula();
  // Rebuilds the text from the formula when a reference changed. 1.
  int UpdateText();
  // The formula text as it will be written.
  std::u16string_view GetFormulaText() override;
  // Sets the formula text; one leading "=" (as the engine passes it) is
  // dropped. The formula is parsed again. 1.
  int SetFormulaText(std::u16string_view text);

  // The reference shifts of the formula engine on the text (arguments as
  // CXlsxFormula::ShiftRefs). 1.
  int ShiftRefs(int32_t sheetId, int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount,
                int32_t colOffset, int32_t rowOffset, int moveAbsolute);
  // The group range ("ref" of a shared master or an array formula) moves
  // with the cells of an edit of this sheet. 0 unchanged, 1 changed, 2 the
  // range was deleted (the caller removes the group).
  int ShiftGroupRange(int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount, int32_t colOffset,
                      int32_t rowOffset) override;
  // The copy rule: relative references and the group range move by the
  // offsets (a formula copied to another cell). 1, or 0 when the group
  // range left the sheet (then it is dropped).
  int MoveForCopy(int32_t colOffset, int32_t rowOffset);
  int MarkSheetRefs(int32_t sheetId) override;
  int MarkSheetsDeleted(const cf::SheetDeletion& deletion) override;

  // "t" is "shared" and "si" names a group.
  bool IsShared() const;
  // A shared formula with a group range (the master of its group).
  bool IsSharedMaster() const override { return m_sharedIndex >= 0 && m_groupCol1 >= 0 && IsShared(); }
  // "t" is "array".
  bool IsArray() const override { return m_t.View() == u"array"; }
  int32_t GetSharedIndex() const override { return m_sharedIndex; }
  // The group range; false when there is none.
  bool GetGroupRange(int32_t& col1, int32_t& row1, int32_t& col2, int32_t& row2) const override;
  // Sets "ref" from a range (attached when new) and parses it again.
  void SetGroupRange(int32_t col1, int32_t row1, int32_t col2, int32_t row2);
  // Sets "si" (attached when new) and parses it again.
  void SetSharedIndex(int32_t index);
  // Makes a plain formula: "t", "si" and "ref" are emptied (not written).
  void ClearShared();
  // Becomes the plain formula of a follower: the master's text moved by the
  // follower's offset from the master (the copy rule). The text is parsed
  // again, in its own sheet, when next needed.
  void ExpandFrom(std::u16string_view masterText, int32_t colOffset, int32_t rowOffset,
                  const cf::ISheetNameLookup* book, int32_t sheetId);

  CXlsxFormula& Formula() { return m_formula; }

  // Formulas follow the book's row and column edits lazily: the book logs
  // each edit (cf::FormulaShiftLog), and a formula takes the edits logged
  // since its text was current when it is next read, copied, shifted,
  // marked or written. A formula read from the file is current as of the
  // moment its sheet joined the book; one the model makes or gives a new
  // text is current when it first meets the book, which its cell does when
  // it is placed in a sheet (the book's SetCalcChainCell). CatchUpShifts
  // does that now. MarkAsRead: the formula's text is as the file gave it.
  void CatchUpShifts() override;
  // The text as held now: an edit taken but not yet written into it is
  // missing.
  std::u16string_view HeldText() const override { return GetText(); }
  void MarkAsRead() { m_shiftVersion = kShiftAsRead; }
  // The text is current with that version of the book's log (a compact
  // formula's, cf::CompactFormula::version).
  void MarkCurrentWith(uint64_t version) { m_shiftVersion = version == UINT64_MAX ? kShiftAsRead : version; }

  // Attribute members.
  cf::Bstr m_t, m_ref, m_si;
  // Parsed from "si" and "ref".
  int32_t m_sharedIndex = -1;
  int32_t m_groupCol1 = -1, m_groupRow1 = -1, m_groupCol2 = -1, m_groupRow2 = -1;

 private:
  void NoteSharedIndex();
  int32_t SheetIdOfCell() const;
  // Parses the text as it stands, without the logged edits.
  void ParseText();
  // The text is new: current as of now, or when it first meets the book.
  void TakeCurrentText();

  static constexpr uint64_t kShiftNew = UINT64_MAX;
  static constexpr uint64_t kShiftAsRead = UINT64_MAX - 1;

  CXlsxFormula m_formula;
  bool m_parsed = false;
  uint64_t m_shiftVersion = kShiftNew;  // the log's version the text is current with
};

// ============================================================ CT_c

// One cell. Its position is kept as numbers: the column, and the row of the
// row element that holds it (m_row for a cell outside a row, such as a copy
// in the copy buffer). A whole-number value or a shared-string index may be
// held directly (m_direct), without a value element.
class CT_c : public CXlsxBase {
 public:
  CT_c() = default;
  CT_c(const cf::xml::Node& node, CXlsxBase* parent);
  CT_c(CQorXml& parser, CXlsxBase* parent);

  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  // Makes this (new) cell a copy of the source: attributes, children, value,
  // style and position. A copy never carries a shared-formula role: a master
  // becomes a plain formula with its own text, a follower a plain formula
  // expanded from its master (moved to the follower's place); a follower
  // whose master cannot be found keeps its cached value without a formula.
  // An array formula keeps its range. 1.
  int CopyFrom(const CT_c& source);

  // Deletes the value element and clears the direct value.
  void RemoveValue();
  // Deletes the formula element.
  void RemoveFormula();
  // A new value element "v" (the direct value is cleared), placed at its
  // schema place among the children when `add` is set.
  CT_v* CreateValue(int add);
  // A new formula element "f", placed likewise.
  CT_f* CreateFormula(int add);
  // Places a child among the children before the first one that the schema
  // orders after it (f, v, is, extLst).
  void PlaceChild(CXlsxBase* child, std::unique_ptr<CXlsxBase> owned);

  int32_t GetColumn() const { return m_col; }
  // The row of the row element that holds the cell, else m_row.
  int32_t GetRow() const;
  CT_row* GetRowElement() const;
  // The A1 text of the cell's position.
  CellRefText GetRefText() const { return CellRefText(m_col, GetRow()); }

  // Counted as filled by GetLastCell: a direct value, a formula, an inline
  // string or a non-empty value text.
  bool IsFilled() const;
  // Has an inline-string child ("is").
  bool HasInlineString() const;
  int IsSharedFormulaMaster() const { return m_formula && m_formula->IsSharedMaster() ? 1 : 0; }

  // Attribute members ("r" is made from the position when written).
  cf::Bstr m_s, m_t;
  // Children (owned by the tree at their place among the children).
  CT_v* m_value = nullptr;
  CT_f* m_formula = nullptr;
  int32_t m_row = 0;
  int32_t m_col = 0;
  int32_t m_styleIndex = -1;
  int32_t m_directValue = 0;
  uint8_t m_direct = 0;
  // Bound to the "r" record when the cell has one (read from the DOM);
  // holds a text only while the element is read from or written into the
  // DOM. A streamed cell keeps no "r" record: "r" is written first.
  cf::Bstr m_r;

  // ----- Values (cell_values.cpp)

  // Reads the cell's value into the record: 1, or 0 for a null record or a
  // "t" that no value reads as.
  int GetValue(CellValueRecord* record) const;
  // Writes the record into the cell: 1, or 0 (nothing changed, *reason
  // says why) for a value the cell cannot take.
  int PutValue(const CellValueRecord& record, const char** reason = nullptr);
  // Empties the cell for a record of that type (kStyle changes nothing):
  // children, "t", and the formula with its group role and index entry.
  void ClearForPut(const CellValueRecord& record);
  // Gives the cell the cell format ("s"; -1 removes it).
  void SetStyleIndex(int32_t style);

 private:
  friend class CT_row;
  friend class CT_sheetData;
  void AfterRead();
  void BindRef();
  int WriteDirectValueText(CXlsxTextWriter& out);
};

// ============================================================ SheetCellView

// What a walk over the cells sees of one cell, whatever form it is held in
// (no object is made for it). Texts are UTF-8 and stay valid until the next
// view is taken with the same scratch text.
struct SheetCellView {
  int32_t col = 0;
  int32_t row = 0;
  int32_t styleIndex = -1;       // "s", -1 without
  std::string_view type;         // "t" as written, "" without
  bool hasValue = false;         // a direct value or a "v" element
  bool direct = false;           // the value is directValue (a whole number or shared-string index)
  int32_t directValue = 0;
  std::string_view value;        // the "v" text (empty for a direct value)
  bool hasFormula = false;
  std::string_view formula;      // the formula text (without "="), as it is written
  std::string_view formulaType;  // "t" of the formula ("shared", "array", ...), "" without
  int32_t sharedIndex = -1;      // "si" of the formula, -1 without or unreadable
  std::string_view formulaRef;   // "ref" of the formula, "" without
  // A compact formula's: the version of the book's log of edits its text
  // was current with (cf::CompactFormula::version), before the view brought
  // it up to date.
  uint64_t formulaVersion = UINT64_MAX;
  bool inlineString = false;     // an inline string ("is"), whose text is not given here
  const CT_c* object = nullptr;  // the cell object when one has been made, else null
};
