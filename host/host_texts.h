// Texts a host hands in: read up to their terminator but never past a
// bound, so that a text longer than the control keeps is refused (never
// cut: a cut path names another file); texts handed back into a caller's
// buffer of a given size; values handed out through out-parameters.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/win/types.h"

namespace cf::host {

// The error a too-long or missing text gives.
constexpr ULONG kErrParam = 34;

// The longest texts a host may hand in; longer ones are refused with 34.
constexpr size_t kMostPathUnits = 255;       // template, embed name (UTF-16 units)
constexpr size_t kMostPathBytes = 255;       // the same in the system code page
constexpr size_t kMostSheetNameUnits = 31;   // a page's sheet name
constexpr size_t kMostKeywordUnits = 64;     // the template-variable keyword
constexpr size_t kMostPageTextBytes = 63;    // a page's page-range text
constexpr size_t kMostPrintTextBytes = 255;  // print range, document name
constexpr size_t kMostCaptionUnits = 255;    // the preview caption and save name


// The text at `text` (null: empty) into `out` when it holds at most `most`
// units before its terminator; false (out empty) when it is longer.
inline bool ReadBoundedText(const char16_t* text, size_t most, std::u16string& out) {
  out.clear();
  if (!text) return true;
  size_t n = 0;
  while (n <= most && text[n] != 0) ++n;
  if (n > most) return false;
  out.assign(text, n);
  return true;
}
inline bool ReadBoundedText(const char* text, size_t most, std::string& out) {
  out.clear();
  if (!text) return true;
  const size_t n = strnlen(text, most + 1);
  if (n > most) return false;
  out.assign(text, n);
  return true;
}

// Copies `text` with its terminator into a buffer of `capacity` bytes:
// E_POINTER without a buffer, E_INVALIDARG (the buffer emptied) when it
// does not fit.
inline HRESULT CopyToBuffer(std::string_view text, char* buffer, LONG capacity) {
  if (!buffer) return E_POINTER;
  if (capacity < 1) return E_INVALIDARG;
  if (text.size() + 1 > static_cast<size_t>(capacity)) {
    buffer[0] = '\0';
    return E_INVALIDARG;
  }
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return S_OK;
}

// A value into *out: E_POINTER without an out.
template <class T>
HRESULT GiveOut(T value, T* out) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

// A new BSTR of the text into *out: E_POINTER without an out, E_OUTOFMEMORY.
inline HRESULT HandOutText(std::u16string_view text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = AllocBstr(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace cf::host
