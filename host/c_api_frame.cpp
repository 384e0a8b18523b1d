// The C API's frame: the handle's creation and release, the host's
// procedures, pictures, the frees of what hosts are given, and the helpers
// every export uses.
#include "host/c_api_frame.h"

#include <vector>

#include "host/c_api_canvas.h"
#include "host/text_convert.h"
#include "platform/image/image.h"
#include "platform/win/text.h"

namespace cf::capi {

// A null pointer leaves the text null without marking a failure, so "no text given" and "text
// could not be converted" stay distinct.
InText::InText(const char* ansi) noexcept {
  if (!ansi) return;
  try {
    CTextConvert convert(ansi);
    const std::u16string_view wide = convert.Wide();
    m_failed = convert.Failed();
    // Copied while convert is still alive, since the wide view comes from it and must not be used
    // after this block.
    m_text = Bstr(wide);
  } catch (...) {
    // The constructor is noexcept, so a throw has to become a failure mark here or it would end
    // the process.
    m_failed = true;
  }
  // The input was not null, so a null string at this point means that the copy could not be made.
  m_failed = m_failed || m_text.IsNull();
}

InText::InText(const char16_t* wide) noexcept {
  if (!wide) return;
  m_text = Bstr(std::u16string_view(wide));
  m_failed = m_text.IsNull();  // no memory for it
}

namespace {

// Returns the size needed including the terminator, whether or not the text fitted. For "abc" that
// is 4: a capacity of 4 receives the text, a capacity of 3 receives an empty string, and a null
// buffer just asks for the size.
template <class Char>
int GiveChars(std::basic_string_view<Char> text, Char* buffer, int capacity) {
  const size_t need = text.size() + 1;
  // A size that an int cannot hold is answered with 0, a value no text can give since even an
  // empty one needs 1.
  if (need > static_cast<size_t>(INT32_MAX)) return 0;
  if (buffer && capacity > 0) {
    if (static_cast<size_t>(capacity) >= need) {
      std::memcpy(buffer, text.data(), text.size() * sizeof(Char));
      buffer[text.size()] = 0;
    } else {
      buffer[0] = 0;
    }
  }
  return static_cast<int>(need);
}

}  // namespace

int GiveText(std::u16string_view text, char* buffer, int capacity) {
  std::string ansi;
  if (!WideToAnsi(text, ansi)) ansi.clear();  // a character the code page lacks: no text rather than a cut one
  return GiveChars<char>(ansi, buffer, capacity);
}

int GiveText(std::u16string_view text, char16_t* buffer, int capacity) {
  return GiveChars<char16_t>(text, buffer, capacity);
}

// GetXlsCell lends its pointer, while QueryInterface returns one that is already counted. Attach
// takes over that count, so the lent pointer must not be released here.
ComPtr<IXlsCell> HandleCell(CSheetcast& c) {
  IDispatch* cell = nullptr;  // borrowed
  IXlsCell* counted = nullptr;
  if (FAILED(c.GetXlsCell(&cell)) || !cell ||
      FAILED(cell->QueryInterface(IXlsCell::kIid, reinterpret_cast<void**>(&counted))))
    return nullptr;
  return ComPtr<IXlsCell>::Attach(counted);
}

ComPtr<IXlsStart> HandleStart(CSheetcast& c) {
  ComPtr<IDispatch> start;
  if (FAILED(c.get_Start(start.Put()))) return nullptr;
  return start.As<IXlsStart>();
}

ComPtr<IXlsOut> HandleOut(CSheetcast& c) {
  ComPtr<IDispatch> out;
  if (FAILED(c.get_Out(out.Put()))) return nullptr;  // 207 before a StartFile is a success code
  return out.As<IXlsOut>();
}

// The pointer is wrapped by the constructor and not by Attach, because it does not come from a
// QueryInterface call as the cell's does.
ComPtr<IXlsOption> HandleOption(CSheetcast& c) {
  IXlsOption* option = nullptr;
  if (FAILED(c.GetXlsOption(&option))) return nullptr;
  return ComPtr<IXlsOption>(option);
}

ComPtr<IXlsPrinter> HandlePrinter(CSheetcast& c) {
  IXlsPrinter* printer = nullptr;
  if (FAILED(c.GetXlsPrinter(&printer))) return nullptr;
  return ComPtr<IXlsPrinter>(printer);
}

// Goes through the current cell; without a cell, or if the getter fails, the answer is null.
ComPtr<IXlsAttr> HandleAttr(CSheetcast& c) {
  const ComPtr<IXlsCell> cell = HandleCell(c);
  ComPtr<IXlsAttr> attr;
  if (!cell || FAILED(cell->get_Attr(attr.Put()))) return nullptr;
  return attr;
}

ComPtr<IDispatch> HandleCanvas(CSheetcast& c) {
  IDispatch* canvas = nullptr;
  if (FAILED(c.GetXlsCanvas(&canvas)) || !canvas) return nullptr;
  return ComPtr<IDispatch>(canvas);
}

ComPtr<IXlsPage> HandlePage(CSheetcast& c) {
  ComPtr<IXlsPage> page;
  if (FAILED(c.get_Page(page.Put()))) return nullptr;
  return page;
}

// The page comes first and its attributes second, and a failure of either step gives null.
ComPtr<IXlsPageAttr> HandlePageAttr(CSheetcast& c) {
  const ComPtr<IXlsPage> page = HandlePage(c);
  ComPtr<IXlsPageAttr> attr;
  if (!page || FAILED(page->get_Attr(attr.Put()))) return nullptr;
  return attr;
}

ComPtr<IXlsDrawing> HandleDrawing(CSheetcast& c) {
  const ComPtr<IXlsCell> cell = HandleCell(c);
  ComPtr<IXlsDrawing> drawing;
  if (!cell || FAILED(cell->get_Drawing(drawing.Put()))) return nullptr;
  return drawing;
}

}  // namespace cf::capi

