// The calculation chain: sheets carried to entries without i, entries added
// and removed through the index, the write-back in index order with i where
// the sheet changes, stale entries dropped at save, an empty chain removed
// with its Override and relationship, and every corpus chain left as read.
#include "model/workbook/calc_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/package.h"
#include "model/formula/formula_index.h"
#include "model/workbook/content_types.h"
#include "model/workbook/part_names.h"
#include "model/workbook/relationships.h"
#include "model/workbook/workbook_part.h"
#include "model/worksheet/sheet_data.h"
#include "model/worksheet/worksheet_elements.h"
#include "platform/win/text.h"
#include "tests/model/workbook/book_test_support.h"
#include "tests/model/workbook/element_test_support.h"
#include "tests/support/test_support.h"

namespace {

using cf::test::AddPart;
using cf::test::CanonicalOf;
using cf::test::Serialized;

// Builds small calculation chain parts in memory, changes them through the chain model and
// compares the serialized XML with the expected chain. ChainPart and AddPart supply the input, and
// a holder opens the part and gives the model to edit. Edits go through an index that the first
// SetCell or a save step builds, so entry counts and carried sheet ids mean nothing before that.
// SaveOrRemove also needs an ICalcChainCells that says which cells still hold formulas:
// FormulaCells answers from a fixed set, BookCells from the worksheets of a real book. The later
// tests run on corpus files and on a generated book of 100,000 formulas.
constexpr char kNs[] = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

std::string Chain(const std::string& entries) { return "<calcChain " + std::string(kNs) + ">" + entries + "</calcChain>"; }

// Cells that hold formulas, by sheet id, column and row.
class FormulaCells : public ICalcChainCells {
 public:
  // Tuples are (sheet, column, row) with zero-based column and row, so {1, 1, 1} is B2 of sheet 1.
  // SetCell takes the same three numbers as column, row, sheet.
  std::set<std::tuple<int32_t, int32_t, int32_t>> cells;
  bool IsFormulaCell(int32_t sheetId, int32_t col, int32_t row) const override {
    return cells.count({sheetId, col, row}) != 0;
  }
};

// Keeps a package, its chain part and the opened model together for one test. The zip is declared
// before the holder, so it is destroyed after it and the part outlives the holder that points to
// it.
struct ChainPart {
  CXlsxZip zip;
  CXmlsEntry* part = nullptr;
  CXlsxCalcChain holder;
  CT_calcChain* chain = nullptr;

