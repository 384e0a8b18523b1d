// Device contexts: what a drawing or a layout is made for, and the drawing
// itself. A context knows its device's resolution and page geometry,
// answering GetDeviceCaps as the callers expect, and measures text in the
// fonts of its device. The screen's is a 96-dpi device without paper; a
// printer's takes its paper and orientation from the printer settings and
// draws into a PDF document once a document is started.
//
// Drawing rests on cairo: an image (the preview's pixels and the tests'),
// a PDF document of pages, a recording (what a metafile is here) and
// memory contexts over bitmaps. Coordinates are logical units mapped to
// device units by the window and viewport origins (the text mapping mode:
// device = logical - window origin + viewport origin). Image and recording
// surfaces draw shapes without antialiasing and cover pixels as the
// callers count them: a rectangle covers its left and top edges and stops
// before its right and bottom ones, a one-pixel line stops before its last
// point. Clip regions are kept in device units, as the callers' regions
// are, and re-applied whenever cairo's clip was reset.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gdi/devmode.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/printers.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace cf::gdi {

// GetDeviceCaps indexes.
inline constexpr int TECHNOLOGY = 2;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;
// TECHNOLOGY answers.
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_RASPRINTER = 2;
inline constexpr int DT_METAFILE = 5;

inline constexpr int MM_TEXT = 1;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;
inline constexpr int BLACKONWHITE = 1;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;
inline constexpr int kScreenDpi = 96;

// A finished recording: the drawing, and the box of the pixels it inks.
class Metafile {
 public:
  Metafile(cairo_surface_t* recording, const RECT& bounds, int32_t dpiX, int32_t dpiY);
  ~Metafile();
  Metafile(const Metafile&) = delete;
  Metafile& operator=(const Metafile&) = delete;
  // The device pixels the drawing inks, both edges inclusive: a drawing
  // of the one pixel (x, y) has the bounds (x, y, x, y); an empty drawing
  // (0, 0, -1, -1). The width is right - left + 1.
  const RECT& GetBounds() const { return m_bounds; }
  bool IsEmpty() const { return m_bounds.right < m_bounds.left; }
  int32_t DpiX() const { return m_dpiX; }
  int32_t DpiY() const { return m_dpiY; }
  cairo_surface_t* Surface() const { return m_recording; }

 private:
  cairo_surface_t* m_recording;
  RECT m_bounds;
  int32_t m_dpiX, m_dpiY;
};

class DeviceContext {
 public:
  // ---- Contexts

  // The screen.
  static std::unique_ptr<DeviceContext> CreateDisplay();
  // A printer with its settings: the settings' paper (by number among the
  // printer's papers, else their own width and length, else the printer's
  // first paper) in their orientation. Null when the printer is unknown.
  static std::unique_ptr<DeviceContext> CreatePrinter(const PrinterRegistry& printers, std::string_view name,
                                                      const DevMode& settings);
  // An image of width x height device pixels at a resolution, white. Text
  // is drawn without antialiasing unless smoothText is set. Null for a
  // size outside 1 to 32768.
  static std::unique_ptr<DeviceContext> CreateImage(int32_t width, int32_t height, int32_t dpiX = kScreenDpi,
                                                    int32_t dpiY = kScreenDpi, bool smoothText = false);
  // A recording at a resolution, without bounds: what a metafile is here.
  static std::unique_ptr<DeviceContext> CreateRecording(int32_t dpiX, int32_t dpiY);
  // A PDF document of pages of width x height device units at a resolution
  // (a printer without unprintable strips); drawing goes to the page begun
  // last. Null when the file cannot be made.
  static std::unique_ptr<DeviceContext> CreatePdf(const std::string& path, int32_t width, int32_t height,
                                                  int32_t dpiX, int32_t dpiY);
  // A memory context of this context's resolution, holding a one-pixel
  // bitmap until another one is selected into it.
  std::unique_ptr<DeviceContext> CreateCompatibleDC() const;
  virtual ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  int GetDeviceCaps(int index) const;
  bool IsPrinter() const { return m_printer; }
  const std::string& GetDeviceName() const { return m_name; }

