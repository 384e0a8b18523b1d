// The calculation chain of an opened book is read only when something needs
// its entries: a book saved with its formulas as they were keeps the part
// as read, and every save after edits writes what a chain read at open
// gives (the same entries, order, stale entries dropped, empty chain
// removed), through the DOM and through the text writer alike.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "foundation/package.h"
#include "model/workbook/book.h"
#include "model/worksheet/cell_value.h"
#include "model/worksheet/sheet.h"
#include "platform/win/text.h"
#include "tests/model/workbook/book_test_support.h"
#include "tests/model/workbook/element_test_support.h"
#include "tests/support/test_support.h"

namespace {

using cf::test::PartList;
using cf::test::PartOf;

std::string Chain(const std::string& entries) {
  return std::string("<calcChain xmlns=\"") + cf::test::kMainNs + "\">" + entries + "</calcChain>";
}

std::string Row(int r, const std::string& cells) { return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>"; }

std::string Formula(const std::string& ref, const std::string& f) {
  return "<c r=\"" + ref + "\"><f>" + f + "</f><v>0</v></c>";
}

std::string Value(const std::string& ref, const std::string& v) { return "<c r=\"" + ref + "\"><v>" + v + "</v></c>"; }

PartList ChainParts(const std::string& chain) {
  using cf::test::RelXml;
  return {{"xl/calcChain.xml", chain},
          {"xl/_rels/workbook.xml.rels",
           cf::test::RelsXml(RelXml("rId1", "worksheet", "worksheets/sheet1.xml") +
                             RelXml("rId2", "worksheet", "worksheets/sheet2.xml") +
                             RelXml("rId3", "worksheet", "worksheets/sheet3.xml") +
                             RelXml("rId4", "calcChain", "calcChain.xml"))}};
}

// Three sheets of formulas. The chain is out of sheet order, carries its
// sheets to entries without i, has an attribute of its own (l), and lists a
// value cell (One!B2) and a cell of no sheet (sheet 9).
const std::string kChain = Chain(
    "<c r=\"A2\" i=\"2\"/><c r=\"A1\"/><c r=\"B1\" i=\"1\" l=\"1\"/><c r=\"A1\"/><c r=\"B2\"/>"
    "<c r=\"C3\" i=\"3\"/><c r=\"A1\" i=\"9\"/><c r=\"A3\" i=\"1\"/>");

bool WriteChainBook(const std::string& path, const std::string& chain = kChain) {
  const std::string one = Row(1, Formula("A1", "1+1") + Formula("B1", "A1*2")) + Row(2, Value("B2", "4")) +
                          Row(3, Formula("A3", "Two!A1+1"));
  const std::string two = Row(1, Formula("A1", "One!A1")) + Row(2, Formula("A2", "A1+1"));
  const std::string three = Row(3, Formula("C3", "SUM(Two!A1:A2)"));
  return cf::test::WriteBook(path,
                             {{"One", cf::test::WorksheetXml(one)},
                              {"Two", cf::test::WorksheetXml(two)},
                              {"Three", cf::test::WorksheetXml(three)}},
                             ChainParts(chain));
}

CellValueRecord Number(double n) {
  CellValueRecord r;
  r.type = CellValueRecord::kNumber;
  r.number = n;
  return r;
}

CellValueRecord FormulaValue(const std::u16string& text) {
  CellValueRecord r;
  r.type = CellValueRecord::kFormulaNumber;
  r.text = text;
  r.number = 0;
  return r;
}

struct Edit {
  const char* name;
  std::function<bool(CXlsxBookData&)> apply;
  bool needsChain;  // must the save read the chain?
};

bool Put(CXlsxBookData& book, const char* sheet, int32_t col, int32_t row, const CellValueRecord& r) {
  CXlsxSheetData* s = book.GetSheetByName(cf::U16(sheet));
  return s && s->PutValue(col, row, r) == 1;
}

// A sheet of another book (opened from `path`, with its chain) copied in.
bool CopyFromAnotherBook(CXlsxBookData& book, const std::string& path) {
  cf::test::OpenedBook source;
  if (!source.Open(path) || !source.Sheet("One")) return false;
  return book.AddSheetCopy(*source.Sheet("One"), 99, u"Imported") == 1;
}

// The book the edits work on, for the copy from another book.
std::string& SourcePath() {
  static std::string path;
  return path;
}

const std::vector<Edit>& Edits() {
  static const std::vector<Edit> edits = {
      {"untouched", [](CXlsxBookData&) { return true; }, false},
      {"a value in a new cell", [](CXlsxBookData& b) { return Put(b, "One", 5, 20, Number(2.5)); }, false},
      {"a value over a value", [](CXlsxBookData& b) { return Put(b, "One", 1, 1, Number(7)); }, false},
      {"a formula added", [](CXlsxBookData& b) { return Put(b, "Two", 3, 0, FormulaValue(u"A1*3")); }, true},
      {"formulas added on every sheet",
       [](CXlsxBookData& b) {
         return Put(b, "Three", 0, 0, FormulaValue(u"1")) && Put(b, "One", 0, 1, FormulaValue(u"A1")) &&
                Put(b, "Two", 0, 9, FormulaValue(u"A2"));
       },
       true},
      {"a formula replaced by a value", [](CXlsxBookData& b) { return Put(b, "One", 1, 0, Number(3)); }, true},
      {"every formula of a sheet removed",
       [](CXlsxBookData& b) { return Put(b, "Three", 2, 2, Number(1)); }, true},
      {"a sheet deleted", [](CXlsxBookData& b) { return b.DeleteSheets(1, 1) == 1; }, true},
      {"a sheet renamed", [](CXlsxBookData& b) { return b.RenameSheet(u"Two", u"Renamed") == 1; }, false},
      {"a sheet deleted, another renamed to its name",
       [](CXlsxBookData& b) { return b.DeleteSheets(1, 1) == 1 && b.RenameSheet(u"Three", u"Two") == 1; }, true},
      {"a sheet copied", [](CXlsxBookData& b) { return b.AddSheet(u"Copy", 1, u"One") == 1; }, true},
      {"a copy renamed and its source deleted",
       [](CXlsxBookData& b) {
         return b.AddSheet(u"Copy", 99, u"Two") == 1 && b.RenameSheet(u"Copy", u"Moved") == 1 &&
                b.DeleteSheets(1, 1) == 1;
       },
       true},
      {"a sheet copied from another book", [](CXlsxBookData& b) { return CopyFromAnotherBook(b, SourcePath()); },
       true},
  };
  return edits;
}

// Opens the book (as the engine does with `text`, else read and written
// through the DOM), reads its chain at once when `early`, applies the edit
// and saves to `out`. The chain's pending state after the save comes back
// in `pendingAfter`.
bool OpenEditSave(const std::string& in, const std::string& out, bool text, bool early, const Edit& edit,
                  bool& pendingAfter) {
  CXlsxZip zip;
  if (text) zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
  CXlsxBookData book;
  if (!zip.Open(cf::U16(in)) || !book.Load(zip)) {
    ADD_FAILURE() << "open: " << book.LastErrorText();
    return false;
  }
  EXPECT_TRUE(book.IsCalcChainPending());
  if (early && !book.GetCalcChain()) {
    ADD_FAILURE() << "the chain could not be read: " << book.LastErrorText();
    return false;
  }
  EXPECT_EQ(book.IsCalcChainPending(), !early);
  if (!edit.apply(book)) {
    ADD_FAILURE() << "the edit failed";
    return false;
  }
  if (!book.Save() || !zip.Save(cf::U16(out))) {
    ADD_FAILURE() << "save: " << book.LastErrorText();
    return false;
  }
  pendingAfter = book.IsCalcChainPending();
  return true;
}

TEST(CalcChainLazy, EverySaveWritesWhatAChainReadAtOpenGives) {
  cf::test::ScratchDir dir;
  const std::string in = dir.File("in.xlsx");
  ASSERT_TRUE(WriteChainBook(in));
  SourcePath() = in;
  for (const bool text : {false, true}) {
    for (const Edit& edit : Edits()) {
      SCOPED_TRACE(std::string(edit.name) + (text ? ", text" : ", DOM"));
      const std::string early = dir.File("early.xlsx");
      const std::string late = dir.File("late.xlsx");
      bool pending = false;
      ASSERT_TRUE(OpenEditSave(in, early, text, true, edit, pending));
      ASSERT_TRUE(OpenEditSave(in, late, text, false, edit, pending));
      EXPECT_EQ(pending, !edit.needsChain);
      EXPECT_EQ(cf::test::DifferingParts(early, late), std::vector<std::string>{});
      if (!edit.needsChain) {
        EXPECT_EQ(PartOf(late, "xl/calcChain.xml"), kChain);
      }
    }
  }
}

// What the saves above write, spelled out for some of the edits: the read
// entries in sheet, row and column order with the new cells merged in, the
// value cell and the cells of no sheet dropped, i where the sheet changes.
TEST(CalcChainLazy, TheChainReadAtSaveHoldsTheReadEntriesAndTheNewCells) {
  cf::test::ScratchDir dir;
  const std::string in = dir.File("in.xlsx");
  ASSERT_TRUE(WriteChainBook(in));
  struct Case {
    const char* edit;
    std::string chain;
  };
  const std::vector<Case> cases = {
      {"a formula added",
       Chain("<c r=\"A1\" i=\"1\"/><c r=\"B1\" l=\"1\"/><c r=\"A3\"/><c r=\"A1\" i=\"2\"/><c r=\"D1\"/>"
             "<c r=\"A2\"/><c r=\"C3\" i=\"3\"/>")},
      {"a sheet deleted", Chain("<c r=\"A1\" i=\"1\"/><c r=\"B1\" l=\"1\"/><c r=\"A3\"/><c r=\"C3\" i=\"3\"/>")},
      {"every formula of a sheet removed",
       Chain("<c r=\"A1\" i=\"1\"/><c r=\"B1\" l=\"1\"/><c r=\"A3\"/><c r=\"A1\" i=\"2\"/><c r=\"A2\"/>")},
  };
  for (const bool text : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.edit) + (text ? ", text" : ", DOM"));
      const Edit* edit = nullptr;
      for (const Edit& e : Edits()) {
        if (std::string(e.name) == c.edit) edit = &e;
      }
      ASSERT_NE(edit, nullptr);
      const std::string out = dir.File("out.xlsx");
      bool pending = true;
      ASSERT_TRUE(OpenEditSave(in, out, text, false, *edit, pending));
      EXPECT_FALSE(pending);
      EXPECT_EQ(cf::test::CanonicalOf(PartOf(out, "xl/calcChain.xml")), cf::test::CanonicalOf(c.chain));
    }
  }
}

