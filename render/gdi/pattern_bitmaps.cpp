// The pattern and texture bitmaps, drawn by this file: grays as ordered
// dithers, the shape patterns as 8 x 8 grids, the textures from seeded
// noise in palettes of their own.
#include "render/gdi/pattern_bitmaps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace cf::render {
namespace {

// The module tag the bitmaps are filed under.
const char kModuleTag = 0;
// The address of the tag serves as the handle: it is unique within the process and nothing here
// reads through it.
HMODULE Module() { return reinterpret_cast<HMODULE>(const_cast<char*>(&kModuleTag)); }

// Writes the lowest byte first whatever the byte order of the machine, so 40 becomes 28 00 00 00
// in hex.
void PutLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutLe16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// A packed DIB from pixels (colour indexes, top row first).
std::string PackDib(int width, int height, int bits, const std::vector<uint32_t>& palette,
                    const std::vector<uint8_t>& pixels) {
  // Rows are padded to whole 32-bit words, as the DIB format demands. A row of 8 one-bit pixels
  // takes 4 bytes, and one of 128 eight-bit pixels takes 128.
  const uint32_t stride = static_cast<uint32_t>(((width * bits + 31) / 32) * 4);
  std::string out;
  // The header fields follow in the fixed order of BITMAPINFOHEADER, then come the palette and the
  // rows. An 8 x 8 two-colour bitmap is therefore 40 + 8 + 32 = 80 bytes long. Changing the order
  // or width of a field would shift everything after it.
  PutLe32(out, 40);
  PutLe32(out, static_cast<uint32_t>(width));
  PutLe32(out, static_cast<uint32_t>(height));
  PutLe16(out, 1);
  PutLe16(out, static_cast<uint16_t>(bits));
  PutLe32(out, 0);
  PutLe32(out, stride * static_cast<uint32_t>(height));
  PutLe32(out, 3780);  // 96 dpi
  PutLe32(out, 3780);
  PutLe32(out, static_cast<uint32_t>(palette.size()));
  PutLe32(out, 0);
  for (uint32_t rgb : palette) {
    out.push_back(static_cast<char>(rgb & 0xFF));          // blue
    out.push_back(static_cast<char>((rgb >> 8) & 0xFF));   // green
    out.push_back(static_cast<char>((rgb >> 16) & 0xFF));  // red
    out.push_back(0);
  }
  // The positive height written in the header declares that the lowest row comes first, so this
  // loop direction and that sign must change together.
  for (int y = height - 1; y >= 0; --y) {  // bottom-up
    std::string row(stride, '\0');
    for (int x = 0; x < width; ++x) {
      const uint8_t v = pixels[static_cast<size_t>(y) * width + x];
      if (bits == 1) {
        // The leftmost pixel is the highest bit of its byte: x = 0 sets 0x80 and x = 3 sets 0x10.
        // Any index other than zero counts as entry 1.
        if (v) row[x >> 3] = static_cast<char>(row[x >> 3] | (0x80 >> (x & 7)));
      } else {
        row[x] = static_cast<char>(v);
      }
    }
    out += row;
  }
  return out;
}

// A two-colour 8 x 8 bitmap from a grid: '#' is ink (entry 0, black), any
// other character ground (entry 1, white).
std::string TwoColour(const std::array<std::string, 8>& rows) {
  // Each of the eight strings must hold at least 8 characters, because they are indexed without a
  // length check.
  std::vector<uint8_t> pixels(64);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) pixels[y * 8 + x] = rows[y][x] == '#' ? 0 : 1;
  return PackDib(8, 8, 1, {0x000000, 0xFFFFFF}, pixels);
}

// Asks ink(x, y) for each pixel, x being the column and y the row from the top, and writes the
// answers as the characters TwoColour reads.
template <typename Ink>
std::array<std::string, 8> Grid(Ink ink) {
  std::array<std::string, 8> rows;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) rows[y] += ink(x, y) ? '#' : '.';
  return rows;
}