  // ---- Documents (printer and PDF contexts): each answers > 0 on success
  // and <= 0 on failure, as the spooler calls do.

  // A printer's document goes into a PDF file of its paper. When the
  // printer's settings carry copies, each page comes out that many times
  // in a row.
  int StartDoc(const std::string& path);
  int StartPage();
  int EndPage();
  // Writes the document out; <= 0 when it could not be written.
  int EndDoc();
  int AbortDoc();

  // ---- Recordings

  // Ends a recording context's drawing and gives the finished recording;
  // the context draws nothing afterwards. Null for other contexts.
  std::shared_ptr<const Metafile> CloseRecording();
  // Replays a recording so that its bounds fill the rectangle.
  BOOL PlayMetafile(const Metafile& metafile, const RECT& rect);

  // ---- Pixels of image and memory contexts

  // The colour of a pixel at logical coordinates; CLR_INVALID outside.
  COLORREF GetPixel(LONG x, LONG y);
  COLORREF SetPixel(LONG x, LONG y, COLORREF color);
  // The image (for image contexts; a memory context's is its bitmap's).
  cairo_surface_t* Surface();
  bool WritePng(const std::string& path);
  // The image as PNG bytes; false for contexts without one.
  bool EncodePng(std::vector<uint8_t>& out);

  // ---- Pictures

  // Draws the source rectangle (pixels) of an image (a cairo image surface,
  // its alpha kept) stretched over the destination; a negative width or
  // height mirrors it. Halftone stretching smooths it.
  BOOL DrawImage(LONG x, LONG y, LONG width, LONG height, cairo_surface_t* image, double sx, double sy, double sw,
                 double sh);

  // ---- State

  // Saves the drawing state (objects, colours, modes, origins, clip);
  // returns the new save level, 0 on failure.
  int SaveDC();
  // Goes back to a saved state: a positive level, or -n for the n-th last.
  BOOL RestoreDC(int saved);
  int SetMapMode(int mode);
  int GetMapMode() const { return m_state.mapMode; }
  int SetBkMode(int mode) { return std::exchange(m_state.bkMode, mode); }
  int SetPolyFillMode(int mode) { return std::exchange(m_state.polyFillMode, mode); }
  int SetStretchBltMode(int mode) { return std::exchange(m_state.stretchMode, mode); }
  int GetBkMode() const { return m_state.bkMode; }
  int GetPolyFillMode() const { return m_state.polyFillMode; }
  int GetStretchBltMode() const { return m_state.stretchMode; }
  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const { return m_state.textColor; }
  COLORREF SetBkColor(COLORREF color) { return std::exchange(m_state.bkColor, color); }
  COLORREF GetBkColor() const { return m_state.bkColor; }
  UINT SetTextAlign(UINT align) { return std::exchange(m_state.textAlign, align); }
  UINT GetTextAlign() const { return m_state.textAlign; }

  BOOL SetWindowOrgEx(LONG x, LONG y, POINT* old = nullptr);
  BOOL GetWindowOrgEx(POINT* out) const;
  BOOL SetViewportOrgEx(LONG x, LONG y, POINT* old = nullptr);
  BOOL GetViewportOrgEx(POINT* out) const;
  // The brush origin is in device units: pattern pixel (0, 0) lies there.
  BOOL SetBrushOrgEx(LONG x, LONG y, POINT* old = nullptr);
  BOOL GetBrushOrgEx(POINT* out) const;
  BOOL LPtoDP(POINT* points, int count) const;
  BOOL DPtoLP(POINT* points, int count) const;

  // Each returns the object selected before (null when none was); a null
  // font selects the context's default font again.
  HPEN SelectObject(const HPEN& pen);
  HBRUSH SelectObject(const HBRUSH& brush);
  HFONT SelectObject(const HFONT& font);
  // Memory contexts only: draws into the bitmap from now on.
  HBITMAP SelectObject(const HBITMAP& bitmap);
  // Makes a copy of the region the clip region; answers the region kind.
  int SelectObject(const HRGN& region) { return SelectClipRgn(region); }
  HGDIOBJ SelectObject(const HGDIOBJ& object);
  const HPEN& GetCurrentPen() const { return m_state.pen; }
  const HBRUSH& GetCurrentBrush() const { return m_state.brush; }
  const HFONT& GetCurrentFont() const { return m_state.font; }
  const HBITMAP& GetCurrentBitmap() const { return m_state.bitmap; }