TEST(CalcChainLazy, AChainLeftEmptyAtItsFirstReadIsRemoved) {
  cf::test::ScratchDir dir;
  const std::string in = dir.File("in.xlsx");
  // A book of values whose chain lists a value cell and a cell of no
  // sheet: nothing is left once read.
  const std::string values = cf::test::WorksheetXml(Row(2, Value("B2", "4")));
  ASSERT_TRUE(cf::test::WriteBook(in, {{"One", values}, {"Two", values}, {"Three", values}},
                                  ChainParts(Chain("<c r=\"B2\" i=\"1\"/><c r=\"A1\" i=\"9\"/>"))));
  cf::test::OpenedBook opened;
  ASSERT_TRUE(opened.Open(in)) << opened.book.LastErrorText();
  ASSERT_TRUE(opened.book.IsCalcChainPending());
  ASSERT_EQ(opened.Sheet("Two")->PutValue(5, 5, FormulaValue(u"A1")), 1);
  ASSERT_EQ(opened.Sheet("Two")->PutValue(5, 5, Number(1)), 1);
  const std::string out = dir.File("out.xlsx");
  ASSERT_TRUE(opened.SaveTo(out));
  EXPECT_EQ(PartOf(out, "xl/calcChain.xml"), "<missing>");
  EXPECT_EQ(PartOf(out, "[Content_Types].xml").find("calcChain"), std::string::npos);
  EXPECT_EQ(PartOf(out, "xl/_rels/workbook.xml.rels").find("calcChain"), std::string::npos);
  EXPECT_EQ(opened.book.GetCalcChain(), nullptr);
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
}

