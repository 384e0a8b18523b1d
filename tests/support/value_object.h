// An automation object for tests: one property "Value" that reads as the
// VARIANT it was given, or as the object itself; every read is counted.
#pragma once

#include "platform/com/dispatch_table.h"

namespace cf::test {

struct IValueObject : IDispatch {
  static constexpr GUID kIid = {0x5E0C41A2, 0x7D3B, 0x4C2E, {0x9A, 0x61, 0x0B, 0x8F, 0x52, 0x3D, 0x17, 0xC4}};
  virtual HRESULT get_Value(VARIANT* value) = 0;
};

inline constexpr DispatchMember kValueObjectMembers[] = {DispGet<&IValueObject::get_Value>(u"Value", 7)};
inline constinit const DispatchInterface kValueObjectInterface{u"IValueObject", IValueObject::kIid,
                                                              kValueObjectMembers};

class ValueObject : public DispatchObject<IValueObject, kValueObjectInterface> {
 public:
  static constexpr DISPID kValueId = 7;

  // An object whose value is `value` (copied).
  static ComPtr<ValueObject> Holding(const VARIANT& value) {
    auto object = ComPtr<ValueObject>::Attach(new ValueObject());
    VariantCopy(object->m_value.Get(), &value);
    return object;
  }
  // An object whose value is the object itself.
  static ComPtr<ValueObject> OfItself() {
    auto object = ComPtr<ValueObject>::Attach(new ValueObject());
    object->m_itself = true;
    return object;
  }
  // An object whose value cannot be read (the call fails).
  static ComPtr<ValueObject> Failing() {
    auto object = ComPtr<ValueObject>::Attach(new ValueObject());
    object->m_fails = true;
    return object;
  }

  HRESULT get_Value(VARIANT* result) override {
    ++reads;
    if (m_fails) return E_FAIL;
    if (m_itself) {
      AddRef();
      result->vt = VT_DISPATCH;
      result->pdispVal = this;
      return S_OK;
    }
    return VariantCopy(result, m_value.Get());
  }

  int reads = 0;

 private:
  ValueObject() = default;
  Variant m_value;
  bool m_itself = false;
  bool m_fails = false;
};

}  // namespace cf::test
