// The framework writes back what it read: bound attributes the file gave
// empty (through the DOM and the text writer, and in copies), and the
// namespace of elements it creates in the DOM.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "foundation/package.h"
#include "foundation/pull_parser.h"
#include "model/workbook/element_base.h"
#include "tests/model/workbook/element_test_support.h"

namespace {

using cf::test::AddPart;
using cf::test::ReadPart;
using cf::test::Canonical;
using cf::test::CanonicalOf;
using cf::test::Serialized;
using cf::test::WrittenText;

// ---------------------------------------------------------------- attributes read empty

// A class with bound members, one matched by namespace, and a copy that
// follows the framework's protocol (members copied, then re-bound).
class TestShape : public CXlsxBase {
 public:
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;
  int CopyFrom(const TestShape& source) {
    CXlsxBase::CopyFrom(source);
    m_name = source.m_name;
    m_descr = source.m_descr;
    m_rid = source.m_rid;
    BindAttribute(u"name", &m_name);
    BindAttribute(u"descr", &m_descr);
    BindAttribute(u"rel:id", &m_rid);
    return 1;
  }
  cf::Bstr m_name, m_descr, m_rid;
  static const CXlsxField kFields[];
};
const CXlsxField TestShape::kFields[] = {
    CXlsxField::Attribute<&TestShape::m_name>(u"name"),
    CXlsxField::Attribute<&TestShape::m_descr>(u"descr"),
    CXlsxField::Attribute<&TestShape::m_rid>(u"id", kRelationshipsNamespace),
};
int TestShape::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kFields); }
int TestShape::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kFields); }

constexpr char kShapeXml[] =
    "<shape xmlns=\"urn:m\" xmlns:rel=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "id=\"4\" name=\"\" descr=\"\" rel:id=\"\" extra=\"\"><kid/></shape>";

enum class Reader { kDom, kParser };
enum class Writer { kDom, kText };

struct Fixture {
  CXlsxZip zip;
  CXmlsEntry* part = nullptr;
  CQorXml parser;
  int outputs = 0;
};

// Reads kShapeXml into `shape` with the reader asked for.
void Read(Fixture& f, TestShape& shape, Reader reader) {
  f.part = AddPart(f.zip, "shape.xml", kShapeXml);
  ASSERT_NE(f.part, nullptr);
  if (reader == Reader::kDom) {
    ASSERT_EQ(shape.GetElementData(f.part->GetRoot()), 1);
    return;
  }
  ASSERT_TRUE(cf::test::StartParser(f.parser, std::string_view(kShapeXml, sizeof kShapeXml - 1)));
  ASSERT_EQ(shape.ReadFromParser(f.parser), 1);
}

// The canonical form of what `root` writes, dirty, with the writer asked for.
std::string Written(Fixture& f, CXlsxBase& root, Writer writer) {
  root.SetDirtyTree();
  if (writer == Writer::kDom) {
    CXmlsEntry* out = AddPart(f.zip, "out" + std::to_string(++f.outputs) + ".xml", "<shape xmlns=\"urn:m\"/>");
    EXPECT_NE(out, nullptr);
    if (!out) return {};
    EXPECT_EQ(root.WritePartRoot(out), 1);
    return CanonicalOf(Serialized(*out));
  }
  CQorXml parser;
  EXPECT_EQ(parser.Load(kShapeXml, sizeof kShapeXml - 1), 1);
  EXPECT_EQ(root.WriteXmlTempFile(parser), 1);
  return CanonicalOf(WrittenText(parser));
}

struct Route {
  Reader reader;
  Writer writer;
  const char* label;
};
constexpr Route kRoutes[] = {
    {Reader::kDom, Writer::kDom, "DOM to DOM"},
    {Reader::kDom, Writer::kText, "DOM to text"},
    {Reader::kParser, Writer::kDom, "parser to DOM"},
    {Reader::kParser, Writer::kText, "parser to text"},
};