TEST(CalcChainLazy, ACallerAskingForTheChainGetsItsEntries) {
  cf::test::ScratchDir dir;
  const std::string in = dir.File("in.xlsx");
  ASSERT_TRUE(WriteChainBook(in));
  cf::test::OpenedBook opened;
  ASSERT_TRUE(opened.Open(in)) << opened.book.LastErrorText();
  // The sheet the chain names goes before anything reads it.
  ASSERT_EQ(opened.book.DeleteSheets(1, 1), 1);
  EXPECT_TRUE(opened.book.IsCalcChainPending());
  CXlsxCalcChain* chain = opened.book.GetCalcChain();
  ASSERT_NE(chain, nullptr);
  EXPECT_FALSE(opened.book.IsCalcChainPending());
  ASSERT_NE(chain->GetModel(), nullptr);
  EXPECT_EQ(chain->GetModel()->GetItemCount(), 8);
  EXPECT_EQ(opened.book.GetCalcChain(), chain);
  // The entries of the deleted sheet (and those of no sheet) go at save.
  const std::string out = dir.File("out.xlsx");
  ASSERT_TRUE(opened.SaveTo(out));
  EXPECT_EQ(cf::test::CanonicalOf(PartOf(out, "xl/calcChain.xml")),
            cf::test::CanonicalOf(Chain("<c r=\"A1\" i=\"1\"/><c r=\"B1\" l=\"1\"/><c r=\"A3\"/><c r=\"C3\" i=\"3\"/>")));
}

