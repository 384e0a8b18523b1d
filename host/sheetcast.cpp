// The control: its dispatch table, construction and destruction, its
// sub-objects and their getters, its properties and its error and progress
// paths.
#include "host/sheetcast.h"

#include "engine/engine_errors.h"
#include "engine/xls_object.h"
#include "host/arg_readers.h"
#include "host/progress_scope.h"
#include "host/host_texts.h"
#include "host/module.h"
#include "host/text_convert.h"
#include "host/xls_cell.h"
#include "host/xls_option.h"
#include "host/xls_out.h"
#include "host/xls_page.h"
#include "host/xls_printer.h"
#include "host/xls_save.h"
#include "platform/win/text.h"
#include "render/view/report_view.h"

namespace cf::host {

// ---------------------------------------------------------------------------
// The dispatch table

namespace {

// Members the type library numbers itself take ids from here, in table order.
constexpr DISPID kAutoId = 0x60020000;

using S = ISheetcast;
// In these parameter tables each entry pairs the name a host may use for a named argument with the
// argument's VARIANT type. Entries stand in the order of the C++ method's arguments, so a changed
// signature needs its table changed with it. A table is shared where the shapes agree: this one
// serves two property puts and several Set methods.
constexpr DispatchParam kTextParam[] = {{u"newVal", VT_BSTR}};
constexpr DispatchParam kLongParam[] = {{u"newVal", VT_I4}};
constexpr DispatchParam kRowsParams[] = {{u"sy", VT_I4}, {u"nCount", VT_I4}};
constexpr DispatchParam kRowCopyParams[] = {{u"sy", VT_I4}, {u"dy", VT_I4}};
constexpr DispatchParam kRowPasteParams[] = {{u"dy", VT_I4}};
constexpr DispatchParam kColumnsParams[] = {{u"sx", VT_I4}, {u"nCount", VT_I4}};
constexpr DispatchParam kColumnCopyParams[] = {{u"sx", VT_I4}, {u"dx", VT_I4}};
constexpr DispatchParam kColumnPasteParams[] = {{u"dx", VT_I4}};
// The two offsets are VARIANTs because a plain VT_I4 has no way to say that it was left out.
// get_Cell reads them through CArgLong with 0 as the fallback.
constexpr DispatchParam kCellParams[] = {
    {u"strCell", VT_BSTR}, OptionalParam(u"xoff", VT_VARIANT), OptionalParam(u"yoff", VT_VARIANT)};
// Only sx is required. get_Pos reads the other three with -1 as the fallback, so a call with sx
// alone reaches the engine as (sx, -1, -1, -1).
constexpr DispatchParam kPosParams[] = {{u"sx", VT_I4},
                                        OptionalParam(u"sy", VT_VARIANT),
                                        OptionalParam(u"ex", VT_VARIANT),
                                        OptionalParam(u"ey", VT_VARIANT)};
constexpr DispatchParam kPrinterParams[] = {{u"newVal", VT_VARIANT}};
constexpr DispatchParam kParentParams[] = {{u"newVal", VT_I8}};
// The two results come before the input pt, as in the methods themselves; MaxData and MaxArea
// share the table.
constexpr DispatchParam kMaxParams[] = {OutParam(u"ex", VT_I4), OutParam(u"ey", VT_I4), {u"pt", VT_I4}};
constexpr DispatchParam kVarCheckParams[] = {{u"strVarName", VT_BSTR}};
constexpr DispatchParam kVarPosParams[] = {
    {u"strVarName", VT_BSTR}, OutParam(u"cx", VT_I4), OutParam(u"cy", VT_I4), {u"nIndex", VT_I4}};
constexpr DispatchParam kNamePosParams[] = {{u"strName", VT_BSTR}, OutParam(u"cx", VT_I4), OutParam(u"cy", VT_I4)};
// Unsigned, to match the ULONG that SetErrorNo takes.
constexpr DispatchParam kErrParams[] = {{u"err", VT_UI4}};
constexpr DispatchParam kCreateParams[] = {{u"nVersion", VT_I4}};
constexpr DispatchParam kBeginParams[] = {{u"pszSheetName", VT_BSTR}, {u"pszPage", VT_BSTR}};
constexpr DispatchParam kOutFileParams[] = {{u"pszFileName", VT_BSTR}, {u"FileType", VT_I4}};
constexpr DispatchParam kPreviewParams[] = {
    {u"x", VT_I4}, {u"y", VT_I4}, {u"nWidth", VT_I4}, {u"nHeight", VT_I4}, {u"nZoom", VT_I4}};
constexpr DispatchParam kProgressParams[] = {
    {u"nType", VT_I4}, {u"nCount", VT_I4}, {u"nTotal", VT_I4}, OutParam(u"pStop", VT_I4)};
constexpr DispatchParam kPageStartParams[] = {{u"nRowNo", VT_I4}, {u"nRowCount", VT_I4}};
constexpr DispatchParam kPageNextParams[] = {{u"bBreak", VT_I4}};
constexpr DispatchParam kDummyParams[] = {
    {u"zm", VT_I4}, {u"ps", VT_I4}, {u"or", VT_I4}, {u"bt", VT_I4}, {u"at", VT_I4}, {u"ls", VT_I4},
    {u"fp", VT_I4}, {u"gt", VT_I4}, {u"vr", VT_I4}, {u"st", VT_I4}, {u"ft", VT_I4}};

// Each row ties a name and a dispatch id to an interface method. A property's get and put share
// one name and one id, as FileName does with 100. Hosts may have ids compiled in, so a number in
// use must stay with its member. The offsets after kAutoId are written out, so moving a row
// changes no id: SetViewZoom stays 0x60020000 + 29 = 0x6002001D wherever it stands. The ids 100
// and 101 are repeated in the NotifyPropertyChanged calls of the property puts and must agree with
// them.
constexpr DispatchMember kSheetcastMembers[] = {
    DispGet<&S::get_FileName>(u"FileName", 100),
    DispPut<&S::put_FileName>(u"FileName", 100, kTextParam),
    DispGet<&S::get_EmbedName>(u"EmbedName", 101),
    DispPut<&S::put_EmbedName>(u"EmbedName", 101, kTextParam),
    DispGet<&S::get_ObjectMode>(u"ObjectMode", 102),
    DispPut<&S::put_ObjectMode>(u"ObjectMode", 102, kLongParam),
    DispGet<&S::get_Cell>(u"Cell", 104, kCellParams),
    DispGet<&S::get_Pos>(u"Pos", 105, kPosParams),
    DispGet<&S::get_Out>(u"Out", 106),
    DispGet<&S::get_Start>(u"Start", 103),
    DispGet<&S::get_Page>(u"Page", 107),
    DispGet<&S::get_Option>(u"Option", 108),
    DispPut<&S::put_Printer>(u"Printer", 113, kPrinterParams),
    DispGet<&S::get_Printer>(u"Printer", 113),
    DispGet<&S::get_ErrorNo>(u"ErrorNo", 109),
    DispGet<&S::get_ErrorMessage>(u"ErrorMessage", 110),
    DispPut<&S::put_Parent>(u"Parent", 111, kParentParams),
    DispMethod<&S::Resume>(u"Resume", 112),
    DispMethod<&S::RowDelete>(u"RowDelete", 114, kRowsParams),
    DispMethod<&S::RowClear>(u"RowClear", 115, kRowsParams),
    DispMethod<&S::RowInsert>(u"RowInsert", 116, kRowsParams),
    DispMethod<&S::RowCopy>(u"RowCopy", 117, kRowCopyParams),
    DispMethod<&S::RowPaste>(u"RowPaste", 118, kRowPasteParams),
    DispMethod<&S::ColumnDelete>(u"ColumnDelete", 119, kColumnsParams),
    DispMethod<&S::ColumnClear>(u"ColumnClear", 120, kColumnsParams),
    DispMethod<&S::ColumnInsert>(u"ColumnInsert", 121, kColumnsParams),
    DispMethod<&S::ColumnCopy>(u"ColumnCopy", 122, kColumnCopyParams),
    DispMethod<&S::ColumnPaste>(u"ColumnPaste", 123, kColumnPasteParams),
    DispMethod<&S::MaxData>(u"MaxData", 124, kMaxParams),
    DispMethod<&S::MaxArea>(u"MaxArea", 125, kMaxParams),
    DispMethod<&S::VarCheck>(u"VarCheck", 126, kVarCheckParams),
    DispMethod<&S::GetVarNamePos>(u"GetVarNamePos", 127, kVarPosParams),
    DispMethod<&S::GetNamePos>(u"GetNamePos", 128, kNamePosParams),
    DispMethod<&S::Abort>(u"Abort", 129),
    DispMethod<&S::TableRowDelete>(u"TableRowDelete", 130, kRowsParams),
    DispMethod<&S::TableRowInsert>(u"TableRowInsert", 131, kRowsParams),
    DispMethod<&S::SetErrorNo>(u"SetErrorNo", kAutoId + 0, kErrParams),
    DispMethod<&S::StartFile>(u"StartFile", kAutoId + 1),
    DispMethod<&S::StartCreate>(u"StartCreate", kAutoId + 2, kCreateParams),
    DispMethod<&S::PageBegin>(u"PageBegin", kAutoId + 3, kBeginParams),
    DispMethod<&S::PageEnd>(u"PageEnd", kAutoId + 4),
    DispMethod<&S::OutCancel>(u"OutCancel", kAutoId + 5),
    DispMethod<&S::OutFile>(u"OutFile", kAutoId + 6, kOutFileParams),
    DispMethod<&S::OutPreView>(u"OutPreView", kAutoId + 7, kPreviewParams),
    DispMethod<&S::OutGetIsPrint>(u"OutGetIsPrint", kAutoId + 8),
    DispMethod<&S::OutCancel2>(u"OutCancel2", kAutoId + 9),
    DispMethod<&S::SetViewMinimizeBox>(u"SetViewMinimizeBox", kAutoId + 10, kLongParam),
    DispMethod<&S::GetViewMinimizeBox>(u"GetViewMinimizeBox", kAutoId + 11),
    DispMethod<&S::GetViewSaveEnable>(u"GetViewSaveEnable", kAutoId + 12),
    DispMethod<&S::SetViewSaveEnable>(u"SetViewSaveEnable", kAutoId + 13, kLongParam),
    DispMethod<&S::GetViewPrintEnable>(u"GetViewPrintEnable", kAutoId + 14),
    DispMethod<&S::SetViewPrintEnable>(u"SetViewPrintEnable", kAutoId + 15, kLongParam),
    DispMethod<&S::GetSaveName>(u"GetSaveName", kAutoId + 16),
    DispMethod<&S::SetSaveName>(u"SetSaveName", kAutoId + 17, kTextParam),
    DispMethod<&S::GetSaveVersion>(u"GetSaveVersion", kAutoId + 18),
    DispMethod<&S::SetSaveVersion>(u"SetSaveVersion", kAutoId + 19, kLongParam),
    DispMethod<&S::GetPrintType>(u"GetPrintType", kAutoId + 20),
    DispMethod<&S::SetPrintType>(u"SetPrintType", kAutoId + 21, kLongParam),
    DispMethod<&S::GetViewCaption>(u"GetViewCaption", kAutoId + 22),
    DispMethod<&S::SetViewCaption>(u"SetViewCaption", kAutoId + 23, kTextParam),
    DispMethod<&S::GetDoubleMode>(u"GetDoubleMode", kAutoId + 24),
    DispMethod<&S::SetDoubleMode>(u"SetDoubleMode", kAutoId + 25, kLongParam),
    DispMethod<&S::SetExcelMode>(u"SetExcelMode", kAutoId + 26, kLongParam),
    DispMethod<&S::GetExcelMode>(u"GetExcelMode", kAutoId + 27),
    DispMethod<&S::GetViewZoom>(u"GetViewZoom", kAutoId + 28),
    DispMethod<&S::SetViewZoom>(u"SetViewZoom", kAutoId + 29, kLongParam),
    DispMethod<&S::GetViewPage>(u"GetViewPage", kAutoId + 30),
    DispMethod<&S::SetViewPage>(u"SetViewPage", kAutoId + 31, kLongParam),
    DispMethod<&S::GetFileType>(u"GetFileType", kAutoId + 32),
    DispMethod<&S::OnProgress>(u"OnProgress", kAutoId + 33, kProgressParams),
    DispMethod<&S::GetMaxPage>(u"GetMaxPage", kAutoId + 34),
    DispMethod<&S::SetSheetName>(u"SetSheetName", kAutoId + 35, kTextParam),
    DispMethod<&S::SetKeyWord>(u"SetKeyWord", kAutoId + 36, kTextParam),
    DispMethod<&S::GetViewSaveButtonHide>(u"GetViewSaveButtonHide", kAutoId + 37),
    DispMethod<&S::SetViewSaveButtonHide>(u"SetViewSaveButtonHide", kAutoId + 38, kLongParam),
    DispMethod<&S::GetViewPrintButtonHide>(u"GetViewPrintButtonHide", kAutoId + 39),
    DispMethod<&S::SetViewPrintButtonHide>(u"SetViewPrintButtonHide", kAutoId + 40, kLongParam),
    DispMethod<&S::GetViewPrevButtonHide>(u"GetViewPrevButtonHide", kAutoId + 41),
    DispMethod<&S::SetViewPrevButtonHide>(u"SetViewPrevButtonHide", kAutoId + 42, kLongParam),
    DispMethod<&S::GetViewNextButtonHide>(u"GetViewNextButtonHide", kAutoId + 43),
    DispMethod<&S::SetViewNextButtonHide>(u"SetViewNextButtonHide", kAutoId + 44, kLongParam),
    DispMethod<&S::GetViewZoomButtonHide>(u"GetViewZoomButtonHide", kAutoId + 45),
    DispMethod<&S::SetViewZoomButtonHide>(u"SetViewZoomButtonHide", kAutoId + 46, kLongParam),
    DispMethod<&S::GetViewCloseButtonHide>(u"GetViewCloseButtonHide", kAutoId + 47),
    DispMethod<&S::SetViewCloseButtonHide>(u"SetViewCloseButtonHide", kAutoId + 48, kLongParam),
    DispMethod<&S::SetDefaultSheet>(u"SetDefaultSheet", kAutoId + 49, kLongParam),
    DispMethod<&S::SetDefaultCell>(u"SetDefaultCell", kAutoId + 50, kTextParam),
    DispMethod<&S::PageStart>(u"PageStart", kAutoId + 51, kPageStartParams),
    DispMethod<&S::PageNext>(u"PageNext", kAutoId + 52, kPageNextParams),
    DispMethod<&S::GetStatus>(u"GetStatus", kAutoId + 53),
    DispMethod<&S::GetStopStatus>(u"GetStopStatus", kAutoId + 54),
    DispMethod<&S::GetRowOffset>(u"GetRowOffset", kAutoId + 55),
    DispMethod<&S::GetPrintPropButton>(u"GetPrintPropButton", kAutoId + 56),
    DispMethod<&S::SetPrintPropButton>(u"SetPrintPropButton", kAutoId + 57, kLongParam),
    DispMethod<&S::SetVarInsertMode>(u"SetVarInsertMode", kAutoId + 58, kLongParam),
    DispMethod<&S::SetCalcPage>(u"SetCalcPage", kAutoId + 59, kLongParam),
    DispMethod<&S::SetViewProgressCount>(u"SetViewProgressCount", kAutoId + 60, kLongParam),
    DispMethod<&S::SetScaleMode>(u"SetScaleMode", kAutoId + 61, kLongParam),
    DispMethod<&S::GetScaleMode>(u"GetScaleMode", kAutoId + 62),
    DispMethod<&S::Dummy>(u"Dummy", kAutoId + 63, kDummyParams),
};

}  // namespace

// constinit makes the compiler reject any initialiser that would have to run at start-up, so the
// table is complete before dynamic initialisation begins, whatever the order of the translation
// units.
constinit const DispatchInterface kSheetcastInterface{u"ISheetcast", kIidISheetcast, kSheetcastMembers};

namespace {

// A new reference on a sub-object into *out.
template <class Object>
HRESULT HandOutObject(const ComPtr<Object>& object, REFIID iid, IDispatch** out) {
  // The result is cleared before the query, so a caller that ignores the failure code finds null
  // and not a stray pointer.
  if (!out) return E_POINTER;
  *out = nullptr;
  // The reference that a successful query adds belongs to the caller, who must release it. Because
  // of the cast, iid has to name an interface derived from IDispatch: the pointer comes back as
  // void* and is used as an IDispatch from then on.
  return object->QueryInterface(iid, reinterpret_cast<void**>(out));
}

}  // namespace

}  // namespace cf::host

