// Text conversions between UTF-8, UTF-16 and the configured ANSI code page.
#include "platform/win/text.h"

#include <iconv.h>

#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace cf {

namespace {

// ---------------------------------------------------------------- UTF-8 core

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // Beyond 16 bits the value is split into a surrogate pair: U+1F600 leaves 0xF600, whose upper
    // bits give 0xD83D and lower ten bits 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Decodes one code point at `i`; returns false for an ill-formed sequence,
// in which case `i` is advanced past the first byte only.
bool DecodeUtf8(std::string_view in, size_t& i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(in[i]);
  if (b0 < 0x80) {
    cp = b0;
    ++i;
    return true;
  }
  int extra;
  // The smallest code point that needs this sequence length; a lower result is an overlong form,
  // such as C0 80 for zero.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return false;
  }
  // The lead byte and its `extra` followers must all be present: E2 82 at the end has 2 bytes left
  // and needs 3, so it fails before any read past the end.
  if (in.size() - i <= static_cast<size_t>(extra)) {
    ++i;
    return false;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(in[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    // Each follower adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Surrogate values are refused too, since they are not characters and would produce unpaired
  // units in UTF-16.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += extra + 1;
  return true;
}

// ------------------------------------------------------------------ iconv

bool IconvConvert(const char* to, const char* from, const char* in, size_t inBytes,
                  std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  // The fixed 16 bytes leave room even for empty input, where only the flush below may write.
  std::vector<char> buf(inBytes * 4 + 16);
  char* src = const_cast<char*>(in);
  size_t left = inBytes;
  bool ok = true;
  while (left > 0) {
    char* dst = buf.data();
    size_t room = buf.size();
    size_t r = iconv(cd, &src, &left, &dst, &room);
    // Output is kept before the result is examined, because a call that stops with E2BIG has
    // already converted part of the input. src and left have moved on, so the next round resumes
    // there with an empty buffer.
    out.append(buf.data(), dst - buf.data());
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // Invalid, truncated or unmappable input ends here; `out` then holds whatever was converted
      // so far, so callers must not use it after false.
      ok = false;
      break;
    }
    if (r > 0) {  // irreversible conversions happened: not lossless
      ok = false;
      break;
    }
  }
  if (ok) {  // flush the shift state
    char* dst = buf.data();
    size_t room = buf.size();
    if (iconv(cd, nullptr, nullptr, &dst, &room) == static_cast<size_t>(-1)) ok = false;
    out.append(buf.data(), dst - buf.data());
  }
  iconv_close(cd);
  return ok;
}

}  // namespace

// ------------------------------------------------------------ public functions

void AppendUtf8(std::string& out, char32_t cp) {
  // The value is not checked here; Utf16ToUtf8 replaces lone surrogates before calling. U+20AC
  // takes the three-byte branch and becomes E2 82 AC.
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}


unsigned AnsiCodePage() {
  // The environment is read once, at the first call; later changes have no effect. Anything but
  // exactly "932" selects UTF-8.
  static const unsigned cp = [] {
    const char* env = std::getenv("CELLFORGE_CODEPAGE");
    if (env && std::strcmp(env, "932") == 0) return kCodePageShiftJis;
    return kCodePageUtf8;
  }();
  return cp;
}

bool Utf8ToUtf16(std::string_view in, std::u16string& out) {
  out.clear();
  // UTF-16 never needs more units than UTF-8 has bytes (four bytes become two units), so this
  // reserve is enough.
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {  // ASCII fast path
      out.push_back(b);
      ++i;
      continue;
    }
    char32_t cp;
    if (!DecodeUtf8(in, i, cp)) {
      // Strict conversion gives all or nothing: one bad sequence empties the result.
      out.clear();
      return false;
    }
    AppendUtf16(out, cp);
  }
  return true;
}

