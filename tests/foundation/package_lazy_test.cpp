// Parts without a DOM until it is asked for: what open finds out without it
// (well-formed or not, the root's name and namespace) is what the DOM finds,
// for every corpus part; a streamed part that is not well-formed is found at
// open and carried as bytes; the DOM, built late, is the one open would
// have built.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/package.h"
#include "platform/win/text.h"
#include "platform/xml/document_check.h"
#include "platform/xml/dom.h"
#include "tests/foundation/zip_fixture.h"
#include "tests/support/test_support.h"

namespace {

using cf::test::AsWorkbook;
using cf::test::ReadZip;
using cf::test::ScratchDir;
using cf::test::WriteZip;
using cf::test::ZipRead;

// Passed to SetOptions before Open, so that the parts are read in this mode. The last test also
// runs with 0, to hold both modes to the same results.
constexpr uint32_t kEngineOptions = CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten;

// Tells by the ending alone, case-sensitively, which zip entries are expected to be XML. The size
// is tested first because size() - 4 is unsigned: for a name of three characters it would wrap to
// a huge position and compare would throw.
bool IsXmlName(const std::string& name) {
  return (name.size() >= 4 && name.compare(name.size() - 4, 4, ".xml") == 0) ||
         (name.size() >= 5 && name.compare(name.size() - 5, 5, ".rels") == 0);
}

// Sets three readings of the same bytes against each other: a DOM loaded here, CheckDocument, and
// the part as the opened package reports it. The DOM is the reference. The check may fail to
// recognise a document the DOM loads, but never the reverse, while the package has to agree with
// the DOM in both cases.
TEST(PackageLazy, EveryCorpusPartIsKnownAtOpenAsItsDomKnowsIt) {
  CF_REQUIRE_SHARED();
  const auto files = cf::test::CorpusWorkbooks();
  // Without this floor an empty or partly found corpus would pass, since the loop would have
  // little or nothing to compare.
  ASSERT_GT(files.size(), 200u);
  int parts = 0, leftToTheDom = 0;  // parts the DOM loads that the check cannot tell
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::vector<ZipRead> entries;
    ASSERT_TRUE(ReadZip(file, entries));
    CXlsxZip zip;
    zip.SetOptions(kEngineOptions);
    // A workbook that does not open is not a failure here: its entries are still used to compare
    // the check with the DOM, and only the comparisons with package parts are passed over.
    const bool opened = zip.Open(cf::U16(file)) == 1;
    for (const ZipRead& entry : entries) {
      if (!IsXmlName(entry.name)) continue;
      SCOPED_TRACE(entry.name);
      ++parts;
      cf::xml::Document dom = cf::xml::Document::Create();
      const bool loads = dom.Load(entry.data.data(), entry.data.size()) == S_OK && dom.DocumentElement();
      const cf::xml::DocumentCheck check = cf::xml::CheckDocument(entry.data);
      if (check.wellFormed) {
        ASSERT_TRUE(loads);
        EXPECT_EQ(check.rootName, dom.DocumentElement().Name());
        EXPECT_EQ(check.rootNamespace, dom.DocumentElement().NamespaceUri());
      } else if (loads) {
        // Only what is not UTF-8 may need its DOM to be told well-formed.
        const bool utf16 = entry.data.rfind("\xFF\xFE", 0) == 0 || entry.data.rfind("\xFE\xFF", 0) == 0;
        // The two byte order marks are tested as prefixes: rfind with position 0 can match only at
        // the start of the data.
        EXPECT_TRUE(utf16) << "left to the DOM";
        ++leftToTheDom;
      }
      if (!opened) continue;
      const CXmlsEntry* part = zip.FindEntry(nullptr, cf::U16(entry.name));
      ASSERT_NE(part, nullptr);
      // Holds also where the check could not tell: the package must then have settled the question
      // some other way by the end of Open.
      ASSERT_EQ(part->IsXml(), loads);
      if (!loads) continue;
      // Before any DOM is asked for, then the DOM built now.
      EXPECT_EQ(part->GetRootName(), dom.DocumentElement().Name());
      EXPECT_EQ(part->GetNamespace(), dom.DocumentElement().NamespaceUri());
      // The order matters: GetRoot is what asks for the DOM, so the name and namespace had to be
      // read above it to test what was known without one. The name is then compared again with the
      // built root.
      ASSERT_TRUE(part->GetRoot());
      EXPECT_EQ(part->GetRoot().Name(), part->GetRootName());
      std::string saved;
      // A DOM that was built but not edited must save to the entry's bytes exactly, declaration
      // and white space included.
      ASSERT_EQ(part->GetDocument().Save(saved), S_OK);
      EXPECT_EQ(saved, entry.data);
    }
  }
  EXPECT_GT(parts, 2500);
  // Keeps the exception above rare, so that a check which gave up on many parts would not go
  // unnoticed.
  EXPECT_LT(leftToTheDom, 5);
}

