// Face names to installed font files, and text widths from the files.
#include "platform/gdi/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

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
// process ends.
struct FontconfigUse {
  bool Start() {
    if (!started) started = FcInit() != 0;
    return started;
  }
  ~FontconfigUse() {
    if (started) FcFini();
  }
  bool started = false;
};
FontconfigUse g_fontconfig;
std::map<std::string, FontFile, std::less<>> g_fileCache;

// The installed file of a family, when fontconfig has that very family
// (its own substitutes for other names do not count).
bool MatchFamily(std::string_view family, FontFile& out) {
  if (family.empty() || !g_fontconfig.Start()) return false;
  const std::string name(family);
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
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
  } else {
    found = false;
  }
  FcPatternDestroy(match);
  return found;
}

bool LookUp(std::string_view faceName, FontFile& out) {
  const std::string_view mapped = MappedFamily(faceName);
  if (MatchFamily(mapped.empty() ? faceName : mapped, out)) return true;
  // Without the mapped family installed the face itself may be.
  return !mapped.empty() && MatchFamily(faceName, out);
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

}  // namespace cf::gdi
