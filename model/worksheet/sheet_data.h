// The sheet data of a worksheet: rows (CT_row) of cells (CT_c, with their
// values and formulas in cell_elements.h) under CT_sheetData, streamed from
// the part's text or read from its DOM, and the operations that find,
// create, delete and walk rows and cells.
//
// Rows and cells are kept as numbers (row number, column) in arrays sorted by
// them; their "r" texts are made only when the sheet is written, so that no
// edit ever rewrites the texts of other rows or cells.
//
// Rows and cells of the usual shapes are held compactly (sheet_data_store.h):
// the element object of a row or cell is made the first time a caller asks
// for it (GetRow, GetRowAt, GetCell, GetCellAt, NextCell, ...) and then stays
// in its place, at the same address, until that row or cell is deleted or
// the sheet data is. Rows and cells are therefore not in the element's
// typed-children array; read them through the calls below. SheetCellView
// reads a cell without making its object.
//
// The classes are implemented by topic, one file per group:
//   cell_elements.cpp   the cell and its value element
//   cell_formula.cpp    the formula element
//   row_element.cpp     the row, and the objects made for compact rows
//   sheet_data_io.cpp   the sheet data read and written back
//   sheet_data.cpp      rows and cells found, made, moved; views, cursor,
//                       row heights, shared-formula groups
//   cell_values.cpp     values and formats of cells and rows
// with sheet_data_helpers.h and keyed_slots.h holding what they share.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/workbook/element_base.h"
#include "model/worksheet/cell_elements.h"
#include "model/worksheet/sheet_data_store.h"

class CQorXml;
class CT_worksheet;
class CT_sheetData;

// ============================================================ CT_row

// One row: its number, attributes and cells sorted by column.
class CT_row : public CXlsxBase {
 public:
  CT_row() = default;
  CT_row(const cf::xml::Node& node, CXlsxBase* parent);
  CT_row(CQorXml& parser, CXlsxBase* parent);
  ~CT_row() override;

  // Cells by column.
  int Compare(const void* item, const void* key) const override;
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  // The cell of a column; with `create` made when missing, else null.
  CT_c* GetCell(int32_t col, int create);
  // A new cell at the column, a copy of `templ` when given, placed in column
  // order when `add` is set (replacing a cell already there). Null for a
  // column outside the sheet.
  CT_c* CreateCell(int32_t col, const CT_c* templ, int add);
  // 1 when the cell existed and was deleted, else 0.
  int DeleteCell(int32_t col);
  // Makes this new row a copy of the source: every attribute (bound), the
  // other children, and each cell copied as CT_c::CopyFrom does.
  int CopyFrom(const CT_row& source);

  // Index of the cell of a column in the cell array: exact (-1 when absent),
  // or the first cell at or after the column (-1 when none).
  int FindCellIndex(int32_t col, bool atOrAfter) const;
  int GetCellCount() const { return static_cast<int>(m_cells.cells.size()); }
  // The cell object at the index (made now when the cell is held
  // compactly), or null outside the array.
  CT_c* GetCellAt(int index) const;
  // The column of the cell at the index (no object is made); -1 outside.
  int32_t GetCellColumnAt(int index) const;
  // The view of the cell at the index; false outside the array.
  bool GetCellView(int index, SheetCellView& view, std::string& scratch) const;
  // Deletes the cells of columns first..last at once. The number deleted.
  int EraseCells(int32_t firstCol, int32_t lastCol);
  // Moves every cell at or after `fromCol` by `delta` columns; cells pushed
  // past the last column are deleted. 0 (nothing changed) when a cell would
  // land on or before a cell that stays.
  int ShiftCellColumns(int32_t fromCol, int32_t delta);

  int32_t GetRowNumber() const { return m_rowNumber; }
  // The height from "ht"; false without one.
  bool GetHeight(double& height) const;
  bool IsHidden() const;

  CT_sheetData* GetSheetData() const;

