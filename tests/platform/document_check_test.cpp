// The quick document check: what it accepts the DOM loads, with the same
// root name and namespace; the usual shapes of a part are accepted, and
// every way of being ill-formed is refused.
#include "platform/xml/document_check.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/win/text.h"
#include "platform/xml/dom.h"

namespace {

using cf::xml::CheckDocument;
using cf::xml::Document;

// What the DOM makes of the bytes: loaded or not, and its root.
struct DomVerdict {
  bool loaded = false;
  std::u16string rootName, rootNamespace;
};

DomVerdict LoadWithDom(const std::string& bytes) {
  DomVerdict v;
  Document doc = Document::Create();
  if (doc.Load(bytes.data(), bytes.size()) != S_OK || !doc.DocumentElement()) return v;
  v.loaded = true;
  v.rootName = doc.DocumentElement().Name();
  v.rootNamespace = doc.DocumentElement().NamespaceUri();
  return v;
}

// The one rule: the check accepts only what the DOM loads, and then knows
// its root as the DOM does.
::testing::AssertionResult AgreesWithTheDom(const std::string& bytes) {
  const cf::xml::DocumentCheck check = CheckDocument(bytes);
  if (!check.wellFormed) return ::testing::AssertionSuccess();
  const DomVerdict dom = LoadWithDom(bytes);
  if (!dom.loaded) return ::testing::AssertionFailure() << "accepted, but the DOM refuses: " << bytes;
  if (dom.rootName != check.rootName || dom.rootNamespace != check.rootNamespace)
    return ::testing::AssertionFailure() << "another root than the DOM's: " << cf::Utf16ToUtf8(check.rootName) << " {"
                                         << cf::Utf16ToUtf8(check.rootNamespace) << "} in " << bytes;
  return ::testing::AssertionSuccess();
}

const std::string kSheet =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\">"
    "<dimension ref=\"A1:B2\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
    "<sheetData><row r=\"1\" spans=\"1:2\" x14ac:dyDescent=\"0.25\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
    "<c r=\"B1\"><f>SUM(A1:A2)&amp;\"x\"</f><v>1</v></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> a &lt; b &#x263A; &#65; </t></is></c></row>"
    "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
    "<drawing r:id=\"rId1\"/></worksheet>";

TEST(DocumentCheck, TheUsualShapesAreAcceptedWithTheirRoot) {
  const struct {
    std::string xml;
    const char16_t* name;
    const char16_t* ns;
  } cases[] = {
      {kSheet, u"worksheet", u"http://schemas.openxmlformats.org/spreadsheetml/2006/main"},
      {"<a/>", u"a", u""},
      {"\xEF\xBB\xBF<?xml version='1.0'?><a b='1' c = \"2\" />", u"a", u""},
      {"<x:a xmlns:x=\"u&amp;v\"><x:b/></x:a >", u"x:a", u"u&v"},
      {"<a xmlns=\"n\r\n\tm\"/>", u"a", u"n  m"},
      {"<!-- before --><?pi data?>\n<a><!-- in --><![CDATA[<x>]]><?pi?>t&quot;</a>\n<!-- after -->", u"a", u""},
      {"<a xmlns:p=\"u\"><b xmlns:p=\"v\" p:c=\"1\"/><p:d xml:lang=\"en\"/></a>", u"a", u""},
      {"<a>\xC3\xA9\xE2\x98\xBA\xF0\x9F\x98\x87</a>", u"a", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    const cf::xml::DocumentCheck check = CheckDocument(c.xml);
    EXPECT_TRUE(check.wellFormed);
    EXPECT_EQ(check.rootName, c.name);
    EXPECT_EQ(check.rootNamespace, c.ns);
    EXPECT_TRUE(AgreesWithTheDom(c.xml));
  }
}

TEST(DocumentCheck, IllFormedDocumentsAreRefusedAsTheDomRefusesThem) {
  const char* const cases[] = {
      "",
      "   ",
      "<!-- no root -->",
      "<a>",                               // not closed
      "<a",                                // cut in a tag
      "<a><b></a>",                        // mismatched end tags
      "<a></b>",
      "<a></ab>",
      "<a/></a>",
      "<1a/>",                             // names
      "<a 1b=\"x\"/>",
      "<a:b:c/>",
      "<:a/>",
      "<a:/>",
      "<a b=\"1\" b=\"2\"/>",              // duplicate attributes
      "<a b=\"1\"c=\"2\"/>",               // no space between them
      "<a b=1/>",
      "<a b=\"1/>",
      "<a>&nbsp;</a>",                     // references
      "<a>&amp</a>",
      "<a>&#0;</a>",
      "<a>&#x1;</a>",
      "<a>&#xD800;</a>",
      "<a>&#X41;</a>",
      "<a>&#;</a>",
      "<a b=\"&bogus;\"/>",
      "<a>\x01</a>",                       // characters XML forbids
      "<a>\xEF\xBF\xBE</a>",
      "<a>\xC3(</a>",                      // not UTF-8
      "<a>\xED\xA0\x80</a>",
      "<p:a/>",                            // namespaces
      "<a p:b=\"1\"/>",
      "<a xmlns:p=\"\"><p:b/></a>",
      "<a xmlns:xmlns=\"u\"/>",
      "<xmlns:a xmlns:xmlns=\"u\"/>",
      "<a b=\"<\"/>",                      // '<' in a value
      "x<a/>",                             // outside the root
      "<a/>x",
      "<a/><b/>",
      "<![CDATA[x]]><a/>",
      "<!DOCTYPE a><a/>",                  // document types
      "<a><!DOCTYPE a></a>",
      " <?xml version=\"1.0\"?><a/>",     // a declaration not at the start
      "<a/><?xml version=\"1.0\"?>",
      "<a><!-- not closed </a>",
      "<a><![CDATA[ not closed </a>",
      "<a><? not closed </a>",
  };
  for (const char* xml : cases) {
    SCOPED_TRACE(xml);
    EXPECT_FALSE(CheckDocument(xml).wellFormed);
    EXPECT_FALSE(LoadWithDom(xml).loaded);
  }
}

TEST(DocumentCheck, WhatTheCheckCannotTellIsLeftToTheDom) {
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("<a/>")) utf16 += std::string{c, '\0'};
  const std::string cases[] = {
      "<\xC3\xA9t\xC3\xA9/>",  // a name beyond ASCII
      utf16,
      "<?xml-stylesheet href=\"s.xsl\"?><a/>",
      "<a xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"/>",
  };
  for (const std::string& xml : cases) {
    SCOPED_TRACE(xml);
    EXPECT_FALSE(CheckDocument(xml).wellFormed);
    EXPECT_TRUE(LoadWithDom(xml).loaded);
  }
}

// Damaged copies of well-formed documents: whatever the damage, the check
// never accepts what the DOM refuses.
TEST(DocumentCheck, DamagedDocumentsNeverPassWhereTheDomRefuses) {
  const std::vector<std::string> seeds = {
      kSheet,
      "<a xmlns:p=\"u\" p:b=\"1\"><p:c d='&lt;'>x&#10;y<![CDATA[z]]><!--c--></p:c><?t v?></a>",
      "<?xml version=\"1.0\"?><sst count=\"1\"><si><t>&amp;</t></si></sst>",
  };
  const std::vector<std::string> pieces = {
      "<", ">", "&", ";", "\"", "'", "=", "/", ":", "!", "?", "-", "]", " ", "x", "#", "\r", "\t", "0",
      "<!--", "-->", "]]>", "<![CDATA[", "&#x", "&#", "&amp;", " xmlns:q=\"u\"", " xmlns=\"\"", "q:", "</a>",
      "<b>", "\xC3", "\xEF\xBF\xBE", "\x01", "<?xml ", "<!DOCTYPE ", "xmlns:", " r=\"1\"",
  };
  std::mt19937 random(20240611);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string doc = seeds[pick(seeds.size())];
    for (size_t edits = 1 + pick(3); edits > 0 && !doc.empty(); --edits) {
      const size_t at = pick(doc.size());
      switch (pick(4)) {
        case 0:
          doc.erase(at, 1 + pick(3));
          break;
        case 1:
          doc.insert(at, pieces[pick(pieces.size())]);
          break;
        case 2: {
          const size_t from = pick(doc.size());
          doc.insert(at, doc.substr(from, 1 + pick(12)));
          break;
        }
        default:
          std::swap(doc[at], doc[pick(doc.size())]);
          break;
      }
    }
    ASSERT_TRUE(AgreesWithTheDom(doc));
    if (CheckDocument(doc).wellFormed) ++accepted;
  }
  // Damage that leaves a document well-formed is common enough that the
  // accepting side is tried too.
  EXPECT_GT(accepted, 1000);
}

}  // namespace
