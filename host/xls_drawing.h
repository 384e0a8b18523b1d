// The drawing object (IXlsDrawing): the host sets line, fill, font and text
// properties one by one, then adds a picture, a line or connector, a
// preset shape or a text box on the engine's current reference. The
// properties live in one shape record in the ready-to-write form the
// drawing builders take (RRGGBB colours, EMU widths, hundredths of a point,
// DrawingML names) and stay there across Adds until Init resets them.
// Lengths handed to an Add are in the control's scale mode and reach the
// engine in pixels.
#pragma once

#include <optional>

#include "host/automation_interfaces.h"
#include "host/control_part.h"
#include "model/drawing/shape_record.h"

namespace cf::host {
extern const DispatchInterface kXlsDrawingInterface;

// The largest pixel value an Add passes on; beyond it a length is refused.
constexpr double kMostDrawingPixels = 1e7;

// A length of the scale mode (1 twips, 2 points, 3 pixels, 5 inches,
// 6 millimetres, 7 centimetres; any other mode counts in pixels) in whole
// pixels at 96 per inch, cut toward zero; exactly -1 (not given) stays -1.
// Nothing for a length above kMostDrawingPixels pixels or not a number.
std::optional<INT> DrawingPixels(double length, LONG scaleMode);
}  // namespace cf::host

class CXlsDrawing final : public cf::host::ControlPart<IXlsDrawing, cf::host::kXlsDrawingInterface> {
 public:
  static cf::ComPtr<CXlsDrawing> Create(ISheetcast* owner);

  HRESULT put_LineColor(LONG color) override;
  HRESULT put_LineWeight(double points) override;
  HRESULT put_LineStyle(LONG style) override;
  HRESULT put_ArrowTypeS(LONG arrow) override;
  HRESULT put_ArrowTypeE(LONG arrow) override;
  HRESULT put_FillColor(LONG color) override;
  HRESULT put_FontName(BSTR name) override;
  HRESULT put_FontPoint(double points) override;
  HRESULT put_FontColor(LONG color) override;
  HRESULT put_FontStyle(LONG style) override;
  HRESULT put_FontULine(LONG underline) override;
  HRESULT put_TextAnchor(LONG anchor) override;
  HRESULT put_TextVertical(LONG direction) override;
  HRESULT put_TextAlign(LONG align) override;
  HRESULT Init() override;
  HRESULT AddImage(BSTR fileName, VARIANT sxoff, VARIANT syoff, VARIANT exoff, VARIANT eyoff, VARIANT width,
                   VARIANT height) override;
  HRESULT AddLine(LONG lineType, VARIANT sxoff, VARIANT syoff, VARIANT exoff, VARIANT eyoff, VARIANT width,
                  VARIANT height) override;
  HRESULT AddShape(LONG shapeType, VARIANT sxoff, VARIANT syoff, VARIANT exoff, VARIANT eyoff, VARIANT width,
                   VARIANT height) override;
  HRESULT AddTextBox(LONG shapeType, BSTR text, VARIANT sxoff, VARIANT syoff, VARIANT exoff, VARIANT eyoff,
                     VARIANT width, VARIANT height) override;

  // The properties as the next Add hands them to the engine.
  const ShapeRecord& Record() const { return m_record; }

 private:
  explicit CXlsDrawing(ISheetcast* owner);
  void Reset();
  // The six lengths of an Add in pixels (-1 where not given), in the
  // control's scale mode of the moment; false for a length too large.
  bool Pixels(const VARIANT* const (&lengths)[6], INT (&pixels)[6]);
  // A line or a shape of a type.
  using ShapeAdd = HRESULT (IXlsObject::*)(INT, INT, INT, INT, INT, INT, INT, ShapeRecord*);
  HRESULT AddOfType(ShapeAdd add, LONG type, const VARIANT* const (&lengths)[6]);

  ShapeRecord m_record;
  LONG m_scaleMode = 6;  // millimetres until the first Add asks the control
};
