// The shared strings: read through the DOM and the pull parser alike (the
// common item shape held compact and written back as read), strings found
// and added, the added strings appended by both writers with the counts
// right, and the part found through its relationship, created, saved and
// read back by openpyxl.
#include "model/workbook/shared_strings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/package.h"
#include "foundation/pull_parser.h"
#include "model/workbook/content_types.h"
#include "model/workbook/part_names.h"
#include "model/workbook/relationships.h"
#include "platform/win/text.h"
#include "tests/model/workbook/element_test_support.h"
#include "tests/support/test_support.h"

namespace {

using cf::test::AddPart;
using cf::test::Canonical;
using cf::test::CanonicalOf;
using cf::test::Serialized;
using cf::test::WrittenText;

// Adding strings needs both options: with kOptionStreamParts alone, FindOrAddString answers -1, as
// FindAndAdd checks.
constexpr uint32_t kEngineOptions = CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten;

// Each item has a different shape: a plain text, a preserved space, a phoneticPr with a second
// attribute, runs with a phonetic run, and a text with no phoneticPr. The extLst after them must
// stay behind any added item. The count of 10 against 5 items leaves 5 extra references, which the
// model has to carry along.
constexpr char kSst[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"10\" uniqueCount=\"5\">"
    "<si><t>plain</t><phoneticPr fontId=\"1\"/></si>"
    "<si><t xml:space=\"preserve\"> spaced </t><phoneticPr fontId=\"1\"/></si>"
    "<si><t>typed</t><phoneticPr fontId=\"1\" type=\"noConversion\"/></si>"
    "<si><r><rPr><b/><sz val=\"11\"/><rFont val=\"Arial\"/></rPr><t>ri</t></r><r><t>ch</t></r>"
    "<rPh sb=\"0\" eb=\"1\"><t>リ</t></rPh><phoneticPr fontId=\"1\"/></si>"
    "<si><t>w</t></si>"
    "<extLst><ext uri=\"{A}\"><x/></ext></extLst>"
    "</sst>";

// A part of its own package, its text also in the parser.
struct Part {
  CXlsxZip zip;
  CXmlsEntry* part = nullptr;

  explicit Part(const char* xml = kSst, const char* name = "xl/sharedStrings.xml") {
    zip.SetOptions(kEngineOptions);
    part = AddPart(zip, name, xml);
    // The parser is loaded separately from the part's own content, so one Part can be read through
    // either route. The length leaves out the terminating zero.
    if (part) part->GetParser().Load(xml, std::char_traits<char>::length(xml));
  }
};

std::string Text(const CT_sst& sst, int32_t index) {
  std::u16string text;
  if (!sst.GetString(index, text)) return "<none>";
  return cf::U8(text);
}

TEST(SharedStrings, ParserAndDomReadTheSameStrings) {
  Part p;
  ASSERT_NE(p.part, nullptr);
  CXlsxSharedStrings streamed;
  ASSERT_EQ(streamed.LoadFromParser(p.part->GetParser()), 1);
  CXlsxSharedStrings dom(p.part->GetRoot());
  for (CXlsxSharedStrings* holder : {&streamed, &dom}) {
    const CT_sst& sst = *holder->GetModel();
    ASSERT_EQ(sst.GetItemCount(), 5);
    // The references beyond one for each item: count 10 minus 5 items.
    EXPECT_EQ(sst.m_extraRefs, 5);
    EXPECT_EQ(Text(sst, 0), "plain");
    EXPECT_EQ(Text(sst, 1), " spaced ");
    EXPECT_EQ(Text(sst, 2), "typed");
    EXPECT_EQ(Text(sst, 3), "rich");  // the runs joined, the phonetic run left out
    EXPECT_EQ(Text(sst, 4), "w");
    EXPECT_EQ(Text(sst, 5), "<none>");
    EXPECT_EQ(Text(sst, -1), "<none>");
    // GetPlainText is empty for an item of runs although GetString joins them to "rich". Code that
    // looks for plain items can use this to skip the others.
    EXPECT_EQ(sst.GetItem(3)->GetPlainText(), u"");
  }
  // The common shapes are compact; the others stay whole.
  const CT_sst& sst = *streamed.GetModel();
  // An item is compact when it is a single t with at most a phoneticPr holding just fontId, and
  // the preserve form is kept as a flag of its own. The phonetic font is then held as a number, -1
  // when there is none, and the item has no child entries.
  EXPECT_EQ(sst.GetItem(0)->GetCompactFlag(), CT_si::kCompact);
  EXPECT_EQ(sst.GetItem(0)->GetPhoneticFontId(), 1);
  EXPECT_EQ(sst.GetItem(1)->GetCompactFlag(), CT_si::kCompactPreserve);
  EXPECT_EQ(sst.GetItem(2)->GetCompactFlag(), CT_si::kFull);  // phoneticPr with two attributes
  EXPECT_EQ(sst.GetItem(3)->GetCompactFlag(), CT_si::kFull);
  EXPECT_EQ(sst.GetItem(4)->GetCompactFlag(), CT_si::kCompact);
  EXPECT_EQ(sst.GetItem(4)->GetPhoneticFontId(), -1);
  EXPECT_EQ(sst.GetItem(0)->GetChildEntryCount(), 0);
  // The item has only two r elements, so this count is not the number of text runs.
  EXPECT_EQ(sst.GetItem(3)->m_runs.GetCount(), 3);
}

TEST(SharedStrings, EveryReadWritesBackWhatItRead) {
  const std::string original = CanonicalOf(kSst);
  {
    // Streamed, through the text writer: compact items exactly as read.
    Part p;
    CXlsxSharedStrings holder;
    ASSERT_EQ(holder.LoadFromParser(p.part->GetParser()), 1);
    // Without this the model is clean and the writer would have nothing to do, as the last block
    // of this test shows.
    holder.GetModel()->SetDirty();
    ASSERT_EQ(holder.GetModel()->WriteXmlTempFile(p.part->GetParser()), 1);
    const std::string text = WrittenText(p.part->GetParser());
    EXPECT_EQ(CanonicalOf(text), original);
    // Looked for in the raw text, because the comparison of canonical forms would not show a
    // change in how the item is spelled.
    EXPECT_NE(text.find("<si><t xml:space=\"preserve\"> spaced </t><phoneticPr fontId=\"1\"/></si>"), std::string::npos);
  }
  {
    // Streamed, through the DOM: compact items become their elements again.
    Part p;
    CXlsxSharedStrings holder;
    ASSERT_EQ(holder.LoadFromParser(p.part->GetParser()), 1);
    // LoadFromParser is given only the parser, so the holder has to be told which part Save writes
    // into; Open takes the part itself.
    holder.SetPart(p.part);
    holder.GetModel()->SetDirty();
    ASSERT_EQ(holder.Save(), 1);
    EXPECT_EQ(CanonicalOf(Serialized(*p.part)), original);
  }
  {
    // A clean model writes nothing.
    Part p;
    CXlsxSharedStrings holder;
    ASSERT_EQ(holder.Open(p.part, nullptr, kEngineOptions), 1);
    // Both saves succeed on a clean model yet leave no trace: the parser has no output file and
    // the DOM is not marked as modified.
    ASSERT_EQ(holder.SaveText(), 1);
    ASSERT_EQ(holder.Save(), 1);
    EXPECT_EQ(p.part->GetParser().GetOutputFile(), nullptr);
    EXPECT_FALSE(p.part->GetDocument().IsModified());
  }
}

TEST(SharedStrings, FindAndAdd) {
  Part p;
  CXlsxSharedStrings holder;
  // Without the package writing text, adding stays off.
  ASSERT_EQ(holder.Open(p.part, nullptr, CXlsxZip::kOptionStreamParts), 1);
  CT_sst& off = *holder.GetModel();
  // With adding off even a text that is present gives -1, so callers cannot use the result to tell
  // whether the string exists.
  EXPECT_EQ(off.FindOrAddString(u"plain"), -1);
  EXPECT_EQ(off.FindOrAddString(u"new"), -1);
  EXPECT_FALSE(off.HasNewStrings());

  // The same holder is opened again, now with the option to save written text, and its model is
  // fetched anew.
  ASSERT_EQ(holder.Open(p.part, nullptr, kEngineOptions), 1);
  CT_sst& sst = *holder.GetModel();
  EXPECT_EQ(sst.FindOrAddString(u"plain"), 0);
  EXPECT_EQ(sst.FindOrAddString(u"plain"), 0);
  EXPECT_EQ(sst.FindOrAddString(u" spaced "), 1);
  EXPECT_EQ(sst.FindOrAddString(u"w"), 4);
  // The part holds items 0 to 4, so the first added string gets 5. Added strings continue the
  // numbering of the items that were read.
  EXPECT_EQ(sst.FindOrAddString(u"Plain"), 5);  // with case
  EXPECT_EQ(sst.FindOrAddString(u"rich"), 6);   // an item of runs is not a plain text
  EXPECT_EQ(sst.FindOrAddString(u"Plain"), 5);
  EXPECT_EQ(sst.FindOrAddString(u""), 7);       // an empty text is never found
  EXPECT_EQ(sst.FindOrAddString(u""), 8);
  // Five items read plus four added: "Plain", "rich" and two empty texts. The repeated "Plain"
  // added nothing.
  EXPECT_EQ(sst.GetStringCount(), 9);
  EXPECT_EQ(Text(sst, 6), "rich");
  EXPECT_EQ(Text(sst, 9), "<none>");
  EXPECT_TRUE(sst.HasNewStrings());
}

// Enough strings to fill many chunks of the index's storage and grow its
// lookup many times, long texts among them: each text keeps the first index
// that held it, strings of runs and empty texts are never found, and every
// entry reads back as it was given, before and after the lookup is rebuilt.
TEST(SharedStrings, ManyStringsKeepTheirFirstIndex) {
  CS_sst index;
  std::vector<std::u16string> texts;
  // The remainder makes the texts from 15000 on repeat s0 to s4999, so a third of the lookups
  // below have two candidates. Overwriting 100 to 103 afterwards moves the first s100 to index
  // 15100.
  for (int i = 0; i < 20000; ++i) texts.push_back(cf::U16("s" + std::to_string(i % 15000)));
  texts[100] = std::u16string(10000, u'L');  // a chunk of its own
  texts[101] = std::u16string(30000, u'M');
  texts[102] = std::u16string(10000, u'L');  // the same long text again
  texts[103].clear();
  // Append keeps duplicates, unlike FindOrAdd. Cells refer to items by position, so leaving out a
  // repeated item would shift every index after it.
  for (const std::u16string& t : texts) index.Append(t);  // the items' texts, duplicates kept
  // Shares its text with index 7 but carries its own markup, so a lookup of "s7" has to pass it
  // over.
  const int32_t rich = index.AppendItem(u"s7", "<si><r><t>s7</t></r></si>");
  ASSERT_EQ(rich, 20000);

  std::map<std::u16string, int32_t> first;
  // emplace leaves an existing key alone, so the map keeps the lowest index of each text. This is
  // the simple model the index is compared with.
  for (size_t i = 0; i < texts.size(); ++i) first.emplace(texts[i], static_cast<int32_t>(i));
  auto firstOf = [&](const std::u16string& t) { return first.at(t); };
  // SortEntries at the end of the first round rebuilds the lookup, and the second round asks the
  // same questions of it. The strings added after the loop then go into a rebuilt lookup too.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "appended" : "rebuilt");
    for (int i = 0; i < 20000; i += 7) {
      if (texts[i].empty()) continue;
      EXPECT_EQ(index.FindOrAdd(texts[i]), firstOf(texts[i])) << i;
    }
    EXPECT_EQ(index.FindOrAdd(std::u16string(10000, u'L')), 100);
    EXPECT_EQ(index.FindOrAdd(std::u16string(30000, u'M')), 101);
    EXPECT_EQ(index.FindOrAdd(u"s7"), 7);  // not the string of runs
    // Still 20000 texts plus the item of runs: none of the lookups may have added a string.
    EXPECT_EQ(index.GetCount(), 20001);
    index.SortEntries();
  }
  const int32_t empty = index.FindOrAdd(u"");
  EXPECT_EQ(empty, 20001);
  // Each empty text gets an entry of its own, 20001 and 20002, while the second "fresh" finds
  // 20003 again.
  EXPECT_EQ(index.FindOrAdd(u""), 20002);
  EXPECT_EQ(index.FindOrAdd(u"fresh"), 20003);
  EXPECT_EQ(index.FindOrAdd(u"fresh"), 20003);

  // GetEntry goes by position and not by text: 102 gives back its own long text although FindOrAdd
  // answers 100 for it. Index 103 gives back the empty text that cannot be found.
  for (int32_t i : {0, 99, 100, 101, 102, 103, 4095, 4096, 19999}) {
    const std::optional<SharedStringEntry> e = index.GetEntry(i);
    ASSERT_TRUE(e) << i;
    EXPECT_EQ(e->index, i);
    EXPECT_TRUE(e->text == texts[static_cast<size_t>(i)]) << i;
    // Only entries made with AppendItem carry markup; for a plain text this stays empty.
    EXPECT_TRUE(e->item.empty());
  }
  const std::optional<SharedStringEntry> r = index.GetEntry(rich);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->text == u"s7");
  EXPECT_EQ(r->item, "<si><r><t>s7</t></r></si>");
  EXPECT_FALSE(index.GetEntry(-1));
  EXPECT_FALSE(index.GetEntry(index.GetCount()));
}

