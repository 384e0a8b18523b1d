// Builders of new anchored pictures and shapes: the trees they build, the
// records they refuse, host texts made fit for XML, and the replacement of
// a text box's text.
#include <gtest/gtest.h>

#include "model/drawing/drawing_builders.h"
#include "model/drawing/drawing_elements.h"
#include "model/drawing/shape_reader.h"
#include "model/workbook/enum_tables.h"
#include "platform/win/text.h"
#include "tests/model/drawing/drawing_test_support.h"

using namespace cf::drawingtest;

namespace {

// The markers that Place describes, in the order column, column offset, row, row offset. Most
// expected trees contain them, so the two have to be changed together.
const std::string kMarkers =
    "<xdr:from><xdr:col>1</xdr:col><xdr:colOff>9525</xdr:colOff><xdr:row>2</xdr:row><xdr:rowOff>0</xdr:rowOff>"
    "</xdr:from><xdr:to><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>8</xdr:row><xdr:rowOff>19050"
    "</xdr:rowOff></xdr:to>";

// The style every shape gets, whatever its record says; pictures have none.
const std::string kStyle =
    "<xdr:style><a:lnRef idx=\"0\"><a:scrgbClr r=\"0\" g=\"0\" b=\"0\"/></a:lnRef><a:fillRef idx=\"0\"><a:scrgbClr "
    "r=\"0\" g=\"0\" b=\"0\"/></a:fillRef><a:effectRef idx=\"0\"><a:scrgbClr r=\"0\" g=\"0\" b=\"0\"/></a:effectRef>"
    "<a:fontRef idx=\"minor\"><a:schemeClr val=\"dk1\"/></a:fontRef></xdr:style>";

// A record the builders accept: a picture from B3 (+9525 EMU) to E9.
void Place(ShapeRecord& r, int32_t kind, const char16_t* preset) {
  // Sets only what each record needs; all other fields keep their defaults, which the tests below
  // rely on. Columns and rows count from 0, so column 1, row 2 is B3 and column 4, row 8 is E9.
  r.kind = kind;
  r.from = AnchorPoint{1, 9525, 2, 0};
  r.to = AnchorPoint{4, 0, 8, 19050};
  r.presetShape = ParsePresetShape(preset);
  r.x = 10;
  r.y = 20;
  r.cx = 300;
  r.cy = 400;
}

// The drawing with the anchor built from the record appended, as written.
std::string Built(const ShapeRecord& record) {
  // A refused record gives an empty text, which can't equal an expected tree, so the comparison
  // fails instead of passing by accident.
  auto d = LoadDrawing(WrapDrawing(""));
  if (!d || !d->root->AddTwoCellAnchor(u"xdr:twoCellAnchor", u"oneCell", record)) return {};
  return WriteBackDom(*d);
}

std::string Anchor(const std::string& object) {
  // The client data must follow the object: the tests read the object as item 0 of the anchor and
  // the client data as item 1.
  return WrapDrawing("<xdr:twoCellAnchor editAs=\"oneCell\">" + kMarkers + object +
                     "<xdr:clientData/></xdr:twoCellAnchor>");
}

// A shape with the plain properties the builders give every shape; one with
// a text body is a text box, and only that one is marked so.
std::string PlainShape(const std::string& spPrRest, const std::string& txBody = "") {
  // The mark depends on the text body alone, so a caller can't expect a text box without text or
  // the reverse.
  const std::string marked = txBody.empty() ? "<xdr:cNvSpPr/>" : "<xdr:cNvSpPr txBox=\"1\"/>";
  return Anchor(
      "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"0\"/>" + marked + "</xdr:nvSpPr><xdr:spPr>"
      "<a:xfrm flipH=\"0\" flipV=\"0\"><a:off x=\"10\" y=\"20\"/><a:ext cx=\"300\" cy=\"400\"/></a:xfrm>" +
      spPrRest + "</xdr:spPr>" + kStyle + txBody + "</xdr:sp>");
}

}  // namespace

