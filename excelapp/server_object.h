// What every object of the automation server shares: its application's
// state, the check that the application has not quit, the test kit's
// failures and journal around each call, and the error a refused member
// reports; and the makers of the objects, which the objects use for one
// another.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "excelapp/server_state.h"
#include "excelapp/test_kit.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/error_info.h"

class CXlsxSheetData;
class CT_definedName;
class CT_twoCellAnchor;

namespace cf::excelapp {

// What a call of an object whose application quit answers.
constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108u);
// What a refused member answers (with a description in the thread's error
// object, which reaches the caller as the call's exception).
constexpr HRESULT kMemberFailed = E_FAIL;

// The default font's digit width at 96 dpi, by which the objects measure
// column widths in points.
constexpr int32_t kDigitWidth = 7;

// Leaves the description of a failed member for the caller; returns
// kMemberFailed.
HRESULT Refuse(std::u16string_view description);

template <const DispatchInterface& kTable>
class ServerObject : public DispatchObject<IDispatch, kTable> {
 public:
  explicit ServerObject(std::shared_ptr<ServerState> app) : m_app(std::move(app)) {}

  HRESULT GetIDsOfNames(REFIID riid, const char16_t* const* names, UINT count, LCID lcid, DISPID* ids) override {
    if (m_app->quit) return RPC_E_DISCONNECTED;
    return DispatchObject<IDispatch, kTable>::GetIDsOfNames(riid, names, count, lcid, ids);
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) override {
    const DispatchMember* member = kTable.Find(id, flags);
    std::u16string name(kTable.Name());
    name += u".";
    name += member ? member->name : u"?";
    HRESULT hr = S_OK;
    if (m_app->quit) {
      hr = RPC_E_DISCONNECTED;
    } else if (!member || !InjectedFailure(name, hr)) {
      hr = DispatchObject<IDispatch, kTable>::Invoke(id, riid, lcid, flags, params, result, excep, argErr);
    }
    RecordCall(name, flags, hr);
    return hr;
  }

  const std::shared_ptr<ServerState>& App() const { return m_app; }

 protected:
  std::shared_ptr<ServerState> m_app;
};

// Hands a new object to an out-parameter (the caller's reference).
template <class T>
HRESULT Give(T* object, IDispatch** out) {
  if (!out) {
    object->Release();
    return E_POINTER;
  }
  *out = object;
  return S_OK;
}

// The makers (each gives the caller the first reference).
IDispatch* NewApplication();
IDispatch* NewWorkbooks(std::shared_ptr<ServerState> app);
IDispatch* NewWorkbook(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book);
IDispatch* NewSheets(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book);
IDispatch* NewWorksheet(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book, CXlsxSheetData* sheet);
IDispatch* NewRange(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book, CXlsxSheetData* sheet,
                    int32_t row, int32_t col);
IDispatch* NewPageSetup(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book, CXlsxSheetData* sheet);
IDispatch* NewShapes(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book, CXlsxSheetData* sheet);
IDispatch* NewShape(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book, CXlsxSheetData* sheet,
                    const CT_twoCellAnchor* anchor);
IDispatch* NewStyles(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book);
IDispatch* NewNames(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book);
IDispatch* NewName(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book, CT_definedName* name);

// The book and sheet of objects of this server handed back by a client: a
// Workbook's book, a Worksheet's sheet; null for anything else (an object
// of another server, a closed book, a deleted sheet).
std::shared_ptr<ServerBook> BookOf(IDispatch* workbook);
std::shared_ptr<ServerBook> SheetOf(IDispatch* worksheet, CXlsxSheetData*& sheet);

// A 1-based number (any numeric VARIANT) or, with `text`, a name; false for
// neither.
bool ReadIndex(const VARIANT& key, LONG& number, std::u16string& text);
// An optional flag: missing gives `fallback`.
bool ReadFlag(const VARIANT& value, bool fallback, bool& flag);
// An optional whole number: missing gives `fallback`.
bool ReadLong(const VARIANT& value, LONG fallback, LONG& number);
// An optional text: missing gives an empty one.
bool ReadText(const VARIANT& value, std::u16string& text);
// The name a file shows as a workbook's: the last part of its path.
std::u16string FileNameOf(std::u16string_view path);
// Was an optional argument left out?
bool IsMissing(const VARIANT& value);

}  // namespace cf::excelapp