  // Attribute members ("r" is made from the row number when written).
  cf::Bstr m_collapsed, m_customFormat, m_customHeight, m_hidden, m_ht, m_outlineLevel, m_ph, m_s, m_spans,
      m_thickBot, m_thickTop;
  int32_t m_rowNumber = -1;
  // Bound to the "r" record; holds a text only while the element is read
  // from or written into the DOM.
  cf::Bstr m_r;

  // ----- Values and formats (values in cell_values.cpp)

  // Writes the record into the cell of the column, made when missing (a new
  // cell starts from the row's format, else the column's). 0 (nothing
  // changed, *reason says why) when it cannot be written.
  int PutValue(int32_t col, const CellValueRecord& record, const char** reason = nullptr);
  // The format a new cell of the column starts from: the row's ("s" with
  // customFormat), else the column's; -1 for none.
  int32_t GetNewCellStyle(int32_t col) const;
  // The row's own format ("s" with customFormat), -1 without one; and the
  // row given a format of its own.
  int32_t GetRowStyle() const;
  void SetRowStyle(int32_t style);
  // The cell format of the cell at the index ("s"; -1 removes it), without
  // making its object. False outside the array.
  bool SetCellStyleAt(int index, int32_t style);
  // Puts a compact cell at the column. A cell there must be compact and
  // its formula, when it has one, neither head a shared group nor be an
  // array formula (it is replaced); false (nothing changed) otherwise, or
  // for a column outside the sheet. The book's index of formula cells is
  // the caller's to keep.
  bool PutCompactCell(int32_t col, const cf::CompactCellValue& value);

 protected:
  bool HasHeldChildren() const override { return !m_cells.cells.empty(); }
  int WriteHeldChildrenText(CXlsxTextWriter& out, int level) override;
  int WriteHeldChildrenDom(CXmlsEntry* part, const cf::xml::Node& target) override;
  void CloneHeldChildren(CXlsxBase& copy) const override;
  void MarkHeldChildrenDirty() override;

 private:
  friend class CT_sheetData;
  friend struct CellKeys;
  friend struct RowKeys;
  void BindRef();
  void BindMembers();
  // Takes the cells a DOM read put into the typed children; false when a
  // cell names another row (the read fails).
  bool AdoptTypedCells();
  // True for an empty damage text; else notes it as the read's failure and
  // marks the row read in part.
  bool Undamaged(const std::string& damage);
  // Reads the row's content from the parser: cells of the usual shapes in
  // place, every other cell and child through the element readers.
  void ReadContent(CQorXml& parser, int32_t childDepth, cf::RowBuilder& builder);
  // The object of a compact cell, made as the streamed reader would make it
  // (parent `row`); the store keeps the compact record.
  static std::unique_ptr<CT_c> MakeCell(const cf::CellSlot& cell, const cf::TextBlock& texts, CT_row* row);
  // Calls f(CT_c&) for every cell that is an object already.
  template <class F>
  void ForEachCellObject(F f) {
    for (cf::CellSlot& c : m_cells.cells) {
      if (c.IsObject()) f(*c.object);
    }
  }

  // The cells in column order; made objects are owned here.
  mutable cf::CellStore m_cells;
  // The sheet data whose list of row objects holds this row, and its
  // neighbours there (see CT_sheetData::m_objectRows).
  void Unlist();
  CT_sheetData* m_listedBy = nullptr;
  CT_row* m_listPrev = nullptr;
  CT_row* m_listNext = nullptr;
};

// ============================================================ CT_sheetData

// The rows of a worksheet, sorted by row number, and the cell cursor.
class CT_sheetData : public CXlsxBase {
 public:
  CT_sheetData() = default;
  CT_sheetData(const cf::xml::Node& node, CXlsxBase* parent);
  CT_sheetData(CQorXml& parser, CXlsxBase* parent);

