// Ownership of typed drawing children, the drawing-object kind query, and the
// read and write-back steps every drawing element class shares.
#include "model/drawing/drawing_base.h"

#include <algorithm>
#include <cstdint>

#include "foundation/package.h"
#include "model/workbook/text_writer.h"

// ---------------------------------------------------------------- CDrawingChildren

void CDrawingChildren::Add(CXlsxBase* child) {
  // A null child is ignored, which lets the store hook of DrawingChild pass null through here and
  // only reset its view.
  if (child) m_owned.emplace_back(child);
}

void CDrawingChildren::AddItem(CXlsxBase* child) {
  if (!child) return;
  // The child goes into both lists: m_owned controls its lifetime, while m_items holds a plain
  // pointer that must leave the list before the owned entry is destroyed.
  m_owned.emplace_back(child);
  m_items.push_back(child);
}

bool CDrawingChildren::Owns(const CXlsxBase* child) const {
  return child && std::any_of(m_owned.begin(), m_owned.end(), [&](const auto& p) { return p.get() == child; });
}

bool CDrawingChildren::Delete(const CXlsxBase* child) {
  // The search compares addresses only. Null matches nothing, since Add and AddItem refuse it, and
  // the child's listing in m_items is dropped before the erase from m_owned destroys the object.
  auto it = std::find_if(m_owned.begin(), m_owned.end(), [&](const auto& p) { return p.get() == child; });
  if (!child || it == m_owned.end()) return false;
  m_items.erase(std::remove(m_items.begin(), m_items.end(), child), m_items.end());
  m_owned.erase(it);
  return true;
}

void CDrawingChildren::DeleteAll() {
  m_items.clear();
  m_owned.clear();
}

// ---------------------------------------------------------------- CDrawingElement

CXlsxBase* CDrawingElement::GetItem(int index) const {
  const auto& items = m_children.Items();
  // The sign is tested before the cast to size_t, as a negative index would otherwise turn into a
  // huge one. Out of range gives null.
  return index >= 0 && static_cast<size_t>(index) < items.size() ? items[index] : nullptr;
}

CXlsxBase* CDrawingElement::FindItem(std::u16string_view name) const {
  for (CXlsxBase* item : m_children.Items()) {
    if (item->GetNameText() == name) return item;
  }
  return nullptr;
}

int32_t DrawingObjectKind(const CXlsxBase* element) {
  // dynamic_cast of a null pointer yields null, so null and elements without the drawing part both
  // answer 0.
  const auto* drawing = dynamic_cast<const CDrawingElement*>(element);
  return drawing ? drawing->GetObjectKind() : 0;
}

// ---------------------------------------------------------------- adding and removing children

namespace {

// When the owner is no drawing element, the unique_ptr still holds the child and destroys it on
// return. Otherwise ownership passes to the owner's CDrawingChildren, and the ordered children
// then receive the same raw pointer as a place in the tree.
CXlsxBase* Append(CXlsxBase& owner, std::unique_ptr<CXlsxBase> child, bool item) {
  auto* drawing = dynamic_cast<CDrawingElement*>(&owner);
  if (!drawing || !child) return nullptr;
  CXlsxBase* raw = child.release();
  raw->SetParent(&owner);
  if (item) {
    drawing->DrawingChildren().AddItem(raw);
  } else {
    drawing->DrawingChildren().Add(raw);
  }
  owner.AddChild(raw);
  owner.SetDirty();
  return raw;
}

}  // namespace

CXlsxBase* AppendDrawingItem(CXlsxBase& owner, std::unique_ptr<CXlsxBase> child) {
  return Append(owner, std::move(child), true);
}

CXlsxBase* AppendDrawingChild(CXlsxBase& owner, std::unique_ptr<CXlsxBase> child) {
  return Append(owner, std::move(child), false);
}

bool DeleteDrawingChild(CXlsxBase& owner, CXlsxBase* child) {
  auto* drawing = dynamic_cast<CDrawingElement*>(&owner);
  if (!drawing || !drawing->DrawingChildren().Owns(child)) return false;
  // The placeholder goes first: the tree must never show a deleted object.
  const int index = owner.IndexOfChildEntry(child);
  // An owned child that has no entry among the ordered children gives a negative index. It is
  // still deleted below.
  if (index >= 0) owner.RemoveChildAt(index);
  drawing->DrawingChildren().Delete(child);
  owner.SetDirty();
  return true;
}

void DeleteDrawingChildren(CXlsxBase& owner) {
  auto* drawing = dynamic_cast<CDrawingElement*>(&owner);
  if (!drawing) return;
  // Walking backwards keeps the indexes still to be visited valid after a removal. Generic entries
  // stay, and the objects are destroyed only once their placeholders are gone, because Owns needs
  // them listed until then.
  for (int i = owner.GetChildEntryCount() - 1; i >= 0; --i) {
    if (owner.IsPlaceholderAt(i) && drawing->DrawingChildren().Owns(owner.GetChildEntry(i))) owner.RemoveChildAt(i);
  }
  drawing->DrawingChildren().DeleteAll();
}

