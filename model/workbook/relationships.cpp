// The relationships part: reading, Ids, adding, copying, removing and the
// part a relationship names.
#include "model/workbook/relationships.h"

#include <algorithm>

#include "foundation/package.h"
#include "model/workbook/part_names.h"
#include "platform/win/text.h"

namespace {

// The number of an "rId<digits>" Id (letters without case), or -1.
int64_t RelIdNumber(std::u16string_view id) {
  // The prefix takes three characters, so an Id shorter than four has no room for a digit.
  if (id.size() < 4 || !cf::StartsWithNoCaseAscii(id, u"rId")) return -1;
  int64_t value = 0;
  size_t i = 3;
  for (; i < id.size() && id[i] >= u'0' && id[i] <= u'9'; ++i) {
    // The cap is applied at each digit, so the next "* 10 + 9" cannot overflow, however long the
    // digit run is, and callers can still add 1 to the result.
    value = std::min<int64_t>(value * 10 + (id[i] - u'0'), INT64_MAX / 16);
  }
  // Reading stops at the first character that is no digit: "rId12a" gives 12, while "rIdx" has no
  // digit at all and gives -1.
  return i == 3 ? -1 : value;
}

// "http:" or "https:" (without case), or any "scheme://": a full URI.
bool IsFullUri(std::u16string_view type) {
  return cf::StartsWithNoCaseAscii(type, u"http:") || cf::StartsWithNoCaseAscii(type, u"https:") ||
         type.find(u"://") != std::u16string_view::npos;
}

}  // namespace

// ============================================================ CT_Relationship

const CXlsxField CT_Relationship::kFields[] = {
    CXlsxField::Attribute<&CT_Relationship::m_id>(u"Id"),
    CXlsxField::Attribute<&CT_Relationship::m_target>(u"Target"),
    CXlsxField::Attribute<&CT_Relationship::m_targetMode>(u"TargetMode"),
    CXlsxField::Attribute<&CT_Relationship::m_type>(u"Type"),
};

CT_Relationship::CT_Relationship(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_Relationship::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kFields); }

bool CT_Relationship::IsExternal() const { return cf::EqualsNoCaseAscii(m_targetMode.View(), u"External"); }

// ============================================================ CT_Relationships

const CXlsxField CT_Relationships::kFields[] = {
    CXlsxField::Typed<CT_Relationship>(u"Relationship"),
};

CT_Relationships::CT_Relationships() {
  SetName(u"Relationships");
  SetAttribute(u"xmlns", kPackageRelationshipsNamespace, nullptr);
}

CT_Relationships::CT_Relationships(const cf::xml::Node& root, CXlsxBase* owner) : m_owner(owner) {
  GetElementData(root);
}

CT_Relationships::~CT_Relationships() {
  // Each holder is written through its address, so a holder's own storage must still exist here;
  // one that goes away earlier has to be unwatched first.
  for (CT_Relationship** holder : m_holders) *holder = nullptr;
}

int CT_Relationships::GetElementData(const cf::xml::Node& node) {
  const int ok = ReadElement(node, kFields);
  // The read may change which relationships stand at which position, so FindById must rebuild its
  // index.
  m_indexed = false;
  return ok;
}

int CT_Relationships::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  if (!part) return 0;
  // No element, or the part's own root, means writing the part in place; another element, such as
  // the fresh one from WritePart, is filled instead and the root stays untouched.
  if (!element || element == part->GetRoot()) return WritePartRoot(part);
  return WriteToNode(part, element);
}

int CT_Relationships::WritePart(CXmlsEntry* part) {
  // This test comes before the part is looked at, so a clean model gives 1 even for a null part.
  if (!IsDirty()) return 1;
  if (!part || !part->IsXml()) return 0;
  const cf::xml::Node& root = part->GetRoot();
  cf::xml::Document document = part->GetDocument();
  // The new element has the root's name and namespace but is not yet attached; until
  // ReplaceElementContent runs, a failure leaves the live root unchanged.
  cf::xml::Node fresh = document.CreateElement(root.Name(), root.NamespaceUri());
  if (!fresh || SetElementData(part, fresh) != 1) return 0;
  return cf::ReplaceElementContent(root, fresh);
}

CT_Relationship* CT_Relationships::GetRelationship(int index) const {
  return static_cast<CT_Relationship*>(GetChild(index));
}