  // Rows by row number.
  int Compare(const void* item, const void* key) const override;
  // Streams the rows from the worksheet's parser when it holds the part's
  // text, else reads them from the node.
  int GetElementData(const cf::xml::Node& node) override;
  // Streams the sheet data from the parser's current tag ("sheetData").
  // 0 when the text cannot be read.
  int ReadFromParser(CQorXml& parser) override;
  // Keeps the parser, names the element, finds "sheetData" in the parser's
  // text and streams it; the parser's text is released afterwards. 0
  // without text or when it cannot be read.
  int AttachParser(CQorXml* parser);

  // ----- Rows and cells

  // The row element; with `create` made when missing. Null for a row
  // outside 0..1048575 or when absent.
  CT_row* GetRow(int32_t row, int create);
  // A new row at the number, a copy of `templ` when given (its cells take
  // the new row), inserted in row order (replacing a row already there).
  CT_row* CreateRow(int32_t row, const CT_row* templ);
  // 1 when the row existed and was deleted, else 0.
  int DeleteRow(int32_t row);
  // The cell, or null; nothing is created.
  CT_c* GetCell(int32_t col, int32_t row) const;

  int GetRowCount() const { return static_cast<int>(m_rows.size()); }
  // The row object at the index (made now when the row is held compactly),
  // or null outside the array.
  CT_row* GetRowAt(int index) const;
  // The number of the row at the index (no object is made); -1 outside.
  int32_t GetRowNumberAt(int index) const;
  // Index of a row: exact (-1 when absent), or the first row at or after
  // the number (-1 when none).
  int FindRowIndex(int32_t row, bool atOrAfter) const;
  // Deletes the rows first..last at once. The number deleted.
  int EraseRows(int32_t firstRow, int32_t lastRow);
  // Moves every row at or after `fromRow` by `delta` rows; rows pushed past
  // the last row are deleted. 0 (nothing changed) when a row would land on
  // or before a row that stays.
  int ShiftRowNumbers(int32_t fromRow, int32_t delta);
  // Deletes the cells of the range from their rows (the rows stay), compact
  // rows in place. The number deleted.
  int EraseCellRange(int32_t col1, int32_t row1, int32_t col2, int32_t row2);
  // Moves every cell at or after column `fromCol` by `delta` columns in every
  // row, compact rows in place; cells pushed past the last column are
  // deleted. 0 (nothing changed) when a cell would land on or before a cell
  // that stays.
  int ShiftColumns(int32_t fromCol, int32_t delta);

  // ----- Reading cells without their objects

  // The view of one cell; false when there is none. Nothing is made.
  bool GetCellView(int32_t col, int32_t row, SheetCellView& view, std::string& scratch) const;
  // Calls visit(const SheetCellView&) for every cell in reading order (rows
  // by number, cells by column) without making row or cell objects; a visit
  // that returns false ends the walk. The number of cells visited.
  template <class Visit>
  int ForEachCell(Visit&& visit) const {
    SheetCellView view;
    std::string scratch;
    int visited = 0;
    for (size_t r = 0; r < m_rows.size(); ++r) {
      const size_t n = CellsOfRow(r).size();
      for (size_t k = 0; k < n; ++k) {
        ViewCell(r, k, view, scratch);
        ++visited;
        if (!visit(static_cast<const SheetCellView&>(view))) return visited;
      }
    }
    return visited;
  }

  // ----- The cell cursor

  // Places the cursor at the first cell at or after (col, row): in the
  // first row at or after `row` from its first cell at or after `col`,
  // later rows from their first cell. 1 when such a row exists, else 0.
  int SeekCell(int32_t col, int32_t row);
  // The cell under the cursor (its column, row, row element), and the
  // cursor moves on. 1, or 0 at the end. Outputs may be null; the row and
  // cell objects are made only when asked for.
  int NextCell(int32_t* col, int32_t* row, CT_row** rowElement, CT_c** cell);
  // The last cell in reading order (or, with `widest`, the largest column
  // seen); `skipEmpty` ignores cells without content. 1 when a cell counted.
  int GetLastCell(int32_t* lastCol, int32_t* lastRow, int skipEmpty, int widest);
  // The used range: first and last row element (a formatted row without
  // cells counts) and first and last column of any cell (A without cells);
  // false for a sheet without rows.
  bool GetUsedRange(int32_t& col1, int32_t& row1, int32_t& col2, int32_t& row2) const;
  // Have rows or cells been added, removed or moved since the sheet was
  // read? (Then the dimension is recomputed when the sheet is written.)
  bool HasLayoutChanged() const { return m_layoutChanged; }