// The order in which an 8 x 8 ordered dither inks its pixels: the first n
// make an even gray of n / 64.
constexpr int kDither[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

// The matrix holds each number from 0 to 63 once, so exactly inkPixels pixels turn to ink: 0
// leaves the tile blank and 64 fills it. Four pixels ink the entries 0 to 3, which sit 4 pixels
// apart both ways and so stay even when the tile repeats.
std::string Gray(int inkPixels) {
  return TwoColour(Grid([inkPixels](int x, int y) { return kDither[y][x] < inkPixels; }));
}

// The result is never negative for a positive b: Mod(-1, 4) is 3, where the % operator alone gives
// -1. The diagonals built on x - y and the wrapping noise lattice depend on this.
int Mod(int a, int b) { return ((a % b) + b) % b; }

// The shape and line fill patterns 1 to 48: twelve grays, then lines,
// dashes, confetti, waves, bricks, grids, checkers and diamonds.
std::string FillPattern(int n) {
  static constexpr int kGrays[12] = {3, 6, 13, 16, 19, 26, 32, 38, 45, 48, 51, 58};
  if (n >= 1 && n <= 12) return Gray(kGrays[n - 1]);
  switch (n) {
    // With y growing downward, x - y gives lines falling to the right and x + y lines rising to
    // the right. The periods 4 and 8 both divide the tile size, so the lines run on unbroken from
    // tile to tile.
    case 13: return TwoColour(Grid([](int x, int y) { return Mod(x - y, 4) == 0; }));
    case 14: return TwoColour(Grid([](int x, int y) { return Mod(x + y, 4) == 3; }));
    case 15: return TwoColour(Grid([](int x, int y) { return Mod(x - y, 4) < 2; }));
    case 16: return TwoColour(Grid([](int x, int y) { return Mod(x + y, 4) >= 2; }));
    case 17: return TwoColour(Grid([](int x, int y) { return Mod(x - y, 8) < 3; }));
    case 18: return TwoColour(Grid([](int x, int y) { return Mod(x + y, 8) >= 5; }));
    case 19: return TwoColour(Grid([](int x, int) { return x % 4 == 0; }));
    case 20: return TwoColour(Grid([](int, int y) { return y % 4 == 0; }));
    case 21: return TwoColour(Grid([](int x, int) { return x % 2 == 0; }));
    case 22: return TwoColour(Grid([](int, int y) { return y % 2 == 0; }));
    case 23: return TwoColour(Grid([](int x, int) { return x % 4 < 2; }));
    case 24: return TwoColour(Grid([](int, int y) { return y % 4 < 2; }));
    case 25: return TwoColour({"#.......", ".#......", "..#.....", "........", "....#...", ".....#..", "......#.", "........"});
    case 26: return TwoColour({".......#", "......#.", ".....#..", "........", "...#....", "..#.....", ".#......", "........"});
    case 27: return TwoColour({"####....", "........", "........", "........", "....####", "........", "........", "........"});
    case 28: return TwoColour({"#.......", "#.......", "#.......", "#...#...", "....#...", "....#...", "....#...", "#......."});
    case 29: return TwoColour({"#.......", "....#...", "......#.", "..#.....", ".......#", "...#....", ".#......", ".....#.."});
    case 30: return TwoColour({"##....#.", "##......", "....##..", "....##..", ".#......", ".....##.", "##...##.", "........"});
    case 31: return TwoColour({"#......#", ".#....#.", "..#..#..", "...##...", "#......#", ".#....#.", "..#..#..", "...##..."});
    case 32: return TwoColour({"........", "..##....", ".#..#..#", "#....##.", "........", "..##....", ".#..#..#", "#....##."});
    case 33: return TwoColour({"#.......", ".#......", "..#.....", "...#....", "....####", "...#....", "..#.....", ".#......"});
    case 34: return TwoColour({"########", "#.......", "#.......", "#.......", "########", "....#...", "....#...", "....#..."});
    case 35: return TwoColour({"#...#...", ".#.#.#..", "..#...#.", ".#.#...#", "#...#...", "...#.#..", "..#...#.", ".#.....#"});
    case 36: return TwoColour({"#.#.#.#.", ".#.#.#.#", "#.#.#.#.", ".#.#.#.#", "####....", "####....", "####....", "####...."});
    case 37: return TwoColour({"........", "...###..", "........", "........", "........", "#......#", "#.......", "........"});
    case 38: return TwoColour({"#.#.#.#.", "........", "#.......", "........", "#.......", "........", "#.......", "........"});
    case 39: return TwoColour({"#.......", "........", "..#.#...", "........", "....#...", "........", "..#.#...", "........"});
    case 40: return TwoColour({"##......", "..#.....", "...#....", "....#...", ".....###", "......#.", ".....#..", "....#..."});
    case 41: return TwoColour({"##..##..", "#.#.#.#.", "..##..##", "#.#.#.#.", "##..##..", "#.#.#.#.", "..##..##", "#.#.#.#."});
    case 42: return TwoColour({".####...", "#.####..", "######..", "######..", ".####...", "........", "........", "........"});
    case 43: return TwoColour(Grid([](int x, int y) { return x % 4 == 0 || y % 4 == 0; }));
    case 44: return TwoColour(Grid([](int x, int y) { return x == 0 || y == 0; }));
    case 45: return TwoColour(Grid([](int x, int y) { return (x + y) % 2 == 0; }));
    case 46: return TwoColour(Grid([](int x, int y) { return (x / 4 + y / 4) % 2 == 0; }));
    // The outline touches column 0 and row 0 but would need column 8 and row 8 for its other two
    // corners; the neighbouring tiles supply those. The next pattern fills just the inside of the
    // same diamond, 25 pixels.
    case 47: return TwoColour(Grid([](int x, int y) { return std::abs(x - 4) + std::abs(y - 4) == 4; }));
    case 48: return TwoColour(Grid([](int x, int y) { return std::abs(x - 4) + std::abs(y - 4) <= 3; }));
    default: return {};
  }
}

// ---- Textures: 128 x 128, 256 colours.

// A repeatable hash noise in [0, 1) on a lattice that wraps at `period`,
// so that the tiles join.
double Lattice(int x, int y, int period, uint32_t seed) {
  // Unsigned arithmetic wraps on overflow, which the hash relies on. The same cell and seed give
  // the same value on each run, and cell `period` equals cell 0. Keeping 24 bits and dividing by 2
  // to the 24th keeps the result below 1.
  uint32_t h = static_cast<uint32_t>(Mod(x, period)) * 374761393u + static_cast<uint32_t>(Mod(y, period)) * 668265263u +
               seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / 16777216.0;
}

// Blends the four lattice values around the point. The weights follow 3t² - 2t³ rather than a
// straight line, so the slope is zero at the lattice points and no creases show there: a quarter
// of the way across a cell the weight is 0.15625, halfway it is 0.5.
double SmoothNoise(double x, double y, int period, uint32_t seed) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = Lattice(x0, y0, period, seed), b = Lattice(x0 + 1, y0, period, seed);
  const double c = Lattice(x0, y0 + 1, period, seed), d = Lattice(x0 + 1, y0 + 1, period, seed);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// Noise of a few octaves over the 128-pixel tile, starting at `cells`
// lattice cells across it.
double Fractal(int x, int y, int cells, int octaves, uint32_t seed) {
  double sum = 0, weight = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    // Each octave doubles the cells and halves the weight. Since the period equals the number of
    // cells across the tile, pixel 128 would fall on the same lattice point as pixel 0, and the
    // edges meet.
    const int period = cells << o;
    sum += weight * SmoothNoise(x * period / 128.0, y * period / 128.0, period, seed + o);
    total += weight;
    weight /= 2;
  }
  // Dividing by the sum of the weights, 1.875 for four octaves, brings the result back into [0,
  // 1). At least one octave is needed, or this divides zero by zero.
  return sum / total;
}

