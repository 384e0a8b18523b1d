// What the control's tests share: a control with the recording view and
// the fake workbook automation, a template workbook written from XML, the
// control's run state as the tests look at it, the page books written out
// and read back through a second engine, the files of this process's run
// folder, and calls by name as a script makes them.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/xls_object.h"
#include "host/sheetcast.h"
#include "tests/host/fake_excel.h"
#include "tests/host/recording_view.h"
#include "tests/model/workbook/book_test_support.h"
#include "tests/support/test_support.h"

namespace cf::test {

// What the tests read of the control's run.
struct SheetcastTestAccess {
  static LONG PageCount(CSheetcast& c) { return c.m_pageCount; }
  static LONG TotalPageCount(CSheetcast& c) { return c.m_totalPageCount; }
  static PageRecord& Record(CSheetcast& c, LONG i) { return *c.m_pages.GetAt(i); }
  static void SetBusy(CSheetcast& c, bool busy) { c.m_busy = busy ? 1 : 0; }
  static LONG ObjectModeWrites(CSheetcast& c) { return c.m_objectModeWrites; }
  static host::SizeL Extent(CSheetcast& c) { return c.m_extent; }
  static LONG DefaultCellColumn(CSheetcast& c) { return c.m_defaultCellColumn; }
  static LONG DefaultCellRow(CSheetcast& c) { return c.m_defaultCellRow; }
  static LONG DefaultSheet(CSheetcast& c) { return c.m_defaultSheet; }
  static const std::u16string& Keyword(CSheetcast& c) { return c.m_keyword; }
  static bool UsesSitePlacement(CSheetcast& c) { return c.m_useSitePlacement; }
  static void SetViewLoaded(CSheetcast& c, bool loaded) { c.m_viewLoaded = loaded ? 1 : 0; }
  static bool ViewLoaded(CSheetcast& c) { return c.m_viewLoaded != 0; }
  static LONG& Stop(CSheetcast& c) { return c.m_stop; }
  static const std::u16string& WorkFile(CSheetcast& c) { return c.m_workFile; }
  static LONG OutputFileType(CSheetcast& c) { return c.m_outputFileType; }
  static const host::ExcelPrintJob& PrintJob(CSheetcast& c) { return c.m_printJob; }
  static void DetachSubObjects(CSheetcast& c) { c.DetachSubObjects(); }
  static const std::string& ExtractedTemplate(CSheetcast& c);
  // Writes every open page book to its file and closes it, as the output does.
  static void WritePageBooks(CSheetcast& c);
};

// What a method that reports the number through the error path returns.
inline HRESULT Failure(ULONG err) { return host::ErrorResult(err); }

// A UTF-16 text as a BSTR for the control's methods.
inline Bstr Text(std::u16string_view text) { return Bstr(text); }

// Calls a member by name with positional arguments given in order, as a
// script host does (GetIDsOfNames, then Invoke); the member's result goes
// to *result when given.
HRESULT CallByName(IDispatch* object, const char16_t* name, std::vector<Variant> args,
                   WORD flags = DISPATCH_METHOD, VARIANT* result = nullptr);
// A property read by name: S_OK with the value in *result.
inline HRESULT GetByName(IDispatch* object, const char16_t* name, VARIANT* result, std::vector<Variant> args = {}) {
  return CallByName(object, name, std::move(args), DISPATCH_PROPERTYGET, result);
}
// A property write by name.
inline HRESULT PutByName(IDispatch* object, const char16_t* name, Variant value) {
  return CallByName(object, name, {std::move(value)}, DISPATCH_PROPERTYPUT);
}
// An optional argument left out, as a script host passes it.
Variant Missing();
// The object a VT_DISPATCH result holds (a new reference).
ComPtr<IDispatch> ObjectOf(const Variant& result);

// The template of the tests: "Sheet1" with a title in A1, two rows
// (A5 "band", B5 1; A6 "end") and a value in D9; "Sheet2" with A1 "two";
// "Bands" with only the two rows of "Sheet1", for pages built in bands.
bool WriteTemplate(const std::string& path);


// A control over the recording view, its template written into a scratch folder.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // FileName = the template, then StartFile.
  void StartFromTemplate();
  HRESULT Begin(std::u16string_view sheet, std::u16string_view pages) {
    return control->PageBegin(Text(sheet).Get(), Text(pages).Get());
  }
  LONG ErrorNo() {
    LONG n = -1;
    control->get_ErrorNo(&n);
    return n;
  }
  IXlsObject& Engine() {
    IXlsObject* engine = nullptr;
    control->GetXlsObject(&engine);
    return *engine;
  }
  // Puts a value into a cell of the current page through the engine.
  void Put(std::u16string_view cell, std::u16string_view text);
  void Put(std::u16string_view cell, LONG number);
  // A run of `pages` pages of Sheet1 from the template, B2 saying which.
  void Pages(int pages);

  ScratchDir scratch;
  std::string templ;
  RecordingView* view = nullptr;
  host::RecordingControlWindow* window = nullptr;
  FakeExcel* excel = nullptr;
  ComPtr<CSheetcast> control;
};

// A page book read back through an engine of its own.
class BookReader {
 public:
  explicit BookReader(const std::u16string& path);
  bool Opened() const { return m_opened; }
  std::vector<std::u16string> SheetNames();
  // The text of a cell of a sheet ("" for an empty one; numbers in decimal).
  std::u16string Value(std::u16string_view sheet, std::u16string_view cell);
  // The horizontal page breaks of a sheet (0-based rows) and its last used row.
  std::vector<INT> RowBreaks(std::u16string_view sheet);
  INT LastRow(std::u16string_view sheet);

 private:
  bool Select(std::u16string_view sheet);
  ComPtr<CXlsObject> m_engine = ComPtr<CXlsObject>::Attach(new CXlsObject());
  bool m_opened = false;
};

}  // namespace cf::test