TEST(SharedStrings, AddedStringsFollowTheItemsWithTheCountsRight) {
  const char* kCounts =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"10\" uniqueCount=\"4\">"
      "<si><t>a</t></si><si><t>b</t></si><si><t>c</t></si><si><t>d</t></si>"
      "<extLst><ext uri=\"{A}\"/></extLst></sst>";
  // Two new strings raise count from 10 to 12 and uniqueCount from 4 to 6, so the 6 extra
  // references stay as they were. The leading space needs xml:space to survive, the markup
  // characters are escaped, and the new items go before extLst.
  const std::string expected = CanonicalOf(
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"12\" uniqueCount=\"6\">"
      "<si><t>a</t></si><si><t>b</t></si><si><t>c</t></si><si><t>d</t></si>"
      "<si><t xml:space=\"preserve\"> x</t></si><si><t>y &amp; &lt;z&gt;</t></si>"
      "<extLst><ext uri=\"{A}\"/></extLst></sst>");
  for (bool text : {true, false}) {
    SCOPED_TRACE(text ? "text" : "DOM");
    Part p(kCounts);
    CXlsxSharedStrings holder;
    ASSERT_EQ(holder.Open(p.part, nullptr, kEngineOptions), 1);
    CT_sst& sst = *holder.GetModel();
    EXPECT_EQ(sst.FindOrAddString(u" x"), 4);
    EXPECT_EQ(sst.FindOrAddString(u"y & <z>"), 5);
    // Finding an existing string must not change the counts: the expected count is 12, not 13.
    EXPECT_EQ(sst.FindOrAddString(u"a"), 0);
    if (text) {
      ASSERT_EQ(holder.SaveText(), 1);
      const std::string written = WrittenText(p.part->GetParser());
      EXPECT_EQ(CanonicalOf(written), expected);
      // New strings name no phonetic font (the book may have too few fonts).
      EXPECT_EQ(written.find("phoneticPr"), std::string::npos);
    } else {
      ASSERT_EQ(holder.Save(), 1);
      EXPECT_EQ(CanonicalOf(Serialized(*p.part)), expected);
    }
  }
  // Only added strings: the root is written whole, not as "<sst/>".
  Part empty("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"0\" uniqueCount=\"0\"/>");
  CXlsxSharedStrings holder;
  ASSERT_EQ(holder.Open(empty.part, nullptr, kEngineOptions), 1);
  // With no items in the part, the first added string takes index 0.
  EXPECT_EQ(holder.GetModel()->FindOrAddString(u"only"), 0);
  ASSERT_EQ(holder.SaveText(), 1);
  EXPECT_EQ(CanonicalOf(WrittenText(empty.part->GetParser())),
            CanonicalOf("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"1\""
                        " uniqueCount=\"1\"><si><t>only</t></si></sst>"));
}