// A chain the model cannot read refuses the book when it opens, as the
// shape of the part tells without reading it; one that is no XML is kept
// as its bytes.
TEST(CalcChainLazy, ADamagedChainFailsAtOpenOrIsKeptAsItsBytes) {
  cf::test::ScratchDir dir;
  {
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<x>";
    for (int i = 0; i < 300; ++i) deep += "</x>";
    const std::string in = dir.File("deep.xlsx");
    ASSERT_TRUE(WriteChainBook(in, Chain("<c r=\"A1\" i=\"1\"/>" + deep)));
    cf::test::OpenedBook opened;
    EXPECT_FALSE(opened.Open(in));
    EXPECT_EQ(std::string(opened.book.LastErrorText()), "elements nested deeper than 256 levels in xl/calcChain.xml");
    EXPECT_EQ(opened.book.GetCalcChain(), nullptr);
  }
  {
    const std::string broken = "<calcChain xmlns=\"" + std::string(cf::test::kMainNs) + "\"><c r=\"A1\" i=\"1\"";
    const std::string in = dir.File("broken.xlsx");
    ASSERT_TRUE(WriteChainBook(in, broken));
    cf::test::OpenedBook opened;
    ASSERT_TRUE(opened.Open(in)) << opened.book.LastErrorText();
    EXPECT_FALSE(opened.book.IsCalcChainPending());
    EXPECT_EQ(opened.book.GetCalcChain(), nullptr);
    ASSERT_EQ(opened.Sheet("One")->PutValue(4, 4, Number(1)), 1);
    const std::string out = dir.File("out.xlsx");
    ASSERT_TRUE(opened.SaveTo(out));
    EXPECT_EQ(PartOf(out, "xl/calcChain.xml"), broken);
  }
}

