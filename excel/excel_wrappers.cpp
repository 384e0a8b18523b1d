// The wrappers' calls: which member each operation calls, with which
// arguments, and the children they keep.
#include "excel/excel_wrappers.h"

#include <charconv>
#include <chrono>
#include <string>
#include <thread>

#include "platform/com/apartment.h"
#include "platform/com/class_table.h"
#include "platform/win/text.h"

using cf::excel::DispArg;
using cf::excel::DispResult;
using cf::excel::InvokeByName;

namespace {

// The application settles between steps that start or stop it.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// A 1-based number or a name as the key of "Item".
cf::Variant NumberKey(LONG index) { return cf::Variant(index); }

// A version text ("16.0") as a number; 0 for one that reads as none.
double VersionNumber(std::u16string_view text) {
  // std::from_chars reads char, not char16_t, so the text is narrowed first. It uses no locale, so
  // the decimal point in "16.0" is read alike on a system that writes a comma.
  const std::string narrow = cf::U8(text);
  double value = 0;
  // Leading spaces are skipped by hand because from_chars accepts none. Text after the number is
  // ignored: " 12.0 x" gives 12, while "x12" gives 0.
  const char* first = narrow.data();
  const char* last = first + narrow.size();
  while (first < last && *first == ' ') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && end != first ? value : 0;
}

// A view need not end in a null, but DispArg::Text is handed a plain pointer. Callers keep this
// copy in a local so that the pointer stays good until the invoke returns.
std::u16string Terminated(std::u16string_view text) { return std::u16string(text); }

// An object property of an object; null when it cannot be had.
cf::ComPtr<IDispatch> ReadProperty(IDispatch* object, std::u16string_view member) {
  // A null object gives a null child, so a wrapper can be built from a parent that was itself not
  // fetched.
  if (!object) return {};
  IDispatch* child = nullptr;
  if (FAILED(InvokeByName(object, member, DISPATCH_PROPERTYGET, DispResult::Dispatch(&child)))) {
    // A failed call may still have filled the out pointer; that reference is ours and would leak
    // if it were not released.
    if (child) child->Release();
    return {};
  }
  // The call already counted the reference for us; Attach takes it over without adding a second
  // one.
  return cf::ComPtr<IDispatch>::Attach(child);
}

}  // namespace

// ============================================================ Base

int CExcelObject::Put(std::u16string_view member, const DispArg& value) const {
  // Callers get the same 0 for a missing object and for a refused put, so the result does not tell
  // the two apart.
  if (!m_object) return 0;
  return SUCCEEDED(InvokeByName(m_object.Get(), member, DISPATCH_PROPERTYPUT, DispResult(), {value})) ? 1 : 0;
}

int CExcelObject::Call(std::u16string_view member, std::initializer_list<DispArg> args) const {
  if (!m_object) return 0;
  return SUCCEEDED(InvokeByName(m_object.Get(), member, DISPATCH_METHOD, DispResult(), args)) ? 1 : 0;
}

cf::ComPtr<IDispatch> CExcelObject::GetObject(std::u16string_view member) const {
  return ReadProperty(m_object.Get(), member);
}

// A 0 can also mean an empty collection. A loop from 1 to the count runs no step for 0 or for -1,
// so a caller that must tell a failure has to test for -1 itself.
LONG CExcelObject::GetCountOf(std::u16string_view member) const {
  if (!m_object) return 0;
  LONG count = 0;
  if (FAILED(InvokeByName(m_object.Get(), member, DISPATCH_PROPERTYGET, DispResult::I4(&count)))) return -1;
  return count;
}

// ============================================================ Application

CExcelApplication::CExcelApplication() { m_comInitialised = SUCCEEDED(CoInitialize(nullptr)); }

// The order matters: Quit drops every COM reference while COM is still initialised on the thread.
// After CoUninitialize the member destructors find only empty pointers. A CoInitialize that failed
// must not be balanced, hence the flag.
CExcelApplication::~CExcelApplication() {
  Quit();
  if (m_comInitialised) CoUninitialize();
}

