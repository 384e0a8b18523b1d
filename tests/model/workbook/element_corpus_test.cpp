// Every part of every Excel-made workbook of the corpus through the element
// framework: read into a tree (typed where a class exists, generic elsewhere,
// from the DOM and from the pull parser), written back through the DOM and
// through the text writer, parsed again to the same tree; the saved packages
// pass the package checker; a one-attribute edit changes that attribute alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/package.h"
#include "foundation/pull_parser.h"
#include "model/workbook/content_types.h"
#include "model/workbook/element_base.h"
#include "model/workbook/part_names.h"
#include "model/workbook/relationships.h"
#include "model/workbook/tables.h"
#include "model/workbook/workbook_part.h"
#include "platform/win/text.h"
#include "tests/model/workbook/element_test_support.h"
#include "tests/support/test_support.h"

namespace {

using cf::test::Canonical;
using cf::test::CanonicalOf;
using cf::test::Serialized;
using cf::test::WrittenText;

// Given to the packages whose parts are rewritten through the text writer. The DOM package and the
// relationship test open with the default options.
constexpr uint32_t kEngineOptions = CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten;

// The tree of a part: the class that owns such a part, else generic.
std::unique_ptr<CXlsxBase> ReadTree(const CXmlsEntry& part) {
  // The first match decides: fixed names and the .rels ending go by name, tables by asking
  // IsTablePart, and whatever is left becomes a generic CXlsxBase.
  const std::u16string& name = part.GetFullName();
  const cf::xml::Node& root = part.GetRoot();
  if (name == u"[Content_Types].xml") return std::make_unique<CT_Types>(root, nullptr);
  // The size test comes first because size() - 5 would wrap around for a shorter name and make
  // substr throw.
  if (name.size() > 5 && name.substr(name.size() - 5) == u".rels") return std::make_unique<CT_Relationships>(root, nullptr);
  if (name == u"xl/workbook.xml") return std::make_unique<CT_workbook>(root, nullptr);
  if (IsTablePart(part, nullptr)) return std::make_unique<CT_table>(root, nullptr);
  auto generic = std::make_unique<CXlsxBase>();
  generic->GetElementData(root);
  return generic;
}

std::vector<std::string> Corpus() { return cf::test::CorpusFiles("excel"); }

using ElementCorpusShards = cf::test::CorpusShardTest;

TEST_P(ElementCorpusShards, EveryPartRoundTripsThroughTheTextWriterAndTheDom) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir dir;
  std::vector<std::string> saved;
  const auto files = cf::test::CorpusShard(Corpus(), GetParam());
  ASSERT_FALSE(files.empty());
  int parts = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file);
    const std::string stem = std::filesystem::path(file).stem().string();
    CXlsxZip textZip;
    textZip.SetOptions(kEngineOptions);
    ASSERT_EQ(textZip.Open(cf::U16(file)), 1);
    // The same file is opened twice so that each writer starts from unwritten parts. Index i must
    // mean the same part in both packages, hence the count check.
    CXlsxZip domZip;
    ASSERT_EQ(domZip.Open(cf::U16(file)), 1);
    ASSERT_EQ(textZip.GetCount(), domZip.GetCount());
    for (size_t i = 0; i < textZip.GetCount(); ++i) {
      CXmlsEntry* part = textZip.GetEntry(i);
      if (!part->IsXml()) continue;
      SCOPED_TRACE(cf::U8(part->GetFullName()));
      ++parts;
      // Taken before anything is written. All three comparisons below use this one text, the DOM
      // package's too.
      const std::string original = Canonical(part->GetRoot());

      // Streamed from the parser (worksheets, shared strings), generic.
      CQorXml& parser = part->GetParser();
      if (parser.IsLoaded()) {
        ASSERT_TRUE(cf::test::StartParser(parser));
        CXlsxBase streamed;
        ASSERT_EQ(streamed.ReadFromParser(parser), 1);
        // The streamed tree goes to a scratch parser, which keeps its result apart from the part's
        // own parser, the one filled below for the save.
        CQorXml scratch;
        ASSERT_EQ(streamed.WriteXmlTempFile(scratch), 1);
        EXPECT_EQ(CanonicalOf(WrittenText(scratch)), original) << "streamed";
      }

      // Through the text writer, into the file the package save stores.
      std::unique_ptr<CXlsxBase> tree = ReadTree(*part);
      // Runs for each XML part, also where the parser held nothing before, so the saved package is
      // made of written text and not of copied parts.
      ASSERT_EQ(tree->WriteXmlTempFile(parser), 1);
      const std::string text = WrittenText(parser);
      EXPECT_EQ(CanonicalOf(text), original) << "text writer";

      // Marked dirty and written back through the DOM.
      CXmlsEntry* domPart = domZip.GetEntry(i);
      std::unique_ptr<CXlsxBase> domTree = ReadTree(*domPart);
      domTree->SetDirtyTree();
      ASSERT_EQ(domTree->WritePartRoot(domPart), 1);
      // Shows that the write reached the document. Without this, a DOM left untouched would pass
      // the comparison below.
      EXPECT_TRUE(domPart->GetDocument().IsModified());
      EXPECT_EQ(CanonicalOf(Serialized(*domPart)), original) << "DOM";
    }
    // The suffix keeps the two results of one workbook apart in the shared scratch directory.
    saved.push_back(dir.File(stem + "-text.xlsx"));
    ASSERT_EQ(textZip.Save(cf::U16(saved.back())), 1);
    saved.push_back(dir.File(stem + "-dom.xlsx"));
    ASSERT_EQ(domZip.Save(cf::U16(saved.back())), 1);
  }
  // A floor on the parts visited, in proportion to the shard, so a run that skips nearly
  // everything fails.
  EXPECT_GT(parts, cf::test::ShardShare(1000));
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck(saved, false, &output)) << output;
}