TEST(ElementReadEmpty, BoundAttributesReadEmptySurviveADirtyRewrite) {
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.label);
    Fixture f;
    TestShape shape;
    Read(f, shape, route.reader);
    EXPECT_TRUE(shape.m_descr.View().empty());
    EXPECT_EQ(shape.GetAttributeRecord(shape.FindAttribute(u"rel:id"))->field, &shape.m_rid);
    EXPECT_EQ(Written(f, shape, route.writer), CanonicalOf(kShapeXml));
  }
}

// What the model does to the member read empty, and whether the attribute
// is then written.
struct Edit {
  const char* label;
  void (*apply)(TestShape& shape);
  const char* descr;  // the attribute written, or null when left out
};
const Edit kEdits[] = {
    {"untouched", [](TestShape&) {}, "descr=\"\""},
    {"emptied", [](TestShape& s) { s.m_descr = cf::Bstr(u""); }, nullptr},
    {"reset", [](TestShape& s) { s.m_descr = cf::Bstr(); }, nullptr},
    {"given a text", [](TestShape& s) { s.m_descr = cf::Bstr(u"alt"); }, "descr=\"alt\""},
    {"emptied by SetAttributeValue", [](TestShape& s) { s.SetAttributeValue(u"descr", u""); }, nullptr},
    {"emptied by SetAttribute", [](TestShape& s) { s.SetAttribute(u"descr", u"", nullptr); }, nullptr},
    {"re-bound as it is", [](TestShape& s) { s.BindAttribute(u"descr", &s.m_descr); }, "descr=\"\""},
    {"detached and put back",
     [](TestShape& s) {
       BSTR b = s.m_descr.Detach();
       s.m_descr = cf::Bstr::Attach(b);
     },
     "descr=\"\""},
};

TEST(ElementReadEmpty, AnAttributeTheModelEmptiesOrResetsIsLeftOut) {
  for (const Route& route : kRoutes) {
    for (const Edit& edit : kEdits) {
      SCOPED_TRACE(std::string(route.label) + ", " + edit.label);
      Fixture f;
      TestShape shape;
      Read(f, shape, route.reader);
      edit.apply(shape);
      const std::string got = Written(f, shape, route.writer);
      if (edit.descr) {
        EXPECT_NE(got.find(edit.descr), std::string::npos) << got;
      } else {
        EXPECT_EQ(got.find("descr="), std::string::npos) << got;
      }
      // The other attributes read empty are written either way.
      EXPECT_NE(got.find(" name=\"\""), std::string::npos) << got;
      EXPECT_NE(got.find("rel:id=\"\""), std::string::npos) << got;
      EXPECT_NE(got.find("extra=\"\""), std::string::npos) << got;
    }
  }
}

TEST(ElementReadEmpty, AMemberBoundAfterTheReadIsNotTakenForOneReadEmpty) {
  // A record written by the model and a new binding of an empty member are
  // not texts read from the file.
  TestShape shape;
  shape.SetName(u"shape");
  shape.m_descr = cf::Bstr(u"");
  shape.BindAttribute(u"descr", &shape.m_descr);
  shape.m_name = cf::Bstr(u"");
  shape.SetAttribute(u"name", u"", &shape.m_name);
  Fixture f;
  const std::string got = Written(f, shape, Writer::kText);
  EXPECT_EQ(got.find("descr="), std::string::npos) << got;
  EXPECT_EQ(got.find("name="), std::string::npos) << got;
}

TEST(ElementReadEmpty, ReadingAgainIntoTheRecordsCountsAsRead) {
  Fixture f;
  TestShape shape;
  Read(f, shape, Reader::kDom);
  shape.m_descr = cf::Bstr(u"alt");
  // A second read of the same element gives the member its text again.
  ASSERT_EQ(shape.GetElementData(f.part->GetRoot()), 1);
  EXPECT_TRUE(shape.m_descr.View().empty());
  const std::string got = Written(f, shape, Writer::kDom);
  EXPECT_NE(got.find("descr=\"\""), std::string::npos) << got;
}

