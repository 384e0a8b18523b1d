// CXlsxBase's children: the ordered children in document order and the
// typed children array.
#include "model/workbook/element_base.h"

#include <memory>

// ============================================================ Ordered children

int CXlsxBase::InsertSlot(Slot slot, int position, int after) {
  // Returns the index the slot really got. With 4 children, position 1 and a nonzero after give
  // index 2. A negative position skips the increment and appends, and so does one at or past the
  // end.
  const int n = static_cast<int>(m_children.size());
  int at = position;
  if (at >= 0 && after) ++at;
  if (at < 0 || at >= n) at = n;
  m_children.insert(m_children.begin() + at, slot);
  // m_typedAt is an index into m_children, so it moves only when the new slot lands before it. An
  // insert at 2 turns 3 into 4 but leaves 2 as it is.
  if (m_typedAt >= 0 && at < m_typedAt) ++m_typedAt;
  // A dirty element put into a clean one keeps the ancestors' marks true.
  if (slot.element->m_dirty && !m_dirty) SetDirty();
  // Runs last, so the hook finds the child already in the list.
  if (m_flags & kWatchChildren) OnChildPlaced(*slot.element);
  return at;
}

void CXlsxBase::EraseSlot(size_t index) {
  m_children.erase(m_children.begin() + static_cast<ptrdiff_t>(index));
  // Mirror of the shift in InsertSlot. Erasing slot 1 turns 3 into 2, while erasing slot 3 itself
  // leaves 3. Erasing does not free the element; the callers decide that from the owned flag.
  if (m_typedAt > static_cast<int>(index)) --m_typedAt;
}

CXlsxBase* CXlsxBase::GetChildEntry(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_children.size()) return nullptr;
  return m_children[static_cast<size_t>(index)].element;
}

bool CXlsxBase::IsPlaceholderAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_children.size()) return false;
  return !m_children[static_cast<size_t>(index)].owned;
}

// Adds a slot that refers to the element without owning it, so removing the slot later leaves the
// element alive. The parent pointer is not set here.
int CXlsxBase::AddChild(CXlsxBase* typedChild, int position, int after) {
  if (!typedChild || typedChild == this) return 0;
  InsertSlot({typedChild, false}, position, after);
  return 1;
}

int CXlsxBase::AddChild(const cf::xml::Node& node, CXlsxBase* typedChild, int position, int after) {
  // With a typed child the node is not read at all; only the placeholder slot is added.
  if (typedChild) return AddChild(typedChild, position, after);
  auto generic = std::make_unique<CXlsxBase>();
  generic->m_parent = this;
  const int ok = generic->ReadGeneric(node);
  // The element is kept even when reading reports failure; the caller learns of that only through
  // the return value.
  AdoptChild(std::move(generic), position, after);
  return ok;
}

int CXlsxBase::AddChildFromParser(CQorXml& parser, CXlsxBase* typedChild, int position, int after) {
  // Nothing is consumed from the parser on this path.
  if (typedChild) return AddChild(typedChild, position, after);
  auto generic = std::make_unique<CXlsxBase>();
  generic->m_parent = this;
  const int ok = generic->ReadFromParser(parser);
  AdoptChild(std::move(generic), position, after);
  return ok;
}

// Takes ownership and marks this element dirty only if the child already is. Callers that make a
// real edit must call SetDirty themselves, as AddNewChild does.
CXlsxBase* CXlsxBase::AdoptChild(std::unique_ptr<CXlsxBase> child, int position, int after) {
  if (!child) return nullptr;
  CXlsxBase* raw = child.release();
  raw->m_parent = this;
  InsertSlot({raw, true}, position, after);
  return raw;
}

CXlsxBase* CXlsxBase::AddNewChild(std::u16string_view name) {
  auto child = std::make_unique<CXlsxBase>();
  child->SetName(name);
  CXlsxBase* raw = AdoptChild(std::move(child));
  SetDirty();
  return raw;
}

int CXlsxBase::FindChild(std::u16string_view name) const {
  if (name.empty()) return -1;
  for (size_t i = 0; i < m_children.size(); ++i) {
    if (m_children[i].element->NameIs(name)) return static_cast<int>(i);
  }
  return -1;
}

// Document order decides, not the order of the names: for children b, a and names {a, b} the
// result is 0.
int CXlsxBase::FindChild(std::span<const std::u16string_view> names) const {
  for (size_t i = 0; i < m_children.size(); ++i) {
    const CXlsxBase* e = m_children[i].element;
    for (std::u16string_view n : names) {
      if (e->NameIs(n)) return static_cast<int>(i);
    }
  }
  return -1;
}

int CXlsxBase::FindChild(std::initializer_list<std::u16string_view> names) const {
  return FindChild(std::span<const std::u16string_view>(names.begin(), names.size()));
}

int CXlsxBase::IndexOfChildEntry(const CXlsxBase* child) const {
  for (size_t i = 0; i < m_children.size(); ++i) {
    if (m_children[i].element == child) return static_cast<int>(i);
  }
  return -1;
}

int CXlsxBase::RemoveChildAt(int index, int markDirty) {
  if (index < 0 || static_cast<size_t>(index) >= m_children.size()) return 0;
  // Copied by value because the erase would invalidate a reference into the vector.
  const Slot s = m_children[static_cast<size_t>(index)];
  EraseSlot(static_cast<size_t>(index));
  if (s.owned) delete s.element;
  if (markDirty) SetDirty();
  return 1;
}

