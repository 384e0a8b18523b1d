// Round trips of worksheet parts: every worksheet of the corpus through the
// text writer and the DOM write-back, the saved packages checked, and the
// reading rules (streamed or DOM, untouched parts, unknown children).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "tests/model/worksheet/worksheet_test_support.h"

namespace {

using cf::test::CompareXml;
using cf::test::HasCells;
using cf::test::WorksheetPart;

bool IsWorksheetPart(const std::u16string& name) {
  return name.rfind(u"xl/worksheets/", 0) == 0 && name.find(u"_rels") == std::u16string::npos &&
         name.size() > 4 && name.substr(name.size() - 4) == u".xml";
}

// Problem lines of the checker, without the file name in front.
std::multiset<std::string> Problems(const std::string& output, const std::string& file) {
  std::multiset<std::string> lines;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    const std::string prefix = file + ": ";
    if (line.rfind(prefix, 0) == 0) lines.insert(line.substr(prefix.size()));
  }
  return lines;
}

// Opens the package, rewrites every worksheet whole (marked dirty) through
// one of the write-backs, compares each with its original and saves.
void RoundTripPackage(const std::string& path, bool viaText, const std::string& savedPath, int& sheets) {
  CXlsxZip zip;
  zip.SetOptions(viaText ? (CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten) : 0);
  std::u16string wide;
  ASSERT_TRUE(cf::Utf8ToUtf16(path, wide));
  if (!zip.Open(wide)) return;  // not a package (the corpus has one such file)
  for (size_t i = 0; i < zip.GetCount(); ++i) {
    CXmlsEntry* part = zip.GetEntry(i);
    if (!part->IsXml() || !IsWorksheetPart(part->GetFullName())) continue;
    if (part->GetRoot().LocalName() != u"worksheet") continue;
    std::string original;
    ASSERT_EQ(part->GetDocument().Save(original), S_OK);
    CQorXml* parser = viaText ? &part->GetParser() : nullptr;
    if (viaText) {
      ASSERT_TRUE(parser->IsLoaded()) << path;
    }
    CT_worksheet sheet(part->GetRoot(), nullptr, parser);
    ASSERT_NE(sheet.m_sheetData, nullptr) << path;
    sheet.SetDirtyTree();
    std::string written;
    if (viaText) {
      ASSERT_TRUE(sheet.WriteText(part, part->GetParser())) << path;
      ASSERT_TRUE(cf::ReadWholeFile(part->GetParser().GetOutputFile()->GetName(), written));
    } else {
      ASSERT_TRUE(sheet.SetElementData(part, {})) << path;
      ASSERT_EQ(part->GetDocument().Save(written), S_OK);
    }
    EXPECT_EQ(CompareXml(original, written), "") << path << " " << cf::Utf16ToUtf8(part->GetFullName())
                                                 << (viaText ? " (text)" : " (DOM)");
    ++sheets;
  }
  std::u16string out;
  ASSERT_TRUE(cf::Utf8ToUtf16(savedPath, out));
  ASSERT_TRUE(zip.Save(out)) << path;
}

using WorksheetRoundTripCorpus = cf::test::CorpusShardTest;

TEST_P(WorksheetRoundTripCorpus, EveryWorksheetThroughBothWriteBacks) {
  CF_REQUIRE_SHARED();
  const std::vector<std::string> all = cf::test::CorpusWorkbooks();
  ASSERT_GT(all.size(), 200u);
  const std::vector<std::string> files = cf::test::CorpusShard(all, GetParam());
  cf::test::ScratchDir scratch;
  std::vector<std::string> saved;
  std::map<std::string, std::string> originals;
  int sheets = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    for (int viaText = 0; viaText < 2; ++viaText) {
      const std::string out = scratch.File(std::to_string(i) + (viaText ? "t" : "d") + ".xlsx");
      RoundTripPackage(files[i], viaText != 0, out, sheets);
      if (std::filesystem::exists(out)) {
        saved.push_back(out);
        originals[out] = files[i];
      }
    }
  }
  EXPECT_GT(sheets, cf::test::ShardShare(400));
  std::string output;
  const bool clean = cf::test::OoxmlCheck(saved, false, &output);
  ASSERT_NE(output.find(std::to_string(saved.size()) + " files"), std::string::npos) << output;
  if (clean) return;
  // A saved package may only have the problems its original already had.
  std::string originalOutput;
  std::vector<std::string> sources;
  for (const auto& [copy, source] : originals) sources.push_back(source);
  cf::test::OoxmlCheck(sources, false, &originalOutput);
  for (const std::string& copy : saved) {
    const std::multiset<std::string> now = Problems(output, copy);
    const std::multiset<std::string> before = Problems(originalOutput, originals[copy]);
    for (const std::string& p : now) {
      EXPECT_TRUE(before.count(p)) << originals[copy] << ": " << p;
    }
  }
}

CF_CORPUS_SHARDS(WorksheetRoundTripCorpus);

TEST(WorksheetRoundTrip, UntouchedSheetIsNotRewritten) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load(cf::test::ReadFixture("template_children.xml")));
  EXPECT_FALSE(w.sheet->IsDirty());
  EXPECT_EQ(w.WriteText(), "");
  EXPECT_EQ(w.part->GetParser().GetOutputFile(), nullptr);
  EXPECT_EQ(w.sheet->SetElementData(w.part, {}), 1);
  EXPECT_FALSE(w.part->GetDocument().IsModified());
}

