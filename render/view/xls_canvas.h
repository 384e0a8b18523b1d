// CXlsCanvas: the host's free drawing on a report page (IXlsCanvas, reached
// through the cell object's Canvas property). It puts nothing on a page
// itself: each drawing method turns its arguments, and the settings that
// earlier calls left for the ones left out, into one canvas record in
// 0.01 mm, which the view files under the engine's current cell. Every
// method reports its number through the owner's error path.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/dispatch_table.h"
#include "platform/com/variant.h"
#include "render/document/canvas_records.h"

class CXlsView;
class IViewOwner;

struct IXlsCanvas : IDispatch {
  static constexpr GUID kIid = {0xB1499B78, 0xB81B, 0x4C3A, {0xBA, 0x8E, 0x24, 0xE5, 0x6E, 0xEE, 0xD2, 0x69}};
  virtual HRESULT Draw(IDispatch* object, VARIANT x, VARIANT y, VARIANT width, VARIANT height, VARIANT bottom,
                       VARIANT repeatX, VARIANT repeatY) = 0;
  virtual HRESULT MoveTo(double x, double y, VARIANT arrow) = 0;
  virtual HRESULT LineTo(double x, double y, VARIANT style, VARIANT weight, VARIANT foreColor, VARIANT backColor,
                         VARIANT arrow) = 0;
  virtual HRESULT FillColor(VARIANT color, VARIANT translucence) = 0;
  virtual HRESULT FillPattern(VARIANT pattern, VARIANT foreColor, VARIANT backColor) = 0;
  virtual HRESULT FillTexture(VARIANT texture) = 0;
  virtual HRESULT FillGradation(VARIANT type, VARIANT color1, VARIANT color2) = 0;
  virtual HRESULT TextOut(double x, double y, BSTR text, VARIANT fontName, VARIANT fontPoint, VARIANT fontStyle,
                          VARIANT underline, VARIANT color) = 0;
  virtual HRESULT TextRect(double x, double y, double width, double height, VARIANT horizontal, VARIANT vertical,
                           VARIANT orientation, VARIANT fit) = 0;
  virtual HRESULT TextOut2(BSTR text, VARIANT fontName, VARIANT fontPoint, VARIANT fontStyle, VARIANT underline,
                           VARIANT color) = 0;
  virtual HRESULT Shape(double x, double y, double width, double height, VARIANT shapeType, VARIANT lineStyle,
                        VARIANT lineWeight, VARIANT lineForeColor, VARIANT lineBackColor, VARIANT angle,
                        VARIANT point) = 0;
  // Reached through the vtable only: a record is appended to the chain at
  // `chain` (kNoPosition: a new chain) of the page store, or read at
  // `position`, which moves on to the next record.
  virtual HRESULT WriteData(const cf::render::CanvasRecord& record, uint32_t* chain, cf::render::PageStore* store) = 0;
  virtual HRESULT ReadData(cf::render::CanvasRecord* record, uint32_t* position, cf::render::PageStore* store) = 0;
  // Every setting back to its first value.
  virtual HRESULT Initialize() = 0;
};

namespace cf::render {
extern const DispatchInterface kXlsCanvasInterface;

// The control's scale units (XLSX_SCALEMODE) to 0.01 mm: twips, points,
// inches, centimetres; millimetres and every other mode (pixels included)
// as millimetres. The result is cut toward zero and kept inside 32 bits.
int32_t ToHimetric(double value, int32_t scaleMode);
}  // namespace cf::render

class CXlsCanvas final : public cf::DispatchObject<IXlsCanvas, cf::render::kXlsCanvasInterface> {
 public:
  // A canvas drawing into the view (borrowed) for the owner (borrowed; null:
  // results are the plain numbers, the scale millimetres).
  static cf::ComPtr<CXlsCanvas> Create(CXlsView* view, IViewOwner* owner);
  // Cuts the canvas off from its view and owner (they go first).
  void Detach() {
    m_view = nullptr;
    m_owner = nullptr;
  }

