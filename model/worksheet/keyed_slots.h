// Keyed slots: the rows of the sheet data and the cells of a row are kept
// alike, as slots sorted by a number (the row number, the column) that ends
// at the sheet's last row or column. KeyedSlots holds the operations once;
// each kind says how its number is read and set, what a slot that goes must
// forget, and what an edit of the layout marks. Only the sheet data's own
// files include it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "model/worksheet/sheet_data_helpers.h"
#include "model/worksheet/worksheet_elements.h"

// Cells in a row, by column.
struct CellKeys {
  using Owner = CT_row;
  using Slot = cf::CellSlot;
  static constexpr int32_t kLast = cf::kLastColumn;
  using Array = cf::SlotArray<Slot>;
  static Array& Slots(CT_row& row) { return row.m_cells.cells; }
  static const Array& Slots(const CT_row& row) { return row.m_cells.cells; }
  static int32_t KeyOf(const Slot& c) { return c.IsObject() ? c.object->m_col : c.col; }
  static int32_t KeyAt(const Array& cells, size_t i) { return KeyOf(cells[i]); }
  static void SetKey(Slot& c, int32_t col) {
    c.col = static_cast<int16_t>(col);
    if (c.IsObject()) c.object->m_col = col;
  }
  // The calculation-chain entry of a formula cell goes with the cell.
  static void Forget(CT_row& row, Slot& c) {
    CT_sheetData* sd = row.GetSheetData();
    CT_worksheet* ws = sd ? sd->GetWorksheet() : nullptr;
    if (c.IsObject()) {
      cf::sheet_data::SetChainEntry(ws, *c.object, row.m_rowNumber, 1);
    } else if (c.flags & cf::CellSlot::kFormula) {
      cf::sheet_data::DropChainEntry(ws, c.col, row.m_rowNumber);
    }
  }
  static void Destroy(Slot& c) {
    if (c.IsObject()) delete c.object;
    c = Slot();
  }
  static void NoteChanged(CT_row& row) {
    if (CT_sheetData* sd = row.GetSheetData()) sd->NoteLayoutChanged();
    row.SetDirty();
  }
  // The book's index of formula cells moves with the cells.
  static void NoteMoved(CT_row& row, int32_t from, int32_t delta) {
    CT_sheetData* sd = row.GetSheetData();
    CT_worksheet* ws = sd ? sd->GetWorksheet() : nullptr;
    if (ws && ws->GetBook()) ws->GetBook()->OnCellsMoved(ws->GetSheetId(), row.m_rowNumber, from, delta);
  }
};

// Rows in the sheet data, by row number.
struct RowKeys {
  using Owner = CT_sheetData;
  using Slot = cf::RowSlot;
  static constexpr int32_t kLast = cf::kLastRow;
  using Array = cf::RowArray;
  static Array& Slots(CT_sheetData& sd) { return sd.m_rows; }
  static const Array& Slots(const CT_sheetData& sd) { return sd.m_rows; }
  static int32_t KeyOf(const Slot& r) { return r.object ? r.object->m_rowNumber : r.number; }
  // The number of the row at the index, read without bringing a pending
  // shift into the rows (a row object's number is always true).
  static int32_t KeyAt(const Array& rows, size_t i) {
    const Slot& r = rows.Stored(i);
    return r.object ? r.object->m_rowNumber : static_cast<int32_t>(r.number + rows.Pending(i));
  }
  // The cells of a row know its number.
  static void SetKey(Slot& r, int32_t number) {
    r.number = number;
    if (!r.object) return;
    SetObjectNumber(*r.object, number);
  }
  static void SetObjectNumber(CT_row& row, int32_t number) {
    row.m_rowNumber = number;
    row.ForEachCellObject([number](CT_c& c) { c.m_row = number; });
  }
  // Every row at or after `from` moves by `delta`: the numbers of compact
  // rows lazily (the array holds them relative to a pending amount), those
  // of row objects, which are read directly and are few, now.
  static void MoveKeys(CT_sheetData& sd, size_t first, int32_t from, int32_t delta) {
    sd.m_rows.ShiftKeysFrom(first, delta);
    for (CT_row* row = sd.m_objectRows; row; row = row->m_listNext) {
      if (row->m_rowNumber >= from) SetObjectNumber(*row, row->m_rowNumber + delta);
    }
  }
  static void Forget(CT_sheetData& sd, Slot& r) {
    CT_worksheet* ws = sd.GetWorksheet();
    if (r.object) {
      for (cf::CellSlot& c : r.object->m_cells.cells) CellKeys::Forget(*r.object, c);
      return;
    }
    for (const cf::CellSlot& c : r.CompactCells()) {
      if (c.flags & cf::CellSlot::kFormula) cf::sheet_data::DropChainEntry(ws, c.col, r.number);
    }
  }
  static void Destroy(Slot& r) { r = Slot(); }
  static void NoteChanged(CT_sheetData& sd) {
    sd.NoteLayoutChanged();
    sd.SetDirty();
  }
  static void NoteMoved(CT_sheetData& sd, int32_t from, int32_t delta) {
    CT_worksheet* ws = sd.GetWorksheet();
    if (ws && ws->GetBook()) ws->GetBook()->OnRowsMoved(ws->GetSheetId(), from, delta);
  }
};

