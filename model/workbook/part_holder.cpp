// The part holders' part, relationship and their creation and removal.
#include "model/workbook/part_holder.h"

#include <string>

#include "foundation/package.h"
#include "model/workbook/content_types.h"
#include "model/workbook/relationships.h"

// Keeps a workbook part, its content-type Override and its workbook relationship in step, so that
// CreatePart adds all three and RemovePart takes all three away. SetRelationship goes through
// RepointHolder with the address of the member, since the relationships code clears that pointer
// itself. The destructor therefore ends the watch before the address stops being valid.
CXlsxPartHolder::~CXlsxPartHolder() { SetRelationship(nullptr); }

void CXlsxPartHolder::SetRelationship(CT_Relationship* relationship) {
  CT_Relationships::RepointHolder(&m_relationship, relationship);
}

bool CXlsxPartHolder::CreatePart(CXlsxZip& package, CT_Types& types, CT_Relationships& relationships,
                                 std::u16string_view fullName, std::u16string_view xml, std::u16string_view typeSuffix,
                                 std::u16string_view relType, std::u16string_view target) {
  if (package.FindEntry(nullptr, fullName)) return false;
  CXmlsEntry* part = package.AddXmlEntry(fullName, xml);
  if (!part) return false;
  types.AddOverrideBySuffix(u"/" + std::u16string(fullName), typeSuffix);
  SetPart(part);
  SetRelationship(relationships.AddRelationship(relType, target));
  return true;
}

int CXlsxPartHolder::RemovePart(CXlsxZip& package, CT_Types& types, CT_Relationships& relationships) {
  if (!m_part) return 0;
  // The Override is found by the part's name, so it goes while m_part can still be read.
  types.RemoveOverride(m_part->GetFullName());
  package.RemoveEntry(m_part);
  m_part = nullptr;
  if (m_relationship) relationships.RemoveRelationship(m_relationship);
  SetRelationship(nullptr);
  return 1;
}