  HRESULT Draw(IDispatch* object, VARIANT x, VARIANT y, VARIANT width, VARIANT height, VARIANT bottom,
               VARIANT repeatX, VARIANT repeatY) override;
  HRESULT MoveTo(double x, double y, VARIANT arrow) override;
  HRESULT LineTo(double x, double y, VARIANT style, VARIANT weight, VARIANT foreColor, VARIANT backColor,
                 VARIANT arrow) override;
  HRESULT FillColor(VARIANT color, VARIANT translucence) override;
  HRESULT FillPattern(VARIANT pattern, VARIANT foreColor, VARIANT backColor) override;
  HRESULT FillTexture(VARIANT texture) override;
  HRESULT FillGradation(VARIANT type, VARIANT color1, VARIANT color2) override;
  HRESULT TextOut(double x, double y, BSTR text, VARIANT fontName, VARIANT fontPoint, VARIANT fontStyle,
                  VARIANT underline, VARIANT color) override;
  HRESULT TextRect(double x, double y, double width, double height, VARIANT horizontal, VARIANT vertical,
                   VARIANT orientation, VARIANT fit) override;
  HRESULT TextOut2(BSTR text, VARIANT fontName, VARIANT fontPoint, VARIANT fontStyle, VARIANT underline,
                   VARIANT color) override;
  HRESULT Shape(double x, double y, double width, double height, VARIANT shapeType, VARIANT lineStyle,
                VARIANT lineWeight, VARIANT lineForeColor, VARIANT lineBackColor, VARIANT angle,
                VARIANT point) override;
  HRESULT WriteData(const cf::render::CanvasRecord& record, uint32_t* chain, cf::render::PageStore* store) override;
  HRESULT ReadData(cf::render::CanvasRecord* record, uint32_t* position, cf::render::PageStore* store) override;
  HRESULT Initialize() override;

 private:
  // The settings of one text method.
  struct FontSettings {
    std::u16string name;  // at most 32 units
    double point = 10.0;
    uint8_t style = 0;
    uint8_t underline = 0;
    uint32_t color = 0;
  };
  // What the methods use for the arguments left out.
  struct Settings {
    int32_t moveArrow = 0;
    int32_t lineArrow = 0, lineStyle = 1, lineWeight = 0;
    uint32_t lineFore = 0, lineBack = 0xFFFFFF;
    uint32_t fillColor = 0, translucence = 0;
    uint32_t pattern = 256, patternFore = 0, patternBack = 0xFFFFFF;
    uint32_t texture = 16384;
    uint32_t gradation = 48, gradation1 = 0, gradation2 = 0xFFFFFF;
    FontSettings textOut, textOut2;
    uint8_t horizontal = 20, vertical = 0;
    int32_t orientation = 0;
    uint8_t fit = 0;
    int32_t shapeType = 5, shapeLineStyle = 1, shapeLineWeight = 0;
    uint32_t shapeFore = 0, shapeBack = 0xFFFFFF;
    int32_t angle = 0, adjust = 0;
  };

  CXlsCanvas(CXlsView* view, IViewOwner* owner) : m_view(view), m_owner(owner) { Initialize(); }

  // The owner's scale mode now.
  int32_t ScaleMode();
  int32_t Himetric(double value) { return cf::render::ToHimetric(value, ScaleMode()); }
  // A weight kept in scale units x 1000, as EMU.
  int32_t WeightEmu(int32_t kept);
  // Reads the font arguments of a text method into its settings; the
  // reader's number, 0 when all were read.
  ULONG ReadFont(FontSettings& font, VARIANT& name, VARIANT& point, VARIANT& style, VARIANT& underline,
                 VARIANT& color);
  // The record's number from the view, through the owner's error path.
  HRESULT Put(cf::render::CanvasRecord record);
  HRESULT Report(ULONG number);

  CXlsView* m_view;
  IViewOwner* m_owner;
  Settings m_settings;
};
