// Copies of the parts a copied sheet owns, with the parts they lead to.
#include "model/workbook/part_copy.h"

#include <climits>

#include "foundation/package.h"
#include "model/workbook/content_types.h"
#include "model/workbook/part_names.h"
#include "model/workbook/relationships.h"
#include "platform/win/text.h"

namespace {

constexpr char16_t kRelationshipsContentType[] = u"application/vnd.openxmlformats-package.relationships+xml";

// Names tried from the next free number on before giving up: a run of
// names taken that long (by relationships parts left behind) is a damaged
// package.
constexpr int kNameAttempts = 64;

// A relationship to a picture's bytes (a drawing's, a chart's, a VML
// drawing's).
bool IsPictureRelationship(const CT_Relationship& relationship) {
  const std::u16string_view type = relationship.GetType();
  const std::u16string_view prefix(kRelationshipTypePrefix);
  return type.size() == prefix.size() + 5 && type.compare(0, prefix.size(), prefix) == 0 &&
         type.substr(prefix.size()) == u"image";
}

}  // namespace

std::u16string TargetInFormOf(std::u16string_view like, std::u16string_view from, std::u16string_view to) {
  if (!like.empty() && like.front() == u'/') return u"/" + std::u16string(to);
  return CInternalFileName::MakeRelative(from, to);
}

CPartCopy::CPartCopy(CXlsxZip& package, CT_Types* types)
    : m_source(package), m_sourceTypes(types), m_package(package), m_types(types) {}

CPartCopy::CPartCopy(const CXlsxZip& source, const CT_Types* sourceTypes, CXlsxZip& destination,
                     CT_Types* destinationTypes)
    : m_source(source), m_sourceTypes(sourceTypes), m_package(destination), m_types(destinationTypes) {}

void CPartCopy::Share(const CXmlsEntry* part) {
  if (part) m_shared.insert(part);
}

void CPartCopy::ShareBookParts(const CXmlsEntry* workbookPart, const CT_Relationships* workbookRelations) {
  Share(workbookPart);
  if (workbookPart && workbookRelations) {
    // The book's relationships know their parts; one that does not is
    // looked up.
    const CInternalFileName from(workbookPart->GetFullName());
    for (int i = 0; i < workbookRelations->GetRelationshipCount(); ++i) {
      const CT_Relationship& relationship = *workbookRelations->GetRelationship(i);
      Share(relationship.m_part ? relationship.m_part
                                : CT_Relationships::FindTargetPart(relationship, from, m_source));
    }
  }
  if (const CXmlsEntry* rels = m_source.FindEntry(nullptr, u"_rels/.rels"); rels && rels->IsXml()) {
    const CT_Relationships relations(rels->GetRoot(), nullptr);
    const CInternalFileName root;
    for (int i = 0; i < relations.GetRelationshipCount(); ++i)
      Share(CT_Relationships::FindTargetPart(*relations.GetRelationship(i), root, m_source));
  }
}

namespace {

// Part names are equal without regard to ASCII case.
bool NameTaken(const CXlsxZip& package, std::u16string_view name) { return package.FindEntryNoCase(name) != nullptr; }

}  // namespace

int32_t FreePartNumber(const CXlsxZip& package, std::u16string_view likeName) {
  const std::u16string name = CInternalFileName::Normalize(likeName);
  if (name.empty() || name.back() == u'/') return -1;
  const auto isFree = [&](int64_t number) {
    const std::u16string candidate = RenumberPartName(name, static_cast<int32_t>(number));
    return !NameTaken(package, candidate) && !NameTaken(package, CInternalFileName(candidate).GetRelsName());
  };
  const std::u16string prefix = RenumberPartName(name, -1);
  int64_t number = package.GetNextPartNumber(prefix);
  // No part name after either prefix has a number this high: it is free
  // without a look at every part (the package keeps the answers).
  const CInternalFileName prefixName(prefix);
  const std::u16string relsPrefix = prefixName.GetFolder() + u"_rels/" + prefixName.GetFileName();
  if (number >= 1 && number < INT_MAX && package.GetNextPartNumber(relsPrefix) <= number)
    return static_cast<int32_t>(number);
  // The package keeps numbers below INT_MAX: one there may stand for a
  // larger one it could not hold. Past that, a free number below is taken.
  for (int attempt = 0; attempt < kNameAttempts && number >= 1 && number < INT_MAX; ++attempt, ++number) {
    if (isFree(number)) return static_cast<int32_t>(number);
  }
  const int64_t limit = static_cast<int64_t>(package.GetCount()) + kNameAttempts;
  for (number = 1; number <= limit && number < INT_MAX; ++number) {
    if (isFree(number)) return static_cast<int32_t>(number);
  }
  return -1;
}

std::u16string FreePartName(const CXlsxZip& package, std::u16string_view likeName) {
  const int32_t number = FreePartNumber(package, likeName);
  return number < 1 ? std::u16string() : RenumberPartName(CInternalFileName::Normalize(likeName), number);
}

namespace {

// The extension of a part name ("png"), empty when it has none.
std::u16string_view ExtensionOf(std::u16string_view fileName) {
  const size_t dot = fileName.rfind(u'.');
  return dot == std::u16string_view::npos ? std::u16string_view() : fileName.substr(dot + 1);
}

}  // namespace

