// Calls that take a member's signature from the object's type information
// and pass each argument as its parameter is declared: reading a property
// of any automation object a host hands over (a cell value given as an
// object), and the calls of the add-in link.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/com/dispatch.h"

namespace cf::excel {

// One argument, in declaration order. Each declared parameter type takes an
// argument of its own kind: 32-bit types an Int, 64-bit integers an Int64
// (or an Int), floating types a Real, texts, objects, currencies, VARIANTs
// and references a pointer of full width. An argument of the wrong kind
// fails the call (nothing is sent).
class InfoArg {
 public:
  enum class Kind : uint8_t { kInt, kInt64, kReal, kPointer };

  static InfoArg Int(int32_t value) { return InfoArg(Kind::kInt, value, 0, nullptr); }
  static InfoArg Int64(int64_t value) { return InfoArg(Kind::kInt64, value, 0, nullptr); }
  static InfoArg Real(double value) { return InfoArg(Kind::kReal, 0, value, nullptr); }
  // A BSTR (stays the caller's), an object (no reference added), a
  // currency (LONGLONG*), a VARIANT (const VARIANT*, copied whole) or what
  // a by-reference parameter points at.
  static InfoArg Pointer(const void* value) { return InfoArg(Kind::kPointer, 0, 0, value); }

  Kind GetKind() const { return m_kind; }
  int64_t Integer() const { return m_integer; }
  double RealValue() const { return m_real; }
  const void* PointerValue() const { return m_pointer; }

 private:
  InfoArg(Kind kind, int64_t integer, double real, const void* pointer)
      : m_kind(kind), m_integer(integer), m_real(real), m_pointer(pointer) {}
  Kind m_kind;
  int64_t m_integer;
  double m_real;
  const void* m_pointer;
};

// Invoke kinds a call accepts (bits).
constexpr int kInfoFunction = 1;
constexpr int kInfoPropertyGet = 2;

// Calls the member `name` (ANSI code page) of `object`: the first member of
// its type information with that dispatch id whose invoke kind is in
// `mask`, with `argCount` arguments (-1: as many as the member declares),
// no named argument. When it succeeds (S_OK) and `result` is given, the
// result goes there as it came (the caller owns it; a member without a
// result leaves it as it was). True when the call succeeded; false,
// `result` untouched, when the object has no IDispatch, no
// such name, no type information or matching member, when an argument is
// missing or of the wrong kind, or when the call fails.
bool InvokeByTypeInfo(int argCount, int mask, IUnknown* object, Variant* result, std::string_view name,
                      std::span<const InfoArg> args);

// A method with its declared arguments; its result (empty when none).
Variant CallMethod(IUnknown* object, std::string_view name, std::span<const InfoArg> args = {});
// A method with `count` arguments.
Variant CallMethodN(IUnknown* object, int count, std::string_view name, std::span<const InfoArg> args = {});
// A property read (or a function) with its declared arguments; empty when
// the call failed.
Variant GetDispatchProperty(IUnknown* object, std::string_view name, std::span<const InfoArg> args = {});

}  // namespace cf::excel
