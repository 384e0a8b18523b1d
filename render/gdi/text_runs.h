// The run stream the cell text writers draw, read into characters with
// their fonts and colours, and the fonts of one drawing call. Shared by the
// horizontal and the vertical text writers.
//
// A run stream is 16-bit units ending with 0. Control units: 1 number flag,
// 2 ignored, 3 the next character keeps its place but is not drawn, 4 and a
// character: fill, 5 and two units: an RGB colour (low unit first), 6 and a
// unit: style bits (1 bold, 2 italic, 4 strike-out, 8 superscript, 16
// subscript), 7 and a unit: underline (0, 1 single, 2 double), 8 and a
// name ending with 0: face name, 9 and four units: size in points (a
// double), 10 line feed, 11 and a unit: palette colour, 13 ignored. Any
// other unit is a character; a surrogate pair is one character.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/gdi/gdi_objects.h"
#include "render/document/render_context.h"
#include "render/gdi/gdi_scope.h"

namespace cf::render {

inline constexpr char16_t kUnitNumber = 1, kUnitHidden = 3, kUnitFill = 4, kUnitColour = 5, kUnitStyle = 6,
                          kUnitUnderline = 7, kUnitFace = 8, kUnitSize = 9, kUnitLineFeed = 10, kUnitIndexed = 11;
inline constexpr int32_t kStyleBold = 1, kStyleItalic = 2, kStyleStrike = 4, kStyleSuper = 8, kStyleSub = 16;

// A font of the stream: what a change of face, size, style or underline sets.
struct RunFont {
  std::string face;  // UTF-8
  double size = 11.0;
  int32_t style = 0;
  int32_t underline = 0;
  bool operator==(const RunFont&) const = default;
};

struct RunChar {
  char32_t code = 0;
  uint32_t unit = 0;    // where it starts in the stream
  uint8_t units = 1;    // 2 for a surrogate pair
  uint32_t font = 0;    // index into ParsedRuns::fonts
  COLORREF color = 0;
  bool hidden = false;  // measured, keeps its place, not drawn
  bool lineFeed = false;
  bool numberBefore = false;  // the number flag came before it
  bool fill = false;          // the character of a fill unit
  // Measured at the layout scale.
  int32_t width = 0, height = 0;
};

struct ParsedRuns {
  std::vector<RunChar> chars;
  std::vector<RunFont> fonts;
  bool numberFlag = false;
  int32_t fillAt = -1;  // index of the fill character, -1 without one
};

// Reads a stream (without its terminator) starting in the context's default
// font and black.
ParsedRuns ParseRuns(const RenderContext& context, std::u16string_view units);

// The run units that put a font and a colour in force (and the number flag
// before them when asked): how a piece of a stream starts in the state
// another piece ended in.
std::u16string FontHeader(const RunFont& font, COLORREF color, bool numberFlag);
// Appends a character's units.
void AppendChar(std::u16string& out, char32_t code);

// Whether a character is drawn with the Japanese font: any character above
// 255, and the backslash in layout (in drawing only after the number flag).
inline bool DoubleByteInLayout(char32_t c) { return c >= 256 || c == U'\\'; }
inline bool DoubleByteInDrawing(const RunChar& c) { return c.code >= 256 || (c.code == U'\\' && c.numberBefore); }
inline bool IsSpace(char32_t c) { return c == U' ' || c == 0x3000; }

// Where a line (or a column of vertical text) that starts at `start` ends:
// after a line feed; or, when wrapping, before the character that no
// longer fits: after the last space that follows a word, or before the
// last double-byte character, or at the character itself when there is
// neither or when it is double-byte. A space never starts a new line.
// `overflows(c)` says whether c no longer fits what the line holds,
// `add(c)` puts it on the line.
struct LineEnd {
  size_t end;
  bool lineFeed;
};
template <typename Overflows, typename Add, typename DoubleByte>
LineEnd FindLineEnd(const std::vector<RunChar>& chars, size_t start, bool wrapping, Overflows overflows, Add add,
                    DoubleByte doubleByte) {
  bool content = false, word = false;
  size_t breakAt = start;  // a break position after the line's start; start when none
  for (size_t i = start; i < chars.size(); ++i) {
    const RunChar& c = chars[i];
    if (c.lineFeed) return {i + 1, true};
    const bool isDouble = doubleByte(c.code);
    if (wrapping && content && !IsSpace(c.code) && overflows(c)) return {(breakAt > start && !isDouble) ? breakAt : i, false};
    if (isDouble && i > start) breakAt = i;
    add(c);
    content = true;
    if (IsSpace(c.code)) {
      if (word) breakAt = i + 1;
    } else {
      word = true;
    }
  }
  return {chars.size(), false};
}

// The fonts of one drawing call, each made once, all deleted at its end.
class RenderFonts {
 public:
  explicit RenderFonts(const RenderContext& context) : m_context(context) {}
  // A font of the stream at a zoom (percent), its size times a factor, in
  // the Japanese character set for double-byte text, turned by escapement
  // degrees (clockwise as seen).
  // `index` names the font among the text's fonts (ParsedRuns::fonts).
  const cf::gdi::HFONT& Get(uint32_t index, const RunFont& font, int32_t zoom, double factor, bool doubleByte,
                            int32_t escapement);

 private:
  using Key = std::tuple<uint32_t, int32_t, double, bool, int32_t>;
  const RenderContext& m_context;
  std::map<Key, MadeObject<cf::gdi::HFONT>> m_fonts;
};

}  // namespace cf::render

// Makes the font for text drawing: the face (the Japanese Gothic one when
// it is not installed), the size in points at a zoom, the style bits, an
// underline, turned by escapement degrees (clockwise as seen), in the
// Japanese character set for double-byte text. Registered; the caller
// deletes it.
cf::gdi::HFONT CreateRenderFont(const RenderContext& context, std::string_view face, double size, int32_t style,
                                int32_t underline, int32_t escapement, int32_t zoom, bool doubleByte);