// A worksheet (or the shared strings: both are streamed) that is not
// well-formed in one way.
struct BrokenPart {
  // Shown by SCOPED_TRACE, to tell which case failed.
  const char* what;
  std::string xml;
};

// Each case breaks one rule and leaves the rest of the sheet plausible, so a failure points at the
// rule that was missed.
std::vector<BrokenPart> BrokenSheets() {
  // Only the default namespace is declared, which is what makes x14ac:dyDescent an unbound prefix
  // below.
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  // In the case that is not UTF-8, 0xC3 opens a two-byte sequence, but '(' is 0x28, outside the
  // 0x80 to 0xBF a second byte may have. The document type case cuts head at "<worksheet" because
  // an XML declaration may stand only at the very start, not after a DOCTYPE.
  return {
      {"mismatched end tag", head + "<sheetData><row r=\"1\"></sheetData></worksheet>"},
      {"not closed", head + "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"},
      {"cut inside a tag", head + "<sheetData><row r=\"1\"><c r=\"A1"},
      {"bad element name", head + "<sheetData><1row/></sheetData></worksheet>"},
      {"bad attribute name", head + "<sheetData><row 1r=\"1\"/></sheetData></worksheet>"},
      {"duplicate attribute", head + "<sheetData><row r=\"1\" r=\"2\"/></sheetData></worksheet>"},
      {"unknown entity", head + "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&nbsp;</t></is></c>"
                                "</row></sheetData></worksheet>"},
      {"reference to a forbidden character", head + "<sheetData><row r=\"1\"><c r=\"A1\"><v>&#1;</v></c></row>"
                                                    "</sheetData></worksheet>"},
      {"forbidden character", head + "<sheetData><row r=\"1\"><c r=\"A1\"><v>\x01</v></c></row></sheetData></worksheet>"},
      {"not UTF-8", head + "<sheetData><row r=\"1\"><c r=\"A1\"><v>\xC3(</v></c></row></sheetData></worksheet>"},
      {"'<' in an attribute value", head + "<sheetData><row r=\"<1\"/></sheetData></worksheet>"},
      {"unbound prefix", head + "<sheetData><row r=\"1\" x14ac:dyDescent=\"0.25\"/></sheetData></worksheet>"},
      {"text after the root", head + "<sheetData/></worksheet>trailing"},
      {"two roots", head + "<sheetData/></worksheet><worksheet/>"},
      {"document type", "<!DOCTYPE worksheet [<!ENTITY x \"y\">]>" + head.substr(head.find("<worksheet")) +
                            "<sheetData/></worksheet>"},
  };
}

TEST(PackageLazy, StreamedPartsThatAreNotWellFormedAreFoundAtOpenAndCarriedAsBytes) {
  ScratchDir dir;
  for (const BrokenPart& broken : BrokenSheets()) {
    SCOPED_TRACE(broken.what);
    const std::string path = dir.File("in.xlsx");
    // The same broken text goes in as a sheet and as the shared strings; sheet2 is well-formed and
    // shows that its broken neighbours do not affect it.
    ASSERT_TRUE(WriteZip(path, AsWorkbook({{"xl/worksheets/sheet1.xml", broken.xml},
                                            {"xl/sharedStrings.xml", broken.xml},
                                            {"xl/worksheets/sheet2.xml", "<worksheet><sheetData/></worksheet>"}})));
    CXlsxZip zip;
    zip.SetOptions(kEngineOptions);
    ASSERT_EQ(zip.Open(cf::U16(path)), 1) << zip.LastErrorText();
    for (const char16_t* name : {u"xl/worksheets/sheet1.xml", u"xl/sharedStrings.xml"}) {
      const CXmlsEntry* part = zip.FindEntry(nullptr, name);
      ASSERT_NE(part, nullptr);
      EXPECT_FALSE(part->IsXml());
      EXPECT_FALSE(part->GetParser().IsLoaded());
      EXPECT_TRUE(part->GetDocument().IsNull());
      EXPECT_TRUE(part->GetRootName().empty());
      // Must stop the test on a mismatch: the next line reads broken.xml.size() bytes from the raw
      // pointer.
      ASSERT_EQ(part->GetRawCount(), broken.xml.size());
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(part->GetRawBytes()), broken.xml.size()), broken.xml);
    }
    const CXmlsEntry* good = zip.FindEntry(u"xl/worksheets/", u"sheet2.xml");
    ASSERT_NE(good, nullptr);
    EXPECT_TRUE(good->IsXml());
    EXPECT_TRUE(good->GetParser().IsLoaded());
    const std::string out = dir.File("out.xlsx");
    ASSERT_EQ(zip.Save(cf::U16(out)), 1);
    std::vector<ZipRead> entries;
    ASSERT_TRUE(ReadZip(out, entries));
    // The three parts given above and one more that comes before them, so the broken ones are at 1
    // and 2.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].data, broken.xml);
    EXPECT_EQ(entries[2].data, broken.xml);
  }
}

