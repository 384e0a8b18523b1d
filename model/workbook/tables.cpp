// Table parts: the four table classes, the highest table id of a package and
// the owning element list.
#include "model/workbook/tables.h"

#include <algorithm>
#include <climits>

#include "foundation/package.h"
#include "model/workbook/content_types.h"
#include "platform/win/text.h"

// ============================================================ CXlsxDeleteTable

CXlsxDeleteTable::~CXlsxDeleteTable() { Clear(); }

// Ownership passes here, and a null is dropped rather than stored. Nothing checks for duplicates,
// so an element must be added only once: Clear deletes each entry it finds.
void CXlsxDeleteTable::Add(CXlsxBase* element) {
  if (element) m_items.push_back(element);
}

// The search compares addresses only, so a pointer that is not held is neither read nor deleted
// and gives 0. The entry leaves the list before the object is deleted, so the list does not hold a
// dangling pointer while the destructor runs.
int CXlsxDeleteTable::Remove(CXlsxBase* element) {
  auto it = std::find(m_items.begin(), m_items.end(), element);
  if (it == m_items.end()) return 0;
  m_items.erase(it);
  delete element;
  return 1;
}

void CXlsxDeleteTable::Clear() {
  for (CXlsxBase* e : m_items) delete e;
  m_items.clear();
}

// Null for an index outside the list. The negative test must come first, because the cast to
// size_t would turn -1 into a huge number. The list keeps ownership of what it returns.
CXlsxBase* CXlsxDeleteTable::Get(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_items.size()) return nullptr;
  return m_items[static_cast<size_t>(index)];
}

// ============================================================ CT_tableColumn

const CXlsxField CT_tableColumn::kFields[] = {
    CXlsxField::Attribute<&CT_tableColumn::m_id>(u"id"),
    CXlsxField::Attribute<&CT_tableColumn::m_name>(u"name"),
};

CT_tableColumn::CT_tableColumn(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_tableColumn::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kFields); }

// The bounds 0 to INT32_MAX make -1 free to mean "no usable id"; NewColumn relies on it being
// lower than its starting value of 0.
int32_t CT_tableColumn::GetId() const {
  int32_t id = -1;
  return cf::ParseBoundedInt(m_id.View(), 0, INT32_MAX, id) ? id : -1;
}

// ============================================================ CT_tableColumns

const CXlsxField CT_tableColumns::kFields[] = {
    CXlsxField::Attribute<&CT_tableColumns::m_count>(u"count"),
    CXlsxField::Typed<CT_tableColumn>(u"tableColumn"),
};

CT_tableColumns::CT_tableColumns(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_tableColumns::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kFields); }

// Brings the text of "count" in line with the children: three columns under a count of "2" make it
// "3". Both write paths and NewColumn call it, so the number in memory may lag only after other
// changes to the children.
void CT_tableColumns::UpdateCount() {
  const std::u16string count = IntToString(GetColumnCount());
  if (m_count.View() != count) m_count = cf::Bstr(count);
  // The attribute writer walks the element's records, not its fields. An element read without
  // "count", or built in memory, has no record for it, and the value set above would not be
  // written without this binding.
  if (FindAttribute(u"count") < 0) BindAttribute(u"count", &m_count, 0);
}

int CT_tableColumns::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  UpdateCount();
  return WriteToNode(part, element);
}

int CT_tableColumns::WriteElementText(CXlsxTextWriter& out, int level) {
  UpdateCount();
  return CXlsxBase::WriteElementText(out, level);
}

// Folds ASCII letters only: "Total" and "TOTAL" clash, while names differing in the case of an
// accented letter do not.
bool CT_tableColumns::NameTaken(std::u16string_view name) const {
  for (int i = 0; i < GetColumnCount(); ++i) {
    if (cf::EqualsNoCaseAscii(GetColumn(i)->m_name.View(), name)) return true;
  }
  return false;
}

