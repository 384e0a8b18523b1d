// Every corpus workbook through the workbook model: opened as the engine
// opens a template and saved, untouched and with every worksheet and the
// workbook part written anew; the copies pass the package checker, read the
// same in openpyxl, and keep every other part byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "platform/win/text.h"
#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::OpenedBook;

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

struct CorpusRun {
  std::vector<std::string> originals;
  std::vector<std::string> saved;
  int refused = 0;
};

// The presentation misnamed .xlsx: the only corpus file that is no workbook.
constexpr char kNoWorkbook[] = "1_powerpoint_presentation.xlsx";

// Opens the corpus workbooks of one shard into the model and saves them into
// `scratch`; with `rewrite` every worksheet and the sheet list are written
// anew.
void RunCorpus(const std::string& scratch, int shard, bool rewrite, CorpusRun& run) {
  const std::vector<std::string> all = cf::test::CorpusWorkbooks();
  ASSERT_GT(all.size(), 200u);
  const std::vector<std::string> files = cf::test::CorpusShard(all, shard);
  int presentations = 0;
  for (const std::string& f : files) presentations += BaseName(f) == kNoWorkbook;
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    OpenedBook book;
    book.zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
    std::u16string wide;
    ASSERT_TRUE(cf::Utf8ToUtf16(f, wide));
    if (!book.zip.Open(wide)) {
      EXPECT_EQ(BaseName(f), kNoWorkbook);
      EXPECT_EQ(book.zip.LastError(), PackageError::NotWorkbookPackage);
      ++run.refused;
      continue;
    }
    ASSERT_TRUE(book.book.Load(book.zip)) << book.book.LastErrorText();
    if (rewrite) {
      for (int i = 0; i < book.book.GetSheetCount(); ++i) {
        if (CXlsxSheetData* sheet = book.book.GetSheet(i)) sheet->GetWorksheet()->SetDirty();
      }
      if (book.book.GetWorkbook()->m_sheets) book.book.GetWorkbook()->m_sheets->SetDirty();
    }
    const std::string out = scratch + "/" + BaseName(f);
    ASSERT_TRUE(book.SaveTo(out));
    run.originals.push_back(f);
    run.saved.push_back(out);
  }
  EXPECT_EQ(run.refused, presentations);
}

// What the model was told to write, by file: the worksheets and the workbook.
std::set<std::string> RewrittenParts(const std::string& path) {
  std::set<std::string> parts;
  OpenedBook book;
  if (!book.Open(path)) return parts;
  parts.insert(cf::test::Narrow(book.book.GetWorkbookPart()->GetFullName()));
  for (int i = 0; i < book.book.GetSheetCount(); ++i) {
    if (const CXlsxSheetData* sheet = book.book.GetSheet(i))
      parts.insert(cf::test::Narrow(sheet->GetPart()->GetFullName()));
  }
  return parts;
}

void CheckCopies(const CorpusRun& run, bool rewrite) {
  // No problem the original lacks (one original names a missing part).
  std::string originalOutput, savedOutput;
  cf::test::OoxmlCheck(run.originals, false, &originalOutput);
  cf::test::OoxmlCheck(run.saved, false, &savedOutput);
  auto before = cf::test::CheckerProblems(originalOutput);
  for (const auto& [file, problems] : cf::test::CheckerProblems(savedOutput)) EXPECT_EQ(problems, before[file]) << file;

  std::vector<std::string> all = run.originals;
  all.insert(all.end(), run.saved.begin(), run.saved.end());
  std::map<std::string, std::string> cells = cf::test::OpenpyxlCells(all);
  for (size_t i = 0; i < run.originals.size(); ++i) {
    SCOPED_TRACE(run.originals[i]);
    const std::string& original = cells[run.originals[i]];
    EXPECT_EQ(original.rfind("!!", 0), std::string::npos) << original;
    EXPECT_EQ(cells[run.saved[i]], original);

    std::vector<std::string> differing = cf::test::DifferingParts(run.originals[i], run.saved[i]);
    if (rewrite) {
      const std::set<std::string> allowed = RewrittenParts(run.originals[i]);
      std::erase_if(differing, [&](const std::string& p) { return allowed.count(p) != 0; });
    }
    EXPECT_EQ(differing, std::vector<std::string>());
  }
}

using BookCorpus = cf::test::CorpusShardTest;

TEST_P(BookCorpus, EveryWorkbookSavesBackWithEveryPartUnchanged) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  CorpusRun run;
  RunCorpus(scratch.Path(), GetParam(), false, run);
  CheckCopies(run, false);
}

TEST_P(BookCorpus, EveryWorksheetWrittenAnewReadsTheSame) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir scratch;
  CorpusRun run;
  RunCorpus(scratch.Path(), GetParam(), true, run);
  CheckCopies(run, true);
}

CF_CORPUS_SHARDS(BookCorpus);

}  // namespace