// Checks the picture first as written XML and then as the tree in memory, since a tree may look
// right on paper and still consist of untyped nodes.
TEST(DrawingBuildersTest, Picture) {
  ShapeRecord r;
  Place(r, kShapeKindPicture, u"rect");
  r.rotation = 5400000;
  // A flip of -1 means not given, so the expected xfrm has no flipH, while the untouched flipV is
  // written as 0.
  r.flipH = -1;  // left out
  // Not a colour at all, yet the picture is built: for pictures the fill is neither checked nor
  // written. For a shape a bad colour refuses the record.
  r.fill.rgb = u"not used by pictures";
  // The ids 0 and rId0, the name and the description come from the builder; nothing in the record
  // sets them.
  const std::string expected = Anchor(
      "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"0\" name=\"図 0\" descr=\"NoName.jpg\"/><xdr:cNvPicPr>"
      "<a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:embed=\"rId0\"/>"
      "<a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:xfrm rot=\"5400000\" flipV=\"0\">"
      "<a:off x=\"10\" y=\"20\"/><a:ext cx=\"300\" cy=\"400\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/>"
      "</a:prstGeom></xdr:spPr></xdr:pic>");
  EXPECT_EQ(CompareXmlTrees(expected, Built(r)), "");

  // The tree is typed as a read one would be, so the records see it.
  auto anchor = BuildTwoCellAnchor(u"xdr:twoCellAnchor", u"oneCell", r);
  ASSERT_TRUE(anchor);
  ASSERT_TRUE(anchor->from && anchor->to);
  EXPECT_EQ(anchor->from->colValue, -1);  // the numeric copy is only filled by reading
  // The casts succeed only if the builder made the same classes that reading makes.
  auto* picture = dynamic_cast<CT_pic*>(anchor->GetItem(0));
  ASSERT_TRUE(picture && picture->blipFill && picture->blipFill->blip && picture->spPr && picture->spPr->xfrm);
  EXPECT_EQ(picture->blipFill->blip->embed.View(), u"rId0");
  EXPECT_EQ(DrawingObjectKind(anchor->GetItem(1)), 0);  // the client data
  ShapeRecordList records;
  // The builder writes id 0, so the test gives the picture an id of its own before the records are
  // read.
  picture->nvPicPr->cNvPr->id = cf::Bstr(u"5");
  ASSERT_EQ(AddAnchorRecords(*anchor, nullptr, records), 1);
  ASSERT_EQ(records.size(), 1u);
  // The points must match the record although the numeric copy was still -1 right after building.
  EXPECT_EQ(records[0]->from, r.from);
  EXPECT_EQ(records[0]->to, r.to);
  EXPECT_EQ(records[0]->rotation, 5400000);
  EXPECT_EQ(records[0]->cx, 300);
}

