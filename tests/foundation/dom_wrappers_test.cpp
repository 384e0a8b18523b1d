// The DOM wrappers and the element walk: results by index and by name,
// namespaces of new elements, and walks whose callbacks change the tree.
#include "foundation/dom_wrappers.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "platform/win/text.h"

namespace {

using cf::U16;
using cf::U8;
using cf::xml::Document;
using cf::xml::Node;

// Passed as the fallback namespace, so an element that comes out with this URI took no prefix
// rule.
constexpr char16_t kXdr[] = u"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";

// Reports a failed load together with the text, then goes on: gtest's ASSERT macros need a void
// function, so this one, which returns a value, has to use EXPECT.
Document Parse(std::string_view text) {
  Document d = Document::Create();
  EXPECT_EQ(d.Load(text.data(), text.size()), S_OK) << text;
  return d;
}

// Child names of an element, joined by spaces.
std::string Names(const Node& n) {
  std::string s;
  for (const Node& c : n.Children()) {
    if (!s.empty()) s += ' ';
    s += U8(c.Name());
  }
  return s;
}

// Makes an element in no namespace. It has no parent until the caller inserts it.
Node Make(Document& d, const char16_t* name) { return d.CreateElement(name, u""); }

// ---------------------------------------------------------------- CXlsxElement

TEST(XlsxElement, CreateElementGivesTheFixedPrefixesTheirNamespaces) {
  Document d = Parse("<r/>");
  struct Case {
    const char16_t* name;
    const char16_t* expected;
  };
  // The near misses matter: "ab:x" begins with the letter of "a:" and "c14:style" with that of
  // "c:", yet both expect the namespace passed in. The match therefore has to include the colon.
  const Case cases[] = {
      {u"a:solidFill", kDrawingMainNamespace},
      {u"c:chart", kDrawingChartNamespace},
      {u"c14:style", kXdr},  // only "c:" selects the chart namespace
      {u"ab:x", kXdr},
      {u"xdr:sp", kXdr},
      {u"plain", kXdr},
  };
  for (const Case& c : cases) {
    CXlsxElement e;
    ASSERT_EQ(e.CreateElement(d, c.name, kXdr), S_OK) << U8(c.name);
    EXPECT_EQ(e.Element().NamespaceUri(), c.expected) << U8(c.name);
    EXPECT_EQ(e.Element().Name(), c.name);
  }
  CXlsxElement e;
  ASSERT_EQ(e.CreateElement(d, u"x", kXdr), S_OK);
  // The wrapper already holds "x" here, so the null check that follows shows that a null name
  // drops the earlier element, although the call reports S_OK.
  EXPECT_EQ(e.CreateElement(d, nullptr, kXdr), S_OK);  // a null name holds nothing
  EXPECT_TRUE(e.Element().IsNull());
  // A null document is told apart from a null name: kXlsxNothing here, S_OK above.
  EXPECT_EQ(e.CreateElement(Document(), u"x", kXdr), kXlsxNothing);
  EXPECT_LT(e.CreateElement(d, u"bad name", kXdr), 0);
  EXPECT_TRUE(e.Element().IsNull());
}

// The cases fix the order of the lookup: a prefix bound on the root wins, then the fixed "a:" and
// "c:" prefixes apply, and what is left takes the root's own namespace.
TEST(XlsxElement, CreateTakesNamespacesFromThePartRoot) {
  Document d = Parse(
      "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
      "xmlns:mc=\"urn:mc\" xmlns:c=\"urn:own-c\"/>");
  // This root binds no prefix. "c:chart" therefore gets the fixed chart namespace here, while the
  // same name under the other root gets urn:own-c, and "x14:ext" falls through to urn:main.
  Document plain = Parse("<worksheet xmlns=\"urn:main\"/>");
  struct Case {
    const Document* doc;
    const char16_t* name;
    const char16_t* expected;
  };
  const Case cases[] = {
      {&d, u"xdr:sp", kXdr},
      {&d, u"sp", kXdr},
      {&d, u"mc:AlternateContent", u"urn:mc"},  // bound on the root
      {&d, u"c:chart", u"urn:own-c"},           // the root's binding comes first
      {&d, u"a:solidFill", kDrawingMainNamespace},
      {&d, u"c14:foo", kXdr},  // unbound: the root's namespace
      {&plain, u"col", u"urn:main"},
      {&plain, u"c:chart", kDrawingChartNamespace},
      {&plain, u"x14:ext", u"urn:main"},
  };
  for (const Case& c : cases) {
    CXlsxElement e;
    ASSERT_EQ(e.Create(c.doc->DocumentElement(), c.name), S_OK) << U8(c.name);
    EXPECT_EQ(e.Element().NamespaceUri(), c.expected) << U8(c.name);
  }
  CXlsxElement e;
  EXPECT_EQ(e.Create(Node(), u"x"), kXlsxNothing);
  EXPECT_EQ(e.Create(d.DocumentElement(), nullptr), S_OK);
  EXPECT_TRUE(e.Element().IsNull());
}

TEST(XlsxElement, AppendChildAndTextNeedAnElementAndAnArgument) {
  Document d = Parse("<r xmlns=\"urn:main\"/>");
  CXlsxElement e;
  // Both arguments are good in these two calls. They are refused because the wrapper holds no
  // element yet; after Create the same calls are refused for null arguments instead.
  EXPECT_EQ(e.AppendChild(Make(d, u"x")), kXlsxNothing);
  EXPECT_EQ(e.AppendText(d, u"t"), kXlsxNothing);
  ASSERT_EQ(e.Create(d.DocumentElement(), u"v"), S_OK);
  EXPECT_EQ(e.AppendChild(Node()), kXlsxNothing);
  EXPECT_EQ(e.AppendText(d, nullptr), kXlsxNothing);
  CXlsxElement child;
  ASSERT_EQ(child.Create(d.DocumentElement(), u"b"), S_OK);
  // Text goes in before the child because the expected output has 12 in front of <b/>.
  EXPECT_EQ(e.AppendText(d, u"12"), S_OK);
  EXPECT_EQ(e.AppendChild(child.Element()), S_OK);
  Node root = d.DocumentElement();
  ASSERT_EQ(root.AppendChild(e.Element()), S_OK);
  // Release empties the wrapper only. The element stays in the tree, as the saved text below still
  // contains it.
  e.Release();
  EXPECT_TRUE(e.Element().IsNull());
  std::string saved;
  ASSERT_EQ(d.Save(saved), S_OK);
  // Looks for the root inside the output, so anything Save writes around it, such as a
  // declaration, does not matter.
  EXPECT_NE(saved.find("<r xmlns=\"urn:main\"><v>12<b/></v></r>"), std::string::npos) << saved;
}

// ---------------------------------------------------------------- snapshots

TEST(XlsxNode, SetNodeReadsTextOnlyWhenAskedAndPresent) {
  // The text of e is gathered from three places: its own "a", the "b" inside the nested i, and the
  // "c" of the CDATA section, which gives "abc". The third child of the root is the bare text node
  // t.
  Document d = Parse("<r><e>a<i>b</i><![CDATA[c]]></e><empty/>t</r>");
  const std::vector<Node> kids = d.DocumentElement().Children();
  CXlsxNode n;
  ASSERT_EQ(n.SetNode(kids[0], 1), S_OK);
  EXPECT_EQ(n.Name(), u"e");
  EXPECT_EQ(n.Type(), cf::xml::NODE_ELEMENT);
  EXPECT_TRUE(n.HasValue());
  EXPECT_EQ(n.Value(), u"abc");
  // The same wrapper is reused with the text flag off, so the "abc" read just before must not
  // survive as a value.
  ASSERT_EQ(n.SetNode(kids[0], 0), S_OK);
  EXPECT_FALSE(n.HasValue());
  ASSERT_EQ(n.SetNode(kids[1], 1), S_OK);
  // Text was asked for, but an element without content counts as having no value rather than an
  // empty one.
  EXPECT_FALSE(n.HasValue());
  ASSERT_EQ(n.SetNode(kids[2], 1), S_OK);  // only elements read their text
  EXPECT_EQ(n.Name(), u"#text");
  EXPECT_EQ(n.Type(), cf::xml::NODE_TEXT);
  EXPECT_FALSE(n.HasValue());
  EXPECT_EQ(n.GetNode(), kids[2]);
  // A null node also clears what the wrapper held, here the text node t and its name.
  EXPECT_EQ(n.SetNode(Node(), 1), kXlsxNothing);
  EXPECT_TRUE(n.GetNode().IsNull());
  EXPECT_TRUE(n.Name().empty());
}

// ---------------------------------------------------------------- lists by index

TEST(XlsxNodeList, GetItemResultsByIndex) {
  Document d = Parse("<r><a/><b/><c/></r>");
  CXlsxNodeList list(d.DocumentElement());
  ASSERT_EQ(list.Count(), 3);
  struct Case {
    LONG index;
    HRESULT result;
    const char16_t* name;
  };
  // With three items, index 3 and -1 give S_FALSE, while 4 gives kXlsxNothing. The order counts: 3
  // follows the hit on 2, and 4 follows the hit on 1, so both misses have a loaded node to clear.
  const Case cases[] = {{0, S_OK, u"a"}, {2, S_OK, u"c"}, {3, S_FALSE, nullptr}, {-1, S_FALSE, nullptr},
                        {1, S_OK, u"b"}, {4, kXlsxNothing, nullptr}};
  for (const Case& c : cases) {
    EXPECT_EQ(list.GetItem(c.index, 0), c.result) << c.index;
    if (c.name) {
      EXPECT_EQ(list.Current().Name(), c.name);
    } else {
      EXPECT_TRUE(list.Current().GetNode().IsNull()) << c.index;  // cleared, nothing stale
      EXPECT_TRUE(list.Current().Name().empty());
    }
  }
  CXlsxNodeList empty;
  // Without an attached node even a remove-all is refused, unlike a remove-all on an attached
  // element that has no children, which succeeds.
  EXPECT_EQ(empty.GetItem(0, 0), kXlsxNothing);
  EXPECT_EQ(empty.Attach(Node()), kXlsxNothing);
  EXPECT_EQ(empty.RemoveChild(nullptr), kXlsxNothing);
}

TEST(XlsxAttributeNodeMap, GetItemResultsByIndex) {
  Document d = Parse("<r x=\"1\" y=\"2\">t</r>");
  CXlsxAttributeNodeMap map(d.DocumentElement());
  ASSERT_EQ(map.Count(), 2);
  ASSERT_EQ(map.GetItem(1), S_OK);
  EXPECT_EQ(map.Current().Name(), u"y");
  EXPECT_EQ(map.Current().Value(), u"2");
  // The same edges as for lists, with a count of 2: indexes 2 and -1 give S_FALSE and 3 gives
  // kXlsxNothing.
  EXPECT_EQ(map.GetItem(2), S_FALSE);
  EXPECT_TRUE(map.Current().GetNode().IsNull());
  EXPECT_TRUE(map.Current().Name().empty());
  // Loads an attribute again so that the miss on -1 has something to clear.
  ASSERT_EQ(map.GetItem(0), S_OK);
  EXPECT_EQ(map.GetItem(-1), S_FALSE);
  EXPECT_TRUE(map.Current().Value().empty());
  EXPECT_EQ(map.GetItem(3), kXlsxNothing);
  CXlsxAttributeNodeMap ofText;
  // A text node has no attributes: attaching it gives S_FALSE, and the map then answers like one
  // that was never attached.
  EXPECT_EQ(ofText.Attach(d.DocumentElement().FirstChild()), S_FALSE);
  EXPECT_EQ(ofText.GetItem(0), kXlsxNothing);
}

// ---------------------------------------------------------------- edits by name

TEST(XlsxNodeList, ReplaceAndRemoveByName) {
  Document d = Parse("<r><a/><b/><a/></r>");
  Node r = d.DocumentElement();
  CXlsxNodeList list(r);
  // Replaces just the first match, so "a b a" becomes "n b a" and the last "a" stays for the
  // removal below.
  EXPECT_EQ(list.ReplaceChild(u"a", Make(d, u"n")), S_OK);
  EXPECT_EQ(Names(r), "n b a");
  EXPECT_EQ(list.ReplaceChild(u"zz", Make(d, u"m")), kXlsxNothing);
  EXPECT_EQ(list.ReplaceChild(nullptr, Make(d, u"m")), kXlsxNothing);
  EXPECT_EQ(list.ReplaceChild(u"b", Node()), kXlsxNothing);
  // The first "a" has already left the tree, so this call has to find the second one.
  EXPECT_EQ(list.RemoveChild(u"a"), S_OK);
  EXPECT_EQ(Names(r), "n b");
  EXPECT_EQ(list.RemoveChild(u"a"), kXlsxNothing);
  EXPECT_EQ(list.RemoveChild(u"A"), kXlsxNothing);  // names compare with case
}

TEST(XlsxNodeList, RemoveAllTakesTheChildrenThereNow) {
  Document d = Parse("<r><a/>t<c/></r>");
  Node r = d.DocumentElement();
  CXlsxNodeList list(r);
  // A null name stands for all children, the text node t included, which is why the check uses
  // ChildCount.
  EXPECT_EQ(list.RemoveChild(nullptr), S_OK);
  EXPECT_EQ(r.ChildCount(), 0u);
  EXPECT_EQ(list.RemoveChild(nullptr), S_OK);  // nothing left: still 0

  // Children added after attach are removed too, not only those counted then.
  Document d2 = Parse("<r><a/></r>");
  Node r2 = d2.DocumentElement();
  CXlsxNodeList list2(r2);
  r2.AppendChild(Make(d2, u"b"));
  r2.AppendChild(Make(d2, u"c"));
  EXPECT_EQ(list2.RemoveChild(nullptr), S_OK);
  EXPECT_EQ(r2.ChildCount(), 0u);
  EXPECT_EQ(list2.GetItem(0, 0), S_OK);  // the snapshot's node, now detached
  EXPECT_FALSE(list2.Current().GetNode().IsAttached());
}

TEST(XlsxNodeList, InsertChildPlacesTheNode) {
  struct Case {
    const char16_t* reference;
    BOOL after;
    const char* expected;
  };
  // A null or unknown reference appends. The flag then picks the side: "sheetData" with 0 puts n
  // first, with 1 second.
  const Case cases[] = {
      {nullptr, 0, "sheetData pageMargins n"},
      {u"pageMargins", 0, "sheetData n pageMargins"},
      {u"sheetData", 1, "sheetData n pageMargins"},
      {u"pageMargins", 1, "sheetData pageMargins n"},  // after the last child appends
      {u"missing", 0, "sheetData pageMargins n"},
      {u"sheetData", 0, "n sheetData pageMargins"},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh document, since the insertion changes the child order the next case
    // starts from.
    Document d = Parse("<worksheet><sheetData/><pageMargins/></worksheet>");
    CXlsxNodeList list(d.DocumentElement());
    ASSERT_EQ(list.InsertChild(Make(d, u"n"), c.reference, c.after), S_OK);
    EXPECT_EQ(Names(d.DocumentElement()), c.expected) << (c.reference ? U8(c.reference) : "null") << c.after;
  }
  Document d = Parse("<r/>");
  CXlsxNodeList list(d.DocumentElement());
  EXPECT_EQ(list.InsertChild(Node(), nullptr, 0), kXlsxNothing);
}

// ---------------------------------------------------------------- walk

// Records every callback as "name@depth<parent".
class Recorder : public CDirectElementChange {
 public:
  // Logs the call and checks that the name passed along is the node's own. A null parent is
  // written as "-".
  LONG OnElement(Node node, Node parent, LONG depth, const std::u16string& name) override {
    calls.push_back(U8(name) + "@" + std::to_string(depth) + "<" + (parent.IsNull() ? "-" : U8(parent.Name())));
    EXPECT_EQ(name, node.Name());
    return 1;
  }
  std::vector<std::string> calls;
};

// Both classes can be used as bases, so deleting a derived object through a base pointer has to
// run the derived destructor.
static_assert(std::has_virtual_destructor_v<CDirectElementChange>);
static_assert(std::has_virtual_destructor_v<CXlsxNodeList>);

TEST(DirectElementChange, WalkVisitsEveryNodeInDocumentOrder) {
  Document d = Parse("<a><b/>text</a>");
  Recorder r;
  // The parent and depth given to Walk are what the starting node's callback receives, hence
  // "a@0<-". Text nodes get callbacks as well.
  EXPECT_EQ(r.Walk(d.DocumentElement(), Node(), 0), 1);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"a@0<-", "b@1<a", "#text@1<a"}));
  Recorder none;
  EXPECT_EQ(none.Walk(Node(), Node(), 0), kXlsxNothing);
  EXPECT_TRUE(none.calls.empty());
}