  // ---- Clipping: regions are device units; the answers are region kinds.

  // A copy of the region becomes the clip region; null removes it.
  int SelectClipRgn(const HRGN& region);
  // RGN_AND intersects the clip region with the region, RGN_COPY replaces
  // it (a null region with RGN_COPY removes it).
  int ExtSelectClipRgn(const HRGN& region, int mode);
  // Intersects with a rectangle in logical units.
  int IntersectClipRect(LONG left, LONG top, LONG right, LONG bottom);
  // The smallest rectangle around the visible area, in logical units; the
  // whole device when there is no clip region.
  int GetClipBox(RECT* out) const;
  // 1 when a clip region is set, 0 when none is.
  int GetClipRgn() const { return m_state.clip.empty() ? 0 : 1; }
  BOOL RectVisible(const RECT& rect) const;

  // ---- Paths: between BeginPath and EndPath the figures drawn are
  // recorded (in device units) instead of drawn.
  BOOL BeginPath();
  BOOL EndPath();
  BOOL AbortPath();
  BOOL CloseFigure();
  // Fills the path with the brush (and the fill mode) and discards it.
  BOOL FillPath();
  // The path becomes the clip region (RGN_AND or RGN_COPY), and is discarded.
  BOOL SelectClipPath(int mode);

  // ---- Drawing

  // Fills the rectangle with the brush, right and bottom edges excluded;
  // one whose corners are the wrong way round is empty.
  int FillRect(const RECT& rect, const HBRUSH& brush);
  // Outlines with the pen, fills with the brush. With the null pen it
  // covers exactly what FillRect covers.
  BOOL Rectangle(LONG left, LONG top, LONG right, LONG bottom);
  BOOL Polygon(const POINT* points, int count);
  BOOL Polyline(const POINT* points, int count);
  BOOL MoveToEx(LONG x, LONG y, POINT* old = nullptr);
  BOOL LineTo(LONG x, LONG y);
  BOOL PatBlt(LONG x, LONG y, LONG width, LONG height, DWORD rop);
  // Copies (SRCCOPY) a rectangle of another context's pixels; the source
  // must be an image or memory context.
  BOOL BitBlt(LONG x, LONG y, LONG width, LONG height, DeviceContext* source, LONG sx, LONG sy, DWORD rop);
  BOOL StretchBlt(LONG x, LONG y, LONG width, LONG height, DeviceContext* source, LONG sx, LONG sy, LONG sw,
                  LONG sh, DWORD rop);
  // Draws a source rectangle of a DIB (rows counted from its bottom for a
  // bottom-up one) stretched into the destination; answers the rows drawn,
  // 0 on failure.
  int StretchDIBits(LONG x, LONG y, LONG width, LONG height, LONG sx, LONG sy, LONG sw, LONG sh, const DibView& dib,
                    UINT usage, DWORD rop);

  // ---- Text, in the selected font and the text colour; the reference
  // point is the character cell's top left unless the text alignment says
  // otherwise. Escapement turns the text about the reference point.
  BOOL TextOut(LONG x, LONG y, std::u16string_view text);
  // ETO_CLIPPED keeps the glyphs inside the rectangle, ETO_OPAQUE fills it
  // with the background colour first; advances from dx when given.
  BOOL ExtTextOut(LONG x, LONG y, UINT options, const RECT* rect, std::u16string_view text,
                  const INT* dx = nullptr);
  BOOL GetTextExtentPoint32(std::u16string_view text, SIZE* out) const;
  BOOL GetTextMetrics(TEXTMETRIC* out) const;

  // The width in device units of a text in a face (UTF-8 name) whose em is
  // `height` device units, as the whole-pixel advances of the device give it.
  int32_t MeasureTextWidth(std::string_view faceName, int32_t height, std::u16string_view text) const;

 private:
  enum class Kind { kNone, kImage, kMemory, kRecording, kPdf };

