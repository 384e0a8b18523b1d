// The attribute object (IXlsAttr): the format of every cell of the
// engine's current reference, one part per member (number format, font,
// borders, fill, alignment, wrapping, shrinking, merging, a box), each
// passed to the engine and reported through the control's error path.
//
// Number formats may be written with Japanese colour words and "G/標準";
// they are translated into the format language first, only where the
// format language reads them: colour words inside a bracketed section,
// "G/標準" outside quoted text. Literal text of the format (quoted, after a
// backslash, after "_" or "*") is left as it was written.
#pragma once

#include <string>
#include <string_view>

#include "host/automation_interfaces.h"
#include "host/control_part.h"

namespace cf::host {
extern const DispatchInterface kXlsAttrInterface;

// The colour a border gets when the caller names none.
constexpr LONG kAutomaticColor = static_cast<LONG>(0x80000000u);

// A number format with its Japanese words in the format language.
std::u16string TranslateFormatWords(std::u16string_view format);
}  // namespace cf::host

class CXlsAttr final : public cf::host::ControlPart<IXlsAttr, cf::host::kXlsAttrInterface> {
 public:
  static cf::ComPtr<CXlsAttr> Create(ISheetcast* owner);

  HRESULT put_Format(BSTR format) override;
  HRESULT put_FontName(BSTR name) override;
  HRESULT put_FontPoint(double points) override;
  HRESULT put_FontColor(LONG color) override;
  HRESULT put_FontStyle(LONG style) override;
  HRESULT put_FontULine(LONG underline) override;
  HRESULT LineTop(LONG borderStyle, VARIANT color) override;
  HRESULT LineBottom(LONG borderStyle, VARIANT color) override;
  HRESULT LineLeft(LONG borderStyle, VARIANT color) override;
  HRESULT LineRight(LONG borderStyle, VARIANT color) override;
  HRESULT LineLeftUp(LONG borderStyle, VARIANT color) override;
  HRESULT LineRightUp(LONG borderStyle, VARIANT color) override;
  HRESULT put_Pattern(LONG pattern) override;
  HRESULT put_ForeColor(LONG color) override;
  HRESULT put_BackColor(LONG color) override;
  HRESULT put_PosHorz(LONG position) override;
  HRESULT put_PosVert(LONG position) override;
  HRESULT put_PosTurn(LONG turn) override;
  HRESULT put_OverReturn(VARIANT_BOOL wrap) override;
  HRESULT put_Fit(VARIANT_BOOL shrink) override;
  HRESULT put_Joint(VARIANT_BOOL merge) override;
  HRESULT Box(VARIANT borderStyle, VARIANT boxType, VARIANT color) override;

 private:
  explicit CXlsAttr(ISheetcast* owner) : ControlPart(owner) {}
  // One border side with its optional colour.
  HRESULT Line(HRESULT (IXlsObject::*put)(INT, INT), LONG borderStyle, const VARIANT& color);
};
