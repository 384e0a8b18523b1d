// The control's methods beside the report run: editing calls passed to the
// engine, the settings the control keeps, the preview settings kept by the
// view, the printer choice, Resume with the remembered preview placement,
// and Abort.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/engine_errors.h"
#include "engine/xls_object.h"
#include "foundation/variant_args.h"
#include "host/host_texts.h"
#include "host/preview_placement.h"
#include "host/sheetcast.h"
#include "host/text_convert.h"
#include "host/xls_option.h"
#include "host/xls_printer.h"
#include "platform/registry/registry.h"

using namespace cf::host;

namespace cf::host {

namespace {

// The settings file and its section of the preview window.
constexpr char kSettingsFile[] = "Cellforge.ini";
constexpr char kPreviewSection[] = "PreView";
// These stand in one by one for values the settings file does not give, so a file that holds only
// a zoom still opens a 660 by 480 window, centred.
constexpr LONG kDefaultWidth = 660, kDefaultHeight = 480, kDefaultZoom = 100;
// The smallest preview window a settings file may ask for.
constexpr LONG kLeastSide = 100;

// A whole number of the settings file; nothing when the key is missing or
// holds no number that fits 32 bits.
std::optional<LONG> ReadSetting(const char* key) {
  char text[32] = {};
  // A count of 0 covers both a missing key, which yields the empty default, and a key with an
  // empty value. In both cases the caller's own default applies.
  if (GetPrivateProfileStringA(kPreviewSection, key, "", text, sizeof text, kSettingsFile) == 0) return std::nullopt;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not reset it on success, so an ERANGE left over from
  // an earlier call would make a good number look out of range.
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  // Trailing blanks are skipped by now, so "120 " passes while "120px" stops at the p and is
  // refused. 3000000000 parses as a long long but fails the 32-bit range; a number too long even
  // for 64 bits is caught by ERANGE.
  if (end == text || (end && *end) || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
    return std::nullopt;
  return static_cast<LONG>(value);
}

// The outcome of the write is not passed on, so a settings file that cannot be written does not
// change what Resume returns.
void WriteSetting(const char* key, LONG value) {
  const std::string text = std::to_string(value);
  WritePrivateProfileStringA(kPreviewSection, key, text.c_str(), kSettingsFile);
}

}  // namespace

// The size is settled before the position, because the furthest allowed x and y depend on it. On a
// 1920 by 1080 screen with nothing stored, the window is 660 by 480 at x = (1920 - 660) / 2 = 630
// and y = (1080 - 480) / 2 = 300. A stored x of 1800 is pulled back to 1920 - 660 = 1260.
PreviewPlacement ClampPreviewPlacement(std::optional<LONG> x, std::optional<LONG> y, std::optional<LONG> width,
                                       std::optional<LONG> height, std::optional<LONG> zoom, SizeL screen) {
  // std::clamp is undefined when its lower bound exceeds the upper one. Raising each screen side
  // to kLeastSide keeps the size ranges valid even for a screen reported as 0 by 0, and keeps the
  // upper bounds of x and y from going below 0.
  const LONG screenWidth = std::max(screen.cx, kLeastSide), screenHeight = std::max(screen.cy, kLeastSide);
  PreviewPlacement p;
  p.width = std::clamp(width.value_or(kDefaultWidth), kLeastSide, screenWidth);
  p.height = std::clamp(height.value_or(kDefaultHeight), kLeastSide, screenHeight);
  // Centred by default; always wholly on the screen.
  p.x = std::clamp(x.value_or((screen.cx - p.width) / 2), LONG{0}, screenWidth - p.width);
  // The centring uses the screen as reported, so a tiny screen can give a negative default, such
  // as (0 - 100) / 2 = -50; the clamp then lifts it to 0.
  p.y = std::clamp(y.value_or((screen.cy - p.height) / 2), LONG{0}, screenHeight - p.height);
  p.zoom = ClampViewZoom(zoom.value_or(kDefaultZoom));
  return p;
}

// Each key is read on its own, so one missing or unreadable value falls back to its default
// without discarding the others.
PreviewPlacement ReadPreviewPlacement(SizeL screen) {
  return ClampPreviewPlacement(ReadSetting("x"), ReadSetting("y"), ReadSetting("Width"), ReadSetting("Height"),
                               ReadSetting("Zoom"), screen);
}

}  // namespace cf::host

namespace {

// A flag passed from a host counts as true when its low 16 bits read as
// VARIANT_TRUE (-1 and 65535 both do).
bool IsTrueFlag(LONG value) { return static_cast<SHORT>(value & 0xFFFF) == -1; }

HRESULT Give(LONG value, LONG* out) { return GiveOut(value, out); }

// A view flag cut to 16 bits, as the control's getters return it.
HRESULT GiveFlag(int32_t value, LONG* out) { return Give(static_cast<SHORT>(value & 0xFFFF), out); }

HRESULT GiveText(const std::u16string& text, BSTR* out) { return HandOutText(text, out); }

}  // namespace

// ---------------------------------------------------------------------------
// Editing calls: the engine keeps its own error number, the host reads it.

HRESULT CSheetcast::RowDelete(LONG sy, LONG count) { return m_engine->RowDelete(sy, count), S_OK; }
// As in the editing calls around it, the comma operator drops what the engine returns. S_OK
// therefore says only that the call was passed on, not that the edit succeeded.
HRESULT CSheetcast::TableRowDelete(LONG sy, LONG count) { return m_engine->TableRowDelete(sy, count), S_OK; }
HRESULT CSheetcast::RowClear(LONG sy, LONG count) { return m_engine->RowClear(sy, count), S_OK; }
HRESULT CSheetcast::RowInsert(LONG sy, LONG count) { return m_engine->RowInsert(sy, count), S_OK; }
HRESULT CSheetcast::TableRowInsert(LONG sy, LONG count) { return m_engine->TableRowInsert(sy, count), S_OK; }
HRESULT CSheetcast::RowCopy(LONG sy, LONG dy) { return m_engine->RowCopy(sy, dy), S_OK; }
HRESULT CSheetcast::RowPaste(LONG dy) { return m_engine->RowPaste(dy), S_OK; }
HRESULT CSheetcast::ColumnDelete(LONG sx, LONG count) { return m_engine->ColumnDelete(sx, count), S_OK; }
HRESULT CSheetcast::ColumnClear(LONG sx, LONG count) { return m_engine->ColumnClear(sx, count), S_OK; }
HRESULT CSheetcast::ColumnInsert(LONG sx, LONG count) { return m_engine->ColumnInsert(sx, count), S_OK; }
HRESULT CSheetcast::ColumnCopy(LONG sx, LONG dx) { return m_engine->ColumnCopy(sx, dx), S_OK; }
HRESULT CSheetcast::ColumnPaste(LONG dx) { return m_engine->ColumnPaste(dx), S_OK; }

// Unlike the editing calls, this one and MaxArea hand the engine's own result to the host. They
// differ only in the third argument, 1 here and 0 there.
HRESULT CSheetcast::MaxData(LONG* ex, LONG* ey, LONG pt) { return m_engine->GetLastPos(ex, ey, 1, pt); }

HRESULT CSheetcast::MaxArea(LONG* ex, LONG* ey, LONG pt) { return m_engine->GetLastPos(ex, ey, 0, pt); }

// The flag starts at 0, so an engine call that leaves it alone reads as not found. Any nonzero
// flag becomes -1, the value of VARIANT_TRUE.
HRESULT CSheetcast::VarCheck(BSTR name, LONG* found) {
  if (!found) return E_POINTER;
  LONG flag = 0;
  m_engine->VarCheck(name, &flag);
  *found = flag != 0 ? -1 : 0;
  return S_OK;
}

// Both positions are set to -1 before the engine is asked, so a host sees -1 rather than its own
// old values if the engine writes nothing. The engine's result is dropped.
HRESULT CSheetcast::GetVarNamePos(BSTR name, LONG* cx, LONG* cy, LONG index) {
  if (!cx || !cy) return E_POINTER;
  *cx = *cy = -1;
  m_engine->GetVarNamePos(name, cx, cy, index);
  return S_OK;
}

HRESULT CSheetcast::GetNamePos(BSTR name, LONG* cx, LONG* cy) {
  if (!cx || !cy) return E_POINTER;
  *cx = *cy = -1;
  m_engine->GetNamePos(name, cx, cy);
  return S_OK;
}

HRESULT CSheetcast::SetVarInsertMode(LONG mode) { return m_engine->SetVarInsertMode(mode), S_OK; }

// ---------------------------------------------------------------------------
// Settings the control keeps

HRESULT CSheetcast::SetExcelMode(LONG value) {
  m_excelMode = value;
  return S_OK;
}
// The mode comes back exactly as it was set, without reduction to a flag. ControlPreviewHost takes
// any nonzero value as on and itself stores 1 or 0.
HRESULT CSheetcast::GetExcelMode(LONG* value) { return Give(m_excelMode, value); }

HRESULT CSheetcast::SetDoubleMode(LONG value) {
  m_doubleMode = value;
  return S_OK;
}
HRESULT CSheetcast::GetDoubleMode(LONG* value) { return Give(m_doubleMode, value); }

HRESULT CSheetcast::SetScaleMode(LONG value) {
  m_scaleMode = value;
  return S_OK;
}
HRESULT CSheetcast::GetScaleMode(LONG* value) { return Give(m_scaleMode, value); }

// Only a low word of 0xFFFF switches this on: -1 and 65535 store 1, while a plain 1 stores 0. The
// getter turns the stored 1 back into -1.
HRESULT CSheetcast::SetPrintPropButton(LONG value) {
  m_printPropButton = IsTrueFlag(value) ? 1 : 0;
  return S_OK;
}
HRESULT CSheetcast::GetPrintPropButton(LONG* value) { return Give(m_printPropButton == 1 ? -1 : 0, value); }

HRESULT CSheetcast::SetCalcPage(LONG value) {
  m_calcPage = IsTrueFlag(value) ? 1 : 0;
  return S_OK;
}

HRESULT CSheetcast::SetViewProgressCount(LONG value) {
  m_viewProgressCount = value;
  return S_OK;
}

HRESULT CSheetcast::SetDefaultSheet(LONG value) {
  // Zero and negative numbers become 1, so the stored sheet number is at least 1.
  m_defaultSheet = std::max<LONG>(value, 1);
  return S_OK;
}

HRESULT CSheetcast::SetDefaultCell(BSTR cell) {
  // The rectangle starts at -1 so that a place the engine does not fill in can be told from a real
  // one, whose left and top may be 0.
  RECT place{-1, -1, -1, -1};
  m_engine->CellToPos(cell, &place);
  // A text that is no cell keeps the cell set before.
  if (place.left < 0 || place.top < 0) return Report(errLocate);
  // The engine's positions count from 0 and the stored cell counts from 1: left 0 and top 0 become
  // column 1 and row 1.
  m_defaultCellColumn = place.left + 1;
  m_defaultCellRow = place.top + 1;
  return S_OK;
}

// A text over the limit is reported as errParam, whereas an empty one returns S_OK and leaves the
// former keyword in place, so a keyword cannot be cleared through this call.
HRESULT CSheetcast::SetKeyWord(BSTR keyword) {
  std::u16string text;
  if (!ReadBoundedText(keyword, kMostKeywordUnits, text)) return Report(errParam);
  // Only a keyword that says something replaces the one in use.
  if (!text.empty()) m_keyword = std::move(text);
  return S_OK;
}

// ControlPreviewHost::GetDocumentName takes a result other than S_OK as a sign to retry with a
// buffer four times as large, so a name that does not fit must not return S_OK.
HRESULT CSheetcast::GetDocumentName(char* buffer, LONG capacity) {
  return CopyToBuffer(m_documentName, buffer, capacity);
}

// ---------------------------------------------------------------------------
// Preview settings kept by the view

HRESULT CSheetcast::SetViewMinimizeBox(LONG value) { return m_view->Settings().minimizeBox = value, S_OK; }
// The setters store the flag in full and the getters cut it to a signed 16-bit value: 65535 reads
// back as -1, 1 as 1.
HRESULT CSheetcast::GetViewMinimizeBox(LONG* value) { return GiveFlag(m_view->Settings().minimizeBox, value); }
HRESULT CSheetcast::SetViewSaveEnable(LONG value) { return m_view->Settings().saveEnable = value, S_OK; }
HRESULT CSheetcast::GetViewSaveEnable(LONG* value) { return GiveFlag(m_view->Settings().saveEnable, value); }
HRESULT CSheetcast::SetViewPrintEnable(LONG value) { return m_view->Settings().printEnable = value, S_OK; }
HRESULT CSheetcast::GetViewPrintEnable(LONG* value) { return GiveFlag(m_view->Settings().printEnable, value); }
HRESULT CSheetcast::SetSaveVersion(LONG value) { return m_view->Settings().saveVersion = value, S_OK; }
// The save version and the print type are numbers, not flags, so they come back without the 16-bit
// cut.
HRESULT CSheetcast::GetSaveVersion(LONG* value) { return Give(m_view->Settings().saveVersion, value); }
HRESULT CSheetcast::SetPrintType(LONG value) { return m_view->Settings().printType = value, S_OK; }
HRESULT CSheetcast::GetPrintType(LONG* value) { return Give(m_view->Settings().printType, value); }
HRESULT CSheetcast::SetViewSaveButtonHide(LONG value) { return m_view->Settings().saveButtonHide = value, S_OK; }
HRESULT CSheetcast::GetViewSaveButtonHide(LONG* value) { return GiveFlag(m_view->Settings().saveButtonHide, value); }
HRESULT CSheetcast::SetViewPrintButtonHide(LONG value) { return m_view->Settings().printButtonHide = value, S_OK; }
HRESULT CSheetcast::GetViewPrintButtonHide(LONG* value) {
  return GiveFlag(m_view->Settings().printButtonHide, value);
}
HRESULT CSheetcast::SetViewPrevButtonHide(LONG value) { return m_view->Settings().prevButtonHide = value, S_OK; }
HRESULT CSheetcast::GetViewPrevButtonHide(LONG* value) { return GiveFlag(m_view->Settings().prevButtonHide, value); }
HRESULT CSheetcast::SetViewNextButtonHide(LONG value) { return m_view->Settings().nextButtonHide = value, S_OK; }
HRESULT CSheetcast::GetViewNextButtonHide(LONG* value) { return GiveFlag(m_view->Settings().nextButtonHide, value); }
HRESULT CSheetcast::SetViewZoomButtonHide(LONG value) { return m_view->Settings().zoomButtonHide = value, S_OK; }
HRESULT CSheetcast::GetViewZoomButtonHide(LONG* value) { return GiveFlag(m_view->Settings().zoomButtonHide, value); }
HRESULT CSheetcast::SetViewCloseButtonHide(LONG value) { return m_view->Settings().closeButtonHide = value, S_OK; }
HRESULT CSheetcast::GetViewCloseButtonHide(LONG* value) {
  return GiveFlag(m_view->Settings().closeButtonHide, value);
}

// The text is read into a local first, so a refused one leaves the stored name untouched. Unlike
// SetKeyWord, there is no test for an empty text, so an empty one replaces the name.
HRESULT CSheetcast::SetSaveName(BSTR value) {
  std::u16string text;
  if (!ReadBoundedText(value, kMostCaptionUnits, text)) return Report(errParam);
  m_view->Settings().saveName = std::move(text);
  return S_OK;
}
HRESULT CSheetcast::GetSaveName(BSTR* value) { return GiveText(m_view->Settings().saveName, value); }

HRESULT CSheetcast::SetViewCaption(BSTR value) {
  std::u16string text;
  if (!ReadBoundedText(value, kMostCaptionUnits, text)) return Report(errParam);
  m_view->Settings().caption = std::move(text);
  return S_OK;
}
HRESULT CSheetcast::GetViewCaption(BSTR* value) { return GiveText(m_view->Settings().caption, value); }

HRESULT CSheetcast::GetViewPage(LONG* value) {
  if (!value) return E_POINTER;
  // The view writes through an int32_t pointer, which is a different type from LONG*, hence the
  // local. It starts at 0, so that is what the host gets if the view writes nothing.
  int32_t page = 0;
  m_view->GetPage(&page);
  *value = page;
  return S_OK;
}

HRESULT CSheetcast::SetViewPage(LONG value) {
  // Changing the page or the zoom is refused while the control is busy; reading them is not.
  if (Busy()) return Report(errNowPrint);
  m_view->SetPage(value);
  return S_OK;
}

HRESULT CSheetcast::GetViewZoom(LONG* value) {
  if (!value) return E_POINTER;
  int32_t zoom = 0;
  m_view->GetZoom(&zoom);
  *value = zoom;
  return S_OK;
}

HRESULT CSheetcast::SetViewZoom(LONG value) {
  if (Busy()) return Report(errNowPrint);
  m_view->SetZoom(value);
  // Inside the control a fit is applied twice: the first pass sets the
  // scroll bars the second one measures without.
  if (m_objectMode == 1 && value < 0) m_view->SetZoom(value);
  return S_OK;
}

// ---------------------------------------------------------------------------
// The printer

HRESULT CSheetcast::SetPrinter(LONG dialog, const char* printerName) {
  std::string name;
  if (!ReadBoundedText(printerName, kMostPrintTextBytes, name)) return Report(errParam);
  // A null name stays null instead of turning into an empty string, so the view can tell "no name
  // given" from an empty name.
  return m_view->ChoosePrinter(dialog, printerName ? name.c_str() : nullptr, m_window->Handle());
}

namespace {

// The printer objects of a host's environment.
constexpr IID kHostPrinterIid = {0x33AD4F31, 0x6699, 0x11CF, {0xB7, 0x0C, 0x00, 0xAA, 0x00, 0x60, 0xD3, 0x93}};
constexpr IID kHostPrinterIid2 = {0xE9891679, 0x45DA, 0x101B, {0xB1, 0x76, 0x08, 0x00, 0x2B, 0x33, 0x6F, 0x60}};

// Reads a property with no arguments: true with its value.
bool ReadHostProperty(IDispatch& object, const char16_t* name, cf::Variant& value) {
  DISPID id = DISPID_UNKNOWN;
  const char16_t* names[] = {name};
  if (FAILED(object.GetIDsOfNames(IID_NULL, names, 1, 0x800, &id))) return false;
  DISPPARAMS none;
  return SUCCEEDED(object.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, value.Get(),
                                 nullptr, nullptr));
}

}  // namespace

