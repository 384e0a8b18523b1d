// The element framework: sorted search, dirty marking, generic reading and
// DOM write-back (order, namespaces, comments, omitted collections), flags,
// copies, typed read tables and failures.
#include "model/workbook/element_base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/package.h"
#include "foundation/pull_parser.h"
#include "platform/win/text.h"
#include "tests/model/workbook/element_test_support.h"

namespace {

using cf::test::AddPart;
using cf::test::ReadPart;
using cf::test::Canonical;
using cf::test::CanonicalOf;
using cf::test::Serialized;

// ---------------------------------------------------------------- CSortArray

class IntSorter : public CSortArray {
 public:
  // Just the sign counts: negative when the item sorts before the key, zero when they are equal.
  int Compare(const void* item, const void* key) const override {
    return *static_cast<const int*>(item) - *static_cast<const int*>(key);
  }
};

// The threes stand at 1 to 3. An exact search may land inside the run (2 here), kFirstEqual gives
// its start (1), and kInsertion gives the place behind it (4).
TEST(SortArray, SearchModesOnEqualRuns) {
  IntSorter s;
  std::vector<int> values = {1, 3, 3, 3, 5};
  std::vector<int*> items;
  // The items point into values, which must not grow afterwards, or the pointers would dangle.
  for (int& v : values) items.push_back(&v);
  struct Case {
    int key, mode, expected;
  };
  // For the missing key 4, kExact gives -1, but kFirstEqual gives 4, the first larger item, so its
  // result alone does not prove a match. Insertion of 6, larger than everything, gives -1, meaning
  // the end. An unknown mode gives -1 as well.
  const Case cases[] = {
      {3, CSortArray::kExact, 2},      {3, CSortArray::kFirstEqual, 1}, {3, CSortArray::kInsertion, 4},
      {4, CSortArray::kExact, -1},     {4, CSortArray::kFirstEqual, 4}, {4, CSortArray::kInsertion, 4},
      {6, CSortArray::kInsertion, -1}, {0, CSortArray::kInsertion, 0},  {1, CSortArray::kFirstEqual, 0},
      {5, CSortArray::kExact, 4},      {0, CSortArray::kExact, -1},     {7, 9, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.Search(&c.key, c.mode, items), c.expected) << "key " << c.key << " mode " << c.mode;
  }
}

TEST(SortArray, EmptyArrayGivesMinusOneInEveryMode) {
  IntSorter s;
  std::vector<int*> items;
  const int key = 1;
  // For an insertion, -1 is no error here: with no item to stand before, the new one goes to the
  // end.
  for (int mode = 0; mode < 3; ++mode) EXPECT_EQ(s.Search(&key, mode, items), -1);
}

TEST(SortArray, InsertSortedPutsEqualItemsAfterAndKeepsOrder) {
  IntSorter s;
  std::vector<int> values = {5, 1, 3, 3, 9, 0, 3};
  std::vector<int*> items;
  // The array holds pointers, so the checks below can tell equal values apart by their address.
  for (int& v : values) s.InsertSorted(&v, items);
  std::vector<int> order;
  for (int* p : items) order.push_back(*p);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 3, 3, 5, 9}));
  // The three 3s keep their arrival order: equal items go behind.
  EXPECT_EQ(items[2], &values[2]);
  EXPECT_EQ(items[3], &values[3]);
  EXPECT_EQ(items[4], &values[6]);
  // An index past the end appends, as does -1. The result is the position taken: seven items are
  // present, so the first call gives 7 and the second 8.
  EXPECT_EQ(CSortArray::InsertAt(&values[0], 99, items), 7);
  EXPECT_EQ(CSortArray::InsertAt(&values[0], -1, items), 8);
}

// ---------------------------------------------------------------- flags and texts

TEST(ElementValues, FlagsReadAsXsdBoolean) {
  struct Case {
    const char16_t* text;  // null: absent
    bool schemaDefault;
    bool expected;
  };
  // Blanks around the word are ignored. Absent, empty and unknown texts give the schema default:
  // "TRUE" is no xsd:boolean word and yields true just because the default is true, while "yes"
  // yields false from a false default.
  const Case cases[] = {
      {u"1", false, true},     {u"true", false, true}, {u" true ", false, true}, {u"0", true, false},
      {u"false", true, false}, {nullptr, true, true},  {nullptr, false, false},  {u"", true, true},
      {u"yes", false, false},  {u"TRUE", true, true},  {u"2", false, false},
  };
  for (const Case& c : cases) {
    // An absent attribute is a null Bstr, which differs from a Bstr holding an empty text. Both
    // cases are in the table.
    const cf::Bstr field = c.text ? cf::Bstr(c.text) : cf::Bstr();
    EXPECT_EQ(cf::ReadFlag(field, c.schemaDefault), c.expected) << (c.text ? cf::U8(c.text) : "(absent)");
  }
  cf::Bstr f;
  cf::WriteFlag(f, true);
  // The writer uses the digits, not the words, whichever form was read.
  EXPECT_EQ(f.View(), u"1");
  cf::WriteFlag(f, false);
  EXPECT_EQ(f.View(), u"0");
}

TEST(ElementValues, LiteralEscapesInNewTextsAreEscaped) {
  // The underscore that opens a text looking like an escape is itself written as an escape, x005F
  // being its code. A reader then gives back the underscore and leaves x0041_ as plain text.
  EXPECT_EQ(cf::EscapeLiteralEscapes(u"a_x0041_b"), u"a_x005F_x0041_b");
  // Hex digits count in both letter cases, so _x00e9_ is escaped. G is no hex digit, so _x12G4_ is
  // left alone.
  EXPECT_EQ(cf::EscapeLiteralEscapes(u"_x00e9__x12G4_"), u"_x005F_x00e9__x12G4_");
  EXPECT_EQ(cf::EscapeLiteralEscapes(u"plain_x_text"), u"plain_x_text");
}

