// Text body elements and the run classes (also read by the shared strings),
// the fill, line and colour elements, and the replacement of a text box's text.
#include <gtest/gtest.h>

#include "foundation/pull_parser.h"
#include "model/drawing/drawing_elements.h"
#include "platform/win/text.h"
#include "tests/model/drawing/drawing_test_support.h"

using namespace cf::drawingtest;

namespace {

// Checks that text bodies, runs, fills, lines, colours and style references are read into typed
// members, and that the tree is written back the same or with the edit made. The drawing tests
// wrap a fragment in a drawing of one shape, load it and reach the parts through FirstShape and
// ItemAs; many end in ExpectWrittenAs. Children without a typed member stay in place as untyped
// entries, which the EntryNames checks and the round trips show. Two further tests read a run on
// its own, from a DOM node and from the pull parser. Pointers into a tree are good only while its
// LoadedDrawing lives.
std::string Shape(const std::string& spPr, const std::string& txBody) {
  return WrapAnchor("<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"S\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr>" + spPr +
                    "</xdr:spPr>" + txBody + "</xdr:sp>");
}

// The DOM and the text writer both give back `expected`.
void ExpectWrittenAs(const std::string& xml, const std::string& expected) {
  // Each writer gets a freshly loaded tree, so nothing the DOM write-back does can show in the
  // text writer's result. A failed ASSERT_TRUE leaves this helper only, and the calling test goes
  // on.
  auto a = LoadDrawing(xml);
  ASSERT_TRUE(a);
  EXPECT_EQ(CompareXmlTrees(expected, WriteBackDom(*a)), "");
  auto b = LoadDrawing(xml);
  ASSERT_TRUE(b);
  EXPECT_EQ(CompareXmlTrees(expected, WriteBackText(*b)), "");
}

// The first paragraph mixes typed and untyped children: a:cs stands between a:latin and a:ea, so a
// writer that put the typed fonts first would change the order and fail the comparison. The second
// paragraph has a run without properties.
const std::string kTwoParagraphs =
    "<xdr:txBody><a:bodyPr wrap=\"square\" rtlCol=\"0\" anchor=\"t\"><a:normAutofit/></a:bodyPr><a:lstStyle/>"
    "<a:p><a:r><a:rPr lang=\"ja-JP\" altLang=\"en-US\" sz=\"1100\" b=\"1\"><a:latin typeface=\"Meiryo\"/>"
    "<a:cs typeface=\"Arial\"/><a:ea typeface=\"MS Mincho\"/></a:rPr><a:t>ABC</a:t></a:r>"
    "<a:r><a:rPr lang=\"en-US\"/><a:t>DEF</a:t></a:r><a:endParaRPr lang=\"en-US\"/></a:p>"
    "<a:p><a:r><a:t>0</a:t></a:r></a:p></xdr:txBody>";

}  // namespace

// ------------------------------------------------------------ text bodies

