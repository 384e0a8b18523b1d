// The drawing element classes: what they type, what they carry, where they
// write it, and how they stand up to duplicated, foreign and hostile content.
#include <gtest/gtest.h>

#include <climits>

#include "model/drawing/drawing_elements.h"
#include "platform/win/text.h"
#include "tests/model/drawing/drawing_test_support.h"
#include "tests/support/test_support.h"

using namespace cf::drawingtest;

namespace {

// Both writers' output of a tree after `edit`.
struct Written {
  std::string dom;
  std::string text;
};

// The same XML is loaded twice so that each writer starts from its own untouched tree, and the
// edit runs once per tree. An edit must therefore look up its elements from the root it is given
// and keep no pointers between runs. An ASSERT inside an edit leaves only the lambda, so both
// writers still run after it. If either load fails, both strings come back empty.
template <class Edit>
Written WriteAfter(const std::string& xml, Edit edit) {
  Written out;
  auto a = LoadDrawing(xml);
  auto b = LoadDrawing(xml);
  if (!a || !b) {
    ADD_FAILURE() << "the drawing does not load";
    return out;
  }
  edit(*a->root);
  out.dom = WriteBackDom(*a);
  edit(*b->root);
  out.text = WriteBackText(*b);
  return out;
}

// Only the first occurrence is replaced, so the pattern has to be specific enough to hit the
// intended element first. A pattern that does not occur is recorded as a failure and the text
// comes back unchanged. Taking the text by value keeps the caller's original intact for later
// comparisons.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

// ------------------------------------------------------------ the shape tree

TEST(DrawingElementsTest, ShapeTreeIsTyped) {
  auto d = LoadDrawing(DrawingFixture("mixed.xml"));
  ASSERT_NE(d, nullptr);
  const CT_wsDr& root = *d->root;
  EXPECT_TRUE(root.IsReadComplete());
  ASSERT_EQ(root.GetItemCount(), 3);  // the absolute anchor and the alternate content stay generic
  // A one-cell anchor is held by the same class as a two-cell one, so the element name, not the
  // type, tells them apart.
  EXPECT_EQ(root.GetItem(1)->GetNameText(), u"xdr:oneCellAnchor");

  auto* anchor = ItemAs<CT_twoCellAnchor>(&root, 0);
  ASSERT_TRUE(anchor && anchor->from && anchor->to);
  EXPECT_EQ(anchor->editAs.View(), u"oneCell");
  EXPECT_EQ(anchor->from->colValue, 1);
  EXPECT_EQ(anchor->from->colOffValue, 9525);
  EXPECT_EQ(anchor->from->rowValue, 2);
  EXPECT_EQ(anchor->to->rowOffValue, 19050);
  // The markers are reached through the from and to fields and do not count as items. Only the
  // shape and the client data are left in the list.
  ASSERT_EQ(anchor->GetItemCount(), 2);
  auto* shape = ItemAs<CT_sp>(anchor, 0);
  ASSERT_TRUE(shape);
  // An anchor's item list can hold things that are not drawing objects, so code walking it has to
  // test for kind 0.
  EXPECT_EQ(DrawingObjectKind(anchor->GetItem(1)), 0);  // the client data
  EXPECT_EQ(anchor->GetItem(1)->GetNameText(), u"xdr:clientData");

  ASSERT_TRUE(shape->nvSpPr && shape->nvSpPr->cNvPr && shape->nvSpPr->cNvSpPr && shape->spPr && shape->style &&
              shape->txBody);
  const CT_cNvPr& nv = *shape->nvSpPr->cNvPr;
  EXPECT_EQ(nv.id.View(), u"2");
  EXPECT_EQ(nv.name.View(), u"TextBox 1");
  // A null string and an empty one are different states here: the attribute was present with no
  // text, which the attribute tests below rely on.
  EXPECT_FALSE(nv.descr.IsNull());  // read as an empty text
  EXPECT_TRUE(nv.descr.View().empty());
  EXPECT_FALSE(shape->macro.IsNull());
  EXPECT_EQ(shape->nvSpPr->cNvSpPr->txBox.View(), u"1");

  const CT_spPr& spPr = *shape->spPr;
  ASSERT_TRUE(spPr.xfrm && spPr.xfrm->off && spPr.xfrm->ext && spPr.prstGeom && spPr.prstGeom->avLst);
  EXPECT_EQ(spPr.xfrm->rot.View(), u"5400000");
  EXPECT_EQ(spPr.xfrm->off->x.View(), u"695325");
  EXPECT_EQ(spPr.xfrm->ext->cy.View(), u"1143000");
  EXPECT_EQ(spPr.prstGeom->prst.View(), u"roundRect");
  ASSERT_EQ(spPr.prstGeom->avLst->GetItemCount(), 1);
  const auto* guide = ItemAs<CT_gd>(spPr.prstGeom->avLst, 0);
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->fmla.View(), u"val 16667");