TEST(ElementValues, StoredEscapesReadAsTheCharactersTheyStandFor) {
  // Decoding goes forward once: the underscore gained from _x005F_ is not joined with the x0041_
  // behind it, which would wrongly give A.
  EXPECT_EQ(cf::DecodeEscapes(u"code_x005F_x0041_"), u"code_x0041_");
  EXPECT_EQ(cf::DecodeEscapes(u"a_x0001_b"), std::u16string(u"a\u0001b"));
  // Two neighbouring escapes each need their own pair of underscores; the closing one of the first
  // does not open the second.
  EXPECT_EQ(cf::DecodeEscapes(u"_x00e9__x00E9_"), u"\u00e9\u00e9");
  // An escape holds one UTF-16 unit, so a character outside the basic plane takes two, which
  // together form the surrogate pair.
  EXPECT_EQ(cf::DecodeEscapes(u"_xD83D__xDE00_"), u"\U0001F600");
  // Not escapes: too short, not hex, no closing underscore.
  EXPECT_EQ(cf::DecodeEscapes(u"_x004_ _x12G4_ _x0041 plain_x_text _x"), u"_x004_ _x12G4_ _x0041 plain_x_text _x");
  // What the writer escapes reads back as it was.
  for (const std::u16string text : {u"a_x0041_b", u"_x005F_", u"__x0041__", u"x_x"})
    EXPECT_EQ(cf::DecodeEscapes(cf::EscapeLiteralEscapes(text)), text);
}

TEST(ElementNames, InternedNamesCompareAndSplit) {
  const CXlsxName a(u"x:row");
  // Built from a temporary string in another buffer, so equality cannot come from comparing the
  // addresses of the source texts.
  const CXlsxName b(std::u16string(u"x:") + u"row");
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.Prefix(), u"x");
  EXPECT_EQ(a.LocalName(), u"row");
  EXPECT_EQ(a.Utf8(), "x:row");
  const CXlsxName decl(u"xmlns:r");
  EXPECT_TRUE(decl.IsNamespaceDeclaration());
  EXPECT_EQ(decl.DeclaredPrefix(), u"r");
  EXPECT_TRUE(CXlsxName(u"xmlns").IsNamespaceDeclaration());
  // The letters xmlns must be the whole name or end at the colon; a longer word that starts with
  // them is an ordinary attribute.
  EXPECT_FALSE(CXlsxName(u"xmlnsfoo").IsNamespaceDeclaration());
  EXPECT_TRUE(CXlsxName().IsEmpty());
  const CXlsxName wide(u"\u00e9l\u00e9ment");
  // Each é becomes two bytes in UTF-8, so the byte length differs from the number of UTF-16 units.
  EXPECT_EQ(wide.Utf8(), "\xc3\xa9l\xc3\xa9ment");
}

TEST(ElementNames, NamesPastTheInternTableStayCorrect) {
  // Far more distinct names than the table interns: the rest are owned by
  // their holders, and still compare, copy and write as names.
  std::vector<CXlsxName> names;
  for (int i = 0; i < 70000; ++i) names.emplace_back(u"n" + IntToString(i));
  // This holder is made after the table has been filled, so it has its own storage and equality
  // must compare the characters.
  const CXlsxName again(u"n69999");
  EXPECT_TRUE(names.back() == again);
  CXlsxName copy = names.back();
  EXPECT_TRUE(copy == again);
  EXPECT_EQ(copy.Utf8(), "n69999");
  // Here a name of the first kind is assigned over one of the second, so the copy must let go of
  // its own text and take the other form.
  copy = names.front();
  EXPECT_EQ(copy.View(), u"n0");
  CXlsxBase e;
  // An element's name goes through the same path, both when it is set and when it is compared with
  // a plain text.
  e.SetName(u"n69998");
  EXPECT_TRUE(e.NameIs(u"n69998"));
}

// ---------------------------------------------------------------- sorted typed children

// Rows kept sorted by their number.
class SortedRows : public CXlsxBase {
 public:
  // The texts are compared unit by unit. Single digits sort like numbers this way, but "10" would
  // come before "9", so the test data has one digit per row.
  int Compare(const void* item, const void* key) const override {
    return static_cast<const CXlsxBase*>(item)->GetText().compare(static_cast<const CXlsxBase*>(key)->GetText());
  }
};

TEST(ElementTyped, SortedChildrenInsertFindAndCompare) {
  SortedRows rows;
  for (const char16_t* n : {u"5", u"1", u"3", u"3", u"9"}) {
    auto row = std::make_unique<CXlsxBase>();
    row->SetName(u"row");
    row->PutText(n);
    rows.InsertSorted(std::move(row));
  }
  std::u16string order;
  for (const CXlsxBase* r : rows.GetTypedChildren()) order += r->GetText();
  EXPECT_EQ(order, u"13359");
  // Insertion hands the row over to the collection and sets its parent, without which a later
  // change to the row could not mark its ancestors.
  EXPECT_EQ(rows.GetChild(0)->GetParent(), &rows);
  // The key is an element with just a text: Compare looks at nothing else, so it needs no name or
  // parent.
  CXlsxBase key;
  key.PutText(u"3");
  EXPECT_EQ(rows.FindSorted(&key, CSortArray::kFirstEqual), 1);
  EXPECT_EQ(rows.FindSorted(&key, CSortArray::kInsertion), 3);
  // The order is 1, 3, 3, 5, 9. The key 3 is not after the item at 1, so the answer is 1; it is
  // after the 1 at position 0, so the answer is 0. An index out of range gives 0 as well.
  EXPECT_EQ(rows.IsNotAfter(&key, 1), 1);
  EXPECT_EQ(rows.IsNotAfter(&key, 0), 0);
  EXPECT_EQ(rows.IsNotAfter(&key, 9), 0);
}

// ---------------------------------------------------------------- dirty marking