// Sets nearly every field to a value other than its default, so a property that is lost, swapped
// or written in the wrong place shows in the one comparison at the end.
TEST(DrawingBuildersTest, TextBoxWithEveryProperty) {
  ShapeRecord r;
  Place(r, kShapeKindShape, u"roundRect");
  // Four different numbers instead of Place's, so that a swapped position or extent would show.
  // The anchor's markers stay as Place set them.
  r.x = 1;
  r.y = 2;
  r.cx = 3;
  r.cy = 4;
  r.rotation = 5400000;
  r.flipH = 1;
  // Not given, so the expected tree has flipH but no flipV.
  r.flipV = -1;
  // A single adjust value is written under the name "adj", without a number.
  r.adjust[0] = 16667;
  r.fill.rgb = u"FF0000";
  r.line.width = 12700;
  r.line.compound = ParseCompoundLine(u"dbl");
  r.line.color.rgb = u"0000FF";
  r.line.dash = u"dash";
  r.line.headType = u"triangle";
  // The head gets a width and no length, the tail a length and no width. Only the given one may be
  // written, so the expected headEnd has no len and the tailEnd no w.
  r.line.headWidth = u"med";
  r.line.tailType = u"arrow";
  r.line.tailLength = u"lg";
  r.isTextBox = 1;
  r.textBody.vertical = ParseTextVertical(u"eaVert");
  r.textBody.anchor = ParseTextAnchor(u"ctr");
  TextRunRecord& run = r.textBody.defaultRun;
  // U+0001 and U+FFFE are not allowed in XML and are dropped, which leaves "Hello world".
  run.text = u"Hello\u0001 wor\uFFFEld";
  run.paragraphAlign = u"ctr";
  // In hundredths of a point, so 11 points. The end of the paragraph repeats the size but not the
  // bold, italic or underline.
  run.size = 1100;
  run.bold = 1;
  run.italic = 1;
  run.underline = u"sng";
  run.color.rgb = u"00FF00";
  // The numbers are pitch family and character set. For the pitch -1 means not given and is left
  // out below, while the 0 here is a real value and is written.
  run.latin = RunFontRecord{u"Arial", 34, 0};
  run.eastAsian = RunFontRecord{u"ＭＳ ゴシック", -1, -128};
  const std::string expected = Anchor(
      "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"0\"/><xdr:cNvSpPr txBox=\"1\"/></xdr:nvSpPr><xdr:spPr>"
      "<a:xfrm rot=\"5400000\" flipH=\"1\"><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/></a:xfrm>"
      "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 16667\"/></a:avLst></a:prstGeom>"
      "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill><a:ln w=\"12700\" cmpd=\"dbl\"><a:solidFill>"
      "<a:srgbClr val=\"0000FF\"/></a:solidFill><a:prstDash val=\"dash\"/><a:headEnd type=\"triangle\" w=\"med\"/>"
      "<a:tailEnd type=\"arrow\" len=\"lg\"/></a:ln></xdr:spPr>" +
      kStyle +
      "<xdr:txBody><a:bodyPr vert=\"eaVert\" wrap=\"square\" rtlCol=\"0\" anchor=\"ctr\"/><a:lstStyle/><a:p>"
      "<a:pPr algn=\"ctr\"/><a:r><a:rPr kumimoji=\"1\" lang=\"en-US\" altLang=\"ja-JP\" sz=\"1100\" b=\"1\" i=\"1\" "
      "u=\"sng\"><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill><a:latin typeface=\"Arial\" "
      "pitchFamily=\"34\" charset=\"0\"/><a:ea typeface=\"ＭＳ ゴシック\" charset=\"-128\"/></a:rPr>"
      "<a:t>Hello world</a:t></a:r><a:endParaRPr kumimoji=\"1\" lang=\"en-US\" altLang=\"ja-JP\" sz=\"1100\"/>"
      "</a:p></xdr:txBody></xdr:sp>");
  EXPECT_EQ(CompareXmlTrees(expected, Built(r)), "");
}