  // The one-cell anchor: no "to", its extent carried untyped in its place.
  auto* oneCell = ItemAs<CT_twoCellAnchor>(&root, 1);
  ASSERT_TRUE(oneCell);
  EXPECT_EQ(oneCell->to, nullptr);
  // The entry list covers every child in document order, whether or not it has a class of its own.
  // The item list is narrower: xdr:pic is entry 2 here but item 0 in the lookup that follows.
  EXPECT_EQ(EntryNames(*oneCell), (std::vector<std::string>{"xdr:from", "xdr:ext", "xdr:pic", "xdr:clientData"}));
  auto* picture = ItemAs<CT_pic>(oneCell, 0);
  ASSERT_TRUE(picture && picture->blipFill && picture->blipFill->blip);
  EXPECT_EQ(picture->blipFill->blip->embed.View(), u"rId2");

  // A group holds its members in document order, nested groups included.
  auto* group = ItemAs<CT_grpSp>(ItemAs<CT_twoCellAnchor>(&root, 2), 0);
  ASSERT_TRUE(group && group->grpSpPr && group->grpSpPr->xfrm && group->nvGrpSpPr);
  ASSERT_EQ(group->GetItemCount(), 2);
  EXPECT_EQ(DrawingObjectKind(group->GetItem(0)), kShapeKindShape);
  // The inner lookup takes the nested group, which is item 1 of the outer group, and the outer
  // lookup takes that nested group's first member.
  auto* connector = ItemAs<CT_cxnSp>(ItemAs<CT_grpSp>(group, 1), 0);
  ASSERT_TRUE(connector && connector->spPr && connector->spPr->ln && connector->spPr->ln->headEnd);
  EXPECT_EQ(connector->spPr->ln->headEnd->type.View(), u"oval");
}

// Each object class carries its kind from construction on, with no XML read. Everything that is
// not a drawing object, a null pointer included, maps to 0.
TEST(DrawingElementsTest, KindsAndEmptyElements) {
  EXPECT_EQ(CT_sp().kind, kShapeKindShape);
  EXPECT_EQ(CT_pic().kind, kShapeKindPicture);
  EXPECT_EQ(CT_cxnSp().kind, kShapeKindConnector);
  EXPECT_EQ(CT_grpSp().kind, kShapeKindGroup);
  EXPECT_EQ(CT_graphicFrame().kind, kShapeKindGraphicFrame);
  CT_clientData clientData;
  CT_wsDr root;
  CXlsxBase plain;
  EXPECT_EQ(DrawingObjectKind(&clientData), 0);
  EXPECT_EQ(DrawingObjectKind(&root), 0);
  EXPECT_EQ(DrawingObjectKind(&plain), 0);
  EXPECT_EQ(DrawingObjectKind(nullptr), 0);

  CT_sp shape;
  EXPECT_EQ(DrawingObjectKind(&shape), kShapeKindShape);
  EXPECT_TRUE(shape.GetName().IsEmpty());
  EXPECT_EQ(shape.GetParent(), nullptr);
  EXPECT_TRUE(!shape.nvSpPr && !shape.spPr && !shape.style && !shape.txBody);
  CT_from marker;
  // A marker that was never read holds -1 in all four numbers. This differs from a marker that was
  // read but lacks a child, where the missing number becomes 0.
  EXPECT_EQ(marker.colValue, -1);
  EXPECT_EQ(marker.colOffValue, -1);
  EXPECT_EQ(marker.rowValue, -1);
  EXPECT_EQ(marker.rowOffValue, -1);
}