  // chain stays null when the part can't be added or opened. A constructor can't use a fatal
  // assertion, so each test checks chain before its first use.
  explicit ChainPart(const std::string& xml) {
    part = AddPart(zip, "xl/calcChain.xml", xml);
    if (part && holder.Open(part, nullptr)) chain = holder.GetModel();
  }
};

// Follows one chain from reading to writing: B2 has no i and takes sheet 1 from the A1 before it,
// while the last A1 starts sheet 2.
TEST(CalcChain, EntriesWithoutSheetBelongToTheOneBefore) {
  ChainPart p(Chain("<c r=\"A1\" i=\"1\"/><c r=\"B2\"/><c r=\"A1\" i=\"2\"/>"));
  ASSERT_NE(p.chain, nullptr);
  EXPECT_EQ(p.chain->GetItem(1)->GetSheetId(), 0);  // not resolved while reading
  EXPECT_EQ(p.chain->GetEntryCount(), -1);
  // The call is refused with -1, yet it has a lasting effect: the index now exists, B2 has sheet
  // id 1 and the entry count goes from -1 to 3.
  EXPECT_EQ(p.chain->SetCell(0, 0, 0, 0, nullptr), -1);  // sheet id 0: only builds the index
  EXPECT_EQ(p.chain->GetItem(1)->GetSheetId(), 1);
  EXPECT_EQ(p.chain->GetItem(1)->GetRow(), 1);
  EXPECT_EQ(p.chain->GetItem(1)->GetColumn(), 1);
  EXPECT_EQ(p.chain->GetEntryCount(), 3);
  // Filling in carried sheet ids is not a change to the chain, so a book that is only looked up in
  // is not rewritten.
  EXPECT_FALSE(p.chain->IsDirty());

  // Added: written in sheet, row, column order, i where the sheet changes.
  EXPECT_EQ(p.chain->SetCell(2, 0, 1, 0, nullptr), 3);
  // C1 takes index 3, after the three entries read. Save then moves it to second place, because
  // row 0 comes before the row 1 of B2, so an index from SetCell is not the written position.
  EXPECT_EQ(p.chain->SetCell(2, 0, 1, 0, nullptr), 3);  // twice: the same entry
  ASSERT_EQ(p.holder.Save(), 1);
  EXPECT_EQ(CanonicalOf(Serialized(*p.part)),
            CanonicalOf(Chain("<c r=\"A1\" i=\"1\"/><c r=\"C1\"/><c r=\"B2\"/><c r=\"A1\" i=\"2\"/>")));
}

TEST(CalcChain, AddingAnExistingCellChangesNothing) {
  ChainPart p(Chain("<c r=\"A1\" i=\"1\"/><c r=\"B2\" i=\"1\" s=\"1\" l=\"1\"/>"));
  ASSERT_NE(p.chain, nullptr);
  // Column 1, row 1 of sheet 1 is B2, already at index 1. The existing index comes back and the
  // chain stays clean.
  EXPECT_EQ(p.chain->SetCell(1, 1, 1, 0, nullptr), 1);
  EXPECT_FALSE(p.chain->IsDirty());
  // Save returns 1 with nothing to write, so 1 means success and not that the part changed.
  // IsModified is what tells the two apart.
  ASSERT_EQ(p.holder.Save(), 1);
  EXPECT_FALSE(p.part->GetDocument().IsModified());
  // Rewritten, the second i goes (same sheet); s and l stay.
  p.chain->SetDirty();
  ASSERT_EQ(p.holder.Save(), 1);
  EXPECT_EQ(CanonicalOf(Serialized(*p.part)), CanonicalOf(Chain("<c r=\"A1\" i=\"1\"/><c r=\"B2\" s=\"1\" l=\"1\"/>")));
}

// The fourth argument of SetCell chooses the action: 0 finds or adds an entry, 1 removes it. A
// removal returns -1 whether or not the entry was there.
TEST(CalcChain, RemovingEntries) {
  ChainPart p(Chain("<c r=\"A1\" i=\"1\"/><c r=\"B2\"/><c r=\"A1\" i=\"2\" a=\"1\"/><c r=\"C3\" t=\"1\"/>"));
  ASSERT_NE(p.chain, nullptr);
  CT_c cell;
  // Passing a cell for an entry that exists attaches the cell to it without adding an entry.
  EXPECT_EQ(p.chain->SetCell(1, 1, 1, 0, &cell), 1);
  EXPECT_EQ(p.chain->GetItem(1)->GetCell(), &cell);
  EXPECT_EQ(p.chain->SetCell(1, 1, 1, 1, nullptr), -1);
  EXPECT_EQ(p.chain->GetItem(1)->GetCell(), nullptr);  // a removed entry holds no cell
  EXPECT_EQ(p.chain->GetItem(1)->GetPosition(), -1);
  EXPECT_TRUE(p.chain->IsDirty());
  EXPECT_EQ(p.chain->SetCell(1, 1, 1, 1, nullptr), -1);  // again
  EXPECT_EQ(p.chain->SetCell(5, 5, 1, 1, nullptr), -1);  // never there
  // A negative sheet id is refused even when adding, so the counts below are not affected.
  EXPECT_EQ(p.chain->SetCell(0, 0, -3, 0, nullptr), -1);
  // Removal only marks the item: three live entries, but four items in the list. Code that walks
  // GetItemCount before a save must expect items whose position is -1.
  EXPECT_EQ(p.chain->GetEntryCount(), 3);
  EXPECT_EQ(p.chain->GetItemCount(), 4);  // until written
  ASSERT_EQ(p.holder.Save(), 1);
  // The write also drops the removed item from the list. The three left fill indexes 0 to 2, so
  // indexes kept from before a save can't be used after it, and B2 comes back below at 3.
  EXPECT_EQ(p.chain->GetItemCount(), 3);
  EXPECT_EQ(CanonicalOf(Serialized(*p.part)),
            CanonicalOf(Chain("<c r=\"A1\" i=\"1\"/><c r=\"A1\" i=\"2\" a=\"1\"/><c r=\"C3\" t=\"1\"/>")));
  // Added back after the write, it is a new entry.
  EXPECT_EQ(p.chain->SetCell(1, 1, 1, 0, nullptr), 3);
}

// Runs two saves on one holder: the first drops one stale entry and keeps the part, the second
// finds no formula at all and removes the part with everything that refers to it.
TEST(CalcChain, StaleEntriesAreDroppedAtSave) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "xl/calcChain.xml", Chain("<c r=\"A1\" i=\"1\"/><c r=\"B2\"/><c r=\"A1\" i=\"7\"/>"));
  CXmlsEntry* typesPart = AddPart(zip, "[Content_Types].xml",
                                  "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                  "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"x\"/></Types>");
  ASSERT_NE(part, nullptr);
  ASSERT_NE(typesPart, nullptr);
  CT_Types types(typesPart->GetRoot(), nullptr);
  CT_Relationships rels;
  CT_Relationship* rel = rels.AddRelationship(u"calcChain", u"calcChain.xml");
  CXlsxCalcChain holder;
  // The holder is given the relationship here so that a later removal can take it out of rels.
  ASSERT_EQ(holder.Open(part, rel), 1);
  FormulaCells cells;
  cells.cells = {{1, 0, 0}, {1, 1, 1}};  // sheet 7 is gone
  // A1 of sheet 7 is not in the set and goes. B2 stays because its carried sheet is 1, which shows
  // that sheets are resolved before entries are checked.
  ASSERT_EQ(holder.SaveOrRemove(cells, zip, types, rels), 1);
  EXPECT_EQ(CanonicalOf(Serialized(*part)), CanonicalOf(Chain("<c r=\"A1\" i=\"1\"/><c r=\"B2\"/>")));
  EXPECT_EQ(holder.GetRelationship(), rel);

  // The last formula went: the chain goes, with its Override and relationship.
  cells.cells.clear();
  // Both remaining entries are stale now. From here the checks ask zip, types and rels instead of
  // using part and rel, which have been taken out of them.
  ASSERT_EQ(holder.SaveOrRemove(cells, zip, types, rels), 1);
  EXPECT_EQ(zip.FindEntry(nullptr, u"xl/calcChain.xml"), nullptr);
  EXPECT_EQ(types.FindOverride(u"/xl/calcChain.xml"), nullptr);
  EXPECT_EQ(rels.GetRelationshipCount(), 0);
  EXPECT_EQ(holder.GetRelationship(), nullptr);
  EXPECT_EQ(holder.GetPart(), nullptr);
  EXPECT_EQ(holder.GetModel(), nullptr);
  // With no part open the call still succeeds, so a caller can save repeatedly without asking
  // whether a chain exists.
  EXPECT_EQ(holder.SaveOrRemove(cells, zip, types, rels), 1);  // nothing left to do
}

