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
  using Array = cf::GapArray<Slot>;
  static Array& Slots(CT_sheetData& sd) { return sd.m_rows; }
  static const Array& Slots(const CT_sheetData& sd) { return sd.m_rows; }
  static int32_t KeyOf(const Slot& r) { return r.object ? r.object->m_rowNumber : r.number; }
  // The cells of a row know its number.
  static void SetKey(Slot& r, int32_t number) {
    r.number = number;
    if (!r.object) return;
    r.object->m_rowNumber = number;
    r.object->ForEachCellObject([number](CT_c& c) { c.m_row = number; });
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
  template <class It>
  static int FindIndex(It slots, size_t count, int32_t key, bool atOrAfter) {
    if (count == 0) return -1;
    const int32_t last = Keys::KeyOf(slots[count - 1]);
    if (last < key) return -1;
    if (last == key) return static_cast<int>(count - 1);
    const It end = slots + static_cast<ptrdiff_t>(count);
    const It it = std::lower_bound(slots, end, key, [](const Slot& s, int32_t k) { return Keys::KeyOf(s) < k; });
    if (it == end) return -1;
    if (!atOrAfter && Keys::KeyOf(*it) != key) return -1;
    return static_cast<int>(it - slots);
  }
  static int FindIndex(const typename Keys::Array& slots, int32_t key, bool atOrAfter) {
    return FindIndex(slots.begin(), slots.size(), key, atOrAfter);
  }
  static int FindIndex(const cf::CellSpan& span, int32_t key, bool atOrAfter) {
    return FindIndex(span.cells, span.count, key, atOrAfter);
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
    Slot& there = slots[static_cast<size_t>(at)];
    if (Keys::KeyOf(there) == key) {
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
    if (delta < 0) {
      const int64_t moved = int64_t{Keys::KeyOf(slots[first])} + delta;
      if (moved < 0 || (first > 0 && moved <= Keys::KeyOf(slots[first - 1]))) return 0;
    } else {
      // Slots pushed past the last number go (the slots are sorted: the
      // last one tells whether any does).
      size_t cut = slots.size();
      if (int64_t{Keys::KeyOf(slots[slots.size() - 1])} + delta > Keys::kLast) {
        const int32_t limit = static_cast<int32_t>(Keys::kLast - delta);
        cut = static_cast<size_t>(
            std::upper_bound(slots.begin() + a, slots.end(), limit,
                             [](int32_t k, const Slot& s) { return k < Keys::KeyOf(s); }) -
            slots.begin());
      }
      if (cut < slots.size()) {
        for (size_t i = cut; i < slots.size(); ++i) Keys::Forget(owner, slots[i]);
        EraseRange(slots, cut, slots.size());
      }
    }
    // Only the numbers change: the "r" texts are made when the sheet is written.
    const auto move = [delta](Slot& s) { Keys::SetKey(s, Keys::KeyOf(s) + delta); };
    if constexpr (requires { slots.ForEachIn(first, slots.size(), move); }) {
      slots.ForEachIn(first, slots.size(), move);
    } else {
      for (size_t i = first; i < slots.size(); ++i) move(slots[i]);
    }
    Keys::NoteMoved(owner, from, delta);
    Keys::NoteChanged(owner);
    return 1;
  }
};

using Cells = KeyedSlots<CellKeys>;
using Rows = KeyedSlots<RowKeys>;

}  // namespace cf::sheet_data
