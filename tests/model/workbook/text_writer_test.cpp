// The element-tree text writer: exact output of elements, attributes and
// escapes, the hooks bulk classes plug into, the declaration, and failures
// that must fail the package save.
#include "model/workbook/text_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/package.h"
#include "foundation/pull_parser.h"
#include "platform/win/files.h"
#include "platform/win/text.h"
#include "tests/model/workbook/element_test_support.h"
#include "tests/support/test_support.h"

namespace {

using cf::test::CanonicalOf;
using cf::test::WrittenText;

// Builds element trees by hand or from parsed XML, writes them through WriteXmlTempFile into the
// parser's output file, and compares the text read back. Write does the saving and reading, and
// Body cuts off the declaration and line ends so that many tests compare markup alone. Small
// subclasses override WriteElementText to write an element in one piece, to append to it, or to
// refuse. The last two tests write a part of a package and check what its Save leaves on disk.
std::string Write(CXlsxBase& root, CQorXml& parser) {
  // An ASSERT would not compile here, since it returns without a value from a function that
  // returns a string.
  EXPECT_EQ(root.WriteXmlTempFile(parser), 1);
  return WrittenText(parser);
}

std::string Write(CXlsxBase& root) {
  CQorXml parser;
  return Write(root, parser);
}

// The part between the declaration line and the final CR LF.
std::string Body(const std::string& text) {
  // The first match is the end of the declaration, so processing instructions later in the text do
  // no harm.
  const size_t start = text.find("?>\r\n");
  // The 6 is four characters for the marker and two for the final CR LF. A shorter text would make
  // the length below wrap around; returning it whole shows it in the failed comparison.
  if (start == std::string::npos || text.size() < start + 6) return "BAD: " + text;
  // For "<?xml?>\r\n<a/>\r\n" start is 5 and the size 15, so 4 characters are taken from position
  // 9: <a/>.
  return text.substr(start + 4, text.size() - start - 6);
}

CXlsxBase* Child(CXlsxBase* parent, std::u16string_view name) {
  auto c = std::make_unique<CXlsxBase>();
  c->SetName(name);
  // The parent owns the child from here on; the returned pointer is good only as long as the
  // parent keeps it.
  return parent->AdoptChild(std::move(c));
}

// A cell with a direct value, written in one piece when it has no children
// (the hook the sheet-data cells plug into).
class DirectCell : public CXlsxBase {
 public:
  explicit DirectCell(int value) : m_value(value) {
    SetName(u"c");
    // Binds the attribute to the member's address, so a value assigned to m_r later is the one
    // written. Bound first, r also comes out before attributes set afterwards, such as s.
    BindAttribute(u"r", &m_r);
  }
  int WriteElementText(CXlsxTextWriter& out, int level) override {
    // Counting from the root at 0, worksheet, sheetData, row and c give level 3. A cell elsewhere,
    // or one with children, goes to the base class.
    if (level == 3 && GetChildEntryCount() == 0 && GetChildCount() == 0) {
      // WriteStartTagText leaves the tag open, hence the leading ">" here. The chain stops at the
      // first piece that fails and then returns 0.
      return WriteStartTagText(out) && out.Raw("><v>") && out.Int(m_value) && out.Raw("</v></c>");
    }
    return CXlsxBase::WriteElementText(out, level);
  }
  cf::Bstr m_r;
  int m_value;
};

TEST(TextWriter, CellHookWritesADirectValueAndLeavesCellsWithChildrenToTheBase) {
  CXlsxBase ws;
  ws.SetName(u"worksheet");
  CXlsxBase* row = Child(Child(&ws, u"sheetData"), u"row");
  row->SetAttribute(u"r", u"2", nullptr);
  auto b2 = std::make_unique<DirectCell>(5);
  b2->m_r = cf::Bstr(u"B2");
  b2->SetAttribute(u"s", u"3", nullptr);
  row->InsertAt(std::move(b2), -1);
  auto c2 = std::make_unique<DirectCell>(7);
  c2->m_r = cf::Bstr(u"C2");
  // With children present the 7 must not appear; the value written is the child's 10.
  Child(c2.get(), u"f")->PutText(u"B2*2");
  Child(c2.get(), u"v")->PutText(u"10");
  row->InsertAt(std::move(c2), -1);
  EXPECT_EQ(Body(Write(ws)),
            "<worksheet><sheetData><row r=\"2\"><c r=\"B2\" s=\"3\"><v>5</v></c>"
            "<c r=\"C2\"><f>B2*2</f><v>10</v></c></row></sheetData></worksheet>");
}

TEST(TextWriter, EmptyElementsAndOmittedCollections) {
  CXlsxBase ws;
  ws.SetName(u"worksheet");
  CXlsxBase* cols = Child(&ws, u"cols");
  // This is what separates cols from the cell below: an empty collection is left out, while an
  // ordinary empty element is written as <c r="A1"/>.
  cols->InitCollection();
  CXlsxBase* cell = Child(Child(Child(&ws, u"sheetData"), u"row"), u"c");
  cell->SetAttribute(u"r", u"A1", nullptr);
  // The cell keeps the address of this string, so it has to exist until the write is done.
  cf::Bstr type;
  cell->BindAttribute(u"t", &type);  // an empty member: not written
  EXPECT_EQ(Body(Write(ws)), "<worksheet><sheetData><row><c r=\"A1\"/></row></sheetData></worksheet>");
}

TEST(TextWriter, QuotesAreEscapedInAttributesOnly) {
  CXlsxBase e;
  e.SetName(u"t");
  e.SetAttribute(u"a", u"a\"b<c", nullptr);
  e.PutText(u"a\"b<c>&");
  // Attribute values stand in double quotes, so a quote inside one would end it; in element text
  // it is harmless and stays.
  EXPECT_EQ(Body(Write(e)), "<t a=\"a&quot;b&lt;c\">a\"b&lt;c&gt;&amp;</t>");
}

TEST(TextWriter, ForbiddenCharactersBecomeEscapesAndTheResultParses) {
  CXlsxBase e;
  e.SetName(u"t");
  // Written raw, these characters would be turned into spaces or line feeds by a parser, so they
  // must come out as character references.
  e.SetAttribute(u"a", u"x\ty\nz\r", nullptr);
  const std::u16string text = std::u16string(u"a") + char16_t(1) + u"b\rc" + char16_t(0xFFFE) + u"d" +
                              u"\U0001F600" + char16_t(0xD800) + u"e";
  e.PutText(text);
  const std::string out = Body(Write(e));
  // Characters XML forbids become _xHHHH_, the surrogate pair becomes four UTF-8 bytes, and the
  // lone surrogate becomes U+FFFD. The literal is split before "e" so that it does not extend the
  // \xBD escape.
  EXPECT_EQ(out,
            "<t a=\"x&#9;y&#10;z&#13;\">a_x0001_b&#13;c_xFFFE_d\xF0\x9F\x98\x80\xEF\xBF\xBD"
            "e</t>");
  EXPECT_EQ(CanonicalOf(out).rfind("PARSE ERROR", 0), std::string::npos) << CanonicalOf(out);
}

TEST(TextWriter, CommentsPisAndCDataStayWellFormed) {
  const std::string xml = "<a><!--one--><?pi some data?><b><i/><![CDATA[x < y]]></b></a>";
  CXlsxZip zip;
  CXmlsEntry* part = cf::test::AddPart(zip, "a.xml", xml);
  ASSERT_NE(part, nullptr);
  CXlsxBase root;
  ASSERT_EQ(root.GetElementData(part->GetRoot()), 1);
  EXPECT_EQ(Body(Write(root)), xml);
  // Texts that would break the markup are made safe.
  root.GetChildEntry(0)->SetText(u"a--b-");
  root.GetChildEntry(1)->SetText(u"x?>y");
  root.GetChildEntry(2)->GetChildEntry(1)->SetText(u"p]]>q");
  const std::string out = Body(Write(root));
  // A space breaks up "--", a closing "-" and "?>", which changes those texts slightly. The CDATA
  // text is split over two sections instead, "p]]" and ">q", so a parser joins them to the exact
  // original.
  EXPECT_EQ(out, "<a><!--a- -b- --><?pi x? >y?><b><i/><![CDATA[p]]]]><![CDATA[>q]]></b></a>");
  EXPECT_NE(CanonicalOf(out).find("T:p]]>q"), std::string::npos) << CanonicalOf(out);
}

// A shared-strings root that appends new items before its end tag (the
// append hook of the shared strings).
class AppendingSst : public CXlsxBase {
 public:
  AppendingSst() { SetName(u"sst"); }
  int WriteElementText(CXlsxTextWriter& out, int level) override {
    // Level 0 is the sst element itself; items below it are written as usual.
    if (level != 0) return CXlsxBase::WriteElementText(out, level);
    // The element is written in steps so that new items can go between the existing content and
    // the end tag. The ">" is always written, so the end tag is needed even with no items.
    if (!WriteStartTagText(out) || !out.Raw(">") || !WriteContentText(out, level)) return 0;
    for (const std::u16string& s : m_new) {
      // Space, tab or line break at either end needs xml:space="preserve", or a reader may drop
      // it. The empty check comes first because front and back are undefined on an empty string.
      const bool preserve = !s.empty() && (s.front() <= u' ' || s.back() <= u' ');
      if (!out.Raw(preserve ? "<si><t xml:space=\"preserve\">" : "<si><t>") || !out.Text(s) ||
          !out.Raw("</t><phoneticPr fontId=\"2\"/></si>"))
        return 0;
    }
    return WriteEndTagText(out);
  }
  std::vector<std::u16string> m_new;
};

TEST(TextWriter, AppendHookWritesNewItemsBeforeTheEndTag) {
  AppendingSst sst;
  sst.m_new = {u" x", u"y"};
  EXPECT_EQ(Body(Write(sst)),
            "<sst><si><t xml:space=\"preserve\"> x</t><phoneticPr fontId=\"2\"/></si>"
            "<si><t>y</t><phoneticPr fontId=\"2\"/></si></sst>");
}

TEST(TextWriter, TheDeclarationIsKeptOnlyWhenItIsUtf8) {
  struct Case {
    std::string declaration;
    std::string expected;
  };
  const std::string standard(CXlsxTextWriter::kStandardDeclaration);
  // An accepted declaration is kept character for character, single quotes included. One that
  // names no encoding means UTF-8 by default. Since the output is UTF-8, windows-1252 would
  // mislabel it and gives way to the standard one.
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"},
      {"<?xml version=\"1.0\" encoding='utf-8'?>", "<?xml version=\"1.0\" encoding='utf-8'?>"},
      {"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?>"},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>", standard},
      {"", standard},
  };
  for (const Case& c : cases) {
    const std::string xml = c.declaration + "<a/>";
    CQorXml parser;
    ASSERT_TRUE(cf::test::StartParser(parser, xml));
    CXlsxBase root;
    ASSERT_EQ(root.ReadFromParser(parser), 1);
    // The same parser must be used for reading and writing, as it carries the declaration across.
    EXPECT_EQ(Write(root, parser), c.expected + "\r\n<a/>\r\n") << c.declaration;
  }
}