TEST(DrawingBuildersTest, DefaultsOfShapesAndTextBoxes) {
  // No fill, default line width and compound, no colours: the outline is the
  // first light scheme colour at half brightness.
  ShapeRecord plain;
  Place(plain, kShapeKindShape, u"rect");
  // An explicit no fill is written as a:noFill; with no fill fields set, the shape gets the lt1
  // colour, as the later cases here show.
  plain.noFill = 1;
  // The default width of 9525 EMU is three quarters of a point, at 12700 EMU to the point.
  EXPECT_EQ(CompareXmlTrees(PlainShape("<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/>"
                                       "<a:ln w=\"9525\" cmpd=\"sng\"><a:solidFill><a:schemeClr val=\"lt1\">"
                                       "<a:shade val=\"50000\"/></a:schemeClr></a:solidFill></a:ln>"),
                            Built(plain)),
            "");

  // A scheme fill colour colours the fill and the outline; no outline at all.
  ShapeRecord scheme;
  Place(scheme, kShapeKindShape, u"line");
  scheme.fill.schemeColor = ParseSchemeColor(u"accent2");
  // The outline element stays, with its default width and compound, and holds a:noFill in place of
  // a colour.
  scheme.line.noLine = 1;
  EXPECT_EQ(CompareXmlTrees(PlainShape("<a:prstGeom prst=\"line\"><a:avLst/></a:prstGeom><a:solidFill>"
                                       "<a:schemeClr val=\"accent2\"/></a:solidFill><a:ln w=\"9525\" cmpd=\"sng\">"
                                       "<a:noFill/></a:ln>"),
                            Built(scheme)),
            "");

  // Adjust values at positions 1 and 3, then at 1 and 2.
  const std::string line = "<a:solidFill><a:schemeClr val=\"lt1\"/></a:solidFill><a:ln w=\"9525\" cmpd=\"sng\">"
                           "<a:solidFill><a:schemeClr val=\"lt1\"><a:shade val=\"50000\"/></a:schemeClr>"
                           "</a:solidFill></a:ln>";
  ShapeRecord adjusted;
  Place(adjusted, kShapeKindShape, u"wedgeRectCallout");
  // The array counts from 0 and the written names from 1, so index 2 becomes "adj3". With position
  // 2 unset, the first value is called "adj".
  adjusted.adjust[0] = -20833;
  adjusted.adjust[2] = 5;
  EXPECT_EQ(CompareXmlTrees(PlainShape("<a:prstGeom prst=\"wedgeRectCallout\"><a:avLst><a:gd name=\"adj\" "
                                       "fmla=\"val -20833\"/><a:gd name=\"adj3\" fmla=\"val 5\"/></a:avLst>"
                                       "</a:prstGeom>" +
                                       line),
                            Built(adjusted)),
            "");
  // Once position 2 is set as well, the first value is called "adj1" instead of "adj".
  adjusted.adjust[1] = 7;
  // Takes position 3 away again; a value of 0 would be written as a guide of its own.
  adjusted.adjust[2] = kAdjustNotSet;
  EXPECT_EQ(CompareXmlTrees(PlainShape("<a:prstGeom prst=\"wedgeRectCallout\"><a:avLst><a:gd name=\"adj1\" "
                                       "fmla=\"val -20833\"/><a:gd name=\"adj2\" fmla=\"val 7\"/></a:avLst>"
                                       "</a:prstGeom>" +
                                       line),
                            Built(adjusted)),
            "");

  // A text box without alignment has no paragraph properties; without a
  // vertical text no vert, anchored at the top.
  ShapeRecord box;
  Place(box, kShapeKindShape, u"rect");
  box.isTextBox = 1;
  // A text box needs a font size from 100 to 400000, or the whole record is refused. The text is
  // left empty, and the run is still written with an empty a:t.
  box.textBody.defaultRun.size = 1100;
  EXPECT_EQ(CompareXmlTrees(PlainShape("<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>" + line,
                                       "<xdr:txBody><a:bodyPr wrap=\"square\" rtlCol=\"0\" anchor=\"t\"/><a:lstStyle/>"
                                       "<a:p><a:r><a:rPr kumimoji=\"1\" lang=\"en-US\" altLang=\"ja-JP\" "
                                       "sz=\"1100\"/><a:t></a:t></a:r><a:endParaRPr kumimoji=\"1\" lang=\"en-US\" "
                                       "altLang=\"ja-JP\" sz=\"1100\"/></a:p></xdr:txBody>"),
                            Built(box)),
            "");
}