TEST(DrawingTextTest, BodyParagraphsRunsAndProperties) {
  auto d = LoadDrawing(Shape("", kTwoParagraphs));
  // FirstShape takes a null drawing, so a failed load ends at the assertion below and not in a
  // crash.
  CT_sp* shape = FirstShape(d.get());
  ASSERT_TRUE(shape && shape->txBody && shape->txBody->bodyPr && shape->txBody->lstStyle);
  const CT_bodyPr& body = *shape->txBody->bodyPr;
  // Attribute values are compared as the text that was read, so rtlCol is "0" and not a boolean.
  EXPECT_EQ(body.wrap.View(), u"square");
  EXPECT_EQ(body.rtlCol.View(), u"0");
  EXPECT_EQ(body.anchor.View(), u"t");
  EXPECT_EQ(EntryNames(body), (std::vector<std::string>{"a:normAutofit"}));  // carried untyped

  // Only the two paragraphs count as items. The body properties and the list style are reached
  // through members of their own.
  ASSERT_EQ(shape->txBody->GetItemCount(), 2);
  auto* first = ItemAs<CT_p>(shape->txBody, 0);
  ASSERT_TRUE(first);
  // The two runs and the end properties share one item list. The end properties have the same
  // class as a run's properties, so the element name tells them apart.
  ASSERT_EQ(first->GetItemCount(), 3);
  auto* abc = ItemAs<CT_r>(first, 0);
  auto* def = ItemAs<CT_r>(first, 1);
  auto* end = ItemAs<CT_rPr>(first, 2);
  ASSERT_TRUE(abc && def && end && abc->rPr);
  EXPECT_EQ(end->GetNameText(), u"a:endParaRPr");
  EXPECT_EQ(abc->GetRunText(), u"ABC");
  EXPECT_EQ(def->GetRunText(), u"DEF");

  const CT_rPr& properties = *abc->rPr;
  EXPECT_EQ(properties.lang.View(), u"ja-JP");
  EXPECT_EQ(properties.altLang.View(), u"en-US");
  EXPECT_EQ(properties.sz.View(), u"1100");
  EXPECT_EQ(properties.b.View(), u"1");
  ASSERT_TRUE(properties.latin && properties.ea);
  EXPECT_EQ(properties.latin->GetNameText(), u"a:latin");
  EXPECT_EQ(properties.latin->typeface.View(), u"Meiryo");
  EXPECT_EQ(properties.ea->typeface.View(), u"MS Mincho");
  // The complex-script font is carried in its place among the typed ones.
  EXPECT_EQ(EntryNames(properties), (std::vector<std::string>{"a:latin", "a:cs", "a:ea"}));

  auto* zero = ItemAs<CT_r>(ItemAs<CT_p>(shape->txBody, 1), 0);
  ASSERT_TRUE(zero && zero->t);
  EXPECT_EQ(zero->GetRunText(), u"0");  // one digit is a text, not "empty"
  // A run without a:rPr leaves the member null; no default object is made.
  EXPECT_EQ(zero->rPr, nullptr);

  ExpectWrittenAs(Shape("", kTwoParagraphs), Shape("", kTwoParagraphs));
}

TEST(DrawingTextTest, UnprefixedTextInADrawingRunIsCarriedWithItsText) {
  // The run is a:r but its text element is a bare t, which no default namespace covers. It does
  // not become the run's typed text, whereas the unprefixed spreadsheet runs further down do take
  // an unprefixed t.
  const std::string xml = Shape("", "<xdr:txBody><a:bodyPr/><a:p><a:r><a:rPr/><t>plain</t></a:r></a:p></xdr:txBody>");
  auto d = LoadDrawing(xml);
  CT_sp* shape = FirstShape(d.get());
  ASSERT_TRUE(shape && shape->txBody);
  auto* run = ItemAs<CT_r>(ItemAs<CT_p>(shape->txBody, 0), 0);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->t, nullptr);
  EXPECT_TRUE(run->GetRunText().empty());
  // The two entries are a:rPr and the untyped t. The text is still there to read and to write
  // back, though GetRunText is empty.
  ASSERT_EQ(run->GetChildEntryCount(), 2);
  EXPECT_EQ(run->GetChildEntry(1)->GetText(), u"plain");
  ExpectWrittenAs(xml, xml);
}

TEST(DrawingTextTest, EmptyTextElementHasNoText) {
  auto d = LoadDrawing(Shape("", "<xdr:txBody><a:bodyPr/><a:p><a:r><a:t/></a:r></a:p></xdr:txBody>"));
  CT_sp* shape = FirstShape(d.get());
  ASSERT_TRUE(shape && shape->txBody);
  auto* run = ItemAs<CT_r>(ItemAs<CT_p>(shape->txBody, 0), 0);
  // The member is set because the element is there, even though it holds no text. A test for a
  // null member therefore does not tell whether a run has text.
  ASSERT_TRUE(run && run->t);
  EXPECT_TRUE(run->t->GetText().empty());
}

