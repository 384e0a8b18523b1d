// Report-level exports: the current cell, rows, columns, names, errors, the
// start and output objects and the page objects.
#include <string>

#include "host/c_api_frame.h"
#include "host/text_convert.h"

using namespace cf::capi;

namespace {

// The cell object that Cell and Pos hand out is the control's current cell;
// the export gives its reference back at once.
template <class Get>
HRESULT KeepCurrent(Get&& get) {
  // Starts null so that a getter which fails without writing leaves nothing to release.
  IDispatch* cell = nullptr;
  const HRESULT hr = get(&cell);
  // Done whatever the HRESULT says, so a reference handed out beside a failure code is not leaked.
  if (cell) cell->Release();
  return hr;
}

template <class Char>
int Cell(CFHANDLE h, const Char* cell, int xoff, int yoff) {
  // Converted before the handle is looked up, and kept alive here because the lambda only borrows
  // the BSTR.
  const InText t(cell);
  return Call<HandleSelf>(
      h,
      [&](CSheetcast& c) {
        // The lambda's `cell` is the out pointer and hides the text parameter of the same name;
        // the text travels as t.Get(). Offsets use VInt, so -1 is a real offset of -1 and not "not
        // given".
        return KeepCurrent([&](IDispatch** cell) { return c.get_Cell(t.Get(), VInt(xoff), VInt(yoff), cell); });
      },
      t);
}

template <class Char>
int ErrorMessage(CFHANDLE h, Char* buffer, int capacity) {
  // Get rather than Call, since the result is a size and not a success flag. Without a control it
  // is 0, while an empty message still needs 1 for its terminator.
  return Get<HandleSelf>(h, 0, [&](CSheetcast& c) {
    cf::Bstr message;
    c.get_ErrorMessage(message.Put());
    return GiveText(message.View(), buffer, capacity);
  });
}

// A method of the control that takes one text.
template <class Char, class Method>
int ControlText(CFHANDLE h, const Char* text, Method method) {
  const InText t(text);
  // The member pointer decides which text method runs, so another one-text method needs just a
  // pair of exports. On a failed conversion Call sets the error number and the method never sees
  // the text.
  return Call<HandleSelf>(h, [&](CSheetcast& c) { return (c.*method)(t.Get()); }, t);
}

template <class Char>
int VarCheck(CFHANDLE h, const Char* name) {
  const InText t(name);
  return Get<HandleSelf>(h, 0, [&](CSheetcast& c) {
    LONG found = 0;
    // A name that failed to convert leaves `found` at 0 and so reads as not found.
    if (!t.Failed()) c.VarCheck(t.Get(), &found);
    // Only the low 16 bits decide, and true is -1: 1 and -1 both give -1, while 65536 gives 0.
    return static_cast<SHORT>(found) != 0 ? -1 : 0;
  });
}

template <class Char>
int VarNamePos(CFHANDLE h, const Char* name, int* x, int* y, int index) {
  const InText t(name);
  // The pointers x and y go to the method as they came. Without a control, or with a name that
  // failed to convert, nothing is written through them, so a host must look at the result before
  // using them.
  return Call<HandleSelf>(h, [&](CSheetcast& c) { return c.GetVarNamePos(t.Get(), x, y, index); }, t);
}

template <class Char>
int NamePos(CFHANDLE h, const Char* name, int* x, int* y) {
  const InText t(name);
  return Call<HandleSelf>(h, [&](CSheetcast& c) { return c.GetNamePos(t.Get(), x, y); }, t);
}

template <class Char>
int OutFile(CFHANDLE h, const Char* file, int type) {
  const InText t(file);
  // A type of -1 becomes VT_NULL; 0 is a given value and arrives as a VT_I4 of 0.
  return Call<HandleOut>(h, [&](IXlsOut& out) { return out.File(t.Get(), VOptInt(type)); }, t);
}

template <class Char>
int OutDoPrint(CFHANDLE h, const Char* document, const Char* pages, int copies) {
  // Both texts are made before either is checked, and one failure is enough to stop the print. A
  // null document or page text is no failure: it arrives as a VT_BSTR holding a null pointer, not
  // as VT_NULL.
  const InText d(document), p(pages);
  return Call<HandleOut>(
      h, [&](IXlsOut& out) { return out.DoPrint(VText(d.Get()), VText(p.Get()), VOptInt(copies)); }, d, p);
}

template <class Char>
int PageBegin(CFHANDLE h, const Char* sheet, const Char* pages) {
  const InText s(sheet), p(pages);
  // Begin takes bare BSTRs, so a null sheet or page text reaches it as a null BSTR.
  return Call<HandlePage>(h, [&](IXlsPage& page) { return page.Begin(s.Get(), p.Get()); }, s, p);
}

template <class Char>
int PageName(CFHANDLE h, const Char* name) {
  const InText t(name);
  return Call<HandlePage>(h, [&](IXlsPage& page) { return page.put_Name(t.Get()); }, t);
}

template <class Char>
int Size2(CFHANDLE h, int orientation, int zoom, const Char* paper) {
  const InText t(paper);
  // The paper is a text here, where CellforgePageAttrSize takes it as a number. Orientation and
  // zoom may each be left out with -1.
  return Call<HandlePageAttr>(
      h, [&](IXlsPageAttr& a) { return a.Size2(VOptInt(orientation), VOptInt(zoom), VText(t.Get())); }, t);
}

template <class Char>
int SizeFree(CFHANDLE h, double width, double height, const Char* paper) {
  const InText t(paper);
  // Width and height go in as plain doubles; -1.0 has no "not given" meaning on this path.
  return Call<HandlePageAttr>(h, [&](IXlsPageAttr& a) { return a.SizeFree(width, height, t.Get()); }, t);
}

// `method` is Header or Footer, which share one signature. The three parts are converted apart,
// and if any of them fails, none is set.
template <class Char, class Method>
int HeaderFooter(CFHANDLE h, const Char* left, const Char* center, const Char* right, Method method) {
  const InText l(left), c(center), r(right);
  return Call<HandlePageAttr>(
      h, [&](IXlsPageAttr& a) { return (a.*method)(VText(l.Get()), VText(c.Get()), VText(r.Get())); }, l, c, r);
}

}  // namespace

