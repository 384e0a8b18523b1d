// A host's picture object, as a script hands one to the canvas: a dispatch
// object that answers IPicture with the picture it holds (none: a dispatch
// object that leads to no picture).
#pragma once

#include <span>
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/gdi/ole_picture.h"
#include "tests/support/test_support.h"

namespace cf::test {

class PictureObject : public RefCounted<IDispatch> {
 public:
  explicit PictureObject(ComPtr<gdi::IPicture> picture) : m_picture(std::move(picture)) {}
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const char16_t* const*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  // The picture's own interface, with a reference of its own.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out && iid == gdi::IPicture::kIid && m_picture) return m_picture->QueryInterface(iid, out);
    return RefCounted<IDispatch>::QueryInterface(iid, out);
  }

 private:
  ComPtr<gdi::IPicture> m_picture;
};

// A picture of one colour, width x height pixels.
inline ComPtr<gdi::IPicture> SolidPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  const std::string png = SolidPng(width, height, r, g, b);
  return gdi::LoadPicture(std::span(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
}

}  // namespace cf::test