TEST(ElementState, SetDirtyWalksUpAndStopsAtADirtyAncestor) {
  CXlsxBase worksheet;
  worksheet.SetName(u"worksheet");
  // AdoptChild takes ownership and returns the plain pointer for further use. InsertAt below is
  // the way in for typed children.
  CXlsxBase* sheetData = worksheet.AdoptChild(std::make_unique<CXlsxBase>());
  sheetData->SetName(u"sheetData");
  auto rowOwned = std::make_unique<CXlsxBase>();
  rowOwned->SetName(u"row");
  CXlsxBase* row = rowOwned.get();
  sheetData->InsertAt(std::move(rowOwned), -1);
  auto c1 = std::make_unique<CXlsxBase>();
  auto c2 = std::make_unique<CXlsxBase>();
  // The plain pointers are taken before the moves below, which leave c1 and c2 empty.
  CXlsxBase* cell1 = c1.get();
  CXlsxBase* cell2 = c2.get();
  row->InsertAt(std::move(c1), -1);
  row->InsertAt(std::move(c2), -1);
  // Placing clean elements in a clean tree marks nothing; a reader that builds a tree this way
  // leaves it clean.
  EXPECT_FALSE(worksheet.IsDirty());

  cell1->SetDirty();
  EXPECT_TRUE(cell1->IsDirty() && row->IsDirty() && sheetData->IsDirty() && worksheet.IsDirty());
  EXPECT_FALSE(cell2->IsDirty());
  // A sibling marks itself; the walk stops at the dirty row.
  cell2->SetDirty();
  EXPECT_TRUE(cell2->IsDirty());
}

TEST(ElementState, ADirtyElementInsertedIntoACleanTreeMarksItsNewAncestors) {
  CXlsxBase root;
  root.SetName(u"root");
  CXlsxBase* mid = root.AdoptChild(std::make_unique<CXlsxBase>());
  mid->SetName(u"mid");
  auto leaf = std::make_unique<CXlsxBase>();
  leaf->SetName(u"leaf");
  leaf->SetDirty();  // built and marked before it is placed
  // When the leaf was marked it had no parent to pass the mark to, so the insertion has to do it.
  // A root left clean would not be written, and the new leaf would be missing from the saved part.
  mid->InsertAt(std::move(leaf), -1);
  EXPECT_TRUE(mid->IsDirty());
  EXPECT_TRUE(root.IsDirty());
}

TEST(ElementState, RemovingChildrenMarksDirty) {
  CXlsxBase e;
  e.SetName(u"cols");
  for (int i = 0; i < 3; ++i) {
    auto c = std::make_unique<CXlsxBase>();
    c->SetName(u"col");
    e.InsertAt(std::move(c), -1);
  }
  EXPECT_FALSE(e.IsDirty());
  // The start must lie inside the list; a negative one is refused and removes nothing.
  EXPECT_EQ(e.RemoveChildren(-1, 1), 0);
  // Start 2 with count 2 needs positions 2 and 3, but there are just three children. The range is
  // refused as a whole, not cut short.
  EXPECT_EQ(e.RemoveChildren(2, 2), 0);
  // A count of zero succeeds without removing or marking anything.
  EXPECT_EQ(e.RemoveChildren(1, 0), 1);
  EXPECT_EQ(e.RemoveChildren(2, 1, /*markDirty=*/0), 1);  // a reader's own clean-up
  EXPECT_FALSE(e.IsDirty());
  EXPECT_EQ(e.RemoveChildren(0, 2), 1);
  // The removal before this one passed markDirty as 0 and left the element clean, so the mark
  // comes from this last call, which uses the default.
  EXPECT_TRUE(e.IsDirty());
  EXPECT_EQ(e.GetChildCount(), 0);
}

TEST(ElementState, KeepFirstChildDropsTheFollowingRunOfTheSameName) {
  CXlsxBase e;
  for (const char16_t* n : {u"a", u"b", u"b", u"b", u"c", u"b"}) {
    auto c = std::make_unique<CXlsxBase>();
    c->SetName(n);
    e.InsertAt(std::move(c), -1);
  }
  // From a b b b c b, the b at 1 stays and those at 2 and 3 go. The run ends at c, so the last b
  // is kept and the result is a b c b.
  CXlsxBase* first = e.KeepFirstChild(u"b");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(e.GetChild(1), first);
  ASSERT_EQ(e.GetChildCount(), 4);
  EXPECT_EQ(e.GetChild(2)->GetNameText(), u"c");
  EXPECT_EQ(e.GetChild(3)->GetNameText(), u"b");
  EXPECT_TRUE(e.IsDirty());
  // Nothing of that name is present, so there is no child to return.
  EXPECT_EQ(e.KeepFirstChild(u"zz"), nullptr);
}

// ---------------------------------------------------------------- attributes

TEST(ElementAttributes, SetAttributeNeverMakesASecondRecord) {
  CXlsxBase e;
  e.SetName(u"row");
  cf::Bstr ht(u"15");
  e.SetAttribute(u"r", u"1", nullptr, 0);
  e.SetAttribute(u"ht", u"12", nullptr, 0);
  // With a Bstr given, the record reads its value through that pointer: the result is "15" from
  // ht, neither the old "12" nor the empty text passed along.
  e.SetAttribute(u"ht", u"", &ht, 0);  // no replace asked: still one record, now bound
  e.SetAttribute(u"r", u"2", nullptr, 0);
  ASSERT_EQ(e.GetAttributeCount(), 2);
  EXPECT_EQ(e.GetAttribute(u"r"), u"2");
  EXPECT_EQ(e.GetAttribute(u"ht"), u"15");
  // No further call on the element is needed: the record refers to ht itself, so a new value in ht
  // shows at once. This is how a typed member and its attribute stay one value.
  ht = cf::Bstr(u"20");
  EXPECT_EQ(e.GetAttribute(u"ht"), u"20");
  // Binding reused the record in its place, so the attribute order in a written file does not
  // change.
  EXPECT_EQ(e.GetAttributeRecord(1)->name.View(), u"ht");
}

// ---------------------------------------------------------------- DOM round trips

constexpr char kSheetXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">\n"
    "  <!-- kept -->\n"
    "  <sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>\n"
    "  <conditionalFormatting sqref=\"A1\"><cfRule type=\"expression\" priority=\"1\">"
    "<formula>A1&gt;0</formula></cfRule></conditionalFormatting>\n"
    "  <?app data?>\n"
    "  <extLst><ext uri=\"{1}\" xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
    "<x14:thing a=\"b\">mixed <x14:b/>text<![CDATA[ <raw> ]]></x14:thing></ext></extLst>\n"
    "</worksheet>";