using namespace cf::host;

// ---------------------------------------------------------------------------
// Construction and destruction

cf::ComPtr<CSheetcast> CSheetcast::Create(const ReportViewFactory& views, std::unique_ptr<IControlWindow> window,
                                          const ExcelSeamFactory& excel) {
  // Whatever the constructor throws, a failed allocation included, becomes a null pointer here, so
  // callers have a single failure to test for.
  try {
    AttachModule();  // as loading the component would have
    auto control = cf::ComPtr<CSheetcast>::Attach(new CSheetcast(views, std::move(window), excel));
    // The sub-object factories can return null without throwing, so the finished control is asked
    // whether it has all its parts. A control that lacks one is dropped here and not handed out,
    // which is why the destructor tests most members before using them.
    return control->MadeWhole() ? control : nullptr;
  } catch (...) {
    return nullptr;
  }
}

// Makes a control with the default view, window and automation, then asks it for the interface the
// caller wants.
HRESULT CSheetcast::CreateInstance(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // This local reference keeps the control alive during the query. If the interface is not
  // supported, the control goes with it on return and the caller gets only the failure code.
  const cf::ComPtr<CSheetcast> control = Create();
  // Create gives no reason for a null result, so every failure to build the control is reported as
  // lack of memory.
  if (!control) return E_OUTOFMEMORY;
  return control->QueryInterface(iid, out);
}

