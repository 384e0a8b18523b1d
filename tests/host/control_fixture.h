// What the control's tests share: a control with the recording view, a
// template workbook written from XML, the control's run state as the tests
// look at it, the page books written out and read back through a second
// engine, and the files of this process's run folder.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/xls_object.h"
#include "host/sheetcast.h"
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
  static const std::string& ExtractedTemplate(CSheetcast& c);
  // Writes every open page book to its file and closes it, as the output does.
  static void WritePageBooks(CSheetcast& c);
};

// What a method that reports the number through the error path returns.
inline HRESULT Failure(ULONG err) { return host::ErrorResult(err); }

// A UTF-16 text as a BSTR for the control's methods.
inline Bstr Text(std::u16string_view text) { return Bstr(text); }

// The template of the tests: "Sheet1" with a title in A1, two rows
// (A5 "band", B5 1; A6 "end") and a value in D9; "Sheet2" with A1 "two";
// "Bands" with only the two rows of "Sheet1", for pages built in bands.
bool WriteTemplate(const std::string& path);

// The files of this process's run folder.
std::set<std::string> RunFolderFiles();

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

  ScratchDir scratch;
  std::string templ;
  RecordingView* view = nullptr;
  host::RecordingControlWindow* window = nullptr;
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