// The shared strings part of a book: found through its relationship, or
// made when the book has none.
struct Book {
  // Declared first and therefore destroyed last, since types and rels are built on the roots of
  // entries that belong to this package.
  CXlsxZip zip;
  std::unique_ptr<CT_Types> types;
  std::unique_ptr<CT_Relationships> rels;
  CXmlsEntry* typesPart = nullptr;
  CXmlsEntry* relsPart = nullptr;

  bool Open(const std::string& file) {
    zip.SetOptions(kEngineOptions);
    if (!zip.Open(cf::U16(file))) return false;
    typesPart = zip.FindEntry(nullptr, u"[Content_Types].xml");
    relsPart = zip.FindEntry(nullptr, u"xl/_rels/workbook.xml.rels");
    // Both parts are required, because the models built next and Save use them without checking
    // again.
    if (!typesPart || !relsPart) return false;
    types = std::make_unique<CT_Types>(typesPart->GetRoot(), nullptr);
    rels = std::make_unique<CT_Relationships>(relsPart->GetRoot(), nullptr);
    return true;
  }
  // The part of the first relationship of that type, and the relationship.
  CXmlsEntry* Related(std::u16string_view type, CT_Relationship** relationship) const {
    for (int i = 0; i < rels->GetRelationshipCount(); ++i) {
      CT_Relationship* r = rels->GetRelationship(i);
      // The argument is the short name, such as "sharedStrings"; the relationship holds the full
      // type, so the prefix is put in front before comparing.
      if (r->GetType() != std::u16string(kRelationshipTypePrefix) + std::u16string(type)) continue;
      *relationship = r;
      // The target is resolved from xl/workbook.xml, so "sharedStrings.xml" means
      // xl/sharedStrings.xml. The relationship is set even if its part is not found; with no match
      // it keeps the value the caller gave it.
      return CT_Relationships::FindTargetPart(*r, CInternalFileName(u"xl/workbook.xml"), zip);
    }
    return nullptr;
  }
  bool Save(const std::string& file) {
    // The package is saved only after both models have been put back into their parts. The shared
    // strings are not handled here, so the tests call SaveText on the holder first.
    return types->SetElementData(typesPart, typesPart->GetRoot()) && rels->SetElementData(relsPart, relsPart->GetRoot()) &&
           zip.Save(cf::U16(file));
  }
};