int CExcelApplication::Start() {
  // A second Start keeps the running application and its workbooks wrapper, so pointers handed out
  // earlier stay valid.
  if (m_application) return 1;
  if (FAILED(CLSIDFromProgID(u"Excel.Application", &m_classId))) return 0;
  IDispatch* application = nullptr;
  // CLSCTX_LOCAL_SERVER puts the application in a process of its own, so each later call through a
  // wrapper crosses a process boundary.
  if (FAILED(CoCreateInstance(m_classId, nullptr, CLSCTX_LOCAL_SERVER, IDispatch::kIid,
                              reinterpret_cast<void**>(&application))) ||
      !application)
    return 0;
  m_application = cf::ComPtr<IDispatch>::Attach(application);
  Settle();
  BSTR version = nullptr;
  // The result is not checked: a version that cannot be read does not fail the start. The caller
  // judges the number, as the run does when it compares it with kLeastVersion.
  InvokeByName(m_application.Get(), u"Version", DISPATCH_PROPERTYGET, DispResult::Text(&version));
  m_version = VersionNumber(cf::BstrView(version));
  SysFreeString(version);
  // The wrapper is made even when "Workbooks" cannot be read; it then holds no object and its
  // operations fail. After a successful start GetWorkbooks is therefore not null.
  m_workbooks = std::make_unique<CExcelWorkbooks>(m_application.Get());
  return 1;
}

int CExcelApplication::Quit() {
  // Having nothing to quit counts as success, which lets the destructor call Quit again after an
  // explicit one.
  if (!m_application) return 1;
  const HRESULT hr = InvokeByName(m_application.Get(), u"Quit", DISPATCH_METHOD, DispResult());
  // Whatever it answered, nothing reached through it is used again.
  Settle();
  // Children go before the application they came from. From here on every workbook, sheet, range
  // or shape pointer a caller still holds is dangling. A reference kept past this point could also
  // hold the application's process open.
  m_workbooks.reset();
  m_application.Reset();
  m_version = 0;
  return SUCCEEDED(hr) ? 1 : 0;
}

int CExcelApplication::SetDisplayAlerts(int on) {
  if (!m_application) return 0;
  return SUCCEEDED(InvokeByName(m_application.Get(), u"DisplayAlerts", DISPATCH_PROPERTYPUT, DispResult(),
                                {DispArg::Bool(on)}))
             ? 1
             : 0;
}

int CExcelApplication::CalculateFull() {
  if (!m_application) return 0;
  return SUCCEEDED(InvokeByName(m_application.Get(), u"CalculateFull", DISPATCH_METHOD, DispResult())) ? 1 : 0;
}

// ============================================================ Workbooks

CExcelWorkbooks::CExcelWorkbooks(IDispatch* application) : CExcelObject(ReadProperty(application, u"Workbooks")) {}

CExcelWorkbooks::~CExcelWorkbooks() {
  m_books.Clear();
  m_object.Reset();
}

// The array owns the wrapper and the caller gets a borrowed pointer. It survives growth of the
// array, which moves the unique_ptrs and not the wrappers. A call that succeeded but returned no
// object ends as null here too.
CExcelWorkbook* CExcelWorkbooks::Keep(cf::ComPtr<IDispatch> workbook) {
  if (!workbook) return nullptr;
  return m_books.Add(std::make_unique<CExcelWorkbook>(std::move(workbook)));
}

CExcelWorkbook* CExcelWorkbooks::Open(std::u16string_view fileName) {
  if (!m_object) return nullptr;
  const std::u16string name = Terminated(fileName);
  IDispatch* workbook = nullptr;
  const HRESULT hr =
      InvokeByName(m_object.Get(), u"Open", DISPATCH_METHOD, DispResult::Dispatch(&workbook), {DispArg::Text(name.c_str())});
  // Attached before the result is looked at, so that an object returned beside a failure code is
  // still released.
  auto held = cf::ComPtr<IDispatch>::Attach(workbook);
  return SUCCEEDED(hr) ? Keep(std::move(held)) : nullptr;
}

CExcelWorkbook* CExcelWorkbooks::Add() {
  if (!m_object) return nullptr;
  IDispatch* workbook = nullptr;
  const HRESULT hr = InvokeByName(m_object.Get(), u"Add", DISPATCH_METHOD, DispResult::Dispatch(&workbook));
  auto held = cf::ComPtr<IDispatch>::Attach(workbook);
  return SUCCEEDED(hr) ? Keep(std::move(held)) : nullptr;
}

