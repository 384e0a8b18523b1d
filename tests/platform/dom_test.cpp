// The XML DOM document: loading, refusal of DTDs and bad input, unchanged and
// changed saves, namespaces, whitespace, escaping and node handle lifetime.
#include "platform/xml/dom.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/text.h"
#include "tests/support/test_support.h"

namespace cf::xml {
namespace {

constexpr std::string_view kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

Document Parse(std::string_view text) {
  Document d = Document::Create();
  EXPECT_EQ(d.Load(text.data(), text.size()), S_OK) << text << ": " << d.LastError();
  return d;
}

std::string SaveText(const Document& d) {
  std::string out;
  EXPECT_EQ(d.Save(out), S_OK);
  return out;
}

// A canonical picture of a subtree: namespaces by URI, declarations left out
// (they are how a namespace is written, not content).
std::string Dump(const Node& n) {
  switch (n.Type()) {
    case NODE_ELEMENT: {
      std::string s = "<{" + U8(n.NamespaceUri()) + "}" + U8(n.LocalName());
      for (const Node& a : n.Attributes()) {
        if (a.Name() == u"xmlns" || a.Prefix() == u"xmlns") continue;
        s += " {" + U8(a.NamespaceUri()) + "}" + U8(a.LocalName()) + "=[" + U8(a.Value()) + "]";
      }
      s += ">";
      for (const Node& c : n.Children()) s += Dump(c);
      return s + "</>";
    }
    case NODE_TEXT: return "T[" + U8(n.Value()) + "]";
    case NODE_CDATA_SECTION: return "C[" + U8(n.Value()) + "]";
    case NODE_COMMENT: return "!" + U8(n.Value()) + "!";
    case NODE_PROCESSING_INSTRUCTION: return "?" + U8(n.Name()) + " " + U8(n.Value()) + "?";
    default: return "#";
  }
}

// Saves, loads the text again with our own parser and compares the trees.
void ExpectRoundTrip(const Document& d) {
  const std::string saved = SaveText(d);
  Document back = Document::Create();
  ASSERT_EQ(back.Load(saved.data(), saved.size()), S_OK) << back.LastError() << "\n" << saved;
  EXPECT_EQ(Dump(back.DocumentElement()), Dump(d.DocumentElement())) << saved;
}

// A strict, independent reader (lxml, which scripts/setup installs) must
// accept the text; without lxml the check fails rather than pass unseen.
void ExpectStrictlyWellFormed(const std::string& text) {
  std::string missing;
  if (test::RunCommand(std::string(CELLFORGE_PYTHON) + " -c 'import lxml.etree'", &missing) != 0) {
    ADD_FAILURE() << "lxml is not available to " << CELLFORGE_PYTHON << " (scripts/setup installs python3-lxml): "
                  << missing;
    return;
  }
  test::ScratchDir dir;
  const std::string path = dir.File("doc.xml");
  std::ofstream(path, std::ios::binary) << text;
  std::string output;
  const int rc = test::RunCommand(std::string(CELLFORGE_PYTHON) +
                                      " -c 'import sys, lxml.etree as e; e.parse(sys.argv[1])' " + path,
                                  &output);
  EXPECT_EQ(rc, 0) << output << "\n" << text;
}

// The bytes of a text in UTF-16, little- or big-endian, with or without BOM.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian, bool bom) {
  std::string out;
  auto put = [&](char16_t c) {
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  };
  if (bom) put(0xFEFF);
  for (char16_t c : text) put(c);
  return out;
}

// ---------------------------------------------------------------- unchanged documents

TEST(DomLoad, UnchangedDocumentSavesItsOriginalBytes) {
  const std::string cases[] = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<a x='1'  y = \"2\" >\r\n  <b/>\r\n</a>\r\n",
      "<!-- lead --><?pi data?>\n<root><![CDATA[ x < y ]]>&amp;&#x41;<e\n\tattr=\"v\"\n/></root><!-- tail -->",
      "\xEF\xBB\xBF<a>\xE6\xA8\x99\xE6\xBA\x96 \xF0\x9F\x98\x87</a>",  // BOM, 標準, an emoji
      "<x:a xmlns:x=\"urn:x\" xml:space=\"preserve\">  <x:b>  </x:b>  </x:a>",
      Utf16Bytes(u"<a>z</a>", false, false),
      Utf16Bytes(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u6A19</a>", false, true),
      Utf16Bytes(u"<a/>", true, true),
  };
  for (const std::string& text : cases) {
    Document d = Parse(text);
    EXPECT_FALSE(d.IsModified());
    EXPECT_EQ(SaveText(d), text);
    EXPECT_FALSE(d.DocumentElement().IsNull());
  }
}

TEST(DomLoad, XmlOfUnchangedDocumentIsTheTextDecoded) {
  EXPECT_EQ(Parse("\xEF\xBB\xBF<a>\xE6\xA8\x99</a>").Xml(), u"<a>\u6A19</a>");
  EXPECT_EQ(Parse(Utf16Bytes(u"<a>\u6A19</a>", false, true)).Xml(), u"<a>\u6A19</a>");
  EXPECT_EQ(Parse(Utf16Bytes(u"<a>\u6A19</a>", true, true)).Xml(), u"<a>\u6A19</a>");
  Document d = Parse("<a>x</a>");
  d.DocumentElement().SetAttribute(u"k", u"v");
  EXPECT_EQ(d.Xml(), U16(std::string(kDecl) + "<a k=\"v\">x</a>"));
}

TEST(DomLoad, Utf16TextLoadsAsItsCharacters) {
  Document d = Parse(Utf16Bytes(u"<a k='\u6A19'>\U0001F607</a>", true, false));
  std::u16string value;
  EXPECT_EQ(d.DocumentElement().GetAttribute(u"k", value), S_OK);
  EXPECT_EQ(value, u"\u6A19");
  EXPECT_EQ(d.DocumentElement().Text(), u"\U0001F607");
}

TEST(DomLoad, LoadXmlKeepsTextUnlessItDeclaresAnotherEncoding) {
  Document d = Document::Create();
  const std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\u6A19</a>";
  ASSERT_EQ(d.LoadXml(text), S_OK);
  EXPECT_EQ(SaveText(d), U8(text));
  ASSERT_EQ(d.LoadXml(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u6A19</a>"), S_OK);
  EXPECT_EQ(SaveText(d), std::string(kDecl) + "<a>\xE6\xA8\x99</a>");
}

// ---------------------------------------------------------------- refused input

TEST(DomLoad, RefusesDtdsAndEntitiesWithoutReadingAnything) {
  test::ScratchDir dir;
  const std::string secret = dir.File("secret.txt");
  std::ofstream(secret) << "SECRET-CONTENT";
  const std::string cases[] = {
      "<!DOCTYPE a><a/>",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>",
      "<!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
      "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]><lolz>&lol3;</lolz>",
      "<!DOCTYPE a [<!ENTITY ext SYSTEM \"file://" + secret + "\">]><a>&ext;</a>",
      "<!DOCTYPE a SYSTEM \"file://" + secret + "\"><a/>",
      "<a>&ext;</a>",
      "<a k=\"&lol;\"/>",
  };
  for (const std::string& text : cases) {
    Document d = Document::Create();
    EXPECT_EQ(d.Load(text.data(), text.size()), S_FALSE) << text;
    EXPECT_FALSE(d.LastError().empty());
    EXPECT_TRUE(d.DocumentElement().IsNull()) << text;
    EXPECT_EQ(d.Xml().find(u"SECRET"), std::u16string::npos);
    std::string out;
    EXPECT_LT(d.Save(out), 0);
  }
}

TEST(DomLoad, RefusesMalformedInput) {
  const std::string cases[] = {
      "",
      "<a>",
      "<a></b>",
      "<a/><b/>",
      "text<a/>",
      "<a/>text",
      "<a/><![CDATA[x]]>",
      "<a b='1' b='2'/>",
      "<a b='<'/>",
      "<p:a/>",
      "<a p:b='1'/>",
      "<a xmlns:p=''><p:b/></a>",
      "<a>\x01</a>",
      "<a>\xC0\xAF</a>",
      "<a>\xED\xA0\x80</a>",  // a surrogate in UTF-8
      "<a>\xEF\xBF\xBE</a>",  // U+FFFE
      "<a>&</a>",
      "<a>&amp</a>",
      "<a>&#;</a>",
      "<a>&#x;</a>",
      "<a>&#12a;</a>",
      "<a>&#1;</a>",
      "<a>&#0;</a>",
      "<a k='&#x1F;'/>",
      "<a>&#xFFFE;</a>",
      "<a>&#xD800;</a>",
      "<a>&#x110000;</a>",
      "<a>&#99999999999999999999999;</a>",
      "<a/><?xml version=\"1.0\"?>",
      " <?xml version=\"1.0\"?><a/>",
      Utf16Bytes(u"<a/>", false, true) + "x",  // odd length
      Utf16Bytes(u"<a>\xD800</a>", false, true),  // lone surrogate
      Utf16Bytes(u"<a>\x0001</a>", true, true),
  };
  for (const std::string& text : cases) {
    Document d = Document::Create();
    EXPECT_EQ(d.Load(text.data(), text.size()), S_FALSE) << text;
    EXPECT_TRUE(d.DocumentElement().IsNull()) << text;
  }
}

TEST(DomLoad, DecodesReferencesToAllowedCharacters) {
  Document d = Parse("<a k=\"&#9;&#10;&#13;&quot;&apos;\">&lt;&gt;&amp;&#65;&#x1F607;&#0000066;</a>");
  std::u16string k;
  d.DocumentElement().GetAttribute(u"k", k);
  EXPECT_EQ(k, u"\t\n\r\"'");
  EXPECT_EQ(d.DocumentElement().Text(), u"<>&A\U0001F607B");
}

TEST(DomLoad, AttributeWhitespaceIsNormalized) {
  Document d = Parse("<a k=\"x\r\ny\tz\"/>");
  std::u16string k;
  d.DocumentElement().GetAttribute(u"k", k);
  EXPECT_EQ(k, u"x y z");
}

// ---------------------------------------------------------------- whitespace

TEST(DomWhitespace, WhitespaceBetweenTagsIsDroppedOutsidePreserve) {
  struct Case {
    const char* text;
    const char* tree;
  };
  const Case cases[] = {
      {"<a> <b/>\n\t</a>", "<{}a><{}b></></>"},
      {"<a>  x  <b/></a>", "<{}a>T[  x  ]<{}b></></>"},
      {"<a xml:space=\"preserve\"> <b/>\n</a>",
       "<{}a {http://www.w3.org/XML/1998/namespace}space=[preserve]>T[ ]<{}b></>T[\n]</>"},
      {"<a xml:space=\"preserve\"><b><c> </c></b></a>",
       "<{}a {http://www.w3.org/XML/1998/namespace}space=[preserve]><{}b><{}c>T[ ]</></></>"},
      {"<a xml:space=\"preserve\"><b xml:space=\"default\"> <c/> </b> </a>",
       "<{}a {http://www.w3.org/XML/1998/namespace}space=[preserve]><{}b "
       "{http://www.w3.org/XML/1998/namespace}space=[default]><{}c></></>T[ ]</>"},
      {"<a><b xml:space=\"preserve\"> </b> <c> </c></a>",
       "<{}a><{}b {http://www.w3.org/XML/1998/namespace}space=[preserve]>T[ ]</><{}c>T[ ]</></>"},
      // An element's only content is its value, not layout: a run of one space.
      {"<a><t> </t><u>\n\t</u></a>", "<{}a><{}t>T[ ]</><{}u>T[\n\t]</></>"},
      {"<a><t> <!--c--> </t></a>", "<{}a><{}t>!c!</></>"},
      {"<a><![CDATA[ ]]>&#32;</a>", "<{}a>C[ ]T[ ]</>"},
      {"<a>\r\n<b/>\r\n</a>", "<{}a><{}b></></>"},
  };
  for (const Case& c : cases) {
    Document d = Parse(c.text);
    EXPECT_EQ(Dump(d.DocumentElement()), c.tree) << c.text;
    d.DocumentElement().SetAttribute(u"edit", u"1");
    d.DocumentElement().RemoveAttribute(u"edit");
    ExpectRoundTrip(d);
  }
}

TEST(DomWhitespace, KeptWhitespaceOnlyTextSurvivesSaveOutsidePreserve) {
  Document d = Parse("<a><b/></a>");
  Node root = d.DocumentElement();
  ASSERT_EQ(root.AppendChild(d.CreateTextNode(u" \t\n")), S_OK);
  const std::string saved = SaveText(d);
  EXPECT_NE(saved.find("<b/>&#32;&#9;&#10;</a>"), std::string::npos) << saved;
  ExpectRoundTrip(d);
}

// ---------------------------------------------------------------- namespaces

TEST(DomNamespaces, ResolvedFromDeclarationsInScope) {
  Document d = Parse(
      "<w xmlns=\"urn:main\" xmlns:r=\"urn:rel\" a=\"1\" r:id=\"2\">"
      "<inner xmlns:r=\"urn:other\"><r:x/></inner><r:y xml:lang=\"en\"/><plain xmlns=\"\"/></w>");
  Node w = d.DocumentElement();
  EXPECT_EQ(w.NamespaceUri(), u"urn:main");
  EXPECT_EQ(w.Prefix(), u"");
  std::vector<Node> attrs = w.Attributes();
  ASSERT_EQ(attrs.size(), 4u);
  EXPECT_EQ(attrs[0].NamespaceUri(), u"http://www.w3.org/2000/xmlns/");
  EXPECT_EQ(attrs[2].Name(), u"a");
  EXPECT_EQ(attrs[2].NamespaceUri(), u"");  // unprefixed attributes have none
  EXPECT_EQ(attrs[3].NamespaceUri(), u"urn:rel");
  EXPECT_EQ(attrs[3].LocalName(), u"id");
  EXPECT_EQ(attrs[3].Prefix(), u"r");
  std::vector<Node> kids = w.Children();
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_EQ(kids[0].NamespaceUri(), u"urn:main");
  EXPECT_EQ(kids[0].FirstChild().NamespaceUri(), u"urn:other");  // redeclared
  EXPECT_EQ(kids[1].NamespaceUri(), u"urn:rel");
  EXPECT_EQ(kids[1].Attributes()[0].NamespaceUri(), u"http://www.w3.org/XML/1998/namespace");
  EXPECT_EQ(kids[2].NamespaceUri(), u"");  // default undeclared
}

TEST(DomNamespaces, CreatedElementsAreDeclaredOnlyWhereTheirBindingIsMissing) {
  const std::string chart = "http://schemas.openxmlformats.org/drawingml/2006/chart";
  Document d = Parse("<w xmlns=\"urn:main\" xmlns:r=\"urn:rel\"><k/></w>");
  Node w = d.DocumentElement();
  Node unbound = d.CreateElement(u"c:chart", U16(chart));
  Node inner = d.CreateElement(u"c:plot", U16(chart));  // bound by its created parent
  Node bound = d.CreateElement(u"r:x", u"urn:rel");
  Node sameDefault = d.CreateElement(u"y", u"urn:main");
  Node otherDefault = d.CreateElement(u"z", u"urn:z");
  Node noNamespace = d.CreateElement(u"n", u"");
  Node rebound = d.CreateElement(u"r:q", u"urn:not-rel");
  ASSERT_FALSE(unbound.IsNull());
  EXPECT_EQ(unbound.NamespaceUri(), U16(chart));
  ASSERT_EQ(unbound.AppendChild(inner), S_OK);
  for (Node* n : {&unbound, &bound, &sameDefault, &otherDefault, &noNamespace, &rebound}) {
    ASSERT_EQ(w.AppendChild(*n), S_OK);
  }
  const std::string saved = SaveText(d);
  EXPECT_NE(saved.find("<c:chart xmlns:c=\"" + chart + "\"><c:plot/></c:chart>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<r:x/>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<y/>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<z xmlns=\"urn:z\"/>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<n xmlns=\"\"/>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<r:q xmlns:r=\"urn:not-rel\"/>"), std::string::npos) << saved;
  // The DOM's own attribute lists are not touched by the declarations.
  EXPECT_TRUE(unbound.Attributes().empty());
  ExpectRoundTrip(d);
  ExpectStrictlyWellFormed(saved);
}

TEST(DomNamespaces, MovedAndRemovedElementsKeepTheirNamespaces) {
  Document d = Parse(
      "<r xmlns=\"urn:a\" xmlns:p=\"urn:p\"><i xmlns=\"urn:b\" xmlns:q=\"urn:q\"><e/><q:x p:k=\"1\"><q:y/></q:x>"
      "<gone/></i><o/></r>");
  Node r = d.DocumentElement();
  Node i = r.FirstChild(), o = r.Children()[1];
  std::vector<Node> inner = i.Children();
  Node e = inner[0], x = inner[1], gone = inner[2];
  ASSERT_EQ(i.RemoveChild(gone), S_OK);
  EXPECT_EQ(gone.NamespaceUri(), u"urn:b");  // detached, still what it was
  ASSERT_EQ(o.AppendChild(e), S_OK);
  ASSERT_EQ(o.AppendChild(x), S_OK);
  EXPECT_EQ(e.NamespaceUri(), u"urn:b");
  EXPECT_EQ(x.FirstChild().NamespaceUri(), u"urn:q");
  EXPECT_EQ(x.Attributes()[0].NamespaceUri(), u"urn:p");
  const std::string saved = SaveText(d);
  // Each moved element declares what its old place bound and its new one does not.
  EXPECT_NE(saved.find("<o><e xmlns=\"urn:b\" xmlns:q=\"urn:q\"/><q:x xmlns=\"urn:b\" xmlns:q=\"urn:q\" "
                       "p:k=\"1\"><q:y/></q:x></o>"),
            std::string::npos)
      << saved;
  ExpectRoundTrip(d);
  ExpectStrictlyWellFormed(saved);
}

TEST(DomNamespaces, CreateElementRefusesNamesThatCannotBeWritten) {
  Document d = Parse("<a/>");
  const std::u16string bad[] = {u"", u"1x", u"a b", u":a", u"a:", u"a:b:c", u"xmlns", u"xmlns:p", u"a<b"};
  for (const std::u16string& name : bad) EXPECT_TRUE(d.CreateElement(name, u"urn:x").IsNull()) << U8(name);
  EXPECT_TRUE(d.CreateElement(u"p:x", u"").IsNull());  // a prefix cannot mean no namespace
  EXPECT_FALSE(d.CreateElement(u"\u6A19:\u6E96", u"urn:x").IsNull());
  EXPECT_EQ(d.DocumentElement().SetAttribute(u"bad name", u"v"), E_INVALIDARG);
}

// ---------------------------------------------------------------- changed documents

TEST(DomSave, ChangedDocumentIsWrittenInOurForm) {
  Document d = Parse(
      "<?xml version='1.0'?>\n<!--c--><a  z='1'\ty=\"2\"><b></b><?p  d?>t<![CDATA[x]]y]]><!-- k --></a>");
  Node a = d.DocumentElement();
  ASSERT_EQ(a.SetAttribute(u"z", u"3"), S_OK);
  ASSERT_EQ(a.SetAttribute(u"n", u"4"), S_OK);
  EXPECT_TRUE(d.IsModified());
  EXPECT_EQ(SaveText(d), std::string(kDecl) +
                             "<!--c--><a z=\"3\" y=\"2\" n=\"4\"><b/><?p d?>t<![CDATA[x]]y]]><!-- k --></a>");
}

TEST(DomSave, EveryEditMarksTheDocument) {
  const std::string text = "<a k=\"1\"><b>t</b><c/></a>";
  const std::vector<std::function<HRESULT(Document&)>> edits = {
      [](Document& d) { return d.DocumentElement().SetAttribute(u"k", u"2"); },
      [](Document& d) { return d.DocumentElement().RemoveAttribute(u"k"); },
      [](Document& d) { return d.DocumentElement().Attributes()[0].SetValue(u"9"); },
      [](Document& d) { return d.DocumentElement().FirstChild().FirstChild().SetValue(u"u"); },
      [](Document& d) { return d.DocumentElement().AppendChild(d.CreateElement(u"n", u"")); },
      [](Document& d) {
        Node a = d.DocumentElement();
        return a.InsertBefore(a.Children()[1], a.Children()[0]);
      },
      [](Document& d) {
        Node a = d.DocumentElement();
        return a.ReplaceChild(d.CreateTextNode(u"r"), a.Children()[1]);
      },
      [](Document& d) {
        Node a = d.DocumentElement();
        return a.RemoveChild(a.Children()[0]);
      },
      [](Document& d) {  // moving an attached node into a detached one takes it out of the tree
        Node holder = d.CreateElement(u"h", u"");
        return holder.AppendChild(d.DocumentElement().FirstChild());
      },
  };
  for (size_t i = 0; i < edits.size(); ++i) {
    Document d = Parse(text);
    ASSERT_EQ(edits[i](d), S_OK) << i;
    EXPECT_TRUE(d.IsModified()) << i;
    EXPECT_NE(SaveText(d), text) << i;
    ExpectRoundTrip(d);
  }
  Document d = Parse(text);
  Node created = d.CreateElement(u"x", u"");
  created.SetAttribute(u"k", u"v");
  created.AppendChild(d.CreateTextNode(u"t"));
  EXPECT_EQ(SaveText(d), text);  // nothing in the tree changed yet
}

TEST(DomSave, ForbiddenCharactersAreEscapedSoTheOutputIsWellFormed) {
  Document d = Parse("<a><t>x</t></a>");
  Node a = d.DocumentElement();
  std::u16string text = u"1\x01 2\r3\x1F 4\uFFFE\uFFFF 5\t\n & < > \" ]]> \U0001F607 6";
  text.push_back(char16_t(0xDC00));  // a lone surrogate
  ASSERT_EQ(a.FirstChild().FirstChild().SetValue(text), S_OK);
  std::u16string attr = u"\t\n\r\x02 & < > \" ' ";
  attr.push_back(char16_t(0xD83D));
  ASSERT_EQ(a.SetAttribute(u"k", attr), S_OK);
  const std::string saved = SaveText(d);
  EXPECT_NE(saved.find("<t>1_x0001_ 2&#13;3_x001F_ 4_xFFFE__xFFFF_ 5\t\n &amp; &lt; &gt; \" ]]&gt; "
                       "\xF0\x9F\x98\x87 6\xEF\xBF\xBD</t>"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("k=\"&#9;&#10;&#13;_x0002_ &amp; &lt; > &quot; ' \xEF\xBF\xBD\""), std::string::npos) << saved;
  Document back = Parse(saved);
  EXPECT_EQ(back.DocumentElement().FirstChild().Text(),
            u"1_x0001_ 2\r3_x001F_ 4_xFFFE__xFFFF_ 5\t\n & < > \" ]]> \U0001F607 6\uFFFD");
  std::u16string k;
  back.DocumentElement().GetAttribute(u"k", k);
  EXPECT_EQ(k, u"\t\n\r_x0002_ & < > \" ' \uFFFD");
  ExpectStrictlyWellFormed(saved);
}

TEST(DomSave, CDataCommentsAndPisNeverEndEarly) {
  Document d = Parse("<a><![CDATA[x]]><!--c--><?p d?></a>");
  std::vector<Node> kids = d.DocumentElement().Children();
  ASSERT_EQ(kids.size(), 3u);
  ASSERT_EQ(kids[0].SetValue(u"a]]>b\rc\x01"), S_OK);
  ASSERT_EQ(kids[1].SetValue(u"x--y-"), S_OK);
  ASSERT_EQ(kids[2].SetValue(u"q?>r"), S_OK);
  const std::string saved = SaveText(d);
  EXPECT_NE(saved.find("<![CDATA[a]]]]><![CDATA[>b]]>&#13;<![CDATA[c_x0001_]]>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<!--x- -y- -->"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<?p q? >r?>"), std::string::npos) << saved;
  Document back = Parse(saved);
  EXPECT_EQ(back.DocumentElement().Text(), u"a]]>b\rc_x0001_");
  ExpectStrictlyWellFormed(saved);
}

TEST(DomSave, DocumentWithoutRootCannotBeSaved) {
  std::string out;
  EXPECT_EQ(Document::Create().Save(out), E_FAIL);
  EXPECT_EQ(Document().Save(out), E_POINTER);
}

// ---------------------------------------------------------------- tree and handles

TEST(DomTree, DocumentElementAndNavigationHideTheHolder) {
  Document d = Parse("<!--c--><?p?><r><x/>t<y/></r><!--after-->");
  Node r = d.DocumentElement();
  EXPECT_EQ(r.Name(), u"r");
  EXPECT_TRUE(r.Parent().IsNull());
  Node created = d.CreateElement(u"n", u"");
  EXPECT_TRUE(created.Parent().IsNull());
  EXPECT_TRUE(created.NextSibling().IsNull());
  EXPECT_FALSE(created.IsAttached());
  EXPECT_TRUE(r.IsAttached());
  EXPECT_EQ(r.NextSibling().Type(), NODE_COMMENT);
  EXPECT_TRUE(r.NextSibling().NextSibling().IsNull());
  std::vector<Node> kids = r.Children();
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_EQ(r.ChildCount(), 3u);
  EXPECT_EQ(kids[1].Name(), u"#text");
  EXPECT_EQ(kids[1].Type(), NODE_TEXT);
  EXPECT_EQ(kids[0].NextSibling(), kids[1]);
  EXPECT_EQ(kids[1].Parent(), r);
  EXPECT_EQ(r.Text(), u"t");
}

TEST(DomTree, RemovedAndReplacedNodesStayUsable) {
  Document d = Parse("<r><a k=\"1\"><in/></a><b/><c/></r>");
  Node r = d.DocumentElement();
  Node a = r.Children()[0], b = r.Children()[1], c = r.Children()[2];
  ASSERT_EQ(r.RemoveChild(a), S_OK);
  EXPECT_EQ(r.RemoveChild(a), E_INVALIDARG);  // no longer its child
  EXPECT_FALSE(a.IsAttached());
  EXPECT_TRUE(a.Parent().IsNull());
  EXPECT_TRUE(a.NextSibling().IsNull());
  ASSERT_EQ(r.ReplaceChild(d.CreateElement(u"n", u""), b), S_OK);  // the removed node's old sibling
  EXPECT_EQ(b.Name(), u"b");
  EXPECT_FALSE(b.IsAttached());
  std::u16string k;
  EXPECT_EQ(a.GetAttribute(u"k", k), S_OK);
  EXPECT_EQ(k, u"1");
  EXPECT_EQ(a.FirstChild().Name(), u"in");
  EXPECT_EQ(a.FirstChild().Parent(), a);
  EXPECT_FALSE(a.FirstChild().IsAttached());
  ASSERT_EQ(a.SetAttribute(u"k", u"2"), S_OK);
  ASSERT_EQ(r.InsertBefore(a, c), S_OK);  // back into the tree
  EXPECT_TRUE(a.IsAttached());
  EXPECT_EQ(Dump(r), "<{}r><{}n></><{}a {}k=[2]><{}in></></><{}c></></>");
  ExpectRoundTrip(d);
}

TEST(DomTree, RemovedAttributeHandleStaysReadable) {
  Document d = Parse("<r a=\"1\" b=\"2\"/>");
  Node r = d.DocumentElement();
  Node a = r.Attributes()[0];
  ASSERT_EQ(r.RemoveAttribute(u"a"), S_OK);
  EXPECT_EQ(r.RemoveAttribute(u"a"), S_FALSE);
  EXPECT_EQ(a.Name(), u"a");
  EXPECT_EQ(a.Value(), u"1");
  EXPECT_FALSE(a.IsAttached());
  EXPECT_EQ(a.SetValue(u"x"), S_OK);  // a detached attribute: no effect on the tree
  ASSERT_EQ(r.Attributes().size(), 1u);
  std::u16string v;
  EXPECT_EQ(r.GetAttribute(u"a", v), S_FALSE);
  ASSERT_EQ(r.SetAttribute(u"a", u"3"), S_OK);  // a new one, at the end
  EXPECT_EQ(SaveText(d), std::string(kDecl) + "<r b=\"2\" a=\"3\"/>");
}

TEST(DomTree, HandlesKeepTheirDocumentAlive) {
  Node kept;
  {
    Document d = Parse("<r><x>t</x></r>");
    kept = d.DocumentElement().FirstChild();
    Node created = d.CreateElement(u"y", u"");
    kept.AppendChild(created);
  }
  EXPECT_EQ(kept.Name(), u"x");
  EXPECT_EQ(kept.Text(), u"t");
  std::string out;
  ASSERT_EQ(kept.OwnerDocument().Save(out), S_OK);
  EXPECT_EQ(out, std::string(kDecl) + "<r><x>t<y/></x></r>");
}

TEST(DomTree, MovingANodeKeepsOtherHandles) {
  Document d = Parse("<r><a><a1/><a2/></a><b><b1/></b></r>");
  Node r = d.DocumentElement();
  Node a = r.Children()[0], b = r.Children()[1];
  Node a2 = a.Children()[1], b1 = b.FirstChild();
  ASSERT_EQ(r.InsertBefore(b, a), S_OK);
  ASSERT_EQ(b.AppendChild(a2), S_OK);
  ASSERT_EQ(r.InsertBefore(b, b), S_OK);  // before itself: nothing moves
  EXPECT_EQ(a2.Parent(), b);
  EXPECT_EQ(b1.NextSibling(), a2);
  EXPECT_EQ(Dump(r), "<{}r><{}b><{}b1></><{}a2></></><{}a><{}a1></></></>");
}

TEST(DomTree, EditsTheTreeCannotTakeAreRefused) {
  Document d = Parse("<r k=\"v\"><a><b/></a></r>");
  Document other = Parse("<o/>");
  Node r = d.DocumentElement();
  Node a = r.FirstChild(), b = a.FirstChild();
  EXPECT_EQ(b.AppendChild(a), E_FAIL);  // into its own subtree
  EXPECT_EQ(a.AppendChild(a), E_FAIL);
  EXPECT_EQ(a.AppendChild(r), E_FAIL);  // the root stays the root
  EXPECT_EQ(r.AppendChild(other.DocumentElement()), E_INVALIDARG);
  EXPECT_EQ(r.AppendChild(Node()), E_INVALIDARG);
  EXPECT_EQ(r.AppendChild(r.Attributes()[0]), E_INVALIDARG);
  EXPECT_EQ(r.InsertBefore(d.CreateElement(u"x", u""), b), E_INVALIDARG);  // b is not r's child
  EXPECT_EQ(r.ReplaceChild(d.CreateElement(u"x", u""), b), E_INVALIDARG);
  EXPECT_EQ(d.CreateTextNode(u"t").AppendChild(d.CreateElement(u"x", u"")), E_INVALIDARG);
  EXPECT_EQ(r.SetValue(u"x"), E_FAIL);
  EXPECT_FALSE(d.IsModified());
  EXPECT_EQ(Dump(r), "<{}r {}k=[v]><{}a><{}b></></></>");
}

TEST(DomTree, ReloadingLeavesOldHandlesReadableButOutOfTheTree) {
  Document d = Parse("<r><old/></r>");
  Node old = d.DocumentElement().FirstChild();
  const std::string next = "<s/>";
  ASSERT_EQ(d.Load(next.data(), next.size()), S_OK);
  EXPECT_EQ(old.Name(), u"old");
  EXPECT_FALSE(old.IsAttached());
  EXPECT_EQ(d.DocumentElement().AppendChild(old), E_INVALIDARG);
  EXPECT_EQ(old.SetAttribute(u"k", u"v"), E_INVALIDARG);
  EXPECT_EQ(SaveText(d), next);
}

// ---------------------------------------------------------------- size

TEST(DomSize, HundredThousandRowsLoadEditAndSave) {
  std::string text = "<sheetData xmlns=\"urn:s\">";
  for (int i = 1; i <= 100000; ++i) {
    text += "<row r=\"" + std::to_string(i) + "\"><c r=\"A" + std::to_string(i) + "\" t=\"s\"><v>" +
            std::to_string(i % 97) + "</v></c></row>";
  }
  text += "</sheetData>";
  Document d = Parse(text);
  EXPECT_EQ(SaveText(d), text);
  Node root = d.DocumentElement();
  std::vector<Node> rows = root.Children();
  ASSERT_EQ(rows.size(), 100000u);
  ASSERT_EQ(rows.back().SetAttribute(u"ht", u"20"), S_OK);
  for (int i = 0; i < 1000; ++i) root.AppendChild(d.CreateElement(u"row", u"urn:s"));
  const std::string saved = SaveText(d);
  Document back = Parse(saved);
  EXPECT_EQ(back.DocumentElement().ChildCount(), 101000u);
  EXPECT_NE(saved.find("<row r=\"100000\" ht=\"20\">"), std::string::npos);
}

TEST(DomSize, DeepNestingLoadsAndSaves) {
  constexpr int kDepth = 100000;
  std::string text;
  for (int i = 0; i < kDepth; ++i) text += "<e>";
  text += "x";
  for (int i = 0; i < kDepth; ++i) text += "</e>";
  Document d = Parse(text);
  EXPECT_EQ(d.DocumentElement().Text(), u"x");
  d.DocumentElement().SetAttribute(u"k", u"v");
  const std::string saved = SaveText(d);
  EXPECT_EQ(saved.size(), kDecl.size() + text.size() + 6);
  Document back = Parse(saved);
  EXPECT_EQ(back.DocumentElement().Text(), u"x");
}

// Many bindings in scope: every lookup of a prefix must stay cheap however
// many there are (these two shapes once took minutes under the sanitizers).

TEST(DomSize, HundredThousandPrefixedAttributesOnOneElement) {
  constexpr int kCount = 100000;
  std::string attributes;
  for (int i = 0; i < kCount; ++i) attributes += " p" + std::to_string(i) + ":a=\"" + std::to_string(i) + "\"";
  // The declarations follow the attributes that use them, as they may.
  for (int i = 0; i < kCount; ++i) attributes += " xmlns:p" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
  const std::string last = std::to_string(kCount - 1);
  const std::string text = "<e" + attributes + "><c p" + last + ":x=\"1\"/></e>";
  Document d = Parse(text);
  Node e = d.DocumentElement();
  const std::vector<Node> attrs = e.Attributes();
  ASSERT_EQ(attrs.size(), 2u * kCount);
  EXPECT_EQ(attrs[0].NamespaceUri(), u"urn:0");
  EXPECT_EQ(attrs[kCount - 1].NamespaceUri(), U16("urn:" + last));
  Node c = e.FirstChild();
  ASSERT_FALSE(c.IsNull());
  EXPECT_EQ(c.Attributes()[0].NamespaceUri(), U16("urn:" + last));

  // Written again: a created element whose prefix is bound alike is not
  // declared, one bound otherwise is.
  ASSERT_EQ(e.AppendChild(d.CreateElement(u"p5:same", u"urn:5")), S_OK);
  ASSERT_EQ(e.AppendChild(d.CreateElement(u"p5:other", u"urn:other")), S_OK);
  const std::string saved = SaveText(d);
  EXPECT_NE(saved.find("<p5:same/><p5:other xmlns:p5=\"urn:other\"/></e>"), std::string::npos);
  Document back = Parse(saved);
  EXPECT_EQ(back.DocumentElement().Attributes().size(), 2u * kCount);

  // One prefix that nothing declares is still refused.
  const std::string unbound = "<e" + attributes + " z:a=\"1\"/>";
  Document bad = Document::Create();
  EXPECT_EQ(bad.Load(unbound.data(), unbound.size()), S_FALSE);
  EXPECT_EQ(bad.LastError(), "an attribute prefix bound to no namespace");
}

TEST(DomSize, DeepNestingWithAPrefixPerLevel) {
  constexpr int kDepth = 100000;
  // Each level declares a prefix of its own and is named with the
  // outermost one, which every lookup must then find far up.
  auto chain = [&](const std::string& innermost, const std::string& afterChain) {
    std::string text;
    for (int i = 0; i < kDepth; ++i) {
      const std::string n = std::to_string(i);
      text += "<p0:e xmlns:p" + n + "=\"urn:" + n + "\">";
    }
    text += innermost;
    for (int i = kDepth - 1; i >= 0; --i) {
      text += "</p0:e>";
      if (i == 1) text += afterChain;  // a sibling of the second level, inside the first
    }
    return text;
  };
  const std::string text = chain("<p0:leaf p1:k=\"v\"/>", "");
  Document d = Parse(text);
  Node leaf = d.DocumentElement();
  for (int i = 0; i < kDepth && !leaf.IsNull(); ++i) leaf = leaf.FirstChild();
  ASSERT_FALSE(leaf.IsNull());
  EXPECT_EQ(leaf.Name(), u"p0:leaf");
  EXPECT_EQ(leaf.NamespaceUri(), u"urn:0");
  EXPECT_EQ(leaf.Attributes()[0].NamespaceUri(), u"urn:1");

  // Changed and written: our serializer walks the same scopes.
  d.DocumentElement().SetAttribute(u"k", u"v");
  const std::string saved = SaveText(d);
  const std::string rootTag = "<p0:e xmlns:p0=\"urn:0\">";
  EXPECT_EQ(saved, std::string(kDecl) + "<p0:e xmlns:p0=\"urn:0\" k=\"v\">" + text.substr(rootTag.size()));

  // Moved to the root, the leaf takes the bindings of its old place along;
  // those the root binds alike are not declared again.
  ASSERT_EQ(d.DocumentElement().AppendChild(leaf), S_OK);
  const std::string moved = SaveText(d);
  Document back = Parse(moved);
  Node last;
  for (Node k = back.DocumentElement().FirstChild(); !k.IsNull(); k = k.NextSibling()) last = k;
  ASSERT_FALSE(last.IsNull());
  EXPECT_EQ(last.Name(), u"p0:leaf");
  EXPECT_EQ(last.Attributes().size(), static_cast<size_t>(kDepth));  // p1..p99999 declared, and p1:k
  EXPECT_EQ(moved.find("<p0:leaf xmlns:p0="), std::string::npos);

  // A prefix goes out of scope with the element that declared it.
  const std::string sibling = chain("", "<p2:x/>");
  Document bad = Document::Create();
  EXPECT_EQ(bad.Load(sibling.data(), sibling.size()), S_FALSE);
  EXPECT_EQ(bad.LastError(), "an element prefix bound to no namespace");
}

}  // namespace
}  // namespace cf::xml

namespace {

TEST(DomCreate, CommentsCDataAndPisAreMadeWellFormed) {
  cf::xml::Document doc = cf::xml::Document::Create();
  ASSERT_EQ(doc.LoadXml(u"<r/>"), S_OK);
  cf::xml::Node root = doc.DocumentElement();
  ASSERT_EQ(root.AppendChild(doc.CreateComment(u"a--b")), S_OK);
  ASSERT_EQ(root.AppendChild(doc.CreateCDataSection(u"x]]>y")), S_OK);
  ASSERT_EQ(root.AppendChild(doc.CreateProcessingInstruction(u"pi", u"a?>b")), S_OK);
  EXPECT_TRUE(doc.CreateProcessingInstruction(u"", u"x").IsNull());
  std::string saved;
  ASSERT_EQ(doc.Save(saved), S_OK);
  cf::xml::Document back = cf::xml::Document::Create();
  ASSERT_EQ(back.Load(saved.data(), saved.size()), S_OK) << saved;
  const auto kids = back.DocumentElement().Children();
  ASSERT_GE(kids.size(), 3u) << saved;
  EXPECT_EQ(kids[0].Type(), cf::xml::NODE_COMMENT);
  std::u16string cdata;
  for (const auto& k : kids)
    if (k.Type() == cf::xml::NODE_CDATA_SECTION || k.Type() == cf::xml::NODE_TEXT) cdata += k.Value();
  EXPECT_EQ(cdata, u"x]]>y");
  EXPECT_EQ(kids.back().Type(), cf::xml::NODE_PROCESSING_INSTRUCTION);
}

}  // namespace
