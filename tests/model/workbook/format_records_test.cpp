// The format value records: initial values, setters, field-by-field
// comparison whatever the padding holds, and deep copies.
#include "model/workbook/format_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace {

// Checks that format records start empty, compare by the meaning of their fields and own what they
// hold. A colour keeps its parts side by side, with a bit in setFlags for each part that was set,
// and the larger records embed colours, so their comparison relies on the colour's. The later
// tests build two records by different routes and expect them to be equal, then change one field
// to see that the comparison notices.
TEST(FormatRecords, NewRecordsAreEmpty) {
  const ColorRecord c;
  EXPECT_EQ(c.setFlags, 0u);
  const FontRecord f;
  EXPECT_TRUE(f.name.View().empty());
  EXPECT_EQ(f.size, 0.0);
  EXPECT_EQ(f.color.setFlags, 0u);
  const BorderLineRecord b;
  EXPECT_EQ(b.style, 0);
  EXPECT_EQ(b.color, ColorRecord());
  EXPECT_EQ(XfRecord(), XfRecord());
}

TEST(FormatRecords, SettingAPartSetsItsFlagOnly) {
  ColorRecord c;
  c.SetTheme(3);
  c.SetRgb(0x4F81BD);
  EXPECT_EQ(c.setFlags, ColorRecord::kTheme | ColorRecord::kRgb);
  EXPECT_EQ(c.theme, 3);
  // SetRgb takes no alpha and stores the colour as opaque, so 4F81BD becomes FF4F81BD.
  EXPECT_EQ(c.rgb, 0xFF4F81BDu);
  EXPECT_EQ(c.GetArgbText(), u"FF4F81BD");
  c.SetTint(-0.25);
  c.SetIndexed(64);
  c.SetAuto(1);
  // Five parts have been set by now, one bit each: 1 + 2 + 4 + 8 + 16 = 31.
  EXPECT_EQ(c.setFlags, 31u);
}

TEST(FormatRecords, EngineColoursEqualFileColours) {
  ColorRecord engine;
  engine.SetRgb(0x4F81BD);
  ColorRecord file;
  ASSERT_TRUE(file.SetArgbText(u"FF4F81BD"));
  EXPECT_EQ(engine, file);
  ColorRecord legacy;  // an rgb without alpha as some producers write it
  // An alpha of 00 counts as opaque, so this equals FF4F81BD. Other alpha values stay distinct, as
  // the 80 below shows.
  legacy.SetArgb(0x004F81BD);
  EXPECT_EQ(legacy, file);
  ColorRecord translucent;
  translucent.SetArgb(0x804F81BD);
  ColorRecord other;
  other.SetArgb(0x004F81BD);
  EXPECT_NE(translucent, other);
  ColorRecord six;
  // Six digits are read as a colour without alpha, and lower case is accepted.
  ASSERT_TRUE(six.SetArgbText(u"4f81bd"));
  EXPECT_EQ(six.rgb, 0xFF4F81BDu);
  EXPECT_FALSE(ColorRecord().SetArgbText(u"FF4F81BG"));
  ColorRecord red;
  red.SetRgb(0xFF0000);
  EXPECT_NE(red, engine);
}

TEST(FormatRecords, ComparisonIgnoresPadding) {
  // Two records with equal fields but different bytes in their padding.
  alignas(ColorRecord) unsigned char a[sizeof(ColorRecord)];
  alignas(ColorRecord) unsigned char b[sizeof(ColorRecord)];
  // The buffers get different bytes before the records are built in them, so a comparison of raw
  // memory could see 00 against A5 where no field lies.
  std::memset(a, 0x00, sizeof a);
  std::memset(b, 0xA5, sizeof b);
  auto* ca = new (a) ColorRecord();
  auto* cb = new (b) ColorRecord();
  ca->SetTint(0.5);
  cb->SetTint(0.5);
  EXPECT_EQ(*ca, *cb);
  // Records made by placement new are not destroyed with their buffers, so the destructors are
  // called by hand.
  ca->~ColorRecord();
  cb->~ColorRecord();

  FillRecord f1, f2;
  f1.patternType = f2.patternType = 2;
  f1.foreground.SetRgb(0x123456);
  f2.foreground.SetArgb(0xFF123456);
  EXPECT_EQ(f1, f2);
  f2.degree = 90;
  EXPECT_NE(f1, f2);
}

TEST(FormatRecords, FontCopiesOwnTheirName) {
  FontRecord a;
  a.name = cf::Bstr(u"Calibri");
  a.size = 11;
  FontRecord b = a;
  EXPECT_EQ(a, b);
  // Different pointers show that the copy has its own string, so the new name given to a below
  // can't reach b.
  EXPECT_NE(a.name.Get(), b.name.Get());
  a.name = cf::Bstr(u"Arial");
  EXPECT_EQ(b.name.View(), u"Calibri");
  EXPECT_NE(a, b);
}

TEST(FormatRecords, ClearIdsLeavesAlignmentAndProtection) {
  XfRecord x;
  x.numFmtId = 14;
  x.fontId = 2;
  x.fillId = 3;
  x.borderId = 4;
  x.xfId = 5;
  x.applyFlags = XfRecord::kApplyAlignment | XfRecord::kApplyFont;
  x.pivotButton = 1;
  x.quotePrefix = 1;
  x.alignment.horizontal = 3;
  x.alignment.wrapText = 1;
  x.locked = 1;
  x.hidden = 1;
  x.protection = 1;
  x.ClearIds();
  // Starts from a new record and sets only what must survive, so a leftover id, apply flag,
  // pivotButton or quotePrefix makes the comparison fail.
  XfRecord expected;
  expected.alignment.horizontal = 3;
  expected.alignment.wrapText = 1;
  expected.locked = expected.hidden = expected.protection = 1;
  EXPECT_EQ(x, expected);
  ValueTextRecord v1{164, cf::Bstr(u"0.00%")};
  ValueTextRecord v2{164, cf::Bstr(u"0.00%")};
  EXPECT_EQ(v1, v2);
  v2.text = cf::Bstr(u"0%");
  EXPECT_NE(v1, v2);
}

}  // namespace