struct TextureRecipe {
  uint32_t dark, light, accent;  // palette ends and a third colour, 0xRRGGBB
  int style;                     // 0 cloudy, 1 grain, 2 rings, 3 veins, 4 weave, 5 speckle
  // The cells across the tile in the coarsest octave: 4 makes features about 32 pixels wide, 32
  // makes them about 4.
  int cells;
};

// Papyrus, canvas, denim, woven mat, water droplets, paper bag, fish
// fossil, sand, green marble, white marble, brown marble, granite,
// newsprint, recycled paper, parchment, stationery, blue tissue, pink
// tissue, purple mesh, bouquet, cork, walnut, oak, medium wood.
constexpr TextureRecipe kTextures[24] = {
    {0xC9B98A, 0xF2E8C4, 0xB8A070, 1, 8},  {0xB9B39F, 0xE8E4D6, 0xA09A88, 4, 32}, {0x2F4A7A, 0x6C86B4, 0x1E3058, 4, 32},
    {0xB89A60, 0xE6D2A0, 0x8A6E3C, 4, 16}, {0x3F6FA8, 0xA8CCF0, 0xFFFFFF, 5, 8},  {0xA57E52, 0xD4B283, 0x8C6840, 0, 16},
    {0xA89F88, 0xDDD6C2, 0x7C7462, 3, 4},  {0xC8AE7A, 0xEEDCAE, 0xA88C58, 5, 32}, {0x1E5A3C, 0x7FBF96, 0xDDEEDD, 3, 4},
    {0xC8C8C8, 0xFAFAFA, 0x9A9A9A, 3, 4},  {0x5C3A22, 0xB08058, 0xE0C8A8, 3, 4},  {0x5A5A5A, 0xC0BCB8, 0x202020, 5, 32},
    {0xB0B0A8, 0xE4E4DC, 0x909088, 0, 32}, {0xB4AC9A, 0xE2DCCC, 0x8C8474, 5, 16}, {0xD8C090, 0xF6EACC, 0xC0A070, 0, 4},
    {0xD8DCE8, 0xF8FAFF, 0xA8B4D0, 1, 16}, {0x7CA0D8, 0xC8DCF8, 0x5078C0, 0, 8},  {0xE0A0B8, 0xF8D8E4, 0xC87898, 0, 8},
    {0x503070, 0xA080C8, 0x301848, 4, 16}, {0xB05070, 0xF0C0D0, 0x508050, 5, 8},  {0x9A6A3A, 0xD4A46C, 0x6A4420, 5, 32},
    {0x4A2E18, 0x8A5E38, 0x2E1A0A, 2, 4},  {0x9C7440, 0xD8B078, 0x7A5428, 2, 4},  {0x7A4E26, 0xB88050, 0x5A3414, 2, 4},
};