// The order of creation carries dependencies: the window exists before the Out object that gets
// its pointer, the engine before the error paths and the view, and the view before the canvas that
// draws into it. Several parts receive `this` while the control is still being built, so a call
// back from one of them may find later members null.
CSheetcast::CSheetcast(const ReportViewFactory& views, std::unique_ptr<IControlWindow> window,
                       const ExcelSeamFactory& excel)
    : m_documentName(cf::U8(kProductCaption)), m_window(std::move(window)) {
  // With no window given, a recording one stands in, so the code below and the output methods can
  // use m_window without a test. This is also why MadeWhole does not ask about it.
  if (!m_window) m_window = std::make_unique<RecordingControlWindow>();
  // The sub-objects, in the order the control makes them.
  m_save = CXlsSave::Create();
  m_engine = cf::ComPtr<CXlsObject>::Attach(new CXlsObject());
  // The engine gets the plain address of a member of this control. The destructor takes it back,
  // since the engine is reference-counted and another holder could keep it longer than the control
  // lives.
  m_engine->SetHostControl(&m_engineHost);
  // The error and progress paths are built on the engine and on m_events, so both must exist
  // first, and the paths are torn down before either.
  m_paths = std::make_unique<CErrorProgress>(*m_engine.Get(), kClsidSheetcast, m_events);
  m_cell = CXlsCell::Create(this);
  m_out = CXlsOut::Create(this, m_window.get());
  m_start = CXlsStart::Create(this);
  // An empty factory selects the real report view. The view is given the engine and the control,
  // and is therefore destroyed while both still exist.
  m_view = views ? views(m_engine.Get(), this) : cf::render::MakeReportView(m_engine.Get(), this);
  m_page = CXlsPage::Create(this);
  m_option = CXlsOption::Create(this);
  m_printer = CXlsPrinter::Create(this);
  m_excel = excel ? excel(*this) : MakeDefaultExcelSeam(*this);
  // A view of the tests' own making has no print document to draw into:
  // its canvas reports that no page has begun.
  m_canvas = CXlsCanvas::Create(m_view ? cf::render::XlsViewOf(*m_view) : nullptr, this);
}

