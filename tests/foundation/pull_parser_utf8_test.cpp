// The pull parser over UTF-8: texts given as UTF-16 and UTF-8, the strict
// check of the bytes, and reading a known shape of content in place.
#include <gtest/gtest.h>

#include <string>

#include "foundation/pull_parser.h"

namespace {

TEST(PullParserUtf8, TextsComeAsUtf16AndAsUtf8) {
  const std::string xml = "<t a=\"x&amp;y\tz\" \xC3\xA9=\"1\">\xC3\xA9&lt;z\r\n&#x1F607;</t>";
  CQorXml x;
  ASSERT_EQ(x.Load(xml.data(), xml.size()), 1);
  ASSERT_TRUE(x.BeginParse());
  ASSERT_TRUE(x.ReadNext(0));
  const XmlToken& tag = x.GetToken();
  EXPECT_EQ(tag.GetRawName(), "t");
  EXPECT_TRUE(tag.NameIs(u"t"));
  EXPECT_EQ(tag.GetAttributeSlot(0)->Name(), "a");
  EXPECT_EQ(tag.GetAttributeSlot(0)->RawValue(), "x&amp;y\tz");
  EXPECT_EQ(x.GetAttributeValueUtf8(0), "x&y z");
  EXPECT_EQ(x.GetAttributeValueUtf8(1), "1");
  EXPECT_EQ(x.GetAttributeValueUtf8(2), "");
  ASSERT_EQ(x.GetAttribute(1), 1);
  EXPECT_EQ(x.GetAttributeName(), u"\u00E9");
  ASSERT_TRUE(x.ReadNext(0));
  const XmlToken& text = x.GetToken();
  EXPECT_EQ(text.GetTextUtf8(), "\xC3\xA9<z\n\xF0\x9F\x98\x87");
  EXPECT_EQ(text.GetNameText(), u"\u00E9<z\n\U0001F607");
  // A copy of the token gives the same texts.
  const XmlToken copy(text);
  EXPECT_EQ(copy.GetTextUtf8(), "\xC3\xA9<z\n\xF0\x9F\x98\x87");
  EXPECT_EQ(copy.GetNameText(), text.GetNameText());

  const std::string named = "<\xC3\xA9x:r/>";
  ASSERT_EQ(x.Load(named.data(), named.size()), 1);
  ASSERT_TRUE(x.BeginParse());
  ASSERT_TRUE(x.ReadNext(0));
  EXPECT_TRUE(x.GetToken().NameIs(u"\u00E9x:r"));
  EXPECT_FALSE(x.GetToken().NameIs(u"ex:r"));
  EXPECT_FALSE(x.GetToken().NameIs(u"\u00E9x"));
}

TEST(PullParserUtf8, OnlyStrictUtf8IsLoaded) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"\xC3\xA9", true},          {"\xE6\xB8\xAC", true},      {"\xF0\x9F\x98\x87", true},
      {"\xED\x9F\xBF", true},      {"\xEF\xBF\xBF", true},      {"\xF4\x8F\xBF\xBF", true},
      {"\xC0\xAF", false},         {"\xC1\xBF", false},         {"\xE0\x80\xAF", false},
      {"\xF0\x80\x80\xAF", false}, {"\xED\xA0\x80", false},     {"\xED\xBF\xBF", false},
      {"\xF4\x90\x80\x80", false}, {"\xF5\x80\x80\x80", false}, {"\xFF", false},
      {"\x80", false},             {"\xC3", false},             {"\xE6\xB8", false},
      {"\xE6\x38\xAC", false},     {"\xF0\x9F\x98", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Long ASCII runs around the sequence take the word-at-a-time path too.
    const std::string xml = "<a>" + std::string(21, 'x') + c.bytes + std::string(13, 'y') + "</a>";
    CQorXml copied;
    EXPECT_EQ(copied.Load(xml.data(), xml.size()), c.valid ? 1 : 0);
    CQorXml taken;
    EXPECT_EQ(taken.Load(std::string(xml)), c.valid ? 1 : 0);
    EXPECT_EQ(taken.IsLoaded(), c.valid ? 1 : 0);
  }
  // Taken over, the text reads as copied.
  CQorXml x;
  ASSERT_EQ(x.Load(std::string("<?xml version=\"1.0\"?><a b=\"1\"/>")), 1);
  ASSERT_TRUE(x.BeginParse());
  EXPECT_EQ(x.GetDeclaration(), u"<?xml version=\"1.0\"?>");
  ASSERT_TRUE(x.ReadNext(0));
  EXPECT_EQ(x.GetAttributeValueUtf8(0), "1");
  EXPECT_EQ(x.Load(std::string("<!DOCTYPE a><a/>")), 0);
}

