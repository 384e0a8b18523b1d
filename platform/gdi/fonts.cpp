// Face names to installed font files, and text widths from the files.
#include "platform/gdi/fonts.h"
#include "platform/ui/ui_display.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"

namespace cf::gdi {
namespace {

// ---- The faces templates name, and the installed families standing for them

struct FaceMapping {
  std::string_view face;
  std::string_view family;
};
constexpr FaceMapping kFaceMappings[] = {
    // Japanese faces: the fixed-pitch ones and their proportional forms.
    {"ＭＳ Ｐゴシック", "IPAPGothic"},
    {"ＭＳ ゴシック", "IPAGothic"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},
    {"ＭＳ 明朝", "IPAMincho"},
    {"MS PGothic", "IPAPGothic"},
    {"MS Gothic", "IPAGothic"},
    {"MS PMincho", "IPAPMincho"},
    {"MS Mincho", "IPAMincho"},
    {"ＭＳ ＵＩ ゴシック", "IPAPGothic"},
    {"MS UI Gothic", "IPAPGothic"},
    {"メイリオ", "IPAPGothic"},
    {"Meiryo", "IPAPGothic"},
    {"Meiryo UI", "IPAPGothic"},
    {"游ゴシック", "IPAPGothic"},
    {"Yu Gothic", "IPAPGothic"},
    {"游明朝", "IPAPMincho"},
    {"Yu Mincho", "IPAPMincho"},
    // Latin faces and their metric-compatible forms.
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Calibri", "Liberation Sans"},
    {"Tahoma", "Liberation Sans"},
    {"Verdana", "Liberation Sans"},
    {"Segoe UI", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Cambria", "Liberation Serif"},
    {"Century", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Consolas", "Liberation Mono"},
};

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// ---- fontconfig

std::mutex g_fontMutex;  // guards fontconfig use, the caches and FreeType

// fontconfig's configuration is loaded once and given back when the
// process ends, unless the process opened windows: their text holds
// fontconfig's caches to the end, and FcFini under them aborts.
struct FontconfigUse {
  bool Start() {
    if (!started) started = FcInit() != 0;
    return started;
  }
  ~FontconfigUse() {
    if (started && !cf::ui::DisplayOpen()) FcFini();
  }
  bool started = false;
};
FontconfigUse g_fontconfig;
std::map<std::string, FontFile, std::less<>> g_fileCache;

// A face's weight and slant as asked and as found.
struct FaceStyle {
  bool bold = false;
  bool italic = false;
};

// The installed file of a family, when fontconfig has that very family
// (its own substitutes for other names do not count), in the style nearest
// to the one asked; *found receives the style the file has.
bool MatchFamily(std::string_view family, FontFile& out, FaceStyle style = {}, FaceStyle* foundStyle = nullptr) {
  if (family.empty() || !g_fontconfig.Start()) return false;
  const std::string name(family);
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, style.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, style.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  bool found = false;
  FcChar8* matched = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &matched) == FcResultMatch; ++i) {
    if (EqualNoCase(reinterpret_cast<const char*>(matched), family)) {
      found = true;
      break;
    }
  }
  FcChar8* file = nullptr;
  int index = 0;
  if (found && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    out.path = reinterpret_cast<const char*>(file);
    out.index = index;
    out.family = name;
    if (foundStyle) {
      int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(match, FC_SLANT, 0, &slant);
      foundStyle->bold = weight >= FC_WEIGHT_DEMIBOLD;
      foundStyle->italic = slant != FC_SLANT_ROMAN;
    }
  } else {
    found = false;
  }
  FcPatternDestroy(match);
  return found;
}

bool LookUp(std::string_view faceName, FontFile& out, FaceStyle style = {}, FaceStyle* found = nullptr) {
  const std::string_view mapped = MappedFamily(faceName);
  if (MatchFamily(mapped.empty() ? faceName : mapped, out, style, found)) return true;
  // Without the mapped family installed the face itself may be.
  return !mapped.empty() && MatchFamily(faceName, out, style, found);
}

// ---- FreeType

struct FaceKey {
  std::string path;
  int index;
  bool operator<(const FaceKey& o) const { return std::tie(path, index) < std::tie(o.path, o.index); }
};

class FreeTypeFaces {
 public:
  ~FreeTypeFaces() {
    for (auto& [key, face] : m_faces)
      if (face) FT_Done_Face(face);
    if (m_library) FT_Done_FreeType(m_library);
  }
  // The opened face of a file, or null when it cannot be read.
  FT_Face Get(const FontFile& font) {
    if (!m_library && FT_Init_FreeType(&m_library) != 0) {
      m_library = nullptr;
      return nullptr;
    }
    FaceKey key{font.path, font.index};
    auto it = m_faces.find(key);
    if (it != m_faces.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(m_library, font.path.c_str(), font.index, &face) != 0) face = nullptr;
    m_faces.emplace(std::move(key), face);
    return face;
  }