TEST(DrawingElementsTest, MarkerTextsAsNumbers) {
  // Leading white space and a sign are accepted, and parsing stops at the first character that is
  // not a digit, so " +7a" gives 7 and "\t12 3" gives 12. Text with no leading number gives 0.
  // Values outside 32 bits are clamped: 99999999999 is above 2147483647 and becomes INT32_MAX.
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"3", 3},      {" +7a", 7},           {"-1", -1},           {"abc", 0},
      {"", 0},       {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}, {"\t12 3", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto d = LoadDrawing(WrapDrawing(std::string("<xdr:twoCellAnchor><xdr:from><xdr:col>") + c.text +
                                     "</xdr:col><xdr:row>5</xdr:row></xdr:from></xdr:twoCellAnchor>"));
    ASSERT_NE(d, nullptr);
    auto* anchor = ItemAs<CT_twoCellAnchor>(d->root.get(), 0);
    ASSERT_TRUE(anchor && anchor->from);
    EXPECT_EQ(anchor->from->colValue, c.value);
    // The row is the same in every case, which shows that an odd column text does not disturb the
    // number read after it.
    EXPECT_EQ(anchor->from->rowValue, 5);
    EXPECT_EQ(anchor->from->colOffValue, 0);  // absent
    EXPECT_EQ(anchor->from->rowOffValue, 0);
  }
}

// ------------------------------------------------------------ document order

TEST(DrawingElementsTest, TypedChildrenKeepTheirPlace) {
  auto d = LoadDrawing(DrawingFixture("mixed.xml"));
  ASSERT_NE(d, nullptr);
  // All five top-level children are listed here, while the item count of the same root is three.
  // Code that needs the stacking order must walk the entries, because the items skip the generic
  // anchors.
  EXPECT_EQ(EntryNames(*d->root), (std::vector<std::string>{"xdr:twoCellAnchor", "xdr:absoluteAnchor",
                                                            "xdr:oneCellAnchor", "mc:AlternateContent",
                                                            "xdr:twoCellAnchor"}));
  auto* shape = FirstShape(d->root.get());
  ASSERT_TRUE(shape && shape->txBody);
  auto* paragraph = ItemAs<CT_p>(shape->txBody, 0);
  ASSERT_TRUE(paragraph);
  // Of these six entries only three are items. An index into one list is therefore not valid in
  // the other: the second a:r is entry 3 but item 1.
  EXPECT_EQ(EntryNames(*paragraph),
            (std::vector<std::string>{"a:pPr", "a:r", "a:br", "a:r", "a:fld", "a:endParaRPr"}));
  ASSERT_EQ(paragraph->GetItemCount(), 3);  // the two runs and the end properties
  EXPECT_EQ(paragraph->GetItem(2)->GetNameText(), u"a:endParaRPr");

  // Written back, a break between runs stays between them and an absolute
  // anchor stays between the two-cell anchors (its z-order).
  const Written w = WriteAfter(DrawingFixture("mixed.xml"), [](CT_wsDr&) {});
  for (const std::string* out : {&w.dom, &w.text}) {
    const size_t a = out->find("<a:t>A</a:t>");
    const size_t br = out->find("<a:br>");
    const size_t b = out->find("<a:t>B</a:t>");
    const size_t field = out->find("<a:fld ");
    const size_t end = out->find("<a:endParaRPr");
    // The positions are compared as one chain, so moving the break or the field past a
    // neighbouring run breaks it even when all the elements are still present.
    EXPECT_TRUE(a < br && br < b && b < field && field < end) << *out;
    // The pattern has no closing bracket because the first anchor carries an editAs attribute.
    const size_t first = out->find("<xdr:twoCellAnchor");
    const size_t absolute = out->find("<xdr:absoluteAnchor");
    const size_t oneCell = out->find("<xdr:oneCellAnchor");
    const size_t alternate = out->find("<mc:AlternateContent");
    // The search runs from the end because the alternate content holds a two-cell anchor of its
    // own, which a forward search past the first anchor could take for the last top-level one.
    const size_t last = out->rfind("<xdr:twoCellAnchor>");
    EXPECT_TRUE(first < absolute && absolute < oneCell && oneCell < alternate && alternate < last);
  }
}

