// The page store: records written field by field at the end of a temporary
// file and read back at their positions; lengths read from the file are
// bounded; the file goes with its store.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "render/document/page_store.h"

namespace cf::render {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

CellAttrInfo SampleAttr() {
  CellAttrInfo a;
  a.font = 3;
  a.numberFormat = 164;
  a.horizontal = 7;
  a.wrap = 1;
  a.vertical = 2;
  a.verticalText = 1;
  a.topStyle = 1;
  a.bottomStyle = -1;
  a.leftStyle = 5;
  a.rightStyle = 13;
  a.topColor = 0x0000FF;
  a.bottomColor = 0x01000012;
  a.leftColor = 0x123456;
  a.rightColor = -1;
  a.pattern = 17;
  a.patternColor = 0x00FF00;
  a.backColor = 0xFFFFFF;
  a.shrink = 1;
  a.merge = 1;
  a.diagonal = 3;
  a.diagonalStyle = 2;
  a.diagonalColor = 0x808080;
  a.indent = 4;
  a.rotation = 255;
  a.locked = 1;
  a.hidden = -2;
  return a;
}

TEST(PageStore, TheCellFormatIsSixtySixLittleEndianBytes) {
  const auto bytes = EncodeCellAttr(SampleAttr());
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[2] | (bytes[3] << 8), 164);
  EXPECT_EQ(bytes[4], 7);
  EXPECT_EQ(bytes[14], 0xFF);  // bottom style -1
  EXPECT_EQ(bytes[15], 0xFF);
  EXPECT_EQ(bytes[20], 0xFF);  // top colour, red in the low byte
  EXPECT_EQ(bytes[27], 0x01);  // the indexed-colour bit of the bottom colour
  EXPECT_EQ(bytes[36], 17);
  EXPECT_EQ(bytes[48], 1);
  EXPECT_EQ(bytes[60], 255);
  EXPECT_EQ(bytes[64], 0xFE);
  const CellAttrInfo back = DecodeCellAttr(bytes);
  EXPECT_EQ(EncodeCellAttr(back), bytes);
  EXPECT_EQ(back.rightColor, -1);
  EXPECT_EQ(back.hidden, -2);
}

TEST(PageStore, RecordsComeBackAtTheirPositions) {
  PageStore store;
  ASSERT_TRUE(store.Create());
  const std::string file = store.GetFileName();
  EXPECT_TRUE(Exists(file));
  const uint32_t attr = store.AppendCellAttr(SampleAttr());
  const uint32_t font = store.AppendFont(FontData{"ＭＳ Ｐゴシック", 11.5, 0x0000FF, 3, 2});
  const std::u16string runs = u"\x08x\x00\x01" u"12";
  const uint32_t cell = store.AppendCellStream(7, runs);
  const uint32_t empty = store.AppendCellStream(2, u"");
  const uint32_t box = store.AppendTextBoxStream(u"line\n");
  EXPECT_EQ(attr, 0u);
  EXPECT_EQ(font, kCellAttrBytes);
  FontData f;
  ASSERT_TRUE(store.ReadFont(font, f));
  EXPECT_EQ(f.name, "ＭＳ Ｐゴシック");
  EXPECT_EQ(f.size, 11.5);
  EXPECT_EQ(f.style, 3u);
  EXPECT_EQ(f.underline, 2u);
  uint32_t format = 0;
  std::u16string text;
  ASSERT_TRUE(store.ReadCellStream(cell, format, text));
  EXPECT_EQ(format, 7u);
  EXPECT_EQ(text, runs);
  ASSERT_TRUE(store.ReadCellStream(empty, format, text));
  EXPECT_EQ(format, 2u);
  EXPECT_TRUE(text.empty());
  ASSERT_TRUE(store.ReadTextBoxStream(box, text));
  EXPECT_EQ(text, u"line\n");
  // A record is changed in place.
  CellAttrInfo changed = SampleAttr();
  changed.bottomStyle = 2;
  ASSERT_TRUE(store.WriteCellAttr(attr, changed));
  CellAttrInfo read;
  ASSERT_TRUE(store.ReadCellAttr(attr, read));
  EXPECT_EQ(read.bottomStyle, 2);
  // Nothing is written past the end.
  EXPECT_FALSE(store.WriteCellAttr(store.End(), changed));
  store.Destroy();
  EXPECT_FALSE(Exists(file));
}

TEST(PageStore, LengthsFromTheFileAreBounded) {
  PageStore store;
  ASSERT_TRUE(store.Create());
  // A font record whose name length says four gigabytes.
  const uint8_t badFont[] = {0xFF, 0xFF, 0xFF, 0xFF, 'x'};
  const uint32_t at = store.AppendBytes(badFont);
  FontData font;
  EXPECT_FALSE(store.ReadFont(at, font));
  // A cell stream whose run length is past the limit, or odd.
  const uint8_t badCell[] = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  const uint32_t cell = store.AppendBytes(badCell);
  uint32_t format = 0;
  std::u16string runs;
  EXPECT_FALSE(store.ReadCellStream(cell, format, runs));
  const uint8_t oddCell[] = {1, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 'b'};
  EXPECT_FALSE(store.ReadCellStream(store.AppendBytes(oddCell), format, runs));
  // Records cut off by the end of the file.
  CellAttrInfo attr;
  EXPECT_FALSE(store.ReadCellAttr(store.End() - 10, attr));
  EXPECT_FALSE(store.ReadCellStream(0xFFFFFFF0u, format, runs));
  // A run stream over the limit is not written.
  EXPECT_EQ(store.AppendCellStream(0, std::u16string(kMaxRunStreamUnits + 1, u'a')), PageStore::kNoPosition);
  // A face name longer than a record holds is cut.
  const uint32_t longFont = store.AppendFont(FontData{std::string(400, 'f'), 9.0, 0, 0, 0});
  ASSERT_TRUE(store.ReadFont(longFont, font));
  EXPECT_EQ(font.name.size(), kMaxFaceNameBytes);
}

TEST(PageStore, NothingIsWrittenOrReadWithoutAFile) {
  PageStore store;
  EXPECT_FALSE(store.IsOpen());
  EXPECT_EQ(store.AppendCellAttr(CellAttrInfo()), PageStore::kNoPosition);
  CellAttrInfo attr;
  EXPECT_FALSE(store.ReadCellAttr(0, attr));
  std::u16string runs;
  EXPECT_FALSE(store.ReadTextBoxStream(0, runs));
  // A second Create starts a new file and deletes the first.
  ASSERT_TRUE(store.Create());
  const std::string first = store.GetFileName();
  ASSERT_TRUE(store.Create());
  EXPECT_FALSE(Exists(first));
  EXPECT_TRUE(Exists(store.GetFileName()));
}

}  // namespace
}  // namespace cf::render
