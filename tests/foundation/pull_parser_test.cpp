// Pull parser tests: tokens, depths, attributes, references, the constructs a
// well-formed part may hold, the encoder, and parts of real workbooks.
#include "foundation/pull_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/files.h"
#include "platform/win/text.h"
#include "tests/support/test_support.h"

namespace {

using cf::U16;
using cf::U8;

// One token in a readable form: "D <name a=v>" for a start tag, "D <name/>"
// for an empty-element tag, "D </>" for an end tag, "D 'text'" for a text.
std::string Describe(CQorXml& x) {
  // GetToken returns the reader's current token, so the line must be built before x reads on.
  const XmlToken& t = x.GetToken();
  std::string s = std::to_string(t.GetDepth()) + " ";
  if (t.IsText()) return s + "'" + U8(t.GetNameText()) + "'";
  if (t.GetKind() == XmlToken::kEndTag) return s + "</>";
  s += "<" + U8(t.GetNameText());
  // No count is needed: GetAttribute returns 0 for an index past the last attribute, and that ends
  // the loop. The call also selects the attribute that GetAttributeName and GetAttributeValue then
  // report, so it has to come first.
  for (int i = 0; x.GetAttribute(i); ++i) s += " " + U8(x.GetAttributeName()) + "=" + U8(x.GetAttributeValue());
  return s + (t.GetKind() == XmlToken::kEmptyTag ? "/>" : ">");
}

// Runs a reader that is already loaded. It makes no check of its own, so a caller expecting damage
// can compare the tokens read up to that point and then ask Failed().
std::vector<std::string> Tokens(CQorXml& x, bool skipEndTags = false) {
  std::vector<std::string> out;
  // BeginParse gives null when the reader holds no text, for example after a refused Load. The
  // list is then empty, just as for a text without tokens.
  if (!x.BeginParse()) return out;
  while (x.ReadNext(skipEndTags)) out.push_back(Describe(x));
  return out;
}

// Loads the text and also expects the reading to end without failure, so rows that use this
// overload test well-formedness as well as the tokens. Damaged input has to go through the
// overload above.
std::vector<std::string> Tokens(const std::string& xml, bool skipEndTags = false) {
  CQorXml x;
  EXPECT_EQ(x.Load(xml.data(), xml.size()), 1) << xml;
  auto tokens = Tokens(x, skipEndTags);
  EXPECT_FALSE(x.Failed()) << xml;
  return tokens;
}

using Strings = std::vector<std::string>;

// ------------------------------------------------------------ reading basics

TEST(PullParser, SharedStringsTextGivesDepthsAndEndFlag) {
  // A text sits one level below its element: sst is 1, si 2, t 3 and the text 4. An end tag
  // carries the depth of its start tag, so the run climbs 1, 2, 3, 4 and falls 3, 2, 1. The
  // declaration shows up in GetDeclaration and not as a token.
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<sst count=\"1\"><si><t>a&amp;b</t></si></sst>";
  CQorXml x;
  ASSERT_EQ(x.Load(xml.data(), xml.size()), 1);
  EXPECT_EQ(x.IsLoaded(), 1);
  ASSERT_NE(x.BeginParse(), nullptr);
  EXPECT_EQ(U8(x.GetDeclaration()), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
  Strings got;
  while (x.ReadNext(0)) got.push_back(Describe(x));
  EXPECT_EQ(got, (Strings{"1 <sst count=1>", "2 <si>", "3 <t>", "4 'a&b'", "3 </>", "2 </>", "1 </>"}));
  // A read past the end returns 0, as a read of damaged text does. Failed() is what tells the two
  // apart.
  EXPECT_EQ(x.ReadNext(0), 0);
  EXPECT_FALSE(x.Failed());

  // The raw token fields point into the text.
  ASSERT_TRUE(x.BeginParse());
  // BeginParse on a text read to its end starts over, so this read gives the sst tag once more.
  ASSERT_TRUE(x.ReadNext(0));
  const XmlToken& t = x.GetToken();
  EXPECT_EQ(t.GetType(), XmlToken::kTag);
  EXPECT_EQ(t.GetKind(), XmlToken::kStartTag);
  // The raw token spans both angle brackets and the attributes, while the raw name is just the
  // three bytes of "sst".
  EXPECT_EQ(std::string_view(t.GetStart(), t.GetLength()), "<sst count=\"1\">");
  EXPECT_EQ(std::string_view(t.GetName(), t.GetNameLength()), "sst");
  EXPECT_EQ(t.GetAttributeCount(), 1u);
  EXPECT_EQ(t.GetAttributeSlot(0)->RawValue(), "1");
  // Slots count from 0, so with one attribute slot 1 is already past the end and gives null.
  EXPECT_EQ(t.GetAttributeSlot(1), nullptr);
}

TEST(PullParser, EmptyElementTagKeepsTheDepth) {
  // An empty-element tag yields one token and no end tag, so the depth must not stay raised: both
  // c tags report 2, though the first is never closed by a token of its own.
  EXPECT_EQ(Tokens("<row><c r=\"A1\"/><c r=\"B1\"><v>2</v></c></row>"),
            (Strings{"1 <row>", "2 <c r=A1/>", "2 <c r=B1>", "3 <v>", "4 '2'", "3 </>", "2 </>", "1 </>"}));
  // With end tags skipped the closing of row is not reported, and a caller has to see the end of
  // an element from the depths.
  EXPECT_EQ(Tokens("<row><c r=\"A1\"/><c r=\"B1\"/></row>", true),
            (Strings{"1 <row>", "2 <c r=A1/>", "2 <c r=B1/>"}));
}

TEST(PullParser, WhitespaceInsideTheRootIsTextOutsideItIsSkipped) {
  // The space and the line feed between the tags inside a are texts at depth 2. The line ends
  // before and after the root yield no token and, as Tokens checks, no failure.
  EXPECT_EQ(Tokens("<?xml version=\"1.0\"?>\r\n\n\t <a> <b/>\n</a>\r\n "),
            (Strings{"1 <a>", "2 ' '", "2 <b/>", "2 '\n'", "1 </>"}));
}

TEST(PullParser, ByteOrderMarkIsSkipped) {
  // The three bytes EF BB BF come before the declaration and must neither count as text outside
  // the root nor hide the declaration.
  EXPECT_EQ(Tokens("\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>"), (Strings{"1 <a/>"}));
}

TEST(PullParser, NothingIsDeliveredAfterTheRoot) {
  EXPECT_EQ(Tokens("<a></a><!-- tail -->"), (Strings{"1 <a>", "1 </>"}));
  EXPECT_EQ(Tokens("<a/>\n<!-- tail -->\n"), (Strings{"1 <a/>"}));
}

// Both &#x1F607; and &#128519; name the same code point and give the pair D83D DE07. Zero, the
// surrogates and 0x110000, one past the highest code point, become U+FFFD. An ampersand that
// starts no complete, known reference stays as written, so "a&b;c&" comes back unchanged.
TEST(PullParser, AttributeReferencesAreDecoded) {
  struct Case {
    const char* value;
    std::u16string expected;
  } cases[] = {
      {"&quot;x&quot;", u"\"x\""},
      {"&#65;&#x41;&#0065;", u"AAA"},
      {"&lt;&gt;&amp;&apos;", u"<>&'"},
      {"&#x1F607;", u"\U0001F607"},  // above U+FFFF: a surrogate pair
      {"&#128519;", u"\U0001F607"},
      {"&#0;", u"\uFFFD"},
      {"&#xD800;", u"\uFFFD"},
      {"&#xDFFF;", u"\uFFFD"},
      {"&#x110000;", u"\uFFFD"},
      {"&#x10FFFF;", u"\U0010FFFF"},
      {"&#99999999999999999999999999;", u"\uFFFD"},  // no overflow into range
      {"&#x000000000000000041;", u"A"},
      {"&#X41;", u"&#X41;"},  // hexadecimal only with a lowercase x
      {"&#;&#x;&#12", u"&#;&#x;&#12"},
      {"a&b;c&", u"a&b;c&"},
      {"&ampx", u"&ampx"},
  };
  for (const Case& c : cases) {
    const std::string xml = std::string("<a v=\"") + c.value + "\"/>";
    CQorXml x;
    ASSERT_TRUE(x.Load(xml.data(), xml.size()));
    ASSERT_TRUE(x.BeginParse());
    ASSERT_TRUE(x.ReadNext(0)) << xml;
    // The flag tells that the raw value holds an ampersand, not that something was decoded: it is
    // set for "a&b;c&" too. The mask leaves the other flag bits out of the comparison.
    EXPECT_EQ(x.GetToken().GetFlags() & XmlToken::kHasAmpersand, XmlToken::kHasAmpersand) << xml;
    ASSERT_EQ(x.GetAttribute(0), 1);
    EXPECT_EQ(x.GetAttributeValue(), c.expected) << xml;
  }
}

TEST(PullParser, TextReferencesAreDecoded) {
  // The references are decoded inside a single text token, so the "<" that comes from &lt; opens
  // no tag. &#0; becomes U+FFFD, which is EF BF BD in UTF-8.
  const std::string xml = "<t>&#0;|&#x1F607;|&lt;b&gt;|&#x41;</t>";
  EXPECT_EQ(Tokens(xml), (Strings{"1 <t>", "2 '\xEF\xBF\xBD|\xF0\x9F\x98\x87|<b>|A'", "1 </>"}));
}

TEST(PullParser, FortyAttributesAreAllDelivered) {
  std::string xml = "<a";
  // Names and values carry their index, so an attribute that is lost, doubled or out of order
  // shows up as a mismatch at its position.
  for (int i = 0; i < 40; ++i) xml += " n" + std::to_string(i) + "=\"v" + std::to_string(i) + "\"";
  xml += "/>";
  CQorXml x;
  ASSERT_TRUE(x.Load(xml.data(), xml.size()));
  ASSERT_TRUE(x.BeginParse());
  ASSERT_TRUE(x.ReadNext(0));
  EXPECT_EQ(x.GetToken().GetAttributeCount(), 40u);
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(x.GetAttribute(i), 1) << i;
    EXPECT_EQ(U8(x.GetAttributeName()), "n" + std::to_string(i));
    EXPECT_EQ(U8(x.GetAttributeValue()), "v" + std::to_string(i));
  }
  // An index equal to the count and a negative one are both answered with 0, which is what the
  // open-ended attribute loops rely on.
  EXPECT_EQ(x.GetAttribute(40), 0);
  EXPECT_EQ(x.GetAttribute(-1), 0);

  // A copy of the token holds every attribute too.
  XmlToken copy(x.GetToken());
  ASSERT_EQ(copy.GetAttributeCount(), 40u);
  EXPECT_EQ(copy.GetAttributeSlot(39)->Name(), "n39");
  EXPECT_EQ(copy.GetAttributeSlot(39)->RawValue(), "v39");
  XmlToken assigned;
  assigned = copy;
  // Assignment goes through a second copy, so slots and name must survive two steps away from the
  // reader's own token.
  EXPECT_EQ(assigned.GetAttributeSlot(20)->Name(), "n20");
  EXPECT_EQ(assigned.GetNameText(), u"a");
}

// -------------------------------------- constructs well-formed parts may hold

TEST(PullParser, WellFormedConstructsKeepTheirData) {
  struct Case {
    const char* name;
    std::string xml;
    Strings expected;
  } cases[] = {
      {"tab after the tag name", "<a>\t<b\tx=\"1\"/></a>", {"1 <a>", "2 '\t'", "2 <b x=1/>", "1 </>"}},
      {"newline after the tag name", "<a><b\nx=\"1\"\r\n/><c\n></c></a>",
       {"1 <a>", "2 <b x=1/>", "2 <c>", "2 </>", "1 </>"}},
      {"whitespace around =", "<a x = \"1\" y\t=\t\"2\"\nz\n=\n\"3\"/>", {"1 <a x=1 y=2 z=3/>"}},
      {"single-quoted values", "<a x='1' y='say \"hi\"' z=\"it's\"/>", {"1 <a x=1 y=say \"hi\" z=it's/>"}},
      {"> inside a quoted value", "<a x=\"1>2\" y='a>b'><b/></a>", {"1 <a x=1>2 y=a>b>", "2 <b/>", "1 </>"}},
      {"comments and PIs are skipped", "<a><!-- c --><b/><?pi x?><c/><!----></a>",
       {"1 <a>", "2 <b/>", "2 <c/>", "1 </>"}},
      {"a comment inside a text", "<t>a<!--x-->b</t>", {"1 <t>", "2 'ab'", "1 </>"}},
      {"a PI inside a text", "<t>a<?p x?>b</t>", {"1 <t>", "2 'ab'", "1 </>"}},
      {"CDATA is raw text", "<t><![CDATA[a<b>&amp;]]></t>", {"1 <t>", "2 'a<b>&amp;'", "1 </>"}},
      {"CDATA joined with text", "<t>x<![CDATA[ & ]]>y&amp;</t>", {"1 <t>", "2 'x & y&'", "1 </>"}},
      {"empty CDATA is an empty text", "<t><![CDATA[]]></t>", {"1 <t>", "2 ''", "1 </>"}},
      {"no declaration", "<root><a/></root>", {"1 <root>", "2 <a/>", "1 </>"}},
      {"a PI first is not a declaration", "<?xml-stylesheet href=\"s\"?><root/>", {"1 <root/>"}},
      {"prolog comments and PIs", "<?xml version=\"1.0\"?>\n<!-- c -->\n<?pi?>\n<root/>", {"1 <root/>"}},
      {"prefixed names", "<x:row r=\"1\" x14ac:dyDescent=\"0.25\"/>", {"1 <x:row r=1 x14ac:dyDescent=0.25/>"}},
      {"end tag with whitespace", "<a><b></b\n></a >", {"1 <a>", "2 <b>", "2 </>", "1 </>"}},
      {"line ends in text read as LF", "<t>a\r\nb\rc\nd</t>", {"1 <t>", "2 'a\nb\nc\nd'", "1 </>"}},
      {"CR by reference stays CR", "<t>a&#13;&#10;b</t>", {"1 <t>", "2 'a\r\nb'", "1 </>"}},
      {"line ends in CDATA read as LF", "<t><![CDATA[a\r\nb]]></t>", {"1 <t>", "2 'a\nb'", "1 </>"}},
      {"whitespace in attribute values reads as spaces", "<a v=\"a\tb\r\nc\nd\"/>", {"1 <a v=a b c d/>"}},
      {"whitespace by reference is kept", "<a v=\"&#9;&#10;&#13;\"/>", {"1 <a v=\t\n\r/>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Tokens also expects the load to succeed and the reader not to fail, so a row checks
    // acceptance as well as data.
    EXPECT_EQ(Tokens(c.xml), c.expected);
  }
}

TEST(PullParser, NoDeclarationLeavesItEmpty) {
  const std::string xml = "<worksheet><sheetData/></worksheet>";
  CQorXml x;
  ASSERT_TRUE(x.Load(xml.data(), xml.size()));
  ASSERT_TRUE(x.BeginParse());
  // A missing declaration is no error: the string is empty and the root is the first token, at
  // depth 1.
  EXPECT_TRUE(x.GetDeclaration().empty());
  ASSERT_TRUE(x.ReadNext(1));
  EXPECT_TRUE(x.GetToken().NameIs(u"worksheet"));
  EXPECT_EQ(x.GetDepth(), 1);
}

// A document type ahead of the root is refused by Load, even behind a declaration, comments and
// PIs, so the caller learns it before a token is used. One inside the content is met only while
// reading, after tokens have been delivered.
TEST(PullParser, DocumentTypeLeavesThePartToTheDom) {
  const char* refused[] = {
      "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>",
      "<!DOCTYPE a><a/>",
      "<?xml version=\"1.0\"?>\n<!-- c --><?p?>\n<!DOCTYPE a SYSTEM \"a.dtd\"><a/>",
  };
  for (const char* xml : refused) {
    CQorXml x;
    EXPECT_EQ(x.Load(xml, std::strlen(xml)), 0) << xml;
    // After a refused load the reader behaves as if it held nothing: BeginParse gives null and a
    // read gives 0.
    EXPECT_EQ(x.IsLoaded(), 0);
    EXPECT_EQ(x.BeginParse(), nullptr);
    EXPECT_EQ(x.ReadNext(0), 0);
  }
  // A declaration inside the content stops the reader, which says so.
  const std::string inner = "<a><b/><!DOCTYPE x><c/></a>";
  CQorXml x;
  ASSERT_TRUE(x.Load(inner.data(), inner.size()));
  // The tokens ahead of the declaration are delivered and those behind it are not. A caller that
  // stops at a 0 from ReadNext without asking Failed() would take the first half for the whole
  // part.
  EXPECT_EQ(Tokens(x), (Strings{"1 <a>", "2 <b/>"}));
  EXPECT_TRUE(x.Failed());
  EXPECT_EQ(x.ReadNext(0), 0);
}

// The expected tokens are those complete before the damage. A text counts as complete only when
// markup follows it, so "<a>text" gives the start tag and no text, and an unclosed tag such as "<a
// x=\"1\"" gives nothing.
TEST(PullParser, DamagedTextStopsTheReaderWithFailure) {
  struct Case {
    std::string xml;
    Strings expected;
  } cases[] = {
      {"<a><b", {"1 <a>"}},
      {"<a>text", {"1 <a>"}},
      {"<a x=\"1", {}},
      {"<a x=\"1\"", {}},
      {"<a x=1/>", {}},
      {"<a x/>", {}},
      {"<a =\"1\"/>", {}},
      {"<a><!-- open", {"1 <a>"}},
      {"<a><![CDATA[open", {"1 <a>"}},
      {"<a><?pi", {"1 <a>"}},
      {"<a></", {"1 <a>"}},
      {"<a>/", {"1 <a>"}},
      {"<", {}},
      {"<a/", {}},
      {"< a/>", {}},
      {"</a>", {}},
      {"text<a/>", {}},
      {"<?xml version=\"1.0\"", {}},
      {"<a><b/></a", {"1 <a>", "2 <b/>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    CQorXml x;
    // Load accepts these texts: their bytes are valid UTF-8 and hold no document type. The damage
    // to the markup is found while reading.
    ASSERT_TRUE(x.Load(c.xml.data(), c.xml.size()));
    EXPECT_EQ(Tokens(x), c.expected);
    EXPECT_TRUE(x.Failed());
    EXPECT_EQ(x.ReadNext(0), 0);
    // NextChild also answers 0 after damage, the same as at the end of the children. A loop over
    // children ends normally in both cases, so Failed() has to be asked afterwards.
    EXPECT_EQ(x.NextChild(1, nullptr), 0);
  }
}

TEST(PullParser, InvalidUtf8IsRefusedAndClears) {
  CQorXml x;
  const std::string good = "<?xml version=\"1.0\"?><a/>";
  // A good text goes in first, so the checks below show that a refused load also drops the
  // declaration of the text before it.
  ASSERT_TRUE(x.Load(good.data(), good.size()));
  ASSERT_TRUE(x.BeginParse());
  ASSERT_FALSE(x.GetDeclaration().empty());
  // C0 AF is an overlong form of "/": its payload bits give 0x2F, which must be written as one
  // byte, so strict UTF-8 rejects it.
  const std::string bad = "<a>\xC0\xAF</a>";
  EXPECT_EQ(x.Load(bad.data(), bad.size()), 0);
  EXPECT_EQ(x.IsLoaded(), 0);
  EXPECT_TRUE(x.GetDeclaration().empty());
  EXPECT_EQ(x.BeginParse(), nullptr);
  // A null pointer with a nonzero size is refused, while null with size 0 counts as an empty text.
  EXPECT_EQ(x.Load(nullptr, 3), 0);
  // Empty text loads and yields nothing.
  EXPECT_EQ(x.Load(nullptr, 0), 1);
  EXPECT_NE(x.BeginParse(), nullptr);
  // An empty text has no root, yet this is an end and not a failure, unlike a text that breaks off
  // inside a tag.
  EXPECT_EQ(x.ReadNext(0), 0);
  EXPECT_FALSE(x.Failed());
}

TEST(PullParser, LongNamesValuesAndDeepNestingKeep32BitSizes) {
  // 70000 is above 65535, so a length kept in 16 bits would come out as 70000 - 65536 = 4464 and
  // fail the checks below.
  const std::string name(70000, 'n');
  const std::string value(70000, 'v');
  std::string xml = "<" + name + " a=\"" + value + "\">";
  const int levels = 70000;
  for (int i = 0; i < levels; ++i) xml += "<d>";
  xml += "x";
  for (int i = 0; i < levels; ++i) xml += "</d>";
  xml += "</" + name + ">";
  CQorXml x;
  ASSERT_TRUE(x.Load(xml.data(), xml.size()));
  ASSERT_TRUE(x.BeginParse());
  ASSERT_TRUE(x.ReadNext(1));
  EXPECT_EQ(x.GetToken().GetNameLength(), 70000u);
  EXPECT_EQ(x.GetToken().GetNameText().size(), 70000u);
  EXPECT_EQ(x.GetToken().GetAttributeSlot(0)->m_valueLength, 70000u);
  ASSERT_TRUE(x.GetAttribute(0));
  EXPECT_EQ(x.GetAttributeValue().size(), 70000u);
  int deepest = 0;
  // End tags are skipped, so the loop passes the start tags, the single text and then the end of
  // the document. Failed() below confirms that it really was the end.
  while (x.ReadNext(1)) {
    if (x.GetToken().IsText()) {
      EXPECT_EQ(x.GetToken().GetNameText(), u"x");
      deepest = x.GetDepth();
    }
  }
  // The root is at depth 1, the innermost d at 70001 and the text one below it, at 70002.
  EXPECT_EQ(deepest, levels + 2);
  EXPECT_FALSE(x.Failed());
}

// -------------------------------------------------- children, push-back, state

// Reads an element the way the element readers do: children through
// NextChild at depth + 1, the text from the current token.
std::string ReadElement(CQorXml& x, const XmlToken& tag) {
  // The attributes are taken from the reader's current token, not from tag, so they must be
  // collected before NextChild moves on. The tag itself has to be a copy owned by the caller,
  // because its depth and kind are needed after the reader has moved.
  std::string s = U8(tag.GetNameText());
  std::string attrs;
  for (int i = 0; x.GetAttribute(i); ++i) attrs += (i ? "," : "") + U8(x.GetAttributeName()) + "=" + U8(x.GetAttributeValue());
  if (!attrs.empty()) s += "[" + attrs + "]";
  // An empty-element tag has no children, and the next token belongs to a sibling or to an outer
  // element.
  if (tag.GetKind() == XmlToken::kEmptyTag) return s;
  std::string inner;
  XmlToken child;
  // A token at another depth ends the loop and is pushed back, so the enclosing call finds it.
  while (x.NextChild(tag.GetDepth() + 1, &child)) {
    if (x.GetToken().IsText()) {
      inner += (inner.empty() ? "'" : ",'") + U8(x.GetToken().GetNameText()) + "'";
    } else {
      // The recursion fills its own child, so this one keeps its depth and kind while the inner
      // elements are read.
      inner += (inner.empty() ? "" : ",") + ReadElement(x, child);
    }
  }
  return inner.empty() ? s : s + "(" + inner + ")";
}

// The text '1' is at depth 6. The next NextChild(6) skips the end tags of v and c, meets cell B1
// at depth 4 and pushes it back. NextChild(5) for cell A1 does the same, and NextChild(4) for the
// row then delivers it. One token thus closes two elements without being lost.
TEST(PullParser, NextChildWalksExactlyTheChildren) {
  const std::string xml =
      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"/></row>"
      "<row r=\"2\"/><row r=\"3\"><c r=\"A3\" t=\"s\"><v>0</v></c></row></sheetData>"
      "<pageMargins left=\"0.7\"/></worksheet>";
  CQorXml x;
  ASSERT_TRUE(x.Load(xml.data(), xml.size()));
  ASSERT_TRUE(x.BeginParse());
  ASSERT_TRUE(x.ReadNext(1));
  // A copy, because the current token changes with the first child read.
  const XmlToken root = x.GetToken();
  EXPECT_EQ(ReadElement(x, root),
            "worksheet(sheetData(row[r=1](c[r=A1](v('1')),c[r=B1]),row[r=2],row[r=3](c[r=A3,t=s](v('0')))),"
            "pageMargins[left=0.7])");
  // The walk has used up the text: what is left after the last child holds no further token.
  EXPECT_EQ(x.ReadNext(0), 0);
  EXPECT_FALSE(x.Failed());
}

TEST(PullParser, PushBackDeliversTheTokenAgain) {
  const std::string xml = "<a><b x=\"1\"/><c/></a>";
  CQorXml x;
  ASSERT_TRUE(x.Load(xml.data(), xml.size()));
  ASSERT_TRUE(x.BeginParse());
  ASSERT_TRUE(x.ReadNext(0));
  ASSERT_TRUE(x.ReadNext(0));
  EXPECT_EQ(Describe(x), "2 <b x=1/>");
  // The token comes back whole, attributes included, and the read after that goes on with the next
  // one instead of repeating it.
  x.PushBack();
  ASSERT_TRUE(x.ReadNext(0));
  EXPECT_EQ(Describe(x), "2 <b x=1/>");
  ASSERT_TRUE(x.ReadNext(0));
  EXPECT_EQ(Describe(x), "2 <c/>");
  // A child at another depth is pushed back, not lost.
  CQorXml y;
  ASSERT_TRUE(y.Load(xml.data(), xml.size()));
  ASSERT_TRUE(y.BeginParse());
  ASSERT_TRUE(y.ReadNext(0));
  // The b tag is at depth 2, so asking for depth 3 gives 0 and leaves it for the next call. The
  // null shows that a caller need not take a copy of the child.
  EXPECT_EQ(y.NextChild(3, nullptr), 0);
  EXPECT_EQ(y.NextChild(2, nullptr), 1);
  EXPECT_EQ(Describe(y), "2 <b x=1/>");
  // A pushed-back end tag is skipped by a read that skips end tags.
  ASSERT_TRUE(y.ReadNext(0));
  ASSERT_TRUE(y.ReadNext(0));
  EXPECT_EQ(Describe(y), "1 </>");
  y.PushBack();
  EXPECT_EQ(y.NextChild(2, nullptr), 0);
}

// ReleaseText gives up the text alone. The declaration, the output file and the encoder outlive
// it, and Clear then drops the first two.
TEST(PullParser, ReleaseAndClearFollowTheLifecycle) {
  const std::string xml = "<?xml version=\"1.0\"?><a><b/></a>";
  CQorXml x;
  EXPECT_EQ(x.IsLoaded(), 0);
  EXPECT_EQ(x.ReleaseText(), 0);
  EXPECT_EQ(x.BeginParse(), nullptr);
  ASSERT_TRUE(x.Load(xml.data(), xml.size()));
  ASSERT_TRUE(x.BeginParse());
  ASSERT_TRUE(x.ReadNext(0));
  CXlsTemporaryFile* out = x.CreateOutputFile();
  ASSERT_NE(out, nullptr);
  // The path is kept as a string because it is checked after Clear, when the reader no longer has
  // the file.
  const std::string path = out->GetName();
  EXPECT_EQ(x.ReleaseText(), 1);
  // The second call returns 0 because there is no text left to release, as on the fresh reader
  // above.
  EXPECT_EQ(x.ReleaseText(), 0);
  // IsLoaded stays 1 although the text is gone, so it does not promise that parsing can start. The
  // result of BeginParse does.
  EXPECT_EQ(x.IsLoaded(), 1);
  EXPECT_EQ(x.BeginParse(), nullptr);
  EXPECT_EQ(x.ReadNext(0), 0);
  EXPECT_EQ(x.GetToken().GetType(), XmlToken::kNone);
  EXPECT_EQ(U8(x.GetDeclaration()), "<?xml version=\"1.0\"?>");
  EXPECT_EQ(x.GetOutputFile(), out);
  EXPECT_TRUE(cf::FileExists(path));
  // The encoder still works after the text is gone (the writer runs then).
  size_t n = 0;
  EXPECT_STREQ(x.EncodeText(u"a<b", 3, &n), "a&lt;b");
  x.Clear();
  EXPECT_EQ(x.IsLoaded(), 0);
  EXPECT_TRUE(x.GetDeclaration().empty());
  EXPECT_EQ(x.GetOutputFile(), nullptr);
  // Clear removes the file from disk and does not just forget the pointer.
  EXPECT_FALSE(cf::FileExists(path));
}

TEST(PullParser, OutputFileIsReplacedAndDeleted) {
  // Nothing is loaded here: output files do not depend on a text.
  CQorXml x;
  CXlsTemporaryFile* first = x.CreateOutputFile();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsOpen());
  // The name is copied while the first file is current, since the next CreateOutputFile deletes
  // that file and puts another in its place.
  const std::string firstPath = first->GetName();
  ASSERT_TRUE(first->WriteString("<a/>"));
  ASSERT_TRUE(first->Close());
  CXlsTemporaryFile* second = x.CreateOutputFile();
  ASSERT_NE(second, nullptr);
  const std::string secondPath = second->GetName();
  EXPECT_NE(firstPath, secondPath);
  EXPECT_FALSE(cf::FileExists(firstPath));
  EXPECT_TRUE(cf::FileExists(secondPath));
  x.DeleteOutputFile();
  EXPECT_EQ(x.GetOutputFile(), nullptr);
  EXPECT_FALSE(cf::FileExists(secondPath));
  // Destroying the parser deletes its file.
  auto y = std::make_unique<CQorXml>();
  ASSERT_NE(y->CreateOutputFile(), nullptr);
  const std::string path = y->GetOutputFile()->GetName();
  EXPECT_TRUE(cf::FileExists(path));
  y.reset();
  EXPECT_FALSE(cf::FileExists(path));
}

// ================================================================== Encoding

std::string Bytes(const char* p, size_t n) { return p ? std::string(p, n) : std::string("<null>"); }

// Control characters that XML 1.0 cannot hold are written in the _xHHHH_ form, so U+0001 gives
// _x0001_. CR becomes &#13; because a raw one would be read back as LF. Quotes need no escape in
// text. Half a surrogate pair becomes U+FFFD, and a reversed pair gives two of them.
TEST(Encoder, TextEscapesAndConverts) {
  struct Case {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"a<b", "a&lt;b"},
      {u"\u00E9", "\xC3\xA9"},
      {u"", ""},
      {u"plain ascii 123", "plain ascii 123"},
      {u"a&b>c", "a&amp;b&gt;c"},
      {u"\"quote\" 'apos'", "\"quote\" 'apos'"},
      {u"tab\tlf\n", "tab\tlf\n"},
      {u"cr\r", "cr&#13;"},
      {std::u16string(u"nul") + char16_t(0) + u"!", "nul_x0000_!"},
      {u"\x01\x08\x0B\x0C\x1F", "_x0001__x0008__x000B__x000C__x001F_"},
      {u"\uFFFE\uFFFF", "_xFFFE__xFFFF_"},
      {u"\u6A19\u6E96", "\xE6\xA8\x99\xE6\xBA\x96"},
      {u"\U0001F607", "\xF0\x9F\x98\x87"},
      {std::u16string(1, char16_t(0xD83D)) + u"x", "\xEF\xBF\xBDx"},  // lone high surrogate
      {std::u16string(1, char16_t(0xDE07)), "\xEF\xBF\xBD"},         // lone low surrogate
      {std::u16string{char16_t(0xDE07), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // reversed pair
      {u"\u00E9<\r", "\xC3\xA9&lt;&#13;"},
  };
  CQorXml x;
  for (const Case& c : cases) {
    // The start value 99 makes the empty case meaningful: the encoder has to write 0 into n.
    size_t n = 99;
    const char* r = x.EncodeText(c.in.data(), c.in.size(), &n);
    EXPECT_EQ(Bytes(r, n), c.out) << U8(c.in);
    ASSERT_NE(r, nullptr);
    // The result is also zero-terminated behind its n bytes, which the EXPECT_STREQ checks in
    // these tests need.
    EXPECT_EQ(r[n], '\0');
  }
  // Replacing lone surrogates and control characters is ordinary work and does not count as a
  // failure.
  EXPECT_FALSE(x.EncodeFailed());
}

// Unlike in text, tab and LF are written as references here, since raw ones in a value read back
// as spaces. The double quote is escaped and the apostrophe is not, so an encoded value has to
// stand between double quotes.
TEST(Encoder, AttributeEscapesQuotesAndWhitespace) {
  struct Case {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"say \"hi\"", "say &quot;hi&quot;"},
      {u"a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
      {u"<&>'", "&lt;&amp;&gt;'"},
      {u"\x01", "_x0001_"},
      {u"\u00E9\"", "\xC3\xA9&quot;"},
      {u"plain", "plain"},
  };
  CQorXml x;
  for (const Case& c : cases) {
    size_t n = 0;
    const char* r = x.EncodeAttribute(c.in, &n);
    EXPECT_EQ(Bytes(r, n), c.out) << U8(c.in);
  }
}

TEST(Encoder, EncodedTextReadsBackUnchanged) {
  // CR LF is written as &#13; and a raw LF. The reader folds raw line ends but leaves a CR that
  // came from a reference, so the pair survives and is not reduced to one LF.
  const std::u16string text = u"a\r\nb\rc & <d> \"e\" 'f'\t\u00E9\U0001F607";
  const std::u16string value = u"a\tb\nc\r\nd\"e'f<g>&h";
  CQorXml w;
  std::string xml = "<r v=\"";
  size_t n = 0;
  const char* p = w.EncodeAttribute(value, &n);
  // The value goes into xml before p is set to the next result.
  xml.append(p, n);
  xml += "\"><t>";
  p = w.EncodeText(text, &n);
  xml.append(p, n);
  xml += "</t></r>";
  CQorXml x;
  ASSERT_TRUE(x.Load(xml.data(), xml.size()));
  ASSERT_TRUE(x.BeginParse());
  ASSERT_TRUE(x.ReadNext(0));
  ASSERT_TRUE(x.GetAttribute(0));
  EXPECT_EQ(x.GetAttributeValue(), value);
  ASSERT_TRUE(x.ReadNext(0));
  // The first of these two reads gives the t tag, the second its text.
  ASSERT_TRUE(x.ReadNext(0));
  EXPECT_EQ(x.GetToken().GetNameText(), text);
}

TEST(Encoder, AsciiGrowsItsBufferAndFailuresAreReported) {
  CQorXml x;
  size_t n = 0;
  EXPECT_STREQ(x.EncodeAscii(u"ab", 2, &n), "ab");
  EXPECT_EQ(n, 2u);
  // Far longer than the two characters before it, so a buffer sized for those has to grow.
  const std::u16string big(100000, u'x');
  const char* r = x.EncodeAscii(big.data(), big.size(), &n);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(n, big.size());
  EXPECT_EQ(std::string(r), std::string(100000, 'x'));
  const std::u16string bigText(50000, u'<');
  r = x.EncodeText(bigText.data(), bigText.size(), &n);
  ASSERT_NE(r, nullptr);
  // "<" takes four bytes as "&lt;", so 50000 of them give 200000: the output can be much longer
  // than the input.
  EXPECT_EQ(n, 200000u);
  EXPECT_EQ(std::string(r, 8), "&lt;&lt;");
  // Non-ASCII names are never cut to their low byte.
  EXPECT_STREQ(x.EncodeAscii(u"x\u00E9", 2, &n), "x\xC3\xA9");
  const char* empty = x.EncodeAscii(u"", 0, &n);
  // An empty input gives an empty string and not null. Null is kept for failure, so callers can
  // tell the two apart.
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(x.EncodeFailed());
  // Bad input is a reported failure, not a crash.
  n = 7;
  // A null pointer with a nonzero length is the failing input. n was set to 7 so that the check
  // below shows it being reset to 0.
  EXPECT_EQ(x.EncodeText(nullptr, 5, &n), nullptr);
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(x.EncodeFailed());
  // Clear also resets the failure mark, so the reader can be used again.
  x.Clear();
  EXPECT_FALSE(x.EncodeFailed());
}

// ======================================================= parts of real books

// Dumps the sheet and shared-string parts of workbooks through expat, an
// independent parser, in the token form used below: N.xml holds a part's
// bytes, N.dump its tokens; the number of parts is printed.
constexpr const char* kDumpScript = R"PY(
import sys, zipfile, xml.parsers.expat
out, books = sys.argv[1], sys.argv[2:]
def esc(s):
    return s.replace('\\', '\\\\').replace('\n', '\\n').replace('\r', '\\r').replace('\t', '\\t')
n = 0
for book in books:
    with zipfile.ZipFile(book) as z:
        for name in z.namelist():
            base = name.rsplit('/', 1)[-1]
            if not (base == 'sharedStrings.xml' or (base.startswith('sheet') and base.endswith('.xml'))):
                continue
            data = z.read(name)
            lines = []
            depth = [0]
            text = []
            def flush():
                if text:
                    lines.append('%d T %s' % (depth[0] + 1, esc(''.join(text))))
                    del text[:]
            def start(tag, attrs):
                flush()
                depth[0] += 1
                lines.append('%d S %s' % (depth[0], tag))
                for i in range(0, len(attrs), 2):
                    lines.append('A %s=%s' % (attrs[i], esc(attrs[i + 1])))
            def end(tag):
                flush()
                lines.append('%d E' % depth[0])
                depth[0] -= 1
            def chars(s):
                if depth[0] > 0:
                    text.append(s)
            p = xml.parsers.expat.ParserCreate()
            p.ordered_attributes = True
            p.StartElementHandler = start
            p.EndElementHandler = end
            p.CharacterDataHandler = chars
            p.Parse(data, True)
            open('%s/%d.xml' % (out, n), 'wb').write(data)
            open('%s/%d.dump' % (out, n), 'w', encoding='utf-8').write('\n'.join(lines) + '\n')
            n += 1
print(n)
)PY";

// Must match esc in the script character for character. The backslash is escaped too, otherwise a
// backslash followed by "n" in a cell would look the same as a line feed. Keeping line ends out of
// the values leaves one token or attribute to a dump line.
std::string Escape(const std::string& s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      default: r += c;
    }
  }
  return r;
}

// The same dump from our reader; an empty-element tag reads as start + end.
std::string Dump(CQorXml& x) {
  std::string d;
  if (!x.BeginParse()) return d;
  // End tags are read as well, because the script writes an E line for each element.
  while (x.ReadNext(0)) {
    const XmlToken& t = x.GetToken();
    const std::string depth = std::to_string(t.GetDepth());
    if (t.IsText()) {
      // The text's own depth is one more than its element's, which is why the script adds 1 to its
      // counter for T lines.
      d += depth + " T " + Escape(U8(t.GetNameText())) + "\n";
    } else if (t.GetKind() == XmlToken::kEndTag) {
      d += depth + " E\n";
    } else {
      d += depth + " S " + U8(t.GetNameText()) + "\n";
      // Attributes are written in the order of the text, and the script asks expat for ordered
      // attributes so that the lines can match.
      for (int i = 0; x.GetAttribute(i); ++i)
        d += "A " + U8(x.GetAttributeName()) + "=" + Escape(U8(x.GetAttributeValue())) + "\n";
      if (t.GetKind() == XmlToken::kEmptyTag) d += depth + " E\n";
    }
  }
  return d;
}

TEST(PullParserCorpus, SheetsAndSharedStringsReadLikeAnIndependentParser) {
  CF_REQUIRE_SHARED();
  const auto books = cf::test::CorpusFiles("excel");
  ASSERT_FALSE(books.empty());
  cf::test::ScratchDir scratch;
  const std::string script = scratch.File("dump.py");
  // The stream is a temporary, so it is closed at the end of this statement and the script is
  // complete on disk before the command runs.
  std::ofstream(script) << kDumpScript;
  // The quotes keep a path with spaces together as one argument.
  std::string command = std::string(CELLFORGE_PYTHON) + " '" + script + "' '" + scratch.Path() + "'";
  for (const std::string& book : books) command += " '" + book + "'";
  std::string output;
  ASSERT_EQ(cf::test::RunCommand(command, &output), 0) << output;
  // The script prints just the number of parts. They are numbered from 0 across the books, so the
  // loop can rebuild the file names from the index.
  const int parts = std::stoi(output);
  for (int i = 0; i < parts; ++i) {
    SCOPED_TRACE("part " + std::to_string(i));
    std::string bytes, expected;
    ASSERT_TRUE(cf::ReadWholeFile(scratch.File(std::to_string(i) + ".xml"), bytes));
    ASSERT_TRUE(cf::ReadWholeFile(scratch.File(std::to_string(i) + ".dump"), expected));
    CQorXml x;
    ASSERT_EQ(x.Load(bytes.data(), bytes.size()), 1);
    // The dumps are compared as whole strings, so tokens, depths, attributes, their order and the
    // final line end must agree.
    EXPECT_EQ(Dump(x), expected);
    EXPECT_FALSE(x.Failed());
    // rfind with position 0 tests whether the part starts with these characters. A part without a
    // declaration in front skips the check.
    if (bytes.rfind("<?xml", 0) == 0) {
      EXPECT_EQ(x.GetDeclaration().substr(0, 5), u"<?xml");
    }
  }
  // With few or no parts the loop above would pass without testing much, so the corpus has to
  // yield more than 100.
  EXPECT_GT(parts, 100);
}

}  // namespace