// This closes the workbooks in the application but leaves their wrappers in m_books, where they
// stay until Discard or the end of the collection.
int CExcelWorkbooks::Close() {
  if (!Call(u"Close")) return 0;
  Settle();
  return 1;
}

int CExcelWorkbooks::Discard(CExcelWorkbook* workbook) {
  if (!m_object) return 0;
  // A null or an already discarded pointer is compared by address only and not found, so nothing
  // is removed. A found wrapper goes with its sheets, names and styles; the workbook itself is not
  // closed by this.
  const int64_t at = m_books.Find(workbook);
  if (at >= 0) m_books.RemoveAt(static_cast<uint32_t>(at));
  return 1;
}

// ============================================================ Workbook

CExcelWorkbook::CExcelWorkbook(cf::ComPtr<IDispatch> workbook) : CExcelObject(std::move(workbook)) {
  // The three children are read once, here, and exist even when a read fails. That is why GetSheet
  // and GetName use m_sheets and m_names without a null test.
  m_sheets = std::make_unique<CExcelSheets>(GetObject(u"Sheets"));
  m_styles = std::make_unique<CExcelStyles>(GetObject(u"Styles"));
  m_names = std::make_unique<CExcelNames>(GetObject(u"Names"));
}

CExcelWorkbook::~CExcelWorkbook() {
  // The explicit resets fix the order of release; left to the members' own destruction, the active
  // sheets would go first. The workbook's reference goes last.
  m_styles.reset();
  m_names.reset();
  m_sheets.reset();
  m_activeSheets.Clear();
  m_object.Reset();
}

int CExcelWorkbook::SaveAs(std::u16string_view fileName) {
  const std::u16string name = Terminated(fileName);
  return Call(u"SaveAs", {DispArg::Text(name.c_str())});
}

int CExcelWorkbook::Close(int saveChanges) { return Call(u"Close", {DispArg::Bool(saveChanges)}); }

CExcelSheet* CExcelWorkbook::GetActiveSheet() {
  cf::ComPtr<IDispatch> sheet = GetObject(u"ActiveSheet");
  if (!sheet) return nullptr;
  VARIANT key;
  VariantInit(&key);
  key.vt = VT_DISPATCH;
  // The key only borrows the pointer that `sheet` holds, so it must not be cleared, and `sheet`
  // has to outlive the construction below. No collection is needed, since a VT_DISPATCH key
  // bypasses "Item".
  key.pdispVal = sheet.Get();
  return m_activeSheets.Add(std::make_unique<CExcelSheet>(nullptr, key));
}

// The temporary key lives until the whole expression ends, which covers the call. The result is
// null when the workbook's sheets could not be read; for a number that "Item" refuses it is a
// wrapper without an object.
CExcelSheet* CExcelWorkbook::GetSheet(LONG index) { return m_sheets->Fetch(*NumberKey(index).Get()); }

CExcelSheet* CExcelWorkbook::GetSheetByName(std::u16string_view name) {
  return m_sheets->Fetch(*cf::Variant(name).Get());
}

CExcelName* CExcelWorkbook::GetName(LONG index) { return m_names->Fetch(index); }

// ============================================================ Sheets

CExcelSheets::CExcelSheets(cf::ComPtr<IDispatch> sheets) : CExcelObject(std::move(sheets)) {}

CExcelSheets::~CExcelSheets() {
  m_sheetWrappers.Clear();
  m_object.Reset();
}

LONG CExcelSheets::GetCount() const { return GetCountOf(u"Count"); }

CExcelSheet* CExcelSheets::Fetch(const VARIANT& key) {
  if (!m_object) return nullptr;
  // Nothing is looked up among earlier wrappers: fetching sheet 1 twice makes two wrappers for the
  // same worksheet, both kept until the collection goes.
  return m_sheetWrappers.Add(std::make_unique<CExcelSheet>(m_object.Get(), key));
}

// ============================================================ Sheet

