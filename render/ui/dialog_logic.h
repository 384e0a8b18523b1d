// The preview, print and progress dialogs' rules, apart from any screen:
// the toolbar's layout, which controls are enabled, the page field and the
// zoom box, the printer menu, the print dialog's choice and the progress
// dialog's state. The windows show what these decide and report what the
// user did; the tests drive them through the same calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace cf::render::ui {

// Control ids of the preview dialog.
enum PreviewControl : int32_t {
  kIdOk = 1,
  kIdCancel = 2,
  kIdNextPage = 204,
  kIdPrevPage = 206,
  kIdZoomIn = 207,
  kIdZoomOut = 209,
  kIdPrint = 210,
  kIdZoomBox = 212,
  kIdSeparatorZoom = 215,
  kIdSeparatorClose = 216,
  kIdSeparatorPrint = 218,
  kIdPageField = 221,
  kIdSave = 224,
  kIdClose = 231,
  kIdPrinterSettings = 5000,
  kIdPrintDialog = 5001,
  kIdFirstPrinter = 5010,
};
inline constexpr int32_t kMaxMenuPrinters = 30;
inline constexpr int32_t kMinZoom = 20;
inline constexpr int32_t kMaxZoom = 600;
inline constexpr int32_t kSelectAll = -1;
inline constexpr int32_t kCaretAtSlash = -2;

// The leading decimal number of a text as the C library reads it (spaces,
// a sign, digits; 0 when there is none), kept within 32 bits.
int32_t LeadingNumber(std::u16string_view text);
bool HasLeadingNumber(std::u16string_view text);

// ---- The toolbar

// Which buttons the view's settings hide.
struct ToolbarHides {
  bool save = false, print = false, prev = false, next = false, zoom = false, close = false;
};
// Widths in pixels of the items.
struct ToolbarWidths {
  int32_t button = 72, zoomButton = 21, separator = 12, pageField = 78, zoomBox = 114;
};
struct ToolbarItem {
  int32_t id;
  int32_t x;
  int32_t width;
  bool shown;
};
// Left to right from x = 0, 4 pixels after each item shown; hidden items
// keep the place they would take without growing x.
std::vector<ToolbarItem> LayOutToolbar(const ToolbarHides& hides, const ToolbarWidths& widths = {});

// ---- The preview dialog

// What the dialog asks of the view.
class IPreviewDialogView {
 public:
  virtual ~IPreviewDialogView() = default;
  virtual void SetPage(int32_t page) = 0;
  virtual int32_t GetPage() = 0;
  virtual int32_t GetAllPage() = 0;
  virtual void SetZoom(int32_t zoom) = 0;
  virtual int32_t GetZoomPercent() = 0;
  virtual std::u16string GetSheetName() = 0;
  virtual std::u16string GetPaperText() = 0;
};

// What the dialog shows: the windows put it on the screen.
class IPreviewDialogControls {
 public:
  virtual ~IPreviewDialogControls() = default;
  virtual void EnableControl(int32_t id, bool enable) = 0;
  // Sets a field's text (the page field or the zoom box); the window must
  // not report the change back as typing.
  virtual void SetControlText(int32_t id, std::u16string_view text) = 0;
  virtual void FocusControl(int32_t id) = 0;
  // The caret at `position` with an empty selection; kSelectAll selects
  // the text, kCaretAtSlash puts the caret before the text's first "/" (at
  // its end when there is none).
  virtual void SetCaret(int32_t id, int32_t position) = 0;
  virtual void SetStatusText(int32_t part, std::u16string_view text) = 0;
};

// Entries of the zoom box, in order.
inline constexpr const char16_t* kZoomBoxEntries[] = {u"全体の表示", u"横に合わせる", u"縦に合わせる", u"50%",
                                                      u"100%",       u"200%",         u"300%",         u"600%"};
inline constexpr int32_t kZoomBoxValues[] = {-1, -2, -3, 50, 100, 200, 300, 600};

class PreviewDialogLogic {
 public:
  PreviewDialogLogic(IPreviewDialogView& view, IPreviewDialogControls& controls, const ToolbarHides& hides)
      : m_view(view), m_controls(controls), m_hides(hides) {}

  // The dialog's start: the zoom it was given, then the page count and the
  // page; with no pages the page and zoom controls are disabled.
  void Start(int32_t zoom, int32_t page, bool saveEnabled, bool printEnabled);

