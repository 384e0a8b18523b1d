// The application and its workbooks collection: the version, alerts,
// recalculation, quitting, and workbooks opened by their content, added new
// and closed; the server's class in the class table; the argument readers
// every object uses.
#include <cmath>

#include "excelapp/excel_server.h"
#include "excelapp/server_object.h"
#include "model/worksheet/sheet.h"
#include "platform/com/class_table.h"
#include "platform/win/text.h"

namespace cf::excelapp {

// ============================================================ Shared helpers

HRESULT Refuse(std::u16string_view description) {
  ComPtr<ICreateErrorInfo> info;
  if (SUCCEEDED(CreateErrorInfo(info.Put())) && info) {
    // The view need not end in a null, but SetDescription takes a bare pointer, so a terminated
    // copy is made first.
    const std::u16string text(description);
    info->SetSource(u"Excel.Application");  // the class it answers as
    info->SetDescription(text.c_str());
    SetErrorInfo(0, info.As<IErrorInfo>().Get());
  }
  return kMemberFailed;
}

namespace {

// The VARIANT a reference leads to (one level), or the value itself.
const VARIANT& Value(const VARIANT& v) {
  // Only a by-reference VARIANT with a non-null pointer is followed. The result refers to the
  // caller's storage, so it must not outlive the argument.
  if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) return *v.pvarVal;
  return v;
}

}  // namespace

std::u16string FileNameOf(std::u16string_view path) {
  // Both separators count, so "C:\data/book.xlsx" gives "book.xlsx"; a path that ends in a
  // separator gives an empty name.
  const size_t slash = path.find_last_of(u"/\\");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

bool IsMissing(const VARIANT& given) {
  const VARIANT& v = Value(given);
  // Automation clients pass a skipped optional argument as VT_ERROR with DISP_E_PARAMNOTFOUND; an
  // empty VARIANT is treated the same, while VT_NULL is not.
  return v.vt == VT_EMPTY || (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND);
}

bool ReadIndex(const VARIANT& given, LONG& number, std::u16string& text) {
  const VARIANT& v = Value(given);
  text.clear();
  // A BSTR is a name even when it holds digits: "2" comes back as text and `number` stays as it
  // was. Anything else must convert to VT_I4.
  if (v.vt == VT_BSTR) {
    text.assign(BstrView(v.bstrVal));
    return true;
  }
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, &v, 0, VT_I4))) return false;
  number = converted.lVal;
  return true;
}

bool ReadFlag(const VARIANT& given, bool fallback, bool& flag) {
  if (IsMissing(given)) {
    flag = fallback;
    return true;
  }
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, &Value(given), 0, VT_BOOL))) return false;
  flag = converted.boolVal != 0;
  return true;
}

bool ReadLong(const VARIANT& given, LONG fallback, LONG& number) {
  if (IsMissing(given)) {
    number = fallback;
    return true;
  }
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, &Value(given), 0, VT_I4))) return false;
  number = converted.lVal;
  return true;
}

bool ReadText(const VARIANT& given, std::u16string& text) {
  text.clear();
  if (IsMissing(given)) return true;
  // The conversion to VT_BSTR allocates a string, so a Variant holds it here instead of the bare
  // VARIANT that does for numbers, and the characters are copied out before it goes.
  Variant converted;
  if (FAILED(VariantChangeType(converted.Get(), &Value(given), 0, VT_BSTR))) return false;
  text.assign(BstrView(converted.Get()->bstrVal));
  return true;
}

// ============================================================ Application

namespace {

// Declared ahead because each class takes its table as a template argument, while the table needs
// the finished class for its member pointers.
extern const DispatchInterface kApplicationInterface;
extern const DispatchInterface kWorkbooksInterface;

// The root object. It creates the ServerState that its Workbooks collections share, so each
// application has its own books, settings and quit flag.
class CApplication : public ServerObject<kApplicationInterface> {
 public:
  // The state lives as long as any object of the application.
  CApplication() : ServerObject(std::make_shared<ServerState>()) { m_app->version = VersionText(); }

