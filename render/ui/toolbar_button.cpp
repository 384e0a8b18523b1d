// Toolbar picture buttons over GTK, their strips drawn at run time.
#include "render/ui/toolbar_button.h"

#include <cairo.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include "platform/ui/ui_display.h"
#include "platform/win/text.h"

namespace cf::render::ui {
namespace {

// The dialog's face colour and the frame's light and shadow.
void SetRgb(cairo_t* cr, int r, int g, int b) { cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0); }

// Light falls from the top left: a raised frame is white on the top and left and grey on the
// bottom and right, and a sunken one swaps the two. The half-pixel offsets centre the one-wide
// line on a pixel, so it stays sharp; with w = 24 the right edge runs at 23.5 and fills column 23.
void Frame(cairo_t* cr, double w, double h, bool raised) {
  cairo_set_line_width(cr, 1);
  raised ? SetRgb(cr, 255, 255, 255) : SetRgb(cr, 128, 128, 128);
  cairo_move_to(cr, 0.5, h - 0.5);
  cairo_line_to(cr, 0.5, 0.5);
  cairo_line_to(cr, w - 0.5, 0.5);
  cairo_stroke(cr);
  raised ? SetRgb(cr, 128, 128, 128) : SetRgb(cr, 255, 255, 255);
  cairo_move_to(cr, w - 0.5, 0.5);
  cairo_line_to(cr, w - 0.5, h - 0.5);
  cairo_line_to(cr, 0.5, h - 0.5);
  cairo_stroke(cr);
}

// Every coordinate comes from h alone, so a glyph keeps to the square at the picture's left end,
// however wide the button is. It draws in the colour the caller has set.
void Glyph(cairo_t* cr, ButtonGlyph glyph, double h) {
  const double c = h / 2;
  cairo_set_line_width(cr, 1.5);
  switch (glyph) {
    case ButtonGlyph::kFloppy:
      cairo_rectangle(cr, 3, 3, h - 6, h - 6);
      cairo_stroke(cr);
      cairo_rectangle(cr, 6, 3, h - 12, 5);
      cairo_fill(cr);
      break;
    case ButtonGlyph::kPrinter:
      cairo_rectangle(cr, 2, c - 2, h - 4, 7);
      cairo_stroke(cr);
      cairo_rectangle(cr, 5, 3, h - 10, c - 5);
      cairo_stroke(cr);
      break;
    case ButtonGlyph::kFolder:
      cairo_move_to(cr, 2, 5);
      cairo_line_to(cr, 7, 5);
      cairo_line_to(cr, 9, 7);
      cairo_line_to(cr, h - 3, 7);
      cairo_line_to(cr, h - 3, h - 4);
      cairo_line_to(cr, 2, h - 4);
      cairo_close_path(cr);
      cairo_stroke(cr);
      break;
    case ButtonGlyph::kZoomIn:
    case ButtonGlyph::kZoomOut:
      // With h = 20, c is 10: the lens is centred at (9, 9) with radius 5, the handle runs from
      // (13, 13) to (17, 17), and the bar from x = 6 to 12. The upright stroke is all that tells
      // zoom in from zoom out.
      cairo_arc(cr, c - 1, c - 1, c - 5, 0, 6.2832);
      cairo_stroke(cr);
      cairo_move_to(cr, c + 3, c + 3);
      cairo_line_to(cr, h - 3, h - 3);
      cairo_stroke(cr);
      cairo_move_to(cr, c - 4, c - 1);
      cairo_line_to(cr, c + 2, c - 1);
      if (glyph == ButtonGlyph::kZoomIn) {
        cairo_move_to(cr, c - 1, c - 4);
        cairo_line_to(cr, c - 1, c + 2);
      }
      cairo_stroke(cr);
      break;
    // The next triangle is not drawn here because its place depends on the strip's width, which
    // only MakeButtonStrip knows.
    default:
      break;
  }
}

gboolean DrawButton(GtkWidget*, cairo_t* cr, gpointer button) {
  static_cast<CButton*>(button)->Paint(cr);
  return TRUE;
}
gboolean MotionButton(GtkWidget*, GdkEventMotion* e, gpointer button) {
  static_cast<CButton*>(button)->PointerMoved(static_cast<int32_t>(e->x), static_cast<int32_t>(e->y));
  return TRUE;
}
// Entering counts as a move, so the picture can change before the first motion event arrives.
gboolean EnterButton(GtkWidget*, GdkEventCrossing* e, gpointer button) {
  static_cast<CButton*>(button)->PointerMoved(static_cast<int32_t>(e->x), static_cast<int32_t>(e->y));
  return TRUE;
}
gboolean LeaveButton(GtkWidget*, GdkEventCrossing* e, gpointer button) {
  // While the button is held GTK keeps sending the pointer here; a plain
  // leave is a move outside.
  if (e->mode == GDK_CROSSING_NORMAL) static_cast<CButton*>(button)->PointerLeft();
  return TRUE;
}
// GTK reports a double click as an extra event after the ordinary second press; the type test
// drops it, so one physical press gives one Pressed call.
gboolean PressButton(GtkWidget*, GdkEventButton* e, gpointer button) {
  if (e->button == 1 && e->type == GDK_BUTTON_PRESS) static_cast<CButton*>(button)->Pressed();
  return TRUE;
}
gboolean ReleaseButton(GtkWidget*, GdkEventButton* e, gpointer button) {
  if (e->button == 1) static_cast<CButton*>(button)->Released(static_cast<int32_t>(e->x), static_cast<int32_t>(e->y));
  return TRUE;
}
// A null grab window means that no window of this application took the grab over.
gboolean GrabBroken(GtkWidget*, GdkEventGrabBroken* e, gpointer button) {
  static_cast<CButton*>(button)->CaptureLost(e->grab_window == nullptr);
  return FALSE;
}

}  // namespace