namespace cf::sheet_data {

template <class Keys>
struct KeyedSlots {
  using Owner = typename Keys::Owner;
  using Slot = typename Keys::Slot;

  // Index of the slot of a number: exact (-1 when absent), or the first at
  // or after it (-1 when none). Appending is the common case: the last slot
  // is looked at first.
  // keyAt(i) is the number of the slot of index i.
  template <class KeyAt>
  static int FindIndex(size_t count, int32_t key, bool atOrAfter, KeyAt keyAt) {
    if (count == 0) return -1;
    const int32_t last = keyAt(count - 1);
    if (last < key) return -1;
    if (last == key) return static_cast<int>(count - 1);
    const size_t at = LowerIndex(0, count, key, keyAt);
    if (at == count) return -1;
    if (!atOrAfter && keyAt(at) != key) return -1;
    return static_cast<int>(at);
  }
  static int FindIndex(const typename Keys::Array& slots, int32_t key, bool atOrAfter) {
    return FindIndex(slots.size(), key, atOrAfter, [&slots](size_t i) { return Keys::KeyAt(slots, i); });
  }
  static int FindIndex(const cf::CellSpan& span, int32_t key, bool atOrAfter) {
    return FindIndex(span.count, key, atOrAfter, [&span](size_t i) { return Keys::KeyOf(span.cells[i]); });
  }
  // The first index of [lo, hi) whose number is at or above `key` (hi when none).
  template <class KeyAt>
  static size_t LowerIndex(size_t lo, size_t hi, int64_t key, KeyAt keyAt) {
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (keyAt(mid) < key) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }

  // The slots before index `end` are to be read: in an array that
  // renumbers lazily, when some of them wait for their numbers, its gap
  // moves there (the slots then hold their true numbers), so that reading
  // them does not renumber every later slot.
  static void Reach(typename Keys::Array& slots, size_t end) {
    if constexpr (requires { slots.MoveGapTo(end); }) {
      if (end > 0 && slots.Pending(end - 1) != 0) slots.MoveGapTo(end);
    }
  }

  // Deletes the slots [a, b).
  static void EraseRange(typename Keys::Array& slots, size_t a, size_t b) {
    for (size_t i = a; i < b; ++i) Keys::Destroy(slots[i]);
    slots.erase(slots.begin() + static_cast<ptrdiff_t>(a), slots.begin() + static_cast<ptrdiff_t>(b));
  }