// Here the chain has no entries from the start, so nothing becomes stale. Removal must depend on
// the chain being empty and not on entries having been dropped by this save.
TEST(CalcChain, TemplateWithEmptyChainLosesIt) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "xl/calcChain.xml", Chain(""));
  CT_Types types;
  types.AddOverrideBySuffix(u"/xl/calcChain.xml", u".spreadsheetml.calcChain+xml");
  CT_Relationships rels;
  CXlsxCalcChain holder;
  ASSERT_EQ(holder.Open(part, rels.AddRelationship(u"calcChain", u"calcChain.xml")), 1);
  FormulaCells none;
  ASSERT_EQ(holder.SaveOrRemove(none, zip, types, rels), 1);
  // The chain was the only part, the only Override and the only relationship, so all three counts
  // must reach 0.
  EXPECT_EQ(zip.GetCount(), 0u);
  EXPECT_EQ(types.GetOverrideCount(), 0);
  EXPECT_EQ(rels.GetRelationshipCount(), 0);
}

// The formula cells of a real book, read from its worksheets: cells with
// a formula, and the cells an array formula covers.
class BookCells : public ICalcChainCells {
 public:
  // Goes from the workbook's sheet list through its relationships to each worksheet part. Fails
  // only when the workbook part, its relationships or the sheet list is missing; a sheet whose
  // relationship or part can't be found is skipped, and its cells then count as having no formula.
  bool Load(const CXlsxZip& zip) {
    const CXmlsEntry* wbPart = zip.FindEntry(nullptr, u"xl/workbook.xml");
    const CXmlsEntry* relsPart = zip.FindEntry(nullptr, u"xl/_rels/workbook.xml.rels");
    if (!wbPart || !relsPart) return false;
    CT_workbook wb(wbPart->GetRoot(), nullptr);
    CT_Relationships rels(relsPart->GetRoot(), nullptr);
    if (!wb.m_sheets) return false;
    for (int i = 0; i < wb.m_sheets->GetSheetCount(); ++i) {
      const CT_sheet* sheet = wb.m_sheets->GetSheet(i);
      const CT_Relationship* rel = rels.FindById(sheet->m_rid.View());
      if (!rel) continue;
      // Targets are relative to the part that owns the relationships, so the workbook's name is
      // passed as the base.
      const CXmlsEntry* part = CT_Relationships::FindTargetPart(*rel, CInternalFileName(u"xl/workbook.xml"), zip);
      // The key is the sheetId attribute, the number that i holds in the chain, and not the
      // position of the sheet in the list.
      if (part) m_sheets[sheet->GetSheetId()] = std::make_unique<CT_worksheet>(part->GetRoot(), nullptr, nullptr);
    }
    return true;
  }
  bool IsFormulaCell(int32_t sheetId, int32_t col, int32_t row) const override {
    const auto it = m_sheets.find(sheetId);
    if (it == m_sheets.end() || !it->second->m_sheetData) return false;
    const CT_sheetData& data = *it->second->m_sheetData;
    // The cell's own formula settles most lookups. Otherwise the whole sheet is scanned for an
    // array formula over the cell: with one in A1 covering A1:A3, A2 has no formula of its own,
    // but row 1 lies between 0 and 2, so it counts.
    if (const CT_c* c = data.GetCell(col, row); c && c->m_formula) return true;
    for (int r = 0; r < data.GetRowCount(); ++r) {
      const CT_row* rowElement = data.GetRowAt(r);
      for (int k = 0; k < rowElement->GetCellCount(); ++k) {
        const CT_c* c = rowElement->GetCellAt(k);
        int32_t c1, r1, c2, r2;
        // GetGroupRange must come before the comparisons, as it fills the four bounds, which are
        // uninitialized until then. When it fails, the && chain stops before reading them.
        if (c->m_formula && c->m_formula->IsArray() && c->m_formula->GetGroupRange(c1, r1, c2, r2) && col >= c1 &&
            col <= c2 && row >= r1 && row <= r2)
          return true;
      }
    }
    return false;
  }