TEST(ElementDom, GenericTreeRewrittenThroughTheDomParsesToTheSameTree) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "xl/worksheets/sheet1.xml", kSheetXml);
  ASSERT_NE(part, nullptr);
  // Taken before the write, which changes the part's own document.
  const std::string before = Canonical(part->GetRoot());
  CXlsxBase root;
  ASSERT_EQ(root.GetElementData(part->GetRoot()), 1);
  // Without marks the root would be left as it is, and the test would compare the document with
  // itself.
  root.SetDirtyTree();
  ASSERT_EQ(root.WritePartRoot(part), 1);
  const std::string saved = Serialized(*part);
  EXPECT_EQ(CanonicalOf(saved), before) << saved;
  // Written twice (a second save) it is still the same.
  ASSERT_EQ(root.WritePartRoot(part), 1);
  EXPECT_EQ(CanonicalOf(Serialized(*part)), before);
}

TEST(ElementDom, ACleanPartRootLeavesItsDocumentUntouched) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "xl/worksheets/sheet1.xml", kSheetXml);
  ASSERT_NE(part, nullptr);
  const std::string original = Serialized(*part);
  CXlsxBase root;
  ASSERT_EQ(root.GetElementData(part->GetRoot()), 1);
  // Having nothing to write counts as success.
  EXPECT_EQ(root.WritePartRoot(part), 1);
  EXPECT_FALSE(part->GetDocument().IsModified());
  // The bytes are compared here and not the canonical form: an unchanged part may not even change
  // its layout or quoting.
  EXPECT_EQ(Serialized(*part), original);
}

TEST(ElementDom, TextAndCDataAloneAreTheElementsText) {
  CXlsxZip zip;
  CXlsxBase root;
  CXmlsEntry* part = nullptr;
  ASSERT_TRUE(ReadPart(zip, "a.xml", "<a><t>x<![CDATA[<y>]]>z</t><u><![CDATA[only]]></u></a>", root, part));
  // The pieces are joined into one text in document order. Where a piece came from CDATA, its
  // content is taken literally, so <y> is text and no element.
  EXPECT_EQ(root.GetChildEntry(0)->GetText(), u"x<y>z");
  // When character data is the only content, it is held as the element's text and not as child
  // entries. The mixed content in the next test is held the other way round.
  EXPECT_EQ(root.GetChildEntry(0)->GetChildEntryCount(), 0);
  EXPECT_EQ(root.GetChildEntry(1)->GetText(), u"only");
}

TEST(ElementDom, GenericElementsKeepTheirOwnTextsNotTheDescendantsText) {
  CXlsxZip zip;
  CXlsxBase root;
  CXmlsEntry* part = nullptr;
  ASSERT_TRUE(ReadPart(zip, "a.xml", "<a><b>one<c>two</c>three</b><d>four</d></a>", root, part));
  CXlsxBase* b = root.GetChildEntry(0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetText(), u"");  // mixed content: the texts are entries
  ASSERT_EQ(b->GetChildEntryCount(), 3);
  EXPECT_EQ(b->GetChildEntry(0)->GetKind(), CXlsxBase::kTextNode);
  EXPECT_EQ(b->GetChildEntry(0)->GetText(), u"one");
  EXPECT_EQ(b->GetChildEntry(1)->GetText(), u"two");
  EXPECT_EQ(b->GetChildEntry(2)->GetText(), u"three");
  // Only the element's own text entries are joined; "two" belongs to the child c and is left out.
  EXPECT_EQ(b->GetTextContent(), u"onethree");
  EXPECT_EQ(root.GetChildEntry(1)->GetText(), u"four");
}

TEST(ElementDom, EmptiedOrRemovedAttributesOfARootLeaveTheDom) {
  CXlsxZip zip;
  CXlsxBase root;
  CXmlsEntry* part = nullptr;
  ASSERT_TRUE(ReadPart(zip, "a.xml", "<a x=\"1\" y=\"2\" z=\"3\"><b/></a>", root, part));
  // An emptied attribute is left out of the written element, as a removed one is. The root writes
  // into an existing DOM element, so the old attributes have to be taken off it: leaving them out
  // of the new list would not be enough.
  root.SetAttributeValue(u"x", u"");
  root.RemoveAttribute(u"y");
  root.SetAttributeValue(u"w", u"4");
  ASSERT_EQ(root.WritePartRoot(part), 1);
  EXPECT_EQ(CanonicalOf(Serialized(*part)), "<a {} z=\"3\" w=\"4\"\n  <b {}\n");
}

TEST(ElementDom, OneAttributeEditChangesThatAttributeAlone) {
  CXlsxZip zip;
  CXlsxBase root;
  CXmlsEntry* part = nullptr;
  ASSERT_TRUE(ReadPart(zip, "xl/worksheets/sheet1.xml", kSheetXml, root, part));
  const int cf = root.FindChild(u"conditionalFormatting");
  ASSERT_GE(cf, 0);
  CXlsxBase* rule = root.GetChildEntry(cf)->GetChildEntry(0);
  // Setting the value marks the rule and its ancestors, so the root, which was clean after
  // reading, will be written.
  rule->SetAttributeValue(u"priority", u"7");
  ASSERT_TRUE(root.IsDirty());
  std::string expected = Canonical(part->GetRoot());
  const size_t at = expected.find("priority=\"1\"");
  ASSERT_NE(at, std::string::npos);
  // The canonical text of the input with this one value exchanged is the whole expectation, so a
  // change to another attribute or element fails the test. Twelve is the length of priority="1"
  // with its quotes.
  expected.replace(at, 12, "priority=\"7\"");
  ASSERT_EQ(root.WritePartRoot(part), 1);
  EXPECT_EQ(CanonicalOf(Serialized(*part)), expected);
}

TEST(ElementDom, NamespacesOfInnerDeclarationsAreKept) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "a.xml",
                             "<r xmlns=\"urn:main\"><p:x xmlns:p=\"urn:p\"><p:y/><z/></p:x>"
                             "<q:w xmlns:q=\"urn:q\" q:attr=\"1\"/></r>");
  ASSERT_NE(part, nullptr);
  const std::string before = Canonical(part->GetRoot());
  CXlsxBase root;
  ASSERT_EQ(root.GetElementData(part->GetRoot()), 1);
  root.SetDirtyTree();
  ASSERT_EQ(root.WritePartRoot(part), 1);
  EXPECT_EQ(CanonicalOf(Serialized(*part)), before);
  // Shows that the canonical form contains the namespace; without that, the comparison above could
  // not notice a lost declaration.
  EXPECT_NE(before.find("<p:y {urn:p}"), std::string::npos);
}

