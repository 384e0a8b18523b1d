// What the book keeps for each optional workbook part (styles, shared
// strings, calculation chain): the part's model (in the derived holder),
// its package part and the workbook relationship that names it.
#pragma once

#include <string_view>

class CXmlsEntry;
class CXlsxZip;
class CT_Relationship;
class CT_Relationships;
class CT_Types;

class CXlsxPartHolder {
 public:
  CXlsxPartHolder() = default;
  virtual ~CXlsxPartHolder();
  CXlsxPartHolder(const CXlsxPartHolder&) = delete;
  CXlsxPartHolder& operator=(const CXlsxPartHolder&) = delete;

  // The package part (not owned), null when there is none.
  CXmlsEntry* GetPart() const { return m_part; }
  void SetPart(CXmlsEntry* part) { m_part = part; }
  // The workbook relationship (not owned). It is watched: when its
  // relationships part removes it, or goes away, this becomes null.
  CT_Relationship* GetRelationship() const { return m_relationship; }
  void SetRelationship(CT_Relationship* relationship);

 protected:
  // Adds the part (from `xml`), then its content-type Override
  // ("application/vnd.openxmlformats-officedocument" + `typeSuffix`) and a
  // workbook relationship of type `relType` to `target`, and keeps the part
  // and the relationship. Nothing is added when the part cannot be made
  // (false).
  bool CreatePart(CXlsxZip& package, CT_Types& types, CT_Relationships& relationships, std::u16string_view fullName,
                  std::u16string_view xml, std::u16string_view typeSuffix, std::u16string_view relType,
                  std::u16string_view target);
  // Removes the part from the package with its Override and its workbook
  // relationship; the part and the relationship become null. 1 when there
  // was a part.
  int RemovePart(CXlsxZip& package, CT_Types& types, CT_Relationships& relationships);

 private:
  CXmlsEntry* m_part = nullptr;
  CT_Relationship* m_relationship = nullptr;
};
