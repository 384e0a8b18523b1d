// Values, texts and formulas into the cells of the current reference, and the value of one cell.
// Not built yet: every method answers errOther.
#include "engine/xls_object.h"

HRESULT CXlsObject::PutValue(const VARIANT& newVal) { return NotBuilt(); }
HRESULT CXlsObject::GetValue(VARIANT* pVal) { return NotBuilt(); }
HRESULT CXlsObject::PutFunc2(const WCHAR* pszFunc, const VARIANT& vAnswer) { return NotBuilt(); }
HRESULT CXlsObject::PutValue2(const VARIANT& newVal, INT xfno) { return NotBuilt(); }
HRESULT CXlsObject::PutStr(const WCHAR* val) { return NotBuilt(); }
