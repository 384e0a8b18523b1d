// The text-to-value conversions the style sheet's readers share, and the
// one way its builders set an attribute of a new element.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/workbook/element_base.h"

namespace cf::style {

// The leading integer of a text (0 for none; saturating).
int32_t ReadInt(const Bstr& text);
// A number text, else its leading number, else 0.0.
double ReadNumber(const Bstr& text);
// An xsd:boolean as 1 or 0.
int32_t ReadFlagValue(const Bstr& text, bool schemaDefault);
// Sets a member of a new element and binds it to the attribute of that name.
void SetBound(CXlsxBase& element, std::u16string_view name, Bstr& field, std::u16string_view text);

}  // namespace cf::style
