// CXlsxBase's dirty marks and copies: marking what changed, copying records
// and children, and generic clones.
#include "model/workbook/element_base.h"

#include <memory>

// ============================================================ State and copies

void CXlsxBase::SetDirty() {
  m_dirty = 1;
  for (CXlsxBase* p = m_parent; p && !p->m_dirty; p = p->m_parent) p->m_dirty = 1;
}

void CXlsxBase::SetDirtyTree() {
  m_dirty = 1;
  for (const Slot& s : m_children) s.element->SetDirtyTree();
  for (CXlsxBase* t : m_typed) t->SetDirtyTree();
  MarkHeldChildrenDirty();
  for (CXlsxBase* p = m_parent; p && !p->m_dirty; p = p->m_parent) p->m_dirty = 1;
}

void CXlsxBase::CopyRecordsFrom(const CXlsxBase& source) {
  m_attributes.clear();
  m_attributes.reserve(source.m_attributes.size());
  for (const ElementAttribute& a : source.m_attributes) {
    ElementAttribute rec;
    rec.name = a.name;
    // The copy writes what the source writes: an empty member only while
    // it is still the text read.
    if (a.IsWritten()) rec.SetValue(a.Value());
    m_attributes.push_back(std::move(rec));
  }
}

int CXlsxBase::CopyFrom(const CXlsxBase& source) {
  if (&source == this) return 1;
  m_dirty = source.m_dirty;
  m_kind = source.m_kind;
  m_read = source.m_read;
  m_name = source.m_name;
  m_text = source.m_text;
  CopyRecordsFrom(source);
  for (const Slot& s : m_children) {
    if (s.owned) delete s.element;
  }
  m_children.clear();
  m_children.reserve(source.m_children.size());
  for (const Slot& s : source.m_children) {
    std::unique_ptr<CXlsxBase> copy = s.element->CloneGeneric();
    copy->m_parent = this;
    m_children.push_back({copy.release(), true});
    if (m_flags & kWatchChildren) OnChildPlaced(*m_children.back().element);
  }
  m_typedAt = source.m_typedAt;
  return 1;
}

std::unique_ptr<CXlsxBase> CXlsxBase::CloneGeneric() const {
  auto c = std::make_unique<CXlsxBase>();
  c->m_kind = m_kind;
  c->m_read = m_read;
  c->m_name = m_name;
  c->m_text = m_text;
  c->m_dirty = m_dirty;
  // The typed children become generic ones, so only an element that is
  // left out now stays left out.
  c->m_flags = IsSkipped(this) ? kOmitWhenEmpty : 0;
  c->CopyRecordsFrom(*this);
  const size_t n = m_children.size();
  const size_t typedAt = m_typedAt < 0 || static_cast<size_t>(m_typedAt) > n ? n : static_cast<size_t>(m_typedAt);
  c->m_children.reserve(n + m_typed.size());
  auto addTyped = [&] {
    for (const CXlsxBase* t : m_typed) {
      std::unique_ptr<CXlsxBase> copy = t->CloneGeneric();
      copy->m_parent = c.get();
      c->m_children.push_back({copy.release(), true});
    }
    CloneHeldChildren(*c);
  };
  for (size_t i = 0; i < n; ++i) {
    if (i == typedAt) addTyped();
    std::unique_ptr<CXlsxBase> copy = m_children[i].element->CloneGeneric();
    copy->m_parent = c.get();
    c->m_children.push_back({copy.release(), true});
  }
  if (typedAt == n) addTyped();
  return c;
}