// Replaces "x" and its following sibling when it meets "x", and removes the
// node "gone" itself when it meets it.
class Replacer : public Recorder {
 public:
  explicit Replacer(Document doc) : m_doc(doc) {}
  LONG OnElement(Node node, Node parent, LONG depth, const std::u16string& name) override {
    // Recorded before any edit, so the log shows "x" and "gone" even though this callback then
    // takes them out.
    Recorder::OnElement(node, parent, depth, name);
    if (name == u"x") {
      // The sibling has to be read first: once the node is replaced it has no place in the tree to
      // find a neighbour from.
      Node next = node.NextSibling();
      EXPECT_EQ(parent.ReplaceChild(m_doc.CreateElement(u"x2", u""), node), S_OK);
      EXPECT_EQ(parent.ReplaceChild(m_doc.CreateElement(u"y2", u""), next), S_OK);
    }
    if (name == u"gone") {
      EXPECT_EQ(parent.RemoveChild(node), S_OK);
    }
    return 1;
  }

 private:
  Document m_doc;
};

TEST(DirectElementChange, WalkSkipsNodesItsCallbacksTookOut) {
  // Each element that gets taken out has a child of its own (xc, yc, gc), so a walk that still
  // went into a detached subtree would show up in the log.
  Document d = Parse("<r><x><xc/></x><y><yc/></y><gone><gc/></gone><z/></r>");
  Replacer w(d);
  EXPECT_EQ(w.Walk(d.DocumentElement(), Node(), 0), 1);
  // At x the callback puts in x2 and y2. The walk then enters neither xc nor y, does not report
  // the two new elements, and goes on to "gone" and z.
  EXPECT_EQ(w.calls, (std::vector<std::string>{"r@0<-", "x@1<r", "gone@1<r", "z@1<r"}));
  EXPECT_EQ(Names(d.DocumentElement()), "x2 y2 z");
}