TEST(ElementReadEmpty, ACopyWritesWhatItsSourceWrites) {
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.label);
    Fixture f;
    TestShape source;
    Read(f, source, route.reader);
    source.m_name = cf::Bstr(u"");  // emptied by the model: written by neither

    // A generic copy carries the records' values.
    CXlsxBase generic;
    ASSERT_EQ(generic.CopyFrom(source), 1);
    // A class copy re-binds copies of the members (other Bstrs).
    TestShape copy;
    ASSERT_EQ(copy.CopyFrom(source), 1);
    ASSERT_NE(copy.m_descr.Get(), source.m_descr.Get());

    const std::string fromSource = Written(f, source, route.writer);
    EXPECT_NE(fromSource.find("descr=\"\""), std::string::npos) << fromSource;
    EXPECT_EQ(fromSource.find(" name="), std::string::npos) << fromSource;
    EXPECT_EQ(Written(f, generic, route.writer), fromSource);
    EXPECT_EQ(Written(f, copy, route.writer), fromSource);

    // The copy's member is its own: emptying it leaves the source as it was.
    copy.m_descr = cf::Bstr(u"");
    const std::string edited = Written(f, copy, route.writer);
    EXPECT_EQ(edited.find("descr="), std::string::npos) << edited;
    EXPECT_NE(edited.find("rel:id=\"\""), std::string::npos) << edited;
    EXPECT_EQ(Written(f, source, route.writer), fromSource);

    // A copy of a copy is the same again.
    TestShape second;
    ASSERT_EQ(second.CopyFrom(copy), 1);
    EXPECT_EQ(Written(f, second, route.writer), edited);
  }
}

// ---------------------------------------------------------------- namespaces of created elements

// The namespace of each element of the part's DOM, by qualified name.
std::u16string NamespaceOf(const cf::xml::Node& root, std::u16string_view name) {
  if (root.Name() == name) return root.NamespaceUri();
  for (const cf::xml::Node& c : root.Children()) {
    if (c.Type() != cf::xml::NODE_ELEMENT) continue;
    std::u16string uri = NamespaceOf(c, name);
    if (uri != u"?") return uri;
  }
  return u"?";
}

constexpr char kPrefixedRootXml[] =
    "<p:root xmlns:p=\"urn:p\"><item a=\"1\"><sub/></item><p:holder/><box xmlns=\"urn:d\"/></p:root>";

TEST(ElementNamespaces, AnElementReadInNoNamespaceStaysInNone) {
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.label);
    CXlsxZip zip;
    CXmlsEntry* part = AddPart(zip, "p.xml", kPrefixedRootXml);
    ASSERT_NE(part, nullptr);
    const std::string before = Canonical(part->GetRoot());
    CXlsxBase root;
    if (route.reader == Reader::kDom) {
      ASSERT_EQ(root.GetElementData(part->GetRoot()), 1);
    } else {
      CQorXml parser;
      ASSERT_TRUE(cf::test::StartParser(parser, std::string_view(kPrefixedRootXml, sizeof kPrefixedRootXml - 1)));
      ASSERT_EQ(root.ReadFromParser(parser), 1);
    }
    root.SetDirtyTree();
    if (route.writer == Writer::kDom) {
      ASSERT_EQ(root.WritePartRoot(part), 1);
      const std::string saved = Serialized(*part);
      EXPECT_EQ(CanonicalOf(saved), before) << saved;
      EXPECT_EQ(NamespaceOf(part->GetRoot(), u"sub"), u"");
    } else {
      ASSERT_EQ(root.WriteXmlTempFile(*part), 1);
      EXPECT_EQ(CanonicalOf(WrittenText(part->GetParser())), before);
    }
  }
}

