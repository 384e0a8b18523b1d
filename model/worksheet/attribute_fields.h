// Attribute members as a class's read table names them: the member of an
// attribute name, and the binding of every member again after a copy, so
// that a class lists its attributes once.
#pragma once

#include <span>
#include <string_view>

#include "model/workbook/element_base.h"

namespace cf {

// The member the read table gives an attribute name without namespace, or
// null when the table has none.
inline Bstr* AttributeField(CXlsxBase& e, std::span<const CXlsxField> fields, std::u16string_view name) {
  for (const CXlsxField& f : fields) {
    if (f.name == name && f.kind == CXlsxField::kAttribute && f.namespaceUri.empty()) return f.attribute(&e);
  }
  return nullptr;
}

// After a generic copy (its records unbound) every attribute member of the
// read table takes the value of its record and is bound to it again; a
// member without a record is emptied.
inline void RebindAttributeFields(CXlsxBase& e, std::span<const CXlsxField> fields) {
  for (const CXlsxField& f : fields) {
    if (f.kind != CXlsxField::kAttribute || !f.namespaceUri.empty()) continue;
    Bstr& field = *f.attribute(&e);
    const int i = e.FindAttribute(f.name);
    if (i < 0) {
      field = Bstr();
      continue;
    }
    field = Bstr(e.GetAttributeRecord(i)->Value());
    e.SetAttribute(f.name, {}, &field);
  }
}

}  // namespace cf
