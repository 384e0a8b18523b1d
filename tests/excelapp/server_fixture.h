// The automation server's tests: its class in the class table for each
// test, COM initialised on the thread, a scratch folder for the fixture
// books, and short calls by member name for reading what an object answers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "excel/invoke_by_name.h"
#include "excelapp/excel_server.h"
#include "excelapp/test_kit.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/class_table.h"
#include "platform/com/unknown.h"
#include "tests/model/workbook/book_test_support.h"

namespace cf::test {

using excel::DispArg;
using excel::DispResult;

// A text of ASCII characters, widened.
inline std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    excelapp::ResetTestKit();
    excelapp::RegisterExcelServer();
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  }
  void TearDown() override {
    CoUninitialize();
    excelapp::RevokeExcelServer();
    excelapp::ResetTestKit();
  }

  // A new application, as a client creates it.
  ComPtr<IDispatch> NewApplication() {
    CLSID clsid{};
    ComPtr<IDispatch> app;
    EXPECT_EQ(CLSIDFromProgID(u"Excel.Application", &clsid), S_OK);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IDispatch::kIid,
                               reinterpret_cast<void**>(app.Put())),
              S_OK);
    return app;
  }

  // An object property or an item (arguments as given); null when refused.
  static ComPtr<IDispatch> Get(IDispatch* object, std::u16string_view member, std::initializer_list<DispArg> args = {},
                               HRESULT* hr = nullptr) {
    ComPtr<IDispatch> out;
    const HRESULT result = excel::InvokeByName(object, member, DISPATCH_PROPERTYGET | DISPATCH_METHOD,
                                               DispResult::Dispatch(out.Put()), args);
    if (hr) *hr = result;
    return out;
  }
  static LONG GetLong(IDispatch* object, std::u16string_view member) {
    LONG out = -12345;
    EXPECT_EQ(excel::InvokeByName(object, member, DISPATCH_PROPERTYGET, DispResult::I4(&out)), S_OK) << Narrow(member);
    return out;
  }
  static double GetDouble(IDispatch* object, std::u16string_view member) {
    double out = -1;
    EXPECT_EQ(excel::InvokeByName(object, member, DISPATCH_PROPERTYGET, DispResult::R8(&out)), S_OK) << Narrow(member);
    return out;
  }
  static std::u16string GetText(IDispatch* object, std::u16string_view member) {
    Bstr out;
    EXPECT_EQ(excel::InvokeByName(object, member, DISPATCH_PROPERTYGET, DispResult::Text(out.Put())), S_OK)
        << Narrow(member);
    return std::u16string(out.View());
  }
  static HRESULT Put(IDispatch* object, std::u16string_view member, const DispArg& value) {
    return excel::InvokeByName(object, member, DISPATCH_PROPERTYPUT, DispResult(), {value});
  }
  static HRESULT Call(IDispatch* object, std::u16string_view member, std::initializer_list<DispArg> args = {}) {
    return excel::InvokeByName(object, member, DISPATCH_METHOD, DispResult(), args);
  }
  // A method with named arguments: the last names.size() arguments go by
  // those names, each name with the argument at its place (the call pairs
  // the first name with the last argument, as it sends them reversed).
  static HRESULT CallNamed(IDispatch* object, std::u16string_view member, std::vector<const char16_t*> names,
                           std::vector<DispArg> args) {
    std::reverse(names.begin(), names.end());
    return excel::InvokeByName(object, member, DISPATCH_METHOD, DispResult(), names, args);
  }

  // Workbooks.Open of a file.
  static ComPtr<IDispatch> Open(IDispatch* app, const std::string& path, HRESULT* hr = nullptr) {
    const ComPtr<IDispatch> books = Get(app, u"Workbooks");
    const std::u16string wide(path.begin(), path.end());
    return Get(books.Get(), u"Open", {DispArg::Text(wide.c_str())}, hr);
  }
  // Sheets.Item of a workbook, by number or name.
  static ComPtr<IDispatch> Sheet(IDispatch* book, LONG number) {
    return Get(Get(book, u"Sheets").Get(), u"Item", {DispArg::I4(number)});
  }
  static ComPtr<IDispatch> Sheet(IDispatch* book, const char16_t* name) {
    return Get(Get(book, u"Sheets").Get(), u"Item", {DispArg::Text(name)});
  }
  // The sheet names of a workbook, in order.
  static std::vector<std::u16string> SheetNames(IDispatch* book) {
    std::vector<std::u16string> names;
    const ComPtr<IDispatch> sheets = Get(book, u"Sheets");
    const LONG count = GetLong(sheets.Get(), u"Count");
    for (LONG i = 1; i <= count; ++i) names.push_back(GetText(Sheet(book, i).Get(), u"Name"));
    return names;
  }
  ScratchDir m_scratch;
};

}  // namespace cf::test
