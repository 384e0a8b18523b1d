// Fonts: face names as workbooks and the drawing code give them, mapped to
// the font files installed here (fontconfig), and text measured from those
// files (FreeType). The Japanese faces templates name map to the IPA family,
// the common Latin faces to their metric-compatible Liberation faces; a face
// that nothing provides falls back to the Japanese Gothic face.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cf::gdi {

// The face name every unknown face falls back to.
inline constexpr std::string_view kFallbackFace = "ＭＳ ゴシック";

// One installed font file that stands for a face.
struct FontFile {
  std::string path;    // the file
  int index = 0;       // the face inside a collection file
  std::string family;  // the installed family's name
  bool fallback = false;  // the face was not found; this is the fallback
};

// The installed family a face name (UTF-8) stands for, or an empty view
// when the face is not one the table knows (fontconfig is then asked for
// the name itself).
std::string_view MappedFamily(std::string_view faceName);

// The font file for a face name (UTF-8); false only when not even the
// fallback face is installed. Results are cached for the process.
bool FindFontFile(std::string_view faceName, FontFile& out);

// Widths measured on one font file at a size given in pixels per em (a
// size in points times the device's dots per inch / 72).
struct TextWidth {
  int32_t hinted = 0;       // the sum of the hinted advances, whole device pixels
  double linear = 0.0;      // the true width, unrounded, in device pixels
  int32_t wholePixels = 0;  // the sum of the true advances each rounded up to a whole pixel
};
// The width of a UTF-16 text; a character the font lacks counts its
// missing-glyph advance. All zero when the file cannot be read.
TextWidth MeasureText(const FontFile& font, std::u16string_view text, double pixelsPerEm);

}  // namespace cf::gdi