// Accepts either a printer name or a printer object of a host. The host gets S_OK in every case:
// other types, null objects and failed conversions are passed over, and the result of SetPrinter
// is dropped.
HRESULT CSheetcast::put_Printer(VARIANT printer) {
  const VARIANT* v = &printer;
  if (v->vt == VT_BSTR) {
    CTextConvert name{cf::BstrView(v->bstrVal)};
    if (!name.Failed()) SetPrinter(0, name.GetAnsi());
    return S_OK;
  }
  if (v->vt != VT_DISPATCH && v->vt != VT_UNKNOWN) return S_OK;
  IUnknown* object = v->vt == VT_DISPATCH ? static_cast<IUnknown*>(v->pdispVal) : v->punkVal;
  if (!object) return S_OK;
  cf::ComPtr<IUnknown> probe;
  // The probe only tests whether the object answers to one of the two printer interfaces. Other
  // objects are ignored, even if they happen to have properties of the same names; the values
  // themselves are read by name through IDispatch.
  if (FAILED(object->QueryInterface(kHostPrinterIid, reinterpret_cast<void**>(probe.Put()))) &&
      FAILED(object->QueryInterface(kHostPrinterIid2, reinterpret_cast<void**>(probe.Put()))))
    return S_OK;
  probe.Reset();
  cf::ComPtr<IDispatch> dispatch;
  if (FAILED(object->QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(dispatch.Put()))) || !dispatch)
    return S_OK;
  cf::Variant value;
  // A missing or non-text device name skips only the choice of printer; the numeric settings below
  // are still applied.
  if (ReadHostProperty(*dispatch.Get(), u"DeviceName", value) && value.Get()->vt == VT_BSTR) {
    CTextConvert name{cf::BstrView(value.Get()->bstrVal)};
    if (!name.Failed()) SetPrinter(0, name.GetAnsi());
  }
  using Setter = HRESULT (CXlsPrinter::*)(LONG);
  const std::pair<const char16_t*, Setter> numbers[] = {{u"PrintQuality", &CXlsPrinter::put_PrintQuality},
                                                        {u"ColorMode", &CXlsPrinter::put_ColorMode},
                                                        {u"Duplex", &CXlsPrinter::put_Duplex}};
  for (const auto& [name, setter] : numbers) {
    cf::Variant number;
    LONG read = 0;
    // A property that cannot be read or converted is skipped and the loop goes on with the next.
    // The low 16 bits are taken as signed, so 65532 reaches the setter as -4.
    if (ReadHostProperty(*dispatch.Get(), name, number) && VariantToLong(&read, number.Get()) == 0)
      (m_printer.Get()->*setter)(static_cast<SHORT>(read & 0xFFFF));
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Windows, Resume and Abort

HRESULT CSheetcast::put_Parent(LONGLONG window) {
  // A nonzero m_parentWindow means a window was created under a parent, and that one must go
  // before the next is made. The field is cleared before Create, so after a failed creation the
  // next call does not destroy again.
  if (m_parentWindow) m_window->Destroy();
  m_parentWindow = 0;
  if (m_window->Create(static_cast<WindowHandle>(window), true)) m_parentWindow = static_cast<WindowHandle>(window);
  return S_OK;
}

// Opens the preview where the settings file says, then writes back what to use next time. The
// return value is that of OutPreView, and the settings are written even when it failed.
HRESULT CSheetcast::Resume() {
  const PreviewPlacement p = ReadPreviewPlacement(m_window->ScreenSize());
  const HRESULT result = OutPreView(p.x, p.y, p.width, p.height, p.zoom);
  LONG zoom = 0;
  GetViewZoom(&zoom);
  // The zoom is saved on every call, whereas the position and size below depend on a placement
  // being available.
  WriteSetting("Zoom", zoom);
  // Only a placement the preview window left behind is remembered: one
  // that never closed says nothing about where the user wants it.
  RECT placement{};
  if (m_view->GetLastPreviewPlacement(&placement)) {
    WriteSetting("x", placement.left);
    WriteSetting("y", placement.top);
    // The rectangle holds edges but the file holds sizes: left 100 and right 900 are saved as x
    // 100 and Width 800. The next Resume fits them to the screen it finds then.
    WriteSetting("Width", placement.right - placement.left);
    WriteSetting("Height", placement.bottom - placement.top);
  }
  return result;
}

HRESULT CSheetcast::Abort() {
  m_excel->Abort();  // nothing without a run in progress
  return S_OK;
}