size_t Count(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

// A chain part that is not XML, and formulas that change: the chain written
// takes the broken part's place (its name, its relationship, its Override),
// so that the book holds one chain and no broken part.
TEST(CalcChainLazy, AChainWrittenOverABrokenChainTakesItsPlace) {
  cf::test::ScratchDir dir;
  const std::string broken = "<calcChain xmlns=\"" + std::string(cf::test::kMainNs) + "\"><c r=\"A1\" i=\"1\"";
  const std::string in = dir.File("broken.xlsx");
  ASSERT_TRUE(WriteChainBook(in, broken));
  for (const bool text : {false, true}) {
    SCOPED_TRACE(text ? "text" : "DOM");
    const std::string out = dir.File(text ? "text.xlsx" : "dom.xlsx");
    CXlsxZip zip;
    if (text) zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
    CXlsxBookData book;
    ASSERT_TRUE(zip.Open(cf::U16(in)) && book.Load(zip)) << book.LastErrorText();
    ASSERT_TRUE(Put(book, "Two", 3, 0, FormulaValue(u"A1*3")));
    ASSERT_TRUE(book.Save()) << book.LastErrorText();
    ASSERT_TRUE(zip.Save(cf::U16(out)));
    // Every formula cell of the book, as a chain made anew lists them.
    EXPECT_EQ(cf::test::CanonicalOf(PartOf(out, "xl/calcChain.xml")),
              cf::test::CanonicalOf(Chain("<c r=\"A1\" i=\"1\"/><c r=\"B1\"/><c r=\"A3\"/><c r=\"A1\" i=\"2\"/>"
                                          "<c r=\"D1\"/><c r=\"A2\"/><c r=\"C3\" i=\"3\"/>")));
    EXPECT_EQ(PartOf(out, "xl/sharedCalcs.xml"), "<missing>");
    const std::string rels = PartOf(out, "xl/_rels/workbook.xml.rels");
    EXPECT_EQ(Count(rels, "/calcChain\""), 1u) << rels;
    EXPECT_NE(rels.find("Id=\"rId4\""), std::string::npos) << rels;
    EXPECT_EQ(Count(PartOf(out, "[Content_Types].xml"), "calcChain+xml"), 1u);
    std::string output;
    EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &output)) << output;
  }
}

// The entries of a chain model, one line each: r, i (- when null), the
// key, the position and whether it is removed.
std::string Describe(const CT_calcChain& chain) {
  std::string lines;
  for (int i = 0; i < chain.GetItemCount(); ++i) {
    const C2_c& c = *chain.GetItem(i);
    lines += cf::U8(c.m_r.View()) + " i=" + (c.m_i.IsNull() ? std::string("-") : cf::U8(c.m_i.View())) +
             " key=" + std::to_string(c.GetSheetId()) + "/" + std::to_string(c.GetRow()) + "/" +
             std::to_string(c.GetColumn()) + " at=" + std::to_string(c.GetPosition()) +
             (c.IsRemoved() ? " removed" : "") + " attributes=" + std::to_string(c.GetAttributeCount()) + "\n";
  }
  return lines;
}

// The chain of a book file read as the save reads it: from its text when
// `streamed`, else through the DOM with its index built.
struct ChainRead {
  CXlsxZip zip;
  CXlsxCalcChain chain;
  bool Read(const std::string& path, bool streamed) {
    if (!zip.Open(cf::U16(path))) return false;
    CXmlsEntry* part = zip.FindEntry(nullptr, u"xl/calcChain.xml");
    if (!part) return false;
    chain.Hold(part, nullptr);
    if (!chain.Read(streamed) || !chain.GetModel()) return false;
    chain.GetModel()->BuildIndex();
    return true;
  }
};

