// The engine over the workbook model: new books that pass the checker and
// open in openpyxl, templates whose variables and defined names the
// references find, and writes that fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/xls_object.h"
#include "platform/win/files.h"
#include "platform/win/text.h"
#include "tests/engine/engine_fakes.h"
#include "tests/support/test_support.h"

namespace cf::test {
namespace {

// Runs the engine against real files in a scratch folder: a test creates, opens or reads a book,
// looks up variables and names, and lets CloseBook(1) or the release of the engine write the
// target. The engine keeps one current book, and lookups go to it. Cell only stores a reference;
// GetCurrentPos and GetNthRange resolve it later, so Cell has to come first and an unknown name
// shows up in the second call. NewEngine attaches the fresh object without adding a reference, so
// Reset or the end of the scope releases it.
ComPtr<CXlsObject> NewEngine() { return ComPtr<CXlsObject>::Attach(new CXlsObject()); }

// The sheet names openpyxl reads, one a line.
std::string SheetNames(const std::string& path) {
  std::string out;
  // The exit status is not looked at: a workbook openpyxl can't load gives text that differs from
  // the expected names.
  RunCommand(std::string(CELLFORGE_PYTHON) +
                 " -c \"import openpyxl,sys; print('\\n'.join(openpyxl.load_workbook(sys.argv[1]).sheetnames))\" '" +
                 path + "'",
             &out);
  return out;
}

// The report template of the benchmark script: variables **ReportTitle (A1),
// **Company (A2), **IssueDate (G2), **Customer (B3), **ReportNo (G3), ...,
// names TableArea (A7:G26) and TableTotal (G27).
std::string MakeTemplate(const ScratchDir& dir) {
  const std::string path = dir.File("template.xlsx");
  std::string out;
  const int status = RunCommand(
      std::string(CELLFORGE_PYTHON) + " '" + SharedDir() + "/bench/make-workbook.py' --template '" + path + "'", &out);
  // A fatal ASSERT needs a function that returns void, so a failed script is only recorded here
  // and the path still goes back to the caller.
  EXPECT_EQ(status, 0) << out;
  return path;
}

TEST(EngineBooks, CreateBookWithTwoSheetsSavesAValidWorkbook) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string target = dir.File("new.xlsx");
  auto engine = NewEngine();
  ASSERT_EQ(engine->CreateBook(W(target).c_str(), 2007, 2, nullptr), 0);
  // Sheet 0 is current: a sheet method finds it.
  Bstr name(u"**Name");
  // Starts at neither result, 0 or -1, so a VarCheck that leaves it alone is caught.
  LONG found = 1;
  EXPECT_EQ(engine->VarCheck(name.Get(), &found), S_OK);
  EXPECT_EQ(found, 0);
  ASSERT_EQ(engine->CloseBook(1), 0);
  std::string output;
  EXPECT_TRUE(OoxmlCheck({target}, true, &output)) << output;
  EXPECT_EQ(SheetNames(target), "Sheet1\nSheet2\n");
}

TEST(EngineBooks, TemplateVariablesAndNamesResolve) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string path = MakeTemplate(dir);
  auto engine = NewEngine();
  INT id = 0;
  ASSERT_EQ(engine->OpenBook(W(dir.File("report.xlsx")).c_str(), W(path).c_str(), &id), 0);

  INT x = -1, y = -1;
  ASSERT_EQ(engine->Cell(u"**ReportNo", 0, 0), S_OK);
  EXPECT_EQ(engine->GetCurrentPos(&x, &y), S_OK);
  // Positions count from 0, column first: G3 is column 6, row 2.
  EXPECT_EQ(x, 6);
  EXPECT_EQ(y, 2);
  ASSERT_EQ(engine->Cell(u"**reportno", 0, 0), S_OK);  // names without ASCII case
  EXPECT_EQ(engine->GetCurrentPos(&x, &y), S_OK);
  EXPECT_EQ(x, 6);
  ASSERT_EQ(engine->Cell(u"**NOPE", 0, 0), S_OK);
  EXPECT_EQ(engine->GetCurrentPos(&x, &y), errNotVariable);

  // The suffix moves a reference by columns, then rows: B3 is (1, 2), so _[1:0] gives (2, 2). The
  // three items keep their order as ranges 0 to 2, and right and bottom belong to the range:
  // A7:G26 ends at (6, 25).
  ASSERT_EQ(engine->Cell(u"**Customer_[1:0],TableTotal,TableArea", 0, 0), S_OK);
  RECT rc{};
  ASSERT_EQ(engine->GetNthRange(0, &rc), S_OK);
  EXPECT_EQ(rc.left, 2);
  EXPECT_EQ(rc.top, 2);
  ASSERT_EQ(engine->GetNthRange(1, &rc), S_OK);
  EXPECT_EQ(rc.left, 6);
  EXPECT_EQ(rc.top, 26);
  ASSERT_EQ(engine->GetNthRange(2, &rc), S_OK);
  EXPECT_EQ(rc.left, 0);
  EXPECT_EQ(rc.top, 6);
  EXPECT_EQ(rc.right, 6);
  EXPECT_EQ(rc.bottom, 25);