TEST(PullParserUtf8, AKnownShapeIsReadInPlaceAndTheTokensGoOn) {
  const std::string xml = "<a><b><c/>xx<d/></b><e/></a>";
  CQorXml x;
  ASSERT_EQ(x.Load(xml.data(), xml.size()), 1);
  ASSERT_TRUE(x.BeginParse());
  ASSERT_TRUE(x.ReadNext(0));
  ASSERT_TRUE(x.ReadNext(0));
  ASSERT_TRUE(x.GetToken().NameIs(u"b"));
  EXPECT_EQ(x.PeekUnread(), "<c/>xx<d/></b><e/></a>");
  x.ConsumeUnread(4, false);  // "<c/>", taken by the caller
  EXPECT_EQ(x.GetToken().GetType(), XmlToken::kNone);
  ASSERT_TRUE(x.ReadNext(0));
  EXPECT_EQ(x.GetToken().GetTextUtf8(), "xx");
  EXPECT_EQ(x.GetDepth(), 3);
  // A token pushed back is given back: it is read again after the bytes taken.
  ASSERT_TRUE(x.ReadNext(0));
  ASSERT_TRUE(x.GetToken().NameIs(u"d"));
  x.PushBack();
  EXPECT_EQ(x.PeekUnread(), "<d/></b><e/></a>");
  // The caller takes the rest of "b", its end tag included.
  x.ConsumeUnread(8, true);
  ASSERT_TRUE(x.ReadNext(0));
  EXPECT_TRUE(x.GetToken().NameIs(u"e"));
  EXPECT_EQ(x.GetDepth(), 2);
  // A start tag pushed back by NextChild goes back with its depth.
  CQorXml y;
  ASSERT_EQ(y.Load(xml.data(), xml.size()), 1);
  ASSERT_TRUE(y.BeginParse());
  ASSERT_TRUE(y.ReadNext(0));
  ASSERT_TRUE(y.ReadNext(0));
  EXPECT_EQ(y.NextChild(3, nullptr), 1);  // <c/>
  EXPECT_EQ(y.NextChild(3, nullptr), 1);  // xx
  EXPECT_EQ(y.NextChild(3, nullptr), 1);  // <d/>
  EXPECT_EQ(y.NextChild(3, nullptr), 0);  // </b> skipped, <e/> pushed back
  EXPECT_EQ(y.PeekUnread(), "<e/></a>");
  EXPECT_EQ(y.NextChild(2, nullptr), 1);
  EXPECT_TRUE(y.GetToken().NameIs(u"e"));
  EXPECT_EQ(y.ReadNext(0), 1);  // </a>
  EXPECT_EQ(y.ReadNext(0), 0);
  EXPECT_TRUE(y.PeekUnread().empty());
  EXPECT_FALSE(y.Failed());
  // The root closed by the caller ends the reading.
  CQorXml z;
  ASSERT_EQ(z.Load(std::string("<a><b/></a>")), 1);
  ASSERT_TRUE(z.BeginParse());
  ASSERT_TRUE(z.ReadNext(0));
  z.ConsumeUnread(z.PeekUnread().size(), true);
  EXPECT_EQ(z.ReadNext(0), 0);
  EXPECT_FALSE(z.Failed());
}

TEST(PullParserUtf8, DecodingAsTheReaderReads) {
  std::string out;
  CQorXml::DecodeUtf8("a&amp;b\r\nc\rd&#65;&bogus;", false, out);
  EXPECT_EQ(out, "a&b\nc\ndA&bogus;");
  out.clear();
  CQorXml::DecodeUtf8("a\tb\nc\r\nd&#9;", true, out);
  EXPECT_EQ(out, "a b c d\t");
}

}  // namespace