 private:
  std::map<int32_t, std::unique_ptr<CT_worksheet>> m_sheets;
};

// Every entry of a chain as written: its sheet (carried), reference and
// other attributes, in document order.
std::vector<std::string> Entries(const cf::xml::Node& root) {
  std::vector<std::string> out;
  // Carries the last i seen from one element to the next. Entries before the first i are listed
  // under sheet 0.
  std::u16string sheet = u"0";
  for (const cf::xml::Node& c : root.Children()) {
    if (c.Type() != cf::xml::NODE_ELEMENT) continue;
    std::string entry;
    for (const cf::xml::Node& a : c.Attributes()) {
      if (a.Name() == u"i") {
        sheet = a.Value();
      } else {
        entry += " " + cf::U8(a.Name()) + "=" + cf::U8(a.Value());
      }
    }
    // The sheet is put in front after all attributes are read, so the place of i among them
    // doesn't matter. B2 with l="1" after an entry of sheet 1 becomes "1 r=B2 l=1", with or
    // without its own i, so a rewrite that drops repeated i values compares equal.
    out.push_back(cf::U8(sheet) + entry);
  }
  return out;
}

TEST(CalcChain, EveryCorpusChainComesBackAsRead) {
  CF_REQUIRE_SHARED();
  int chains = 0;
  for (const std::string& file : cf::test::CorpusFiles("excel")) {
    SCOPED_TRACE(file);
    CXlsxZip zip;
    ASSERT_EQ(zip.Open(cf::U16(file)), 1);
    CXmlsEntry* part = zip.FindEntry(nullptr, u"xl/calcChain.xml");
    if (!part) continue;
    ++chains;
    // Taken as strings before the holder opens the part, since the later save rewrites the same
    // document.
    const std::vector<std::string> original = Entries(part->GetRoot());
    BookCells cells;
    ASSERT_TRUE(cells.Load(zip));
    CT_Types types;
    CT_Relationships rels;
    CXlsxCalcChain holder;
    // No relationship is passed, and types and rels are empty. That is enough here because these
    // chains are expected to stay.
    ASSERT_EQ(holder.Open(part, nullptr), 1);
    // Every entry names a formula cell: nothing is dropped or rewritten.
    ASSERT_EQ(holder.SaveOrRemove(cells, zip, types, rels), 1);
    EXPECT_FALSE(part->GetDocument().IsModified());
    // Equal counts also show that no two entries were merged when the index was built.
    ASSERT_EQ(holder.GetModel()->GetEntryCount(), static_cast<int>(original.size()));
    // Rewritten, it holds the same entries in sheet, row and column order.
    holder.GetModel()->SetDirty();
    ASSERT_EQ(holder.Save(), 1);
    std::vector<std::string> sorted = original;
    std::vector<std::string> written = Entries(part->GetRoot());
    // Both lists are sorted as text, where A10 comes before A2. This compares which entries exist
    // and how often, but not the order they were written in.
    std::sort(sorted.begin(), sorted.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, sorted);
  }
  // Without a minimum, a corpus with no chains would pass without checking anything.
  EXPECT_GE(chains, 10);
}

