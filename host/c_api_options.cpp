// Option and printer exports: one property of the option or printer object
// each. Flags of the first group read back as 1 or 0, those of the second
// (the preview's buttons and box, the print dialog's button) as the
// property's own -1 or 0; texts read back into the host's buffer.
#include "host/c_api_frame.h"

using namespace cf::capi;

namespace {

// Turns flat C calls into property calls on the option and printer objects. The macros below paste
// a property's name into its exports, and each export hands a member pointer to one of these
// templates, which go through Call or Get to reach the object behind the handle. Puts answer 1
// only for S_OK; gets answer the value itself, with 0 when there is no object. Nothing is kept
// here between calls, and values are not range-checked on the way.
template <class Method>
int PutFlag(CFHANDLE h, Method method, int value) {
  // The value is narrowed, not normalised: 1 arrives as 1 and not as VARIANT_TRUE, -1 stays -1,
  // and 65537 arrives as 1.
  return Call<HandleOption>(h, [&](IXlsOption& o) { return (o.*method)(Flag(value)); });
}
template <class Method>
int PutInt(CFHANDLE h, Method method, int value) {
  return Call<HandleOption>(h, [&](IXlsOption& o) { return (o.*method)(value); });
}
template <class Char, class Method>
int PutText(CFHANDLE h, Method method, const Char* text) {
  // The BSTR lives in this local, so it must outlast the Call that lends it to the method. It is
  // also passed as the last argument, which is how Call learns of a failed conversion and leaves
  // the property untouched.
  const InText t(text);
  return Call<HandleOption>(h, [&](IXlsOption& o) { return (o.*method)(t.Get()); }, t);
}
// 1 when the property reports true, else 0.
template <class Method>
int FlagAsOne(CFHANDLE h, Method method) {
  // The HRESULT is not looked at: a getter that writes nothing leaves the starting 0. A stored -1
  // comes back as 1.
  return Get<HandleOption>(h, 0, [&](IXlsOption& o) { return Read<VARIANT_BOOL>(o, method, 0) != 0 ? 1 : 0; });
}
// The property's VARIANT_BOOL, sign-extended.
template <class Method>
int FlagAsIs(CFHANDLE h, Method method) {
  // VARIANT_BOOL is a signed 16-bit type, so 0xFFFF comes back as -1 and not as 65535.
  return Get<HandleOption>(h, 0, [&](IXlsOption& o) { return static_cast<int>(Read<VARIANT_BOOL>(o, method, 0)); });
}
template <class Method>
int GetInt(CFHANDLE h, Method method) {
  // A host cannot tell a property of 0 from a dead handle by this result.
  return Get<HandleOption>(h, 0, [&](IXlsOption& o) { return Read<LONG>(o, method, 0); });
}
template <class Char, class Method>
int GetText(CFHANDLE h, Method method, Char* buffer, int capacity) {
  return Get<HandleOption>(h, 0, [&](IXlsOption& o) {
    cf::Bstr text;
    (o.*method)(text.Put());
    // The size comes back even when the text does not fit: "Abc" in UTF-16 gives 4, and a capacity
    // of 3 receives only "". A host can therefore ask with capacity 0 first and call again with
    // enough room.
    return GiveText(text.View(), buffer, capacity);
  });
}

template <class Char>
int SetPrinter(CFHANDLE h, int dialog, const Char* printer) {
  const InText t(printer);
  // Get and not Call, because the answer is the flag the method leaves in `chosen` and not its
  // HRESULT. A text that failed to convert skips the method, so the answer stays 0.
  return Get<HandleOption>(h, 0, [&](IXlsOption& option) {
    VARIANT_BOOL chosen = 0;
    if (!t.Failed()) option.get_SetPrinter(Flag(dialog), VText(t.Get()), &chosen);
    return chosen != 0 ? 1 : 0;
  });
}

// The value goes in as a plain number for each printer property; no flag narrowing happens on this
// path.
template <class Method>
int PrinterPut(CFHANDLE h, Method method, int value) {
  return Call<HandlePrinter>(h, [&](IXlsPrinter& p) { return (p.*method)(value); });
}
template <class Method>
int PrinterGet(CFHANDLE h, Method method) {
  return Get<HandlePrinter>(h, 0, [&](IXlsPrinter& p) { return Read<LONG>(p, method, 0); });
}

}  // namespace

// ExcelMode becomes CellforgeOptionPutExcelMode and CellforgeOptionGetExcelMode over put_ExcelMode
// and get_ExcelMode, so the name must match the interface exactly.
#define CF_OPTION_FLAG_AS_ONE(Name)                                                                      \
  int CellforgeOptionPut##Name(CFHANDLE h, int value) { return PutFlag(h, &IXlsOption::put_##Name, value); } \
  int CellforgeOptionGet##Name(CFHANDLE h) { return FlagAsOne(h, &IXlsOption::get_##Name); }
// Differs from the macro above only in the getter. Moving a property from one list to the other
// changes what hosts read for true, 1 against -1.
#define CF_OPTION_FLAG_AS_IS(Name)                                                                       \
  int CellforgeOptionPut##Name(CFHANDLE h, int value) { return PutFlag(h, &IXlsOption::put_##Name, value); } \
  int CellforgeOptionGet##Name(CFHANDLE h) { return FlagAsIs(h, &IXlsOption::get_##Name); }