  void ShowPage(int32_t page);
  void ApplyZoom(int32_t zoom);
  void NextPage();
  void PrevPage();
  // Zoom in (kIdZoomIn) or out by 10 from the view's shown percent.
  void ZoomStep(int32_t id);
  // The user typed into the page field or the zoom box: its whole text.
  void PageFieldChanged(std::u16string_view text);
  void ZoomBoxEdited(std::u16string_view text);
  // An entry of the zoom box was chosen (0 to 7).
  void ZoomBoxSelected(int32_t entry);
  // After the printer changed: the view's page again (at least 1) and its count.
  void PrinterChanged();
  void FieldFocused(int32_t id) { m_lastFocus = id; }

  int32_t Zoom() const { return m_zoom; }
  int32_t CurrentPage() const { return m_currentPage; }
  int32_t PageCount() const { return m_pageCount; }
  int32_t LastFocus() const { return m_lastFocus; }
  bool IsEnabled(int32_t id) const;

 private:
  void Enable(int32_t id, bool enable);
  void SetText(int32_t id, std::u16string_view text);

  IPreviewDialogView& m_view;
  IPreviewDialogControls& m_controls;
  ToolbarHides m_hides;
  int32_t m_zoom = 100;
  int32_t m_pageCount = 0;
  int32_t m_currentPage = 0;
  int32_t m_lastFocus = kIdPageField;
  // Controls disabled (ids); everything else is enabled.
  std::vector<int32_t> m_disabled;
  // Set while a field's text is being set: its change is ours, not typing.
  bool m_settingText = false;
};

// ---- The printer menu

struct MenuItem {
  int32_t id;  // 0 for a separator
  std::u16string text;
  bool checked = false;
};
// The print popup: the printer settings (when the control shows that
// button), printing, a separator, then the first 30 printers with the
// selected one ticked.
std::vector<MenuItem> BuildPrinterMenu(const std::vector<std::string>& printers, int32_t selected,
                                       bool withSettings);
// The first printer of the list whose name equals `name` ignoring case; -1.
int32_t FindPrinterIndex(const std::vector<std::string>& printers, std::string_view name);

// ---- The print dialog

// The page choice's buttons.
enum PrintPages : int32_t { kPrintAll = 237, kPrintShown = 225, kPrintRanges = 228 };
inline constexpr int32_t kIdRangeField = 221;
inline constexpr int32_t kIdCopiesField = 233;
inline constexpr int32_t kIdPrinterName = 235;
inline constexpr int32_t kIdPrinterButton = 236;
inline constexpr int32_t kIdExcelBox = 241;

// The radio button the view's print type selects.
int32_t PrintPagesForType(int32_t printType);
// The page choice handed to the printout.
std::string PrintPageChoice(int32_t pages, int32_t shownPage, std::u16string_view rangeText);
// The copies typed: the leading number; 1 when the text begins with no digit.
int32_t PrintCopies(std::u16string_view copiesText);

// ---- The progress dialog

inline constexpr UINT kProgressMessage = 0x0400 + 16;
inline constexpr UINT kProgressMessageQuiet = 0x0400 + 6002;

// "%4d / %4d" of the count and the total.
std::u16string ProgressText(int32_t count, int32_t total);
// The bar's range and position: a total above 65535 does not fit the bar,
// so both are scaled into 0..65535.
struct ProgressBarValues {
  int32_t range = 0;
  int32_t position = 0;
};
ProgressBarValues ProgressBar(int32_t count, int32_t total);

// ---- The toolbar button

// The four pictures of a button's strip, top to bottom.
enum ButtonPicture : int32_t { kPictureNormal = 0, kPictureHot = 1, kPicturePushed = 2, kPictureDisabled = 3 };
// A strip of width x height holds four pictures of height / 4; narrower
// strips (fewer than four rows of pictures) are refused.
bool ValidButtonStrip(int32_t width, int32_t height);

// What the button does in answer to the pointer.
struct ButtonEffects {
  int32_t draw = -1;  // the picture to draw now, -1 none
  bool capture = false;
  bool release = false;
  bool click = false;
  // After a click: draw 1 when the pointer is still in, else 0 (the window
  // asks for the pointer once the command has been handled).
  bool redrawAfterClick = false;
};
class ButtonLogic {
 public:
  ButtonEffects MouseMove(bool inside);
  ButtonEffects ButtonDown();
  ButtonEffects ButtonUp(bool inside);
  // The capture went to another window (`toNone`: to no window at all).
  ButtonEffects CaptureLost(bool toNone);
  // The picture a paint shows.
  int32_t PaintPicture() const { return m_enabled ? kPictureNormal : kPictureDisabled; }
  void Enable(bool enable) { m_enabled = enable; }
  bool IsEnabled() const { return m_enabled; }
  bool IsHot() const { return m_hot; }
  bool IsPressed() const { return m_pressed; }

 private:
  bool m_hot = false;
  bool m_pressed = false;
  bool m_enabled = true;
};

}  // namespace cf::render::ui