// True when each part the constructor makes is present. A new sub-object belongs in this test too,
// or a control without it would be handed to a host.
bool CSheetcast::MadeWhole() const {
  return m_save && m_engine && m_paths && m_cell && m_out && m_start && m_view && m_page && m_option && m_printer &&
         m_excel && m_canvas;
}

// Tears down in dependency order: temporary files while the engine can still close their books,
// then whatever uses the window, the window, the view, and last the links between engine and
// control.
CSheetcast::~CSheetcast() {
  // ClearPages calls the engine for each page whose book is open, closing it unwritten before its
  // temporary file is deleted; without an engine that cannot be done.
  if (m_engine) {
    RenewWorkFile(false);
    ClearPages();
  }
  // The sinks of the host are let go before any part is destroyed, so that no event reaches the
  // host from a control that is half gone.
  m_events.UnadviseAll();
  m_propertyEvents.UnadviseAll();
  // The dialog scope was built on a reference to the window, so it has to end before the window is
  // destroyed.
  m_printDialog.reset();
  // The canvas was given a pointer into the view, so it is cut off before the view goes. That is
  // also why DetachSubObjects leaves the canvas out.
  if (m_canvas) m_canvas->Detach();
  if (m_window) m_window->Destroy();
  m_view.reset();
  if (m_save) m_save->DeleteExtracted();
  m_excel.reset();
  DetachSubObjects();
  // m_engineHost dies with the control; an engine still held elsewhere must not keep its address.
  if (m_engine) m_engine->SetHostControl(nullptr);
  // Reset by hand, so that the paths go while the engine and m_events still exist, however the
  // members are declared.
  m_paths.reset();
}