TEST(ElementDom, ACollectionWithoutTypedChildrenIsLeftOut) {
  CXlsxZip zip;
  CXlsxBase root;
  CXmlsEntry* part = nullptr;
  ASSERT_TRUE(ReadPart(zip, "a.xml", "<worksheet><sheetData/></worksheet>", root, part));
  auto cols = std::make_unique<CXlsxBase>();
  cols->SetName(u"cols");
  // A collection is written just when it has typed children, so the empty cols stays in the tree
  // but out of the document.
  cols->InitCollection();
  // Position 0 puts it in front of sheetData. Ownership passes to the root, and the plain pointer
  // is kept to fill the collection later.
  CXlsxBase* colsRaw = root.AdoptChild(std::move(cols), 0);
  root.SetDirty();
  ASSERT_EQ(root.WritePartRoot(part), 1);
  EXPECT_EQ(CanonicalOf(Serialized(*part)), "<worksheet {}\n  <sheetData {}\n");
  auto col = std::make_unique<CXlsxBase>();
  col->SetName(u"col");
  // The first typed child makes the collection appear in the next write, at the place it held in
  // the tree all along.
  colsRaw->InsertAt(std::move(col), -1);
  ASSERT_EQ(root.WritePartRoot(part), 1);
  EXPECT_EQ(CanonicalOf(Serialized(*part)), "<worksheet {}\n  <cols {}\n    <col {}\n  <sheetData {}\n");
}

// A class whose write-back fails.
class FailingElement : public CXlsxBase {
 public:
  FailingElement() { SetName(u"bad"); }
  // Zero is the failure value of a write. The parent's writer calls this override through the base
  // class.
  int SetElementData(CXmlsEntry*, const cf::xml::Node&) override { return 0; }
};

TEST(ElementDom, AChildThatFailsToWriteMakesTheParentFail) {
  CXlsxZip zip;
  CXlsxBase root;
  CXmlsEntry* part = nullptr;
  ASSERT_TRUE(ReadPart(zip, "a.xml", "<a><b/></a>", root, part));
  // The failing element sits one level below the root's child, so the failure has to be handed up
  // through b before WritePartRoot can report it.
  root.GetChildEntry(0)->AdoptChild(std::make_unique<FailingElement>());
  root.SetDirty();
  EXPECT_EQ(root.WritePartRoot(part), 0);
}

TEST(ElementDom, TooDeepADocumentFailsCleanly) {
  std::string xml;
  // Ten levels more than the limit.
  for (int i = 0; i < CXlsxBase::kMaxDepth + 10; ++i) xml += "<e>";
  for (int i = 0; i < CXlsxBase::kMaxDepth + 10; ++i) xml += "</e>";
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "deep.xml", xml);
  // The XML itself is well formed and loads as a document. The limit belongs to the element
  // reader, which stops with 0 before its recursion can exhaust the stack.
  ASSERT_NE(part, nullptr);
  CXlsxBase root;
  EXPECT_EQ(root.GetElementData(part->GetRoot()), 0);
  CQorXml parser;
  ASSERT_TRUE(cf::test::StartParser(parser, xml));
  CXlsxBase streamed;
  // The streaming reader has a recursion of its own and must keep to the same limit.
  EXPECT_EQ(streamed.ReadFromParser(parser), 0);
}

// ---------------------------------------------------------------- children

TEST(ElementChildren, FindChildGivesTheFirstPresentSuccessor) {
  CXlsxZip zip;
  CXlsxBase root;
  CXmlsEntry* part = nullptr;
  ASSERT_TRUE(ReadPart(zip, "a.xml",
                             "<x:worksheet xmlns:x=\"urn:m\"><x:sheetData/><x:phoneticPr/><x:pageMargins/>"
                             "<x:drawing/></x:worksheet>", root, part));
  // mergeCells follows sheetData; of its successors (phoneticPr, ...,
  // pageMargins, drawing, ...) phoneticPr is the first present.
  EXPECT_EQ(root.FindChild({u"drawing", u"pageMargins", u"phoneticPr"}), 1);
  // The order of the names in the list does not matter: the result is the earliest child in the
  // document that fits one of them. Names without a prefix match the local name, so drawing finds
  // x:drawing.
  EXPECT_EQ(root.FindChild({u"drawing", u"tableParts"}), 3);
  EXPECT_EQ(root.FindChild({u"extLst"}), -1);
  EXPECT_EQ(root.FindChild(u"x:drawing"), 3);
  // An empty name matches no child, not even as a wildcard.
  EXPECT_EQ(root.FindChild(u""), -1);
  // The successor's position is the insert position: phoneticPr stands at 1, so the new element
  // takes 1 and pushes it to 2, which keeps the schema's order.
  CXlsxBase* merge = root.AdoptChild(std::make_unique<CXlsxBase>(), root.FindChild({u"phoneticPr", u"drawing"}));
  merge->SetName(u"x:mergeCells");
  EXPECT_EQ(root.GetChildEntry(1), merge);
}

// A typed element of the read table: a member child, typed children and
// attributes, one of them by namespace.
class TestItem : public CXlsxBase {
 public:
  // Both readers go through the same field table, so a new attribute needs one entry there and not
  // two changes.
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;
  cf::Bstr m_id;
  cf::Bstr m_rid;
  static const CXlsxField kFields[];
};
// Both entries have the local name id. The second one also asks for the relationships namespace,
// so r:id and a plain id end in different members, whatever prefix the document uses.
const CXlsxField TestItem::kFields[] = {
    CXlsxField::Attribute<&TestItem::m_id>(u"id"),
    CXlsxField::Attribute<&TestItem::m_rid>(u"id", kRelationshipsNamespace),
};
// Readers are defined after their table: only then is its size known.
int TestItem::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kFields); }
int TestItem::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kFields); }

