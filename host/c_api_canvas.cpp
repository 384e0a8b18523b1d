// Canvas exports: pictures drawn into the current cell's canvas, lines,
// fills, texts and shapes, each one late-bound call of the canvas object.
#include "host/c_api_canvas.h"

#include <cstring>
#include <vector>

#include "host/c_api_frame.h"
#include "platform/gdi/ole_picture.h"
#include "platform/image/image.h"

namespace cf::host {

namespace {

// The picture a host made from image bytes: a dispatch object that answers
// the picture decoded from them (none for a format that draws nothing
// here, such as GIF), so that the canvas can draw it.
class BytesPicture final : public RefCounted<IDispatch> {
 public:
  // Decoding happens once, here, and the byte vector is gone when the constructor ends. When
  // LoadPicture answers nothing the object is still made, with m_picture null.
  explicit BytesPicture(std::vector<uint8_t> bytes) : m_picture(cf::gdi::LoadPicture(bytes)) {}
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // No name resolves and Invoke finds no member. The dispatch interface is there only so that the
  // object can travel in a VT_DISPATCH argument; a drawer gets at the picture through
  // QueryInterface.
  HRESULT GetIDsOfNames(REFIID, const char16_t* const*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  // A request for IPicture is passed on to the decoded picture, so the pointer handed out belongs
  // to that object and not to this wrapper. With no decoded picture the request falls through to
  // the base class like any other interface.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out && iid == cf::gdi::IPicture::kIid && m_picture) return m_picture->QueryInterface(iid, out);
    return RefCounted<IDispatch>::QueryInterface(iid, out);
  }

 private:
  // Set by the constructor and never replaced; null is a valid state that QueryInterface has to
  // test for.
  ComPtr<cf::gdi::IPicture> m_picture;
};

// Decides from the content whether the bytes may become a picture. Each known format first passes
// its own test in the switch, then all of them share the CheckPicture test at the end; an unknown
// format is refused at once.
bool IsPicture(const uint8_t* data, size_t size) {
  using cf::image::ImageFormat;
  switch (cf::image::DetectFormat(data, size)) {
    case ImageFormat::kPng:
    case ImageFormat::kJpeg: {
      uint32_t width = 0, height = 0;
      // A PNG or JPEG whose size cannot be read, or with a side of 0, is refused before the
      // general check.
      if (!cf::image::GetPixelSize(data, size, width, height) || width == 0 || height == 0) return false;
      break;
    }
    // GIF has no test of its own and relies on CheckPicture alone.
    case ImageFormat::kGif:
      break;
    case ImageFormat::kBmp:
    case ImageFormat::kDib: {
      std::vector<uint8_t> png;
      // The conversion is run only to see whether it succeeds; the PNG it makes is thrown away.
      if (!cf::image::BitmapToPng(data, size, png)) return false;
      break;
    }
    default:
      return false;
  }
  return cf::image::CheckPicture(data, size) == cf::image::PictureCheck::kOk;
}

}  // namespace

// Null or empty input is refused before the bytes are looked at. The accepted bytes are copied
// into a vector, so the caller's buffer need not outlive this call.
ComPtr<IUnknown> MakePicture(const void* bytes, size_t size) {
  if (!bytes || size == 0) return nullptr;
  const auto* data = static_cast<const uint8_t*>(bytes);
  if (!IsPicture(data, size)) return nullptr;
  return ComPtr<IUnknown>::Attach(new BytesPicture(std::vector<uint8_t>(data, data + size)));
}

// Works in two steps: the name is turned into a DISPID, then that member is invoked as a method.
// If the name is unknown, the lookup's failure is returned as it is and nothing is called.
HRESULT InvokeByName(IDispatch& object, const char16_t* name, std::initializer_list<VARIANT> args) {
  DISPID id = DISPID_UNKNOWN;
  const char16_t* names[] = {name};
  if (const HRESULT hr = object.GetIDsOfNames(IID_NULL, names, 1, 0, &id); FAILED(hr)) return hr;
  // DISPPARAMS wants its arguments last first, so a list {a, b, c} is handed over as c, b, a. The
  // copies are shallow: strings and objects inside the VARIANTs still belong to the caller, which
  // is why they are not cleared here.
  std::vector<VARIANT> reversed(args.begin(), args.end());
  std::reverse(reversed.begin(), reversed.end());
  DISPPARAMS params;
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  params.cArgs = static_cast<UINT>(reversed.size());
  VARIANT result;
  // The result must be a valid empty VARIANT before the call, because it is cleared afterwards
  // even if the member never writes to it.
  VariantInit(&result);
  EXCEPINFO excep;
  const HRESULT hr = object.Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, &excep, nullptr);
  // An exception's details are released first, then its scode becomes the return value. An scode
  // of 0 is replaced by E_FAIL, since 0 would read as S_OK.
  if (hr == DISP_E_EXCEPTION) {
    ClearExcepInfo(excep);
    // The member's own result travels in the error object's code.
    return excep.scode != 0 ? excep.scode : E_FAIL;
  }
  // Callers get only the HRESULT, so a string or object the member returned has to be released
  // here.
  VariantClear(&result);
  return hr;
}

}  // namespace cf::host