// ------------------------------------------------------------ the shared strings' runs

TEST(DrawingTextTest, SpreadsheetRunReadFromTheDom) {
  const std::string xml =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><r><rPr><b/><sz val=\"11\"/>"
      "<color theme=\"1\"/><rFont val=\"Calibri\"/></rPr><t xml:space=\"preserve\"> bold </t></r></si></sst>";
  cf::xml::Document document = cf::xml::Document::Create();
  ASSERT_EQ(document.Load(xml.data(), xml.size()), S_OK);
  // Steps from sst to si to r. This relies on the sample having no whitespace between the
  // elements.
  cf::xml::Node r = document.DocumentElement().FirstChild().FirstChild();
  ASSERT_EQ(r.Name(), u"r");
  // The run is built straight from the node, without a parent or a drawing around it.
  CT_r run(r, nullptr);
  ASSERT_TRUE(run.rPr && run.t);
  // The blanks at both ends have to survive, as xml:space asks.
  EXPECT_EQ(run.GetRunText(), u" bold ");
  EXPECT_EQ(run.t->GetAttribute(u"xml:space"), u"preserve");
  // SpreadsheetML run properties are elements this class does not know.
  EXPECT_EQ(EntryNames(*run.rPr), (std::vector<std::string>{"b", "sz", "color", "rFont"}));
  // In this markup b and sz are child elements, while the typed fields stand for attributes of
  // those names. The fields stay null although children with the same names exist.
  EXPECT_TRUE(run.rPr->b.IsNull());
  EXPECT_TRUE(run.rPr->sz.IsNull());
}

TEST(DrawingTextTest, SpreadsheetRunReadFromThePullParser) {
  // The namespace here is not the SpreadsheetML one, and the run is still expected to be read, so
  // recognition must not hang on the URI.
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"urn:s\"><si><r><rPr><i/><sz val=\"9\"/></rPr>"
      "<t>a &amp; b</t></r></si></sst>";
  CQorXml parser;
  ASSERT_EQ(parser.Load(xml.data(), xml.size()), 1);
  ASSERT_TRUE(parser.BeginParse());
  // Skips sst and si and stops on the token of r. The loop also ends when the input runs out, so
  // the assertion after it checks that r was really reached.
  while (parser.ReadNext(1) && !parser.GetToken().NameIs(u"r")) {
  }
  ASSERT_TRUE(parser.GetToken().NameIs(u"r"));
  // The run starts without a name and takes it from the token the parser stands on, so the parser
  // has to be on r when ReadFromParser is called.
  CT_r run;
  EXPECT_EQ(run.ReadFromParser(parser), 1);
  EXPECT_EQ(run.GetNameText(), u"r");
  ASSERT_TRUE(run.rPr && run.t);
  // The entity is resolved while reading: &amp; in the source gives a plain & in the run text.
  EXPECT_EQ(run.GetRunText(), u"a & b");
  EXPECT_EQ(EntryNames(*run.rPr), (std::vector<std::string>{"i", "sz"}));
}

// ------------------------------------------------------------ replacing a text box's text

