// The C API's tables of controls and pictures.
#include "host/c_api_handles.h"

namespace cf::host {

namespace {

// Keeps shared C API objects behind numbers: a call looks its control up under the table's mutex,
// leaves with a counted reference and works on it unlocked. The services and the two tables have a
// mutex each, and Services() itself takes none, so its callers must. A control answers only to the
// thread that added it; a picture answers to any thread.
std::mutex g_servicesMutex;
CApiServices& Services() {
  static CApiServices services;
  return services;
}

}  // namespace

void SetCApiServices(CApiServices services) {
  std::lock_guard lock(g_servicesMutex);
  Services() = std::move(services);
}

CApiServices GetCApiServices() {
  std::lock_guard lock(g_servicesMutex);
  return Services();
}

ControlTable& ControlTable::Instance() {
  static ControlTable table;
  return table;
}

uintptr_t ControlTable::Add(ComPtr<CSheetcast> control) {
  auto entry = std::make_shared<CApiControl>();
  entry->control = std::move(control);
  entry->owner = std::this_thread::get_id();
  std::lock_guard lock(m_mutex);
  return m_slots.Add(std::move(entry));
}

std::shared_ptr<CApiControl> ControlTable::Find(uintptr_t handle) {
  std::lock_guard lock(m_mutex);
  // This points into a vector that Add may grow, so the entry is copied before the lock ends.
  const std::shared_ptr<CApiControl>* entry = m_slots.Find(handle);
  if (!entry || (*entry)->owner != std::this_thread::get_id()) return nullptr;
  return *entry;
}

bool ControlTable::Remove(uintptr_t handle) {
  std::shared_ptr<CApiControl> removed;
  {
    std::lock_guard lock(m_mutex);
    const std::shared_ptr<CApiControl>* entry = m_slots.Find(handle);
    if (!entry || (*entry)->owner != std::this_thread::get_id()) return false;
    // The slot's generation moves on: 0x100000001 finds nothing afterwards, and the next entry
    // there is 0x200000001.
    removed = m_slots.Remove(handle);
  }
  // The control goes here, outside the lock, unless a call still holds it.
  return true;
}

PictureTable& PictureTable::Instance() {
  static PictureTable table;
  return table;
}

uintptr_t PictureTable::Add(ComPtr<IUnknown> picture, int hostRefs) {
  std::lock_guard lock(m_mutex);
  return m_entries.Add(Entry{std::move(picture), hostRefs, 0});
}

// Needs m_mutex held; the caller declares `gone` before its lock, so the last reference goes after
// unlocking.
void PictureTable::DropIfUnheld(uintptr_t picture, std::vector<ComPtr<IUnknown>>& gone) {
  Entry* entry = m_entries.Find(picture);
  if (entry && entry->hostRefs <= 0 && entry->slotOf == 0) gone.push_back(m_entries.Remove(picture).picture);
}

void PictureTable::PutInSlot(uintptr_t handle, uintptr_t picture) {
  std::vector<ComPtr<IUnknown>> gone;
  std::lock_guard lock(m_mutex);
  uintptr_t& slot = m_slots[handle];
  const uintptr_t before = slot;
  slot = picture;
  if (Entry* entry = m_entries.Find(picture)) entry->slotOf = handle;
  // Putting the same picture again must skip this, or the slotOf just set would be cleared.
  if (before != 0 && before != picture) {
    if (Entry* old = m_entries.Find(before)) old->slotOf = 0;
    DropIfUnheld(before, gone);
  }
}

uintptr_t PictureTable::SlotOf(uintptr_t handle) {
  std::lock_guard lock(m_mutex);
  const auto it = m_slots.find(handle);
  return it == m_slots.end() ? 0 : it->second;
}

void PictureTable::ClearSlot(uintptr_t handle) {
  std::vector<ComPtr<IUnknown>> gone;
  std::lock_guard lock(m_mutex);
  const auto it = m_slots.find(handle);
  if (it == m_slots.end()) return;
  // Read before the erase, which ends the iterator.
  const uintptr_t picture = it->second;
  m_slots.erase(it);
  if (Entry* entry = m_entries.Find(picture)) entry->slotOf = 0;
  DropIfUnheld(picture, gone);
}

// With 2 host references and a slot, the first call empties the slot and leaves 1; the second
// drops the entry.
void PictureTable::Release(uintptr_t picture) {
  std::vector<ComPtr<IUnknown>> gone;
  std::lock_guard lock(m_mutex);
  Entry* entry = m_entries.Find(picture);
  if (!entry) return;
  if (entry->slotOf != 0) {
    m_slots.erase(entry->slotOf);
    entry->slotOf = 0;
  }
  if (entry->hostRefs > 0) --entry->hostRefs;
  DropIfUnheld(picture, gone);
}

ComPtr<IUnknown> PictureTable::Object(uintptr_t picture) {
  std::lock_guard lock(m_mutex);
  Entry* entry = m_entries.Find(picture);
  return entry ? entry->picture : nullptr;
}

}  // namespace cf::host
