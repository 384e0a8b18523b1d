// The control tests' shared fixture: the template, the control over the
// recording view, the page books read back.
#include "tests/host/control_fixture.h"


#include "host/xls_save.h"
#include "platform/win/files.h"
#include "platform/win/text.h"
#include "tests/model/workbook/book_test_support.h"

namespace cf::test {

// The reference points into the control's own save object, so it must not be used after the
// control is gone.
const std::string& SheetcastTestAccess::ExtractedTemplate(CSheetcast& c) { return c.m_save->ExtractedFile(); }

void SheetcastTestAccess::WritePageBooks(CSheetcast& c) {
  for (LONG i = 0; i < c.m_pageCount; ++i) {
    PageRecord& record = *c.m_pages.GetAt(i);
    // A BookID of 0 marks a page whose book is no longer open, so pages already written are passed
    // over.
    if (record.BookID == 0) continue;
    // CloseBook works on the selected book, so the selection has to come first. A failed assertion
    // leaves the function, and the later books stay unwritten.
    ASSERT_EQ(c.m_engine->SelectBook(record.BookID), 0);
    ASSERT_EQ(c.m_engine->CloseBook(1), 0);
    // Clearing the number keeps a second call from closing the same book twice.
    record.BookID = 0;
  }
}

namespace {

// The text sits in the cell itself, so no shared string table is needed. It goes into the XML as
// given and must hold no markup characters.
std::string InlineCell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}
std::string NumberCell(const std::string& ref, int value) {
  return "<c r=\"" + ref + "\"><v>" + std::to_string(value) + "</v></c>";
}

}  // namespace

bool WriteTemplate(const std::string& path) {
  // Rows 5 and 6 are the two rows that a band test can take with PageStart(5, 2). D9 lies below
  // and to the right of everything else and so marks the sheet's last used position.
  const std::string sheet1 = "<row r=\"1\">" + InlineCell("A1", "Title") + "</row>" + "<row r=\"5\">" +
                             InlineCell("A5", "band") + NumberCell("B5", 1) + "</row>" + "<row r=\"6\">" +
                             InlineCell("A6", "end") + "</row>" + "<row r=\"9\">" + NumberCell("D9", 99) + "</row>";
  const std::string sheet2 = "<row r=\"1\">" + InlineCell("A1", "two") + "</row>";
  const std::string bands = "<row r=\"5\">" + InlineCell("A5", "band") + NumberCell("B5", 1) + "</row>" +
                            "<row r=\"6\">" + InlineCell("A6", "end") + "</row>";
  return WriteBook(path,
                   {{"Sheet1", WorksheetXml(sheet1)}, {"Sheet2", WorksheetXml(sheet2)}, {"Bands", WorksheetXml(bands)}});
}

HRESULT CallByName(IDispatch* object, const char16_t* name, std::vector<Variant> args, WORD flags, VARIANT* result) {
  DISPID id = DISPID_UNKNOWN;
  const char16_t* names[] = {name};
  // An unknown name ends here with the lookup's own result, and nothing is invoked.
  if (const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id); FAILED(hr)) return hr;
  std::vector<VARIANT> reversed;
  // Automation wants the last argument first: for Func("=B2*2", 10) the 10 is at index 0. These
  // are plain copies that own nothing; args keeps the strings and objects alive until Invoke
  // returns, so the copies must not be cleared.
  for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(*it->Get());
  DISPPARAMS params;
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  params.cArgs = static_cast<UINT>(reversed.size());
  DISPID put = DISPID_PROPERTYPUT;
  if (flags == DISPATCH_PROPERTYPUT) {
    // A property put must pass the new value as the named argument DISPID_PROPERTYPUT. Other calls
    // name none.
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  EXCEPINFO excep;
  const HRESULT hr = object->Invoke(id, IID_NULL, 0, flags, &params, result, &excep, nullptr);
  // The exception's strings belong to the caller and are freed here; tests learn the error number
  // from the control instead.
  ClearExcepInfo(excep);
  return hr;
}

Variant Missing() {
  Variant v;
  // An error variant with this code is the Automation way of leaving out an optional argument,
  // which allows later ones to be given.
  v.Get()->vt = VT_ERROR;
  v.Get()->scode = DISP_E_PARAMNOTFOUND;
  return v;
}

ComPtr<IDispatch> ObjectOf(const Variant& result) {
  const VARIANT& v = *result.Get();
  // A result of any other type gives an empty pointer, which the caller has to expect.
  return v.vt == VT_DISPATCH ? ComPtr<IDispatch>(v.pdispVal) : ComPtr<IDispatch>();
}

