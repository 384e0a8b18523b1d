// The canvas: its methods' settings and units, the records they make, the
// chains the view files them in, and the record stream read back, with
// damaged records and chains refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/com/bstr.h"
#include "render/view/xls_canvas.h"
#include "tests/render/view/picture_object.h"
#include "tests/render/document/view_fixture.h"
#include "tests/support/test_support.h"

namespace cf::test {
namespace {

using namespace cf::render;
using namespace cf::render::canvas_field;

// VT_EMPTY is how these tests pass an argument that was left out.
VARIANT Empty() {
  VARIANT v;
  VariantInit(&v);
  return v;
}
VARIANT L(LONG value) {
  VARIANT v = Empty();
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}
VARIANT D(double value) {
  VARIANT v = Empty();
  v.vt = VT_R8;
  v.dblVal = value;
  return v;
}
// VARIANT_TRUE is -1, not 1, which is why true shows up in the records as 0xFF in a byte field and
// as -1 in a 32-bit one.
VARIANT Flag(bool value) {
  VARIANT v = Empty();
  v.vt = VT_BOOL;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

// An owner with a scale mode of the test's choosing.
class CanvasOwner : public FakeViewOwner {
 public:
  // The tests change scaleMode between two canvas calls and expect the next figure to follow it,
  // so the canvas must ask for the mode anew and not keep the one from its creation.
  HRESULT GetScaleMode(LONG* mode) override {
    *mode = scaleMode;
    return S_OK;
  }
  HRESULT GetRowOffset(LONG* offset) override {
    *offset = rowOffset;
    return S_OK;
  }
  LONG scaleMode = 6;
  LONG rowOffset = 0;
};

// A view with one prepared page (the engine standing on B2) and a canvas.
struct CanvasFixture {
  CanvasFixture() {
    // The page has to be prepared before figures are drawn, since a canvas without a page refuses
    // them. The view and the canvas both receive the address of the owner member.
    EXPECT_TRUE(f.Prepare({{"Sheet1", SheetXml("", NumberRows(3, 3))}}));
    f.view->SetOwner(&owner);
    At(1, 1);
    canvas = CXlsCanvas::Create(f.view.get(), &owner);
  }
  // Detach runs in the destructor's body, while the view and the owner that the canvas was created
  // with still exist; the members are destroyed after it.
  ~CanvasFixture() { canvas->Detach(); }
  // Columns and rows count from 0 here, so At(1, 1) is B2.
  void At(int column, int row) { EXPECT_EQ(f.engine->Pos(column, row, -1, -1), S_OK); }
  const CSheetDocument& Sheet() { return *f.view->GetCurrentSheet(); }
  // Every record of the chain of anchor i.
  std::vector<CanvasRecord> Chain(int i) {
    // The const is cast away to reach the anchor list; nothing is changed here. The index must be
    // that of an existing anchor, below canvasAnchorCount.
    CSheetDocument& sheet = const_cast<CSheetDocument&>(Sheet());
    std::vector<CanvasRecord> records;
    CanvasChainReader reader(f.view->GetPageStore(), sheet.canvasAnchors.GetAt(i)->head);
    CanvasRecord r;
    while (reader.Next(r)) records.push_back(r);
    return records;
  }
  // This takes the last record of the newest anchor, which is the latest figure as long as the
  // engine has not gone back to an earlier cell. At least one anchor must exist, as a count of 0
  // would ask for anchor -1.
  CanvasRecord Last() {
    const std::vector<CanvasRecord> chain = Chain(Sheet().canvasAnchorCount - 1);
    return chain.empty() ? CanvasRecord() : chain.back();
  }

  ViewFixture f;
  CanvasOwner owner;
  ComPtr<CXlsCanvas> canvas;
};

TEST(Canvas, CoordinatesAndWeightsTakeTheControlsScaleUnit) {
  CanvasFixture c;
  c.owner.scaleMode = 2;  // points
  // Records hold hundredths of a millimetre: 72 points are one inch, 2540, and 36 points are 1270.
  ASSERT_EQ(c.canvas->MoveTo(72, 36, Empty()), S_OK);
  EXPECT_EQ(c.Last().I32(kX), 2540);
  EXPECT_EQ(c.Last().I32(kY), 1270);
  // The weight is cut to whole hundredths before it is multiplied: 0.75 * 2540 / 72 = 26.46
  // becomes 26, and 26 * 360 = 9360. Multiplying first would give 9525.
  ASSERT_EQ(c.canvas->LineTo(10, 10, Empty(), D(0.75), Empty(), Empty(), Empty()), S_OK);
  EXPECT_EQ(c.Last().I32(kLineWeight), 9360);  // 0.75 pt: 26 hundredths of a millimetre, times 360
  c.owner.scaleMode = 3;                       // pixels count as millimetres
  ASSERT_EQ(c.canvas->MoveTo(1, 1, Empty()), S_OK);
  EXPECT_EQ(c.Last().I32(kX), 100);
  c.owner.scaleMode = 6;
  ASSERT_EQ(c.canvas->LineTo(1, 1, Empty(), D(1), Empty(), Empty(), Empty()), S_OK);
  EXPECT_EQ(c.Last().I32(kLineWeight), 36000);

  // Values beyond 32 bits stop at the nearest limit and NaN becomes 0; converting such a double
  // directly to an integer is undefined in C++.
  EXPECT_EQ(ToHimetric(1e300, 6), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(ToHimetric(-1e300, 6), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(ToHimetric(std::nan(""), 6), 0);
  // A twip is 2540 / 1440 = 1.76 hundredths of a millimetre and the result is 1, so fractions are
  // cut off, not rounded.
  EXPECT_EQ(ToHimetric(1, 1), 1);    // a twip
  EXPECT_EQ(ToHimetric(1, 5), 2540);  // an inch
  EXPECT_EQ(ToHimetric(-1.5, 7), -1500);
}

TEST(Canvas, ArgumentsLeftOutOrMinusOneKeepTheSettings) {
  CanvasFixture c;
  ASSERT_EQ(c.canvas->TextRect(0, 0, 10, 10, Empty(), L(3), Empty(), Empty()), S_OK);
  EXPECT_EQ(c.Last().U8(kVertical), 2);  // stored as the value minus 1
  ASSERT_EQ(c.canvas->TextRect(0, 0, 10, 10, Empty(), Empty(), Empty(), Flag(true)), S_OK);
  EXPECT_EQ(c.Last().U8(kVertical), 2);
  EXPECT_EQ(c.Last().U8(kFit), 0xFF);

  ASSERT_EQ(c.canvas->FillColor(L(0xFF), Flag(true)), S_OK);
  EXPECT_EQ(c.Last().I32(kTranslucence), -1);
  // For the colour, -1 means keep. For the translucence it equals the stored true, so the later
  // call with false is what shows that an explicit value replaces the setting.
  ASSERT_EQ(c.canvas->FillColor(L(-1), L(-1)), S_OK);  // both kept
  EXPECT_EQ(c.Last().U32(kColor), 0xFFu);
  EXPECT_EQ(c.Last().I32(kTranslucence), -1);
  ASSERT_EQ(c.canvas->FillColor(Empty(), Flag(false)), S_OK);
  EXPECT_EQ(c.Last().I32(kTranslucence), 0);

  ASSERT_EQ(c.canvas->LineTo(1, 1, Empty(), Empty(), L(0x123456), Empty(), Empty()), S_OK);
  ASSERT_EQ(c.canvas->LineTo(2, 2, Empty(), Empty(), L(-1), Empty(), Empty()), S_OK);
  EXPECT_EQ(c.Last().U32(kLineFore), 0x123456u);
  EXPECT_EQ(c.Last().U32(kLineBack), 0xFFFFFFu);
  // Minus one is a usable angle and cannot double as the keep mark. The shape type and back colour
  // are left out and show their initial values, 5 and white.
  ASSERT_EQ(c.canvas->Shape(0, 0, 10, 10, Empty(), Empty(), Empty(), Empty(), Empty(), L(-1), Empty()), S_OK);
  EXPECT_EQ(c.Last().I32(kShapeAngle), -1);  // the angle is always taken
  EXPECT_EQ(c.Last().I32(kShapeType), 5);
  EXPECT_EQ(c.Last().I32(kShapeBack), 0xFFFFFF);

  // Initialize puts every setting back.
  c.canvas->Initialize();
  // The vertical setting had been 2 since the first call, so reading 0 here shows that Initialize
  // reached it.
  ASSERT_EQ(c.canvas->TextRect(0, 0, 10, 10, Empty(), Empty(), Empty(), Empty()), S_OK);
  EXPECT_EQ(c.Last().U8(kVertical), 0);
  EXPECT_EQ(c.Last().U8(kHorizontal), 20);

  // A wrong type gives its reader's number and makes no record.
  const int32_t before = c.Sheet().canvasAnchorCount;
  VARIANT text = Empty();
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"abc");
  // The top bit of 0xA0000000 makes the result a failed HRESULT, and the low part, 209, tells
  // which argument reader refused the string.
  EXPECT_EQ(c.canvas->FillPattern(text, Empty(), Empty()), static_cast<HRESULT>(0xA0000000u | 209));
  VariantClear(&text);
  EXPECT_EQ(c.Sheet().canvasAnchorCount, before);
}

TEST(Canvas, TextRecordsCarryTheFontAndTheirText) {
  CanvasFixture c;
  Bstr text(u"ab\ncd");
  VARIANT font = Empty();
  font.vt = VT_BSTR;
  font.bstrVal = SysAllocString(u"IPAGothic");
  ASSERT_EQ(c.canvas->TextOut(1, 2, text.Get(), font, D(12), L(1), L(0), L(0xFF)), S_OK);
  VariantClear(&font);
  CanvasRecord out = c.Last();
  ASSERT_EQ(out.Type(), kCanvasTextOut);
  const std::u16string tagged = out.TaggedText();
  EXPECT_EQ(out.Length(), tagged.size() * 2 + 104);  // two bytes beyond the text and the fixed part
  EXPECT_EQ(tagged.substr(0, 10), std::u16string(u"\x08IPAGothic"));
  // The tagged text of TextOut includes the closing 0, hence six characters for a text of five.
  // The line feed inside the text is kept as it is.
  EXPECT_EQ(tagged.substr(tagged.size() - 6), std::u16string(u"ab\ncd") + u'\0');

  // TextOut2 keeps its own font and ends right after the text's 0.
  ASSERT_EQ(c.canvas->TextOut2(text.Get(), Empty(), Empty(), Empty(), Empty(), Empty()), S_OK);
  out = c.Last();
  ASSERT_EQ(out.Type(), kCanvasTextOut2);
  EXPECT_EQ(out.TaggedText().substr(0, 9), std::u16string(u"\x08ＭＳ Ｐゴシック"));
  // Here the closing 0 is not part of the tagged text, whose last character is the d, but the
  // record length still counts its two bytes.
  EXPECT_EQ(out.Length(), kTextOut2Text + out.TaggedText().size() * 2 + 2);
  EXPECT_EQ(out.TaggedText().back(), u'd');
}

TEST(Canvas, FiguresAtOneCellFormOneChainAndEveryPictureItsOwn) {
  CanvasFixture c;
  c.canvas->MoveTo(0, 0, Empty());
  c.canvas->LineTo(5, 5, Empty(), Empty(), Empty(), Empty(), Empty());
  c.At(2, 2);
  c.canvas->MoveTo(1, 1, Empty());
  // Going back to the first cell must find its existing anchor again and append there. The LineTo
  // becomes the third record of chain 0, and no third anchor appears.
  c.At(1, 1);
  c.canvas->LineTo(9, 9, Empty(), Empty(), Empty(), Empty(), Empty());
  ASSERT_EQ(c.Sheet().canvasAnchorCount, 2);
  const std::vector<CanvasRecord> first = c.Chain(0);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].Type(), kCanvasMoveTo);
  EXPECT_EQ(first[2].I32(kX), 900);
  EXPECT_EQ(c.Chain(1).size(), 1u);

  // A picture 96 x 48 pixels (25.4 x 12.7 mm) drawn 12.7 mm wide keeps its proportions.
  ComPtr<PictureObject> object = ComPtr<PictureObject>::Attach(new PictureObject(SolidPicture(96, 48, 0, 0, 255)));
  // The cell already has an anchor, yet the picture gets a new one. The height is left out and
  // follows from the width: 1270 * 48 / 96 = 635. Repeat counts of -1 leave the initial value, 1.
  ASSERT_EQ(c.canvas->Draw(object.Get(), D(1), D(2), D(12.7), Empty(), Flag(true), L(-1), L(-1)), S_OK);
  // With no size given the picture keeps its own, 2540 hundredths of a millimetre wide, and the
  // last two arguments are the repeats across and down.
  ASSERT_EQ(c.canvas->Draw(object.Get(), Empty(), Empty(), Empty(), Empty(), Empty(), L(2), L(3)), S_OK);
  ASSERT_EQ(c.Sheet().canvasAnchorCount, 4);
  const std::vector<CanvasRecord> picture = c.Chain(2);
  ASSERT_EQ(picture.size(), 1u);
  EXPECT_EQ(picture[0].I32(kWidth), 1270);
  EXPECT_EQ(picture[0].I32(kHeight), 635);
  EXPECT_EQ(picture[0].I32(kX), 100);
  EXPECT_NE(picture[0].U8(kBottom), 0);
  EXPECT_EQ(picture[0].I32(kRepeatX), 1);
  EXPECT_EQ(picture[0].I32(kRepeatY), 1);
  EXPECT_EQ(picture[0].U32(kPicture), 0u);  // no pointer is kept in the record
  ASSERT_NE(picture[0].Picture(), nullptr);
  LONG width = 0;
  picture[0].Picture()->get_Width(&width);
  EXPECT_EQ(width, 2540);
  const std::vector<CanvasRecord> tiled = c.Chain(3);
  ASSERT_EQ(tiled.size(), 1u);
  EXPECT_EQ(tiled[0].I32(kWidth), 2540);
  EXPECT_EQ(tiled[0].I32(kRepeatY), 3);
  int32_t count = 0;
  c.f.view->GetCanvasCount(&count);
  // The count is of records, not of anchors: three in the first chain, one in the second and two
  // pictures make 6, while there are 4 anchors.
  EXPECT_EQ(count, 6);

  // Objects that lead to no picture are refused.
  EXPECT_EQ(c.canvas->Draw(nullptr, Empty(), Empty(), Empty(), Empty(), Empty(), Empty(), Empty()),
            static_cast<HRESULT>(0xA0000000u | 215));
  ComPtr<PictureObject> none = ComPtr<PictureObject>::Attach(new PictureObject(nullptr));
  EXPECT_EQ(c.canvas->Draw(none.Get(), Empty(), Empty(), Empty(), Empty(), Empty(), Empty(), Empty()),
            static_cast<HRESULT>(0xA0000000u | 215));
}

TEST(Canvas, FiguresBeforeAnyPageAreRefused) {
  ViewFixture f;
  CanvasOwner owner;
  ComPtr<CXlsCanvas> canvas = CXlsCanvas::Create(f.view.get(), &owner);
  // Placing the engine on a cell is not enough; without a prepared page there is no sheet to file
  // the record in.
  f.engine->Pos(1, 1, -1, -1);
  EXPECT_EQ(canvas->MoveTo(1, 1, Empty()), static_cast<HRESULT>(0xA0000000u | 3));
  // Starting from -1 shows that GetCanvasCount really writes the 0.
  int32_t count = -1;
  f.view->GetCanvasCount(&count);
  EXPECT_EQ(count, 0);
  canvas->Detach();
}

TEST(Canvas, TheRowOffsetMovesTheAnchorCell) {
  CanvasFixture c;
  c.owner.rowOffset = 40;
  c.canvas->MoveTo(1, 1, Empty());
  EXPECT_EQ(c.Sheet().canvasAnchors.GetCount() > 0, true);
  CSheetDocument& sheet = const_cast<CSheetDocument&>(c.Sheet());
  // The owner's offset is added to the engine's row, 1 + 40 = 41, while the column stays as it
  // was.
  EXPECT_EQ(sheet.canvasAnchors.GetAt(0)->row, 41);
  EXPECT_EQ(sheet.canvasAnchors.GetAt(0)->column, 1);
}

// ---------------------------------------------------------------------------
// The record stream on its own

struct StoreFixture {
  StoreFixture() { EXPECT_TRUE(store.Create()); }
  ~StoreFixture() { store.Destroy(); }
  PageStore store;
};

CanvasRecord Filled(uint8_t type, uint32_t textBytes = 0) {
  CanvasRecord r = CanvasRecord::Make(type, textBytes);
  // The fill depends on both offset and type, so a shifted byte or a record of the wrong type
  // shows up in the comparison. The header is left alone because Make has set the type and length
  // there.
  for (size_t i = kCanvasHeaderBytes; i < r.Length(); ++i) r.SetU8(i, static_cast<uint8_t>(i * 7 + type));
  if (type == kCanvasTextOut || type == kCanvasTextOut2) {
    // The text length has to be set after the fill, which has just overwritten it, and must agree
    // with the record's size or the write is refused.
    r.SetU32(type == kCanvasTextOut ? kTextOutLength : kTextOut2Length, textBytes);
    r.SetTaggedText(std::u16string(textBytes / 2, u'x'));
  }
  if (type == kCanvasPicture) r.SetU32(kPictureData, 0);
  return r;
}

TEST(CanvasRecords, EveryRecordTypeComesBackAsWritten) {
  StoreFixture s;
  // kNoPosition asks the first write to start a chain. The write puts the position of the new head
  // into the variable, and later writes append to that chain.
  uint32_t chain = PageStore::kNoPosition;
  std::vector<CanvasRecord> written;
  for (uint8_t type = 1; type <= 11; ++type) {
    const uint32_t text = (type == kCanvasTextOut || type == kCanvasTextOut2) ? 40 : 0;
    CanvasRecord r = Filled(type, text);
    if (type == kCanvasPicture) r.SetPicture(SolidPicture(4, 4, 255, 0, 0));
    ASSERT_TRUE(WriteCanvasRecord(s.store, r, chain)) << int(type);
    written.push_back(r);
  }
  CanvasChainReader reader(s.store, chain);
  CanvasRecord r;
  for (const CanvasRecord& w : written) {
    ASSERT_TRUE(reader.Next(r)) << int(w.Type());
    EXPECT_EQ(r.Type(), w.Type());
    EXPECT_EQ(r.Length(), w.Length());
    // The header's next field and the picture's data position are the store's.
    for (size_t i = kCanvasHeaderBytes; i < r.Length(); ++i) {
      if (r.Type() == kCanvasPicture && i >= kPictureData && i < kPictureData + 4) continue;
      // From kPicture on the bytes are not compared; the picture is checked through its interface
      // instead, where 4 pixels at 96 to the inch give a width of 105.
      if (r.Type() == kCanvasPicture && i >= kPicture) continue;
      ASSERT_EQ(r.U8(i), w.U8(i)) << int(w.Type()) << " at " << i;
    }
    if (r.Type() == kCanvasPicture) {
      ASSERT_NE(r.Picture(), nullptr);
      LONG width = 0;
      r.Picture()->get_Width(&width);
      EXPECT_EQ(width, 4 * 2540 / 96);
    }
  }
  EXPECT_FALSE(reader.Next(r));

  // Reading from a chain head gives the chain's first record.
  uint32_t position = chain;
  ASSERT_TRUE(ReadCanvasRecord(s.store, position, r));
  EXPECT_EQ(r.Type(), kCanvasPicture);
  // The read also moves the position on to the following record, and ten more are waiting in this
  // chain.
  EXPECT_NE(position, kCanvasEnd);
}

TEST(CanvasRecords, MalformedRecordsAreRefusedAndNeitherWrittenNorRead) {
  StoreFixture s;
  uint32_t chain = PageStore::kNoPosition;
  ASSERT_TRUE(WriteCanvasRecord(s.store, Filled(kCanvasMoveTo), chain));
  uint32_t first = 0;
  {
    uint32_t p = chain;
    CanvasRecord r;
    ASSERT_TRUE(ReadCanvasRecord(s.store, p, r));
    // In a fresh chain the first record lies directly behind the head, which lets the cases below
    // patch its bytes by position.
    first = chain + kCanvasHeadBytes;
  }
  // The helper overwrites bytes of the stored record, tries to read it and puts the old bytes
  // back, so every case starts from an intact record. It returns whether the damaged record was
  // accepted.
  const auto patched = [&](size_t offset, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> saved(bytes.size());
    EXPECT_TRUE(s.store.ReadBytes(first + static_cast<uint32_t>(offset), saved));
    EXPECT_TRUE(s.store.WriteBytes(first + static_cast<uint32_t>(offset), bytes));
    uint32_t p = first;
    CanvasRecord r;
    const bool read = ReadCanvasRecord(s.store, p, r);
    EXPECT_TRUE(s.store.WriteBytes(first + static_cast<uint32_t>(offset), saved));
    return read;
  };
  struct Case {
    const char* name;
    size_t offset;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a length below 13", 5, {12, 0, 0, 0}},
      {"a length beyond the store", 5, {0, 0, 0, 1}},
      {"a length of another type", 5, {37, 0, 0, 0}},
      {"a type beyond 11", 0, {12}},
      {"a head inside a chain", 0, {0}},
  };
  for (const Case& c : cases) EXPECT_FALSE(patched(c.offset, c.bytes)) << c.name;
  // Writing the type that is already there must still read well, which shows that the refusals
  // above come from the damage and not from the patching.
  EXPECT_TRUE(patched(0, {kCanvasMoveTo}));

  // Text records whose length does not fit their text.
  CanvasRecord text = Filled(kCanvasTextOut2, 20);
  // The record has room for 20 bytes of text: 21 is no whole number of two-byte characters, and 24
  // reaches past the room.
  text.SetU32(kTextOut2Length, 21);
  EXPECT_FALSE(WriteCanvasRecord(s.store, text, chain));
  text.SetU32(kTextOut2Length, 24);
  EXPECT_FALSE(WriteCanvasRecord(s.store, text, chain));
  EXPECT_FALSE(WriteCanvasRecord(s.store, CanvasRecord(), chain));
  // A chain is named by the position of its head, so the position of an ordinary record is refused
  // as a place to append to.
  uint32_t notHead = first;
  EXPECT_FALSE(WriteCanvasRecord(s.store, Filled(kCanvasFillColor), notHead));

  // Positions past the store's end.
  uint32_t past = s.store.End() + 100;
  CanvasRecord r;
  EXPECT_FALSE(ReadCanvasRecord(s.store, past, r));
}

TEST(CanvasRecords, AChainThatLoopsBackEnds) {
  StoreFixture s;
  uint32_t chain = PageStore::kNoPosition;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(WriteCanvasRecord(s.store, Filled(kCanvasMoveTo), chain));
  // The last record's next field points back at the first record.
  const uint32_t first = chain + kCanvasHeadBytes;
  // A MoveTo record is 21 bytes long and the three lie one behind the other, so the last starts 42
  // bytes after the first. Its next field sits one byte in, after the type, and is written low
  // byte first.
  const uint32_t last = first + 2 * 21;
  const uint8_t back[4] = {static_cast<uint8_t>(first), static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first >> 16),
                           static_cast<uint8_t>(first >> 24)};
  ASSERT_TRUE(s.store.WriteBytes(last + 1, back));
  CanvasChainReader reader(s.store, chain);
  CanvasRecord r;
  int steps = 0;
  while (reader.Next(r) && steps < 100000) ++steps;
  // The cap of 100000 steps keeps the test from hanging. The reader itself has to stop sooner,
  // within as many steps as the store has room for heads.
  EXPECT_LE(steps, static_cast<int>(s.store.End() / kCanvasHeadBytes));
}

}  // namespace
}  // namespace cf::test