std::string ReadStrings(const std::string& book) {
  const std::string script = (std::filesystem::path(__FILE__).parent_path() / "openpyxl_read.py").string();
  std::string output;
  // A failed run returns its output after "FAILED: ", so the message of the expectation that then
  // fails shows the reason.
  if (cf::test::RunCommand(std::string(CELLFORGE_PYTHON) + " " + script + " strings " + book, &output) != 0) {
    return "FAILED: " + output;
  }
  return output;
}

TEST(SharedStrings, AddedStringsReadBackInOpenpyxl) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir dir;
  const std::string saved = dir.File("strings.xlsx");
  // Neither U+0001 nor U+FFFF may appear in XML 1.0, so the writer has to escape them as _x0001_
  // and _xFFFF_.
  const std::u16string control = u"a\u0001b\uFFFFc";
  const std::u16string astral = u"\U0001F600 \U00020BB7";
  // Kept outside the block so that the second reading can compare its indexes with those given
  // here.
  int32_t controlIndex = -1;
  int32_t astralIndex = -1;
  {
    Book book;
    ASSERT_TRUE(book.Open(cf::test::SharedDir() + "/corpus/excel/shared_strings03.xlsx"));
    CT_Relationship* rel = nullptr;
    CXmlsEntry* part = book.Related(u"sharedStrings", &rel);
    ASSERT_NE(part, nullptr);
    CXlsxSharedStrings holder;
    ASSERT_EQ(holder.Open(part, rel, book.zip.GetOptions()), 1);
    CT_sst& sst = *holder.GetModel();
    ASSERT_EQ(sst.GetItemCount(), 2);
    EXPECT_EQ(sst.FindOrAddString(u"Added"), 2);
    EXPECT_EQ(sst.FindOrAddString(u" lead"), 3);
    controlIndex = sst.FindOrAddString(control);
    astralIndex = sst.FindOrAddString(astral);
    // Indexes 2 to 5 went to the four strings before it. The lone surrogate is replaced before the
    // lookup, so the same text spelled with U+FFFD finds index 6 instead of adding a seventh.
    EXPECT_EQ(sst.FindOrAddString(u"\xD800x"), 6);  // a lone surrogate is U+FFFD
    EXPECT_EQ(sst.FindOrAddString(u"\uFFFDx"), 6);
    EXPECT_EQ(sst.FindOrAddString(control), controlIndex);
    ASSERT_EQ(holder.SaveText(), 1);
    ASSERT_TRUE(book.Save(saved));
  }
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({saved}, true, &output)) << output;
  const std::string strings = ReadStrings(saved);
  // openpyxl leaves the _x0001_ form as it stands, while the model turns it back into the
  // character, as the lookup of the control text further down shows. The script prints astral
  // characters as surrogate pairs: U+1F600 is d83d de00.
  EXPECT_NE(strings.find("\"Added\"\n\" lead\"\n\"a_x0001_b_xFFFF_c\"\n\"\\ud83d\\ude00 \\ud842\\udfb7\"\n\"\\ufffdx\"\n"),
            std::string::npos)
      << strings;

  // Read again by the model, every string is found where it was added.
  Book again;
  ASSERT_TRUE(again.Open(saved));
  CT_Relationship* rel = nullptr;
  CXlsxSharedStrings holder;
  ASSERT_EQ(holder.Open(again.Related(u"sharedStrings", &rel), rel, kEngineOptions), 1);
  CT_sst& sst = *holder.GetModel();
  // Two original items and the five added ones, which are now ordinary items of the part.
  EXPECT_EQ(sst.GetItemCount(), 7);
  EXPECT_EQ(sst.FindOrAddString(control), controlIndex);
  EXPECT_EQ(sst.FindOrAddString(astral), astralIndex);
  EXPECT_EQ(sst.FindOrAddString(u" lead"), 3);
  EXPECT_FALSE(sst.HasNewStrings());
  EXPECT_EQ(Text(sst, astralIndex), cf::U8(astral));
}