void ControlTest::SetUp() {
  templ = scratch.File("template.xlsx");
  ASSERT_TRUE(WriteTemplate(templ));
  auto recording = std::make_unique<host::RecordingControlWindow>();
  // The raw pointer is taken before the move, because the unique_ptr is empty afterwards and the
  // control owns the window.
  window = recording.get();
  control = CSheetcast::Create(RecordingView::Factory(&view), std::move(recording), FakeExcel::Factory(&excel));
  ASSERT_TRUE(control);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(excel, nullptr);
}

// The control goes before the fixture's members do. A test that has already reset it loses
// nothing, since resetting an empty pointer has no effect.
void ControlTest::TearDown() { control.Reset(); }

void ControlTest::StartFromTemplate() {
  ASSERT_EQ(control->put_FileName(Text(U16(templ)).Get()), S_OK);
  ASSERT_EQ(control->StartFile(), S_OK);
}

void ControlTest::Put(std::u16string_view cell, std::u16string_view text) {
  // The copy gives the engine a terminated string, which a view doesn't promise. These writes go
  // straight to the engine and not through the control's cell object.
  ASSERT_EQ(Engine().Cell(std::u16string(cell).c_str(), 0, 0), 0);
  ASSERT_EQ(Engine().PutValue(*Variant(text).Get()), 0);
}

void ControlTest::Put(std::u16string_view cell, LONG number) {
  ASSERT_EQ(Engine().Cell(std::u16string(cell).c_str(), 0, 0), 0);
  ASSERT_EQ(Engine().PutValue(*Variant(number).Get()), 0);
}

void ControlTest::Pages(int pages) {
  StartFromTemplate();
  for (int i = 1; i <= pages; ++i) {
    ASSERT_EQ(Begin(u"Sheet1", u"1"), S_OK);
    // Every page comes from the same sheet, so the text in B2, "page 1", "page 2" and so on, tells
    // them apart.
    Put(u"B2", u"page " + U16(std::to_string(i)));
    ASSERT_EQ(control->PageEnd(), S_OK);
  }
}

BookReader::BookReader(const std::u16string& path) {
  INT id = 0;
  m_opened = m_engine->ReadBook(path.c_str(), &id) == 0;
}

std::vector<std::u16string> BookReader::SheetNames() {
  std::vector<std::u16string> names;
  for (INT i = 0;; ++i) {
    BSTR name = nullptr;
    // The sheet count isn't asked for; the first index the engine refuses ends the list.
    if (m_engine->GetSheetName(i, &name) != 0) break;
    names.emplace_back(BstrView(name));
    SysFreeString(name);
  }
  return names;
}

bool BookReader::Select(std::u16string_view sheet) {
  INT index = -1;
  // A name that isn't found stops before SheetNo, so the selection stays as it was.
  return m_engine->GetSheetNo(std::u16string(sheet).c_str(), &index) == 0 && m_engine->SheetNo(index) == 0;
}

std::u16string BookReader::Value(std::u16string_view sheet, std::u16string_view cell) {
  // The marker keeps a failed lookup apart from an empty cell, which gives an empty string.
  if (!Select(sheet) || m_engine->Cell(std::u16string(cell).c_str(), 0, 0) != 0) return u"<no cell>";
  Variant value;
  m_engine->GetValue(value.Get());
  const VARIANT& v = *value.Get();
  if (v.vt == VT_BSTR) return std::u16string(BstrView(v.bstrVal));
  if (v.vt == VT_I4) return U16(std::to_string(v.lVal));
  // The fraction is dropped, so 12.34 would read as "12".
  if (v.vt == VT_R8) return U16(std::to_string(static_cast<long long>(v.dblVal)));
  return u"";
}

std::vector<INT> BookReader::RowBreaks(std::u16string_view sheet) {
  if (!Select(sheet)) return {};
  INT vertical = 0, horizontal = 0;
  m_engine->GetBreakCnt(&vertical, &horizontal);
  // A negative count is taken as none. An unknown sheet also gives an empty list, so the two can't
  // be told apart here.
  std::vector<INT> rows(static_cast<size_t>(std::max(horizontal, 0)));
  if (!rows.empty()) m_engine->GetHBreak(rows.data(), horizontal);
  return rows;
}

INT BookReader::LastRow(std::u16string_view sheet) {
  // -2 means no such sheet, distinct from the -1 that y starts with.
  if (!Select(sheet)) return -2;
  INT x = -1, y = -1;
  m_engine->GetLastPos(&x, &y, 1, 0);
  return y;
}

}  // namespace cf::test
