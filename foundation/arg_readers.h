// Readers of optional VARIANT arguments: each starts from the method's
// default, lets the argument conversion overwrite it, and keeps the
// conversion's error number. A method builds all its readers first, then
// reports the first nonzero code in parameter order and changes nothing.
//
// Left out (VT_ERROR), VT_EMPTY, VT_NULL and a null pointer keep the
// default with code 0. References (VT_BYREF) are read through; a chain of
// VT_VARIANT references is followed up to kMostArgumentDepth links, a
// deeper one or a null link is refused with the reader's code. Texts are
// never read as numbers.
#pragma once

#include "platform/com/variant.h"
#include "platform/win/types.h"

// How many VT_VARIANT references an argument may pass through.
constexpr int kMostArgumentDepth = 8;

// An optional integer; code 209 for an unsupported type.
class CArgLong {
 public:
  CArgLong(const VARIANT* arg, LONG defaultValue);
  ULONG Error() const { return m_error; }
  LONG GetValue() const { return m_value; }

 private:
  ULONG m_error = 0;
  LONG m_value;
};

// An optional flag, holding the integer the conversion gives (VARIANT_TRUE
// is -1, VT_I4 2 is 2); code 210.
class CArgBool {
 public:
  CArgBool(const VARIANT* arg, LONG defaultValue);
  ULONG Error() const { return m_error; }
  LONG GetValue() const { return m_value; }

 private:
  ULONG m_error = 0;
  LONG m_value;
};

// An optional double; code 212.
class CArgDouble {
 public:
  CArgDouble(const VARIANT* arg, double defaultValue);
  ULONG Error() const { return m_error; }
  double GetValue() const { return m_value; }

 private:
  ULONG m_error = 0;
  double m_value;
};