// The scan runs once, on first need. Ids of another form count as -1 and lose against the starting
// 0, so a part without rId numbers begins at "rId1", and one holding "rId3" and "abc" goes on with
// "rId4". RemoveRelationship does not lower the number once it is known.
int64_t CT_Relationships::HighestIdNumber() {
  if (m_highestId < 0) {
    m_highestId = 0;
    for (const CXlsxBase* c : GetTypedChildren()) {
      m_highestId = std::max(m_highestId, RelIdNumber(static_cast<const CT_Relationship*>(c)->GetId()));
    }
  }
  return m_highestId;
}

void CT_Relationships::NoteId(std::u16string_view id) {
  // Forces the scan first: with m_highestId still at -1, taking only this Id's number would hide
  // higher ones already in the part.
  HighestIdNumber();
  m_highestId = std::max(m_highestId, RelIdNumber(id));
}

void CT_Relationships::IndexAdd(CT_Relationship* relationship) {
  // Relationships are appended, so the new one is the last.
  if (m_indexed && m_indexedCount + 1 == GetTypedChildren().size()) {
    // Added only when the index covers exactly the earlier relationships; otherwise the count
    // stays different and FindById rebuilds. As emplace ignores a key it already has, the first of
    // two equal Ids stays the one found.
    m_index.emplace(std::u16string(relationship->GetId()), m_indexedCount);
    ++m_indexedCount;
  }
}

// Appends an entry whose fields are still empty; the caller fills them, then calls IndexAdd and
// SetDirty. TargetMode is not bound here, so that an entry without a mode gets no such attribute.
CT_Relationship* CT_Relationships::NewRelationship() {
  auto rel = std::make_unique<CT_Relationship>();
  rel->SetName(cf::ChildName(*this, u"Relationship"));
  rel->BindAttribute(u"Id", &rel->m_id);
  rel->BindAttribute(u"Type", &rel->m_type);
  rel->BindAttribute(u"Target", &rel->m_target);
  // Taken before the move, which passes ownership to the child list and leaves `rel` empty.
  CT_Relationship* raw = rel.get();
  InsertAt(std::move(rel), -1);
  return raw;
}

CT_Relationship* CT_Relationships::AddRelationship(std::u16string_view type, std::u16string_view target) {
  const int64_t number = HighestIdNumber() + 1;
  CT_Relationship* rel = NewRelationship();
  rel->m_id = cf::Bstr(u"rId" + Int64ToString(number));
  m_highestId = number;
  // "styles" gets the standard prefix, while a type that is already a full URI is kept as it
  // stands.
  rel->m_type = cf::Bstr(IsFullUri(type) ? std::u16string(type) : kRelationshipTypePrefix + std::u16string(type));
  rel->m_target = cf::Bstr(target);
  // Must follow the setting of m_id, because the index key is read from it.
  IndexAdd(rel);
  rel->SetDirty();
  return rel;
}

CT_Relationship* CT_Relationships::AddCopy(const CT_Relationship& source) {
  return AddCopy(source, source.GetTarget());
}

CT_Relationship* CT_Relationships::AddCopy(const CT_Relationship& source, std::u16string_view target) {
  // Read what is needed first: the source may live in this very part.
  const std::u16string id(source.GetId());
  const std::u16string type(source.GetType());
  const std::u16string mode(source.m_targetMode.View());
  const std::u16string newTarget(target);
  // Asked before the copy is inserted, so the copy cannot match itself. A source without an Id
  // also counts as taken and gets a new one.
  const bool taken = id.empty() || FindById(id) != nullptr;
  CT_Relationship* rel = NewRelationship();
  if (taken) {
    // With "rId2" taken and 7 the highest number, the copy becomes "rId8".
    const int64_t number = HighestIdNumber() + 1;
    rel->m_id = cf::Bstr(u"rId" + Int64ToString(number));
    m_highestId = number;
  } else {
    rel->m_id = cf::Bstr(id);
    // Keeps later numbers above the copied one: after taking over "rId9", the next new Id is
    // "rId10" or higher.
    NoteId(id);
  }
  rel->m_type = cf::Bstr(type);
  rel->m_target = cf::Bstr(newTarget);
  if (!mode.empty()) {
    rel->m_targetMode = cf::Bstr(mode);
    rel->BindAttribute(u"TargetMode", &rel->m_targetMode);
  }
  IndexAdd(rel);
  rel->SetDirty();
  return rel;
}