using namespace cf::capi;
using cf::host::InvokeByName;
using cf::host::PictureTable;

namespace {

// A member of the canvas called with its arguments.
int Canvas(CFHANDLE h, const char16_t* name, std::initializer_list<VARIANT> args) {
  // The lambda and the argument list are borrowed from the calling expression, so they may only be
  // used during this call and must not be stored.
  return Call<HandleCanvas>(h, [&](IDispatch& canvas) { return InvokeByName(canvas, name, args); });
}
template <class... Texts>
int CanvasWithTexts(CFHANDLE h, const char16_t* name, std::initializer_list<VARIANT> args, const Texts&... texts) {
  // The arguments hold only what Get() returned, so the InText objects go to Call beside the
  // lambda. A caller must list here each text it put into args.
  return Call<HandleCanvas>(
      h, [&](IDispatch& canvas) { return InvokeByName(canvas, name, args); }, texts...);
}

// The picture of the bytes into the handle's slot (with `hostRefs` more for
// the host), then the canvas's Draw with it: Draw's result, and the picture.
int DrawPicture(CFHANDLE h, const void* bytes, size_t size, double x, double y, double width, double height,
                int bottom, int repeatX, int repeatY, int hostRefs, uintptr_t* made) {
  // An unknown handle ends the call before a picture is made or a slot is changed.
  const Control c = Find(h);
  if (!c) return 0;
  cf::ComPtr<IUnknown> picture = cf::host::MakePicture(bytes, size);
  if (!picture) {
    // Refused bytes are reported as a parameter error on the control; the picture already in the
    // handle's slot stays there.
    c->control->SetErrorNo(cf::host::kErrParam);
    return 0;
  }
  // The picture is registered, put in the slot and reported through made before anything is drawn.
  // A failing Draw therefore does not undo this: the id stays in the slot and in *made.
  const uintptr_t id = PictureTable::Instance().Add(picture, hostRefs);
  PictureTable::Instance().PutInSlot(HandleValue(h), id);
  *made = id;
  VARIANT object;
  VariantInit(&object);
  // The VARIANT holds a plain pointer without a reference of its own. The local smart pointers
  // keep the object alive during the call, and clearing the VARIANT would release a reference it
  // never took.
  cf::ComPtr<IDispatch> dispatch = picture.As<IDispatch>();
  if (dispatch) {
    object.vt = VT_DISPATCH;
    object.pdispVal = dispatch.Get();
  } else {
    object.vt = VT_UNKNOWN;
    object.punkVal = picture.Get();
  }
  const cf::ComPtr<IDispatch> canvas = HandleCanvas(*c->control.Get());
  if (!canvas) return 0;
  // The picture is the first argument, and bottom still goes through an optional wrapper, whereas
  // the two repeat values use VInt and are passed on whatever they are.
  return Result(InvokeByName(*canvas.Get(), u"Draw",
                             {object, VOptDouble(x), VOptDouble(y), VOptDouble(width), VOptDouble(height),
                              VOptInt(bottom), VInt(repeatX), VInt(repeatY)}));
}

// Keeps exceptions, such as a failed allocation, from leaving through the extern "C" exports.
// Whatever was stored in *made before the throw remains there.
int Draw(CFHANDLE h, const void* bytes, size_t size, double x, double y, double width, double height, int bottom,
         int repeatX, int repeatY, int hostRefs, uintptr_t* made) noexcept {
  try {
    return DrawPicture(h, bytes, size, x, y, width, height, bottom, repeatX, repeatY, hostRefs, made);
  } catch (...) {
    return 0;
  }
}

}  // namespace

