// Exception records of automation calls, and the property read through IDispatch.
#include "platform/com/dispatch.h"

#include <string>

#include "platform/win/text.h"

namespace cf {

void ClearExcepInfo(EXCEPINFO& info) {
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  // Emptying the record also nulls the freed pointers, so clearing it again frees nothing twice:
  // SysFreeString ignores null.
  info = EXCEPINFO{};
}

bool GetDispatchProperty(IDispatch* object, std::string_view name, Variant& value) {
  std::u16string wide;
  if (!object || name.empty() || !AnsiToWide(name, wide)) return false;
  const char16_t* names[] = {wide.c_str()};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return false;
  DISPPARAMS none;
  // Read into a local first, so `value` keeps what it had when the call fails.
  Variant read;
  EXCEPINFO excep;
  const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, read.Get(),
                                    &excep, nullptr);
  // Freed before the result is tested, since a failed call is the one that fills these texts.
  ClearExcepInfo(excep);
  if (FAILED(hr)) return false;
  value = read;
  return true;
}

}  // namespace cf