  // Puts a slot at its number's place; a slot already there is replaced
  // (with `forget`, it forgets first, as an edit's slot does).
  static void Place(Owner& owner, Slot&& slot, bool forget) {
    typename Keys::Array& slots = Keys::Slots(owner);
    const int32_t key = Keys::KeyOf(slot);
    const int at = FindIndex(slots, key, true);
    if (at < 0) {
      slots.push_back(std::move(slot));
      return;
    }
    if (Keys::KeyAt(slots, static_cast<size_t>(at)) == key) {
      Reach(slots, static_cast<size_t>(at) + 1);
      Slot& there = slots[static_cast<size_t>(at)];
      if (forget) Keys::Forget(owner, there);
      Keys::Destroy(there);
      there = std::move(slot);
      return;
    }
    slots.insert(slots.begin() + at, std::move(slot));
  }

  // 1 when the slot of the number existed and was deleted, else 0.
  static int Delete(Owner& owner, int32_t key) {
    typename Keys::Array& slots = Keys::Slots(owner);
    const int i = FindIndex(slots, key, false);
    if (i < 0) return 0;
    Reach(slots, static_cast<size_t>(i) + 1);
    Keys::Forget(owner, slots[static_cast<size_t>(i)]);
    EraseRange(slots, static_cast<size_t>(i), static_cast<size_t>(i) + 1);
    Keys::NoteChanged(owner);
    return 1;
  }

  // Deletes the slots numbered first..last at once. The number deleted.
  static int Erase(Owner& owner, int32_t first, int32_t last) {
    if (first > last) return 0;
    typename Keys::Array& slots = Keys::Slots(owner);
    const int a = FindIndex(slots, first, true);
    if (a < 0) return 0;
    int b = last >= Keys::kLast ? -1 : FindIndex(slots, last + 1, true);
    if (b < 0) b = static_cast<int>(slots.size());
    if (b <= a) return 0;
    Reach(slots, static_cast<size_t>(b));
    for (int i = a; i < b; ++i) Keys::Forget(owner, slots[static_cast<size_t>(i)]);
    EraseRange(slots, static_cast<size_t>(a), static_cast<size_t>(b));
    Keys::NoteChanged(owner);
    return b - a;
  }

  // Moves every slot at or after `from` by `delta`; slots pushed past the
  // last number are deleted. 0 (nothing changed) when a slot would land on
  // or before one that stays.
  static int Shift(Owner& owner, int32_t from, int32_t delta) {
    typename Keys::Array& slots = Keys::Slots(owner);
    const int a = FindIndex(slots, from, true);
    if (a < 0 || delta == 0) return 1;
    const size_t first = static_cast<size_t>(a);
    const auto keyAt = [&slots](size_t i) { return Keys::KeyAt(slots, i); };
    if (delta < 0) {
      const int64_t moved = int64_t{keyAt(first)} + delta;
      if (moved < 0 || (first > 0 && moved <= keyAt(first - 1))) return 0;
    } else {
      // Slots pushed past the last number go (the slots are sorted: the
      // last one tells whether any does).
      size_t cut = slots.size();
      if (int64_t{keyAt(slots.size() - 1)} + delta > Keys::kLast) {
        cut = LowerIndex(first, slots.size(), int64_t{Keys::kLast} - delta + 1, keyAt);
      }
      if (cut < slots.size()) {
        for (size_t i = cut; i < slots.size(); ++i) Keys::Forget(owner, slots[i]);
        EraseRange(slots, cut, slots.size());
      }
    }
    // Only the numbers change: the "r" texts are made when the sheet is written.
    if constexpr (requires { Keys::MoveKeys(owner, first, from, delta); }) {
      Keys::MoveKeys(owner, first, from, delta);
    } else {
      for (size_t i = first; i < slots.size(); ++i) Keys::SetKey(slots[i], Keys::KeyOf(slots[i]) + delta);
    }
    Keys::NoteMoved(owner, from, delta);
    Keys::NoteChanged(owner);
    return 1;
  }
};

using Cells = KeyedSlots<CellKeys>;
using Rows = KeyedSlots<RowKeys>;

}  // namespace cf::sheet_data