CF_CORPUS_SHARDS(ElementCorpusShards);

// Each edit is checked against the canonical text from before it, with the one attribute replaced
// by hand. Any other difference in the written part fails the comparison.
TEST(ElementCorpus, OneAttributeEditChangesThatAttributeAlone) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir dir;
  std::vector<std::string> saved;
  const auto files = Corpus();
  ASSERT_FALSE(files.empty());
  int dimensions = 0;  // worksheets edited
  for (const auto& file : files) {
    SCOPED_TRACE(file);
    CXlsxZip zip;
    zip.SetOptions(kEngineOptions);
    ASSERT_EQ(zip.Open(cf::U16(file)), 1);

    // The workbook part through its classes and the DOM: rename a sheet.
    CXmlsEntry* wbPart = zip.FindEntry(nullptr, u"xl/workbook.xml");
    ASSERT_NE(wbPart, nullptr);
    const std::string wbBefore = Canonical(wbPart->GetRoot());
    CT_workbook wb(wbPart->GetRoot(), nullptr);
    ASSERT_NE(wb.m_sheets, nullptr);
    ASSERT_GT(wb.m_sheets->GetSheetCount(), 0);
    CT_sheet* sheet = wb.m_sheets->GetSheet(0);
    // Built before m_name is assigned, since the old name is gone afterwards. The replacement
    // takes the first match in the canonical text, which has to be the first sheet's attribute.
    const std::string oldName = "name=\"" + cf::U8(sheet->m_name.View()) + "\"";
    sheet->m_name = cf::Bstr(u"Edited");
    // Only the sheet is marked, not the whole tree as in the round trip, so the write from the
    // workbook root has to find a change further down.
    sheet->SetDirty();
    ASSERT_EQ(wb.WritePartRoot(wbPart), 1);
    std::string expected = wbBefore;
    const size_t at = expected.find(oldName);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, oldName.size(), "name=\"Edited\"");
    EXPECT_EQ(CanonicalOf(Serialized(*wbPart)), expected);

    // A worksheet through the parser and the text writer: its dimension.
    for (size_t i = 0; i < zip.GetCount(); ++i) {
      CXmlsEntry* part = zip.GetEntry(i);
      // rfind with position 0 is a prefix test. Names under xl/worksheets/_rels/ pass it too, but
      // a relationships root has no dimension child and drops out below at the latest.
      if (!part->IsXml() || part->GetFullName().rfind(u"xl/worksheets/", 0) != 0) continue;
      CQorXml& parser = part->GetParser();
      if (!parser.IsLoaded()) continue;
      const std::string before = Canonical(part->GetRoot());
      ASSERT_TRUE(cf::test::StartParser(parser));
      CXlsxBase ws;
      ASSERT_EQ(ws.ReadFromParser(parser), 1);
      const int d = ws.FindChild(u"dimension");
      // A sheet without a dimension is left unwritten and does not count as edited.
      if (d < 0) continue;
      ++dimensions;
      const std::string oldRef = "ref=\"" + cf::U8(ws.GetChildEntry(d)->GetAttribute(u"ref")) + "\"";
      ws.GetChildEntry(d)->SetAttributeValue(u"ref", u"A1:Z99");
      // The tree was read completely from this parser, so the same parser can now take the new
      // text, which the package save then stores.
      ASSERT_EQ(ws.WriteXmlTempFile(parser), 1);
      std::string want = before;
      const size_t p = want.find(oldRef);
      ASSERT_NE(p, std::string::npos);
      want.replace(p, oldRef.size(), "ref=\"A1:Z99\"");
      EXPECT_EQ(CanonicalOf(WrittenText(parser)), want) << cf::U8(part->GetFullName());
    }
    saved.push_back(dir.File(std::filesystem::path(file).filename().string()));
    ASSERT_EQ(zip.Save(cf::U16(saved.back())), 1);
  }
  // Most workbooks have a sheet with a dimension: an edit that never ran
  // must not pass.
  EXPECT_GE(dimensions, static_cast<int>(files.size()) / 2);
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck(saved, false, &output)) << output;
}

