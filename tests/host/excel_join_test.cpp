// The output end to end through the control's own workbook automation: a
// report of three pages from the example template, OutFile, and the joined
// file checked against the page workbooks, by the package checker and
// openpyxl; an abort from the host's progress procedure at each step.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine_errors.h"
#include "excelapp/excel_server.h"
#include "excelapp/test_kit.h"
#include "host/module.h"
#include "model/drawing/shape_record.h"
#include "platform/win/files.h"
#include "tests/host/control_fixture.h"

namespace cf::test {
namespace {

constexpr char16_t kSheet[] = u"Template";

class ExcelJoin : public ::testing::Test {
 protected:
  void SetUp() override {
    host::AttachModule();  // the server joins the class table with the control's classes
    excelapp::ResetTestKit();
    templ = scratch.File("example.xlsx");
    std::string output;
    ASSERT_EQ(MakeExampleTemplate(templ, &output), 0) << output;
    control = CSheetcast::Create(RecordingView::Factory(&view));
    ASSERT_TRUE(control);
    ASSERT_EQ(control->put_FileName(Text(U16(templ)).Get()), S_OK);
    ASSERT_EQ(control->StartFile(), S_OK);
    for (int page = 0; page < 3; ++page) {
      ASSERT_EQ(control->PageBegin(Text(kSheet).Get(), Text(u"1").Get()), S_OK);
      Put(u"B2", u"Customer " + U16(std::to_string(page + 1)));
      Put(u"E3", page + 1);
      ASSERT_NO_FATAL_FAILURE(AddToPage());
      ASSERT_EQ(control->PageEnd(), S_OK);
    }
  }
  // What a page gets beside its two values.
  virtual void AddToPage() {}
  void TearDown() override {
    control.Reset();
    excelapp::ResetTestKit();
  }
  IXlsObject& Engine() {
    IXlsObject* engine = nullptr;
    control->GetXlsObject(&engine);
    return *engine;
  }
  void Put(std::u16string_view cell, std::u16string_view text) {
    ASSERT_EQ(Engine().Cell(std::u16string(cell).c_str(), 0, 0), 0);
    ASSERT_EQ(Engine().PutValue(*Variant(text).Get()), 0);
  }
  void Put(std::u16string_view cell, LONG number) {
    ASSERT_EQ(Engine().Cell(std::u16string(cell).c_str(), 0, 0), 0);
    ASSERT_EQ(Engine().PutValue(*Variant(number).Get()), 0);
  }
  HRESULT OutFile(const std::string& path) { return control->OutFile(Text(U16(path)).Get(), 2007); }

