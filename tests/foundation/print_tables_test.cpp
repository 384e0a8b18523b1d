// The paper size table and the indexed palette.
#include "foundation/print_tables.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Sizes are tenths of a millimetre, with fractions cut, not rounded: number 9 is 210 by 297 mm, so
// 2100 by 2970, and the 4.125 inch width of number 20 is 1047.75, kept as 1047.
TEST(PaperSizes, TableAndNumbersOutside) {
  struct Size {
    int number;
    LONG width, height;
  } table[] = {{1, 2159, 2794},   {2, 2159, 2794},   {3, 2794, 4318},  {4, 4318, 2794},  {5, 2159, 3556},
               {6, 1397, 2159},   {7, 1841, 2667},   {8, 2970, 4200},  {9, 2100, 2970},  {10, 2100, 2970},
               {11, 1480, 2100},  {12, 2500, 3540},  {13, 1820, 2570}, {14, 2159, 3302}, {15, 2150, 2750},
               {16, 2540, 3556},  {17, 2794, 4318},  {18, 2159, 2794}, {19, 984, 2254},  {20, 1047, 2413},
               {21, 1143, 2635},  {22, 1206, 2794},  {23, 1270, 2921}, {24, 4318, 5588}, {25, 5588, 8636},
               {26, 8636, 11176}, {27, 1100, 2200},  {28, 1620, 2290}, {29, 3240, 4580}, {30, 2290, 3240},
               {31, 1140, 1620},  {32, 1140, 2290},  {33, 2500, 3530}, {34, 1760, 2500}, {35, 1760, 1250},
               {36, 1100, 2300},  {37, 984, 1905},   {38, 1714, 1651}, {39, 3778, 2794}, {40, 2159, 3048},
               {41, 2159, 3302},  {43, 1000, 1480},  {45, 2540, 2794}, {46, 3810, 2794}};
  for (const auto& s : table) {
    LONG w = 0, h = 0;
    EXPECT_TRUE(GetPaperSize(s.number, &w, &h)) << s.number;
    EXPECT_EQ(w, s.width) << s.number;
    EXPECT_EQ(h, s.height) << s.number;
  }
  // 42 and 44 are holes inside the table's range, so a check of the bounds alone would not reject
  // them. The 11 and 22 show that a refused number leaves the caller's values untouched.
  for (int number : {0, 42, 44, 47, 256, -1, INT_MIN, INT_MAX}) {
    LONG w = 11, h = 22;
    EXPECT_FALSE(GetPaperSize(number, &w, &h)) << number;
    EXPECT_EQ(w, 11);
    EXPECT_EQ(h, 22);
  }
  // Both outputs may be null, which lets a caller ask only whether a number is known.
  EXPECT_TRUE(GetPaperSize(9, nullptr, nullptr));
}

TEST(IndexedColors, PaletteAndFallbacks) {
  for (int i = 0; i < 8; ++i) EXPECT_EQ(GetIndexedColor(i), 0xFFFFFFu) << i;
  // COLORREF holds red in its low byte: 0x0000FF at 10 is red and 0xFF0000 at 12 is blue. Past 63,
  // only 65 gives white; the other indexes tried, negative ones included, give 0.
  struct {
    int index;
    COLORREF color;
  } cases[] = {{8, 0x000000},  {10, 0x0000FF}, {12, 0xFF0000}, {22, 0xC0C0C0}, {25, 0x663399},
               {38, 0x808000}, {40, 0xFFCC00}, {55, 0x969696}, {63, 0x333333}, {64, 0},
               {65, 0xFFFFFF}, {66, 0},        {-1, 0},        {INT_MIN, 0},   {INT_MAX, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetIndexedColor(c.index), c.color) << c.index;
}

}  // namespace