CT_Relationship* CT_Relationships::FindById(std::u16string_view id, int* index) const {
  const std::vector<CXlsxBase*>& rels = GetTypedChildren();
  auto at = [&](size_t i) { return static_cast<CT_Relationship*>(rels[i]); };
  if (rels.size() > 16) {
    // Large parts (a sheet's hyperlinks) are looked up through an index of
    // positions; a hit is checked against the array, and an index built for
    // another number of relationships is rebuilt.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!m_indexed || m_indexedCount != rels.size()) {
        m_index.clear();
        // emplace keeps the first position of a repeated Id, which is also what the plain scan
        // below would return.
        for (size_t i = 0; i < rels.size(); ++i) m_index.emplace(std::u16string(at(i)->GetId()), i);
        m_indexed = true;
        m_indexedCount = rels.size();
      }
      auto it = m_index.find(std::u16string(id));
      // A miss is final and is not checked by a scan, so an Id changed behind the index would not
      // be found.
      if (it == m_index.end()) return nullptr;
      if (it->second < rels.size() && at(it->second)->GetId() == id) {
        if (index) *index = static_cast<int>(it->second);
        return at(it->second);
      }
      // The position found no longer carries this Id; the second attempt rebuilds the index from
      // the array.
      m_indexed = false;
    }
  }
  for (size_t i = 0; i < rels.size(); ++i) {
    if (at(i)->GetId() == id) {
      if (index) *index = static_cast<int>(i);
      return at(i);
    }
  }
  return nullptr;
}

int CT_Relationships::RemoveRelationship(CT_Relationship* relationship) {
  if (!relationship) return 0;
  const std::vector<CXlsxBase*>& rels = GetTypedChildren();
  for (size_t i = 0; i < rels.size(); ++i) {
    // Compared by address, not by Id, so a second relationship with the same Id is not removed by
    // mistake.
    if (rels[i] != relationship) continue;
    // A nulled holder points at nothing here any more: it is no longer
    // watched, so it may go away before this part's model does.
    std::erase_if(m_holders, [relationship](CT_Relationship** holder) {
      if (*holder != relationship) return false;
      *holder = nullptr;
      return true;
    });
    // The entries behind the removed one move down a place, so the stored positions no longer
    // hold.
    m_indexed = false;
    RemoveChildren(static_cast<int>(i), 1);
    return 1;
  }
  return 0;
}

void CT_Relationships::RepointHolder(CT_Relationship** holder, CT_Relationship* relationship) {
  // A relationship still held belongs to a live relationships part (a
  // removed or destroyed one nulls the holder first).
  if (*holder) {
    // The old part is found through *holder, so this must happen before the holder is overwritten.
    // A relationship whose parent is no CT_Relationships has nobody watching the holder.
    if (auto* owner = dynamic_cast<CT_Relationships*>((*holder)->GetParent())) owner->UnwatchHolder(holder);
  }
  *holder = relationship;
  if (relationship) {
    if (auto* owner = dynamic_cast<CT_Relationships*>(relationship->GetParent())) owner->WatchHolder(holder);
  }
}

void CT_Relationships::WatchHolder(CT_Relationship** holder) {
  // Registered once only, however often it is watched.
  if (holder && std::find(m_holders.begin(), m_holders.end(), holder) == m_holders.end()) m_holders.push_back(holder);
}

void CT_Relationships::UnwatchHolder(CT_Relationship** holder) {
  m_holders.erase(std::remove(m_holders.begin(), m_holders.end(), holder), m_holders.end());
}

CXmlsEntry* CT_Relationships::FindTargetPart(const CT_Relationship& relationship, const CInternalFileName& source,
                                             const CXlsxZip& package, int* status) {
  auto report = [&](int s) -> CXmlsEntry* {
    if (status) *status = s;
    return nullptr;
  };
  // Tested before resolving, since an external target may well look like a part name.
  if (relationship.IsExternal()) return report(kTargetNotPart);
  // From "xl/worksheets/sheet1.xml", the target "../tables/table2.xml" gives
  // "xl/tables/table2.xml".
  const std::u16string name = source.Resolve(relationship.GetTarget());
  if (name.empty()) return report(kTargetNotPart);
  CXmlsEntry* part = package.FindEntry(nullptr, name);
  if (!part) return report(kTargetMissing);
  if (status) *status = kTargetFound;
  return part;
}