extern "C" {

int CellforgeCanvasDraw(CFHANDLE h, const void* bytes, size_t size, double x, double y, double width, double height,
                        int bottom, int repeat_x, int repeat_y) {
  // The id is dropped and hostRefs is 0, so the host holds no reference that it would have to
  // release.
  uintptr_t made = 0;
  return Draw(h, bytes, size, x, y, width, height, bottom, repeat_x, repeat_y, 0, &made);
}

CFPICTURE CellforgeCanvasDraw2(CFHANDLE h, const void* bytes, size_t size, double x, double y, double width,
                               double height, int bottom, int repeat_x, int repeat_y) {
  uintptr_t made = 0;
  // The one host reference belongs to the caller, who gives it back with CellforgeReleasePicture.
  // Draw's result is not looked at: the return is null for an unknown handle or refused bytes, and
  // otherwise the registered picture.
  Draw(h, bytes, size, x, y, width, height, bottom, repeat_x, repeat_y, 1, &made);
  return reinterpret_cast<CFPICTURE>(made);
}

int CellforgeCanvasMoveTo(CFHANDLE h, double x, double y, int arrow) {
  // The coordinates go through VDouble and the arrow through VOptInt, a split between place and
  // style that the other canvas calls follow too.
  return Canvas(h, u"MoveTo", {VDouble(x), VDouble(y), VOptInt(arrow)});
}

int CellforgeCanvasLineTo(CFHANDLE h, double x, double y, int style, double weight, int fore_color, int back_color,
                          int arrow) {
  return Canvas(h, u"LineTo",
                {VDouble(x), VDouble(y), VOptInt(style), VOptDouble(weight), VOptInt(fore_color),
                 VOptInt(back_color), VOptInt(arrow)});
}

int CellforgeCanvasFillColor(CFHANDLE h, int color, int translucence) {
  return Canvas(h, u"FillColor", {VOptInt(color), VOptInt(translucence)});
}

int CellforgeCanvasFillPattern(CFHANDLE h, int pattern, int fore_color, int back_color) {
  return Canvas(h, u"FillPattern", {VOptInt(pattern), VOptInt(fore_color), VOptInt(back_color)});
}

int CellforgeCanvasFillTexture(CFHANDLE h, int texture) { return Canvas(h, u"FillTexture", {VOptInt(texture)}); }

int CellforgeCanvasFillGradation(CFHANDLE h, int type, int color1, int color2) {
  return Canvas(h, u"FillGradation", {VOptInt(type), VOptInt(color1), VOptInt(color2)});
}

}  // extern "C"

namespace {

template <class Char>
int TextOut(CFHANDLE h, double x, double y, const Char* text, const Char* font, double size, int style,
            int underline, int color) {
  // Both texts share one Char type, so they are both narrow or both wide. The locals must outlive
  // the call because the arguments only refer to them.
  const InText t(text), f(font);
  return CanvasWithTexts(h, u"TextOut",
                         {VDouble(x), VDouble(y), VText(t.Get()), VText(f.Get()), VOptDouble(size), VOptInt(style),
                          VOptInt(underline), VOptInt(color)},
                         t, f);
}

template <class Char>
int TextOut2(CFHANDLE h, const Char* text, const Char* font, double size, int style, int underline, int color) {
  const InText t(text), f(font);
  // This variant has no coordinates, so the argument list begins with the text itself.
  return CanvasWithTexts(
      h, u"TextOut2",
      {VText(t.Get()), VText(f.Get()), VOptDouble(size), VOptInt(style), VOptInt(underline), VOptInt(color)}, t, f);
}

}  // namespace

extern "C" {

int CellforgeCanvasTextOut(CFHANDLE h, double x, double y, const char* text, const char* font, double size,
                           int style, int underline, int color) {
  return TextOut(h, x, y, text, font, size, style, underline, color);
}

int CellforgeCanvasTextOutW(CFHANDLE h, double x, double y, const char16_t* text, const char16_t* font, double size,
                            int style, int underline, int color) {
  return TextOut(h, x, y, text, font, size, style, underline, color);
}

int CellforgeCanvasTextRect(CFHANDLE h, double x, double y, double width, double height, int horizontal,
                            int vertical, int orientation, int fit) {
  return Canvas(h, u"TextRect",
                {VDouble(x), VDouble(y), VDouble(width), VDouble(height), VOptInt(horizontal), VOptInt(vertical),
                 VOptInt(orientation), VOptInt(fit)});
}

int CellforgeCanvasTextOut2(CFHANDLE h, const char* text, const char* font, double size, int style, int underline,
                            int color) {
  return TextOut2(h, text, font, size, style, underline, color);
}

int CellforgeCanvasTextOut2W(CFHANDLE h, const char16_t* text, const char16_t* font, double size, int style,
                             int underline, int color) {
  return TextOut2(h, text, font, size, style, underline, color);
}

int CellforgeCanvasShape(CFHANDLE h, double x, double y, double width, double height, int shape_type,
                         int line_style, double line_weight, int line_fore_color, int line_back_color, int angle,
                         double point) {
  // The eleven arguments are matched by position alone, so their order here is the contract with
  // the canvas's Shape member.
  return Canvas(h, u"Shape",
                {VDouble(x), VDouble(y), VDouble(width), VDouble(height), VOptInt(shape_type), VOptInt(line_style),
                 VOptDouble(line_weight), VOptInt(line_fore_color), VOptInt(line_back_color), VOptInt(angle),
                 VOptDouble(point)});
}

}  // extern "C"