TEST(SharedStrings, PartFoundByItsRelationshipWhateverItsName) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir dir;
  const std::string renamed = dir.File("renamed.xlsx");
  {
    // The part moved to "xl/strings.xml": the package does not stream it.
    Book book;
    ASSERT_TRUE(book.Open(cf::test::SharedDir() + "/corpus/excel/shared_strings03.xlsx"));
    CT_Relationship* rel = nullptr;
    CXmlsEntry* part = book.Related(u"sharedStrings", &rel);
    ASSERT_NE(part, nullptr);
    // The copy is made from the existing entry, so it has to come before that entry is removed.
    ASSERT_NE(book.zip.CopyEntry(u"xl/strings.xml", part), nullptr);
    book.zip.RemoveEntry(part);
    // The content type is listed under the part's name, so the override has to move together with
    // the part.
    book.types->RemoveOverride(u"/xl/sharedStrings.xml");
    book.types->AddOverrideBySuffix(u"/xl/strings.xml", u".spreadsheetml.sharedStrings+xml");
    rel->m_target = cf::Bstr(u"strings.xml");
    // The target was set directly on the field, so the change has to be marked by hand; a clean
    // relationships part is saved as it was read and would still name the old part.
    rel->SetDirty();
    ASSERT_TRUE(book.Save(renamed));
  }
  Book book;
  ASSERT_TRUE(book.Open(renamed));
  CT_Relationship* rel = nullptr;
  CXmlsEntry* part = book.Related(u"sharedStrings", &rel);
  ASSERT_NE(part, nullptr);
  // With nothing in the parser, Open has to read this part by the other route, and adding and
  // SaveText must work from there all the same.
  EXPECT_FALSE(part->GetParser().IsLoaded());
  CXlsxSharedStrings holder;
  ASSERT_EQ(holder.Open(part, rel, book.zip.GetOptions()), 1);
  EXPECT_EQ(holder.GetRelationship(), rel);
  EXPECT_EQ(holder.GetModel()->FindOrAddString(u"Elsewhere"), 2);
  ASSERT_EQ(holder.SaveText(), 1);
  const std::string saved = dir.File("saved.xlsx");
  ASSERT_TRUE(book.Save(saved));
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({saved}, true, &output)) << output;
  EXPECT_NE(ReadStrings(saved).find("\"Elsewhere\""), std::string::npos);
}