namespace {

// The worksheet a key names: the object itself, or "Item" of the sheets.
cf::ComPtr<IDispatch> SheetOf(IDispatch* sheets, const VARIANT& key) {
  if (key.vt == VT_DISPATCH) return cf::ComPtr<IDispatch>(key.pdispVal);
  if (!sheets) return {};
  IDispatch* sheet = nullptr;
  if (FAILED(InvokeByName(sheets, u"Item", DISPATCH_PROPERTYGET, DispResult::Dispatch(&sheet), {DispArg::Variant(&key)}))) {
    if (sheet) sheet->Release();
    return {};
  }
  return cf::ComPtr<IDispatch>::Attach(sheet);
}

}  // namespace

CExcelSheet::CExcelSheet(IDispatch* sheets, const VARIANT& key) : CExcelObject(SheetOf(sheets, key)) {
  // The base has already resolved the key, so GetObject works on the worksheet here; without one,
  // both children are made empty.
  m_shapes = std::make_unique<CExcelShapes>(GetObject(u"Shapes"));
  m_pageSetup = std::make_unique<CExcelPageSetup>(GetObject(u"PageSetup"));
}

CExcelSheet::~CExcelSheet() {
  m_ranges.Clear();
  m_pageSetup.reset();
  m_shapes.reset();
  m_object.Reset();
}

int CExcelSheet::SetName(std::u16string_view name) {
  const std::u16string text = Terminated(name);
  return Put(u"Name", DispArg::Text(text.c_str()));
}

int CExcelSheet::CopyTo(const CExcelSheet* other, int position) {
  if (!m_object || !other || !other->GetDispatch()) return 0;
  // The position is passed by name because "Copy" takes Before and After as alternatives and only
  // one may be given. Position 1 sends Before; 0 or 2 sends After. With neither, the application
  // would copy the sheet into a new workbook.
  const char16_t* const named[] = {position == 1 ? u"Before" : u"After"};
  const DispArg args[] = {DispArg::Dispatch(other->GetDispatch())};
  return SUCCEEDED(InvokeByName(m_object.Get(), u"Copy", DISPATCH_METHOD, DispResult(), named, args)) ? 1 : 0;
}

// Without a destination argument the clipboard goes to the current selection, so the target cell
// has to be selected first.
int CExcelSheet::Paste() { return Call(u"Paste"); }

int CExcelSheet::Select(int replace) { return Call(u"Select", {DispArg::Bool(replace == 1)}); }

CExcelRange* CExcelSheet::GetCells(LONG row, LONG column) {
  if (!m_object) return nullptr;
  // The arguments point at these two variants, so both must stay alive until the call returns. Row
  // comes before column.
  const cf::Variant r(row);
  const cf::Variant c(column);
  IDispatch* range = nullptr;
  const HRESULT hr = InvokeByName(m_object.Get(), u"Cells", DISPATCH_PROPERTYGET, DispResult::Dispatch(&range),
                                  {DispArg::Variant(r.Get()), DispArg::Variant(c.Get())});
  auto held = cf::ComPtr<IDispatch>::Attach(range);
  if (FAILED(hr)) held.Reset();
  return m_ranges.Add(std::make_unique<CExcelRange>(std::move(held)));
}

int CExcelSheet::PrintOut(LONG from, LONG to, LONG copies, int preview, std::u16string_view activePrinter) {
  const std::u16string printer = Terminated(activePrinter);
  // The arguments are positional, so their order is fixed: from, to, copies, preview, printer.
  // From 3, to 3, copies 2 prints the sheet's third page twice.
  return Call(u"PrintOut", {DispArg::I4(from), DispArg::I4(to), DispArg::I4(copies), DispArg::Bool(preview == 1),
                            DispArg::Text(printer.c_str())});
}

// The application asks the user to confirm unless its display alerts are off. The wrapper stays in
// its collection, though its worksheet is gone.
int CExcelSheet::Delete() { return Call(u"Delete"); }

// ============================================================ Range

int CExcelRange::Select() { return Call(u"Select"); }
int CExcelRange::Activate() { return Call(u"Activate"); }

// ============================================================ Shapes

CExcelShapes::~CExcelShapes() {
  m_shapeWrappers.Clear();
  m_object.Reset();
}