#define CF_OPTION_INT(Name)                                                                              \
  int CellforgeOptionPut##Name(CFHANDLE h, int value) { return PutInt(h, &IXlsOption::put_##Name, value); } \
  int CellforgeOptionGet##Name(CFHANDLE h) { return GetInt(h, &IXlsOption::get_##Name); }
// Makes the narrow export and its W twin; the pointer type alone picks the InText constructor.
// Used by itself where a property has no getter export.
#define CF_OPTION_TEXT_PUT(Name)                                                                  \
  int CellforgeOptionPut##Name(CFHANDLE h, const char* text) {                                    \
    return PutText(h, &IXlsOption::put_##Name, text);                                             \
  }                                                                                               \
  int CellforgeOptionPut##Name##W(CFHANDLE h, const char16_t* text) {                             \
    return PutText(h, &IXlsOption::put_##Name, text);                                             \
  }
#define CF_OPTION_TEXT(Name)                                                                      \
  CF_OPTION_TEXT_PUT(Name)                                                                        \
  int CellforgeOptionGet##Name(CFHANDLE h, char* buffer, int capacity) {                          \
    return GetText(h, &IXlsOption::get_##Name, buffer, capacity);                                 \
  }                                                                                               \
  int CellforgeOptionGet##Name##W(CFHANDLE h, char16_t* buffer, int capacity) {                   \
    return GetText(h, &IXlsOption::get_##Name, buffer, capacity);                                 \
  }

extern "C" {

// These expand to whole function definitions, hence no semicolons, and must stay inside the extern
// "C" block to get unmangled names.
CF_OPTION_FLAG_AS_ONE(ExcelMode)
CF_OPTION_FLAG_AS_ONE(DoubleMode)
CF_OPTION_FLAG_AS_ONE(ViewSaveEnable)
CF_OPTION_FLAG_AS_ONE(ViewPrintEnable)
CF_OPTION_FLAG_AS_ONE(DspInvalidArea)
CF_OPTION_FLAG_AS_ONE(DspMarginArea)
CF_OPTION_FLAG_AS_ONE(ProgressDialog)
CF_OPTION_FLAG_AS_ONE(OverFit)
CF_OPTION_FLAG_AS_IS(ViewMinimizeBox)
CF_OPTION_FLAG_AS_IS(ViewSaveButtonHide)
CF_OPTION_FLAG_AS_IS(ViewPrintButtonHide)
CF_OPTION_FLAG_AS_IS(ViewPrevButtonHide)
CF_OPTION_FLAG_AS_IS(ViewNextButtonHide)
CF_OPTION_FLAG_AS_IS(ViewZoomButtonHide)
CF_OPTION_FLAG_AS_IS(ViewCloseButtonHide)
CF_OPTION_FLAG_AS_IS(PrintPropButton)
CF_OPTION_INT(PrintType)
CF_OPTION_INT(ViewZoom)
CF_OPTION_INT(ViewPage)
CF_OPTION_INT(ScaleMode)
CF_OPTION_TEXT(ViewCaption)
CF_OPTION_TEXT(SaveName)
CF_OPTION_TEXT_PUT(KeyWord)
CF_OPTION_TEXT_PUT(DefaultCell)
CF_OPTION_TEXT_PUT(SaveMessage)

int CellforgeOptionPutDefaultSheet(CFHANDLE h, int value) {
  // Written out because the integer macro would add a getter export too.
  return PutInt(h, &IXlsOption::put_DefaultSheet, value);
}
int CellforgeOptionPutVarInsertMode(CFHANDLE h, int value) {
  return PutInt(h, &IXlsOption::put_VarInsertMode, value);
}
int CellforgeOptionPutViewProgressCount(CFHANDLE h, int value) {
  return PutInt(h, &IXlsOption::put_ViewProgressCount, value);
}
// A flag, unlike its three neighbours above: 65536 counts as false here.
int CellforgeOptionPutCalcPage(CFHANDLE h, int value) { return PutFlag(h, &IXlsOption::put_CalcPage, value); }

int CellforgeOptionSetPrinter(CFHANDLE h, int dialog, const char* printer) { return SetPrinter(h, dialog, printer); }
int CellforgeOptionSetPrinterW(CFHANDLE h, int dialog, const char16_t* printer) {
  return SetPrinter(h, dialog, printer);
}

// The macros build option names only, so the printer pairs are spelled out.
int CellforgePrinterPutPrintQuality(CFHANDLE h, int value) {
  return PrinterPut(h, &IXlsPrinter::put_PrintQuality, value);
}
int CellforgePrinterGetPrintQuality(CFHANDLE h) { return PrinterGet(h, &IXlsPrinter::get_PrintQuality); }
int CellforgePrinterPutColorMode(CFHANDLE h, int value) { return PrinterPut(h, &IXlsPrinter::put_ColorMode, value); }
int CellforgePrinterGetColorMode(CFHANDLE h) { return PrinterGet(h, &IXlsPrinter::get_ColorMode); }
int CellforgePrinterPutDuplex(CFHANDLE h, int value) { return PrinterPut(h, &IXlsPrinter::put_Duplex, value); }
int CellforgePrinterGetDuplex(CFHANDLE h) { return PrinterGet(h, &IXlsPrinter::get_Duplex); }
int CellforgePrinterPutCopies(CFHANDLE h, int value) { return PrinterPut(h, &IXlsPrinter::put_Copies, value); }

}  // extern "C"
