// Reading run streams, and the fonts of text drawing.
#include "render/gdi/text_runs.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "foundation/print_tables.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/fonts.h"
#include "platform/win/text.h"

namespace cf::render {
namespace {

// A size a stream may carry: a point size from 0.5 to 4096.
bool UsableSize(double size) { return std::isfinite(size) && size >= 0.5 && size <= 4096.0; }

// Low byte first, the order in which ParseRuns puts a size back together. At most 4 units: the
// buffer holds 8 bytes.
void PutUnits(std::u16string& out, const void* value, size_t units) {
  uint8_t bytes[8] = {};
  std::memcpy(bytes, value, units * 2);
  for (size_t i = 0; i < units; ++i) out.push_back(static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
}

}  // namespace

// Walks the units once with a current font and colour; control units change that state, and other
// units become characters stamped with it. fonts[0] is the context's default, so the list is never
// empty and a character's index is valid even when the stream sets no font.
ParsedRuns ParseRuns(const RenderContext& context, std::u16string_view units) {
  ParsedRuns out;
  RunFont font;
  font.face = context.GetDefaultFontName();
  if (UsableSize(context.GetDefaultFontSize())) font.size = context.GetDefaultFontSize();
  font.style = context.GetDefaultFontStyle();
  font.underline = context.GetDefaultFontUnderline();
  out.fonts.push_back(font);
  COLORREF color = 0;
  bool hideNext = false, fillNext = false;
  auto setFont = [&](const RunFont& f) {
    // Compared with the last entry only, so plain, bold, plain gives entries 0, 1 and 2.
    // Characters take the last index, so an earlier entry must not be reused here.
    if (f == out.fonts.back()) return;
    out.fonts.push_back(f);
  };
  const size_t n = units.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t u = units[i];
    // Ends the text only where a unit is expected to start something. Operands are skipped by the
    // cases below, so a 0 inside a colour or a size does not stop the reading.
    if (u == 0) break;
    switch (u) {
      case kUnitNumber:
        out.numberFlag = true;
        continue;
      case 2:
      case 13:
        continue;
      case kUnitHidden:
        hideNext = true;
        continue;
      case kUnitFill:
        fillNext = true;
        continue;
      case kUnitColour:
        // Units 0x8040 and 0x00C0 give 0xC08040; the top byte is dropped. When the stream ends
        // before both operands the colour stays, and the skip below ends the loop.
        if (i + 2 < n) color = static_cast<COLORREF>(units[i + 1] | (static_cast<uint32_t>(units[i + 2]) << 16)) & 0xFFFFFF;
        i += 2;
        continue;
      case kUnitIndexed:
        if (i + 1 < n) color = GetIndexedColor(units[i + 1]);
        i += 1;
        continue;
      case kUnitStyle:
        if (i + 1 < n) {
          font.style = units[i + 1];
          setFont(font);
        }
        i += 1;
        continue;
      case kUnitUnderline:
        if (i + 1 < n) {
          const int16_t kind = static_cast<int16_t>(units[i + 1]);
          // Read as signed: 0xFFFF is -1 and counts as no underline.
          font.underline = kind < 0 ? 0 : kind;
          setFont(font);
        }
        i += 1;
        continue;
      case kUnitFace: {
        size_t end = i + 1;
        while (end < n && units[end] != 0) ++end;
        font.face = cf::U8(units.substr(i + 1, end - (i + 1)));
        setFont(font);
        // Leaves i on the name's closing 0 and the loop steps over it; otherwise that 0 would be
        // taken for the end of the stream.
        i = end;
        continue;
      }
      case kUnitSize:
        if (i + 4 < n) {
          uint8_t bytes[8];
          for (int k = 0; k < 4; ++k) {
            bytes[2 * k] = static_cast<uint8_t>(units[i + 1 + k] & 0xFF);
            bytes[2 * k + 1] = static_cast<uint8_t>(units[i + 1 + k] >> 8);
          }
          double size;
          std::memcpy(&size, bytes, 8);
          // An unusable size (NaN, infinite, below 0.5 or above 4096) leaves the current one in
          // force, but its four units are still skipped.
          if (UsableSize(size)) {
            font.size = size;
            setFont(font);
          }
        }
        i += 4;
        continue;
      default:
        break;
    }
    RunChar c;
    c.unit = static_cast<uint32_t>(i);
    c.code = u;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its partner
      // falls through as a character of its own code.
      c.code = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      c.units = 2;
      ++i;
    }
    c.font = static_cast<uint32_t>(out.fonts.size() - 1);
    c.color = color;
    c.lineFeed = u == kUnitLineFeed;
    // A line feed uses up a pending hide or fill without taking it on. Control units in between do
    // not: they continue before the flags are cleared, so a colour change may stand between the
    // flag and its character.
    c.hidden = hideNext && !c.lineFeed;
    c.numberBefore = out.numberFlag;
    hideNext = false;
    // One fill per text: a second one's character stays a character.
    if (fillNext && !c.lineFeed && out.fillAt < 0) {
      c.fill = true;
      // Taken before the push, so it is the index of this very character.
      out.fillAt = static_cast<int32_t>(out.chars.size());
    }
    fillNext = false;
    out.chars.push_back(c);
  }
  return out;
}

