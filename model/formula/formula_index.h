// The book's index of formula cells: for every sheet (by sheetId) the
// positions of the cells that hold a formula, kept current by every cell edit
// and by every move of rows and cells, so that formula upkeep reaches each
// formula of the book without walking the cells and whether or not the book
// has a calculation chain. It keeps positions only, never cell objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "model/formula/gap_array.h"

// The cells of a sheet are held in one array sorted by position, with a gap
// at the last edit: moving every row after an inserted one moves the gap
// there and adds the rows to one pending amount, so that an insert costs
// the same however many formula cells lie below it.

class CFormulaIndex {
 public:
  // Flags of one formula cell.
  static constexpr uint8_t kQualified = 1;  // its text names a sheet ("!"): it may point into another sheet
  static constexpr uint8_t kArray = 2;      // an array formula (its range belongs to it)
  static constexpr uint8_t kGroup = 4;      // it has a range of its own ("ref": a shared group's master, an array)

  struct Position {
    int32_t col = 0;
    int32_t row = 0;
  };

  // Adds the cell, or sets the flags of a cell already held. True when new.
  bool Add(int32_t sheetId, int32_t col, int32_t row, uint8_t flags);
  // True when the cell was held.
  bool Remove(int32_t sheetId, int32_t col, int32_t row);
  // Sets or clears one flag of a cell held (nothing for a cell not held).
  void SetFlag(int32_t sheetId, int32_t col, int32_t row, uint8_t flag, bool on);
  bool Contains(int32_t sheetId, int32_t col, int32_t row) const;
  // Removes the cells of the range (corners inclusive). The number removed.
  size_t RemoveRange(int32_t sheetId, int32_t col1, int32_t row1, int32_t col2, int32_t row2);
  // Forgets the sheet.
  void RemoveSheet(int32_t sheetId);

  // The sheet's rows at or after `fromRow` moved by `delta` (the sheet data
  // moved them); cells pushed off the sheet are dropped.
  void MoveRows(int32_t sheetId, int32_t fromRow, int32_t delta);
  // The cells of one row at or after `fromCol` moved by `delta` columns.
  void MoveCells(int32_t sheetId, int32_t row, int32_t fromCol, int32_t delta);

  // The sheet's cells in row, then column order; with `mask`, only the cells
  // that have one of those flags (kArray or kGroup cost nothing on a sheet
  // without such cells).
  std::vector<Position> Cells(int32_t sheetId, uint8_t mask = 0) const;
  size_t Count(int32_t sheetId) const;
  size_t Count() const;
  // The sheet ids that hold cells, ascending.
  std::vector<int32_t> SheetIds() const;

  // The sheets that the sheet's qualified formulas name (a superset: a
  // formula taken out leaves its sheets listed). `stale` says the list must
  // be made again from the formulas before it is used.
  void NoteRefersTo(int32_t sheetId, int32_t targetId);
  void SetRefersTo(int32_t sheetId, std::vector<int32_t> targets, bool unresolved = false);
  bool MayReferTo(int32_t sheetId, int32_t targetId) const;
  // The sheets whose list may hold `targetId` (a superset: a sheet stays
  // listed once it was; one whose list is stale need not be among them).
  const std::set<int32_t>* ReferringTo(int32_t targetId) const;
  bool IsRefersToStale(int32_t sheetId) const;
  // Is any sheet's list stale?
  bool AnyRefersToStale() const { return !m_stale.empty(); }
  // Every sheet's list must be made again (sheets were renamed or deleted).
  void MarkRefersToStale();
  // A qualified formula of the sheet has a prefix that names no sheet of
  // the book (kept until the list is made again).
  void NoteUnresolved(int32_t sheetId);
  // A sheet was added: only the lists of sheets with a prefix that named no
  // sheet can change (the new sheet may answer to it); those are stale.
  void MarkUnresolvedStale();

  // Moves on with every change of the held cells.
  uint64_t Version() const { return m_version; }
  void Clear();

 private:
  // Row in the high bits, column (0..16383) in the low 14.
  static int64_t Key(int32_t col, int32_t row) { return (int64_t{row} << 14) | col; }
  static int32_t RowOf(int64_t key) { return static_cast<int32_t>(key >> 14); }
  static int32_t ColOf(int64_t key) { return static_cast<int32_t>(key & 0x3FFF); }

  struct Entry {
    int64_t key;
    uint8_t flags;
  };
  struct EntryShift {
    static void Add(Entry& entry, int64_t delta) { entry.key += delta; }
  };
  // Entries sorted by key.
  using Entries = std::vector<Entry>;
  using CellEntries = cf::GapArray<Entry, EntryShift>;
  struct Sheet {
    CellEntries cells;
    Entries ranged;  // the cells flagged kGroup or kArray, also in `cells`
    std::vector<int32_t> refersTo;  // sorted
    bool refersStale = false;
    bool unresolved = false;  // a prefix named no sheet
  };
  Sheet* Find(int32_t sheetId);
  const Sheet* Find(int32_t sheetId) const;
  // Moves the keys from `first` to `last` (excluded) of one sheet by `delta`
  // (in key units); keys that leave [lowest, highest] are dropped.
  void MoveKeys(Sheet& sheet, int64_t first, int64_t last, int64_t delta, int64_t lowest, int64_t highest);

  std::map<int32_t, Sheet> m_sheets;
  // The ids of the sheets whose list is stale, and of those with a prefix
  // that named no sheet: kept with the flags, so that a book of many sheets
  // is not walked to find the few.
  std::set<int32_t> m_stale;
  std::set<int32_t> m_unresolved;
  // target id -> the sheets whose list held it at some time.
  std::map<int32_t, std::set<int32_t>> m_referredBy;
  uint64_t m_version = 0;
};
