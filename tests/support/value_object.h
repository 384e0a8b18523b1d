// An automation object for tests: one property "Value" that reads as the
// VARIANT it was given, or as the object itself; every read is counted.
#pragma once

#include <array>

#include "platform/com/dispatch.h"

namespace cf::test {

class ValueObject : public DispatchObject<> {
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

  HRESULT Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override {
    if (id != kValueId || !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    ++reads;
    if (m_fails) return E_FAIL;
    if (!result) return S_OK;
    if (m_itself) {
      AddRef();
      result->vt = VT_DISPATCH;
      result->pdispVal = this;
      return S_OK;
    }
    return VariantCopy(result, m_value.Get());
  }

  int reads = 0;

 protected:
  std::span<const DispatchName> Names() const override { return kNames; }

 private:
  ValueObject() = default;
  static constexpr std::array<DispatchName, 1> kNames{{{u"Value", kValueId}}};
  Variant m_value;
  bool m_itself = false;
  bool m_fails = false;
};

}  // namespace cf::test