TEST(SharedStrings, CreatedInABookWithout) {
  CF_REQUIRE_SHARED();
  Book book;
  ASSERT_TRUE(book.Open(cf::test::SharedDir() + "/corpus/excel/array_formula04.xlsx"));
  CT_Relationship* rel = nullptr;
  // The test needs a book without shared strings; this stops it if the corpus file ever gains
  // them.
  ASSERT_EQ(book.Related(u"sharedStrings", &rel), nullptr);
  const int relCount = book.rels->GetRelationshipCount();
  CXlsxSharedStrings holder;
  ASSERT_EQ(holder.Create(book.zip, *book.types, *book.rels), 1);
  ASSERT_NE(holder.GetModel(), nullptr);
  EXPECT_EQ(holder.GetPart(), book.zip.FindEntry(nullptr, u"xl/sharedStrings.xml"));
  // Create has to do three things that agree with each other: make the part, add the relationship
  // that leads to it, and register its content type. Each is checked through the package or its
  // models, not through the holder alone.
  EXPECT_EQ(book.Related(u"sharedStrings", &rel), holder.GetPart());
  EXPECT_EQ(holder.GetRelationship(), rel);
  EXPECT_EQ(book.types->GetContentType(u"/xl/sharedStrings.xml"),
            u"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml");
  EXPECT_EQ(holder.GetModel()->FindOrAddString(u"first"), 0);
  EXPECT_EQ(holder.GetModel()->FindOrAddString(u"second"), 1);
  ASSERT_EQ(holder.SaveText(), 1);
  cf::test::ScratchDir dir;
  const std::string saved = dir.File("created.xlsx");
  ASSERT_TRUE(book.Save(saved));
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({saved}, true, &output)) << output;
  EXPECT_NE(ReadStrings(saved).find("\"first\"\n\"second\"\n"), std::string::npos);

  // A second part of that name cannot be made: nothing changes.
  CXlsxSharedStrings another;
  const size_t parts = book.zip.GetCount();
  EXPECT_EQ(another.Create(book.zip, *book.types, *book.rels), 0);
  EXPECT_EQ(book.zip.GetCount(), parts);
  // Only the first Create added a relationship. The refused one leaves parts, relationships and
  // its own model as they were.
  EXPECT_EQ(book.rels->GetRelationshipCount(), relCount + 1);
  EXPECT_EQ(another.GetModel(), nullptr);
}