using namespace cf::capi;
using cf::host::ControlTable;
using cf::host::PictureTable;

extern "C" {

// The handle is set to null before any work, so a host that ignores the return value does not keep
// a stale one. It is filled only after the control is set up and stored in the table.
int CellforgeCreate(void* window, CFHANDLE* handle) {
  if (!handle) return 0;
  *handle = nullptr;
  try {
    const cf::host::CApiServices services = cf::host::GetCApiServices();
    cf::ComPtr<CSheetcast> control = CSheetcast::Create(services.views, {}, services.excel);
    if (!control) return 0;
    // Object mode; the preview's window is made under the host's window
    // (there is no host window to take over as the control's own here).
    control->put_ObjectMode(0);
    control->put_Parent(static_cast<LONGLONG>(reinterpret_cast<intptr_t>(window)));
    *handle = reinterpret_cast<CFHANDLE>(ControlTable::Instance().Add(std::move(control)));
    return 1;
  } catch (...) {
    return 0;
  }
}

int CellforgeRelease(CFHANDLE h) {
  // Remove decides whether the handle was known, so a second release returns 0 and does not touch
  // the picture slot.
  if (!h || !ControlTable::Instance().Remove(HandleValue(h))) return 0;
  PictureTable::Instance().ClearSlot(HandleValue(h));
  return 1;
}

int CellforgeSetOnErrorProc(CFHANDLE h, CellforgeErrorProc proc, intptr_t user) {
  return Call<HandleSelf>(h, [&](CSheetcast& c) { return c.SetOnErrorProc(proc, user); });
}

int CellforgeSetOnProgressProc(CFHANDLE h, CellforgeProgressProc proc, intptr_t user) {
  return Call<HandleSelf>(h, [&](CSheetcast& c) { return c.SetOnProgressProc(proc, user); });
}

CFPICTURE CellforgeOlePicture(const void* bytes, size_t size) {
  cf::ComPtr<IUnknown> picture = cf::host::MakePicture(bytes, size);
  if (!picture) return nullptr;
  // The picture starts with one host reference and is put in no slot; the host gives it back with
  // CellforgeReleasePicture.
  return reinterpret_cast<CFPICTURE>(PictureTable::Instance().Add(std::move(picture), 1));
}

CFPICTURE CellforgeGetPicture(CFHANDLE h) {
  if (!Find(h)) return nullptr;
  // Only looks the slot up: no host reference is added, unlike the pictures from
  // CellforgeOlePicture.
  return reinterpret_cast<CFPICTURE>(PictureTable::Instance().SlotOf(HandleValue(h)));
}

void CellforgeReleasePicture(CFPICTURE picture) {
  if (picture) PictureTable::Instance().Release(reinterpret_cast<uintptr_t>(picture));
}

int32_t VariantClear(CFVARIANT* value) {
  if (!value) return E_INVALIDARG;
  // The cast selects the overload for VARIANT; without it this function would call itself.
  return ::VariantClear(reinterpret_cast<VARIANT*>(value));
}

}  // extern "C"
