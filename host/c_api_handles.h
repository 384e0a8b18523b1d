// The handles the C API gives its hosts: entries of tables guarded by a
// mutex, never pointers. A handle is its entry's index and generation in one
// pointer-sized value, so a released, stale, made-up or double-released
// handle finds nothing, and a call holds a counted reference to its entry
// for as long as it runs (a callback that releases its own handle leaves
// the call it interrupted a live control).
//
// Pictures handed to hosts are entries of a second table: each counts the
// host's references and whether it is the picture of a handle's last
// canvas draw (the handle's slot holds a reference of its own).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/excel_seam.h"
#include "host/sheetcast.h"
#include "platform/com/unknown.h"

namespace cf::host {

// Entries by index with a generation each; not guarded (its owners are).
// A value is (generation << 32) | (index + 1): never 0, and a generation
// is never 0, so no small number names an entry.
template <class T>
class HandleSlots {
 public:
  uintptr_t Add(T entry) {
    uint32_t index;
    if (!m_free.empty()) {
      index = m_free.back();
      m_free.pop_back();
    } else {
      index = static_cast<uint32_t>(m_slots.size());
      m_slots.push_back({});
    }
    Slot& slot = m_slots[index];
    slot.entry = std::move(entry);
    slot.used = true;
    return (static_cast<uintptr_t>(slot.generation) << 32) | (uintptr_t{index} + 1);
  }
  T* Find(uintptr_t value) {
    Slot* slot = SlotOf(value);
    return slot ? &slot->entry : nullptr;
  }
  // Removes the entry, handing it back (an empty T when there was none).
  T Remove(uintptr_t value) {
    Slot* slot = SlotOf(value);
    if (!slot) return T{};
    T entry = std::move(slot->entry);
    slot->entry = T{};
    slot->used = false;
    if (++slot->generation == 0) slot->generation = 1;
    m_free.push_back(static_cast<uint32_t>((value & 0xFFFFFFFFu) - 1));
    return entry;
  }

 private:
  struct Slot {
    T entry{};
    uint32_t generation = 1;
    bool used = false;
  };
  Slot* SlotOf(uintptr_t value) {
    const uint64_t low = value & 0xFFFFFFFFu;
    const uint64_t generation = static_cast<uint64_t>(value) >> 32;
    if (low == 0 || low > m_slots.size()) return nullptr;
    Slot& slot = m_slots[low - 1];
    return slot.used && slot.generation == generation ? &slot : nullptr;
  }
  std::vector<Slot> m_slots;
  std::vector<uint32_t> m_free;
};

// One control as the C API holds it.
struct CApiControl {
  ComPtr<CSheetcast> control;
  std::thread::id owner;
};

// What CellforgeCreate makes the control with; empty members: the real ones.
// Only a test build of the library fills them (its fakes stand for a
// display, a printer or the workbook automation).
struct CApiServices {
  ReportViewFactory views;
  ExcelSeamFactory excel;
};
void SetCApiServices(CApiServices services);
CApiServices GetCApiServices();

// The controls of the process.
class ControlTable {
 public:
  static ControlTable& Instance();
  uintptr_t Add(ComPtr<CSheetcast> control);
  // The entry of a handle made on this thread, with a reference for the
  // caller; null for any other handle.
  std::shared_ptr<CApiControl> Find(uintptr_t handle);
  // Removes a handle made on this thread: false for any other handle.
  bool Remove(uintptr_t handle);

 private:
  std::mutex m_mutex;
  HandleSlots<std::shared_ptr<CApiControl>> m_slots;
};

// The pictures handed to hosts and the canvas slots of the handles.
class PictureTable {
 public:
  static PictureTable& Instance();
  // A new entry holding `picture`, with `hostRefs` references of the host.
  uintptr_t Add(ComPtr<IUnknown> picture, int hostRefs);
  // Makes the picture the one of `handle`'s slot; the one it held before
  // leaves the slot (and goes when the host holds no reference to it).
  void PutInSlot(uintptr_t handle, uintptr_t picture);
  // The picture of a handle's slot; 0 when there is none.
  uintptr_t SlotOf(uintptr_t handle);
  // Empties a handle's slot (the handle is going).
  void ClearSlot(uintptr_t handle);
  // One host reference given back; a picture in a slot leaves the slot.
  void Release(uintptr_t picture);
  // The picture object of an entry, with a reference of its own.
  ComPtr<IUnknown> Object(uintptr_t picture);

 private:
  struct Entry {
    ComPtr<IUnknown> picture;
    int hostRefs = 0;
    uintptr_t slotOf = 0;  // the handle whose slot holds it
  };
  // Drops the entry when nothing holds it any more; what it held goes to `gone`.
  void DropIfUnheld(uintptr_t picture, std::vector<ComPtr<IUnknown>>& gone);

  std::mutex m_mutex;
  HandleSlots<Entry> m_entries;
  std::unordered_map<uintptr_t, uintptr_t> m_slots;  // handle -> picture
};

}  // namespace cf::host