std::u16string Utf8ToUtf16Lossy(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    char32_t cp;
    if (DecodeUtf8(in, i, cp)) {
      AppendUtf16(out, cp);
    } else {
      // DecodeUtf8 has skipped just one byte, so decoding picks up again at the next one; a
      // cut-off E2 82 yields two replacement characters.
      out.push_back(u'\uFFFD');
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view in, bool* lossy) {
  std::string out;
  out.reserve(in.size());
  bool replaced = false;
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
        in[i + 1] <= 0xDFFF) {
      // Reverses the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
      // Only an unpaired surrogate counts as loss; a U+FFFD already in the input does not.
      replaced = true;
    }
    AppendUtf8(out, c);
  }
  if (lossy) *lossy = replaced;
  return out;
}

bool CodePageToWide(unsigned codePage, std::string_view in, std::u16string& out) {
  if (codePage == kCodePageUtf8) return Utf8ToUtf16(in, out);
  if (codePage != kCodePageShiftJis) return false;
  std::string utf8;
  // Shift-JIS goes through UTF-8 in a local string, so a failed iconv step leaves `out` untouched.
  if (!IconvConvert("UTF-8", "CP932", in.data(), in.size(), utf8)) return false;
  return Utf8ToUtf16(utf8, out);
}

bool WideToCodePage(unsigned codePage, std::u16string_view in, std::string& out) {
  bool lossy = false;
  std::string utf8 = Utf16ToUtf8(in, &lossy);
  // Without this check an unpaired surrogate would pass as a valid U+FFFD.
  if (lossy) return false;
  if (codePage == kCodePageUtf8) {
    out = std::move(utf8);
    return true;
  }
  if (codePage != kCodePageShiftJis) return false;
  return IconvConvert("CP932", "UTF-8", utf8.data(), utf8.size(), out);
}

bool AnsiToWide(std::string_view in, std::u16string& out) {
  return CodePageToWide(AnsiCodePage(), in, out);
}

bool WideToAnsi(std::u16string_view in, std::string& out) {
  return WideToCodePage(AnsiCodePage(), in, out);
}

bool WideToCodePagePrefix(unsigned codePage, std::u16string_view in, size_t maxBytes, std::string& out) {
  // True means the text is converted as far as it fits, not that it is complete.
  if (WideToCodePage(codePage, in, out) && out.size() <= maxBytes) return true;
  // The attempt above may have left a full or partial conversion in `out`.
  out.clear();
  // Character by character: only texts that do not fit (or do not map) get here.
  std::string piece;
  for (size_t i = 0; i < in.size();) {
    size_t n = 1;
    // A surrogate pair is converted as one piece, since WideToCodePage refuses either half alone.
    if (in[i] >= 0xD800 && in[i] <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) n = 2;
    // On an unmappable character the result is false and `out` keeps the part before it; one lying
    // beyond the limit is never reached.
    if (!WideToCodePage(codePage, in.substr(i, n), piece)) return false;
    // Characters are never split: "aé" in UTF-8 with a limit of 2 gives "a", because 1 + 2 bytes
    // exceed it.
    if (out.size() + piece.size() > maxBytes) return true;
    out += piece;
    i += n;
  }
  return true;
}

bool WideToAnsiPrefix(std::u16string_view in, size_t maxBytes, std::string& out) {
  return WideToCodePagePrefix(AnsiCodePage(), in, maxBytes, out);
}

// Letters outside A to Z stay as they are, so the comparisons below do not depend on locale.
char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + 32 : c; }

bool EqualsNoCaseAscii(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Bytes from 0x80 up are not folded and must match exactly.
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(static_cast<unsigned char>(a[i])) != AsciiLower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool StartsWithNoCaseAscii(std::u16string_view text, std::u16string_view prefix) {
  // An empty prefix matches every text.
  return text.size() >= prefix.size() && EqualsNoCaseAscii(text.substr(0, prefix.size()), prefix);
}

int CompareNoCaseAscii(std::u16string_view a, std::u16string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = AsciiLower(a[i]);
    const char16_t y = AsciiLower(b[i]);
    // The order is that of lower-cased UTF-16 units, so "_" (0x5F) sorts before "A", which is
    // compared as 0x61.
    if (x != y) return x < y ? -1 : 1;
  }
  // With equal beginnings the shorter text comes first: "ab" against "ABC" gives -1.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace cf