// Builds one plain shape and one text box and reads both back, so the mark has to survive in both
// directions.
TEST(DrawingBuildersTest, OnlyATextBoxReadsBackAsOne) {
  for (const int32_t isTextBox : {0, 1}) {
    SCOPED_TRACE(isTextBox);
    ShapeRecord r;
    // The preset differs as well, but it is isTextBox that must decide the mark.
    Place(r, kShapeKindShape, isTextBox ? u"rect" : u"line");
    r.isTextBox = isTextBox;
    // Set in both rounds; it only matters for the text box, since a plain shape gets no text body.
    r.textBody.defaultRun.size = 1100;
    auto anchor = BuildTwoCellAnchor(u"xdr:twoCellAnchor", u"oneCell", r);
    ASSERT_TRUE(anchor);
    auto* shape = dynamic_cast<CT_sp*>(anchor->GetItem(0));
    ASSERT_TRUE(shape && shape->nvSpPr && shape->nvSpPr->cNvPr && shape->nvSpPr->cNvSpPr);
    // A plain shape must have no txBox attribute at all, not one with the value 0.
    EXPECT_EQ(shape->nvSpPr->cNvSpPr->txBox.IsNull(), isTextBox == 0);
    shape->nvSpPr->cNvPr->id = cf::Bstr(u"5");
    ShapeRecordList records;
    ASSERT_EQ(AddAnchorRecords(*anchor, nullptr, records), 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->isTextBox, isTextBox);
  }
}