// Cuts the back pointers the sub-objects were given when they were created with `this`.
void CSheetcast::DetachSubObjects() {
  // A sub-object held by a host holds the control, so none is held when
  // the control goes; should one be, it fails from now on instead of
  // calling into a control that is gone.
  if (m_cell) m_cell->Detach();
  if (m_out) m_out->Detach();
  if (m_start) m_start->Detach();
  if (m_page) m_page->Detach();
  if (m_option) m_option->Detach();
  if (m_printer) m_printer->Detach();
}

// Each interface is a separate base with its own address inside the object, so the pointer must be
// cast to exactly that base before it becomes void*; a plain `this` would give the caller the
// wrong method table. No reference is added here.
void* CSheetcast::QueryOther(REFIID iid) {
  if (iid == IConnectionPointContainer::kIid) return static_cast<IConnectionPointContainer*>(this);
  if (iid == IOleObject::kIid) return static_cast<IOleObject*>(this);
  if (iid == IOleControl::kIid) return static_cast<IOleControl*>(this);
  if (iid == IViewObjectEx::kIid) return static_cast<IViewObjectEx*>(this);
  if (iid == IQuickActivate::kIid) return static_cast<IQuickActivate*>(this);
  if (iid == IPersistStreamInit::kIid) return static_cast<IPersistStreamInit*>(this);
  if (iid == IPersistStorage::kIid) return static_cast<IPersistStorage*>(this);
  // IPersist is a base of both the stream and the storage interface, so a direct cast would be
  // ambiguous; the stream branch is chosen.
  if (iid == IPersist::kIid) return static_cast<IPersistStreamInit*>(this);
  if (iid == ISpecifyPropertyPages::kIid) return static_cast<ISpecifyPropertyPages*>(this);
  if (iid == IProvideClassInfo2::kIid) return static_cast<IProvideClassInfo2*>(this);
  if (iid == IPerPropertyBrowsing::kIid) return static_cast<IPerPropertyBrowsing*>(this);
  if (iid == ISupportErrorInfo::kIid) return static_cast<ISupportErrorInfo*>(this);
  // An interface not listed above is left to the base class.
  return DispatchObject::QueryOther(iid);
}