TEST(DrawingTextTest, SetFirstRunTextKeepsTheFirstRunOnly) {
  // The first paragraph has three runs and an end element, with two more paragraphs after it. Of
  // these the first run with its bold property and the end element remain; runs B and C and the
  // later paragraphs go.
  const std::string body =
      "<xdr:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr b=\"1\"/><a:t>A</a:t></a:r><a:r><a:t>B</a:t></a:r>"
      "<a:r><a:t>C</a:t></a:r><a:endParaRPr lang=\"en-US\"/></a:p><a:p><a:r><a:t>second</a:t></a:r></a:p>"
      "<a:p><a:r><a:t>third</a:t></a:r></a:p></xdr:txBody>";
  const std::string expected = Shape(
      "", "<xdr:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr b=\"1\"/><a:t>{value}</a:t></a:r>"
          "<a:endParaRPr lang=\"en-US\"/></a:p></xdr:txBody>");
  // One pass for each writer, 0 for the DOM and 1 for the text, with a fresh load so that both
  // start from the same unedited tree.
  for (int writer = 0; writer < 2; ++writer) {
    auto d = LoadDrawing(Shape("", body));
    CT_sp* shape = FirstShape(d.get());
    ASSERT_TRUE(shape && shape->txBody);
    CT_txBody* text = shape->txBody;
    EXPECT_EQ(text->SetFirstRunText(u"{value}"), 1);
    // Has to come before the write-back, because WriteBackDom marks the root dirty itself.
    EXPECT_TRUE(d->root->IsDirty());
    EXPECT_EQ(text->GetItemCount(), 1);
    auto* paragraph = ItemAs<CT_p>(text, 0);
    auto* run = ItemAs<CT_r>(paragraph, 0);
    ASSERT_TRUE(paragraph && run);
    // Four items became two: the first run and the end properties.
    EXPECT_EQ(paragraph->GetItemCount(), 2);
    EXPECT_EQ(run->GetRunText(), u"{value}");
    EXPECT_EQ(CompareXmlTrees(expected, writer == 0 ? WriteBackDom(*d) : WriteBackText(*d)), "");
  }
}

TEST(DrawingTextTest, SetFirstRunTextWithoutParagraphOrRun) {
  auto none = LoadDrawing(Shape("", "<xdr:txBody><a:bodyPr/><a:lstStyle/></xdr:txBody>"));
  CT_sp* empty = FirstShape(none.get());
  ASSERT_TRUE(empty && empty->txBody);
  // Without a paragraph the call returns 0 and leaves the tree clean; no paragraph is created.
  EXPECT_EQ(empty->txBody->SetFirstRunText(u"x"), 0);
  EXPECT_FALSE(none->root->IsDirty());

  const std::string noRun = Shape("", "<xdr:txBody><a:bodyPr/><a:p><a:endParaRPr/></a:p></xdr:txBody>");
  auto d = LoadDrawing(noRun);
  CT_sp* shape = FirstShape(d.get());
  ASSERT_TRUE(shape && shape->txBody);
  // A paragraph without a run still gives 1, but the text is put nowhere: the tree written
  // afterwards equals the source. A result of 1 thus does not prove that the text is in the
  // document.
  EXPECT_EQ(shape->txBody->SetFirstRunText(u"x"), 1);
  EXPECT_EQ(CompareXmlTrees(noRun, WriteBackDom(*d)), "");
}

// ------------------------------------------------------------ fills, lines, colours, style

