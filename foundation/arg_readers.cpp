// Optional VARIANT arguments read over the argument conversions.
#include "foundation/arg_readers.h"

#include "foundation/variant_args.h"

namespace {

// The VARIANT at the end of a chain of VT_VARIANT references; null for a
// null link or a chain longer than the bound. A null argument reads as one
// left out.
const VARIANT* EndOfChain(const VARIANT* arg, bool& refused) {
  static const VARIANT kLeftOut = [] {
    VARIANT v{};
    v.vt = VT_EMPTY;
    return v;
  }();
  refused = false;
  if (!arg) return &kLeftOut;
  for (int depth = 0; arg->vt == (VT_BYREF | VT_VARIANT); ++depth) {
    if (depth == kMostArgumentDepth || !arg->pvarVal) {
      refused = true;
      return nullptr;
    }
    arg = arg->pvarVal;
  }
  return arg;
}

template <class T, class Convert>
ULONG Read(const VARIANT* arg, T& value, Convert convert, LONG code) {
  bool refused = false;
  const VARIANT* v = EndOfChain(arg, refused);
  if (refused) return static_cast<ULONG>(code);
  return static_cast<ULONG>(convert(&value, v));
}

}  // namespace

CArgLong::CArgLong(const VARIANT* arg, LONG defaultValue) : m_value(defaultValue) {
  m_error = Read(arg, m_value, VariantToLong, errVariantLong);
}

CArgBool::CArgBool(const VARIANT* arg, LONG defaultValue) : m_value(defaultValue) {
  m_error = Read(arg, m_value, VariantToBool, errVariantBool);
}

CArgDouble::CArgDouble(const VARIANT* arg, double defaultValue) : m_value(defaultValue) {
  m_error = Read(arg, m_value, VariantToDouble, errVariantDouble);
}