struct TextCase {
  const char* name;
  std::string chain;
  size_t kept;  // entries the read from the text keeps as keys; 0: read through the DOM
};

const std::string kPrefixed = "<x:calcChain xmlns:x=\"" + std::string(cf::test::kMainNs) + "\">";

std::vector<TextCase> TextCases() {
  return {
      {"entries of both kinds", kChain, 7},
      {"a prefixed root",
       kPrefixed + "<x:c r=\"A2\" i=\"2\"/><x:c r=\"A1\"/><x:c r=\"A1\" i=\"1\"/><x:c r=\"B1\"/><x:c r=\"A3\"/>"
                   "</x:calcChain>",
       5},
      {"entries without the root's prefix", kPrefixed + "<c r=\"A1\" i=\"1\"/><x:c r=\"B1\"/></x:calcChain>", 0},
      {"a declaration, a byte-order mark and space between entries",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n" +
           Chain("\r\n  <c r=\"A1\" i=\"1\"/>\n  <c r=\"B1\"/>\t<c r=\"A1\" i=\"2\"/>\n"),
       3},
      {"a root with attributes of its own",
       "<calcChain xmlns=\"" + std::string(cf::test::kMainNs) +
           "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"x\">"
           "<c r=\"A1\" i=\"1\"/><c r=\"B1\"/></calcChain>",
       2},
      {"entries in other forms",
       Chain("<c r=\"$A$1\" i=\"1\"/><c r=\"b1\"/><c r=\"A01\"/><c r=\"A3\" i=\"01\"/><c i=\"2\" r=\"A1\"/>"
             "<c r=\"A2\" i=\"0\"/><c r=\"A&#49;\" i=\"3\"/><c r=\"C3\" a=\"1\"/><c r=\"B1\" i=\"1\"/>"
             "<c r=\" A3\"/><c r=\"A3\" i=\"1\" s=\"1\"/><c r=\"A1\" i=\"2\"/>"),
       2},
      {"a comment between entries", Chain("<c r=\"A1\" i=\"1\"/><!-- x --><c r=\"B1\"/>"), 0},
      {"another child", Chain("<c r=\"A1\" i=\"1\"/><extLst/><c r=\"B1\"/>"), 0},
      {"an entry with content", Chain("<c r=\"A1\" i=\"1\"><x/></c><c r=\"B1\"/>"), 0},
      {"preserved space", "<calcChain xml:space=\"preserve\" xmlns=\"" + std::string(cf::test::kMainNs) +
                              "\"> <c r=\"A1\" i=\"1\"/> <c r=\"B1\"/> </calcChain>",
       0},
      {"text between entries", Chain("<c r=\"A1\" i=\"1\"/>x<c r=\"B1\"/>"), 0},
      {"no entry", Chain("\n"), 0},
  };
}

// A save as text reads the chain from its text, keeping the entries in the
// form the chain writes as keys; every file it writes is the one a chain
// read through the DOM gives, and the entries a caller asks for afterwards
// are those too.
class ChainText : public testing::TestWithParam<TextCase> {};