TEST(CalcChain, CreatedInABookWithFormulas) {
  CF_REQUIRE_SHARED();
  CXlsxZip zip;
  ASSERT_EQ(zip.Open(cf::U16(cf::test::SharedDir() + "/corpus/excel/optimize03.xlsx")), 1);
  CXmlsEntry* typesPart = zip.FindEntry(nullptr, u"[Content_Types].xml");
  CXmlsEntry* relsPart = zip.FindEntry(nullptr, u"xl/_rels/workbook.xml.rels");
  ASSERT_NE(typesPart, nullptr);
  ASSERT_NE(relsPart, nullptr);
  CT_Types types(typesPart->GetRoot(), nullptr);
  CT_Relationships rels(relsPart->GetRoot(), nullptr);
  CXlsxCalcChain holder;
  // Create adds the part, its Override and its relationship together. The target sharedCalcs.xml
  // is relative to the workbook, which makes the part xl/sharedCalcs.xml.
  ASSERT_EQ(holder.Create(zip, types, rels), 1);
  ASSERT_NE(holder.GetModel(), nullptr);
  ASSERT_NE(holder.GetRelationship(), nullptr);
  EXPECT_EQ(holder.GetRelationship()->GetTarget(), u"sharedCalcs.xml");
  EXPECT_EQ(types.GetContentType(u"/xl/sharedCalcs.xml"),
            u"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml");
  // Index 0 shows that the created chain starts empty. The entry survives SaveOrRemove below only
  // because the book really has a formula in that cell; otherwise the chain would be empty and
  // removed.
  EXPECT_EQ(holder.GetModel()->SetCell(1, 7, 1, 0, nullptr), 0);  // B8 of Sheet1
  BookCells cells;
  ASSERT_TRUE(cells.Load(zip));
  ASSERT_EQ(holder.SaveOrRemove(cells, zip, types, rels), 1);
  // The new Override and relationship exist only in the two models so far. They must be written to
  // their parts before the zip is saved, or the saved package would hold a chain that nothing
  // refers to.
  ASSERT_EQ(types.SetElementData(typesPart, typesPart->GetRoot()), 1);
  ASSERT_EQ(rels.SetElementData(relsPart, relsPart->GetRoot()), 1);
  EXPECT_EQ(CanonicalOf(Serialized(*holder.GetPart())), CanonicalOf(Chain("<c r=\"B8\" i=\"1\"/>")));
  cf::test::ScratchDir dir;
  const std::string saved = dir.File("chain.xlsx");
  ASSERT_EQ(zip.Save(cf::U16(saved)), 1);
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({saved}, true, &output)) << output;
}

