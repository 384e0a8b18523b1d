// The flat picture buttons of the preview's toolbar. A button's look is one
// strip of four pictures stacked top to bottom (normal, hot, pushed,
// disabled); it follows the pointer itself and tells its owner of a click
// with its control id, synchronously: the picture after a click that
// opened a modal window is drawn once that window has closed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "render/ui/dialog_logic.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _GtkWidget GtkWidget;

namespace cf::render::ui {

// What a button's strip shows.
enum class ButtonGlyph { kNone, kFloppy, kPrinter, kNextTriangle, kZoomIn, kZoomOut, kGroove, kFolder };

// Draws a strip of four pictures of width x height / 4 with the label and
// glyph; null for a strip narrower than four pictures.
cairo_surface_t* MakeButtonStrip(int32_t width, int32_t height, std::u16string_view label, ButtonGlyph glyph);

class CButton {
 public:
  using Command = std::function<void(int32_t id)>;
  CButton() = default;
  ~CButton();
  CButton(const CButton&) = delete;
  CButton& operator=(const CButton&) = delete;

  // Makes the button at (x, y) of a GtkFixed with the strip (owned from
  // now on) and the control id. False, with nothing made, for a strip
  // narrower than four pictures, or without a display.
  bool Create(int32_t x, int32_t y, cairo_surface_t* strip, GtkWidget* fixed, int32_t id, Command command);
  // (W, H / 4).
  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height / 4; }
  void Enable(bool enable);
  bool IsEnabled() const { return m_logic.IsEnabled(); }
  void Show(bool show);
  void Move(int32_t x, int32_t y);
  // Shows picture `state` now.
  void Draw(int32_t state);
  // Both edges of the client rectangle count as inside.
  bool HitTest(int32_t x, int32_t y) const { return x >= 0 && x <= m_width && y >= 0 && y <= m_height / 4; }
  int32_t Id() const { return m_id; }
  int32_t Shown() const { return m_shown; }
  GtkWidget* Widget() const { return m_widget; }
  const ButtonLogic& Logic() const { return m_logic; }

  // ---- The pointer, as the window's events (and tests) report it
  void PointerMoved(int32_t x, int32_t y);
  void PointerLeft();
  void Pressed();
  void Released(int32_t x, int32_t y);
  void CaptureLost(bool toNone);
  // The picture a paint shows and its drawing into a cairo context.
  void Paint(void* cairo);

 private:
  void Apply(const ButtonEffects& effects, bool inside);
  bool PointerInside() const;

  GtkWidget* m_widget = nullptr;
  GtkWidget* m_fixed = nullptr;
  cairo_surface_t* m_strip = nullptr;
  int32_t m_width = 0, m_height = 0;
  int32_t m_id = 0;
  int32_t m_shown = kPictureNormal;
  Command m_command;
  ButtonLogic m_logic;
};

}  // namespace cf::render::ui
