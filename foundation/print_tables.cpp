// The paper size table (by paper number) and the indexed palette.
#include "foundation/print_tables.h"

namespace {

// Answers two lookups from constant tables: a paper number gives a width and height, an index
// gives a colour. The number is the array position in both, so rows may not be inserted, dropped
// or reordered, and the lookups check the range before they touch a table. No state is kept
// between calls.
struct PaperSize {
  LONG width, height;  // 0.1 mm; 0 for a number not in the table
};

// Indexed by the paper number; 0, 42 and 44 are not in the table.
constexpr PaperSize kPaperSizes[] = {
    {0, 0},         {2159, 2794}, {2159, 2794}, {2794, 4318}, {4318, 2794}, {2159, 3556}, {1397, 2159},
    {1841, 2667},   {2970, 4200}, {2100, 2970}, {2100, 2970}, {1480, 2100}, {2500, 3540}, {1820, 2570},
    {2159, 3302},   {2150, 2750}, {2540, 3556}, {2794, 4318}, {2159, 2794}, {984, 2254},  {1047, 2413},
    {1143, 2635},   {1206, 2794}, {1270, 2921}, {4318, 5588}, {5588, 8636}, {8636, 11176}, {1100, 2200},
    {1620, 2290},   {3240, 4580}, {2290, 3240}, {1140, 1620}, {1140, 2290}, {2500, 3530}, {1760, 2500},
    {1760, 1250},   {1100, 2300}, {984, 1905},  {1714, 1651}, {3778, 2794}, {2159, 3048}, {2159, 3302},
    {0, 0},         {1000, 1480}, {0, 0},       {2540, 2794}, {3810, 2794},
};
// Pins the last paper number at 46; a lost or extra row would shift the numbers after it.
static_assert(sizeof kPaperSizes / sizeof kPaperSizes[0] == 47);

constexpr COLORREF kPalette[64] = {
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,  //
    0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00,  //
    0x000080, 0x008000, 0x800000, 0x008080, 0x800080, 0x808000, 0xC0C0C0, 0x808080,  //
    0xFF9999, 0x663399, 0xCCFFFF, 0xFFFFCC, 0x660066, 0x8080FF, 0xCC6600, 0xFFCCCC,  //
    0x800000, 0xFF00FF, 0x00FFFF, 0xFFFF00, 0x800080, 0x000080, 0x808000, 0xFF0000,  //
    0xFFCC00, 0xFFFFCC, 0xCCFFCC, 0x99FFFF, 0xFFCC99, 0xCC99FF, 0xFF99CC, 0x99CCFF,  //
    0xFF6633, 0xCCCC33, 0x00CC99, 0x00CCFF, 0x0099FF, 0x0066FF, 0x996666, 0x969696,  //
    0x663300, 0x669933, 0x003300, 0x003333, 0x003399, 0x663399, 0x993333, 0x333333,  //
};

}  // namespace

// Paper 9 gives 2100 and 2970, that is 210 by 297 mm. Either output pointer may be null and is
// then skipped.
bool GetPaperSize(int paper, LONG* width, LONG* height) {
  constexpr int kCount = sizeof kPaperSizes / sizeof kPaperSizes[0];
  if (paper <= 0 || paper >= kCount || kPaperSizes[paper].width == 0) return false;
  if (width) *width = kPaperSizes[paper].width;
  if (height) *height = kPaperSizes[paper].height;
  return true;
}

// Index 64 lies past the palette and is not 65, so it gives 0; negative numbers do too.
COLORREF GetIndexedColor(int index) {
  if (index >= 0 && index < 64) return kPalette[index];
  return index == 65 ? 0xFFFFFF : 0;
}