 private:
  FT_Library m_library = nullptr;
  std::map<FaceKey, FT_Face> m_faces;
};

FreeTypeFaces& Faces() {
  static FreeTypeFaces faces;
  return faces;
}

}  // namespace

std::string_view MappedFamily(std::string_view faceName) {
  for (const FaceMapping& m : kFaceMappings)
    if (m.face == faceName || EqualNoCase(m.face, faceName)) return m.family;
  return {};
}

bool FindFontFile(std::string_view faceName, FontFile& out) {
  std::lock_guard<std::mutex> lock(g_fontMutex);
  if (auto it = g_fileCache.find(faceName); it != g_fileCache.end()) {
    out = it->second;
    return !out.path.empty();
  }
  FontFile found;
  if (!LookUp(faceName, found)) {
    found = FontFile();
    if (LookUp(kFallbackFace, found)) found.fallback = true;
  }
  g_fileCache.emplace(std::string(faceName), found);
  out = found;
  return !out.path.empty();
}

TextWidth MeasureText(const FontFile& font, std::u16string_view text, double pixelsPerEm) {
  TextWidth width;
  if (font.path.empty() || !(pixelsPerEm > 0.0) || pixelsPerEm > 100000.0) return width;
  std::lock_guard<std::mutex> lock(g_fontMutex);
  FT_Face face = Faces().Get(font);
  if (!face) return width;
  // The size in 1/64 pixel, at 72 "dots per inch" so that points are pixels.
  const FT_F26Dot6 size = std::max<FT_F26Dot6>(1, std::lround(pixelsPerEm * 64.0));
  if (FT_Set_Char_Size(face, 0, size, 72, 72) != 0) return width;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) continue;
    width.hinted += static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
    const double linear = static_cast<double>(face->glyph->linearHoriAdvance) / 65536.0;
    width.linear += linear;
    width.wholePixels += static_cast<int32_t>(std::ceil(linear - 1e-9));
  }
  return width;
}

// ---- Faces opened for drawing

class FontFace {
  static constexpr size_t kMostAdvances = size_t{1} << 20;