TEST(DirectElementChange, DeepNestingDoesNotExhaustTheStack) {
  constexpr int kDepth = 100000;
  Document d = Parse("<root/>");
  // Built from the bottom up: each new element takes the chain so far.
  Node chain = Make(d, u"e");
  // Starts at 1 because the chain already holds one element: 99999 rounds give 100000 nested ones.
  // Growing it upwards makes each step a single append to an empty element.
  for (int i = 1; i < kDepth; ++i) {
    Node parent = Make(d, u"e");
    ASSERT_EQ(parent.AppendChild(chain), S_OK);
    chain = parent;
  }
  Node root = d.DocumentElement();
  ASSERT_EQ(root.AppendChild(chain), S_OK);

  class Counter : public CDirectElementChange {
   public:
    LONG OnElement(Node, Node, LONG depth, const std::u16string&) override {
      ++count;
      if (depth > maxDepth) maxDepth = depth;
      return 1;
    }
    long count = 0;
    LONG maxDepth = 0;
  } counter;
  EXPECT_EQ(counter.Walk(root, Node(), 0), 1);
  // The root adds one to the count but none to the depth: it is visited at depth 0, so the
  // innermost element sits at exactly kDepth.
  EXPECT_EQ(counter.count, kDepth + 1);
  EXPECT_EQ(counter.maxDepth, kDepth);

  std::string saved;
  // Writing and reading back have to cope with the same nesting as the walk.
  ASSERT_EQ(d.Save(saved), S_OK);
  Document back = Document::Create();
  EXPECT_EQ(back.Load(saved.data(), saved.size()), S_OK);
}

}  // namespace