// An element that cannot be written.
class Unwritable : public CXlsxBase {
 public:
  Unwritable() { SetName(u"bad"); }
  int WriteElementText(CXlsxTextWriter& out, int) override { return out.Fail(); }
};

TEST(TextWriter, AFailedWriteFailsThePackageSaveAndKeepsThePreviousFile) {
  cf::test::ScratchDir dir;
  const std::string target = dir.File("out.xlsx");
  CXlsxZip zip;
  ASSERT_EQ(zip.CreateNew(), 1);
  ASSERT_EQ(zip.Save(cf::U16(target)), 1);
  std::string before;
  ASSERT_TRUE(cf::ReadWholeFile(target, before));

  zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
  CXmlsEntry* part = zip.FindEntry(nullptr, u"xl/workbook.xml");
  ASSERT_NE(part, nullptr);
  CXlsxBase root;
  ASSERT_EQ(root.GetElementData(part->GetRoot()), 1);
  // Adopted after the existing children, so the write fails with part of the document already put
  // out.
  root.AdoptChild(std::make_unique<Unwritable>());
  EXPECT_EQ(root.WriteXmlTempFile(*part), 0);
  ASSERT_NE(part->GetParser().GetOutputFile(), nullptr);
  // The failure has to stay on the file, because Save runs later and has no other sign of it here.
  EXPECT_TRUE(part->GetParser().GetOutputFile()->HasFailed());
  EXPECT_EQ(zip.Save(cf::U16(target)), 0);
  std::string after;
  ASSERT_TRUE(cf::ReadWholeFile(target, after));
  // Equal bytes show that the refused save neither replaced nor cut short the earlier file.
  EXPECT_EQ(after, before);
}

TEST(TextWriter, AWrittenPartIsWhatThePackageSaves) {
  cf::test::ScratchDir dir;
  const std::string target = dir.File("out.xlsx");
  CXlsxZip zip;
  ASSERT_EQ(zip.CreateNew(), 1);
  zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
  CXmlsEntry* part = zip.FindEntry(nullptr, u"xl/workbook.xml");
  ASSERT_NE(part, nullptr);
  CXlsxBase root;
  ASSERT_EQ(root.GetElementData(part->GetRoot()), 1);
  // Taken before writing, as the reference for both the written text and the package read back.
  const std::string before = cf::test::Canonical(part->GetRoot());
  ASSERT_EQ(root.WriteXmlTempFile(*part), 1);
  EXPECT_EQ(CanonicalOf(WrittenText(part->GetParser())), before);
  ASSERT_EQ(zip.Save(cf::U16(target)), 1);
  CXlsxZip reread;
  ASSERT_EQ(reread.Open(cf::U16(target)), 1);
  const CXmlsEntry* again = reread.FindEntry(nullptr, u"xl/workbook.xml");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(cf::test::Canonical(again->GetRoot()), before);
}

}  // namespace