 public:
  explicit FontFace(FontFile file) : file(std::move(file)) {}
  ~FontFace() {
    for (cairo_font_face_t* face : m_cairo)
      if (face) cairo_font_face_destroy(face);
  }
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // Reads the metrics; false when the file cannot be opened. Under the lock.
  bool Open(FT_Face face) {
    ft = face;
    if (!ft) return false;
    unitsPerEm = ft->units_per_EM > 0 ? ft->units_per_EM : 2048;
    ascent = ft->ascender;
    descent = -ft->descender;
    maxAdvance = ft->max_advance_width;
    averageWidth = unitsPerEm / 2;
    underlinePosition = -ft->underline_position;
    underlineThickness = ft->underline_thickness;
    strikeoutPosition = unitsPerEm / 4;
    strikeoutThickness = unitsPerEm / 20;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF) {
      // The character cell Windows gives a face: its own ascent and descent.
      if (os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
      }
      if (os2->xAvgCharWidth > 0) averageWidth = os2->xAvgCharWidth;
      if (os2->yStrikeoutSize > 0) {
        strikeoutPosition = os2->yStrikeoutPosition;
        strikeoutThickness = os2->yStrikeoutSize;
      }
    }
    if (ascent + descent <= 0) {
      ascent = unitsPerEm * 4 / 5;
      descent = unitsPerEm / 5;
    }
    japanese = FT_Get_Char_Index(ft, 0x3042) != 0;  // HIRAGANA LETTER A
    return true;
  }

  // The glyph of a character (0: the face has none). Under the lock.
  uint32_t Glyph(FT_Face ft, char32_t c) {
    if (auto it = m_glyphs.find(c); it != m_glyphs.end()) return it->second;
    const uint32_t glyph = ft ? FT_Get_Char_Index(ft, c) : 0;
    m_glyphs.emplace(c, glyph);
    return glyph;
  }
  // A glyph's hinted advance at an em of whole pixels. Under the lock.
  int32_t Advance(FT_Face ft, int32_t em, uint32_t glyph) {
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(em)) << 32) | glyph;
    if (auto it = m_advances.find(key); it != m_advances.end()) return it->second;
    // Every size a view was ever zoomed to stays; a face measured at very
    // many sizes starts its table again.
    if (m_advances.size() >= kMostAdvances) m_advances.clear();
    int32_t advance = 0;
    // The size is set at every miss: the measuring of MeasureText shares the face.
    if (ft && FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(em) * 64, 72, 72) == 0 &&
        FT_Load_Glyph(ft, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0)
      advance = static_cast<int32_t>((ft->glyph->advance.x + 32) >> 6);
    m_advances.emplace(key, advance);
    return advance;
  }

  cairo_font_face_t* Cairo(bool bold, bool italic) const {
    std::lock_guard<std::mutex> lock(m_cairoMutex);
    cairo_font_face_t*& face = m_cairo[(bold ? 1 : 0) | (italic ? 2 : 0)];
    if (!face) {
      FcPattern* pattern = FcPatternCreate();
      FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file.path.c_str()));
      FcPatternAddInteger(pattern, FC_INDEX, file.index);
      // Outlines only, so that every size draws the same shapes.
      FcPatternAddBool(pattern, FC_EMBEDDED_BITMAP, FcFalse);
      face = cairo_ft_font_face_create_for_pattern(pattern);
      FcPatternDestroy(pattern);
      unsigned int synthesize = 0;
      if (bold) synthesize |= CAIRO_FT_SYNTHESIZE_BOLD;
      if (italic) synthesize |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
      if (synthesize) cairo_ft_font_face_set_synthesize(face, synthesize);
    }
    return face;
  }

  const FontFile file;
  FT_Face ft = nullptr;  // the measuring face, owned by the FreeType faces; used under the lock
  int32_t unitsPerEm = 2048;
  int32_t ascent = 0, descent = 0;
  int32_t averageWidth = 0, maxAdvance = 0;
  int32_t underlinePosition = 0, underlineThickness = 0;
  int32_t strikeoutPosition = 0, strikeoutThickness = 0;
  bool japanese = false;
  FaceStyle style;  // the style of the file itself

 private:
  std::unordered_map<char32_t, uint32_t> m_glyphs;
  std::unordered_map<uint64_t, int32_t> m_advances;
  mutable std::mutex m_cairoMutex;
  mutable cairo_font_face_t* m_cairo[4] = {};
};

