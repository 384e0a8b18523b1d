// The rules of the preview, print and progress dialogs.
#include "render/ui/dialog_logic.h"

#include <algorithm>
#include <cstdio>

#include "platform/win/text.h"

namespace cf::render::ui {

namespace {

// Turns user actions and view settings into control states, texts and drawing orders for the
// preview, print and progress windows. In the preview, typed text, button steps and list choices
// end in ShowPage or ApplyZoom, which limit the value, update the controls through Enable and
// SetText, and pass a changed value to the view. m_currentPage and m_zoom remember what the view
// was last given, so Start has to run before the other handlers. ButtonLogic likewise carries its
// hot and pressed flags from one pointer event to the next.
std::u16string Ascii(const char* text) {
  std::u16string out;
  for (const char* p = text; *p; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return out;
}

std::u16string Format(const char* format, int32_t a, int32_t b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<int>(a), static_cast<int>(b));
  return Ascii(text);
}

}  // namespace

int32_t LeadingNumber(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int64_t value = 0;
  // Capping at 2147483648, one above INT32_MAX, keeps a long run of digits from overflowing
  // int64_t and still lets -2147483648 come out exact. "12/30" stops at the slash and gives 12.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = std::min<int64_t>(value * 10 + (text[i] - u'0'), int64_t{INT32_MAX} + 1);
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Tells a typed 0 from no number at all, which LeadingNumber can't do since both give 0.
bool HasLeadingNumber(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
  return i < text.size() && text[i] >= u'0' && text[i] <= u'9';
}

// ---- The toolbar

std::vector<ToolbarItem> LayOutToolbar(const ToolbarHides& hides, const ToolbarWidths& w) {
  std::vector<ToolbarItem> items;
  int32_t x = 0;
  bool separatorDue = false;
  // Only a shown item moves x on. With default widths and nothing hidden, print lands at 76, its
  // separator at 152 and the previous-page button at 168.
  auto add = [&](int32_t id, int32_t width, bool shown) {
    items.push_back(ToolbarItem{id, x, width, shown});
    if (shown) x += width + 4;
  };
  add(kIdSave, w.button, !hides.save);
  separatorDue = separatorDue || !hides.save;
  add(kIdPrint, w.button, !hides.print);
  separatorDue = separatorDue || !hides.print;
  add(kIdSeparatorPrint, w.separator, separatorDue);
  separatorDue = false;
  add(kIdPrevPage, w.button, !hides.prev);
  separatorDue = separatorDue || !hides.prev;
  add(kIdNextPage, w.button, !hides.next);
  separatorDue = separatorDue || !hides.next;
  add(kIdPageField, w.pageField, true);
  add(kIdSeparatorZoom, w.separator, separatorDue);
  add(kIdZoomIn, w.zoomButton, !hides.zoom);
  add(kIdZoomOut, w.zoomButton, !hides.zoom);
  add(kIdZoomBox, w.zoomBox, true);
  add(kIdSeparatorClose, w.separator, !hides.close);
  add(kIdClose, w.button, !hides.close);
  return items;
}

// ---- The preview dialog

bool PreviewDialogLogic::IsEnabled(int32_t id) const {
  return std::find(m_disabled.begin(), m_disabled.end(), id) == m_disabled.end();
}

void PreviewDialogLogic::Enable(int32_t id, bool enable) {
  if (IsEnabled(id) == enable) return;  // only a change reaches the window
  if (enable)
    m_disabled.erase(std::find(m_disabled.begin(), m_disabled.end(), id));
  else
    m_disabled.push_back(id);
  m_controls.EnableControl(id, enable);
}

void PreviewDialogLogic::SetText(int32_t id, std::u16string_view text) {
  // The window reports a text change as typing: our own must not come back
  // into ShowPage or ApplyZoom.
  const bool was = m_settingText;
  m_settingText = true;
  m_controls.SetControlText(id, text);
  m_settingText = was;
}

void PreviewDialogLogic::Start(int32_t zoom, int32_t page, bool saveEnabled, bool printEnabled) {
  m_zoom = zoom;
  if (!m_hides.prev) Enable(kIdPrevPage, false);
  // Negative zooms are the fit modes: -1 is entry 0, -3 is entry 2. m_zoom already holds the value
  // here, so ApplyZoom finds no change and the view isn't told again.
  if (zoom < 0) {
    const int32_t entry = -zoom - 1;
    if (entry >= 0 && entry < 3) {
      SetText(kIdZoomBox, kZoomBoxEntries[entry]);
      ZoomBoxSelected(entry);
    }
  } else {
    SetText(kIdZoomBox, Format("%d%%", zoom));
  }
  m_pageCount = m_view.GetAllPage();
  if (m_pageCount == 0) {
    for (int32_t id : {kIdSave, kIdPrint, kIdNextPage, kIdZoomIn, kIdZoomOut, kIdPageField, kIdZoomBox})
      Enable(id, false);
  } else {
    // With 0 as the current page, ShowPage takes a first page of 1 or more as a change and fills
    // the field and status bar.
    m_currentPage = 0;
    ShowPage(page);
  }
  if (!saveEnabled) Enable(kIdSave, false);
  if (!printEnabled) Enable(kIdPrint, false);
}

// Clamps the page to 1..m_pageCount and sets both paging buttons, but compares the number as
// asked, not as clamped. Asking for 99 of 12 pages while on 12 therefore still rewrites the field
// as "12/12".
void PreviewDialogLogic::ShowPage(int32_t asked) {
  int32_t p = asked;
  if (p <= 1) {
    Enable(kIdPrevPage, false);
    p = 1;
  } else {
    Enable(kIdPrevPage, true);
  }
  if (p >= m_pageCount) {
    Enable(kIdNextPage, false);
    p = std::max(m_pageCount, 1);
  } else {
    Enable(kIdNextPage, true);
  }
  if (asked != m_currentPage) {
    m_view.SetPage(p);
    m_currentPage = p;
    SetText(kIdPageField, Format("%d/%d", m_currentPage, m_pageCount));
    m_controls.SetStatusText(1, m_view.GetSheetName());
    m_controls.FocusControl(kIdPageField);
  }
  m_controls.SetStatusText(0, m_view.GetPaperText());
}

// The limits apply to percentages alone; negative fit modes pass through and leave the zoom
// buttons and the box's text as they are.
void PreviewDialogLogic::ApplyZoom(int32_t asked) {
  int32_t z = asked;
  if (z > 0) {
    if (z <= kMinZoom) {
      Enable(kIdZoomOut, false);
      z = kMinZoom;
    } else {
      Enable(kIdZoomOut, true);
    }
    if (z >= kMaxZoom) {
      Enable(kIdZoomIn, false);
      z = kMaxZoom;
    } else {
      Enable(kIdZoomIn, true);
    }
    SetText(kIdZoomBox, Format("%d%%", z));
  }
  if (asked != m_zoom) {
    m_view.SetZoom(z);
    m_zoom = z;
    m_controls.FocusControl(kIdZoomBox);
    m_controls.SetCaret(kIdZoomBox, kSelectAll);
  }
}

void PreviewDialogLogic::NextPage() {
  if (m_hides.next || m_currentPage == m_pageCount) return;
  ShowPage(m_currentPage + 1);
}

void PreviewDialogLogic::PrevPage() {
  if (m_hides.prev || m_currentPage == 1) return;
  ShowPage(m_currentPage - 1);
}

void PreviewDialogLogic::ZoomStep(int32_t id) {
  if (m_hides.zoom) return;
  int32_t z = m_view.GetZoomPercent();
  if (z < 0) z = 100;
  ApplyZoom(id == kIdZoomIn ? z + 10 : z - 10);
}

void PreviewDialogLogic::PageFieldChanged(std::u16string_view text) {
  if (m_settingText) return;
  const std::u16string_view typed = text.substr(0, 255);
  const int32_t n = LeadingNumber(typed);
  // Empty or non-numeric text gives 0 and leaves the page alone, so the field can be cleared.
  // Coming from page 5 of 12, typing 1 makes "1/12" with the caret after the 1, and a following 2
  // makes "12/12", read as 12.
  if (n != 0) ShowPage(n);
  // ShowPage may have replaced the text; the caret goes before its "/".
  m_controls.SetCaret(kIdPageField, kCaretAtSlash);
}

void PreviewDialogLogic::ZoomBoxEdited(std::u16string_view text) {
  if (m_settingText) return;
  const int32_t n = LeadingNumber(text.substr(0, 255));
  // Half-typed numbers wait: of 150, the 1 and the 15 fall below kMinZoom and only 150 is applied.
  // The caret then goes after the digits, before the percent sign.
  if (n < kMinZoom || n > kMaxZoom) return;
  ApplyZoom(n);
  m_controls.SetCaret(kIdZoomBox, n >= 100 ? 3 : 2);
}

void PreviewDialogLogic::ZoomBoxSelected(int32_t entry) {
  if (entry < 0 || entry > 7) return;
  ApplyZoom(kZoomBoxValues[entry]);
}

void PreviewDialogLogic::PrinterChanged() {
  // Makes ShowPage treat even an unchanged page number as new, since the count and sheet name are
  // to be shown again.
  m_currentPage = 0;
  // A printer without the page any more still shows the first.
  const int32_t p = std::max(m_view.GetPage(), 1);
  m_pageCount = m_view.GetAllPage();
  ShowPage(p);
}

// ---- The printer menu

std::vector<MenuItem> BuildPrinterMenu(const std::vector<std::string>& printers, int32_t selected,
                                       bool withSettings) {
  std::vector<MenuItem> menu;
  if (withSettings) menu.push_back(MenuItem{kIdPrinterSettings, u"ﾌﾟﾘﾝﾀの設定(&S)"});
  menu.push_back(MenuItem{kIdPrintDialog, u"印刷(&P)"});
  menu.push_back(MenuItem{0, u""});
  // Thirty names give ids 5010 to 5039. A selected of -1 ticks nothing.
  const int32_t count = std::min<int32_t>(static_cast<int32_t>(printers.size()), kMaxMenuPrinters);
  for (int32_t i = 0; i < count; ++i)
    menu.push_back(MenuItem{kIdFirstPrinter + i, U16(printers[static_cast<size_t>(i)]), i == selected});
  return menu;
}

int32_t FindPrinterIndex(const std::vector<std::string>& printers, std::string_view name) {
  // Folds only A to Z; bytes above 0x7F, as in Japanese names, must match exactly.
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  for (size_t i = 0; i < printers.size(); ++i) {
    const std::string& p = printers[i];
    if (p.size() == name.size() &&
        std::equal(p.begin(), p.end(), name.begin(), [&](char a, char b) {
          return lower(static_cast<unsigned char>(a)) == lower(static_cast<unsigned char>(b));
        }))
      return static_cast<int32_t>(i);
  }
  return -1;
}

// ---- The print dialog

int32_t PrintPagesForType(int32_t printType) {
  if (printType == 1) return kPrintShown;
  if (printType == 2) return kPrintRanges;
  return kPrintAll;
}

std::string PrintPageChoice(int32_t pages, int32_t shownPage, std::u16string_view rangeText) {
  if (pages == kPrintShown) return std::to_string(shownPage);
  if (pages == kPrintAll) return "1-999999";
  return U8(rangeText.substr(0, 255));
}

int32_t PrintCopies(std::u16string_view copiesText) {
  const std::u16string_view text = copiesText.substr(0, 255);
  return HasLeadingNumber(text) ? LeadingNumber(text) : 1;
}

// ---- The progress dialog

std::u16string ProgressText(int32_t count, int32_t total) { return Format("%4d / %4d", count, total); }

ProgressBarValues ProgressBar(int32_t count, int32_t total) {
  ProgressBarValues v;
  v.range = std::max(total, 0);
  v.position = std::clamp(count, 0, v.range);
  if (v.range > 65535) {
    // Scaled in 64 bits, since position times 65535 can exceed 32. Position 65535 of 131070
    // becomes 32767. It has to come before the range is overwritten, because it divides by the
    // unscaled one.
    v.position = static_cast<int32_t>(static_cast<int64_t>(v.position) * 65535 / v.range);
    v.range = 65535;
  }
  return v;
}

// ---- The toolbar button

bool ValidButtonStrip(int32_t width, int32_t height) { return width > 0 && height >= 4; }

ButtonEffects ButtonLogic::MouseMove(bool inside) {
  ButtonEffects e;
  if (!m_enabled) {
    if (m_hot) {
      m_hot = false;
      e.release = true;
    }
    return e;
  }
  // The first move takes the capture, so later moves outside the button still arrive and can end
  // the hot state.
  if (!m_hot) {
    e.draw = kPictureHot;
    e.capture = true;
    m_hot = true;
    return e;
  }
  if (inside) {
    if (m_pressed) e.draw = kPicturePushed;
    return e;
  }
  // Outside while pressed, the capture is kept so that coming back shows the pushed picture again
  // and the release is still seen.
  e.draw = kPictureNormal;
  if (!m_pressed) {
    m_hot = false;
    e.release = true;
  }
  return e;
}

ButtonEffects ButtonLogic::ButtonDown() {
  ButtonEffects e;
  if (!m_enabled) return e;
  e.draw = kPicturePushed;
  m_pressed = true;
  return e;
}

// A click needs both an earlier press and a release inside. The pushed picture stays until the
// command has been handled.
ButtonEffects ButtonLogic::ButtonUp(bool inside) {
  ButtonEffects e;
  if (!m_pressed) return e;
  m_pressed = false;
  if (inside) {
    e.draw = kPicturePushed;
    e.click = true;
    e.redrawAfterClick = true;
  } else {
    e.draw = kPictureNormal;
  }
  return e;
}

ButtonEffects ButtonLogic::CaptureLost(bool toNone) {
  ButtonEffects e;
  if (m_hot) {
    if (toNone) e.draw = kPictureNormal;
    m_hot = false;
  }
  return e;
}

}  // namespace cf::render::ui