TEST_P(ChainText, ASaveAsTextReadsItAsTheDomDoes) {
  const TextCase& t = GetParam();
  cf::test::ScratchDir dir;
  const std::string source = dir.File("source.xlsx");
  ASSERT_TRUE(WriteChainBook(source));
  SourcePath() = source;
  const std::string in = dir.File("in.xlsx");
  ASSERT_TRUE(WriteChainBook(in, t.chain));
  {
    // Read from the text and made into objects, the model is the DOM's.
    ChainRead streamed, dom;
    ASSERT_TRUE(streamed.Read(in, true));
    ASSERT_TRUE(dom.Read(in, false));
    EXPECT_EQ(streamed.chain.GetModel()->GetKeptCount(), t.kept);
    EXPECT_EQ(streamed.chain.GetModel()->GetEntryCount(), dom.chain.GetModel()->GetEntryCount());
    streamed.chain.GetModel()->MakeEntryObjects();
    EXPECT_EQ(streamed.chain.GetModel()->GetKeptCount(), 0u);
    EXPECT_EQ(Describe(*streamed.chain.GetModel()), Describe(*dom.chain.GetModel()));
  }
  for (const Edit& edit : Edits()) {
    SCOPED_TRACE(edit.name);
    const std::string early = dir.File("early.xlsx");
    const std::string late = dir.File("late.xlsx");
    bool pending = false;
    ASSERT_TRUE(OpenEditSave(in, early, true, true, edit, pending));
    ASSERT_TRUE(OpenEditSave(in, late, true, false, edit, pending));
    EXPECT_EQ(cf::test::DifferingParts(early, late), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Chains, ChainText, testing::ValuesIn(TextCases()),
                         [](const testing::TestParamInfo<TextCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

// A chain of many entries in other forms is read through its DOM, which
// reads them faster at once than one by one.
TEST(CalcChainLazy, ManyEntriesInOtherFormsAreLeftToTheDom) {
  cf::test::ScratchDir dir;
  std::string entries = "<c r=\"A1\" i=\"1\"/>";
  for (int i = 0; i < 5000; ++i) entries += "<c r=\"B1\" l=\"1\"/>";
  const std::string in = dir.File("in.xlsx");
  ASSERT_TRUE(WriteChainBook(in, Chain(entries)));
  ChainRead streamed;
  ASSERT_TRUE(streamed.Read(in, true));
  EXPECT_EQ(streamed.chain.GetModel()->GetKeptCount(), 0u);
  EXPECT_EQ(streamed.chain.GetModel()->GetItemCount(), 5001);
}

// After a save that read the chain from its text, a caller gets the entries
// as the save left them, as after a save that read it through the DOM.
TEST(CalcChainLazy, ACallerAfterASaveAsTextGetsTheEntriesAsWritten) {
  cf::test::ScratchDir dir;
  const std::string in = dir.File("in.xlsx");
  ASSERT_TRUE(WriteChainBook(in));
  const std::vector<std::function<bool(CXlsxBookData&)>> edits = {
      [](CXlsxBookData& b) { return Put(b, "Two", 3, 0, FormulaValue(u"A1*3")); },
      [](CXlsxBookData& b) { return b.DeleteSheets(1, 1) == 1; },
  };
  for (size_t e = 0; e < edits.size(); ++e) {
    SCOPED_TRACE(e);
    std::string described[2];
    for (const bool early : {true, false}) {
      CXlsxZip zip;
      zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
      CXlsxBookData book;
      ASSERT_TRUE(zip.Open(cf::U16(in)) && book.Load(zip)) << book.LastErrorText();
      if (early) ASSERT_NE(book.GetCalcChain(), nullptr);
      ASSERT_TRUE(edits[e](book));
      ASSERT_TRUE(book.Save()) << book.LastErrorText();
      CXlsxCalcChain* chain = book.GetCalcChain();
      ASSERT_NE(chain, nullptr);
      ASSERT_NE(chain->GetModel(), nullptr);
      EXPECT_EQ(chain->GetModel()->GetKeptCount(), 0u);
      described[early ? 0 : 1] = Describe(*chain->GetModel());
      // A second save after another formula writes the same, too.
      ASSERT_TRUE(Put(book, "One", 7, 7, FormulaValue(u"1")));
      ASSERT_TRUE(book.Save()) << book.LastErrorText();
      const std::string out = dir.File(early ? "early.xlsx" : "late.xlsx");
      ASSERT_TRUE(zip.Save(cf::U16(out)));
    }
    EXPECT_EQ(described[1], described[0]);
    EXPECT_EQ(cf::test::DifferingParts(dir.File("early.xlsx"), dir.File("late.xlsx")), std::vector<std::string>{});
  }
}

}  // namespace
