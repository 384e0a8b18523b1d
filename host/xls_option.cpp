// The option object: its two own flags and the settings it forwards.
#include "host/xls_option.h"

#include <algorithm>

#include "foundation/variant_args.h"
#include "host/host_texts.h"
#include "host/sheetcast_interface.h"
#include "host/text_convert.h"
#include "host/xls_page.h"

namespace cf::host {

namespace {

using O = IXlsOption;
// SetPrinter is a property read that takes arguments: reading it selects the printer, and its
// value tells whether that worked.
constexpr DispatchParam kSetPrinterParams[] = {{u"bDialogMode", VT_BOOL},
                                               OptionalParam(u"vPrinterName", VT_VARIANT)};
// Each name carries one number for both its get and its put. KeyWord, DefaultSheet, DefaultCell,
// SaveMessage, VarInsertMode, CalcPage and ViewProgressCount can only be written, and SetPrinter
// can only be read. The numbers 314 and 318 are not in the table.
constexpr DispatchMember kOptionMembers[] = {
    DispGet<&O::get_ExcelMode>(u"ExcelMode", 300),
    DispPut<&O::put_ExcelMode>(u"ExcelMode", 300, kPutFlag),
    DispGet<&O::get_ViewZoom>(u"ViewZoom", 301),
    DispPut<&O::put_ViewZoom>(u"ViewZoom", 301, kPutLong),
    DispGet<&O::get_ViewPage>(u"ViewPage", 302),
    DispPut<&O::put_ViewPage>(u"ViewPage", 302, kPutLong),
    DispGet<&O::get_SetPrinter>(u"SetPrinter", 303, kSetPrinterParams),
    DispGet<&O::get_ScaleMode>(u"ScaleMode", 304),
    DispPut<&O::put_ScaleMode>(u"ScaleMode", 304, kPutLong),
    DispGet<&O::get_DspInvalidArea>(u"DspInvalidArea", 305),
    DispPut<&O::put_DspInvalidArea>(u"DspInvalidArea", 305, kPutFlag),
    DispGet<&O::get_DspMarginArea>(u"DspMarginArea", 306),
    DispPut<&O::put_DspMarginArea>(u"DspMarginArea", 306, kPutFlag),
    DispGet<&O::get_ProgressDialog>(u"ProgressDialog", 307),
    DispPut<&O::put_ProgressDialog>(u"ProgressDialog", 307, kPutFlag),
    DispGet<&O::get_OverFit>(u"OverFit", 308),
    DispPut<&O::put_OverFit>(u"OverFit", 308, kPutFlag),
    DispGet<&O::get_DoubleMode>(u"DoubleMode", 309),
    DispPut<&O::put_DoubleMode>(u"DoubleMode", 309, kPutFlag),
    DispGet<&O::get_ViewCaption>(u"ViewCaption", 310),
    DispPut<&O::put_ViewCaption>(u"ViewCaption", 310, kPutText),
    DispGet<&O::get_ViewSaveEnable>(u"ViewSaveEnable", 311),
    DispPut<&O::put_ViewSaveEnable>(u"ViewSaveEnable", 311, kPutFlag),
    DispGet<&O::get_ViewPrintEnable>(u"ViewPrintEnable", 312),
    DispPut<&O::put_ViewPrintEnable>(u"ViewPrintEnable", 312, kPutFlag),
    DispGet<&O::get_SaveName>(u"SaveName", 313),
    DispPut<&O::put_SaveName>(u"SaveName", 313, kPutText),
    DispGet<&O::get_PrintType>(u"PrintType", 315),
    DispPut<&O::put_PrintType>(u"PrintType", 315, kPutLong),
    DispGet<&O::get_ViewMinimizeBox>(u"ViewMinimizeBox", 316),
    DispPut<&O::put_ViewMinimizeBox>(u"ViewMinimizeBox", 316, kPutFlag),
    DispPut<&O::put_KeyWord>(u"KeyWord", 317, kPutText),
    DispGet<&O::get_ViewSaveButtonHide>(u"ViewSaveButtonHide", 319),
    DispPut<&O::put_ViewSaveButtonHide>(u"ViewSaveButtonHide", 319, kPutFlag),
    DispGet<&O::get_ViewPrintButtonHide>(u"ViewPrintButtonHide", 320),
    DispPut<&O::put_ViewPrintButtonHide>(u"ViewPrintButtonHide", 320, kPutFlag),
    DispGet<&O::get_ViewPrevButtonHide>(u"ViewPrevButtonHide", 321),
    DispPut<&O::put_ViewPrevButtonHide>(u"ViewPrevButtonHide", 321, kPutFlag),
    DispGet<&O::get_ViewNextButtonHide>(u"ViewNextButtonHide", 322),
    DispPut<&O::put_ViewNextButtonHide>(u"ViewNextButtonHide", 322, kPutFlag),
    DispGet<&O::get_ViewZoomButtonHide>(u"ViewZoomButtonHide", 323),
    DispPut<&O::put_ViewZoomButtonHide>(u"ViewZoomButtonHide", 323, kPutFlag),
    DispGet<&O::get_ViewCloseButtonHide>(u"ViewCloseButtonHide", 324),
    DispPut<&O::put_ViewCloseButtonHide>(u"ViewCloseButtonHide", 324, kPutFlag),
    DispPut<&O::put_DefaultSheet>(u"DefaultSheet", 325, kPutLong),
    DispPut<&O::put_DefaultCell>(u"DefaultCell", 326, kPutText),
    DispPut<&O::put_SaveMessage>(u"SaveMessage", 327, kPutText),
    DispGet<&O::get_PrintPropButton>(u"PrintPropButton", 328),
    DispPut<&O::put_PrintPropButton>(u"PrintPropButton", 328, kPutFlag),
    DispPut<&O::put_VarInsertMode>(u"VarInsertMode", 329, kPutLong),
    DispPut<&O::put_CalcPage>(u"CalcPage", 330, kPutFlag),
    DispPut<&O::put_ViewProgressCount>(u"ViewProgressCount", 331, kPutLong),
};

// A flag as the control's setters take it: sign-extended, or zero-extended
// (a setter that tests for -1 compares the low 16 bits either way).
LONG Signed(VARIANT_BOOL v) { return static_cast<LONG>(v); }
// VARIANT_TRUE is -1 in 16 bits. Going through USHORT makes it 65535 (0x0000FFFF) as a LONG, where
// Signed keeps it at -1.
LONG Unsigned(VARIANT_BOOL v) { return static_cast<LONG>(static_cast<USHORT>(v)); }
// Any nonzero value reads as true, so 1, -1 and 65535 all come back to the script as VARIANT_TRUE.
VARIANT_BOOL AsFlag(LONG v) { return v != 0 ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

constinit const DispatchInterface kXlsOptionInterface{u"IXlsOption", kIidIXlsOption, kOptionMembers};

// Plain percentages are held between 20 and 400: 500 becomes 400, while 0 and -4 become 20.
LONG ClampViewZoom(LONG zoom) {
  // The values -3 to -1 pass unchanged and must be let through before the clamp, which would turn
  // them into 20.
  if (zoom >= -3 && zoom <= -1) return zoom;
  return std::clamp<LONG>(zoom, 20, 400);
}

}  // namespace cf::host

using namespace cf::host;

cf::ComPtr<CXlsOption> CXlsOption::Create(ISheetcast* owner) {
  return cf::ComPtr<CXlsOption>::Attach(new CXlsOption(owner));
}

// Shared body of the flag getters that ask the control. The member pointer names the control's
// getter, and the null and owner tests are made here once for all of them.
HRESULT CXlsOption::GetFlag(HRESULT (ISheetcast::*getter)(LONG*), VARIANT_BOOL* value) {
  if (!value) return E_POINTER;
  if (!m_owner) return CO_E_OBJNOTCONNECTED;
  // The control writes a full LONG, while a VARIANT_BOOL has only 16 bits, so the caller's pointer
  // cannot be handed on directly. Starting at 0 makes the flag read false if the getter fails
  // without writing.
  LONG v = 0;
  const HRESULT hr = (m_owner->*getter)(&v);
  *value = AsFlag(v);
  return hr;
}

// Null stands for both a detached option object and a control without a view; callers answer
// either with CO_E_OBJNOTCONNECTED. The view is looked up on each call and not remembered here, so
// a setting goes to the view the control has at that moment.
ViewSettings* CXlsOption::Settings() const {
  IReportView* view = nullptr;
  if (m_owner) m_owner->GetXlsView(&view);
  return view ? &view->Settings() : nullptr;
}

// The method's parameter types and the argument types are deduced as separate packs, so an
// argument needs only to convert to its parameter and not match it exactly. Arguments travel by
// value, which for a BSTR or an out pointer means the pointer alone.
template <class... Params, class... Args>
HRESULT CXlsOption::Call(HRESULT (ISheetcast::*method)(Params...), Args... args) {
  return m_owner ? (m_owner->*method)(args...) : CO_E_OBJNOTCONNECTED;
}

HRESULT CXlsOption::get_ExcelMode(VARIANT_BOOL* value) { return GetFlag(&ISheetcast::GetExcelMode, value); }
// ExcelMode and DoubleMode are the two flags sent to the control sign-extended, so true arrives as
// -1. The other forwarded flags use Unsigned.
HRESULT CXlsOption::put_ExcelMode(VARIANT_BOOL value) { return Call(&ISheetcast::SetExcelMode, Signed(value)); }

// The control's getter writes a LONG just as the caller expects, so the pointer goes on directly,
// without the detour that GetFlag makes.
HRESULT CXlsOption::get_ViewZoom(LONG* value) { return Call(&ISheetcast::GetViewZoom, value); }
// The control receives the limited value, so a later read need not give back the number that was
// set.
HRESULT CXlsOption::put_ViewZoom(LONG value) { return Call(&ISheetcast::SetViewZoom, ClampViewZoom(value)); }

HRESULT CXlsOption::get_ViewPage(LONG* value) { return Call(&ISheetcast::GetViewPage, value); }
HRESULT CXlsOption::put_ViewPage(LONG value) { return Call(&ISheetcast::SetViewPage, value); }

// Runs in three steps: turn the optional name into text, convert it for the control's
// narrow-character SetPrinter, then translate the outcome into the flag and the result. The flag
// is false from the start, so every early return after that leaves it false.
HRESULT CXlsOption::get_SetPrinter(VARIANT_BOOL dialog, VARIANT printerName, VARIANT_BOOL* chosen) {
  if (!chosen) return E_POINTER;
  *chosen = VARIANT_FALSE;
  if (!m_owner) return CO_E_OBJNOTCONNECTED;
  BSTR text = nullptr;
  // VariantToString reports failure by a nonzero error number, not an HRESULT, so the number is
  // handed to the control and its answer becomes the result.
  if (const LONG err = VariantToString(&text, &printerName)) return m_owner->SetErrorNo(static_cast<ULONG>(err));
  // Takes over the string, which is then freed on each way out below.
  const cf::Bstr name = cf::Bstr::Attach(text);
  // A named local, because the text from GetAnsi has to stay valid until SetPrinter returns.
  CTextConvert ansi{name.View()};
  // A null and an empty name are treated alike: the control gets a null pointer in place of an
  // empty string.
  const bool named = name.Get() && !name.View().empty();
  // Here the dialog flag goes over as 1 or 0, not as -1 or 65535. Afterwards only an exact S_OK
  // counts as chosen, and failures other than E_FAIL still reach the script as errors.
  const HRESULT hr = m_owner->SetPrinter(dialog != 0 ? 1 : 0, named ? ansi.GetAnsi() : nullptr);
  *chosen = hr == S_OK ? VARIANT_TRUE : VARIANT_FALSE;
  // A printer that cannot be opened, or a dialog cancelled, is told by the result.
  return hr == E_FAIL ? S_OK : hr;
}

HRESULT CXlsOption::get_ScaleMode(LONG* value) { return Call(&ISheetcast::GetScaleMode, value); }
HRESULT CXlsOption::put_ScaleMode(LONG value) { return Call(&ISheetcast::SetScaleMode, value); }

HRESULT CXlsOption::get_DspInvalidArea(VARIANT_BOOL* value) {
  if (!value) return E_POINTER;
  // This flag and the margin flag live in the view's settings, not behind a control method, so
  // they need a view and cannot use GetFlag or Call.
  ViewSettings* s = Settings();
  if (!s) return CO_E_OBJNOTCONNECTED;
  *value = AsFlag(s->dspInvalidArea);
  return S_OK;
}
HRESULT CXlsOption::put_DspInvalidArea(VARIANT_BOOL value) {
  ViewSettings* s = Settings();
  if (!s) return CO_E_OBJNOTCONNECTED;
  // Stored as -1 or 0, which AsFlag turns back into a VARIANT_BOOL on reading.
  s->dspInvalidArea = Signed(value);
  return S_OK;
}

HRESULT CXlsOption::get_DspMarginArea(VARIANT_BOOL* value) {
  if (!value) return E_POINTER;
  ViewSettings* s = Settings();
  if (!s) return CO_E_OBJNOTCONNECTED;
  *value = AsFlag(s->dspMarginArea);
  return S_OK;
}
HRESULT CXlsOption::put_DspMarginArea(VARIANT_BOOL value) {
  ViewSettings* s = Settings();
  if (!s) return CO_E_OBJNOTCONNECTED;
  // Changes the setting alone; no redraw is asked for here.
  s->dspMarginArea = Signed(value);
  return S_OK;
}

// ProgressDialog and OverFit are kept in this object itself. They need neither owner nor view and
// go on working after the control has detached.
HRESULT CXlsOption::get_ProgressDialog(VARIANT_BOOL* value) {
  if (!value) return E_POINTER;
  *value = AsFlag(m_progressDialog);
  return S_OK;
}
HRESULT CXlsOption::put_ProgressDialog(VARIANT_BOOL value) {
  m_progressDialog = Signed(value);
  return S_OK;
}

HRESULT CXlsOption::get_OverFit(VARIANT_BOOL* value) {
  if (!value) return E_POINTER;
  *value = AsFlag(m_overFit);
  return S_OK;
}
HRESULT CXlsOption::put_OverFit(VARIANT_BOOL value) {
  // Kept as a LONG of -1 or 0, so code reading the member should test for nonzero and not compare
  // with 1.
  m_overFit = Signed(value);
  return S_OK;
}

HRESULT CXlsOption::get_DoubleMode(VARIANT_BOOL* value) { return GetFlag(&ISheetcast::GetDoubleMode, value); }
// Sign-extended like ExcelMode, so true reaches the control as -1.
HRESULT CXlsOption::put_DoubleMode(VARIANT_BOOL value) { return Call(&ISheetcast::SetDoubleMode, Signed(value)); }

// By the COM rule for out strings, the caller owns the returned BSTR and frees it.
HRESULT CXlsOption::get_ViewCaption(BSTR* value) { return Call(&ISheetcast::GetViewCaption, value); }
HRESULT CXlsOption::put_ViewCaption(BSTR value) { return Call(&ISheetcast::SetViewCaption, value); }

HRESULT CXlsOption::get_ViewSaveEnable(VARIANT_BOOL* value) { return GetFlag(&ISheetcast::GetViewSaveEnable, value); }
// True arrives as 65535 here, so the control's setter must not compare the whole LONG with -1.
HRESULT CXlsOption::put_ViewSaveEnable(VARIANT_BOOL value) { return Call(&ISheetcast::SetViewSaveEnable, Unsigned(value)); }

HRESULT CXlsOption::get_ViewPrintEnable(VARIANT_BOOL* value) {
  return GetFlag(&ISheetcast::GetViewPrintEnable, value);
}
HRESULT CXlsOption::put_ViewPrintEnable(VARIANT_BOOL value) { return Call(&ISheetcast::SetViewPrintEnable, Unsigned(value)); }

HRESULT CXlsOption::get_SaveName(BSTR* value) { return Call(&ISheetcast::GetSaveName, value); }
HRESULT CXlsOption::put_SaveName(BSTR value) { return Call(&ISheetcast::SetSaveName, value); }

HRESULT CXlsOption::get_PrintType(LONG* value) { return Call(&ISheetcast::GetPrintType, value); }
HRESULT CXlsOption::put_PrintType(LONG value) { return Call(&ISheetcast::SetPrintType, value); }

HRESULT CXlsOption::get_ViewMinimizeBox(VARIANT_BOOL* value) {
  return GetFlag(&ISheetcast::GetViewMinimizeBox, value);
}
HRESULT CXlsOption::put_ViewMinimizeBox(VARIANT_BOOL value) { return Call(&ISheetcast::SetViewMinimizeBox, Unsigned(value)); }

// There is no matching getter, so a script can set the key word but not read it back.
HRESULT CXlsOption::put_KeyWord(BSTR value) { return Call(&ISheetcast::SetKeyWord, value); }

// The six button flags, from here to ViewCloseButtonHide, follow one pattern: GetFlag for reading
// and Call with Unsigned for writing. Another of the kind needs both methods and two table entries
// under one number.
HRESULT CXlsOption::get_ViewSaveButtonHide(VARIANT_BOOL* value) {
  return GetFlag(&ISheetcast::GetViewSaveButtonHide, value);
}
HRESULT CXlsOption::put_ViewSaveButtonHide(VARIANT_BOOL value) { return Call(&ISheetcast::SetViewSaveButtonHide, Unsigned(value)); }
HRESULT CXlsOption::get_ViewPrintButtonHide(VARIANT_BOOL* value) {
  return GetFlag(&ISheetcast::GetViewPrintButtonHide, value);
}
HRESULT CXlsOption::put_ViewPrintButtonHide(VARIANT_BOOL value) { return Call(&ISheetcast::SetViewPrintButtonHide, Unsigned(value)); }
HRESULT CXlsOption::get_ViewPrevButtonHide(VARIANT_BOOL* value) {
  return GetFlag(&ISheetcast::GetViewPrevButtonHide, value);
}
HRESULT CXlsOption::put_ViewPrevButtonHide(VARIANT_BOOL value) { return Call(&ISheetcast::SetViewPrevButtonHide, Unsigned(value)); }
HRESULT CXlsOption::get_ViewNextButtonHide(VARIANT_BOOL* value) {
  return GetFlag(&ISheetcast::GetViewNextButtonHide, value);
}
HRESULT CXlsOption::put_ViewNextButtonHide(VARIANT_BOOL value) { return Call(&ISheetcast::SetViewNextButtonHide, Unsigned(value)); }
HRESULT CXlsOption::get_ViewZoomButtonHide(VARIANT_BOOL* value) {
  return GetFlag(&ISheetcast::GetViewZoomButtonHide, value);
}
HRESULT CXlsOption::put_ViewZoomButtonHide(VARIANT_BOOL value) { return Call(&ISheetcast::SetViewZoomButtonHide, Unsigned(value)); }
HRESULT CXlsOption::get_ViewCloseButtonHide(VARIANT_BOOL* value) {
  return GetFlag(&ISheetcast::GetViewCloseButtonHide, value);
}
HRESULT CXlsOption::put_ViewCloseButtonHide(VARIANT_BOOL value) { return Call(&ISheetcast::SetViewCloseButtonHide, Unsigned(value)); }

// No range is checked here; the number goes to the control as given, and the control's result is
// the script's answer.
HRESULT CXlsOption::put_DefaultSheet(LONG value) { return Call(&ISheetcast::SetDefaultSheet, value); }

HRESULT CXlsOption::put_DefaultCell(BSTR value) { return Call(&ISheetcast::SetDefaultCell, value); }

HRESULT CXlsOption::put_SaveMessage(BSTR value) {
  ViewSettings* s = Settings();
  // A non-null settings pointer also proves that m_owner is set, which is why the error return
  // below can use it without a test.
  if (!s) return CO_E_OBJNOTCONNECTED;
  std::u16string text;
  // The text is read into a local first, so a message that is refused leaves the stored one
  // unchanged.
  if (!ReadBoundedText(value, kMostCaptionUnits, text)) return m_owner->SetErrorNo(kErrParam);
  s->saveMessage = std::move(text);
  return S_OK;
}

HRESULT CXlsOption::get_PrintPropButton(VARIANT_BOOL* value) {
  return GetFlag(&ISheetcast::GetPrintPropButton, value);
}
HRESULT CXlsOption::put_PrintPropButton(VARIANT_BOOL value) { return Call(&ISheetcast::SetPrintPropButton, Unsigned(value)); }

HRESULT CXlsOption::put_VarInsertMode(LONG value) { return Call(&ISheetcast::SetVarInsertMode, value); }

// CalcPage and the progress count below are write-only and keep no copy in this object.
HRESULT CXlsOption::put_CalcPage(VARIANT_BOOL value) { return Call(&ISheetcast::SetCalcPage, Unsigned(value)); }

HRESULT CXlsOption::put_ViewProgressCount(LONG value) { return Call(&ISheetcast::SetViewProgressCount, value); }