// The formula cells of a book at save come into the chain without an entry
// object each: written through the text writer or the DOM, the chain holds
// what one SetCell per cell gives.
TEST(CalcChain, FormulaCellsAddedAtSaveAsSetCellAddsThem) {
  const std::string read = Chain(
      "<c r=\"C3\" i=\"1\" l=\"1\"/><c r=\"B2\"/><c r=\"A1\" i=\"3\"/><c r=\"Z9\" i=\"3\"/>");
  CFormulaIndex formulas;
  FormulaCells cells;
  for (const auto& [sheet, col, row] : std::vector<std::tuple<int32_t, int32_t, int32_t>>{
           {1, 0, 0}, {1, 2, 2}, {1, 3, 2}, {1, 0, 8}, {2, 1, 0}, {2, 1, 1}, {3, 0, 0}, {3, 16383, 1048575}}) {
    // Both collections get the same eight cells: formulas says what to add, cells says what is
    // stale. The last one, column 16383 and row 1048575, is XFD1048576, the far corner of a sheet.
    formulas.Add(sheet, col, row, 0);
    cells.cells.insert({sheet, col, row});
  }
  // B2 and Z9 hold no formula any more: they go.
  const std::string expected = Chain(
      "<c r=\"A1\" i=\"1\"/><c r=\"C3\" l=\"1\"/><c r=\"D3\"/><c r=\"A9\"/><c r=\"B1\" i=\"2\"/>"
      "<c r=\"B2\"/><c r=\"A1\" i=\"3\"/><c r=\"XFD1048576\"/>");

  ChainPart bySetCell(read);
  ASSERT_NE(bySetCell.chain, nullptr);
  for (int32_t sheet : formulas.SheetIds()) {
    for (const CFormulaIndex::Position& at : formulas.Cells(sheet)) bySetCell.chain->SetCell(at.col, at.row, sheet, 0, nullptr);
  }
  // The two dropped are B2 of sheet 1 and Z9 of sheet 3. B2 of sheet 2 does hold a formula and
  // stays, so a match needs the sheet as well as the reference.
  EXPECT_EQ(bySetCell.chain->DropStaleEntries(cells), 2);
  ASSERT_EQ(bySetCell.holder.Save(), 1);
  EXPECT_EQ(CanonicalOf(Serialized(*bySetCell.part)), CanonicalOf(expected));

  for (const bool text : {false, true}) {
    SCOPED_TRACE(text ? "text" : "DOM");
    // Each pass starts from a fresh part, because the edits and the save change the one they work
    // on.
    ChainPart added(read);
    ASSERT_NE(added.chain, nullptr);
    // Of the eight formula cells, C3 of sheet 1 and A1 of sheet 3 are in the chain already, which
    // leaves six to add.
    EXPECT_EQ(added.chain->AddFormulaCells(formulas), 6u);  // A1, C3 and A1 of sheet 3 have entries
    EXPECT_EQ(added.chain->DropStaleEntries(cells), 2);
    // Four entries read, plus six added, less two stale, gives eight.
    EXPECT_EQ(added.chain->GetEntryCount(), 8);
    std::string written;
    if (text) {
      // This way out fills a string, while the DOM way changes the part's document, which is then
      // serialized. Both must sort, drop and carry sheets alike.
      ASSERT_EQ(added.chain->WriteXmlText(added.part->GetParser(), written), 1);
    } else {
      ASSERT_EQ(added.holder.Save(), 1);
      written = Serialized(*added.part);
    }
    EXPECT_EQ(CanonicalOf(written), CanonicalOf(expected));
  }
}