// A count of exactly one catches both ways of going wrong: text that is lost, and text that is
// written once by a parent and again by the child that owns it.
TEST(DrawingElementsTest, UntypedTextIsCarriedOnce) {
  const Written w = WriteAfter(DrawingFixture("mixed.xml"), [](CT_wsDr&) {});
  for (const std::string* out : {&w.dom, &w.text}) {
    EXPECT_EQ(CountOf(*out, "<a:t>F</a:t>"), 1u);  // a field's text
    EXPECT_EQ(CountOf(*out, "Fallback text"), 1u);  // shape text inside alternate content
    EXPECT_EQ(CountOf(*out, "Check in Choice"), 1u);
    EXPECT_EQ(CountOf(*out, "<a:t>  two spaces </a:t>"), 1u);  // untrimmed
  }
  auto d = LoadDrawing(DrawingFixture("mixed.xml"));
  ASSERT_NE(d, nullptr);
  CXlsxBase* field = FindElement(*d->root, u"a:fld");
  ASSERT_TRUE(field);
  CXlsxBase* text = FindElement(*field, u"a:t");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->GetText(), u"F");
  // Text belongs to the element that directly holds it. If the field also reported the "F" of its
  // a:t child, a writer would have two sources for the same text.
  EXPECT_TRUE(field->GetText().empty());  // no descendant text pulled up
}

// ------------------------------------------------------------ attributes and namespaces

TEST(DrawingElementsTest, EmptyAttributesAsReadStayAndModelEmptiedOnesGo) {
  const std::string original = DrawingFixture("mixed.xml");
  const Written w = WriteAfter(original, [](CT_wsDr& root) {
    auto* shape = FirstShape(&root);
    ASSERT_TRUE(shape && shape->nvSpPr && shape->nvSpPr->cNvPr);
    shape->nvSpPr->cNvPr->name = cf::Bstr(u"");  // emptied by the model: removed
    shape->nvSpPr->cNvPr->descr = cf::Bstr(u"alt text");  // read empty, now set
    shape->textlink = cf::Bstr();  // cleared: removed
    // The fields above are assigned directly, so the tree has to be marked as changed. A clean
    // tree is left as loaded. The mark on the shape also covers the changes made to its nested
    // xdr:cNvPr.
    shape->SetDirty();
  });
  std::string expected = Replace(original, "<xdr:cNvPr id=\"2\" name=\"TextBox 1\" descr=\"\">",
                                 "<xdr:cNvPr id=\"2\" descr=\"alt text\">");
  // Both attributes were read as empty. macro was not touched and stays as an empty attribute,
  // while textlink was set to a null string and disappears.
  expected = Replace(expected, "<xdr:sp macro=\"\" textlink=\"\">", "<xdr:sp macro=\"\">");
  // An empty result means that the two documents match. They are compared as trees, so this does
  // not demand identical bytes.
  EXPECT_EQ(CompareXmlTrees(expected, w.dom), "");
  EXPECT_EQ(CompareXmlTrees(expected, w.text), "");
}

TEST(DrawingElementsTest, UnknownAttributesAndDeclarationsAreWrittenBack) {
  // This mixes the cases that no typed field covers: a prefix declared on the shape itself, an
  // attribute using that prefix, an empty attribute without a prefix, and an r:id on an element
  // that does not normally have one.
  const std::string xml = WrapAnchor(
      "<xdr:sp macro=\"\" textlink=\"\" xmlns:x14=\"urn:x14\" x14:mark=\"7\" custom=\"\"><xdr:nvSpPr>"
      "<xdr:cNvPr id=\"3\" name=\"S\" r:id=\"rId9\"><a:hlinkClick r:id=\"\"/></xdr:cNvPr><xdr:cNvSpPr/>"
      "</xdr:nvSpPr><xdr:spPr/></xdr:sp>");
  const Written w = WriteAfter(xml, [](CT_wsDr&) {});
  EXPECT_EQ(CompareXmlTrees(xml, w.dom), "");
  EXPECT_EQ(CompareXmlTrees(xml, w.text), "");
  // The tree comparison is backed by a search in the raw text, which pins down that the empty r:id
  // is kept and that the element is written exactly once in its short form.
  EXPECT_EQ(CountOf(w.text, "<a:hlinkClick r:id=\"\"/>"), 1u);
}