// Each case starts from the record Place makes, which is accepted, and changes one thing, so a
// refusal can only come from that change. Limits are tested on both sides: columns end at 16383
// and rows at 1048575, counted from 0.
TEST(DrawingBuildersTest, RecordsThatWouldGiveAnInvalidPartAreRefused) {
  const struct {
    const char* what;
    // Lambdas without captures convert to this plain function pointer, so the table can hold one
    // change per row.
    void (*change)(ShapeRecord&);
    bool accepted;
  } cases[] = {
      {"as placed", [](ShapeRecord&) {}, true},
      {"kind 3", [](ShapeRecord& r) { r.kind = kShapeKindConnector; }, false},
      {"kind 0", [](ShapeRecord& r) { r.kind = 0; }, false},
      {"no to", [](ShapeRecord& r) { r.to = AnchorPoint(); }, false},
      {"negative column", [](ShapeRecord& r) { r.from.col = -1; }, false},
      {"column past XFD", [](ShapeRecord& r) { r.to.col = 16384; }, false},
      {"last column", [](ShapeRecord& r) { r.to.col = 16383; }, true},
      {"row past the sheet", [](ShapeRecord& r) { r.to.row = 1048576; }, false},
      {"last row", [](ShapeRecord& r) { r.to.row = 1048575; }, true},
      {"negative offset", [](ShapeRecord& r) { r.from.rowOffset = -1; }, false},
      {"negative extent", [](ShapeRecord& r) { r.cx = -1; }, false},
      {"negative position", [](ShapeRecord& r) { r.y = -5; }, false},
      {"flip 2", [](ShapeRecord& r) { r.flipV = 2; }, false},
      {"no preset", [](ShapeRecord& r) { r.presetShape = 0; }, false},
      {"preset beyond the table", [](ShapeRecord& r) { r.presetShape = 999; }, false},
      {"fill colour not hex", [](ShapeRecord& r) { r.fill.rgb = u"GG0000"; }, false},
      {"line colour too short", [](ShapeRecord& r) { r.line.color.rgb = u"FFF"; }, false},
      {"compound beyond the table", [](ShapeRecord& r) { r.line.compound = 99; }, false},
      {"scheme colour beyond the table", [](ShapeRecord& r) { r.fill.schemeColor = 18; }, false},
      {"font size 0 without text body", [](ShapeRecord& r) { r.textBody.defaultRun.size = 0; }, true},
      {"text box font size 0",
       [](ShapeRecord& r) {
         // The size is checked only for text boxes: the same 0 is accepted in the case before,
         // where no text body is written.
         r.isTextBox = 1;
         r.textBody.defaultRun.size = 0;
       },
       false},
      {"text box font size 99",
       [](ShapeRecord& r) {
         r.isTextBox = 1;
         r.textBody.defaultRun.size = 99;
       },
       false},
      {"text box font size 100",
       [](ShapeRecord& r) {
         // The smallest size taken, 1 point in hundredths of a point; 99 in the case above is
         // refused.
         r.isTextBox = 1;
         r.textBody.defaultRun.size = 100;
       },
       true},
      {"text box font size 4000 pt",
       [](ShapeRecord& r) {
         // The largest size taken: 400000 hundredths are 4000 points. One more is refused in the
         // next case.
         r.isTextBox = 1;
         r.textBody.defaultRun.size = 400000;
       },
       true},
      {"text box font size 400001",
       [](ShapeRecord& r) {
         r.isTextBox = 1;
         r.textBody.defaultRun.size = 400001;
       },
       false},
      {"vertical text beyond the table",
       [](ShapeRecord& r) {
         r.isTextBox = 1;
         // A valid size, so that the vertical text alone causes the refusal.
         r.textBody.defaultRun.size = 1100;
         r.textBody.vertical = 50;
       },
       false},
      {"run colour not hex",
       [](ShapeRecord& r) {
         r.isTextBox = 1;
         r.textBody.defaultRun.size = 1100;
         // Six characters, as a colour needs, but the last is no hex digit, so the length check
         // alone would not catch it.
         r.textBody.defaultRun.color.rgb = u"12345Z";
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShapeRecord r;
    Place(r, kShapeKindShape, u"rect");
    c.change(r);
    // The check and the builder must agree: a record that passes here is appended below, and one
    // that fails gives a null anchor.
    EXPECT_EQ(CheckShapeRecord(r), c.accepted);
    auto d = LoadDrawing(WrapDrawing(""));
    CT_twoCellAnchor* anchor = d->root->AddTwoCellAnchor(u"xdr:twoCellAnchor", u"oneCell", r);
    EXPECT_EQ(anchor != nullptr, c.accepted);
    // The drawing's list of items and its child entries both have to stay empty after a refusal,
    // as an entry in only one of them would leave the drawing inconsistent.
    EXPECT_EQ(d->root->GetItemCount(), c.accepted ? 1 : 0);
    EXPECT_EQ(d->root->IsDirty(), c.accepted);  // a refused record leaves the drawing as it was
    EXPECT_EQ(d->root->GetChildEntryCount(), c.accepted ? 1 : 0);
  }
}

// Code points that XML forbids are dropped, while a surrogate without its partner becomes U+FFFD,
// so the reader sees that a character was lost. Tab, line feed, carriage return, whole pairs and
// U+FFFD itself pass unchanged.
TEST(DrawingBuildersTest, HostTextsAreMadeFitForXml) {
  const struct {
    // Strings with a length of their own and not pointers, because one case has a NUL inside; its
    // length of 13 is given so that the text doesn't end there.
    std::u16string in;
    std::u16string out;
  } cases[] = {
      {u"plain", u"plain"},
      {u"tab\tline\ncr\r", u"tab\tline\ncr\r"},
      {std::u16string(u"nul\0bell\u0007esc\u001B", 13), u"nulbellesc"},
      {u"\uFFFE\uFFFFx\uFFFD", u"x\uFFFD"},
      {u"pair \U0001F607", u"pair \U0001F607"},
      {std::u16string(u"lone \xD83D high"), u"lone \uFFFD high"},
      {std::u16string(u"lone \xDE07 low"), u"lone \uFFFD low"},
      {std::u16string(u"swapped \xDE07\xD83D"), u"swapped \uFFFD\uFFFD"},
      {u"_x0001_ stays", u"_x0001_ stays"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(cf::U8(c.in));
    EXPECT_EQ(CleanHostText(c.in), c.out);
  }
}

// ------------------------------------------------------------ text of a text box

namespace {

// A shape with a text body around the given paragraph. The same function wraps both input and
// expected output, so a case only spells out what changes.
std::string TextBox(const std::string& paragraph) {
  return WrapAnchor("<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"S\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr/>"
                    "<xdr:txBody><a:bodyPr/><a:lstStyle/>" +
                    paragraph + "</xdr:txBody></xdr:sp>");
}

// Returns null when the first item is not a two-cell anchor or holds no shape. The body belongs to
// the drawing, so the drawing must outlive the pointer.
CT_txBody* Body(LoadedDrawing& d) {
  auto* anchor = dynamic_cast<CT_twoCellAnchor*>(d.root->GetItem(0));
  auto* shape = anchor ? dynamic_cast<CT_sp*>(anchor->GetItem(0)) : nullptr;
  return shape ? shape->txBody : nullptr;
}

}  // namespace

// The new text goes into the first run, which keeps its properties. The runs, breaks and fields
// that follow it directly are removed, up to the first other element. In the second case the
// break, the run B and the field go, and endParaRPr stays; in the fourth the run after endParaRPr
// stays too.
TEST(DrawingBuildersTest, SetFirstRunTextCases) {
  const struct {
    const char* what;
    std::string paragraph;
    std::u16string text;
    std::string expected;
  } cases[] = {
      {"a run without text element gets one", "<a:p><a:r><a:rPr b=\"1\"/></a:r><a:endParaRPr/></a:p>", u"v",
       "<a:p><a:r><a:rPr b=\"1\"/><a:t>v</a:t></a:r><a:endParaRPr/></a:p>"},
      {"breaks and fields among the runs go with them",
       "<a:p><a:r><a:rPr b=\"1\"/><a:t>A</a:t></a:r><a:br><a:rPr/></a:br><a:r><a:t>B</a:t></a:r>"
       "<a:fld id=\"{1}\" type=\"TxLink\"><a:t>F</a:t></a:fld><a:endParaRPr lang=\"en-US\"/></a:p>",
       u"v", "<a:p><a:r><a:rPr b=\"1\"/><a:t>v</a:t></a:r><a:endParaRPr lang=\"en-US\"/></a:p>"},
      {"a field right behind the first run goes too",
       "<a:p><a:r><a:t>A</a:t></a:r><a:fld id=\"{1}\"><a:t>F</a:t></a:fld></a:p>", u"v",
       "<a:p><a:r><a:t>v</a:t></a:r></a:p>"},
      {"runs after other content stay",
       "<a:p><a:r><a:t>A</a:t></a:r><a:endParaRPr/><a:r><a:t>late</a:t></a:r></a:p>", u"v",
       "<a:p><a:r><a:t>v</a:t></a:r><a:endParaRPr/><a:r><a:t>late</a:t></a:r></a:p>"},
      {"forbidden code points are dropped", "<a:p><a:r><a:t>A</a:t></a:r></a:p>",
       std::u16string(u"x\u0002y\xD800z"), "<a:p><a:r><a:t>xy\xEF\xBF\xBDz</a:t></a:r></a:p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = LoadDrawing(TextBox(c.paragraph));
    ASSERT_TRUE(d);
    CT_txBody* body = Body(*d);
    ASSERT_NE(body, nullptr);
    // The result is 1 in every case, also when the run had no text element and one had to be made.
    EXPECT_EQ(body->SetFirstRunText(c.text), 1);
    EXPECT_EQ(CompareXmlTrees(TextBox(c.expected), WriteBackDom(*d)), "");
    // A fresh copy gets the same change, because the first has already been written back through
    // the DOM. The second is written as text, and both ways must give the same tree.
    auto again = LoadDrawing(TextBox(c.paragraph));
    Body(*again)->SetFirstRunText(c.text);
    EXPECT_EQ(CompareXmlTrees(TextBox(c.expected), WriteBackText(*again)), "");
  }
}