// Blends each channel by itself and rounds it, so nothing carries into its neighbour. t must stay
// within 0 to 1 for a channel to stay within its 8 bits.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
  auto channel = [&](int shift) {
    const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    return static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

std::string Texture(int n) {
  const TextureRecipe& r = kTextures[n - 1];
  std::vector<uint32_t> palette(256);
  for (int i = 0; i < 256; ++i) {
    const double t = i / 255.0;
    // Entries 0 to 216 run from dark to light and 217 to 255 from light to the accent, so only the
    // highest noise values show the third colour.
    palette[i] = t < 0.85 ? Mix(r.dark, r.light, t / 0.85) : Mix(r.light, r.accent, (t - 0.85) / 0.15);
  }
  std::vector<uint8_t> pixels(128 * 128);
  // A seed of its own keeps textures with equal style and cells from sharing one noise field.
  const uint32_t seed = 7919u * static_cast<uint32_t>(n);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const double f = Fractal(x, y, r.cells, 4, seed);
      double v = f;
      switch (r.style) {
        case 1:  // fibres along the rows
          // The row is multiplied by 8 before the wrap, so the noise changes eight times faster
          // downward than across and stretches into horizontal streaks.
          v = 0.6 * Fractal(x, y * 8 % 128, r.cells, 3, seed + 11) + 0.4 * f;
          break;
        case 2: {  // rings of wood about a centre far to the left
          // The centre lies at x = -200, y = 64, with vertical distances squeezed to a quarter. A
          // ring comes every 6 pixels, and the noise shifts it by up to three rings.
          const double d = std::hypot(x + 200.0, (y - 64) * 0.25) / 6.0 + 3 * f;
          v = 0.5 + 0.5 * std::sin(d * 2 * 3.14159265358979) * 0.6 + 0.2 * f;
          break;
        }
        case 3:  // veins of marble
          // The sine repeats over the 128 pixels of the tile, so the veins join at its edges. The
          // power 0.3 lifts all but the values near zero, leaving narrow dark lines.
          v = std::pow(std::fabs(std::sin((x + y) * 3.14159265358979 / 64 + 6 * f)), 0.3) * 0.8 + 0.1 * f;
          break;
        case 4:  // a weave of threads
          // Squares of 4 x 4 pixels alternate between a ramp running down and one running across,
          // in steps of a third.
          v = 0.5 * f + 0.5 * (((x / 4 + y / 4) % 2 == 0) ? (y % 4) / 3.0 : (x % 4) / 3.0);
          break;
        case 5:  // speckles
          // About 7 pixels in 100 gain 0.3, which moves them toward the accent end of the palette.
          v = 0.7 * f + (Lattice(x, y, 128, seed + 5) > 0.93 ? 0.3 : 0.0);
          break;
        default:
          break;
      }
      pixels[static_cast<size_t>(y) * 128 + x] =
          static_cast<uint8_t>(std::clamp(static_cast<int>(v * 255.0), 0, 255));
    }
  return PackDib(128, 128, 8, palette, pixels);
}

}  // namespace