class TestList : public CXlsxBase {
 public:
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;
  // Points at an element that also stands among the child entries. The class has no destructor to
  // release it, so it must not be treated as an owner.
  TestItem* m_head = nullptr;
  cf::Bstr m_count;
  static const CXlsxField kFields[];
};
// The kinds differ in where the result goes: an attribute is bound to its string, a member fills
// its pointer once, and typed elements are collected in the typed children, apart from the other
// entries.
const CXlsxField TestList::kFields[] = {
    CXlsxField::Attribute<&TestList::m_count>(u"count"),
    CXlsxField::Member<&TestList::m_head>(u"head"),
    CXlsxField::Typed<TestItem>(u"item"),
};
int TestList::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kFields); }
int TestList::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kFields); }

// The second head stands between the two items, so the items are not neighbours in the source.
// This shows what happens to the order when they are gathered in one list.
constexpr char kListXml[] =
    "<list xmlns=\"urn:m\" xmlns:rel=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "count=\"2\"><head id=\"h\"/><item id=\"1\" rel:id=\"rId5\"/><head id=\"second\"/>"
    "<item id=\"2\"/><tail/></list>";

TEST(ElementTyped, ReadTableBindsAttributesAndTypesOnlyTheFirstMember) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "list.xml", kListXml);
  ASSERT_NE(part, nullptr);
  TestList list;
  ASSERT_EQ(list.GetElementData(part->GetRoot()), 1);
  EXPECT_EQ(list.m_count.View(), u"2");
  ASSERT_NE(list.m_head, nullptr);
  EXPECT_EQ(list.m_head->m_id.View(), u"h");
  // The two items are counted here alone. The entries below are the first head, the second head
  // and the tail, which makes three.
  ASSERT_EQ(list.GetChildCount(), 2);
  auto* first = static_cast<TestItem*>(list.GetChild(0));
  EXPECT_EQ(first->m_rid.View(), u"rId5");  // "rel:" prefix, matched by namespace
  EXPECT_EQ(first->GetParent(), &list);
  // The second head stays generic but is kept, in its place.
  ASSERT_EQ(list.GetChildEntryCount(), 3);
  EXPECT_EQ(list.GetChildEntry(0), list.m_head);
  EXPECT_EQ(list.GetChildEntry(1)->GetAttribute(u"id"), u"second");
  EXPECT_EQ(list.GetChildEntry(2)->GetNameText(), u"tail");
  // Editing a member changes what is written.
  first->m_rid = cf::Bstr(u"rId9");
  // Assigning the member changes the value but tells the element nothing, so the change has to be
  // marked by hand or it would not be written.
  first->SetDirty();
  ASSERT_EQ(list.WritePartRoot(part), 1);
  std::string expected = CanonicalOf(kListXml);
  expected.replace(expected.find("rId5"), 4, "rId9");
  // The typed items are written where the first one stood: before the
  // second head and the tail.
  const std::string got = CanonicalOf(Serialized(*part));
  EXPECT_NE(got.find("<item"), std::string::npos);
  EXPECT_LT(got.find("<item"), got.find("id=\"second\""));
  EXPECT_LT(got.find("id=\"second\""), got.find("<tail"));
}

TEST(ElementTyped, TheParserReadsTheSameTreeAsTheDom) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "list.xml", kListXml);
  ASSERT_NE(part, nullptr);
  TestList fromDom;
  ASSERT_EQ(fromDom.GetElementData(part->GetRoot()), 1);
  CQorXml parser;
  // The size of the array includes the closing zero, which is not part of the document.
  ASSERT_TRUE(cf::test::StartParser(parser, std::string_view(kListXml, sizeof kListXml - 1)));
  TestList fromParser;
  ASSERT_EQ(fromParser.ReadFromParser(parser), 1);
  ASSERT_NE(fromParser.m_head, nullptr);
  ASSERT_EQ(fromParser.GetChildCount(), 2);
  EXPECT_EQ(static_cast<TestItem*>(fromParser.GetChild(0))->m_rid.View(), u"rId5");
  EXPECT_EQ(fromParser.GetChildEntryCount(), fromDom.GetChildEntryCount());
  // The typed position says before which of the other entries the typed children stand. The parser
  // must find the same one, or the two readers would lead to different files.
  EXPECT_EQ(fromParser.GetTypedPosition(), fromDom.GetTypedPosition());
}

// The relationships namespace, as the test documents declare it.
#define CF_REL "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

// A member bound by namespace takes the attribute whose prefix means that
// namespace where the attribute stands, from either reader.
TEST(ElementTyped, NamespacedAttributesFollowTheDeclarationsInScope) {
  // Where two prefixes mean the same namespace, the attribute that comes first in the document
  // wins: b:id="2" stands before a:id="1" and gives 2. The declaration on the item itself
  // overrides that of the list, even when it is written after the attribute.
  const struct {
    const char* xml;
    const char16_t* rid;  // the first item's member
  } cases[] = {
      {"<list xmlns:rel=\"" CF_REL "\"><item rel:id=\"a\"/></list>", u"a"},
      {"<list><item rel:id=\"a\" xmlns:rel=\"" CF_REL "\"/></list>", u"a"},  // declared after its use
      {"<list xmlns:rel=\"" CF_REL "\"><item rel:id=\"a\" xmlns:rel=\"urn:other\"/></list>", u""},
      {"<list xmlns:rel=\"urn:other\"><item rel:id=\"a\" xmlns:rel=\"" CF_REL "\"/></list>", u"a"},
      {"<list xmlns:a=\"" CF_REL "\" xmlns:b=\"" CF_REL "\"><item b:id=\"2\" a:id=\"1\"/></list>", u"2"},
      // A sibling's declaration is not in scope.
      {"<list xmlns:rel=\"urn:other\"><item xmlns:rel=\"" CF_REL "\"/><item rel:id=\"a\"/></list>", u""},
  };
  for (const auto& c : cases) {
    const std::string xml = c.xml;
    const std::u16string_view rid = c.rid;
    // Just the sibling case looks at the second item. The other case with an empty result has
    // rel:id directly behind "<item", so the search fails there and the first item is used.
    const size_t item = rid.empty() && xml.find("<item xmlns") != std::string::npos ? 1 : 0;
    CXlsxZip zip;
    CXmlsEntry* part = AddPart(zip, "list.xml", xml);
    ASSERT_NE(part, nullptr) << xml;
    TestList fromDom;
    ASSERT_EQ(fromDom.GetElementData(part->GetRoot()), 1) << xml;
    ASSERT_GT(fromDom.GetChildCount(), static_cast<int>(item)) << xml;
    EXPECT_EQ(static_cast<TestItem*>(fromDom.GetChild(static_cast<int>(item)))->m_rid.View(), rid) << xml;
    CQorXml parser;
    ASSERT_TRUE(cf::test::StartParser(parser, xml)) << xml;
    TestList fromParser;
    ASSERT_EQ(fromParser.ReadFromParser(parser), 1) << xml;
    ASSERT_GT(fromParser.GetChildCount(), static_cast<int>(item)) << xml;
    EXPECT_EQ(static_cast<TestItem*>(fromParser.GetChild(static_cast<int>(item)))->m_rid.View(), rid) << xml;
  }
}