TEST(DrawingElementsTest, ElementsKeepTheNamespaceTheyWereReadIn) {
  // mixed.xml has mc: and a14: bound below the root and a16: on its element;
  // the tree comparison checks every element's namespace.
  const std::string original = DrawingFixture("mixed.xml");
  const Written w = WriteAfter(original, [](CT_wsDr&) {});
  EXPECT_EQ(CompareXmlTrees(original, w.dom), "");

  // A new element takes the namespace its prefix is bound to where it goes.
  const Written added = WriteAfter(original, [](CT_wsDr& root) {
    CXlsxBase* choice = FindElement(root, u"mc:Choice");
    ASSERT_TRUE(choice);
    // The name is given with its prefix only. The prefix is bound below the root, so the namespace
    // has to be resolved from the place of insertion and not from the root.
    choice->AddNewChild(u"a14:extra");
  });
  for (const std::string* out : {&added.dom, &added.text}) {
    // The new element is expected after the anchor already inside mc:Choice, since a new child
    // goes to the end of its parent's children.
    std::string expected =
        Replace(original, "</xdr:twoCellAnchor></mc:Choice>", "</xdr:twoCellAnchor><a14:extra/></mc:Choice>");
    EXPECT_EQ(CompareXmlTrees(expected, *out), "");
  }
}

// ------------------------------------------------------------ what is carried untyped

TEST(DrawingElementsTest, ChildrenOfLeafClassesAreCarried) {
  // a:off has typed attributes but no typed children, so its a:extLst can only survive as generic
  // content. The name a:ext occurs twice with different roles: inside the list it carries a uri,
  // and under a:xfrm it is the size.
  const std::string xml = WrapAnchor(
      "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"S\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr><a:xfrm>"
      "<a:off x=\"1\" y=\"2\"><a:extLst><a:ext uri=\"{U}\"><zz:note xmlns:zz=\"urn:zz\">kept</zz:note></a:ext>"
      "</a:extLst></a:off><a:ext cx=\"3\" cy=\"4\"/></a:xfrm></xdr:spPr></xdr:sp>");
  auto d = LoadDrawing(xml);
  ASSERT_NE(d, nullptr);
  auto* shape = FirstShape(d->root.get());
  ASSERT_TRUE(shape && shape->spPr && shape->spPr->xfrm && shape->spPr->xfrm->off);
  EXPECT_EQ(shape->spPr->xfrm->off->y.View(), u"2");
  const Written w = WriteAfter(xml, [](CT_wsDr&) {});
  EXPECT_EQ(CompareXmlTrees(xml, w.dom), "");
  EXPECT_EQ(CompareXmlTrees(xml, w.text), "");
}

TEST(DrawingElementsTest, KnownNamesUnderAnotherPrefixStayUntyped) {
  // The prefix b is bound to the main drawing namespace, so these elements mean the same as their
  // a: counterparts. Typing goes by the prefixed name, however, so b:xfrm and b:solidFill fill no
  // field and travel as generic content with their own prefix.
  const std::string xml = WrapAnchor(
      "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"S\"/><xdr:cNvSpPr/></xdr:nvSpPr>"
      "<xdr:spPr xmlns:b=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><b:xfrm><b:off x=\"1\" y=\"2\"/>"
      "</b:xfrm><b:solidFill><b:srgbClr val=\"FF0000\"/></b:solidFill></xdr:spPr></xdr:sp>");
  auto d = LoadDrawing(xml);
  ASSERT_NE(d, nullptr);
  auto* shape = FirstShape(d->root.get());
  ASSERT_TRUE(shape && shape->spPr);
  // A null field therefore does not prove that the shape has no transform or fill, only that none
  // was read under the expected name.
  EXPECT_EQ(shape->spPr->xfrm, nullptr);
  EXPECT_EQ(shape->spPr->solidFill, nullptr);
  const Written w = WriteAfter(xml, [](CT_wsDr&) {});
  EXPECT_EQ(CompareXmlTrees(xml, w.dom), "");
  EXPECT_EQ(CompareXmlTrees(xml, w.text), "");
}