// There is no null test: this may be called only once the constructor has made the engine.
IXlsObject& CSheetcast::Engine() const { return *m_engine.Get(); }

// ---------------------------------------------------------------------------
// Properties

HRESULT CSheetcast::get_FileName(BSTR* value) { return HandOutText(m_fileName, value); }

// StartFile copies this name into the run's template, so a name set during a run takes effect at
// the next StartFile.
HRESULT CSheetcast::put_FileName(BSTR value) {
  // No exception may cross the interface into the host; anything thrown ends as 206.
  try {
    std::u16string text;
    // The text is read into a local first, so a refused value leaves the old name in place.
    if (!ReadBoundedText(value, kMostPathUnits, text)) return Report(kErrParam);
    m_fileName = std::move(text);
    // The sinks are told after the assignment, so one that reads the property back gets the new
    // name.
    NotifyPropertyChanged(100);
    return Report(0);
  } catch (...) {
    return Report(206);
  }
}

HRESULT CSheetcast::get_EmbedName(BSTR* value) { return HandOutText(m_embedName, value); }

HRESULT CSheetcast::put_EmbedName(BSTR value) {
  try {
    std::u16string text;
    // The embed name goes into the persisted data in the system code page:
    // it must fit there as well.
    if (!ReadBoundedText(value, kMostPathUnits, text)) return Report(kErrParam);
    // The bound in UTF-16 units does not settle the size in bytes: in a double-byte code page one
    // unit can take two bytes, so 100 such characters need 200. The converted length is therefore
    // checked separately, and a name of exactly kMostPathBytes still passes.
    CTextConvert convert{std::u16string_view(text)};
    const size_t bytes = convert.Ansi().size();  // converts: Failed() is known after it
    if (convert.Failed() || bytes > kMostPathBytes) return Report(kErrParam);
    // Reached only when both bounds hold, so the stored name can be written to the persisted data
    // as it is.
    m_embedName = std::move(text);
    NotifyPropertyChanged(101);
    return Report(0);
  } catch (...) {
    return Report(206);
  }
}

HRESULT CSheetcast::get_ObjectMode(LONG* value) { return GiveOut(m_objectMode, value); }

// ---------------------------------------------------------------------------
// Sub-objects