// The caller owns the surface returned, and Create takes it over. Picture s starts at row s * h,
// the layout Paint relies on: a height of 80 gives pictures at rows 0, 20, 40 and 60.
cairo_surface_t* MakeButtonStrip(int32_t width, int32_t height, std::u16string_view label, ButtonGlyph glyph) {
  if (!ValidButtonStrip(width, height)) return nullptr;
  const int32_t h = height / 4;
  cairo_surface_t* strip = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(strip);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("IPAGothic 9px");
  pango_layout_set_font_description(layout, font);
  // The layout keeps its own copy of the description, so this one can go at once.
  pango_font_description_free(font);
  const std::string text = U8(label);
  pango_layout_set_text(layout, text.c_str(), -1);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  for (int32_t state = 0; state < 4; ++state) {
    cairo_save(cr);
    // Each picture is drawn as if it began at row 0, and the clip keeps a label too big for it
    // from running into its neighbour.
    cairo_translate(cr, 0, state * h);
    cairo_rectangle(cr, 0, 0, width, h);
    cairo_clip(cr);
    SetRgb(cr, 236, 233, 216);
    cairo_paint(cr);
    const double shift = state == kPicturePushed ? 1 : 0;
    // A groove is a separator: all four pictures are alike, with no label or frame. For width 8,
    // column 3 is dark and column 4 light.
    if (glyph == ButtonGlyph::kGroove) {
      SetRgb(cr, 128, 128, 128);
      cairo_rectangle(cr, width / 2 - 1, 2, 1, h - 4);
      cairo_fill(cr);
      SetRgb(cr, 255, 255, 255);
      cairo_rectangle(cr, width / 2, 2, 1, h - 4);
      cairo_fill(cr);
    } else {
      state == kPictureDisabled ? SetRgb(cr, 160, 160, 160) : SetRgb(cr, 0, 0, 0);
      cairo_save(cr);
      cairo_translate(cr, shift, shift);
      const bool hasGlyph = glyph != ButtonGlyph::kNone && glyph != ButtonGlyph::kNextTriangle;
      Glyph(cr, glyph, h);
      // Beside a glyph the label starts where the glyph's square ends, otherwise it is centred.
      // With h = 20 and width 60, that is x = 20 with a glyph, or 15 for a 30-pixel label without
      // one.
      double textX = hasGlyph && width > h ? h : (width - tw) / 2.0;
      if (glyph == ButtonGlyph::kNextTriangle) {
        textX = 3;
        cairo_move_to(cr, width - 10, h / 2.0 - 4);
        cairo_line_to(cr, width - 4, h / 2.0);
        cairo_line_to(cr, width - 10, h / 2.0 + 4);
        cairo_close_path(cr);
        cairo_fill(cr);
      }
      // A button no wider than it is high has room for the glyph only, so its label is left out.
      if (!text.empty() && (width > h || !hasGlyph)) {
        cairo_move_to(cr, textX, (h - th) / 2.0);
        pango_cairo_show_layout(cr, layout);
      }
      // This undoes the pushed picture's one-pixel shift before the frame is drawn: the contents
      // move, the frame does not.
      cairo_restore(cr);
      if (state == kPictureHot) Frame(cr, width, h, true);
      if (state == kPicturePushed) Frame(cr, width, h, false);
    }
    cairo_restore(cr);
  }
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_flush(strip);
  return strip;
}

// The handlers go first, so that destroying the widget cannot call back into a button half gone.
// The reference taken in Create keeps m_widget valid here even if its parent was destroyed
// earlier.
CButton::~CButton() {
  if (m_widget) {
    g_signal_handlers_disconnect_by_data(m_widget, this);
    gtk_widget_destroy(m_widget);
    g_object_unref(m_widget);
  }
  if (m_strip) cairo_surface_destroy(m_strip);
}