// ------------------------------------------------------------ duplicated single children

TEST(DrawingElementsTest, DuplicatedSingleChildrenAreOwnedAndWrittenInPlace) {
  const std::string original = DrawingFixture("duplicates.xml");
  auto d = LoadDrawing(original);
  ASSERT_NE(d, nullptr);
  auto* shape = FirstShape(d->root.get());
  ASSERT_TRUE(shape && shape->txBody);
  // The field views the last occurrence; the first stays in place.
  ASSERT_TRUE(shape->spPr);
  EXPECT_EQ(shape->spPr->GetChildEntryCount(), 0);  // the second, empty xdr:spPr
  // The first xdr:spPr is no longer reachable through a field, since the field moved on to the
  // second one. The entry list still owns it and is the way to find it.
  auto* firstSpPr = dynamic_cast<CT_spPr*>(shape->GetChildEntry(1));
  ASSERT_TRUE(firstSpPr && firstSpPr->solidFill);
  ASSERT_TRUE(firstSpPr->solidFill->srgbClr && firstSpPr->solidFill->schemeClr);
  // This properties element has two fills, the first with 112233 and the second with 445566.
  // Seeing 445566 shows that the last-one-wins rule also holds one level further down.
  EXPECT_EQ(firstSpPr->solidFill->srgbClr->val.View(), u"445566");
  EXPECT_EQ(firstSpPr->solidFill->schemeClr->val.View(), u"accent2");
  auto* run = ItemAs<CT_r>(ItemAs<CT_p>(shape->txBody, 0), 0);
  ASSERT_TRUE(run && run->t && run->rPr && run->rPr->solidFill && run->rPr->solidFill->srgbClr);
  // The run's text comes from the last a:t as well, in line with the field rule, and is not joined
  // from both.
  EXPECT_EQ(run->GetRunText(), u"second");
  EXPECT_EQ(run->rPr->solidFill->srgbClr->val.View(), u"00AA00");

  // Both occurrences are written back in their places.
  const Written w = WriteAfter(original, [](CT_wsDr&) {});
  EXPECT_EQ(CompareXmlTrees(original, w.dom), "");
  EXPECT_EQ(CompareXmlTrees(original, w.text), "");

  // Deleting the children and the tree frees each object once (ASan).
  shape->DeleteChildren();
  EXPECT_EQ(shape->spPr, nullptr);
  EXPECT_EQ(shape->GetChildEntryCount(), 0);
  d->root.reset();
}

TEST(DrawingElementsTest, DeletingOneTypedChildRemovesItsPlace) {
  const std::string original = DrawingFixture("duplicates.xml");
  const Written w = WriteAfter(original, [](CT_wsDr& root) {
    auto* shape = FirstShape(&root);
    ASSERT_TRUE(shape);
    auto* firstSpPr = dynamic_cast<CT_spPr*>(shape->GetChildEntry(1));
    ASSERT_TRUE(firstSpPr);
    // Entry 2 is the earlier of the two fills, which the solidFill field does not view, so the
    // deletion has to work from the pointer and its place in the entries, not from the field.
    CT_solidFill* first = dynamic_cast<CT_solidFill*>(firstSpPr->GetChildEntry(2));
    ASSERT_TRUE(first);
    EXPECT_TRUE(DeleteDrawingChild(*firstSpPr, first));
    // The pointer is no longer among the parent's entries, so a repeated deletion is refused with
    // false instead of freeing the object again.
    EXPECT_FALSE(DeleteDrawingChild(*firstSpPr, first));  // not owned any more
  });
  // Only the 112233 fill goes. The 445566 fill that follows it has to remain in both outputs.
  const std::string expected = Replace(original, "<a:solidFill><a:srgbClr val=\"112233\"/></a:solidFill>", "");
  EXPECT_EQ(CompareXmlTrees(expected, w.dom), "");
  EXPECT_EQ(CompareXmlTrees(expected, w.text), "");
}

