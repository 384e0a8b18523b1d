// BSTR allocation with the length prefix callers rely on.
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>

// Allocates one block for a 4-byte length, the characters and a terminator, and hands out a
// pointer just past the length. Freeing and measuring step back those 4 bytes, so a non-null
// pointer given to them must come from here.
BSTR SysAllocStringLen(const char16_t* text, UINT length) {
  // Keeps the byte length within 32 bits: 0x3FFFFFF0 characters take 0x7FFFFFE0 bytes.
  if (length > 0x3FFFFFF0u) return nullptr;
  auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + (length + 1) * sizeof(char16_t)));
  if (!block) return nullptr;
  const uint32_t bytes = length * sizeof(char16_t);
  std::memcpy(block, &bytes, sizeof bytes);
  auto* chars = reinterpret_cast<char16_t*>(block + sizeof(uint32_t));
  if (text) {
    std::memcpy(chars, text, bytes);
  } else {
    std::memset(chars, 0, bytes);
  }
  chars[length] = 0;
  return chars;
}

BSTR SysAllocString(const char16_t* text) {
  if (!text) return nullptr;
  UINT n = 0;
  while (text[n]) ++n;
  return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<char*>(text) - sizeof(uint32_t), sizeof bytes);
  return bytes / sizeof(char16_t);
}