// ---------------------------------------------------------------- writing

namespace {

bool IsTyped(const CXlsxBase* e) { return dynamic_cast<const CDrawingElement*>(e) != nullptr; }

bool IsSkipped(const CXlsxBase* e) {
  return e->IsElement() && (e->GetFlags() & CXlsxBase::kOmitWhenEmpty) && e->GetChildCount() == 0;
}

// Compares the written records with the target's attributes by position, name and value, and
// leaves the node untouched when they agree. Order counts: existing x, y against records y, x is a
// difference, so both are removed and set again as y, x.
int WriteAttributesDom(const CXlsxBase& e, cf::xml::Node target) {
  std::vector<const ElementAttribute*> records;
  for (int i = 0; i < e.GetAttributeCount(); ++i) {
    const ElementAttribute* record = e.GetAttributeRecord(i);
    if (record && record->IsWritten()) records.push_back(record);
  }
  const std::vector<cf::xml::Node> existing = target.Attributes();
  bool same = existing.size() == records.size();
  for (size_t i = 0; same && i < records.size(); ++i) {
    same = existing[i].Name() == records[i]->name.View() && existing[i].Value() == records[i]->Value();
  }
  if (same) return 1;
  // An existing element (the part's root) takes the records whole, in order.
  for (const cf::xml::Node& a : existing) {
    // All old attributes go before the first is set, since setting a name that still exists would
    // change its value in place and keep the old order.
    if (FAILED(target.RemoveAttribute(a.Name()))) return 0;
  }
  for (const ElementAttribute* record : records) {
    if (FAILED(target.SetAttribute(record->name.View(), record->Value()))) return 0;
  }
  return 1;
}

int WriteContentDom(CXlsxBase& e, CXmlsEntry* part, cf::xml::Node target);

// Generic elements below a drawing element are written here rather than by
// the base, so that their attributes keep their order too.
int WriteGenericDom(CXlsxBase& e, CXmlsEntry* part, cf::xml::Node parent) {
  // The new element joins its parent only after its attributes and content are complete, so a
  // failure midway leaves the parent without a half-written child.
  cf::xml::Node element = e.CreateDomElement(part, parent);
  if (!element) return 0;
  if (!WriteAttributesDom(e, element) || !WriteContentDom(e, part, element)) return 0;
  return SUCCEEDED(parent.AppendChild(element)) ? 1 : 0;
}

int WriteContentDom(CXlsxBase& e, CXmlsEntry* part, cf::xml::Node target) {
  const int n = e.GetChildEntryCount();
  // A negative or too large position means after the last entry. With n = 3, position 5 becomes 3
  // and the typed children follow the loop; position 1 puts them before entry 1.
  const int typedAt = e.GetTypedPosition() < 0 || e.GetTypedPosition() > n ? n : e.GetTypedPosition();
  auto writeTyped = [&]() {
    for (CXlsxBase* t : e.GetTypedChildren()) {
      if (!e.AppendChildElement(part, target, t)) return 0;
    }
    return 1;
  };
  for (int i = 0; i < n; ++i) {
    if (i == typedAt && !writeTyped()) return 0;
    CXlsxBase* child = e.GetChildEntry(i);
    // Generic elements recurse through WriteGenericDom, unless IsSkipped drops them. Drawing
    // elements and entries that are not elements go through the base's AppendChildElement.
    if (child->IsElement() && !IsTyped(child)) {
      if (!IsSkipped(child) && !WriteGenericDom(*child, part, target)) return 0;
    } else if (!e.AppendChildElement(part, target, child)) {
      return 0;
    }
  }
  // The loop never reaches i == n, so this covers the end position, including an element with no
  // entries at all. Together with the test in the loop, the typed children are written once.
  if (typedAt == n && !writeTyped()) return 0;
  if (!e.GetText().empty()) {
    cf::xml::Document document = part->GetDocument();
    cf::xml::Node text = document.CreateTextNode(e.GetText());
    if (!text || FAILED(target.AppendChild(text))) return 0;
  }
  return 1;
}

}  // namespace

int WriteDrawingDom(CXlsxBase& element, CXmlsEntry* part, const cf::xml::Node& target) {
  const auto* owner = dynamic_cast<const CDrawingElement*>(&element);
  if (!owner || !part) return 0;
  // Without a target the element is written into the part's root, whose attributes
  // WriteAttributesDom then brings in line with the records.
  const cf::xml::Node into = target ? target : part->GetRoot();
  if (!into || into.Type() != cf::xml::NODE_ELEMENT) return 0;
  return WriteAttributesDom(element, into) && WriteContentDom(element, part, into) ? 1 : 0;
}

int WriteDrawingText(CXlsxBase& element, CXlsxTextWriter& out, int level) {
  if (!dynamic_cast<const CDrawingElement*>(&element)) return out.Fail();
  // The qualified name bypasses virtual dispatch. The override in CDrawingClass calls this
  // function, so a virtual call would recurse without end.
  return element.CXlsxBase::WriteElementText(out, level);
}