LONG CExcelShapes::GetCount() const { return GetCountOf(u"Count"); }

CExcelShape* CExcelShapes::GetShape(LONG index) {
  if (!m_object) return nullptr;
  IDispatch* shape = nullptr;
  const HRESULT hr =
      InvokeByName(m_object.Get(), u"Item", DISPATCH_METHOD, DispResult::Dispatch(&shape), {DispArg::I4(index)});
  auto held = cf::ComPtr<IDispatch>::Attach(shape);
  // On a failure the object is dropped but an empty wrapper is still returned, so a caller can
  // chain operations and see each one give 0.
  if (FAILED(hr)) held.Reset();
  return m_shapeWrappers.Add(std::make_unique<CExcelShape>(std::move(held)));
}

// While the ratio is locked, setting the height also changes the width, so it has to be switched
// off before both are set independently.
int CExcelShape::SetLockAspectRatio(int on) { return Put(u"LockAspectRatio", DispArg::Bool(on)); }
int CExcelShape::SetHeight(double points) { return Put(u"Height", DispArg::R4(points)); }
int CExcelShape::SetWidth(double points) { return Put(u"Width", DispArg::R4(points)); }
// The move is relative to the present position: 10 sent twice shifts the shape by 20 points.
int CExcelShape::IncrementLeft(double points) { return Call(u"IncrementLeft", {DispArg::R4(points)}); }
int CExcelShape::IncrementTop(double points) { return Call(u"IncrementTop", {DispArg::R4(points)}); }

// ============================================================ Styles, names, page setup

int CExcelStyles::Merge(const CExcelWorkbook* other) {
  if (!m_object || !other || !other->GetDispatch()) return 0;
  return Call(u"Merge", {DispArg::Dispatch(other->GetDispatch())});
}

CExcelNames::~CExcelNames() {
  m_nameWrappers.Clear();
  m_object.Reset();
}

LONG CExcelNames::GetCount() const { return GetCountOf(u"Count"); }

CExcelName* CExcelNames::Fetch(LONG index) {
  if (!m_object) return nullptr;
  IDispatch* name = nullptr;
  const cf::Variant key = NumberKey(index);
  const HRESULT hr =
      InvokeByName(m_object.Get(), u"Item", DISPATCH_METHOD, DispResult::Dispatch(&name), {DispArg::Variant(key.Get())});
  auto held = cf::ComPtr<IDispatch>::Attach(name);
  if (FAILED(hr)) held.Reset();
  return m_nameWrappers.Add(std::make_unique<CExcelName>(std::move(held)));
}

int CExcelName::SetName(std::u16string_view name) {
  const std::u16string text = Terminated(name);
  return Put(u"Name", DispArg::Text(text.c_str()));
}

// The application renumbers the names that follow: after name 2 of 3 is deleted, the old third
// answers to 2. A loop that deletes by number should run from the count down to 1.
int CExcelName::Delete() { return Call(u"Delete"); }

int CExcelPageSetup::SetFirstPageNumber(LONG number) { return Put(u"FirstPageNumber", DispArg::I4(number)); }

// The member must be one of the header or footer properties named below. An empty text is put like
// any other, so it replaces what the section held. Ampersand codes in the text are interpreted by
// the application.
int CExcelPageSetup::SetText(std::u16string_view member, std::u16string_view text) {
  const std::u16string value = Terminated(text);
  return Put(member, DispArg::Text(value.c_str()));
}

int CExcelPageSetup::SetLeftHeader(std::u16string_view text) { return SetText(u"LeftHeader", text); }
int CExcelPageSetup::SetCenterHeader(std::u16string_view text) { return SetText(u"CenterHeader", text); }
int CExcelPageSetup::SetRightHeader(std::u16string_view text) { return SetText(u"RightHeader", text); }
int CExcelPageSetup::SetLeftFooter(std::u16string_view text) { return SetText(u"LeftFooter", text); }
int CExcelPageSetup::SetCenterFooter(std::u16string_view text) { return SetText(u"CenterFooter", text); }
int CExcelPageSetup::SetRightFooter(std::u16string_view text) { return SetText(u"RightFooter", text); }