TEST(PackageLazy, APartTheCheckCannotTellIsDecidedByItsDomAtOpen) {
  ScratchDir dir;
  // A root named beyond ASCII and a UTF-16 part: both well-formed.
  const std::string utf8 = "<\xC3\xA9t\xC3\xA9 xmlns=\"urn:x\"><sheetData/></\xC3\xA9t\xC3\xA9>";
  std::string utf16 = "\xFF\xFE";
  // Each ASCII character becomes a little-endian pair, '<' giving 3C 00. The braces make a
  // two-character string; with parentheses it would be c copies of a zero character.
  for (char c : std::string("<worksheet xmlns=\"urn:y\"/>")) utf16 += std::string{c, '\0'};
  const std::string path = dir.File("in.xlsx");
  ASSERT_TRUE(WriteZip(path, AsWorkbook({{"xl/worksheets/sheet1.xml", utf8}, {"xl/worksheets/sheet2.xml", utf16}})));
  CXlsxZip zip;
  zip.SetOptions(kEngineOptions);
  ASSERT_EQ(zip.Open(cf::U16(path)), 1) << zip.LastErrorText();
  const CXmlsEntry* named = zip.FindEntry(u"xl/worksheets/", u"sheet1.xml");
  const CXmlsEntry* wide = zip.FindEntry(u"xl/worksheets/", u"sheet2.xml");
  ASSERT_NE(named, nullptr);
  ASSERT_NE(wide, nullptr);
  EXPECT_TRUE(named->IsXml());
  EXPECT_EQ(named->GetRootName(), u"\u00E9t\u00E9");
  EXPECT_EQ(named->GetNamespace(), u"urn:x");
  // The check could not tell this part, yet its text is UTF-8, so the parser can still be loaded
  // with it.
  EXPECT_TRUE(named->GetParser().IsLoaded());
  EXPECT_TRUE(wide->IsXml());
  EXPECT_EQ(wide->GetRootName(), u"worksheet");
  EXPECT_EQ(wide->GetNamespace(), u"urn:y");
  EXPECT_FALSE(wide->GetParser().IsLoaded());  // not UTF-8: the DOM alone reads it
}

TEST(PackageLazy, ALateDomIsTheOneOpenWouldHaveBuiltAndItsEditsAreSaved) {
  ScratchDir dir;
  const std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                            "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
  const std::string path = dir.File("in.xlsx");
  ASSERT_TRUE(WriteZip(path, AsWorkbook({{"xl/worksheets/sheet1.xml", sheet},
                                          {"xl/styles.xml", "<styleSheet xmlns=\"urn:s\"/>", 0}})));
  // Both rounds read the same in.xlsx, which is never written to; only out.xlsx is replaced.
  for (uint32_t options : {0u, kEngineOptions}) {
    SCOPED_TRACE(options);
    CXlsxZip zip;
    zip.SetOptions(options);
    ASSERT_EQ(zip.Open(cf::U16(path)), 1) << zip.LastErrorText();
    CXmlsEntry* part = zip.FindEntry(u"xl/worksheets/", u"sheet1.xml");
    CXmlsEntry* styles = zip.FindEntry(u"xl/", u"styles.xml");
    ASSERT_NE(part, nullptr);
    ASSERT_NE(styles, nullptr);
    // Copies of parts whose DOM was never built hold the same bytes.
    const CXmlsEntry* copy = zip.CopyEntry(u"xl/worksheets/sheet9.xml", part);
    // Both copies are taken before GetRoot is called on a source, and before the edit below.
    const CXmlsEntry* storedCopy = zip.CopyEntry(u"xl/styles2.xml", styles);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(storedCopy, nullptr);
    std::string bytes;
    ASSERT_EQ(copy->GetDocument().Save(bytes), S_OK);
    EXPECT_EQ(bytes, sheet);
    // The text released, the DOM comes from the original bytes; an edit in
    // it is what the part is saved from.
    part->GetParser().ReleaseText();
    cf::xml::Node root = part->GetRoot();
    ASSERT_TRUE(root);
    // The one child is sheetData; the line break after the declaration lies outside the root.
    ASSERT_EQ(root.Children().size(), 1u);
    ASSERT_EQ(root.SetAttribute(u"edited", u"1"), S_OK);
    const std::string out = dir.File("out.xlsx");
    ASSERT_EQ(zip.Save(cf::U16(out)), 1);
    std::vector<ZipRead> entries;
    ASSERT_TRUE(ReadZip(out, entries));
    // One leading entry, the two parts given, then the two copies in the order they were made.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_NE(entries[1].data.find("edited=\"1\""), std::string::npos) << entries[1].data;
    EXPECT_EQ(entries[2].data, "<styleSheet xmlns=\"urn:s\"/>");
    // The part was written with method 0, stored, and keeps it through the save.
    EXPECT_EQ(entries[2].method, 0);
    // The copy of the sheet does not get the edit made to its source.
    EXPECT_EQ(entries[3].data, sheet);
  }
}

}  // namespace