HMODULE RendererModule() {
  // The flag makes the first caller fill the module while callers on other threads wait, so each
  // bitmap is added once and the handle is not returned before the patterns are in.
  static std::once_flag once;
  std::call_once(once, [] {
    // Gray patterns: 48, 32, 16, 8, 4, 2 and 1 of 64 pixels ink, and a
    // checkerboard of 2 x 2 squares.
    constexpr int kInk[7] = {48, 32, 16, 8, 4, 2, 1};
    for (int i = 0; i < 7; ++i) AddModuleResource(Module(), kResourceBitmap, kFirstGrayPattern + i, Gray(kInk[i]));
    // The checkerboard takes 4308, not the number right after the grays, which end at 4306.
    AddModuleResource(Module(), kResourceBitmap, kFirstGrayPattern + 8,
                      TwoColour(Grid([](int x, int y) { return (x / 2 + y / 2) % 2 == 0; })));
    for (int n = 1; n <= 48; ++n) AddModuleResource(Module(), kResourceBitmap, kFirstFillPattern - 1 + n, FillPattern(n));
  });
  return Module();
}

HMODULE RendererModuleWithTextures() {
  static std::once_flag once;
  // The patterns go in first through RendererModule. The textures have a flag of their own, so
  // their noise is computed only once somebody asks for them.
  const HMODULE module = RendererModule();
  std::call_once(once, [module] {
    for (int n = 1; n <= 24; ++n) AddModuleResource(module, kResourceBitmap, kFirstTexture - 1 + n, Texture(n));
  });
  return module;
}

}  // namespace cf::render