HRESULT CSheetcast::get_Cell(BSTR cell, VARIANT xoff, VARIANT yoff, IDispatch** value) {
  // Cleared at once, so that each error return below leaves the host with null.
  if (value) *value = nullptr;
  try {
    // A left-out offset counts as 0, which addresses the named cell itself.
    const CArgLong x(&xoff, 0), y(&yoff, 0);
    // Both arguments are checked before the engine is called, so a bad offset leaves the engine's
    // current position alone.
    if (x.Error()) return Report(x.Error());
    if (y.Error()) return Report(y.Error());
    // A reference the engine cannot read fails at the cell's first use.
    Engine().Cell(cell, x.GetValue(), y.GetValue());
    // The position was given to the engine, not to the object: each call hands out another
    // reference to the one m_cell. A failure here is returned directly and does not pass through
    // Report.
    if (const HRESULT hr = HandOutObject(m_cell, IXlsCell::kIid, value); FAILED(hr)) return hr;
    return Report(0);
  } catch (...) {
    return Report(206);
  }
}

HRESULT CSheetcast::get_Pos(LONG sx, VARIANT sy, VARIANT ex, VARIANT ey, IDispatch** value) {
  if (value) *value = nullptr;
  try {
    // Here -1 marks a left-out argument, where get_Cell uses 0, because 0 could be meant as a
    // position.
    const CArgLong y(&sy, -1), x2(&ex, -1), y2(&ey, -1);
    // The first bad argument in the order sy, ex, ey decides the error, and the engine is not
    // called.
    for (const CArgLong* arg : {&y, &x2, &y2})
      if (arg->Error()) return Report(arg->Error());
    Engine().Pos(sx, y.GetValue(), x2.GetValue(), y2.GetValue());
    if (const HRESULT hr = HandOutObject(m_cell, IXlsCell::kIid, value); FAILED(hr)) return hr;
    return Report(0);
  } catch (...) {
    return Report(206);
  }
}

HRESULT CSheetcast::get_Out(IDispatch** value) {
  // A failure to hand out the object returns first, so the 207 below comes only with a valid
  // object.
  if (const HRESULT hr = HandOutObject(m_out, IXlsOut::kIid, value); FAILED(hr)) return hr;
  // Before a StartFile the object comes with 207 as a success code: the
  // host may use it, and may notice that no run was started from a file.
  return m_started ? S_OK : static_cast<HRESULT>(errStartOut);
}

HRESULT CSheetcast::get_Start(IDispatch** value) {
  // A report begins with its Start object: the canvas's settings start afresh.
  if (m_canvas) m_canvas->Initialize();
  return HandOutObject(m_start, IXlsStart::kIid, value);
}

// The result is typed as IXlsPage, so HandOutObject, which fills an IDispatch pointer, does not
// fit. The caller owns the reference it receives; the Option and Printer getters work the same
// way.
HRESULT CSheetcast::get_Page(IXlsPage** value) {
  if (!value) return E_POINTER;
  return m_page->QueryInterface(IXlsPage::kIid, reinterpret_cast<void**>(value));
}

HRESULT CSheetcast::get_Option(IXlsOption** value) {
  if (!value) return E_POINTER;
  return m_option->QueryInterface(IXlsOption::kIid, reinterpret_cast<void**>(value));
}

HRESULT CSheetcast::get_Printer(IXlsPrinter** value) {
  if (!value) return E_POINTER;
  return m_printer->QueryInterface(IXlsPrinter::kIid, reinterpret_cast<void**>(value));
}

// Lends the view without a reference: the control owns it through a unique pointer and destroys it
// in its destructor, so the pointer must not outlive the control.
HRESULT CSheetcast::GetXlsView(IReportView** view) { return GiveOut(m_view.get(), view); }

HRESULT CSheetcast::GetXlsObject(IXlsObject** engine) { return GiveOut<IXlsObject*>(m_engine.Get(), engine); }

// The cast goes through IXlsCell to settle which interface of the cell supplies the IDispatch
// pointer.
HRESULT CSheetcast::GetXlsCell(IDispatch** cell) {
  return GiveOut<IDispatch*>(static_cast<IXlsCell*>(m_cell.Get()), cell);
}

HRESULT CSheetcast::GetXlsOption(IXlsOption** option) { return GiveOut<IXlsOption*>(m_option.Get(), option); }