  ScratchDir scratch;
  std::string templ;
  RecordingView* view = nullptr;
  ComPtr<CSheetcast> control;
};

TEST_F(ExcelJoin, OutFileWritesTheJoinedReport) {
  const std::string target = scratch.File("report.xlsx");
  ASSERT_EQ(OutFile(target), S_OK);
  std::string command = "/usr/bin/python3 " + Quote(std::string(CELLFORGE_TEST_DATA) + "/../excel/join_check.py") +
                        " " + Quote(target) + " " + Quote(templ) + " 0 A1";
  const char* finals[] = {"Template", "Template (2)", "Template (3)"};
  for (LONG i = 0; i < 3; ++i) {
    const PageRecord& r = SheetcastTestAccess::Record(*control.Get(), i);
    command += " " + Quote(U8(r.FileName)) + " " + Quote(U8(r.SheetName)) + " " + Quote(finals[i]);
  }
  std::string output;
  ASSERT_EQ(RunCommand(command, &output), 0) << output;
  EXPECT_EQ(output.rfind("ok ", 0), 0u) << output;
  std::string checked;
  EXPECT_TRUE(OoxmlCheck({target}, true, &checked)) << checked;
  const std::string values = OpenpyxlRun(target, R"py(
for ws in wb.worksheets:
    print(ws.title, ws["B2"].value, ws["E3"].value, [t for t in ws.tables])
)py");
  EXPECT_EQ(values.substr(0, values.find('[')), "Template Customer 1 1 ");
  EXPECT_NE(values.find("Template (3) Customer 3 3"), std::string::npos) << values;
  // The work file stays for the later outputs; the copy of the template went.
  EXPECT_TRUE(cf::FileExists(U8(SheetcastTestAccess::WorkFile(*control.Get()))));
}

// Each page with the same logo: the joined report holds one picture that
// every page's drawing names.
class ExcelJoinLogo : public ExcelJoin {
 protected:
  void AddToPage() override {
    const cf::Bstr logo(U16(std::string(CELLFORGE_TEST_DATA) + "/../../examples/logo.png"));
    ShapeRecord shape;
    ASSERT_EQ(Engine().Cell(u"E1", 0, 0), 0);
    ASSERT_EQ(Engine().AddImage(logo.Get(), 56, 4, -1, -1, 40, 40, &shape), S_OK);
  }
};

TEST_F(ExcelJoinLogo, PagesWithTheSameLogoShareOnePicture) {
  const std::string target = scratch.File("report.xlsx");
  ASSERT_EQ(OutFile(target), S_OK);
  std::vector<std::string> media;
  for (const std::string& part : PartNames(target))
    if (part.rfind("xl/media/", 0) == 0) media.push_back(part);
  ASSERT_EQ(media.size(), 1u);
  std::string logo;
  ASSERT_TRUE(cf::ReadWholeFile(std::string(CELLFORGE_TEST_DATA) + "/../../examples/logo.png", logo));
  EXPECT_EQ(PartOf(target, media[0]), logo);
  std::string checked;
  EXPECT_TRUE(OoxmlCheck({target}, true, &checked)) << checked;
  EXPECT_EQ(OpenpyxlRun(target, "print([len(ws._images) for ws in wb.worksheets])"), "[1, 1, 1]\n");
}

TEST_F(ExcelJoin, TheExcelModePrintsEachPageThroughTheApplication) {
  ASSERT_EQ(control->SetExcelMode(1), S_OK);
  ASSERT_EQ(control->OutDoPrint("report", "", 2), S_OK);
  const auto prints = excelapp::Prints();
  ASSERT_EQ(prints.size(), 3u);
  for (size_t i = 0; i < prints.size(); ++i) {
    EXPECT_EQ(prints[i].sheet, kSheet) << i;
    EXPECT_EQ(prints[i].copies, 2) << i;
    EXPECT_EQ(prints[i].firstPageNumber, static_cast<LONG>(i) + 1) << i;
    EXPECT_EQ(prints[i].from, 1) << i;
  }
}

// The host's progress procedure aborts at its n-th call.
struct AbortAt {
  static inline CSheetcast* control = nullptr;
  static inline int at = 0;
  static inline int calls = 0;
  static void Progress(LONG, LONG, LONG, LONG*, intptr_t) {
    if (++calls == at) control->Abort();
  }
};

TEST_F(ExcelJoin, AnAbortFromTheProgressProcedureAtEveryStepFailsTheOutput) {
  AbortAt::control = control.Get();
  // Without the progress dialog the steps reach the host's procedure.
  IXlsOption* option = nullptr;
  ASSERT_EQ(control->get_Option(&option), S_OK);
  ASSERT_EQ(option->put_ProgressDialog(VARIANT_FALSE), S_OK);
  option->Release();
  ASSERT_EQ(control->SetOnProgressProc(&AbortAt::Progress, 0), S_OK);
  AbortAt::at = 0;
  AbortAt::calls = 0;
  const std::string target = scratch.File("report.xlsx");
  ASSERT_EQ(OutFile(target), S_OK);
  const int steps = AbortAt::calls;
  ASSERT_GE(steps, 3);
  for (int k = 1; k <= steps; ++k) {
    cf::RemoveFile(target);
    AbortAt::at = k;
    AbortAt::calls = 0;
    EXPECT_EQ(OutFile(target), Failure(errSaveAbort)) << "step " << k;
    EXPECT_FALSE(cf::FileExists(target)) << "step " << k;
  }
  // The next output runs again.
  AbortAt::at = 0;
  EXPECT_EQ(OutFile(target), S_OK);
  control->SetOnProgressProc(nullptr, 0);
}

}  // namespace
}  // namespace cf::test
