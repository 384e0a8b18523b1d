// BSTR: a length-prefixed UTF-16 string, and an owning wrapper around it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/win/types.h"

using BSTR = char16_t*;

// The allocation functions keep the length (in bytes) in the 4 bytes in front
// of the characters and a NUL after them, as callers expect. They are C
// functions: C hosts free the texts the C API hands them with SysFreeString,
// which the shared library therefore exports.
extern "C" {
BSTR SysAllocString(const char16_t* text);
BSTR SysAllocStringLen(const char16_t* text, UINT length);
__attribute__((visibility("default"))) void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
}

namespace cf {

inline BSTR AllocBstr(std::u16string_view text) {
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}
inline std::u16string_view BstrView(BSTR b) { return b ? std::u16string_view(b, SysStringLen(b)) : std::u16string_view(); }

// Owns one BSTR.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::u16string_view text) : m_b(AllocBstr(text)) {}
  Bstr(const Bstr& o) : m_b(o.m_b ? AllocBstr(o.View()) : nullptr) {}
  Bstr(Bstr&& o) noexcept : m_b(std::exchange(o.m_b, nullptr)) {}
  Bstr& operator=(Bstr o) noexcept {
    std::swap(m_b, o.m_b);
    return *this;
  }
  ~Bstr() { SysFreeString(m_b); }
  static Bstr Attach(BSTR b) {
    Bstr r;
    r.m_b = b;
    return r;
  }
  BSTR Get() const { return m_b; }
  BSTR Detach() { return std::exchange(m_b, nullptr); }
  BSTR* Put() {
    SysFreeString(std::exchange(m_b, nullptr));
    return &m_b;
  }
  std::u16string_view View() const { return BstrView(m_b); }
  UINT Length() const { return SysStringLen(m_b); }
  bool IsNull() const { return m_b == nullptr; }

 private:
  BSTR m_b = nullptr;
};

}  // namespace cf