namespace {

std::map<FaceKey, std::shared_ptr<FontFace>> g_faces;  // under g_fontMutex

// The opened face of a file; null when it cannot be read. Under the lock.
std::shared_ptr<FontFace> OpenFace(const FontFile& file, FaceStyle style) {
  FaceKey key{file.path, file.index};
  if (auto it = g_faces.find(key); it != g_faces.end()) return it->second;
  auto face = std::make_shared<FontFace>(file);
  face->style = style;
  if (!face->Open(Faces().Get(file))) face = nullptr;
  g_faces.emplace(std::move(key), face);
  return face;
}

struct StyledKey {
  std::string face;
  bool bold, italic;
  bool operator<(const StyledKey& o) const {
    return std::tie(face, bold, italic) < std::tie(o.face, o.bold, o.italic);
  }
};
struct StyledFile {
  FontFile file;
  FaceStyle style;
};
std::map<StyledKey, StyledFile> g_styledCache;  // under g_fontMutex

// The file of a face in a style, the Japanese Gothic face standing in when
// the face is not installed. Under the lock.
StyledFile FindStyled(std::string_view faceName, FaceStyle wanted) {
  StyledKey key{std::string(faceName), wanted.bold, wanted.italic};
  if (auto it = g_styledCache.find(key); it != g_styledCache.end()) return it->second;
  StyledFile found;
  if (!LookUp(faceName, found.file, wanted, &found.style)) {
    found = StyledFile();
    if (LookUp(kFallbackFace, found.file, wanted, &found.style)) found.file.fallback = true;
  }
  g_styledCache.emplace(std::move(key), found);
  return found;
}

int32_t Scale(int32_t units, int32_t em, int32_t unitsPerEm) {
  return static_cast<int32_t>((static_cast<int64_t>(units) * em + unitsPerEm / 2) / unitsPerEm);
}

using RealizationKey = std::tuple<std::string, LONG, LONG, LONG, BYTE, BYTE, BYTE, BYTE>;
std::map<RealizationKey, std::shared_ptr<const FontRealization>> g_realizations;  // under g_fontMutex
// Logical fonts are few; a process that makes ever new ones starts the table again.
constexpr size_t kMostRealizations = 4096;

std::shared_ptr<const FontRealization> Realize(const LOGFONT& logFont, FaceStyle wanted);

// What FindFont gives for a face: the face's name as it is filled in, and
// whether the face has Japanese; empty when nothing is installed.
struct FoundFace {
  bool found = false;
  bool fallback = false;
  bool japanese = false;
};
std::map<std::string, FoundFace, std::less<>> g_foundFaces;  // under g_fontMutex

}  // namespace

std::shared_ptr<const FontRealization> RealizeFont(const LOGFONT& logFont) {
  const FaceStyle wanted{logFont.lfWeight >= 600, logFont.lfItalic != 0};
  std::lock_guard<std::mutex> lock(g_fontMutex);
  // The same logical font stands for the same face and sizes: made once.
  RealizationKey key{logFont.lfFaceName, logFont.lfHeight, logFont.lfEscapement, logFont.lfWeight, logFont.lfItalic,
                     logFont.lfUnderline, logFont.lfStrikeOut, logFont.lfCharSet};
  if (auto it = g_realizations.find(key); it != g_realizations.end()) return it->second;
  std::shared_ptr<const FontRealization> made = Realize(logFont, wanted);
  if (g_realizations.size() >= kMostRealizations) g_realizations.clear();
  g_realizations.emplace(std::move(key), made);
  return made;
}

namespace {

std::shared_ptr<const FontRealization> Realize(const LOGFONT& logFont, FaceStyle wanted) {
  const StyledFile fallbackFile = FindStyled(kFallbackFace, wanted);
  std::shared_ptr<FontFace> fallback =
      fallbackFile.file.path.empty() ? nullptr : OpenFace(fallbackFile.file, fallbackFile.style);
  StyledFile file = FindStyled(logFont.lfFaceName, wanted);
  std::shared_ptr<FontFace> face = file.file.path.empty() ? nullptr : OpenFace(file.file, file.style);
  // Japanese text asked of a face without it: the Japanese face draws it all.
  if (face && logFont.lfCharSet == SHIFTJIS_CHARSET && !face->japanese && fallback) face = fallback;
  if (!face) face = fallback;
  if (!face) return nullptr;
  if (!fallback) fallback = face;

  auto font = std::make_shared<FontRealization>();
  font->face = face;
  font->fallback = fallback;
  const int32_t cell = face->ascent + face->descent;
  int64_t em = 0;
  if (logFont.lfHeight < 0)
    em = -static_cast<int64_t>(logFont.lfHeight);
  else if (logFont.lfHeight > 0)
    em = (static_cast<int64_t>(logFont.lfHeight) * face->unitsPerEm + cell / 2) / cell;
  else
    em = 16;
  font->em = static_cast<int32_t>(std::clamp<int64_t>(em, 1, 16384));
  font->ascent = Scale(face->ascent, font->em, face->unitsPerEm);
  font->descent = Scale(face->descent, font->em, face->unitsPerEm);
  font->averageWidth = std::max(1, Scale(face->averageWidth, font->em, face->unitsPerEm));
  font->maxWidth = std::max(font->averageWidth, Scale(face->maxAdvance, font->em, face->unitsPerEm));
  font->underlinePosition = Scale(face->underlinePosition, font->em, face->unitsPerEm);
  font->underlineThickness = std::max(1, Scale(face->underlineThickness, font->em, face->unitsPerEm));
  font->strikeoutPosition = Scale(face->strikeoutPosition, font->em, face->unitsPerEm);
  font->strikeoutThickness = std::max(1, Scale(face->strikeoutThickness, font->em, face->unitsPerEm));
  font->synthesizeBold = wanted.bold && !face->style.bold;
  font->synthesizeItalic = wanted.italic && !face->style.italic;
  font->underline = logFont.lfUnderline != 0;
  font->strikeOut = logFont.lfStrikeOut != 0;
  font->charSet = logFont.lfCharSet;
  font->yenForBackslash = logFont.lfCharSet == SHIFTJIS_CHARSET;
  font->escapement = static_cast<double>(logFont.lfEscapement) / 10.0 * 3.14159265358979323846 / 180.0;
  font->weight = logFont.lfWeight;
  return font;
}

}  // namespace