// ------------------------------------------------------------ hostile input

TEST(DrawingElementsTest, TooDeepATreeIsNeverWrittenBack) {
  std::string groups;
  std::string ends;
  // Nesting is tested in two forms: 400 levels of typed groups here, and 20000 levels of generic
  // elements below, so that neither way of reading can go past its depth limit unnoticed.
  for (int i = 0; i < 400; ++i) {
    groups += "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"2\" name=\"G\"/></xdr:nvGrpSpPr>";
    ends += "</xdr:grpSp>";
  }
  std::string generic;
  std::string genericEnds;
  for (int i = 0; i < 20000; ++i) {
    generic += "<zz:x>";
    genericEnds += "</zz:x>";
  }
  for (const std::string& inner : {groups + ends, "<zz:n xmlns:zz=\"urn:zz\">" + generic + genericEnds + "</zz:n>"}) {
    const std::string xml = WrapAnchor(inner);
    auto d = LoadDrawing(xml);
    ASSERT_TRUE(d);
    // Loading still succeeds and yields a root, but the tree is marked as incomplete. Writing such
    // a tree back would drop whatever lies below the point where reading stopped.
    EXPECT_FALSE(d->root->IsReadComplete());
    std::string before;
    ASSERT_EQ(d->part->GetDocument().Save(before), S_OK);
    // Marking the root as changed matters: a clean tree would leave the DOM alone anyway and
    // return 1. With the mark set, the 0 that follows can only be a refusal to write.
    d->root->SetDirty();
    EXPECT_EQ(d->root->SetElementData(d->part, cf::xml::Node()), 0);
    std::string after;
    ASSERT_EQ(d->part->GetDocument().Save(after), S_OK);
    EXPECT_EQ(before, after);  // the DOM was not touched
    // The text writer has to refuse too, because it would otherwise produce a shortened part from
    // the same incomplete tree.
    EXPECT_EQ(d->root->WriteXmlTempFile(*d->part), 0);
  }
}

// ------------------------------------------------------------ one edit changes one thing

TEST(DrawingElementsTest, ChangingAFillColourChangesOnlyIt) {
  const std::string original = DrawingFixture("mixed.xml");
  const Written w = WriteAfter(original, [](CT_wsDr& root) {
    auto* shape = FirstShape(&root);
    ASSERT_TRUE(shape && shape->spPr && shape->spPr->solidFill && shape->spPr->solidFill->srgbClr);
    // The srgbClr field has the type CT_schemeClr because one class serves both colour elements.
    // The element name decides which of them is written.
    CT_schemeClr* colour = shape->spPr->solidFill->srgbClr;
    colour->val = cf::Bstr(u"00FF00");
    colour->SetDirty();
  });
  // The pattern is an opening tag, not a self-closed one, so the colour has content of its own
  // that must survive the change of its value.
  const std::string expected = Replace(original, "<a:srgbClr val=\"FF0000\">", "<a:srgbClr val=\"00FF00\">");
  EXPECT_EQ(CompareXmlTrees(expected, w.dom), "");
  EXPECT_EQ(CompareXmlTrees(expected, w.text), "");
}

TEST(DrawingElementsTest, ChangingARunTextChangesOnlyIt) {
  const std::string original = DrawingFixture("mixed.xml");
  const Written w = WriteAfter(original, [](CT_wsDr& root) {
    auto* shape = FirstShape(&root);
    ASSERT_TRUE(shape && shape->txBody);
    // Item 1 is the run after the break, because a:br is not counted among the items.
    auto* run = ItemAs<CT_r>(ItemAs<CT_p>(shape->txBody, 0), 1);
    ASSERT_TRUE(run && run->t);
    // The text is set unescaped, and escaping is left to the writers: "B & <b>" has to come out as
    // "B &amp; &lt;b&gt;". No SetDirty call follows here, unlike after a direct field assignment.
    run->t->SetText(u"B & <b>");
  });
  const std::string expected = Replace(original, "<a:t>B</a:t>", "<a:t>B &amp; &lt;b&gt;</a:t>");
  EXPECT_EQ(CompareXmlTrees(expected, w.dom), "");
  EXPECT_EQ(CompareXmlTrees(expected, w.text), "");
}