TEST(ElementNamespaces, ANewUnprefixedElementTakesTheDefaultNamespaceOfItsParent) {
  CXlsxZip zip;
  CXlsxBase root;
  CXmlsEntry* part = nullptr;
  ASSERT_TRUE(ReadPart(zip, "p.xml", kPrefixedRootXml, root, part));
  CXlsxBase* holder = root.GetChildEntry(root.FindChild(u"p:holder"));
  CXlsxBase* box = root.GetChildEntry(root.FindChild(u"box"));
  CXlsxBase* item = root.GetChildEntry(root.FindChild(u"item"));
  ASSERT_TRUE(holder && box && item);
  holder->AddNewChild(u"plain");    // no default namespace in scope: none
  holder->AddNewChild(u"p:typed");  // a bound prefix: its namespace
  box->AddNewChild(u"inBox");       // under xmlns="urn:d"
  item->AddNewChild(u"inItem");     // beside elements read in none
  ASSERT_EQ(root.WritePartRoot(part), 1);
  const cf::xml::Node dom = part->GetRoot();
  EXPECT_EQ(NamespaceOf(dom, u"plain"), u"");
  EXPECT_EQ(NamespaceOf(dom, u"p:typed"), u"urn:p");
  EXPECT_EQ(NamespaceOf(dom, u"inBox"), u"urn:d");
  EXPECT_EQ(NamespaceOf(dom, u"inItem"), u"");
  // The saved text reads back the same.
  const std::string saved = Serialized(*part);
  EXPECT_EQ(CanonicalOf(saved), Canonical(part->GetRoot())) << saved;
}

TEST(ElementNamespaces, ElementsAppendedIntoTheDomTakeTheDefaultNamespaceInScopeThere) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "p.xml", kPrefixedRootXml);
  ASSERT_NE(part, nullptr);
  cf::xml::Node boxNode;
  for (const cf::xml::Node& c : part->GetRoot().Children()) {
    if (c.Name() == u"box") boxNode = c;
  }
  ASSERT_TRUE(boxNode);
  // Built by the model, outside any tree: each takes its DOM parent's
  // default namespace, a child of a new element too (whose DOM element has
  // no declaration of its own and no parent while it is written).
  CXlsxBase holder;
  holder.SetName(u"holder");
  holder.AdoptChild(std::make_unique<CXlsxBase>())->SetName(u"wrap");
  holder.GetChildEntry(0)->AddNewChild(u"kid");
  ASSERT_EQ(holder.AppendChildElement(part, boxNode, holder.GetChildEntry(0)), 1);
  // Read from a part in no namespace: stays in none wherever it goes.
  CXmlsEntry* plain = AddPart(zip, "plain.xml", "<read><inner/></read>");
  ASSERT_NE(plain, nullptr);
  CXlsxBase read;
  ASSERT_EQ(read.GetElementData(plain->GetRoot()), 1);
  ASSERT_EQ(holder.AppendChildElement(part, boxNode, &read), 1);
  // A copy keeps what its source was read in.
  std::unique_ptr<CXlsxBase> copy = read.CloneGeneric();
  copy->SetName(u"copied");
  ASSERT_EQ(holder.AppendChildElement(part, boxNode, copy.get()), 1);

  const cf::xml::Node dom = part->GetRoot();
  EXPECT_EQ(NamespaceOf(dom, u"wrap"), u"urn:d");
  EXPECT_EQ(NamespaceOf(dom, u"kid"), u"urn:d");
  EXPECT_EQ(NamespaceOf(dom, u"read"), u"");
  EXPECT_EQ(NamespaceOf(dom, u"inner"), u"");
  EXPECT_EQ(NamespaceOf(dom, u"copied"), u"");
  // The saved text reads back in the same namespaces (the serializer
  // undeclares the default namespace where it must).
  const std::string saved = Serialized(*part);
  std::string reread = CanonicalOf(saved);
  for (size_t at; (at = reread.find(" xmlns=\"\"")) != std::string::npos;) reread.erase(at, 9);
  EXPECT_EQ(reread, Canonical(part->GetRoot())) << saved;
}

}  // namespace