void LookUpGlyphs(const FontRealization& font, std::u16string_view text, std::vector<PlacedGlyph>& out) {
  out.clear();
  // ASCII from the realization's own table, when every character is there.
  bool known = true;
  for (char16_t u : text) {
    const int64_t v = u < 128 && !(u == u'\\' && font.yenForBackslash)
                          ? font.ascii[u].load(std::memory_order_acquire) : -1;
    if (v < 0) {
      known = false;
      break;
    }
    PlacedGlyph g;
    g.glyph = static_cast<uint32_t>(v >> 32);
    g.advance = static_cast<int32_t>(v & 0xFFFFFFFF);
    out.push_back(g);
  }
  if (known) return;
  out.clear();
  std::lock_guard<std::mutex> lock(g_fontMutex);
  FT_Face main = font.face->ft;
  FT_Face other = font.fallback->ft;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (c == U'\\' && font.yenForBackslash) c = 0xA5;
    PlacedGlyph g;
    g.glyph = font.face->Glyph(main, c);
    if (g.glyph == 0 && font.fallback != font.face) {
      const uint32_t alternative = font.fallback->Glyph(other, c);
      if (alternative != 0) {
        g.glyph = alternative;
        g.fallback = true;
      }
    }
    g.advance = g.fallback ? font.fallback->Advance(other, font.em, g.glyph) : font.face->Advance(main, font.em, g.glyph);
    if (c < 128 && !g.fallback && text[i] == c && !(c == U'\\' && font.yenForBackslash))
      font.ascii[c].store((static_cast<int64_t>(g.glyph) << 32) | static_cast<uint32_t>(g.advance),
                          std::memory_order_release);
    out.push_back(g);
  }
}

int32_t TextAdvance(const FontRealization& font, std::u16string_view text) {
  thread_local std::vector<PlacedGlyph> glyphs;
  LookUpGlyphs(font, text, glyphs);
  int32_t width = 0;
  for (const PlacedGlyph& g : glyphs) width += g.advance;
  return width;
}

cairo_font_face_t* CairoFontFace(const FontFace& face, bool bold, bool italic) { return face.Cairo(bold, italic); }

int FindFont(const DeviceContext* dc, std::string_view faceName, LOGFONT& out) {
  FoundFace found;
  {
    std::unique_lock<std::mutex> lock(g_fontMutex);
    if (auto it = g_foundFaces.find(faceName); it != g_foundFaces.end()) {
      found = it->second;
    } else {
      lock.unlock();
      FontFile file;
      if (FindFontFile(faceName, file)) {
        lock.lock();
        const std::shared_ptr<FontFace> face = OpenFace(file, {});
        found = FoundFace{face != nullptr, file.fallback, face && face->japanese};
      } else {
        lock.lock();
      }
      g_foundFaces.emplace(std::string(faceName), found);
    }
  }
  if (!found.found) return 0;
  const bool japanese = found.japanese;
  out = LOGFONT();
  SetFaceName(out, found.fallback ? kFallbackFace : faceName);
  const int32_t dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : kScreenDpi;
  out.lfHeight = -(dpi * 12 / 72);
  out.lfWeight = FW_NORMAL;
  out.lfCharSet = japanese ? SHIFTJIS_CHARSET : ANSI_CHARSET;
  return 1;
}

}  // namespace cf::gdi
