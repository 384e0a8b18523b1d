// Member names of automation objects, and the property read through them.
#include "platform/com/dispatch.h"

#include <string>

#include "platform/win/text.h"

namespace cf {

HRESULT FindDispatchIds(std::span<const DispatchName> table, const char16_t* const* names, UINT count, DISPID* ids) {
  if (count > 0 && (!names || !ids)) return E_POINTER;
  HRESULT result = S_OK;
  for (UINT i = 0; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    const std::u16string_view name = names[i] ? std::u16string_view(names[i]) : std::u16string_view();
    for (const DispatchName& member : table) {
      if (EqualsNoCaseAscii(member.name, name)) {
        ids[i] = member.id;
        break;
      }
    }
    if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
  }
  return result;
}

bool GetDispatchProperty(IDispatch* object, std::string_view name, Variant& value) {
  std::u16string wide;
  if (!object || name.empty() || !AnsiToWide(name, wide)) return false;
  const char16_t* names[] = {wide.c_str()};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(object->GetIDsOfNames(names, 1, &id))) return false;
  DISPPARAMS none;
  Variant read;
  if (FAILED(object->Invoke(id, DISPATCH_PROPERTYGET, &none, read.Get()))) return false;
  value = read;
  return true;
}

}  // namespace cf
