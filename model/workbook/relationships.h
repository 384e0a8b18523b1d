// The relationships part (".rels"): CT_Relationships with its CT_Relationship
// entries, adding with new Ids, finding, copying, removing, and finding the
// part a relationship names.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/workbook/element_base.h"

class CInternalFileName;
class CXlsxZip;

// The relationship types are this namespace followed by a short name
// ("worksheet", "styles", ...).
constexpr char16_t kRelationshipTypePrefix[] = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr char16_t kPackageRelationshipsNamespace[] = u"http://schemas.openxmlformats.org/package/2006/relationships";

// One "Relationship" element.
class CT_Relationship : public CXlsxBase {
 public:
  CT_Relationship() = default;
  CT_Relationship(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;

  std::u16string_view GetId() const { return m_id.View(); }
  std::u16string_view GetType() const { return m_type.View(); }
  std::u16string_view GetTarget() const { return m_target.View(); }
  // TargetMode="External": the target is a URI, never a part.
  bool IsExternal() const;

  cf::Bstr m_id;
  cf::Bstr m_target;
  cf::Bstr m_targetMode;
  cf::Bstr m_type;
  // The package part the relationship names, when its owner looked it up.
  CXmlsEntry* m_part = nullptr;

  static const CXlsxField kFields[];
};

// The root "Relationships" element of a relationships part.
class CT_Relationships : public CXlsxBase {
 public:
  // Results of FindTargetPart.
  static constexpr int kTargetFound = 1;
  static constexpr int kTargetMissing = 0;  // a part name that the package lacks
  static constexpr int kTargetNotPart = -1;  // external, empty or not a part name

  // An empty relationships root ("Relationships" in the package namespace),
  // for a part created in memory.
  CT_Relationships();
  // Reads the part's root element. The owner is the model the part belongs
  // to (not a parent: the part is its own root).
  CT_Relationships(const cf::xml::Node& root, CXlsxBase* owner);
  ~CT_Relationships() override;

  int GetElementData(const cf::xml::Node& node) override;
  // The part-root write-back: nothing while clean, else the whole part.
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  // The same, built beside the part's root and moved in only when whole, so
  // that a failed write leaves the part as it was. 1, or 0 (also for a part
  // that is no XML).
  int WritePart(CXmlsEntry* part);

  CXlsxBase* GetOwner() const { return m_owner; }
  void SetOwner(CXlsxBase* owner) { m_owner = owner; }

  int GetRelationshipCount() const { return GetChildCount(); }
  CT_Relationship* GetRelationship(int index) const;

  // A new relationship with the next free "rId<n>" (above every rId number
  // the part has held), the type (a short one prefixed with the standard
  // namespace) and the target; marks dirty.
  CT_Relationship* AddRelationship(std::u16string_view type, std::u16string_view target);
  // A relationship with the source's Id, Type and TargetMode and `target`
  // (the source's target without one). When this part already uses that Id,
  // the copy gets a new one instead (read it from the result). Marks dirty.
  CT_Relationship* AddCopy(const CT_Relationship& source);
  CT_Relationship* AddCopy(const CT_Relationship& source, std::u16string_view target);
  // The first relationship with that Id (with case) and its index; null
  // when none. Ids are changed only through this class (an index keeps
  // large parts fast).
  CT_Relationship* FindById(std::u16string_view id, int* index = nullptr) const;
  // Deletes the relationship; every registered holder pointing at it is set
  // to null and no longer watched. 1 when it was here. Marks dirty.
  int RemoveRelationship(CT_Relationship* relationship);

  // Holders (pointers kept elsewhere to relationships of this part) that
  // RemoveRelationship and the destructor null.
  void WatchHolder(CT_Relationship** holder);
  void UnwatchHolder(CT_Relationship** holder);
  // Points a watched holder at another relationship (or null): the part of
  // the old one stops watching it, that of the new one starts.
  static void RepointHolder(CT_Relationship** holder, CT_Relationship* relationship);

  // The package part `relationship` names, resolved from `source` (the part
  // these relationships belong to). *status (when given) says why there is
  // none: kTargetMissing or kTargetNotPart.
  static CXmlsEntry* FindTargetPart(const CT_Relationship& relationship, const CInternalFileName& source,
                                    const CXlsxZip& package, int* status = nullptr);

  static const CXlsxField kFields[];

 private:
  CT_Relationship* NewRelationship();
  int64_t HighestIdNumber();
  void NoteId(std::u16string_view id);
  void IndexAdd(CT_Relationship* relationship);

  CXlsxBase* m_owner = nullptr;
  int64_t m_highestId = -1;  // highest rId number, -1 until first needed
  // Id -> position, for FindById in large parts.
  mutable std::unordered_map<std::u16string, size_t> m_index;
  mutable size_t m_indexedCount = 0;
  mutable bool m_indexed = false;
  std::vector<CT_Relationship**> m_holders;
};
