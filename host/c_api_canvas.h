// The pictures of the C API and its calls into the current cell's canvas.
// The canvas is reached late-bound, by member name through its IDispatch,
// so the C API needs nothing of it but its automation names.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"

namespace cf::host {

// A picture object over the bytes of a PNG, JPEG, GIF or BMP file; null
// for bytes that are none of these or are damaged or too large.
ComPtr<IUnknown> MakePicture(const void* bytes, size_t size);

// Calls a member by name with its arguments in order; the member's result.
HRESULT InvokeByName(IDispatch& object, const char16_t* name, std::initializer_list<VARIANT> args);

}  // namespace cf::host