TEST(ElementCorpus, RelationshipTargetsResolveToParts) {
  CF_REQUIRE_SHARED();
  const auto files = Corpus();
  ASSERT_FALSE(files.empty());
  int resolved = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file);
    CXlsxZip zip;
    ASSERT_EQ(zip.Open(cf::U16(file)), 1);
    for (size_t i = 0; i < zip.GetCount(); ++i) {
      const CXmlsEntry* part = zip.GetEntry(i);
      const std::u16string& name = part->GetFullName();
      if (!part->IsXml() || name.size() < 5 || name.substr(name.size() - 5) != u".rels") continue;
      // "a/_rels/b.xml.rels" holds the relationships of "a/b.xml".
      const size_t rels = name.rfind(u"_rels/");
      ASSERT_NE(rels, std::u16string::npos);
      // Drops "_rels/" (6 characters) and ".rels" (5), together the 11. For
      // "xl/_rels/workbook.xml.rels", 26 long with rels at 3, this joins "xl/" and the 12
      // characters "workbook.xml". For "_rels/.rels" both pieces are empty, so the source name is
      // empty.
      const CInternalFileName source(name.substr(0, rels) + name.substr(rels + 6, name.size() - rels - 11));
      CT_Relationships model(part->GetRoot(), nullptr);
      for (int r = 0; r < model.GetRelationshipCount(); ++r) {
        const CT_Relationship* rel = model.GetRelationship(r);
        int status = 99;
        const CXmlsEntry* target = CT_Relationships::FindTargetPart(*rel, source, zip, &status);
        // An external target must be reported as no part, and it stays out of the resolved count.
        if (rel->IsExternal()) {
          EXPECT_EQ(status, CT_Relationships::kTargetNotPart);
          continue;
        }
        // EXPECT rather than ASSERT lets the loop go on, so one run lists every target that fails
        // to resolve.
        EXPECT_EQ(status, CT_Relationships::kTargetFound) << cf::U8(rel->GetTarget()) << " from " << cf::U8(name);
        resolved += target != nullptr;
      }
    }
  }
  // Keeps the test from passing when few or no relationships were looked at.
  EXPECT_GT(resolved, 500);
}

}  // namespace