TEST(DrawingTextTest, ColoursAndModifiers) {
  // A solid fill and a gradient fill stand side by side with the line between them. Both members
  // get set, and the round trip has to keep this order.
  const std::string spPr =
      "<a:solidFill><a:srgbClr val=\"FF0000\"><a:lumMod val=\"75000\"/></a:srgbClr></a:solidFill>"
      "<a:ln><a:solidFill><a:schemeClr val=\"accent1\"><a:tint val=\"40000\"/><a:shade val=\"50000\"/>"
      "</a:schemeClr></a:solidFill></a:ln>"
      "<a:gradFill rotWithShape=\"1\"><a:gsLst><a:gs pos=\"0\"><a:hslClr hue=\"1\" sat=\"2\" lum=\"3\"/></a:gs>"
      "<a:gs pos=\"50000\"><a:srgbClr val=\"00FF00\"/></a:gs><a:gs pos=\"100000\"><a:sysClr val=\"window\" "
      "lastClr=\"FFFFFF\"/></a:gs></a:gsLst><a:lin ang=\"5400000\" scaled=\"0\"/></a:gradFill>";
  const std::string xml = Shape(spPr, "");
  auto d = LoadDrawing(xml);
  CT_sp* shape = FirstShape(d.get());
  ASSERT_TRUE(shape && shape->spPr);
  const CT_spPr& properties = *shape->spPr;

  ASSERT_TRUE(properties.solidFill && properties.solidFill->srgbClr);
  // One class serves the different colour elements, so the element name tells an srgbClr from a
  // schemeClr.
  const CT_schemeClr& red = *properties.solidFill->srgbClr;
  EXPECT_EQ(red.GetNameText(), u"a:srgbClr");
  EXPECT_EQ(red.val.View(), u"FF0000");
  ASSERT_TRUE(red.lumMod);
  EXPECT_EQ(red.lumMod->val.View(), u"75000");
  // Just the member of the colour that is present is set; the others stay null.
  EXPECT_TRUE(!properties.solidFill->schemeClr && !properties.solidFill->hslClr && !properties.solidFill->scrgbClr);

  ASSERT_TRUE(properties.ln && properties.ln->solidFill && properties.ln->solidFill->schemeClr);
  const CT_schemeClr& accent = *properties.ln->solidFill->schemeClr;
  ASSERT_TRUE(accent.shade);
  EXPECT_EQ(accent.shade->val.View(), u"50000");
  EXPECT_EQ(EntryNames(accent), (std::vector<std::string>{"a:tint", "a:shade"}));  // tint untyped, in place

  ASSERT_TRUE(properties.gradFill && properties.gradFill->gsLst && properties.gradFill->lin);
  EXPECT_EQ(properties.gradFill->lin->ang.View(), u"5400000");
  const CT_gsLst& stops = *properties.gradFill->gsLst;
  // The stops are items in document order, here at positions 0, 50000 and 100000.
  ASSERT_EQ(stops.GetItemCount(), 3);
  const auto* firstStop = ItemAs<CT_gs>(&stops, 0);
  const auto* middleStop = ItemAs<CT_gs>(&stops, 1);
  const auto* lastStop = ItemAs<CT_gs>(&stops, 2);
  ASSERT_TRUE(firstStop && middleStop && lastStop && lastStop->sysClr);
  EXPECT_EQ(middleStop->pos.View(), u"50000");
  const CT_schemeClr* hsl = firstStop->hslClr;
  ASSERT_TRUE(hsl);
  // An hslClr has no val attribute. Its hue, sat and lum are kept as three attribute records
  // without a typed field, so they are found by name and not through a member.
  EXPECT_TRUE(hsl->val.IsNull());
  ASSERT_EQ(hsl->GetAttributeCount(), 3);
  EXPECT_EQ(hsl->GetAttributeRecord(0)->field, nullptr);
  EXPECT_EQ(hsl->GetAttribute(u"lum"), u"3");
  EXPECT_EQ(lastStop->sysClr->GetAttribute(u"lastClr"), u"FFFFFF");

  ExpectWrittenAs(xml, xml);
}

TEST(DrawingTextTest, LineWithDashEndsAndJoin) {
  // The a:miter child is the one without a member check below; the entry list and the round trip
  // cover it.
  const std::string xml = Shape(
      "<a:ln w=\"9525\" cap=\"rnd\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill><a:prstDash val=\"dash\"/>"
      "<a:miter lim=\"800000\"/><a:headEnd type=\"none\"/><a:tailEnd type=\"triangle\" w=\"med\" len=\"sm\"/></a:ln>",
      "");
  auto d = LoadDrawing(xml);
  CT_sp* shape = FirstShape(d.get());
  ASSERT_TRUE(shape && shape->spPr && shape->spPr->ln);
  const CT_ln& line = *shape->spPr->ln;
  EXPECT_EQ(line.w.View(), u"9525");
  EXPECT_EQ(line.cap.View(), u"rnd");
  ASSERT_TRUE(line.prstDash && line.headEnd && line.tailEnd);
  EXPECT_EQ(line.prstDash->val.View(), u"dash");
  EXPECT_EQ(line.tailEnd->GetNameText(), u"a:tailEnd");
  EXPECT_EQ(line.tailEnd->type.View(), u"triangle");
  EXPECT_EQ(line.tailEnd->len.View(), u"sm");
  // The list shows typed and untyped children in the order they were read, with a:miter between
  // the dash and the line ends.
  EXPECT_EQ(EntryNames(line),
            (std::vector<std::string>{"a:solidFill", "a:prstDash", "a:miter", "a:headEnd", "a:tailEnd"}));
  ExpectWrittenAs(xml, xml);
}