CT_tableColumn* CT_tableColumns::NewColumn(std::u16string_view name, int position) {
  // Held in 64 bits so that adding one to INT32_MAX cannot overflow. Starting at 0 gives the first
  // column id 1 and lets unreadable ids (-1) drop out: ids 1, 4 and an unreadable one lead to 5.
  int64_t highest = 0;
  for (int i = 0; i < GetColumnCount(); ++i) highest = std::max<int64_t>(highest, GetColumn(i)->GetId());
  std::u16string chosen(name);
  if (chosen.empty() || NameTaken(chosen)) {
    // Ends after at most one try more than there are columns. With "Column1" and "column2"
    // present, the result is "Column3".
    for (int n = 1;; ++n) {
      chosen = u"Column" + IntToString(n);
      if (!NameTaken(chosen)) break;
    }
  }
  auto column = std::make_unique<CT_tableColumn>();
  // The new element takes its parent's namespace prefix, so under "x:tableColumns" it becomes
  // "x:tableColumn" and stays in the same namespace.
  const std::u16string_view prefix = GetName().Prefix();
  column->SetName(prefix.empty() ? std::u16string(u"tableColumn") : std::u16string(prefix) + u":tableColumn");
  column->m_id = cf::Bstr(Int64ToString(std::min<int64_t>(highest + 1, INT32_MAX)));
  column->m_name = cf::Bstr(chosen);
  column->BindAttribute(u"id", &column->m_id);
  column->BindAttribute(u"name", &column->m_name);
  // Taken before the move, which leaves the unique_ptr empty; the tree owns the column from then
  // on.
  CT_tableColumn* raw = column.get();
  InsertAt(std::move(column), position);
  // Must follow the insertion, or the new column would be left out of the count.
  UpdateCount();
  raw->SetDirty();
  return raw;
}

// ============================================================ CT_autoFilter

const CXlsxField CT_autoFilter::kFields[] = {
    CXlsxField::Attribute<&CT_autoFilter::m_ref>(u"ref"),
};

CT_autoFilter::CT_autoFilter(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_autoFilter::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kFields); }

// ============================================================ CT_table

const CXlsxField CT_table::kFields[] = {
    CXlsxField::Attribute<&CT_table::m_id>(u"id"),
    CXlsxField::Attribute<&CT_table::m_name>(u"name"),
    CXlsxField::Attribute<&CT_table::m_displayName>(u"displayName"),
    CXlsxField::Attribute<&CT_table::m_ref>(u"ref"),
    CXlsxField::Attribute<&CT_table::m_totalsRowShown>(u"totalsRowShown"),
    CXlsxField::Member<&CT_table::m_autoFilter>(u"autoFilter"),
    CXlsxField::Member<&CT_table::m_tableColumns>(u"tableColumns"),
};

CT_table::CT_table(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_table::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kFields); }

int32_t CT_table::GetId() const {
  int32_t id = 0;
  return cf::ParseBoundedInt(m_id.View(), 0, INT32_MAX, id) ? id : 0;
}

// ============================================================ Table parts

bool IsTablePart(const CXmlsEntry& part, const CT_Types* types) {
  // Told by the root's name, known without the part's DOM.
  if (!part.IsXml()) return false;
  // A matching content type settles it whatever the root is. Without a types list, or with another
  // content type, the root decides.
  if (types && cf::EqualsNoCaseAscii(types->GetContentType(part.GetFullName()), kTableContentType)) return true;
  // The namespace is needed as well as the name, since other vocabularies also have a root called
  // "table".
  return part.GetRootLocalName() == u"table" && part.GetNamespace() == kSpreadsheetNamespace;
}

// Goes through every entry of the package, not just the tables some sheet refers to. Tables with
// ids 3, 7 and an unreadable one give 7, because the unreadable id reads as 0.
int32_t FindHighestTableId(const CXlsxZip& package, const CT_Types* types) {
  int32_t highest = 0;
  for (size_t i = 0; i < package.GetCount(); ++i) {
    const CXmlsEntry* part = package.GetEntry(i);
    if (!part || !IsTablePart(*part, types)) continue;
    // A throwaway object without a parent, built only to read the id and gone at the end of the
    // pass. The test above comes first so that a tree is read only for table parts.
    const CT_table table(part->GetRoot(), nullptr);
    highest = std::max(highest, table.GetId());
  }
  return highest;
}