// Writes the units ParseRuns reads back into the same state. The result holds zeros, after the
// face name and inside the size (11.0 is the units 0, 0, 0, 0x4026), so it must be handled by its
// length and not scanned to the first 0.
std::u16string FontHeader(const RunFont& font, COLORREF color, bool numberFlag) {
  std::u16string out;
  if (numberFlag) out.push_back(kUnitNumber);
  out.push_back(kUnitFace);
  out += cf::U16(font.face);
  out.push_back(0);
  out.push_back(kUnitSize);
  PutUnits(out, &font.size, 4);
  out.push_back(kUnitColour);
  const uint32_t c = color & 0xFFFFFF;
  PutUnits(out, &c, 2);
  out.push_back(kUnitStyle);
  out.push_back(static_cast<char16_t>(font.style & 0xFFFF));
  out.push_back(kUnitUnderline);
  out.push_back(static_cast<char16_t>(font.underline & 0xFFFF));
  return out;
}

// The reverse of the pairing in ParseRuns: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D
// and lower ten bits 0x200 give 0xD83D 0xDE00.
void AppendChar(std::u16string& out, char32_t code) {
  if (code >= 0x10000) {
    out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(code));
  }
}

// The key holds the index and not the font itself, so one RenderFonts may serve only one
// ParsedRuns: the same index from another text would return the wrong font. The reference stays
// good while this object lives, as map entries do not move.
const cf::gdi::HFONT& RenderFonts::Get(uint32_t index, const RunFont& font, int32_t zoom, double factor,
                                       bool doubleByte, int32_t escapement) {
  const Key key{index, zoom, factor, doubleByte, escapement};
  auto it = m_fonts.find(key);
  if (it == m_fonts.end()) {
    const double size = font.size * factor;
    // The underline is passed as 0, so a font from here never underlines by itself; the writer
    // draws that line.
    cf::gdi::HFONT made = CreateRenderFont(m_context, font.face, size, font.style, 0, escapement, zoom, doubleByte);
    // CreateRenderFont registered it; the table deletes it at the end.
    it = m_fonts.try_emplace(key).first;
    it->second.Adopt(std::move(made));
  }
  return it->second.Get();
}

}  // namespace cf::render