TEST(DrawingTextTest, StyleReferences) {
  // The four references use three kinds of colour: lnRef and fontRef a schemeClr, fillRef an
  // scrgbClr and effectRef a prstClr.
  const std::string xml = WrapAnchor(
      "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"S\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr/><xdr:style>"
      "<a:lnRef idx=\"2\"><a:schemeClr val=\"accent1\"><a:shade val=\"50000\"/></a:schemeClr></a:lnRef>"
      "<a:fillRef idx=\"1\"><a:scrgbClr r=\"1\" g=\"2\" b=\"3\"><a:alpha val=\"9\"/></a:scrgbClr></a:fillRef>"
      "<a:effectRef idx=\"0\"><a:prstClr val=\"black\"/></a:effectRef>"
      "<a:fontRef idx=\"minor\"><a:schemeClr val=\"dk1\"/></a:fontRef></xdr:style></xdr:sp>");
  auto d = LoadDrawing(xml);
  CT_sp* shape = FirstShape(d.get());
  ASSERT_TRUE(shape && shape->style);
  const CT_style& style = *shape->style;
  ASSERT_TRUE(style.lnRef && style.fillRef && style.effectRef && style.fontRef);
  EXPECT_EQ(style.fontRef->GetNameText(), u"a:fontRef");
  // The index of a font reference is a word where the other three hold a number, so idx is
  // compared as text.
  EXPECT_EQ(style.fontRef->idx.View(), u"minor");
  ASSERT_TRUE(style.fontRef->schemeClr);
  EXPECT_EQ(style.fontRef->schemeClr->val.View(), u"dk1");
  ASSERT_TRUE(style.fillRef->scrgbClr && style.fillRef->scrgbClr->alpha);
  // The channels are 1, 2 and 3, so a mix-up of r, g and b would show.
  EXPECT_EQ(style.fillRef->scrgbClr->g.View(), u"2");
  EXPECT_EQ(style.fillRef->scrgbClr->alpha->val.View(), u"9");
  ASSERT_TRUE(style.effectRef->prstClr);
  ExpectWrittenAs(xml, xml);
}