  // One part of the clip region, in device units; the region is the
  // intersection of its parts.
  struct ClipPart {
    bool isRect = true;
    RECT box;                                 // the rectangle, or the figures' bounding box
    std::vector<std::vector<POINT>> figures;  // a path's figures
    bool winding = false;
  };
  struct State {
    HPEN pen;
    HBRUSH brush;
    HFONT font;
    HBITMAP bitmap;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    int mapMode = MM_TEXT;
    UINT textAlign = TA_LEFT | TA_TOP;
    POINT windowOrg, viewportOrg, brushOrg, position;
    std::vector<ClipPart> clip;
  };

  DeviceContext();
  void InitSurface(cairo_surface_t* surface, Kind kind);
  void DropCairo();

  // cairo with the clip in force; null when the context draws nowhere.
  cairo_t* Cairo();
  bool Raster() const { return m_kind == Kind::kImage || m_kind == Kind::kMemory || m_kind == Kind::kRecording; }
  POINT ToDevice(LONG x, LONG y) const {
    return POINT{x - m_state.windowOrg.x + m_state.viewportOrg.x, y - m_state.windowOrg.y + m_state.viewportOrg.y};
  }
  POINT ToLogical(LONG x, LONG y) const {
    return POINT{x + m_state.windowOrg.x - m_state.viewportOrg.x, y + m_state.windowOrg.y - m_state.viewportOrg.y};
  }
  RECT DeviceBox() const;
  RECT ClipBoxDevice() const;
  bool ClipIsRects() const;
  void AddClip(ClipPart part, int mode);

  // Figures in device units, as paths for fills and clips.
  void AppendFigures(cairo_t* cr, const std::vector<std::vector<POINT>>& figures) const;
  // The brush as cairo's source; false for the null brush.
  bool SetBrushSource(cairo_t* cr, const Brush& brush);
  void FillFigures(const std::vector<std::vector<POINT>>& figures, const Brush& brush);
  void StrokeFigures(const std::vector<std::vector<POINT>>& figures, bool closed);
  // Solid pixel rectangles (device units), written straight into an image
  // when nothing but rectangles clips it.
  void FillSolidRects(const RECT* rects, size_t count, COLORREF color);
  void ThinLinePixels(POINT from, POINT to, std::vector<RECT>& runs, int& dotPhase, bool dotted) const;
  BOOL PaintSurface(cairo_surface_t* source, LONG x, LONG y, LONG width, LONG height, double sx, double sy,
                    double sw, double sh);
  // cairo's source and font, set only when they change: a page sets the
  // same colour and font thousands of times.
  void SolidSource(cairo_t* cr, COLORREF color);
  // Solid rectangles of one colour on a vector surface wait and go out as
  // one fill: a page of borders becomes a few fills instead of thousands.
  void FlushRects();
  void SourceChanged() { m_sourceKnown = false; }
  void UseFont(cairo_t* cr, cairo_font_face_t* face, double em, double angle);

  std::string m_name;
  bool m_printer = false;
  Kind m_kind = Kind::kNone;
  int32_t m_dpiX = kScreenDpi, m_dpiY = kScreenDpi;
  int32_t m_physicalWidth = 0, m_physicalHeight = 0;  // device units
  int32_t m_offsetX = 0, m_offsetY = 0;
  bool m_smoothText = false;

  cairo_surface_t* m_surface = nullptr;
  cairo_t* m_cr = nullptr;
  bool m_clipDirty = true;
  std::vector<RECT> m_pendingRects;  // device units, in m_pendingColour
  COLORREF m_pendingColour = 0;
  bool m_sourceKnown = false;
  COLORREF m_source = 0;
  cairo_font_face_t* m_fontFace = nullptr;
  double m_fontEm = 0, m_fontAngle = 0;
  bool m_pageOpen = false;
  bool m_docFailed = false;
  int32_t m_copies = 1;  // a printer's copies of each page, when its settings ask for them

  State m_state;
  std::vector<State> m_saved;

  bool m_inPath = false;
  bool m_pathDone = false;
  std::vector<std::vector<POINT>> m_path;  // device units
};

}  // namespace cf::gdi