  // ----- Row heights

  // 1 and the height ("hidden" set gives 0.0); 0 without row or height.
  int GetRowHeight(int32_t row, double* height) const;
  // Sets "ht" and "customHeight"; the row is created when missing. 0 for a
  // negative or non-finite height or a row outside 0..1048575.
  int PutRowHeight(int32_t row, double height);

  // ----- Shared formulas

  // The largest "si" seen or handed out (0 when none).
  int32_t GetHighestSharedIndex() const { return m_highestSharedIndex; }
  void NoteSharedIndex(int32_t si) {
    if (si > m_highestSharedIndex) m_highestSharedIndex = si;
  }
  // One above every "si" of the sheet.
  int32_t NewSharedIndex() { return ++m_highestSharedIndex; }
  // The master cell of the shared group `si`, or null.
  CT_c* FindSharedMaster(int32_t si);
  // Turns the shared group `si` into plain formulas: every member within
  // the master's range gets the master's text moved to its place, then the
  // master drops its group role. The cells that changed are appended to
  // `changed` when given. The number of cells changed (0 without master).
  int ExpandSharedGroup(int32_t si, std::vector<CT_c*>* changed = nullptr);
  // Called when cells or formulas change, so that the master index is
  // rebuilt when next needed.
  void NoteCellsChanged() { ++m_cellsVersion; }
  // Called when rows or cells are added, removed or moved.
  void NoteLayoutChanged() {
    m_layoutChanged = true;
    ++m_cellsVersion;
  }

  CT_worksheet* GetWorksheet() const;

  // ----- Values and formats (values in cell_values.cpp)

  // Writes the record into the cell, the row and cell made when missing.
  // 0 (nothing changed, *reason says why) for a position outside the sheet
  // or a value the cell cannot take.
  int PutValue(int32_t col, int32_t row, const CellValueRecord& record, const char** reason = nullptr);
  // Reads the cell's value without making its object: 1 (an empty record,
  // type kStyle, for a missing cell), or 0 as CT_c::GetValue.
  int GetValue(int32_t col, int32_t row, CellValueRecord* record) const;
  // The format a new cell at (col, row) starts from: its row's own ("s"
  // with customFormat), else its column's; -1 for none.
  int32_t GetNewCellStyle(int32_t col, int32_t row) const;
  // Puts a compact cell at (col, row) into its row however the row is
  // held; a missing row is made compact (a row without attributes of its
  // own costs no object). Refused as CT_row::PutCompactCell refuses.
  bool PutCompactCell(int32_t col, int32_t row, const cf::CompactCellValue& value);
  // The arena the compact rows' blocks come from (for checks and benches).
  const cf::BlockArena& GetBlockArena() const { return m_arena; }
  // The cell format of the cell ("s"; -1 removes it) without making its
  // object. False when there is no such cell.
  bool SetCellStyle(int32_t col, int32_t row, int32_t style);
  // Every cell of columns col1..col2 takes restyle(its "s", -1 without) as
  // its format; with `rows`, so does every row that has a format of its own
  // ("s" with customFormat). Cells held compactly change in place; a row
  // becomes an object only when its own format changes. False, stopping
  // there, when restyle gives -1.
  bool RestyleColumns(int32_t col1, int32_t col2, bool rows, const std::function<int32_t(int32_t)>& restyle);

  // A copy from another book: every cell's "s" becomes style(it) (a cell
  // without one asks style(-1), and keeps none when that gives -1), every
  // row's "s" too, and every shared-string cell's index sharedString(it).
  // Cells held compactly change in place. False, stopping there, when
  // either gives -1 for a value the sheet holds.
  bool RemapCells(const std::function<int32_t(int32_t)>& style,
                  const std::function<int32_t(int32_t)>& sharedString);