// An element read on its own under a parent read earlier takes the
// parent's declarations too; one read on its own from a DOM node, those of
// the node's ancestors.
TEST(ElementTyped, AnElementReadLaterSeesItsParentsDeclarations) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "list.xml", "<list xmlns:rel=\"" CF_REL "\"/>");
  ASSERT_NE(part, nullptr);
  TestList list;
  ASSERT_EQ(list.GetElementData(part->GetRoot()), 1);
  CQorXml parser;
  ASSERT_TRUE(cf::test::StartParser(parser, "<item rel:id=\"late\"/>"));
  TestItem item;
  // The parent must be set before the read: the parsed text uses rel without declaring it, and the
  // list is the one place where the meaning can be found.
  item.SetParent(&list);
  ASSERT_EQ(item.ReadFromParser(parser), 1);
  EXPECT_EQ(item.m_rid.View(), u"late");

  CXmlsEntry* nested = AddPart(zip, "nested.xml",
                               "<list xmlns:rel=\"" CF_REL "\"><group xmlns:rel=\"urn:other\"><item rel:id=\"no\"/></group>"
                               "<item rel:id=\"yes\"/></list>");
  ASSERT_NE(nested, nullptr);
  // Child 0 is the group that gives rel another meaning, child 1 the item directly under the list.
  const std::vector<cf::xml::Node> kids = nested->GetRoot().Children();
  ASSERT_EQ(kids.size(), 2u);
  TestItem alone;
  // This item has no parent element, so the declaration must come from the ancestors of the DOM
  // node.
  ASSERT_EQ(alone.GetElementData(kids[1]), 1);
  EXPECT_EQ(alone.m_rid.View(), u"yes");
  TestItem rebound;
  // The nearest declaration counts: the group's hides the one on the list.
  ASSERT_EQ(rebound.GetElementData(kids[0].FirstChild()), 1);
  EXPECT_TRUE(rebound.m_rid.IsNull());  // "rel" means another namespace there
  // An attribute that binds to no member is still kept as a record under its written name, so it
  // is not lost on a save.
  EXPECT_EQ(rebound.GetAttribute(u"rel:id"), u"no");
}

// Tens of thousands of prefixed attributes on one element, their prefixes
// declared on the root, bind in one pass (this once scanned every record
// above for each; bench_namespace_scopes times it).
TEST(ElementTyped, ManyPrefixedAttributesBindInOnePass) {
  constexpr int kCount = 30000;
  std::string xml = "<list";
  for (int i = 0; i < kCount; ++i) xml += " xmlns:p" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
  xml += " xmlns:zz=\"" CF_REL "\"><item";
  // These attributes share the local name id with the wanted one, so the name alone rules none of
  // them out; the prefix has to be resolved to tell them apart.
  for (int i = 0; i < kCount; ++i) xml += " p" + std::to_string(i) + ":id=\"" + std::to_string(i) + "\"";
  // The one attribute that fits comes last, behind the 30000 others.
  xml += " zz:id=\"rId7\"/></list>";
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "list.xml", xml);
  ASSERT_NE(part, nullptr);
  TestList fromDom;
  ASSERT_EQ(fromDom.GetElementData(part->GetRoot()), 1);
  ASSERT_EQ(fromDom.GetChildCount(), 1);
  const auto* item = static_cast<TestItem*>(fromDom.GetChild(0));
  EXPECT_EQ(item->m_rid.View(), u"rId7");
  // The attributes that bind to no member are kept too: 30000 of them plus the bound one.
  EXPECT_EQ(item->GetAttributeCount(), kCount + 1);
  CQorXml parser;
  ASSERT_TRUE(cf::test::StartParser(parser, xml));
  TestList fromParser;
  ASSERT_EQ(fromParser.ReadFromParser(parser), 1);
  ASSERT_EQ(fromParser.GetChildCount(), 1);
  EXPECT_EQ(static_cast<TestItem*>(fromParser.GetChild(0))->m_rid.View(), u"rId7");
  // Written as text, every attribute comes back in its place.
  fromParser.SetDirtyTree();
  ASSERT_EQ(fromParser.WriteXmlTempFile(parser), 1);
  const std::string written = cf::test::WrittenText(parser);
  // The source from the item's start to the end of the document must appear unchanged, so order,
  // prefixes and values are checked together.
  EXPECT_NE(written.find(xml.substr(xml.find("<item"))), std::string::npos);
}

#undef CF_REL

TEST(ElementParser, WhitespaceIsLayoutOnlyBetweenTagsOutsidePreserve) {
  const std::string xml =
      "<sst><si>\n  <t xml:space=\"preserve\">  </t>\n</si><si><t>  </t></si>"
      "<si><t><![CDATA[ ]]></t></si><si><t>a<!--c-->b</t></si></sst>";
  CQorXml parser;
  ASSERT_TRUE(cf::test::StartParser(parser, xml));
  CXlsxBase root;
  ASSERT_EQ(root.ReadFromParser(parser), 1);
  ASSERT_EQ(root.GetChildEntryCount(), 4);
  const CXlsxBase* si = root.GetChildEntry(0);
  // Blanks between tags are dropped as layout, which leaves t as the sole entry.
  ASSERT_EQ(si->GetChildEntryCount(), 1);  // the newlines around <t> are dropped
  EXPECT_EQ(si->GetChildEntry(0)->GetText(), u"  ");
  EXPECT_EQ(root.GetChildEntry(1)->GetChildEntry(0)->GetText(), u"  ");  // the only content: kept
  // A blank in CDATA is content on purpose and is kept without xml:space.
  EXPECT_EQ(root.GetChildEntry(2)->GetChildEntry(0)->GetText(), u" ");
  // The comment splits the character data in two, but the pieces are still joined into one text.
  EXPECT_EQ(root.GetChildEntry(3)->GetChildEntry(0)->GetText(), u"ab");
}