  HRESULT get_Version(BSTR* out) {
    *out = AllocBstr(m_app->version);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT get_DisplayAlerts(SHORT* out) {
    *out = m_app->displayAlerts ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT put_DisplayAlerts(SHORT on) {
    m_app->displayAlerts = on != 0;
    return S_OK;
  }
  // No calculation engine here: cached results stay, and a book saved
  // with changed cells asks for a full calculation when it is next opened.
  HRESULT CalculateFull() { return S_OK; }
  // Closes the books without saving, then sets the flag ServerObject checks before each later
  // lookup or call. This call has passed that check already and answers S_OK; a second Quit gets
  // RPC_E_DISCONNECTED.
  HRESULT Quit() {
    m_app->CloseAll();
    m_app->quit = true;
    return S_OK;
  }
  HRESULT get_Workbooks(IDispatch** out) { return Give(NewWorkbooks(m_app), out); }
};

constexpr DispatchParam kFlagParams[] = {{u"RHS", VT_BOOL}};
// The getter and the setter of DisplayAlerts share id 2; the invoke flags passed to the table's
// Find tell them apart.
constexpr DispatchMember kApplicationMembers[] = {
    DispGet<&CApplication::get_Version>(u"Version", 1),
    DispGet<&CApplication::get_DisplayAlerts>(u"DisplayAlerts", 2),
    DispPut<&CApplication::put_DisplayAlerts>(u"DisplayAlerts", 2, kFlagParams),
    DispMethod<&CApplication::CalculateFull>(u"CalculateFull", 3),
    DispMethod<&CApplication::Quit>(u"Quit", 4),
    DispGet<&CApplication::get_Workbooks>(u"Workbooks", 5),
};
constinit const DispatchInterface kApplicationInterface{u"Application", kApplicationIid, kApplicationMembers, false};

// ============================================================ Workbooks

class CWorkbooks : public ServerObject<kWorkbooksInterface> {
 public:
  using ServerObject::ServerObject;

  // A workbook from the file's content, whatever its name says: an empty
  // file or one that is no workbook package is refused.
  HRESULT Open(BSTR fileName, IDispatch** out) {
    const std::u16string path(BstrView(fileName));
    if (path.empty()) return Refuse(u"Open method of Workbooks class failed: no file name");
    // Opening the same path again gives another object for the same ServerBook, not a reload, so
    // changes already made to the book are kept.
    for (const auto& book : m_app->books) {
      if (book->path == path) return Give(NewWorkbook(m_app, book), out);  // it is open already
    }
    // The book joins the application's list only after both the package and the model have loaded,
    // so a refused file leaves Count unchanged.
    auto book = std::make_shared<ServerBook>();
    book->zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
    if (!book->zip.Open(path))
      return Refuse(u"'" + FileNameOf(path) + u"' cannot be opened: " + U16(book->zip.LastErrorText()));
    // Cells that look like template variables are the book's own text.
    book->book.SetScanVariables(false);
    if (!book->book.Load(book->zip))
      return Refuse(u"'" + FileNameOf(path) + u"' cannot be opened: " + U16(book->book.LastErrorText()));
    book->path = path;
    book->name = FileNameOf(path);
    m_app->books.push_back(book);
    return Give(NewWorkbook(m_app, book), out);
  }
  // A new workbook of one sheet, "Sheet1".
  HRESULT Add(VARIANT /*templateName*/, IDispatch** out) {
    auto book = std::make_shared<ServerBook>();
    book->zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
    book->book.SetScanVariables(false);
    if (!book->zip.CreateNew() || !book->book.Load(book->zip)) return Refuse(u"Add method of Workbooks class failed");
    CXlsxBookData& model = book->book;
    // A new package without sheets gets "Sheet1"; otherwise its first sheet is renamed, unless it
    // has that name already. Both calls must return 1 to count as done.
    const bool shaped = model.GetSheetCount() == 0
                            ? model.AddSheet(u"Sheet1", 0, std::nullopt) == 1
                            : model.GetSheetObject(0)->GetName() == u"Sheet1" ||
                                  model.RenameSheet(model.GetSheetObject(0)->GetName(), u"Sheet1") == 1;
    if (!shaped) return Refuse(u"Add method of Workbooks class failed");
    // The number is taken only once the book is ready, so a failed Add uses none up, and closing
    // gives none back: after Book1 and Book2 are closed the next is Book3. The path stays empty,
    // so LinkTarget falls back to this name.
    book->name = u"Book" + U16(std::to_string(++m_app->booksAdded));
    m_app->books.push_back(book);
    return Give(NewWorkbook(m_app, book), out);
  }
  // Every workbook, unsaved.
  HRESULT Close() {
    // Unlike Quit, this leaves the application running, and Open and Add can follow.
    m_app->CloseAll();
    return S_OK;
  }
  HRESULT get_Count(LONG* out) {
    *out = static_cast<LONG>(m_app->books.size());
    return S_OK;
  }
};

constexpr DispatchParam kOpenParams[] = {{u"Filename", VT_BSTR}};
constexpr DispatchParam kAddParams[] = {OptionalParam(u"Template", VT_VARIANT)};
constexpr DispatchMember kWorkbooksMembers[] = {
    DispMethod<&CWorkbooks::Open>(u"Open", 1, kOpenParams),
    DispMethod<&CWorkbooks::Add>(u"Add", 2, kAddParams),
    DispMethod<&CWorkbooks::Close>(u"Close", 3),
    DispGet<&CWorkbooks::get_Count>(u"Count", 4),
};
constinit const DispatchInterface kWorkbooksInterface{u"Workbooks", kWorkbooksIid, kWorkbooksMembers, false};

// NewApplication hands over one reference and a successful QueryInterface adds the caller's.
// Releasing the first leaves the caller as sole owner, or destroys the object when the interface
// is refused.
HRESULT CreateApplication(REFIID iid, void** out) {
  IDispatch* app = NewApplication();
  const HRESULT hr = app->QueryInterface(iid, out);
  app->Release();
  return hr;
}

}  // namespace

IDispatch* NewApplication() { return new CApplication(); }
IDispatch* NewWorkbooks(std::shared_ptr<ServerState> app) { return new CWorkbooks(std::move(app)); }

// ============================================================ The class

void RegisterExcelServer() {
  RegisterClassEntry({kApplicationClsid, u"Excel.Application.16", u"Excel.Application", &CreateApplication,
                      CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER});
}

void RevokeExcelServer() { RevokeClassEntry(kApplicationClsid); }

}  // namespace cf::excelapp