  // ----- Formulas and the book's log of row and column edits

  // The sheet joined its book: the formulas read with it are current as of
  // the log's version now (the first call only counts).
  void StampShifts(const cf::FormulaShiftLog* log);
  // The log's version the formulas read with the sheet are current with.
  uint64_t GetReadShiftVersion() const { return m_readShiftVersion; }
  // The text of a formula held compactly (UTF-8, as read or put), its
  // references brought up to date with the book's log since `version`
  // (cf::CompactFormula::version); in `scratch` when it changed.
  std::string_view CurrentFormulaText(std::string_view text, uint64_t version, std::string& scratch) const;

 protected:
  bool HasHeldChildren() const override { return !m_rows.empty(); }
  int WriteHeldChildrenText(CXlsxTextWriter& out, int level) override;
  int WriteHeldChildrenDom(CXmlsEntry* part, const cf::xml::Node& target) override;
  void CloneHeldChildren(CXlsxBase& copy) const override;
  void MarkHeldChildrenDirty() override;

 private:
  friend struct RowKeys;
  void AfterRead();
  void ResetForDomRead();
  // Finds "sheetData" in the parser's text, streams it and releases the text.
  int StreamFromStart(CQorXml& parser);
  // Takes the rows a DOM read put into the typed children.
  void AdoptTypedRows();
  // Reads one row (the parser on its start tag) into a new slot.
  // Reads one row; false when a cell of it names another row (the failure
  // is noted).
  bool ReadRow(CQorXml& parser, cf::RowBuilder& builder);
  // The object of a compact row without its cells (parent this).
  std::unique_ptr<CT_row> MakeRow(int32_t number, const cf::RowAttributeList& attributes) const;
  // The row's object, made now for a compact row (which then stands in its
  // place and holds its cells).
  CT_row* ObjectOf(cf::RowSlot& slot) const;
  // When the arena's waste passes what the rows use, the blocks move to a
  // fresh arena and the old one goes.
  void KeepArenaSmall();
  // The object becomes the slot's row (owned there) and joins the list of
  // row objects.
  CT_row* HoldObject(cf::RowSlot& slot, CT_row* row) const;
  friend class CT_row;
  // Runs f(CT_row&) on the row at the index as an object: the made object,
  // or for a compact row one made for the call that holds the row's cells
  // meanwhile.
  template <class F>
  auto WithRowObject(size_t index, F f) const;
  cf::CellSpan CellsOfRow(size_t index) const;
  int32_t RowNumberOf(size_t index) const;
  void ViewCell(size_t rowIndex, size_t cellIndex, SheetCellView& view, std::string& scratch) const;

  CQorXml* m_parser = nullptr;  // while streaming
  // Every row object held in m_rows, linked through the rows (a row leaves
  // the list when it is deleted). A row insert renumbers them at once, since
  // their numbers are read directly; compact rows are renumbered lazily.
  // Declared before m_rows, so that it outlives the rows.
  mutable CT_row* m_objectRows = nullptr;
  // The blocks of the compact rows (declared before the rows, so that it
  // outlives them).
  mutable cf::BlockArena m_arena;
  // Calls that hold a row's block outside its slot, during which the blocks
  // are not moved to a fresh arena.
  mutable int m_arenaHolds = 0;
  mutable cf::RowArray m_rows;
  int32_t m_cursorRow = 0;
  int32_t m_cursorCell = 0;
  int32_t m_highestSharedIndex = 0;
  // Master positions by shared index, rebuilt when the cells changed.
  std::unordered_map<int32_t, std::pair<int32_t, int32_t>> m_masters;
  uint64_t m_cellsVersion = 1;
  uint64_t m_mastersVersion = 0;
  uint64_t m_readShiftVersion = UINT64_MAX;  // until the sheet joins a book
  bool m_layoutChanged = false;
};