// The control's own canvas, borrowed as its other sub-objects are.
HRESULT CSheetcast::GetXlsCanvas(IDispatch** canvas) {
  return GiveOut<IDispatch*>(static_cast<IDispatch*>(m_canvas.Get()), canvas);
}

// The scope is kept in a member because the dialog must stay open after this call, until
// CloseProgressDialog or the destructor ends it.
bool CSheetcast::OpenProgressDialog(std::u16string_view caption) {
  m_printDialog = std::make_unique<cf::host::ProgressDialogScope>(*m_window, *this);
  if (m_printDialog->Open(caption)) return true;
  // A dialog that did not open leaves no scope behind, so the caller has nothing to close after
  // false.
  m_printDialog.reset();
  return false;
}

// Resetting an empty pointer does nothing, so closing twice, or without a dialog, is harmless.
void CSheetcast::CloseProgressDialog() { m_printDialog.reset(); }

void CSheetcast::ShowMessage(std::u16string_view text, std::u16string_view caption) {
  if (m_window) m_window->ShowMessage(text, caption);
}

HRESULT CSheetcast::GetXlsPrinter(IXlsPrinter** printer) { return GiveOut<IXlsPrinter*>(m_printer.Get(), printer); }

// ---------------------------------------------------------------------------
// Errors, progress and events

HRESULT CSheetcast::SetOnErrorProc(ErrorProc proc, intptr_t user) { return m_paths->SetOnErrorProc(proc, user); }

HRESULT CSheetcast::SetOnProgressProc(ProgressProc proc, intptr_t user) {
  return m_paths->SetOnProgressProc(proc, user);
}

// The last error lives in m_paths and not in the control; its number, its message and SetErrorNo
// all go there.
HRESULT CSheetcast::get_ErrorNo(LONG* value) { return m_paths->get_ErrorNo(value); }

HRESULT CSheetcast::get_ErrorMessage(BSTR* value) { return m_paths->get_ErrorMessage(value); }

HRESULT CSheetcast::SetErrorNo(ULONG err) { return m_paths->SetErrorNo(err); }

HRESULT CSheetcast::SetProgress(IProgressWindow* window) { return m_paths->SetProgress(window); }

HRESULT CSheetcast::OnProgress(LONG kind, LONG count, LONG total, LONG* stop) {
  // Every caller's work ends on a stop request: the control keeps it in its
  // stop flag (each output clears the flag when it starts), so that a view
  // or a run that reports through this method stops its output too.
  LONG request = 0;
  // The answer goes into a local because `stop` may be null and the control needs the request
  // either way.
  const HRESULT hr = m_paths->OnProgress(kind, count, total, &request);
  // Only a real request is stored. If one comes in while the view prints and ViewPrint still
  // returns 0, OutDoPrint finds the flag set and reports errPrintStop.
  if (request != 0) m_stop = request;
  // The caller gets the answer to this report alone. LoadView passes &m_stop itself, so there the
  // flag takes the plain answer, zero included, and is tested right after the call.
  if (stop) *stop = request;
  return hr;
}

HRESULT CSheetcast::InterfaceSupportsErrorInfo(REFIID iid) { return SheetcastSupportsErrorInfo(iid); }

// Listing the connection points is not supported; a host has to ask for one by its id through
// FindConnectionPoint. The result is still cleared, so no stray pointer is left.
HRESULT CSheetcast::EnumConnectionPoints(void** enumerator) {
  if (enumerator) *enumerator = nullptr;
  return E_NOTIMPL;
}

HRESULT CSheetcast::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  // Two kinds of sink can connect: one for the control's own events and one for property changes.
  cf::ConnectionPoint* found = iid == kDiidSheetcastEvents       ? &m_events
                               : iid == IPropertyNotifySink::kIid ? &m_propertyEvents
                                                                  : nullptr;
  if (!found) return CONNECT_E_NOCONNECTION;
  // The host receives a reference of its own and releases it when done, as COM asks for any
  // interface handed out.
  found->AddRef();
  *point = found;
  return S_OK;
}

// Answers the engine from the control's band state. PageStart sets inBand once its sheets are
// ready and CloseBand clears it as its last step, so the engine still sees an open band while the
// band's rows are being copied. VARIANT_TRUE is -1, not 1, hence the explicit choice.
HRESULT CSheetcast::EngineHost::GetStatus(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_control.m_band.inBand ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// The view is created with a pointer to the control before m_option exists, so a call that early
// gets false.
bool CSheetcast::GetOverFit() { return m_option && m_option->OverFit(); }