TEST(CalcChain, NoCellToAddLeavesTheChainAsRead) {
  ChainPart p(Chain("<c r=\"A1\" i=\"1\"/><c r=\"B2\"/>"));
  ASSERT_NE(p.chain, nullptr);
  CFormulaIndex formulas;
  // This is B2 of sheet 1, whose entry has no i. It is recognized only if carried sheets are
  // resolved before cells are added; otherwise B2 would be added twice.
  formulas.Add(1, 1, 1, 0);
  EXPECT_EQ(p.chain->AddFormulaCells(formulas), 0u);
  EXPECT_FALSE(p.chain->IsDirty());
  ASSERT_EQ(p.holder.Save(), 1);
  EXPECT_FALSE(p.part->GetDocument().IsModified());
}

// A book of 100k formulas saved as the engine saves it (the chain streamed
// at save): the chain one SetCell per formula cell gives, entry for entry.
TEST(CalcChain, ABookOfManyFormulasWritesTheChainOfItsCells) {
  cf::test::ScratchDir dir;
  const std::string source = dir.File("in.xlsx");
  ASSERT_TRUE(cf::test::WriteBook(source, {{"One", cf::test::WorksheetXml("")}, {"Two", cf::test::WorksheetXml("")}}));
  constexpr int32_t kRows = 5000;
  cf::test::OpenedBook opened;
  ASSERT_TRUE(opened.Open(source)) << opened.book.LastErrorText();
  ChainPart expected(Chain(""));
  ASSERT_NE(expected.chain, nullptr);
  // The second sheet is filled first, so neither chain can come out in order merely because cells
  // arrived in order.
  for (const char* name : {"Two", "One"}) {
    CXlsxSheetData* sheet = opened.Sheet(name);
    ASSERT_NE(sheet, nullptr);
    for (int32_t row = 0; row < kRows; ++row) {
      const std::u16string formula = u"A" + cf::U16(std::to_string(row + 1)) + u"*2";
      for (int32_t col = 0; col < 10; ++col) {
        CellValueRecord r;
        r.type = CellValueRecord::kFormulaNumber;
        r.text = formula;
        r.number = 1;
        ASSERT_EQ(sheet->PutValue(col, row, r), 1);
        // The expected chain gets the same cells through SetCell, in a package of its own that the
        // engine never sees.
        expected.chain->SetCell(col, row, sheet->GetSheetId(), 0, nullptr);
      }
    }
  }
  const std::string saved = dir.File("out.xlsx");
  ASSERT_TRUE(opened.SaveTo(saved));
  // The source book has no chain, so the save creates one under the name that Create uses.
  const std::string chain = cf::test::PartOf(saved, "xl/sharedCalcs.xml");
  size_t entries = 0;
  // The space in the search text keeps the calcChain root element from being counted.
  for (size_t at = chain.find("<c "); at != std::string::npos; at = chain.find("<c ", at + 1)) ++entries;
  EXPECT_EQ(entries, 2u * kRows * 10);
  // The entries were added sheet Two first and get their written order only in this Save, so it
  // must come before the part is serialized.
  ASSERT_EQ(expected.holder.Save(), 1);
  EXPECT_EQ(CanonicalOf(chain), CanonicalOf(Serialized(*expected.part)));
}

}  // namespace