TEST(WorksheetRoundTrip, AValueChangeRewritesTheSheetAndKeepsUnknownChildren) {
  const std::string xml = cf::test::ReadFixture("template_children.xml");
  for (bool stream : {true, false}) {
    WorksheetPart w;
    ASSERT_TRUE(w.Load(xml, stream));
    ASSERT_TRUE(HasCells(w.sheet->m_sheetData, {{0, 0}}));
    CT_c* cell = w.sheet->m_sheetData->GetCell(0, 0);
    // Streamed, the value is held directly; from the DOM it stays an element.
    ASSERT_EQ(cell->m_direct != 0, stream);
    if (stream) {
      cell->m_directValue = 7;
      cell->SetDirty();
    } else {
      ASSERT_NE(cell->m_value, nullptr);
      cell->m_value->SetText(u"7");
    }
    EXPECT_TRUE(w.sheet->IsDirty());
    const std::string out = stream ? w.WriteText() : w.WriteDom();
    EXPECT_NE(out.find("<c r=\"A1\"><v>7</v></c>"), std::string::npos) << out;
    // Everything else is as it was: conditional formatting with its rule
    // and formula, data validations, the extension list and the rest.
    std::string expected = xml;
    expected.replace(expected.find("<v>1</v>"), 8, "<v>7</v>");
    EXPECT_EQ(CompareXml(expected, out), "") << out;
  }
}

TEST(WorksheetRoundTrip, SheetDataComesFromTheParserWhenItHoldsText) {
  // The DOM and the parser disagree on purpose: the rows come from the text.
  const std::string domXml = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                             "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
  const std::string text = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                           "<sheetData><row r=\"2\"><c r=\"B2\"><v>2</v></c></row></sheetData></worksheet>";
  WorksheetPart w;
  w.zip.CreateNew();
  w.part = w.zip.AddXmlEntry(u"xl/worksheets/sheet9.xml", cf::U16(domXml));
  ASSERT_NE(w.part, nullptr);
  ASSERT_TRUE(w.part->GetParser().Load(text.data(), text.size()));
  CT_worksheet streamed(w.part->GetRoot(), nullptr, &w.part->GetParser());
  ASSERT_NE(streamed.m_sheetData, nullptr);
  EXPECT_EQ(streamed.m_sheetData->GetCell(0, 0), nullptr);
  EXPECT_NE(streamed.m_sheetData->GetCell(1, 1), nullptr);
  // The text is released once read: a second tree reads the DOM.
  CT_worksheet fromDom(w.part->GetRoot(), nullptr, &w.part->GetParser());
  ASSERT_NE(fromDom.m_sheetData, nullptr);
  EXPECT_NE(fromDom.m_sheetData->GetCell(0, 0), nullptr);
  EXPECT_EQ(fromDom.m_sheetData->GetCell(1, 1), nullptr);
}

TEST(WorksheetRoundTrip, TextTheParserCannotReadLeavesTheRowsToTheDom) {
  const std::string domXml = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                             "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                             "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row></sheetData></worksheet>";
  const std::string cut = domXml.substr(0, domXml.find("<row r=\"2\"") + 16);
  WorksheetPart w;
  w.zip.CreateNew();
  w.part = w.zip.AddXmlEntry(u"xl/worksheets/sheet9.xml", cf::U16(domXml));
  ASSERT_TRUE(w.part->GetParser().Load(cut.data(), cut.size()));
  CT_worksheet sheet(w.part->GetRoot(), nullptr, &w.part->GetParser());
  ASSERT_EQ(sheet.m_sheetData->GetRowCount(), 2);
  EXPECT_EQ(sheet.m_sheetData->GetCell(0, 1)->m_value->GetText(), u"2");
  EXPECT_FALSE(sheet.IsDirty());
}

TEST(WorksheetRoundTrip, StreamedTreeWrittenThroughTheDom) {
  // Direct values, read from the text, become "v" elements in the DOM.
  const std::string xml = cf::test::ReadFixture("formulas.xml");
  WorksheetPart w;
  ASSERT_TRUE(w.Load(xml));
  ASSERT_TRUE(HasCells(w.sheet->m_sheetData, {{0, 1}}));
  ASSERT_TRUE(w.sheet->m_sheetData->GetCell(0, 1)->m_direct);
  w.sheet->SetDirtyTree();
  EXPECT_EQ(CompareXml(xml, w.WriteDom()), "");
}

TEST(WorksheetRoundTrip, EmptyCollectionsAreNotWritten) {
  WorksheetPart w;
  ASSERT_TRUE(w.Load("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                     "<sheetData/><mergeCells count=\"1\"><mergeCell ref=\"A1:B2\"/></mergeCells></worksheet>"));
  // A removed merge, a created but empty "cols" and empty breaks.
  EXPECT_EQ(w.sheet->SetMergeCell(0, 0, 0, 0, 1), 1);
  ClipColumnRecord empty;
  empty.firstColumn = 0;
  empty.lastColumn = 3;
  empty.emptyOnly = 1;
  EXPECT_EQ(w.sheet->SetColRecord(empty), nullptr);
  EXPECT_EQ(w.sheet->SetColBreak(0, 1), 1);
  EXPECT_EQ(w.sheet->SetRowBreak(20000000, 0), 0);
  const std::string out = w.WriteText();
  EXPECT_EQ(cf::test::ChildNames(out), (std::vector<std::string>{"sheetData"})) << out;
}

}  // namespace
