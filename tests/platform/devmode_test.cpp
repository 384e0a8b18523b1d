// Printer settings blocks: written field by field and read back; a block
// from outside is trusted only as far as its own size, its field bits and
// its length allow.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/devmode.h"

namespace cf::gdi {
namespace {

DevMode Sample() {
  DevMode m;
  m.deviceName = "Cellforge PDF";
  m.fields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_PRINTQUALITY | DM_COLOR |
             DM_DUPLEX | DM_FORMNAME;
  m.orientation = DMORIENT_LANDSCAPE;
  m.paperSize = 9;
  m.paperLength = 2970;
  m.paperWidth = 2100;
  m.copies = 3;
  m.printQuality = -4;
  m.color = 2;
  m.duplex = 3;
  m.formName = "A4";
  m.driverExtra = {1, 2, 3, 4, 5};
  return m;
}

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

TEST(DevModeBlock, RoundTripsFieldByFieldInItsByteLayout) {
  const std::vector<uint8_t> block = WriteDevMode(Sample());
  ASSERT_EQ(block.size(), 156u + 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data())), "Cellforge PDF");
  EXPECT_EQ(block[36] | (block[37] << 8), 156);  // its own size
  EXPECT_EQ(block[38] | (block[39] << 8), 5);    // the driver's extra bytes
  EXPECT_EQ(block[46] | (block[47] << 8), 9);    // the paper
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[70])), "A4");
  DevMode back;
  ASSERT_TRUE(ReadDevMode(block, back));
  EXPECT_EQ(back.deviceName, "Cellforge PDF");
  EXPECT_EQ(back.orientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(back.paperSize, 9);
  EXPECT_EQ(back.paperLength, 2970);
  EXPECT_EQ(back.paperWidth, 2100);
  EXPECT_EQ(back.copies, 3);
  EXPECT_EQ(back.duplex, 3);
  EXPECT_EQ(back.formName, "A4");
  EXPECT_EQ(back.driverExtra, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST(DevModeBlock, FieldsWithoutTheirBitKeepTheDefaults) {
  DevMode m = Sample();
  m.fields = DM_PAPERSIZE;
  DevMode back;
  ASSERT_TRUE(ReadDevMode(WriteDevMode(m), back));
  EXPECT_EQ(back.paperSize, 9);
  EXPECT_EQ(back.copies, 1);
  EXPECT_EQ(back.orientation, DMORIENT_PORTRAIT);
  EXPECT_TRUE(back.formName.empty());
}

TEST(DevModeBlock, AShortStructureReadsOnlyTheFieldsInsideIt) {
  std::vector<uint8_t> block = WriteDevMode(Sample());
  Put16(block, 36, 60);  // a structure of 60 bytes: copies (54) inside, quality (58) inside, colour (60) not
  Put16(block, 38, 0);
  DevMode back;
  ASSERT_TRUE(ReadDevMode(block, back));
  EXPECT_EQ(back.copies, 3);
  EXPECT_EQ(back.printQuality, -4);
  EXPECT_EQ(back.color, 0);
  EXPECT_TRUE(back.formName.empty());
  // The bytes behind its size are the driver's, not fields.
  EXPECT_TRUE(back.driverExtra.empty());
}

TEST(DevModeBlock, ExtraBytesAreBoundedByTheBlock) {
  std::vector<uint8_t> block = WriteDevMode(Sample());
  Put16(block, 38, 60000);  // says far more than the block holds
  DevMode back;
  ASSERT_TRUE(ReadDevMode(block, back));
  EXPECT_EQ(back.driverExtra.size(), 5u);
}

TEST(DevModeBlock, BadBlocksAreRefusedWithAReason) {
  std::string reason;
  DevMode back;
  EXPECT_FALSE(ReadDevMode(std::vector<uint8_t>(10, 0), back, &reason));
  EXPECT_FALSE(reason.empty());
  std::vector<uint8_t> block = WriteDevMode(Sample());
  Put16(block, 36, 8);  // smaller than its own fields
  EXPECT_FALSE(ReadDevMode(block, back, &reason));
  Put16(block, 36, 400);  // longer than the block
  EXPECT_FALSE(ReadDevMode(block, back, &reason));
  EXPECT_NE(reason.find("longer"), std::string::npos);
}

TEST(DevModeBlock, NamesAreCutNeverInsideACharacterAndUnterminatedOnesStayInTheirField) {
  DevMode m = Sample();
  m.deviceName = std::string(40, 'x');
  m.formName = "用紙用紙用紙用紙用紙用紙";  // 36 bytes of 3-byte characters
  const std::vector<uint8_t> block = WriteDevMode(m);
  DevMode back;
  ASSERT_TRUE(ReadDevMode(block, back));
  EXPECT_EQ(back.deviceName, std::string(31, 'x'));
  EXPECT_EQ(back.formName, "用紙用紙用紙用紙用紙");  // 30 bytes: the next character would not fit
  std::vector<uint8_t> unterminated = block;
  std::memset(unterminated.data(), 'y', 32);
  ASSERT_TRUE(ReadDevMode(unterminated, back));
  EXPECT_EQ(back.deviceName, std::string(31, 'y'));
  EXPECT_EQ(CutUtf8("あい", 4), "あ");
  EXPECT_EQ(CutUtf8("abc", 10), "abc");
}

}  // namespace
}  // namespace cf::gdi