  Bstr customer(u"**Customer");
  LONG found = 0;
  EXPECT_EQ(engine->VarCheck(customer.Get(), &found), S_OK);
  EXPECT_EQ(found, -1);
  EXPECT_EQ(engine->GetVarNamePos(customer.Get(), &x, &y, 0), S_OK);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  Bstr total(u"TableTotal");
  EXPECT_EQ(engine->GetNamePos(total.Get(), &x, &y), S_OK);
  EXPECT_EQ(x, 6);
  EXPECT_EQ(y, 26);

  ASSERT_EQ(engine->CloseBook(1), 0);
  std::string output;
  EXPECT_TRUE(OoxmlCheck({dir.File("report.xlsx")}, true, &output)) << output;
}

TEST(EngineBooks, AKeywordOfTheHostFindsItsVariables) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string path = MakeTemplate(dir);
  auto engine = NewEngine();
  // With "##" the template's "**" texts are no variables.
  ASSERT_EQ(engine->SetKeyWord(u"##"), 0);
  ASSERT_EQ(engine->ReadBook(W(path).c_str(), nullptr), 0);
  ASSERT_EQ(engine->Cell(u"##ReportNo", 0, 0), S_OK);
  INT x = -1, y = -1;
  EXPECT_EQ(engine->GetCurrentPos(&x, &y), errNotVariable);
  // The book is read again under the new keyword, so the second lookup owes nothing to a scan made
  // under ##.
  ASSERT_EQ(engine->CloseBook(0), 0);
  ASSERT_EQ(engine->SetKeyWord(u"**"), 0);
  ASSERT_EQ(engine->ReadBook(W(path).c_str(), nullptr), 0);
  ASSERT_EQ(engine->Cell(u"**ReportNo", 0, 0), S_OK);
  EXPECT_EQ(engine->GetCurrentPos(&x, &y), S_OK);
  EXPECT_EQ(x, 6);
}

TEST(EngineBooks, HandlesOverRealBooks) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string path = MakeTemplate(dir);
  auto engine = NewEngine();
  INT a = 0, b = 0;
  ASSERT_EQ(engine->OpenBook(W(dir.File("a.xlsx")).c_str(), W(path).c_str(), &a), 0);
  ASSERT_EQ(engine->OpenBook(W(dir.File("b.xlsx")).c_str(), W(path).c_str(), &b), 0);
  ASSERT_EQ(engine->SelectBook(a), 0);
  ASSERT_EQ(engine->CloseBook(1), 0);
  EXPECT_EQ(engine->SelectBook(a), errFileHandle);
  INT v = 0;
  // Closing a leaves no current book even though b is still open; b has to be selected by its id.
  EXPECT_EQ(engine->GetVersion(&v), errNotOpen);
  EXPECT_EQ(engine->CloseBook(1), errNotOpen);
  ASSERT_EQ(engine->SelectBook(b), 0);
  ASSERT_EQ(engine->Cell(u"**ReportNo", 0, 0), S_OK);
  INT x = -1, y = -1;
  EXPECT_EQ(engine->GetCurrentPos(&x, &y), S_OK);
  engine.Reset();  // writes b
  std::string output;
  EXPECT_TRUE(OoxmlCheck({dir.File("a.xlsx"), dir.File("b.xlsx")}, true, &output)) << output;
}

TEST(EngineBooks, ACloseIntoAReadOnlyPlaceGives5AndLeavesTheTarget) {
  CF_REQUIRE_SHARED();
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "read-only folder" : "read-only file");
    ScratchDir dir;
    const std::string path = MakeTemplate(dir);
    std::string before;
    ASSERT_TRUE(ReadWholeFile(path, before));
    auto engine = NewEngine();
    ASSERT_EQ(engine->OpenBook(W(path).c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(chmod((folder ? dir.Path() : path).c_str(), folder ? 0555 : 0444), 0);
    EXPECT_EQ(engine->CloseBook(1), errWrite);
    // Removing entries needs write permission on the folder, so it comes back before the
    // assertions below can end the test early.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    std::string after;
    ASSERT_TRUE(ReadWholeFile(path, after));
    EXPECT_EQ(after, before);
    // A failed write also leaves no half-written file beside the template.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"template.xlsx"});
  }
}

}  // namespace
}  // namespace cf::test