// The strip belongs to the button from the call on, even when it fails: a refused strip is
// destroyed here, and the caller must not use it again.
bool CButton::Create(int32_t x, int32_t y, cairo_surface_t* strip, GtkWidget* fixed, int32_t id, Command command) {
  if (!strip) return false;
  const int32_t w = cairo_image_surface_get_width(strip), h = cairo_image_surface_get_height(strip);
  if (!ValidButtonStrip(w, h) || !cf::ui::OpenDisplay() || !GTK_IS_FIXED(fixed)) {
    cairo_surface_destroy(strip);
    return false;
  }
  m_strip = strip;
  m_width = w;
  m_height = h;
  m_id = id;
  m_command = std::move(command);
  m_fixed = fixed;
  m_widget = gtk_drawing_area_new();
  // This turns the new widget's floating reference into the button's own; the container then adds
  // another.
  g_object_ref_sink(m_widget);
  gtk_widget_set_size_request(m_widget, w, h / 4);
  // A drawing area does not ask for these events by itself; without the mask the pointer handlers
  // below would stay silent.
  gtk_widget_add_events(m_widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                      GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  // The handlers hold this object's plain address, so the button must stay where it is until its
  // destructor disconnects them.
  g_signal_connect(m_widget, "draw", G_CALLBACK(DrawButton), this);
  g_signal_connect(m_widget, "motion-notify-event", G_CALLBACK(MotionButton), this);
  g_signal_connect(m_widget, "enter-notify-event", G_CALLBACK(EnterButton), this);
  g_signal_connect(m_widget, "leave-notify-event", G_CALLBACK(LeaveButton), this);
  g_signal_connect(m_widget, "button-press-event", G_CALLBACK(PressButton), this);
  g_signal_connect(m_widget, "button-release-event", G_CALLBACK(ReleaseButton), this);
  g_signal_connect(m_widget, "grab-broken-event", G_CALLBACK(GrabBroken), this);
  gtk_fixed_put(GTK_FIXED(fixed), m_widget, x, y);
  gtk_widget_show(m_widget);
  return true;
}

// The logic chooses the picture, and m_shown takes it even before there is a widget.
void CButton::Enable(bool enable) {
  m_logic.Enable(enable);
  m_shown = m_logic.PaintPicture();
  if (m_widget) gtk_widget_queue_draw(m_widget);
}

void CButton::Show(bool show) {
  if (m_widget) gtk_widget_set_visible(m_widget, show);
}

void CButton::Move(int32_t x, int32_t y) {
  if (m_widget && m_fixed) gtk_fixed_move(GTK_FIXED(m_fixed), m_widget, x, y);
}

// An index outside the strip's four pictures is ignored. The repaint is only queued, so of several
// calls before GTK next draws, the last one shows.
void CButton::Draw(int32_t state) {
  if (state < 0 || state > 3) return;
  m_shown = state;
  if (m_widget) gtk_widget_queue_draw(m_widget);
}

void CButton::Paint(void* cairo) {
  if (!m_strip) return;
  auto* cr = static_cast<cairo_t*>(cairo);
  // A plain copy of one picture of the strip.
  cairo_set_source_surface(cr, m_strip, 0, -static_cast<double>(m_shown) * (m_height / 4));
  // The source is shifted up and one picture's height filled: for a strip 80 high, picture 2
  // brings rows 40 to 59 to the top.
  cairo_rectangle(cr, 0, 0, m_width, m_height / 4);
  cairo_fill(cr);
}

// Asks the display where the pointer is now instead of relying on the last event, which may be
// long past after a modal window. A widget not yet realised has no window and counts as outside.
bool CButton::PointerInside() const {
  if (!m_widget) return false;
  GdkWindow* window = gtk_widget_get_window(m_widget);
  if (!window) return false;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
  int x = 0, y = 0;
  gdk_window_get_device_position(window, pointer, &x, &y, nullptr);
  return HitTest(x, y);
}

// All pointer handlers end here with what the logic decided. A negative draw leaves the picture
// alone, and a new picture is queued before the command runs. The command must leave this button
// alive, since its members are read afterwards.
void CButton::Apply(const ButtonEffects& e, bool) {
  if (e.draw >= 0) Draw(e.draw);
  if (e.click && m_command) {
    m_command(m_id);
    // The command ran to its end (a modal window it opened has closed).
    if (m_widget) Draw(PointerInside() ? kPictureHot : kPictureNormal);
  }
}

void CButton::PointerMoved(int32_t x, int32_t y) {
  const bool inside = HitTest(x, y);
  Apply(m_logic.MouseMove(inside), inside);
}

void CButton::PointerLeft() { Apply(m_logic.MouseMove(false), false); }

void CButton::Pressed() { Apply(m_logic.ButtonDown(), true); }

// GTK keeps a held button's events on the widget where the press began, so the release may lie
// outside it; the hit test tells the logic which.
void CButton::Released(int32_t x, int32_t y) {
  const bool inside = HitTest(x, y);
  Apply(m_logic.ButtonUp(inside), inside);
}

void CButton::CaptureLost(bool toNone) { Apply(m_logic.CaptureLost(toNone), false); }

}  // namespace cf::render::ui
