// Exports of the current cell, its formats and its drawing objects.
#include "host/c_api_frame.h"

using namespace cf::capi;

namespace {

// One body serves the narrow and the wide export; InText has a constructor for each and yields the
// same kind of text from both. The text then reaches the cell as a VARIANT through put_Value.
template <class Char>
int PutString(CFHANDLE h, const Char* text) {
  const InText t(text);
  // The text is handed to Call as well as captured by the lambda, as in the other text helpers of
  // these exports. A new helper that takes text should do the same.
  return Call<HandleCell>(h, [&](IXlsCell& cell) { return cell.put_Value(VText(t.Get())); }, t);
}

// Differs from PutString in the member it calls: put_Str takes the string itself, with no VARIANT
// around it.
template <class Char>
int PutString2(CFHANDLE h, const Char* text) {
  const InText t(text);
  return Call<HandleCell>(h, [&](IXlsCell& cell) { return cell.put_Str(t.Get()); }, t);
}

// Only the formula is converted as text. The answer is a host value of any type and goes through
// FromHost on its way to the cell.
template <class Char>
int PutFunc(CFHANDLE h, const Char* formula, const CFVARIANT& answer) {
  const InText t(formula);
  return Call<HandleCell>(h, [&](IXlsCell& cell) { return cell.Func(t.Get(), FromHost(answer)); }, t);
}

// The cell to copy is named by text, so it needs the same narrow and wide handling as a value
// does.
template <class Char>
int CellCopy(CFHANDLE h, const Char* cell) {
  const InText t(cell);
  return Call<HandleCell>(h, [&](IXlsCell& c) { return c.Copy(t.Get()); }, t);
}

// The setter comes in as a pointer to a member of IXlsAttr, so one body serves the text
// properties. The lambda calls it on the attribute object that HandleAttr obtains from the current
// cell.
template <class Char, class Method>
int AttrText(CFHANDLE h, const Char* text, Method method) {
  const InText t(text);
  return Call<HandleAttr>(h, [&](IXlsAttr& a) { return (a.*method)(t.Get()); }, t);
}
template <class Method>
int AttrInt(CFHANDLE h, Method method, int value) {
  return Call<HandleAttr>(h, [&](IXlsAttr& a) { return (a.*method)(value); });
}
// Same as AttrInt, but the host's int passes through Flag first because these setters take a flag
// and not a number.
template <class Method>
int AttrFlag(CFHANDLE h, Method method, int value) {
  return Call<HandleAttr>(h, [&](IXlsAttr& a) { return (a.*method)(Flag(value)); });
}
// The style is passed as a plain int while the color travels as a VARIANT, which is the signature
// the line members of IXlsAttr share.
template <class Method>
int AttrLine(CFHANDLE h, Method method, int style, int color) {
  return Call<HandleAttr>(h, [&](IXlsAttr& a) { return (a.*method)(style, VInt(color)); });
}

// T is deduced from the argument, so the same body takes int properties such as the line color and
// double ones such as the line weight. The value goes to the setter without any wrapping.
template <class Method, class T>
int DrawingPut(CFHANDLE h, Method method, T value) {
  return Call<HandleDrawing>(h, [&](IXlsDrawing& d) { return (d.*method)(value); });
}

template <class Char>
int DrawingFontName(CFHANDLE h, const Char* name) {
  const InText t(name);
  return Call<HandleDrawing>(h, [&](IXlsDrawing& d) { return d.put_FontName(t.Get()); }, t);
}

// The six place values of an Add, always given (a -1 is passed on as -1).
struct Place {
  // Filled by position from brace lists in the exports. All six are doubles, so two swapped values
  // would still compile; keep the order start x, start y, end x, end y, width, height in step with
  // those lists.
  double sx, sy, ex, ey, width, height;
};

template <class Char>
int AddImage(CFHANDLE h, const Char* file, const Place& p) {
  const InText t(file);
  return Call<HandleDrawing>(
      h,
      [&](IXlsDrawing& d) {
        // VDouble rather than an optional wrapper is what makes each place value count as given.
        // The file text is the only argument that needs converting.
        return d.AddImage(t.Get(), VDouble(p.sx), VDouble(p.sy), VDouble(p.ex), VDouble(p.ey), VDouble(p.width),
                          VDouble(p.height));
      },
      t);
}

template <class Char>
int AddTextBox(CFHANDLE h, int shapeType, const Char* text, const Place& p) {
  const InText t(text);
  return Call<HandleDrawing>(
      h,
      [&](IXlsDrawing& d) {
        // The shape type and the text come before the place values, so the shape type is a
        // parameter of its own and not part of Place.
        return d.AddTextBox(shapeType, t.Get(), VDouble(p.sx), VDouble(p.sy), VDouble(p.ex), VDouble(p.ey),
                            VDouble(p.width), VDouble(p.height));
      },
      t);
}

}  // namespace

