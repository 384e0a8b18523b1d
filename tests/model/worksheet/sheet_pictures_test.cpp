// The drawing's objects in points: a picture added at a cell with its size,
// its place read back over columns and rows of their own widths and
// heights, moved and resized, the aspect lock, and what is refused.
#include <gtest/gtest.h>

#include <fstream>

#include "model/worksheet/sheet.h"
#include "platform/win/text.h"
#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::OpenedBook;
using cf::test::WorksheetXml;

// Pixels per digit, used to turn column widths into pixels: column B's 21 characters are 21 * 7 =
// 147 pixels. Calls that place an object and read it back must be given the same value, or the
// positions will not agree.
constexpr int32_t kDigitWidth = 7;
// Places are read back in EMU, 914400 to the inch, which is 12700 per point and 9525 per pixel at
// 96 pixels to the inch.
constexpr int64_t kEmuPerPoint = 12700;

class SheetPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stream is a temporary, so it is closed at the end of this statement and the picture is
    // complete on disk before a test adds it.
    std::ofstream(m_scratch.File("dot.png"), std::ios::binary) << cf::test::SolidPng(4, 4, 0, 128, 0);
    // Column B is 21 characters wide (147 pixels), row 2 is 30 points.
    std::string xml = WorksheetXml("<row r=\"2\" ht=\"30\" customHeight=\"1\"/>");
    // The column records have to stand before sheetData, as the worksheet schema fixes the order
    // of these elements.
    xml.insert(xml.find("<sheetData>"), "<cols><col min=\"2\" max=\"2\" width=\"21\" customWidth=\"1\"/></cols>");
    ASSERT_TRUE(cf::test::WriteBook(m_scratch.File("in.xlsx"), {{"S", xml}}));
    ASSERT_TRUE(m_book.Open(m_scratch.File("in.xlsx")));
    m_sheet = m_book.Sheet("S");
    ASSERT_NE(m_sheet, nullptr);
  }
  std::u16string Dot() const { return cf::U16(m_scratch.File("dot.png")); }

  // Declared before the book so that it is destroyed after it, and the directory outlasts the book
  // opened from it.
  cf::test::ScratchDir m_scratch;
  OpenedBook m_book;
  CXlsxSheetData* m_sheet = nullptr;
};

TEST_F(SheetPictures, APictureLandsAtTheCellsCornerWithItsSizeInPoints) {
  EXPECT_EQ(m_sheet->GetObjectCount(), 0);
  ASSERT_EQ(m_sheet->AddPictureAt(2, 2, Dot(), 72, 36, kDigitWidth), 1);  // C3
  ASSERT_EQ(m_sheet->AddPictureAt(0, 0, Dot(), 10, 10, kDigitWidth), 1);
  ASSERT_EQ(m_sheet->GetObjectCount(), 2);
  CXlsxSheetData::ObjectPlace place;
  ASSERT_TRUE(m_sheet->GetObjectPlace(0, kDigitWidth, place));
  // A: 64 pixels, B: 147 pixels; row 1: 18 pixels (13.5 points), row 2: 40.
  EXPECT_EQ(place.left, (64 + 147) * 9525);
  // Row heights are in points and become pixels at 96/72: 13.5 points are 18 pixels and 30 points
  // are 40.
  EXPECT_EQ(place.top, (18 + 40) * 9525);
  EXPECT_EQ(place.width, 72 * kEmuPerPoint);
  EXPECT_EQ(place.height, 36 * kEmuPerPoint);
  EXPECT_TRUE(m_sheet->GetObjectAspectLocked(0));
  EXPECT_FALSE(m_sheet->GetObjectPlace(2, kDigitWidth, place));
}

TEST_F(SheetPictures, AnObjectIsMovedAndResizedAcrossCells) {
  ASSERT_EQ(m_sheet->AddPictureAt(0, 0, Dot(), 20, 20, kDigitWidth), 1);
  CXlsxSheetData::ObjectPlace place;
  ASSERT_TRUE(m_sheet->GetObjectPlace(0, kDigitWidth, place));
  place.left += 64 * 9525 + 10 * 9525;  // into B
  place.top += 18 * 9525 + 5 * 9525;    // into row 2
  // The right edge falls at 74 + 300 = 374 pixels. Columns A to D end at 64, 211, 275 and 339, so
  // it lies in E, the zero-based column 4 that openpyxl reports below.
  place.width = 300 * 9525;             // into E
  ASSERT_EQ(m_sheet->SetObjectPlace(0, kDigitWidth, place), 1);
  CXlsxSheetData::ObjectPlace back;
  ASSERT_TRUE(m_sheet->GetObjectPlace(0, kDigitWidth, back));
  EXPECT_EQ(back.left, place.left);
  EXPECT_EQ(back.top, place.top);
  EXPECT_EQ(back.width, place.width);
  EXPECT_EQ(back.height, place.height);
  // Off the sheet: nothing changes.
  CXlsxSheetData::ObjectPlace off = place;
  off.left = -1;
  // One EMU left of the sheet is enough for a refusal, and the place read back afterwards must
  // still be the earlier one.
  EXPECT_EQ(m_sheet->SetObjectPlace(0, kDigitWidth, off), 0);
  ASSERT_TRUE(m_sheet->GetObjectPlace(0, kDigitWidth, back));
  EXPECT_EQ(back.left, place.left);
  ASSERT_EQ(m_sheet->SetObjectAspectLocked(0, false), 1);
  EXPECT_FALSE(m_sheet->GetObjectAspectLocked(0));
  EXPECT_EQ(m_sheet->SetObjectAspectLocked(3, false), 0);
  const std::string out = m_scratch.File("out.xlsx");
  ASSERT_TRUE(m_book.SaveTo(out));
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
  // From B2 (10 and 5 pixels in) into E.
  EXPECT_EQ(cf::test::OpenpyxlRun(out,
                                  "a = ws._images[0].anchor\n"
                                  "print(a._from.col, a._from.row, a._from.colOff, a._from.rowOff, a.to.col)\n"),
            "1 1 95250 47625 4\n");
}

TEST_F(SheetPictures, AMissingPictureFileOrAPlaceOffTheSheetIsRefused) {
  CXlsxSheetData::DrawingAddError error = CXlsxSheetData::DrawingAddError::kNone;
  EXPECT_EQ(m_sheet->AddPictureAt(0, 0, cf::U16(m_scratch.File("none.png")), 10, 10, kDigitWidth, &error), 0);
  EXPECT_NE(error, CXlsxSheetData::DrawingAddError::kNone);
  EXPECT_EQ(m_sheet->AddPictureAt(-1, 0, Dot(), 10, 10, kDigitWidth), 0);
  EXPECT_EQ(m_sheet->AddPictureAt(0, 0, Dot(), -5, 10, kDigitWidth), 0);
  // None of the refused calls may leave an object behind, including the one that failed on the
  // missing file.
  EXPECT_EQ(m_sheet->GetObjectCount(), 0);
}

}  // namespace
