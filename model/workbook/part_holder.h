// What the book keeps for each optional workbook part (styles, shared
// strings, calculation chain): the part's model (in the derived holder),
// its package part and the workbook relationship that names it.
#pragma once

#include <memory>
#include <string_view>

#include "foundation/package.h"
#include "platform/xml/dom.h"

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
  // and the relationship. Nothing is added when the part cannot be made or
  // the package already has a part of that name (false).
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

// A holder with its model, which reads the part's root element and writes
// itself back into it (nothing while it is clean).
template <class Model>
class CXlsxModelHolder : public CXlsxPartHolder {
 public:
  // A new model from the root element: 1, or 0 (no model) without one.
  int Load(const cf::xml::Node& root) {
    m_model.reset();
    if (!root) return 0;
    m_model = std::make_unique<Model>(root);
    return 1;
  }
  // Writes the model into its part through the DOM. 0 without a model or
  // a part, or when the write failed.
  int Save() {
    if (!m_model || !GetPart()) return 0;
    return m_model->SetElementData(GetPart(), GetPart()->GetRoot());
  }
  Model* GetModel() const { return m_model.get(); }

 protected:
  std::unique_ptr<Model> m_model;
};
