// Formula upkeep: the book's index of formula cells, filled when the book is
// opened and kept by every cell edit, and the walks it drives to keep
// formulas right when cells gain or lose formulas, rows or columns move, and
// sheets are copied, renamed or deleted; the calculation chain is written
// from it. The walks reach the book's sheets only through the interfaces
// below, which the workbook and worksheet models implement.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/formula/formula_index.h"
#include "model/formula/formula_refs.h"

namespace cf {

// A formula cell as the walks read it from a sheet without making the cell's
// object. Texts are UTF-8 and stay valid until the next read with the same
// scratch text.
struct FormulaCellView {
  int32_t col = 0;
  int32_t row = 0;
  std::string_view formula;      // the text as it is written (without "=")
  std::string_view formulaType;  // "t": "shared", "array", ..., "" without
  int32_t sharedIndex = -1;      // "si", -1 without or unreadable
  std::string_view formulaRef;   // "ref", "" without
  bool isObject = false;         // the cell's object is made: its formula may be ahead of the text
};

// One cell's formula as the walks change it. The worksheet's formula element
// implements it.
class IFormulaCell {
 public:
  virtual ~IFormulaCell() = default;
  // Takes the edits the book logged since the formula was last current.
  virtual void CatchUpShifts() = 0;
  // The text as held now (without "="); a reference a logged edit moved may
  // not be written into it yet.
  virtual std::u16string_view HeldText() const = 0;
  // The text with every edit taken and written into it.
  virtual std::u16string_view GetFormulaText() = 0;
  // The range of its own ("ref" of a shared group's master or of an array
  // formula); false when it has none.
  virtual bool GetGroupRange(int32_t& col1, int32_t& row1, int32_t& col2, int32_t& row2) const = 0;
  virtual bool IsArray() const = 0;
  virtual bool IsSharedMaster() const = 0;
  virtual int32_t GetSharedIndex() const = 0;
  // The range of its own moves with the cells of an edit of its sheet
  // (arguments as CXlsxFormula::ShiftRefs).
  virtual int ShiftGroupRange(int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount, int32_t colOffset,
                              int32_t rowOffset) = 0;
  // Marks its references to the sheet for rewriting.
  virtual int MarkSheetRefs(int32_t sheetId) = 0;
  // Its references follow the deletion of the sheets (CXlsxFormula::MarkSheetsDeleted).
  virtual int MarkSheetsDeleted(const SheetDeletion& deletion) = 0;

};

// A cell a walk changed, with its formula (null when it has none now).
struct FormulaCellRef {
  int32_t col = 0;
  int32_t row = 0;
  IFormulaCell* formula = nullptr;
};

// One sheet's cells as the walks read and change them. The worksheet tree
// implements it.
class IFormulaCells {
 public:
  virtual ~IFormulaCells() = default;
  virtual int32_t GetSheetId() const = 0;
  // False for a sheet without cell data.
  virtual bool HoldsCells() const = 0;
  // Calls visit for every cell that holds a formula, in reading order.
  virtual void ForEachFormulaCell(const std::function<void(const FormulaCellView&)>& visit) const = 0;
  // The view of one formula cell; false when the cell is missing or holds
  // no formula.
  virtual bool ReadFormulaCell(int32_t col, int32_t row, FormulaCellView& view, std::string& scratch) const = 0;
  // The formula of the cell, its object made now; null when the cell is
  // missing or holds no formula.
  virtual IFormulaCell* GetFormulaCell(int32_t col, int32_t row) = 0;
  // Turns the shared group `si` into plain formulas; the cells that changed
  // are appended to `changed`. Their number, master included; 0 when the
  // sheet has no such group.
  virtual int ExpandSharedGroup(int32_t si, std::vector<FormulaCellRef>& changed) = 0;
  // The sheet's formulas may change through the book's log: it is to be
  // written again.
  virtual void MarkFormulasChanged() = 0;

};

// What the walks need of the book: its sheets. The workbook model implements
// it.
class IFormulaBook {
 public:
  virtual ~IFormulaBook() = default;
  // Calls visit for every sheet that has its cell tree, in workbook order,
  // with the sheet's id.
  virtual void ForEachFormulaSheet(const std::function<void(int32_t sheetId, IFormulaCells& cells)>& visit) = 0;
  // The one sheet that ForEachFormulaSheet visits with that id (null when
  // it visits none). False when the book cannot tell it quickly: the walks
  // then visit every sheet.
  virtual bool FindFormulaSheet(int32_t sheetId, IFormulaCells*& cells) { return false; }
};

// The book's formula upkeep. Each sheet reaches it through its book; the
// edit arguments are those of CXlsxFormula::ShiftRefs.
class FormulaUpkeep {
 public:
  // `book` and `names` (the book's sheets by name) must outlive the upkeep.
  FormulaUpkeep(IFormulaBook& book, const ISheetNameLookup& names) : m_book(book), m_names(names) {}
  FormulaUpkeep(const FormulaUpkeep&) = delete;
  FormulaUpkeep& operator=(const FormulaUpkeep&) = delete;

  // ----- Life

  // The book starts to be read: the index as it stands is what the package
  // gave.
  void Reset();
  // Forgets every cell, then Reset.
  void Clear();
  // The book is read: later edits change what the package gave.
  void FinishReading();

  // ----- The index