TEST(DrawingElementsTest, EditsOfCorpusDrawingsChangeOnlyWhatWasEdited) {
  CF_REQUIRE_SHARED();
  const std::string shared = cf::test::SharedDir();
  const auto parts = ReadDrawingParts(shared + "/corpus/excel/textbox19.xlsx");
  // The workbook is expected to hold exactly one drawing part. The XML is the second member of the
  // pair.
  ASSERT_EQ(parts.size(), 1u);
  const std::string& original = parts[0].second;
  const Written w = WriteAfter(original, [](CT_wsDr& root) {
    auto* shape = FirstShape(&root);
    ASSERT_TRUE(shape && shape->txBody && shape->spPr && shape->spPr->gradFill && shape->spPr->gradFill->gsLst);
    auto* run = ItemAs<CT_r>(ItemAs<CT_p>(shape->txBody, 0), 0);
    ASSERT_TRUE(run && run->t);
    run->t->SetText(u"Changed");
    // Item 1 is the second gradient stop. Changing it together with a run text in the same pass
    // checks that two edits in separate branches of one shape do not disturb each other.
    auto* stop = ItemAs<CT_gs>(shape->spPr->gradFill->gsLst, 1);
    ASSERT_TRUE(stop && stop->srgbClr);
    stop->srgbClr->val = cf::Bstr(u"123456");
    stop->SetDirty();
  });
  std::string expected = Replace(original, "<a:t>This is some text</a:t>", "<a:t>Changed</a:t>");
  expected = Replace(expected, "<a:srgbClr val=\"9CB86E\"/>", "<a:srgbClr val=\"123456\"/>");
  EXPECT_EQ(CompareXmlTrees(expected, w.dom), "");
  EXPECT_EQ(CompareXmlTrees(expected, w.text), "");
}

TEST(DrawingElementsTest, CleanTreeLeavesThePartAsLoaded) {
  auto d = LoadDrawing(DrawingFixture("mixed.xml"));
  ASSERT_NE(d, nullptr);
  std::string before;
  ASSERT_EQ(d->part->GetDocument().Save(before), S_OK);
  // A return of 1 means success with nothing to do, in contrast to the 0 returned for a tree that
  // cannot be written.
  EXPECT_EQ(d->root->SetElementData(d->part, cf::xml::Node()), 1);
  std::string after;
  ASSERT_EQ(d->part->GetDocument().Save(after), S_OK);
  EXPECT_EQ(before, after);
  // Equal bytes alone would also result from rewriting the same content. The modified flag shows
  // that the document was not touched at all.
  EXPECT_FALSE(d->part->GetDocument().IsModified());
}

TEST(DrawingElementsTest, GraphicFrameReachesItsChart) {
  auto d = LoadDrawing(DrawingFixture("records.xml"));
  ASSERT_NE(d, nullptr);
  auto* frame = FirstObject<CT_graphicFrame>(d->root.get());
  ASSERT_TRUE(frame && frame->graphic && frame->xfrm && frame->nvGraphicFramePr);
  // In a graphic frame the transform element is xdr:xfrm, whereas a shape's properties hold it as
  // a:xfrm. A lookup by name has to allow for both.
  EXPECT_EQ(frame->xfrm->GetNameText(), u"xdr:xfrm");
  auto* data = ItemAs<CT_graphicData>(frame->graphic, 0);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->uri.View(), u"http://schemas.openxmlformats.org/drawingml/2006/chart");
  auto* chart = ItemAs<CT_chart>(data, 0);
  ASSERT_TRUE(chart);
  // The chart element holds only a relationship id. The chart itself lives in another part, which
  // is found by resolving this id through the drawing's relationships.
  EXPECT_EQ(chart->id.View(), u"rId1");
}
