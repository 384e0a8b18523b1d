// Fonts: face names as workbooks and the drawing code give them, mapped to
// the font files installed here (fontconfig), and text measured from those
// files (FreeType). The Japanese faces templates name map to the IPA family,
// the common Latin faces to their metric-compatible Liberation faces; a face
// that nothing provides falls back to the Japanese Gothic face.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo_font_face cairo_font_face_t;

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

// ---- Faces opened for drawing

struct LOGFONT;
class DeviceContext;

// One installed face, opened for measuring and drawing: its metrics in font
// units, the glyphs of characters and their advances at a size, cached.
class FontFace;

// What a logical font stands for on this system: the face, the Japanese
// face that draws what the face lacks, the sizes in device units and the
// styles the face does not have and the drawing makes up.
struct FontRealization {
  std::shared_ptr<FontFace> face;
  std::shared_ptr<FontFace> fallback;  // the Japanese Gothic face; may be the face itself
  int32_t em = 0;                      // pixels per em
  int32_t ascent = 0, descent = 0;     // device units
  int32_t averageWidth = 0, maxWidth = 0;
  int32_t underlinePosition = 0, underlineThickness = 0;  // below the baseline, device units
  int32_t strikeoutPosition = 0, strikeoutThickness = 0;  // above the baseline
  bool synthesizeBold = false, synthesizeItalic = false;
  bool underline = false, strikeOut = false;
  bool yenForBackslash = false;  // a Japanese character set shows U+005C as the yen sign
  double escapement = 0.0;       // radians, counterclockwise as seen
  uint8_t charSet = 0;
  int32_t weight = 400;
  // The glyphs of the ASCII characters once looked up (glyph in the high
  // 32 bits, advance in the low; -1 before), read without the font lock:
  // most of a page is ASCII.
  mutable std::array<std::atomic<int64_t>, 128> ascii;
  FontRealization() {
    for (auto& a : ascii) a.store(-1, std::memory_order_relaxed);
  }
};

// The realization of a logical font; null only when no face at all is
// installed.
std::shared_ptr<const FontRealization> RealizeFont(const LOGFONT& logFont);

// One character as a realized font draws it.
struct PlacedGlyph {
  uint32_t glyph = 0;     // index in its face
  int32_t advance = 0;    // device units, whole pixels as the hinted face gives them
  bool fallback = false;  // from the fallback face
};
// The glyphs of a UTF-16 text (a surrogate pair is one glyph).
void LookUpGlyphs(const FontRealization& font, std::u16string_view text, std::vector<PlacedGlyph>& out);
// The width of a text in whole pixels (the sum of the glyphs' advances).
int32_t TextAdvance(const FontRealization& font, std::u16string_view text);

// The cairo face of a face, with the synthesized styles (an owned reference
// of the cache: the caller does not release it).
cairo_font_face_t* CairoFontFace(const FontFace& face, bool bold, bool italic);

// Fills a logical font from the first installed font of a face (UTF-8): its
// name, regular weight, its character set (the Japanese one when the face
// has Japanese characters); without such a font, from the Japanese Gothic
// face. 1 when either was found, 0 when neither is installed.
int FindFont(const DeviceContext* dc, std::string_view faceName, LOGFONT& out);

}  // namespace cf::gdi