  const CFormulaIndex& Index() const { return m_index; }
  // The edits of rows and columns that formulas take when next read.
  const FormulaShiftLog& ShiftLog() const { return m_log; }
  // Indexes every formula cell of the sheet anew.
  void IndexSheet(IFormulaCells& sheet);
  // A cell gained a formula or its formula changed (`formula`), or with
  // `remove` or without a formula it lost it: the index follows. 0 when the
  // cell is indexed now, -1 otherwise.
  int SetCell(int32_t sheetId, int32_t col, int32_t row, bool remove, IFormulaCell* formula);
  // A cell gained a plain formula (no range of its own) that it holds as
  // text only: `text` (UTF-8, without "="), current as of now. 0, or -1
  // for a sheet that no book holds.
  int SetCell(int32_t sheetId, int32_t col, int32_t row, std::string_view text);
  void OnFormulaRangeChanged(int32_t sheetId, int32_t col, int32_t row, bool hasRange);
  void OnRowsMoved(int32_t sheetId, int32_t fromRow, int32_t delta);
  void OnCellsMoved(int32_t sheetId, int32_t row, int32_t fromCol, int32_t delta);
  // A sheet is gone.
  void RemoveSheet(int32_t sheetId) { m_index.RemoveSheet(sheetId); }
  // Sheets were renamed or deleted: a formula may name another sheet now.
  void MarkRefersToStale() { m_index.MarkRefersToStale(); }
  // A sheet was added: a formula whose prefix named no sheet may name it now.
  void MarkUnresolvedRefersToStale() { m_index.MarkUnresolvedStale(); }

  // ----- Walks

  // Rows or columns of the sheet are inserted or deleted: every formula of
  // the book that points into the sheet follows, shared groups the edit
  // would break become plain formulas first, and the sheet's group and array
  // ranges move. Call before the sheet data moves its cells. 1; 0 when a
  // group to be broken could not be expanded (nothing has moved then).
  int ShiftFormulaRefs(IFormulaCells& sheet, int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount,
                       int32_t colOffset, int32_t rowOffset);
  // Makes the sheet's shared group `si` plain formulas. 1; 0 when the sheet
  // has no such group.
  int ExpandSharedGroup(IFormulaCells& sheet, int32_t si);
  // The formula cells of the range leave the index; the shared-formula
  // groups whose master lies in it and whose members reach beyond it become
  // plain formulas first. 1; 0 (the index unchanged) when such a group
  // could not be expanded.
  int RemoveRange(IFormulaCells& sheet, int32_t col1, int32_t row1, int32_t col2, int32_t row2);
  // Marks the references to the sheet in every formula of the book for
  // rewriting (its name changed). 1.
  int MarkSheetRefs(int32_t sheetId);
  // The sheets of the deletion are about to go: every formula of the other
  // sheets that names one of them follows (CXlsxFormula::MarkSheetsDeleted).
  // Call while they are still in the book. 1.
  int MarkSheetsDeleted(const SheetDeletion& deletion);
  // Writes the texts of the formulas the two walks above changed, once the
  // book's sheets are named as the rename or deletion left them: the index
  // later reads from the texts which sheets each formula names.
  void RebuildMarkedTexts();

  // ----- The calculation chain

  // Has the index changed since the package gave it?
  bool ChainOutOfStep() const { return m_chainStale || m_index.Version() != m_readVersion; }
  // Did a formula join the index after the book was read?
  bool WantsChain() const { return m_wantChain; }
  // Notes the array formulas' ranges for InArrayFormula while the chain is
  // written.
  void CollectArrayRanges();
  // Does the cell lie in an array formula noted by CollectArrayRanges?
  bool InArrayFormula(int32_t sheetId, int32_t col, int32_t row) const;
  // The chain was written from the index: it is in step again.
  void ChainWritten();

 private:
  uint8_t FormulaFlags(int32_t sheetId, std::u16string_view text);
  uint8_t FormulaFlags(int32_t sheetId, const FormulaCellView& cell);
  uint8_t FormulaFlagsUtf8(int32_t sheetId, std::string_view text);
  void RefreshRefersTo();
  bool GroupBreaksOnEdit(IFormulaCell& master, int32_t masterCol, int32_t masterRow, int32_t masterSheetId,
                         int32_t sheetId, int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount,
                         int32_t colOffset, int32_t rowOffset);
  bool ExpandGroupsLeaving(IFormulaCells& sheet, int32_t col1, int32_t row1, int32_t col2, int32_t row2);
  // Calls mark for every formula that names one of the sheets `ids`
  // (`isTarget` tells them apart), its object made, and notes it for
  // RebuildMarkedTexts; with `skipTargets` the formulas on those sheets are
  // left out.
  void MarkNaming(std::span<const int32_t> ids, const std::function<bool(int32_t sheetId)>& isTarget,
                  bool skipTargets, const std::function<void(IFormulaCell&)>& mark);

  IFormulaBook& m_book;
  const ISheetNameLookup& m_names;
  CFormulaIndex m_index;
  FormulaShiftLog m_log;
  uint64_t m_readVersion = 0;  // the index as the package gave it
  bool m_loaded = false;
  bool m_chainStale = false;  // edits while reading left the chain behind
  bool m_wantChain = false;
  // The cells MarkNaming changed, by sheetId, until RebuildMarkedTexts.
  std::unordered_map<int32_t, std::vector<CFormulaIndex::Position>> m_marked;
  // Array formula ranges by sheetId while the chain is written.
  std::unordered_map<int32_t, std::vector<std::array<int32_t, 4>>> m_arrayRanges;
};

}  // namespace cf