extern "C" {

int CellforgeCell(CFHANDLE h, const char* cell, int xoff, int yoff) { return Cell(h, cell, xoff, yoff); }
// The W form differs only in the character type, which picks the InText constructor; the rest of
// the path is shared, and so it is for the other W exports.
int CellforgeCellW(CFHANDLE h, const char16_t* cell, int xoff, int yoff) { return Cell(h, cell, xoff, yoff); }

int CellforgePos(CFHANDLE h, int sx, int sy, int ex, int ey) {
  return Call<HandleSelf>(h, [&](CSheetcast& c) {
    // The first coordinate is a plain integer and the other three are VARIANTs, as get_Pos takes
    // them. All four count as given, -1 included.
    return KeepCurrent([&](IDispatch** cell) { return c.get_Pos(sx, VInt(sy), VInt(ex), VInt(ey), cell); });
  });
}

int CellforgePutFileName(CFHANDLE h, const char* file) { return ControlText(h, file, &CSheetcast::put_FileName); }
int CellforgePutFileNameW(CFHANDLE h, const char16_t* file) {
  return ControlText(h, file, &CSheetcast::put_FileName);
}

int CellforgeGetErrorNo(CFHANDLE h) {
  // 0 is also the answer for a handle that finds no control, so it does not prove that the control
  // is alive.
  return Get<HandleSelf>(h, 0, [](CSheetcast& c) { return Read<LONG>(c, &CSheetcast::get_ErrorNo, 0); });
}

int CellforgeGetErrorMessage(CFHANDLE h, char* buffer, int capacity) { return ErrorMessage(h, buffer, capacity); }
int CellforgeGetErrorMessageW(CFHANDLE h, char16_t* buffer, int capacity) {
  return ErrorMessage(h, buffer, capacity);
}

int CellforgeRowDelete(CFHANDLE h, int sy, int count) {
  // Counts and positions pass through unchecked in this and the following row and column exports.
  // Only S_OK gives 1; another success code such as S_FALSE gives 0.
  return Call<HandleSelf>(h, [&](CSheetcast& c) { return c.RowDelete(sy, count); });
}
int CellforgeTableRowDelete(CFHANDLE h, int sy, int count) {
  return Call<HandleSelf>(h, [&](CSheetcast& c) { return c.TableRowDelete(sy, count); });
}
int CellforgeRowClear(CFHANDLE h, int sy, int count) {
  return Call<HandleSelf>(h, [&](CSheetcast& c) { return c.RowClear(sy, count); });
}
int CellforgeRowInsert(CFHANDLE h, int sy, int count) {
  return Call<HandleSelf>(h, [&](CSheetcast& c) { return c.RowInsert(sy, count); });
}
int CellforgeTableRowInsert(CFHANDLE h, int sy, int count) {
  return Call<HandleSelf>(h, [&](CSheetcast& c) { return c.TableRowInsert(sy, count); });
}
int CellforgeRowCopy(CFHANDLE h, int sy, int dy) {
  return Call<HandleSelf>(h, [&](CSheetcast& c) { return c.RowCopy(sy, dy); });
}
int CellforgeRowPaste(CFHANDLE h, int dy) {
  return Call<HandleSelf>(h, [&](CSheetcast& c) { return c.RowPaste(dy); });
}
int CellforgeColumnDelete(CFHANDLE h, int sx, int count) {
  return Call<HandleSelf>(h, [&](CSheetcast& c) { return c.ColumnDelete(sx, count); });
}
int CellforgeColumnClear(CFHANDLE h, int sx, int count) {
  return Call<HandleSelf>(h, [&](CSheetcast& c) { return c.ColumnClear(sx, count); });
}
int CellforgeColumnInsert(CFHANDLE h, int sx, int count) {
  return Call<HandleSelf>(h, [&](CSheetcast& c) { return c.ColumnInsert(sx, count); });
}
int CellforgeColumnCopy(CFHANDLE h, int sx, int dx) {
  return Call<HandleSelf>(h, [&](CSheetcast& c) { return c.ColumnCopy(sx, dx); });
}
int CellforgeColumnPaste(CFHANDLE h, int dx) {
  return Call<HandleSelf>(h, [&](CSheetcast& c) { return c.ColumnPaste(dx); });
}

int CellforgeGetMaxData(CFHANDLE h, int* ex, int* ey, int kind) {
  // ex and ey are out pointers that stay untouched when the handle finds no control.
  return Call<HandleSelf>(h, [&](CSheetcast& c) { return c.MaxData(ex, ey, kind); });
}
int CellforgeGetMaxArea(CFHANDLE h, int* ex, int* ey, int kind) {
  return Call<HandleSelf>(h, [&](CSheetcast& c) { return c.MaxArea(ex, ey, kind); });
}

int CellforgeVarCheck(CFHANDLE h, const char* name) { return VarCheck(h, name); }
int CellforgeVarCheckW(CFHANDLE h, const char16_t* name) { return VarCheck(h, name); }

int CellforgeGetVarNamePos(CFHANDLE h, const char* name, int* x, int* y, int index) {
  return VarNamePos(h, name, x, y, index);
}
int CellforgeGetVarNamePosW(CFHANDLE h, const char16_t* name, int* x, int* y, int index) {
  return VarNamePos(h, name, x, y, index);
}
int CellforgeGetNamePos(CFHANDLE h, const char* name, int* x, int* y) { return NamePos(h, name, x, y); }
int CellforgeGetNamePosW(CFHANDLE h, const char16_t* name, int* x, int* y) { return NamePos(h, name, x, y); }

int CellforgeAbort(CFHANDLE h) {
  // The method's own value goes back as an int instead of being folded into 1 or 0, so the
  // 1-for-success rule of the neighbouring exports does not apply.
  return Get<HandleSelf>(h, 0, [](CSheetcast& c) { return static_cast<int>(c.Abort()); });
}

int CellforgeStartFile(CFHANDLE h) {
  // Goes through the control's start object; if the control has none, the result is 0 and File is
  // not called.
  return Call<HandleStart>(h, [](IXlsStart& s) { return s.File(); });
}

int CellforgeStartEmbed(CFHANDLE h, intptr_t module, const char16_t* name) {
  // A name below 0x10000 is a resource number, passed on as one; any other
  // is a text, given to the control in the system code page.
  try {
    // A name of value 101 is resource number 101, and 0x10000 is the first value taken for a text.
    // A null name falls on the number side too.
    const bool number = reinterpret_cast<uintptr_t>(name) < 0x10000;
    // A number must not be read as a pointer, so the converter gets null in that case. The object
    // stays in scope until the control has used the text.
    CTextConvert text(number ? nullptr : name);
    // The cast keeps the number's value unchanged, so the control receives it in the pointer
    // argument.
    const char* ansi = number ? reinterpret_cast<const char*>(name) : text.GetAnsi();
    const Control c = Find(h);
    if (!c) return 0;
    if (!number && text.Failed()) return Result(c->control->SetErrorNo(cf::host::kErrParam));
    // Calls the control itself rather than its start object, which is why Call<HandleStart> is not
    // used.
    return Result(c->control->StartEmbed(reinterpret_cast<HMODULE>(module), ansi));
  } catch (...) {
    // Call normally stops exceptions; this export does without it and needs its own catch so that
    // none crosses into C code.
    return 0;
  }
}

int CellforgeStartCreate(CFHANDLE h, int version) {
  // The version is always passed as given: -1 arrives as a VT_I4 of -1, not as VT_NULL.
  return Call<HandleStart>(h, [&](IXlsStart& s) { return s.Create(VInt(version)); });
}

int CellforgeOutCancel(CFHANDLE h) {
  return Call<HandleOut>(h, [](IXlsOut& out) { return out.Cancel(); });
}

int CellforgeOutPreView(CFHANDLE h, int x, int y, int width, int height) {
  // Each argument is left out on its own: (-1, -1, 800, 600) gives two VT_NULLs for the position
  // and a size of 800 by 600.
  return Call<HandleOut>(
      h, [&](IXlsOut& out) { return out.PreView(VOptInt(x), VOptInt(y), VOptInt(width), VOptInt(height)); });
}

int CellforgeOutFile(CFHANDLE h, const char* file, int type) { return OutFile(h, file, type); }
int CellforgeOutFileW(CFHANDLE h, const char16_t* file, int type) { return OutFile(h, file, type); }

int CellforgeOutDoPrint(CFHANDLE h, const char* document, const char* pages, int copies) {
  return OutDoPrint(h, document, pages, copies);
}
int CellforgeOutDoPrintW(CFHANDLE h, const char16_t* document, const char16_t* pages, int copies) {
  return OutDoPrint(h, document, pages, copies);
}

int CellforgeOutGetIsPrint(CFHANDLE h) {
  // Any nonzero LONG is folded into 1, so a stored -1 also reads as 1.
  return Get<HandleOut>(h, 0, [](IXlsOut& out) { return Read<LONG>(out, &IXlsOut::get_IsPrint, 0) != 0 ? 1 : 0; });
}

int CellforgePageBegin(CFHANDLE h, const char* sheet, const char* pages) { return PageBegin(h, sheet, pages); }
int CellforgePageBeginW(CFHANDLE h, const char16_t* sheet, const char16_t* pages) {
  return PageBegin(h, sheet, pages);
}

int CellforgePageEnd(CFHANDLE h) {
  return Call<HandlePage>(h, [](IXlsPage& page) { return page.End(); });
}

int CellforgePageTotalCount(CFHANDLE h) {
  // Two defaults meet here: 0 when there is no control or page object, -1 when the object is there
  // but its getter writes no value.
  return Get<HandlePage>(h, 0, [](IXlsPage& page) { return Read<LONG>(page, &IXlsPage::get_TotalCount, -1); });
}

int CellforgePageName(CFHANDLE h, const char* name) { return PageName(h, name); }
int CellforgePageNameW(CFHANDLE h, const char16_t* name) { return PageName(h, name); }

int CellforgePageStart(CFHANDLE h, int row, int count) {
  // Both numbers go to the method as they are, with no value standing for "not given".
  return Call<HandlePage>(h, [&](IXlsPage& page) { return page.Start(row, count); });
}

int CellforgePageNext(CFHANDLE h, int page_break) {
  // The break is a flag cut to 16 bits, so 65536 means no page break.
  return Call<HandlePage>(h, [&](IXlsPage& page) { return page.Next(Flag(page_break)); });
}

int CellforgePageAttrPutCenter(CFHANDLE h, int center) {
  // Despite its flag-like look this is a whole integer: 65536 arrives as 65536.
  return Call<HandlePageAttr>(h, [&](IXlsPageAttr& a) { return a.put_Center(center); });
}

int CellforgePageAttrPutPageOrder(CFHANDLE h, int order) {
  return Call<HandlePageAttr>(h, [&](IXlsPageAttr& a) { return a.put_PageOrder(order); });
}

int CellforgePageAttrSize(CFHANDLE h, int orientation, int zoom, int paper) {
  return Call<HandlePageAttr>(
      h, [&](IXlsPageAttr& a) { return a.Size(VOptInt(orientation), VOptInt(zoom), VOptInt(paper)); });
}

int CellforgePageAttrSize2(CFHANDLE h, int orientation, int zoom, const char* paper) {
  return Size2(h, orientation, zoom, paper);
}
int CellforgePageAttrSize2W(CFHANDLE h, int orientation, int zoom, const char16_t* paper) {
  return Size2(h, orientation, zoom, paper);
}

int CellforgePageAttrSizeFree(CFHANDLE h, double width, double height, const char* paper) {
  return SizeFree(h, width, height, paper);
}
int CellforgePageAttrSizeFreeW(CFHANDLE h, double width, double height, const char16_t* paper) {
  return SizeFree(h, width, height, paper);
}

int CellforgePageAttrMargin(CFHANDLE h, int left, int right, int top, int bottom, int header, int footer) {
  return Call<HandlePageAttr>(h, [&](IXlsPageAttr& a) {
    // A margin of 0 is a given value and only -1 leaves a side out. The order is left, right, top,
    // bottom, header, footer; six equal types mean the compiler will not notice a swap.
    return a.Margin(VOptInt(left), VOptInt(right), VOptInt(top), VOptInt(bottom), VOptInt(header), VOptInt(footer));
  });
}

int CellforgePageAttrHeader(CFHANDLE h, const char* left, const char* center, const char* right) {
  return HeaderFooter(h, left, center, right, &IXlsPageAttr::Header);
}
int CellforgePageAttrHeaderW(CFHANDLE h, const char16_t* left, const char16_t* center, const char16_t* right) {
  return HeaderFooter(h, left, center, right, &IXlsPageAttr::Header);
}
int CellforgePageAttrFooter(CFHANDLE h, const char* left, const char* center, const char* right) {
  return HeaderFooter(h, left, center, right, &IXlsPageAttr::Footer);
}
int CellforgePageAttrFooterW(CFHANDLE h, const char16_t* left, const char16_t* center, const char16_t* right) {
  return HeaderFooter(h, left, center, right, &IXlsPageAttr::Footer);
}

int CellforgePageAttrPrintArea(CFHANDLE h, int sx, int sy, int ex, int ey) {
  // Corner order: start column and row first, then end column and row, as sx, sy, ex, ey.
  return Call<HandlePageAttr>(h, [&](IXlsPageAttr& a) { return a.PrintArea(sx, sy, ex, ey); });
}

int CellforgePageAttrPrintTitle(CFHANDLE h, int sy, int ey, int sx, int ex) {
  // Pairs by axis instead, sy and ey before sx and ex, unlike the print area above. All are ints,
  // so mixing up the two orders still compiles.
  return Call<HandlePageAttr>(h, [&](IXlsPageAttr& a) { return a.PrintTitle(sy, ey, sx, ex); });
}

}  // extern "C"