TEST(DrawingTextTest, ThreeDAndPictureFill) {
  // The blip names rId3, but LoadDrawing adds no relationships to the package. The test covers the
  // attribute text alone and resolves no picture.
  const std::string xml = Shape(
      "<a:blipFill dpi=\"0\" rotWithShape=\"1\"><a:blip r:embed=\"rId3\" cstate=\"print\"><a:extLst/></a:blip>"
      "<a:srcRect l=\"1\"/><a:tile tx=\"1\" ty=\"2\" sx=\"3\" sy=\"4\" flip=\"x\" algn=\"tl\"/></a:blipFill>"
      "<a:scene3d><a:camera prst=\"orthographicFront\" fov=\"0\"><a:rot lat=\"1\" lon=\"2\" rev=\"3\"/></a:camera>"
      "<a:lightRig rig=\"threePt\" dir=\"t\"/><a:backdrop><a:anchor x=\"0\" y=\"0\" z=\"0\"/></a:backdrop>"
      "</a:scene3d><a:sp3d extrusionH=\"76200\" prstMaterial=\"metal\"><a:bevelT w=\"1\" h=\"2\"/>"
      "<a:extrusionClr><a:srgbClr val=\"FF0000\"/></a:extrusionClr></a:sp3d>",
      "");
  auto d = LoadDrawing(xml);
  CT_sp* shape = FirstShape(d.get());
  ASSERT_TRUE(shape && shape->spPr);
  const CT_spPr& properties = *shape->spPr;
  ASSERT_TRUE(properties.blipFill && properties.blipFill->blip && properties.blipFill->tile &&
              properties.blipFill->srcRect);
  // The attribute r:embed is reached through a field named without the prefix.
  EXPECT_EQ(properties.blipFill->blip->embed.View(), u"rId3");
  EXPECT_EQ(properties.blipFill->blip->cstate.View(), u"print");
  EXPECT_EQ(properties.blipFill->tile->algn.View(), u"tl");
  ASSERT_TRUE(properties.scene3d && properties.scene3d->camera && properties.scene3d->camera->rot &&
              properties.scene3d->lightRig && properties.scene3d->backdrop);
  EXPECT_EQ(properties.scene3d->camera->rot->rev.View(), u"3");
  EXPECT_EQ(properties.scene3d->lightRig->dir.View(), u"t");
  ASSERT_TRUE(properties.sp3d && properties.sp3d->bevelT);
  EXPECT_EQ(properties.sp3d->bevelT->GetNameText(), u"a:bevelT");
  // The sample has a top bevel only, so the bottom one has to stay null.
  EXPECT_EQ(properties.sp3d->bevelB, nullptr);
  ExpectWrittenAs(xml, xml);
}

TEST(DrawingTextTest, NewParagraphAppendedByTheModel) {
  const std::string body = "<xdr:txBody><a:bodyPr/><a:p><a:r><a:t>old</a:t></a:r></a:p></xdr:txBody>";
  auto d = LoadDrawing(Shape("", body));
  CT_sp* shape = FirstShape(d.get());
  ASSERT_TRUE(shape && shape->txBody);
  CT_txBody* text = shape->txBody;
  // The new element moves into the tree, which owns it from then on; the returned pointer is just
  // for further work. The static_cast holds because the object handed over is a CT_p.
  auto* paragraph = static_cast<CT_p*>(AppendDrawingItem(*text, std::make_unique<CT_p>()));
  ASSERT_TRUE(paragraph);
  // The name is set by hand, prefix included, and has to match what the written XML should show.
  paragraph->SetName(u"a:p");
  auto* run = static_cast<CT_r*>(AppendDrawingItem(*paragraph, std::make_unique<CT_r>()));
  ASSERT_TRUE(run);
  run->SetName(u"a:r");
  // The text element is appended as a child, not as an item, and the run's member t is set by hand
  // to the returned pointer. GetItemCount on the paragraph is not affected by it.
  run->t = static_cast<CT_t*>(AppendDrawingChild(*run, std::make_unique<CT_t>()));
  ASSERT_TRUE(run->t);
  run->t->SetName(u"a:t");
  run->t->SetText(u"new");
  // Nothing here calls SetDirty, so the edits themselves have to mark the tree up to its root.
  EXPECT_TRUE(d->root->IsDirty());
  EXPECT_EQ(text->GetItemCount(), 2);
  EXPECT_EQ(paragraph->GetParent(), text);
  CXlsxBase plain;
  EXPECT_EQ(AppendDrawingItem(plain, std::make_unique<CT_p>()), nullptr);  // not a drawing element
  const std::string expected = Shape(
      "", "<xdr:txBody><a:bodyPr/><a:p><a:r><a:t>old</a:t></a:r></a:p>"
          "<a:p><a:r><a:t>new</a:t></a:r></a:p></xdr:txBody>");
  // Both writers run on the same tree, the DOM first, so the text writer also has to cope with a
  // tree that was already written back once.
  EXPECT_EQ(CompareXmlTrees(expected, WriteBackDom(*d)), "");
  EXPECT_EQ(CompareXmlTrees(expected, WriteBackText(*d)), "");
}