extern "C" {

int CellforgePutValueLong(CFHANDLE h, int value) {
  // The number is wrapped as an integer VARIANT; the double export below uses the same put_Value
  // with another VARIANT type.
  return Call<HandleCell>(h, [&](IXlsCell& cell) { return cell.put_Value(VInt(value)); });
}
int CellforgePutValueDouble(CFHANDLE h, double value) {
  return Call<HandleCell>(h, [&](IXlsCell& cell) { return cell.put_Value(VDouble(value)); });
}
// The character type of the argument picks the template instance, so the narrow and wide exports
// have identical bodies.
int CellforgePutValueString(CFHANDLE h, const char* text) { return PutString(h, text); }
int CellforgePutValueStringW(CFHANDLE h, const char16_t* text) { return PutString(h, text); }
int CellforgePutValueString2(CFHANDLE h, const char* text) { return PutString2(h, text); }
int CellforgePutValueString2W(CFHANDLE h, const char16_t* text) { return PutString2(h, text); }

int CellforgeGetValue(CFHANDLE h, CFVARIANT* value) {
  // The value is an out-parameter only: what it held before is not read
  // (a host's uninitialised value would otherwise be freed).
  return Call<HandleCell>(h, [&](IXlsCell& cell) {
    // The host's pointer is tested inside the lambda, so a null one comes out as a failed HRESULT
    // of the call like any other error.
    if (!value) return E_POINTER;
    // The variant is made empty before the getter sees it, so it is a valid value from here on.
    // The cast relies on CFVARIANT and VARIANT having the same layout.
    VariantInit(reinterpret_cast<VARIANT*>(value));
    // A string or object received here belongs to the host afterwards; the VariantClear export for
    // CFVARIANT is there to free it.
    return cell.get_Value(reinterpret_cast<VARIANT*>(value));
  });
}

int CellforgePutValue2(CFHANDLE h, CFVARIANT value, int format) {
  // The value and its format number go to the cell in one call, instead of one call for the value
  // and another for the format.
  return Call<HandleCell>(h, [&](IXlsCell& cell) { return cell.Value2(FromHost(value), format); });
}

int CellforgePutAttrNo(CFHANDLE h, int format) {
  // Goes through Get and not Call, so the HRESULT of put_AttrNo itself comes back as an int.
  return Get<HandleCell>(h, 0, [&](IXlsCell& cell) { return static_cast<int>(cell.put_AttrNo(format)); });
}
int CellforgeGetAttrNo(CFHANDLE h) {
  // Two defaults are in play: 0 is the one given to Get, and -1 is the one given to Read for the
  // getter. Changing either changes what hosts see when no number can be had.
  return Get<HandleCell>(h, 0, [](IXlsCell& cell) { return Read<LONG>(cell, &IXlsCell::get_AttrNo, -1); });
}

int CellforgePutColWidth(CFHANDLE h, double width) {
  return Call<HandleCell>(h, [&](IXlsCell& cell) { return cell.put_ColWidth(width); });
}
double CellforgeGetColWidth(CFHANDLE h) {
  // Both defaults are 0.0, so a return of 0.0 does not tell a host whether a width was really
  // read. The row height getter works the same way.
  return Get<HandleCell>(h, 0.0, [](IXlsCell& cell) { return Read<double>(cell, &IXlsCell::get_ColWidth, 0.0); });
}
int CellforgePutRowHeight(CFHANDLE h, double height) {
  return Call<HandleCell>(h, [&](IXlsCell& cell) { return cell.put_RowHeight(height); });
}
double CellforgeGetRowHeight(CFHANDLE h) {
  return Get<HandleCell>(h, 0.0, [](IXlsCell& cell) { return Read<double>(cell, &IXlsCell::get_RowHeight, 0.0); });
}

int CellforgePutBreak(CFHANDLE h, int page_break) {
  // The host's int is turned into a flag, so it says whether there is a break and carries no
  // further number.
  return Call<HandleCell>(h, [&](IXlsCell& cell) { return cell.put_Break(Flag(page_break)); });
}

// The answer arrives by value, which copies only the VARIANT structure; a string or object in it
// is still the host's own.
int CellforgePutFunc(CFHANDLE h, const char* formula, CFVARIANT answer) { return PutFunc(h, formula, answer); }
int CellforgePutFuncW(CFHANDLE h, const char16_t* formula, CFVARIANT answer) { return PutFunc(h, formula, answer); }

int CellforgeCellClear(CFHANDLE h) {
  return Call<HandleCell>(h, [](IXlsCell& cell) { return cell.Clear(); });
}
int CellforgeCellClear2(CFHANDLE h, int mode) {
  // The mode is passed on unchecked by this layer, so its meaning and its range are the cell's
  // business.
  return Call<HandleCell>(h, [&](IXlsCell& cell) { return cell.Clear2(mode); });
}
int CellforgeCellCopy(CFHANDLE h, const char* cell) { return CellCopy(h, cell); }
int CellforgeCellCopyW(CFHANDLE h, const char16_t* cell) { return CellCopy(h, cell); }
int CellforgeCellPaste(CFHANDLE h) {
  // Paste names no cell, unlike the copy exports; it acts on the current cell of the handle.
  return Call<HandleCell>(h, [](IXlsCell& cell) { return cell.Paste(); });
}

// This export and its wide twin name the same setter, and only the type of the text differs.
int CellforgeAttrPutFormat(CFHANDLE h, const char* format) { return AttrText(h, format, &IXlsAttr::put_Format); }
int CellforgeAttrPutFormatW(CFHANDLE h, const char16_t* format) {
  return AttrText(h, format, &IXlsAttr::put_Format);
}
int CellforgeAttrPutFontName(CFHANDLE h, const char* name) { return AttrText(h, name, &IXlsAttr::put_FontName); }
int CellforgeAttrPutFontNameW(CFHANDLE h, const char16_t* name) {
  return AttrText(h, name, &IXlsAttr::put_FontName);
}
int CellforgeAttrPutFontPoint(CFHANDLE h, double points) {
  // Has its own lambda because the size is a double; AttrInt would cut 10.5 down to 10.
  return Call<HandleAttr>(h, [&](IXlsAttr& a) { return a.put_FontPoint(points); });
}
int CellforgeAttrPutFontColor(CFHANDLE h, int color) { return AttrInt(h, &IXlsAttr::put_FontColor, color); }
int CellforgeAttrPutFontStyle(CFHANDLE h, int style) { return AttrInt(h, &IXlsAttr::put_FontStyle, style); }
int CellforgeAttrPutFontULine(CFHANDLE h, int underline) { return AttrInt(h, &IXlsAttr::put_FontULine, underline); }
int CellforgeAttrPutLineTop(CFHANDLE h, int style, int color) {
  // The six line exports differ only in the member they name, so each pairing of export and member
  // has to be checked by eye when one is added.
  return AttrLine(h, &IXlsAttr::LineTop, style, color);
}
int CellforgeAttrPutLineBottom(CFHANDLE h, int style, int color) {
  return AttrLine(h, &IXlsAttr::LineBottom, style, color);
}
int CellforgeAttrPutLineLeft(CFHANDLE h, int style, int color) {
  return AttrLine(h, &IXlsAttr::LineLeft, style, color);
}
int CellforgeAttrPutLineRight(CFHANDLE h, int style, int color) {
  return AttrLine(h, &IXlsAttr::LineRight, style, color);
}
int CellforgeAttrPutLineLeftUp(CFHANDLE h, int style, int color) {
  return AttrLine(h, &IXlsAttr::LineLeftUp, style, color);
}
int CellforgeAttrPutLineRightUp(CFHANDLE h, int style, int color) {
  return AttrLine(h, &IXlsAttr::LineRightUp, style, color);
}
// For patterns, colors and positions the host's number goes to the setter unchanged, with no range
// test in this layer.
int CellforgeAttrPutPattern(CFHANDLE h, int pattern) { return AttrInt(h, &IXlsAttr::put_Pattern, pattern); }
int CellforgeAttrPutForeColor(CFHANDLE h, int color) { return AttrInt(h, &IXlsAttr::put_ForeColor, color); }
int CellforgeAttrPutBackColor(CFHANDLE h, int color) { return AttrInt(h, &IXlsAttr::put_BackColor, color); }
int CellforgeAttrPutPosHorz(CFHANDLE h, int position) { return AttrInt(h, &IXlsAttr::put_PosHorz, position); }
int CellforgeAttrPutPosVert(CFHANDLE h, int position) { return AttrInt(h, &IXlsAttr::put_PosVert, position); }
int CellforgeAttrPutPosTurn(CFHANDLE h, int turn) { return AttrInt(h, &IXlsAttr::put_PosTurn, turn); }
// Wrapping, fitting and joining are switches, so these three go through AttrFlag and not AttrInt.
int CellforgeAttrPutOverReturn(CFHANDLE h, int wrap) { return AttrFlag(h, &IXlsAttr::put_OverReturn, wrap); }
int CellforgeAttrPutFit(CFHANDLE h, int shrink) { return AttrFlag(h, &IXlsAttr::put_Fit, shrink); }
int CellforgeAttrPutJoint(CFHANDLE h, int merge) { return AttrFlag(h, &IXlsAttr::put_Joint, merge); }
int CellforgeAttrPutBox(CFHANDLE h, int style, int box_type, int color) {
  // Box takes its style as a VARIANT too, unlike the single line members, so AttrLine cannot serve
  // it. The order is style, box type, color.
  return Call<HandleAttr>(h, [&](IXlsAttr& a) { return a.Box(VInt(style), VInt(box_type), VInt(color)); });
}

int CellforgeDrawingInit(CFHANDLE h) {
  return Call<HandleDrawing>(h, [](IXlsDrawing& d) { return d.Init(); });
}
// The drawing setters act on the object HandleDrawing fetches from the current cell for each call,
// so they depend on which cell is current at that moment.
int CellforgeDrawingPutLineColor(CFHANDLE h, int color) { return DrawingPut(h, &IXlsDrawing::put_LineColor, color); }
int CellforgeDrawingPutLineWeight(CFHANDLE h, double points) {
  // The argument is a double here, so DrawingPut is instantiated for double and fractions of a
  // point are kept.
  return DrawingPut(h, &IXlsDrawing::put_LineWeight, points);
}
int CellforgeDrawingPutLineStyle(CFHANDLE h, int style) { return DrawingPut(h, &IXlsDrawing::put_LineStyle, style); }
int CellforgeDrawingPutArrowTypeS(CFHANDLE h, int arrow) {
  return DrawingPut(h, &IXlsDrawing::put_ArrowTypeS, arrow);
}
int CellforgeDrawingPutArrowTypeE(CFHANDLE h, int arrow) {
  return DrawingPut(h, &IXlsDrawing::put_ArrowTypeE, arrow);
}
int CellforgeDrawingPutFillColor(CFHANDLE h, int color) { return DrawingPut(h, &IXlsDrawing::put_FillColor, color); }
// The font name is the one text property of the drawing set here, so it has a helper of its own
// instead of going through DrawingPut.
int CellforgeDrawingPutFontName(CFHANDLE h, const char* name) { return DrawingFontName(h, name); }
int CellforgeDrawingPutFontNameW(CFHANDLE h, const char16_t* name) { return DrawingFontName(h, name); }
int CellforgeDrawingPutFontPoint(CFHANDLE h, double points) {
  return DrawingPut(h, &IXlsDrawing::put_FontPoint, points);
}
int CellforgeDrawingPutFontColor(CFHANDLE h, int color) { return DrawingPut(h, &IXlsDrawing::put_FontColor, color); }
int CellforgeDrawingPutTextAnchor(CFHANDLE h, int anchor) {
  return DrawingPut(h, &IXlsDrawing::put_TextAnchor, anchor);
}
int CellforgeDrawingPutTextVertical(CFHANDLE h, int direction) {
  return DrawingPut(h, &IXlsDrawing::put_TextVertical, direction);
}
int CellforgeDrawingPutTextAlign(CFHANDLE h, int align) { return DrawingPut(h, &IXlsDrawing::put_TextAlign, align); }
int CellforgeDrawingPutFontStyle(CFHANDLE h, int style) { return DrawingPut(h, &IXlsDrawing::put_FontStyle, style); }
int CellforgeDrawingPutFontULine(CFHANDLE h, int underline) {
  return DrawingPut(h, &IXlsDrawing::put_FontULine, underline);
}

int CellforgeDrawingAddImage(CFHANDLE h, const char* file, double sxoff, double syoff, double exoff, double eyoff,
                             double width, double height) {
  // The brace list fills Place by position: the two start offsets, the two end offsets, then width
  // and height.
  return AddImage(h, file, {sxoff, syoff, exoff, eyoff, width, height});
}
int CellforgeDrawingAddImageW(CFHANDLE h, const char16_t* file, double sxoff, double syoff, double exoff,
                              double eyoff, double width, double height) {
  return AddImage(h, file, {sxoff, syoff, exoff, eyoff, width, height});
}
int CellforgeDrawingAddLine(CFHANDLE h, int line_type, double sxoff, double syoff, double exoff, double eyoff,
                            double width, double height) {
  // With no text to convert there is no narrow and wide pair to share a body, so the call is
  // written out here without Place. The place values still go through VDouble, as in AddImage.
  return Call<HandleDrawing>(h, [&](IXlsDrawing& d) {
    return d.AddLine(line_type, VDouble(sxoff), VDouble(syoff), VDouble(exoff), VDouble(eyoff), VDouble(width),
                     VDouble(height));
  });
}
int CellforgeDrawingAddShape(CFHANDLE h, int shape_type, double sxoff, double syoff, double exoff, double eyoff,
                             double width, double height) {
  return Call<HandleDrawing>(h, [&](IXlsDrawing& d) {
    // Same argument order as AddLine, with the shape type where the line type stands.
    return d.AddShape(shape_type, VDouble(sxoff), VDouble(syoff), VDouble(exoff), VDouble(eyoff), VDouble(width),
                      VDouble(height));
  });
}
int CellforgeDrawingAddTextBox(CFHANDLE h, int shape_type, const char* text, double sxoff, double syoff,
                               double exoff, double eyoff, double width, double height) {
  // The shape type travels beside the Place list because the drawing's AddTextBox expects it
  // before the text.
  return AddTextBox(h, shape_type, text, {sxoff, syoff, exoff, eyoff, width, height});
}
int CellforgeDrawingAddTextBoxW(CFHANDLE h, int shape_type, const char16_t* text, double sxoff, double syoff,
                                double exoff, double eyoff, double width, double height) {
  return AddTextBox(h, shape_type, text, {sxoff, syoff, exoff, eyoff, width, height});
}

}  // extern "C"