CXmlsEntry* CPartCopy::FindEqualPicture(const CXmlsEntry& source) const {
  // An empty part (or one whose bytes cannot be had) is copied as before.
  const uint8_t* bytes = source.GetRawBytes();
  const uint32_t count = source.GetRawCount();
  if (!bytes || count == 0) return nullptr;
  const std::u16string type(m_sourceTypes ? m_sourceTypes->GetContentType(source.GetFullName()) : std::u16string_view());
  for (CXmlsEntry* part : m_package.FindEqualBinaryParts(bytes, count)) {
    // The same bytes under another extension or content type would be read
    // as another kind of picture.
    if (!cf::EqualsNoCaseAscii(ExtensionOf(part->GetFileName()), ExtensionOf(source.GetFileName()))) continue;
    if (m_types && !cf::EqualsNoCaseAscii(m_types->GetContentType(part->GetFullName()), type)) continue;
    return part;
  }
  return nullptr;
}

CXmlsEntry* CPartCopy::FindCopy(const CXmlsEntry* source) const {
  const auto it = m_made.find(source);
  return it == m_made.end() ? nullptr : it->second;
}

CXmlsEntry* CPartCopy::Copy(const CXmlsEntry* source) {
  if (!source) return nullptr;
  if (CXmlsEntry* made = FindCopy(source)) return made;
  const std::u16string name = FreePartName(m_package, source->GetFullName());
  return name.empty() ? nullptr : CopyAs(source, name);
}

CXmlsEntry* CPartCopy::CopyAs(const CXmlsEntry* source, std::u16string_view name) {
  if (!source || name.empty()) return nullptr;
  if (CXmlsEntry* made = FindCopy(source)) return made;
  CXmlsEntry* copy = m_package.CopyEntry(name, source);
  if (!copy) return nullptr;
  // Known before its relationships are followed, so that a cycle ends here.
  m_made.emplace(source, copy);
  m_copies.emplace_back(source, copy);
  TakeContentType(source, copy);
  CopyRelations(source, copy);
  return copy;
}

void CPartCopy::TakeContentType(const CXmlsEntry* source, const CXmlsEntry* copy) {
  if (!m_types) return;
  if (const CT_Override* type = m_sourceTypes ? m_sourceTypes->FindOverride(source->GetFullName()) : nullptr) {
    m_types->AddOverride(u"/" + copy->GetFullName(), type->m_contentType.View());
    return;
  }
  if (!IsAcrossPackages() || !m_sourceTypes || !m_types->GetContentType(copy->GetFullName()).empty()) return;
  // A type the source has by the extension: the destination may lack it.
  const std::u16string_view type = m_sourceTypes->GetContentType(source->GetFullName());
  const std::u16string& file = copy->GetFileName();
  const size_t dot = file.rfind(u'.');
  if (type.empty() || dot == std::u16string::npos) return;
  const std::u16string extension = file.substr(dot + 1);
  if (m_types->FindDefault(extension)) {
    m_types->AddOverride(u"/" + copy->GetFullName(), type);
  } else {
    m_types->SetDefault(extension, type, 0);
  }
}

int CPartCopy::CopyRelations(const CXmlsEntry* source, CXmlsEntry* copy) {
  const CInternalFileName sourceName(source->GetFullName());
  const CXmlsEntry* rels = m_source.FindEntry(nullptr, sourceName.GetRelsName());
  if (!rels || !rels->IsXml()) return 0;
  CXmlsEntry* relsCopy = m_package.CopyEntry(CInternalFileName(copy->GetFullName()).GetRelsName(), rels);
  if (!relsCopy) return 0;
  if (m_types) m_types->SetDefault(u"rels", kRelationshipsContentType, 0);
  // Ids, types and order stay; only targets that lead to copies change.
  CT_Relationships relations(relsCopy->GetRoot(), nullptr);
  for (int i = 0; i < relations.GetRelationshipCount(); ++i) {
    CT_Relationship& relationship = *relations.GetRelationship(i);
    CXmlsEntry* target = CT_Relationships::FindTargetPart(relationship, sourceName, m_source);
    std::u16string newTarget;
    CXmlsEntry* newPart = nullptr;
    if (!CopyTarget(relationship, target, copy->GetFullName(), newTarget, newPart)) {
      // In another package the relationship would name a part that is not
      // its target.
      if (IsAcrossPackages()) {
        relations.RemoveRelationship(&relationship);
        --i;
      }
      continue;
    }
    if (newTarget == relationship.GetTarget()) continue;
    relationship.m_target = cf::Bstr(newTarget);
    relationship.SetDirty();
  }
  return relations.WritePart(relsCopy);
}

bool CPartCopy::CopyTarget(const CT_Relationship& relationship, CXmlsEntry* target, std::u16string_view toName,
                           std::u16string& newTarget, CXmlsEntry*& newPart) {
  newTarget.assign(relationship.GetTarget());
  newPart = target;
  if (relationship.IsExternal() || !target) return true;
  // A picture's bytes are shared within a package, as a spreadsheet program
  // shares them when it copies a sheet: copies never change them.
  if (IsShared(target) || (!IsAcrossPackages() && IsPictureRelationship(relationship) && !target->IsXml())) {
    if (IsAcrossPackages()) return false;
    newTarget = TargetInFormOf(relationship.GetTarget(), toName, target->GetFullName());
    return true;
  }
  // Across packages a picture the destination already holds, byte for
  // byte and of the same type, is named rather than copied again: pages
  // joined into one book share one logo.
  if (IsAcrossPackages() && IsPictureRelationship(relationship) && !target->IsXml()) {
    if (CXmlsEntry* equal = FindEqualPicture(*target)) {
      newTarget = TargetInFormOf(relationship.GetTarget(), toName, equal->GetFullName());
      newPart = equal;
      return true;
    }
  }
  CXmlsEntry* copy = Copy(target);
  if (!copy) return false;
  newTarget = TargetInFormOf(relationship.GetTarget(), toName, copy->GetFullName());
  newPart = copy;
  return true;
}