TEST(ElementParser, MixedContentKeepsItsOrder) {
  const std::string xml = "<a>one<b/>two</a>";
  CQorXml parser;
  ASSERT_TRUE(cf::test::StartParser(parser, xml));
  CXlsxBase root;
  ASSERT_EQ(root.ReadFromParser(parser), 1);
  ASSERT_EQ(root.GetChildEntryCount(), 3);
  EXPECT_EQ(root.GetChildEntry(0)->GetText(), u"one");
  EXPECT_EQ(root.GetChildEntry(1)->GetNameText(), u"b");
  EXPECT_EQ(root.GetChildEntry(2)->GetText(), u"two");
  // The texts are entries of their own here. Giving them as the element's text as well would write
  // them twice.
  EXPECT_EQ(root.GetText(), u"");
}

// ---------------------------------------------------------------- copies

TEST(ElementCopy, ACopyOwnsEverythingAndOutlivesItsSource) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "list.xml", kListXml);
  ASSERT_NE(part, nullptr);
  // Held by pointer so that it can be destroyed in the middle of the test.
  auto source = std::make_unique<TestList>();
  CXlsxBase holder;
  holder.SetName(u"holder");
  // Gives the source a parent, so that the check on the copy's parent can show that the link is
  // not taken over.
  source->SetParent(&holder);
  ASSERT_EQ(source->GetElementData(part->GetRoot()), 1);
  source->SetDirty();

  CXlsxBase copy;
  // The target is a plain CXlsxBase: the copy holds the same content without the typed class and
  // its members.
  ASSERT_EQ(copy.CopyFrom(*source), 1);
  EXPECT_EQ(copy.GetParent(), nullptr);  // no parent until it is inserted
  ASSERT_EQ(copy.GetChildEntryCount(), source->GetChildEntryCount());
  for (int i = 0; i < copy.GetChildEntryCount(); ++i) {
    EXPECT_FALSE(copy.IsPlaceholderAt(i));
    EXPECT_NE(copy.GetChildEntry(i), source->GetChildEntry(i));
    EXPECT_EQ(copy.GetChildEntry(i)->GetParent(), &copy);
  }
  EXPECT_EQ(copy.GetAttribute(u"count"), u"2");
  // The records are unbound copies: the source's member may change.
  source->m_count = cf::Bstr(u"99");
  EXPECT_EQ(copy.GetAttribute(u"count"), u"2");

  source.reset();  // the source is gone: the copy must not reach it
  // Marking walks up through the parents. If this child still pointed to the source, the walk
  // would reach freed memory.
  copy.GetChildEntry(0)->SetDirty();
  CXlsxBase target;
  target.SetName(u"target");
  CXlsxBase* placed = target.AdoptChild(std::make_unique<CXlsxBase>());
  // Copying into an element that is already placed fills it but leaves its own parent alone.
  ASSERT_EQ(placed->CopyFrom(copy), 1);
  EXPECT_EQ(placed->GetParent(), &target);
  CXmlsEntry* out = AddPart(zip, "out.xml", "<list xmlns=\"urn:m\"/>");
  ASSERT_NE(out, nullptr);
  // The copy itself is marked as well, since a clean root would leave the new document as it was.
  copy.SetDirty();
  EXPECT_EQ(copy.WritePartRoot(out), 1);
  EXPECT_NE(CanonicalOf(Serialized(*out)).find("id=\"h\""), std::string::npos);
}

TEST(ElementCopy, CloneGenericKeepsTypedChildrenInTheirPlace) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "list.xml", kListXml);
  ASSERT_NE(part, nullptr);
  TestList list;
  ASSERT_EQ(list.GetElementData(part->GetRoot()), 1);
  std::unique_ptr<CXlsxBase> clone = list.CloneGeneric();
  // The clone has no typed children: its members are entries of the generic kind, so code that
  // expects typed ones finds none.
  ASSERT_EQ(clone->GetChildCount(), 0);
  // Two items and three other entries make five. The items stand together at 1 and 2, where the
  // first one was, so the second head comes at 3, although the source has it between them.
  ASSERT_EQ(clone->GetChildEntryCount(), 5);
  EXPECT_EQ(clone->GetChildEntry(1)->GetAttribute(u"id"), u"1");
  EXPECT_EQ(clone->GetChildEntry(2)->GetAttribute(u"id"), u"2");
  EXPECT_EQ(clone->GetChildEntry(3)->GetAttribute(u"id"), u"second");
}

}  // namespace

namespace {

TEST(ElementCopy, MarkupSurvivesAWriteIntoAnotherDocument) {
  CXlsxZip zip;
  // The comment, the CDATA section and the processing instruction are no elements, so the tree
  // must carry them itself to write them into a document that lacks them.
  CXmlsEntry* source =
      AddPart(zip, "a.xml", "<r xmlns=\"urn:m\"><!-- note --><a><![CDATA[x < y]]></a><?keep this?><b/></r>");
  ASSERT_NE(source, nullptr);
  CXlsxBase root;
  ASSERT_EQ(root.GetElementData(source->GetRoot()), 1);
  root.SetDirtyTree();
  CXmlsEntry* other = AddPart(zip, "b.xml", "<r xmlns=\"urn:m\"/>");
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(root.WritePartRoot(other), 1);
  // The source can be read after the write here, because the write went into the other part and
  // left this document alone.
  EXPECT_EQ(CanonicalOf(Serialized(*other)), Canonical(source->GetRoot()));
}

}  // namespace