std::unique_ptr<CXlsxBase> CXlsxBase::DetachChildAt(int index, int markDirty) {
  if (index < 0 || static_cast<size_t>(index) >= m_children.size()) return nullptr;
  const Slot s = m_children[static_cast<size_t>(index)];
  // A placeholder cannot be handed out, since this list does not own its element.
  if (!s.owned) return nullptr;
  EraseSlot(static_cast<size_t>(index));
  s.element->m_parent = nullptr;
  if (markDirty) SetDirty();
  return std::unique_ptr<CXlsxBase>(s.element);
}

CXlsxBase* CXlsxBase::ReplaceChildAt(int index, std::unique_ptr<CXlsxBase> child) {
  if (!child || index < 0 || static_cast<size_t>(index) >= m_children.size()) return nullptr;
  Slot& s = m_children[static_cast<size_t>(index)];
  // A placeholder's element is left alone and the slot becomes an owning one. The slot count is
  // unchanged, so m_typedAt needs no adjustment.
  if (s.owned) delete s.element;
  s.element = child.release();
  s.owned = true;
  s.element->m_parent = this;
  SetDirty();
  if (m_flags & kWatchChildren) OnChildPlaced(*s.element);
  return s.element;
}

int CXlsxBase::RemoveChildObject(const CXlsxBase* child) {
  if (!child) return 0;
  const int i = IndexOfChildEntry(child);
  // The ordered list is tried first; the typed array is searched only when no slot refers to the
  // child.
  if (i >= 0) return RemoveChildAt(i);
  for (size_t t = 0; t < m_typed.size(); ++t) {
    if (m_typed[t] == child) return RemoveChildren(static_cast<int>(t), 1);
  }
  return 0;
}

// ============================================================ Typed children

CXlsxBase* CXlsxBase::GetChild(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_typed.size()) return nullptr;
  return m_typed[static_cast<size_t>(index)];
}

// Takes ownership for the typed array only; no ordered slot is created here.
int CXlsxBase::InsertAt(std::unique_ptr<CXlsxBase> element, int index) {
  if (!element) return -1;
  CXlsxBase* raw = element.release();
  raw->m_parent = this;
  const int at = CSortArray::InsertAt(raw, index, m_typed);
  if (raw->m_dirty && !m_dirty) SetDirty();
  return at;
}

int CXlsxBase::InsertSorted(std::unique_ptr<CXlsxBase> element) {
  if (!element) return -1;
  // The position must be found before the move, which empties the pointer. The array has to be in
  // sorted order already for the search to hold.
  const int at = Search(element.get(), kInsertion, m_typed);
  return InsertAt(std::move(element), at);
}

int CXlsxBase::RemoveChildren(int start, int count, int markDirty) {
  if (start < 0) return 0;
  // An empty range counts as success, even if start lies past the end.
  if (count < 1) return 1;
  const size_t s = static_cast<size_t>(start);
  const size_t c = static_cast<size_t>(count);
  // Checking s first keeps the subtraction from wrapping. With 5 elements, start 3 and count 2
  // pass, but count 3 is refused before anything is deleted.
  if (s > m_typed.size() || c > m_typed.size() - s) return 0;
  for (size_t i = s; i < s + c; ++i) delete m_typed[i];
  m_typed.erase(m_typed.begin() + static_cast<ptrdiff_t>(s), m_typed.begin() + static_cast<ptrdiff_t>(s + c));
  if (markDirty) SetDirty();
  return 1;
}

std::unique_ptr<CXlsxBase> CXlsxBase::DetachChild(int index, int markDirty) {
  if (index < 0 || static_cast<size_t>(index) >= m_typed.size()) return nullptr;
  CXlsxBase* raw = m_typed[static_cast<size_t>(index)];
  m_typed.erase(m_typed.begin() + index);
  raw->m_parent = nullptr;
  if (markDirty) SetDirty();
  return std::unique_ptr<CXlsxBase>(raw);
}

// Removes only the duplicates that directly follow the first match. For a, b, b, c, b and the name
// b, the element at index 2 is deleted and the last b stays.
CXlsxBase* CXlsxBase::KeepFirstChild(std::u16string_view name) {
  for (size_t i = 0; i < m_typed.size(); ++i) {
    if (!m_typed[i]->NameIs(name)) continue;
    size_t end = i + 1;
    while (end < m_typed.size() && m_typed[end]->NameIs(name)) ++end;
    for (size_t k = i + 1; k < end; ++k) delete m_typed[k];
    m_typed.erase(m_typed.begin() + static_cast<ptrdiff_t>(i + 1), m_typed.begin() + static_cast<ptrdiff_t>(end));
    // Reached on any match, even if there were no duplicates to delete.
    SetDirty();
    return m_typed[i];
  }
  return nullptr;
}

int CXlsxBase::IsNotAfter(const void* key, int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_typed.size()) return 0;
  // The element is the first argument and the key the second, so equality also yields 1. An index
  // out of range yields 0 above.
  return Compare(m_typed[static_cast<size_t>(index)], key) >= 0 ? 1 : 0;
}