namespace {

// The fonts this thread made, by what they were made from: a page asks for
// the same few thousands of times. Fonts never change once made, so one
// serves every call that asks for it.
struct FontKey {
  std::string face;
  double size;
  // The resolution belongs to the key because the height in pixels is worked out from it: the same
  // point size on two devices needs two fonts.
  int32_t style, underline, escapement, zoom, resolution;
  bool doubleByte;
  bool operator==(const FontKey&) const = default;
};
struct FontKeyHash {
  size_t operator()(const FontKey& k) const {
    // Sizes count in thousandths here (10.5 as 10500). Closer ones share a hash and are told apart
    // by the equality of FontKey.
    size_t h = std::hash<std::string>()(k.face);
    for (int64_t v : {static_cast<int64_t>(k.size * 1000), int64_t{k.style}, int64_t{k.underline},
                      int64_t{k.escapement}, int64_t{k.zoom}, int64_t{k.resolution}, int64_t{k.doubleByte}})
      h = h * 1000003u ^ std::hash<int64_t>()(v);
    return h;
  }
};
constexpr size_t kMostCachedFonts = 512;

cf::gdi::HFONT MakeRenderFont(const RenderContext& context, std::string_view face, double size, int32_t style,
                              int32_t underline, int32_t escapement, int32_t zoom, bool doubleByte);

}  // namespace

cf::gdi::HFONT CreateRenderFont(const RenderContext& context, std::string_view face, double size, int32_t style,
                                int32_t underline, int32_t escapement, int32_t zoom, bool doubleByte) {
  thread_local std::unordered_map<FontKey, cf::gdi::HFONT, FontKeyHash> made;
  FontKey key{std::string(face), size, style, underline, escapement, zoom, context.GetVerticalResolution(), doubleByte};
  auto it = made.find(key);
  if (it == made.end()) {
    // A full table is emptied as a whole before the new font goes in, which keeps it at 512
    // entries without tracking their use.
    if (made.size() >= kMostCachedFonts) made.clear();
    it = made.emplace(std::move(key), MakeRenderFont(context, face, size, style, underline, escapement, zoom, doubleByte))
             .first;
  }
  // Done for a font found in the table as well as a new one, since each caller deletes what it
  // receives.
  cf::gdi::RegisterGdiObject(it->second.get());
  return it->second;
}

namespace {

cf::gdi::HFONT MakeRenderFont(const RenderContext& context, std::string_view face, double size, int32_t style,
                              int32_t underline, int32_t escapement, int32_t zoom, bool doubleByte) {
  cf::gdi::LOGFONT lf;
  // Must come first: it fills the whole structure for the face, and the lines below overwrite the
  // fields that the request decides.
  cf::gdi::FindFont(context.GetDC(), face, lf);
  const int64_t scaled = int64_t{context.GetVerticalResolution()} * zoom / 100;
  // At 96 dpi and zoom 150 the scale is 144, so 11 points give 144 x 11 / 72 = 22 and a height of
  // -22. Negative asks GDI for the character height, not the cell height. It is kept at -1 or
  // below because 0 would mean a default size.
  int64_t height = -static_cast<int64_t>(std::trunc(static_cast<double>(scaled) * size / 72.0));
  if (height > -1) height = -1;
  lf.lfHeight = static_cast<LONG>(std::max<int64_t>(height, -16384));
  lf.lfWidth = 0;
  // GDI counts tenths of a degree counter-clockwise, so 90 degrees clockwise becomes -900.
  lf.lfEscapement = -escapement * 10;
  lf.lfOrientation = lf.lfEscapement;
  lf.lfWeight = (style & cf::render::kStyleBold) ? cf::gdi::FW_BOLD : cf::gdi::FW_NORMAL;
  lf.lfItalic = (style & cf::render::kStyleItalic) ? 1 : 0;
  lf.lfStrikeOut = (style & cf::render::kStyleStrike) ? 1 : 0;
  lf.lfUnderline = underline != 0 ? 1 : 0;
  // Other text keeps the character set FindFont chose.
  if (doubleByte) lf.lfCharSet = cf::gdi::SHIFTJIS_CHARSET;
  return cf::gdi::CreateFontIndirect(lf);
}

}  // namespace
