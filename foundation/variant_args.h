// VARIANT arguments, as the host interfaces and the engine take them: to
// text, integer, flag and number, with the component's error numbers.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/win/types.h"

// ---------------------------------------------------------------------------
// VARIANT arguments. Each converter returns 0 or its error number. VT_EMPTY,
// VT_NULL and VT_ERROR (an optional argument not given) succeed without a
// value: the text is null, the other outputs keep what the caller preset.
// VT_VARIANT by reference is followed one level; a null reference, a type
// not listed and a value out of range give the error.

constexpr LONG errVariantLong = 209;
constexpr LONG errVariantBool = 210;
constexpr LONG errVariantString = 211;
constexpr LONG errVariantDouble = 212;

// VT_BSTR, also by reference: a new BSTR holding the whole text (the caller frees it).
LONG VariantToString(BSTR* out, const VARIANT* value);
// VT_I2, VT_BOOL, VT_I4, VT_UI4 (at most 0x7FFFFFFF), VT_UI2, VT_R8 (cut
// toward zero, inside 32 bits); the same by reference, and VT_VARIANT.
LONG VariantToLong(LONG* out, const VARIANT* value);
// VT_I2, VT_BOOL (VARIANT_TRUE gives -1), VT_I4, VT_R8 (cut toward zero,
// inside 32 bits); the same by reference, and VT_VARIANT.
LONG VariantToBool(LONG* out, const VARIANT* value);
// VT_I2, VT_BOOL, VT_I4, VT_R4, VT_R8, VT_CY (ten-thousandths); the same by
// reference, and VT_VARIANT.
LONG VariantToDouble(double* out, const VARIANT* value);