TEST(SharedStrings, RemovedRelationshipLeavesTheHolderEmptyHanded) {
  Part p;
  CT_Relationships rels;
  CT_Relationship* rel = rels.AddRelationship(u"sharedStrings", u"sharedStrings.xml");
  {
    CXlsxSharedStrings holder;
    ASSERT_EQ(holder.Open(p.part, rel, kEngineOptions), 1);
    // The holder was opened with this relationship, so removing it must null the holder's pointer,
    // which would otherwise point at a relationship that no longer exists.
    EXPECT_EQ(rels.RemoveRelationship(rel), 1);
    EXPECT_EQ(holder.GetRelationship(), nullptr);
  }
  // The holder is gone before the relationships: nothing points at it.
  CT_Relationship* other = rels.AddRelationship(u"sharedStrings", u"x.xml");
  auto holder = std::make_unique<CXlsxSharedStrings>();
  holder->SetRelationship(other);
  // The holder has to withdraw its pointer when it is destroyed. If it did not, the removal below
  // would write null into memory already freed.
  holder.reset();
  EXPECT_EQ(rels.RemoveRelationship(other), 1);
}

TEST(SharedStrings, EveryCorpusPartComesBackEqual) {
  CF_REQUIRE_SHARED();
  int parts = 0;
  for (const std::string& file : cf::test::CorpusFiles("excel")) {
    SCOPED_TRACE(file);
    CXlsxZip zip;
    zip.SetOptions(kEngineOptions);
    ASSERT_EQ(zip.Open(cf::U16(file)), 1);
    CXmlsEntry* part = zip.FindEntry(nullptr, u"xl/sharedStrings.xml");
    if (!part) continue;
    ++parts;
    // Taken before the holder opens the part, as the reference for all three ways of writing
    // below.
    const std::string original = Canonical(part->GetRoot());
    ASSERT_TRUE(part->GetParser().IsLoaded());
    CXlsxSharedStrings holder;
    ASSERT_EQ(holder.Open(part, nullptr, kEngineOptions), 1);
    CT_sst& sst = *holder.GetModel();
    // Untouched, nothing is written; every plain item is found.
    for (int i = 0; i < sst.GetItemCount(); ++i) {
      const std::u16string plain = sst.GetItem(i)->GetPlainText();
      // Items of runs give an empty plain text and are skipped, as are empty items: looking either
      // up would add a string and make the model dirty.
      if (plain.empty()) continue;
      std::u16string first;
      const int32_t found = sst.FindOrAddString(plain);
      ASSERT_TRUE(sst.GetString(found, first));
      // A part may hold the same text twice; the lookup then gives the first one, so the index
      // found may be lower than i but not higher.
      EXPECT_LE(found, i);
      EXPECT_EQ(first, plain);
    }
    EXPECT_FALSE(sst.HasNewStrings());
    ASSERT_EQ(holder.SaveText(), 1);
    EXPECT_EQ(part->GetParser().GetOutputFile(), nullptr);
    // Written whole as text and through the DOM, it reads the same.
    sst.SetDirtyTree();
    ASSERT_EQ(holder.SaveText(), 1);
    EXPECT_EQ(CanonicalOf(WrittenText(part->GetParser())), original);
    ASSERT_EQ(holder.Save(), 1);
    EXPECT_EQ(CanonicalOf(Serialized(*part)), original);
    // Read from the DOM, the same again.
    CXlsxSharedStrings dom(part->GetRoot());
    // Built from the root alone, the holder has no part yet, and Save needs one to write into.
    dom.SetPart(part);
    dom.GetModel()->SetDirtyTree();
    ASSERT_EQ(dom.Save(), 1);
    EXPECT_EQ(CanonicalOf(Serialized(*part)), original);
  }
  // Files without shared strings are skipped, so this keeps the test from passing when hardly any
  // part was compared.
  EXPECT_GT(parts, 50);
}

}  // namespace
