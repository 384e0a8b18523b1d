// The preview dialog over GTK.
#include "render/ui/preview_dialog.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>

#include "platform/registry/registry.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/ui_display.h"
#include "platform/win/text.h"
#include "render/ui/preview_host.h"
#include "render/ui/print_dialog.h"
#include "render/ui/window_layer.h"

namespace cf::render::ui {
namespace {

// Builds the preview window from GTK widgets and runs it as a modal dialog. Clicks, keys and edits
// arrive in callbacks, go to OnCommand or m_logic, and come back as calls to the view or the
// widgets, because the dialog itself is the view and the controls that m_logic talks to. Run has
// to build the window, hand the pane to the view and then start m_logic, in that order; Close ends
// its loop by setting m_done. The widgets live on until the destructor, and the last save path is
// kept in the settings file.
constexpr char kSettingsFile[] = "Cellforge.ini";
constexpr char kPreviewSection[] = "PREVIEW";
constexpr char kSavePathKey[] = "SAVEPATH";

// The toolbar's pictures: control id, strip width, label, glyph.
struct ButtonLook {
  int32_t id;
  int32_t width;
  const char16_t* label;
  ButtonGlyph glyph;
};
// The widths have to match the defaults of ToolbarWidths, which place the items. The page field
// and zoom box have no entry because they are GTK widgets and not picture strips.
constexpr ButtonLook kLooks[] = {
    {kIdSave, 72, u"保存(S)", ButtonGlyph::kFloppy},
    {kIdPrint, 72, u"印刷(P)", ButtonGlyph::kPrinter},
    {kIdSeparatorPrint, 12, u"", ButtonGlyph::kGroove},
    {kIdPrevPage, 72, u"前ページ(B)", ButtonGlyph::kNone},
    {kIdNextPage, 72, u"次ページ(N)", ButtonGlyph::kNextTriangle},
    {kIdSeparatorZoom, 12, u"", ButtonGlyph::kGroove},
    {kIdZoomIn, 21, u"", ButtonGlyph::kZoomIn},
    {kIdZoomOut, 21, u"", ButtonGlyph::kZoomOut},
    {kIdSeparatorClose, 12, u"", ButtonGlyph::kGroove},
    {kIdClose, 72, u"閉じる(C)", ButtonGlyph::kFolder},
};
constexpr int32_t kStripHeight = 84;
constexpr int32_t kPictureHeight = kStripHeight / 4;

// TRUE keeps GTK from destroying the window itself; Close only ends the modal loop, and the
// destructor does the destroying.
gboolean DeleteWindow(GtkWidget*, GdkEvent*, gpointer dialog) {
  static_cast<PreviewDialog*>(dialog)->Close();
  return TRUE;
}
// Escape is the system close; Enter in a field changes nothing.
gboolean KeyPressed(GtkWidget*, GdkEventKey* event, gpointer dialog) {
  // Other keys go on to the focused widget. Going through kIdCancel closes the dialog even when
  // the close button is hidden, which kIdClose refuses.
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  static_cast<PreviewDialog*>(dialog)->OnCommand(kIdCancel);
  return TRUE;
}
void PageChanged(GtkEditable*, gpointer dialog) { static_cast<PreviewDialog*>(dialog)->PageFieldEdited(); }
void ZoomChanged(GtkComboBox*, gpointer dialog) { static_cast<PreviewDialog*>(dialog)->ZoomBoxChanged(); }
gboolean PageFocus(GtkWidget*, GdkEvent*, gpointer logic) {
  static_cast<PreviewDialogLogic*>(logic)->FieldFocused(kIdPageField);
  return FALSE;
}
gboolean ZoomFocus(GtkWidget*, GdkEvent*, gpointer logic) {
  static_cast<PreviewDialogLogic*>(logic)->FieldFocused(kIdZoomBox);
  return FALSE;
}
void MenuActivated(GtkMenuItem* item, gpointer dialog) {
  const int32_t id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "cf-command"));
  static_cast<PreviewDialog*>(dialog)->OnCommand(id);
}
void MenuDeactivated(GtkMenuShell*, gpointer dialog) { static_cast<PreviewDialog*>(dialog)->MenuDone(); }

// The lines under the toolbar: white at its top, grey and black below it.
gboolean DrawToolbar(GtkWidget* widget, cairo_t* cr, gpointer) {
  const double w = gtk_widget_get_allocated_width(widget);
  // Buttons fill rows 1 to 21, so the lines fall on rows 0, 22 and 23. The half pixel centres each
  // line on its row; cairo would otherwise blur it over two.
  const double t = kPictureHeight;
  cairo_set_line_width(cr, 1);
  const double lines[3][4] = {{0.5, 1, 1, 1}, {t + 1.5, 0.5, 0.5, 0.5}, {t + 2.5, 0, 0, 0}};
  for (const auto& l : lines) {
    cairo_set_source_rgb(cr, l[1], l[2], l[3]);
    cairo_move_to(cr, 0, l[0]);
    cairo_line_to(cr, w, l[0]);
    cairo_stroke(cr);
  }
  return FALSE;
}

// Menu labels: "&S" marks the mnemonic, as "_S" does here.
std::string MenuLabel(std::u16string_view text) {
  std::string label = U8(text);
  std::replace(label.begin(), label.end(), '&', '_');
  return label;
}

std::u16string Entry(GtkWidget* entry) { return U16(gtk_entry_get_text(GTK_ENTRY(entry))); }

}  // namespace

// m_logic gets this object both as its view and as its controls; its constructor only stores the
// references, so nothing is called before the dialog is complete.
PreviewDialog::PreviewDialog(CXlsView& view, IPreviewHost* host)
    : m_view(view),
      m_host(host),
      m_hides{view.Settings().saveButtonHide != 0, view.Settings().printButtonHide != 0,
              view.Settings().prevButtonHide != 0, view.Settings().nextButtonHide != 0,
              view.Settings().zoomButtonHide != 0, view.Settings().closeButtonHide != 0},
      m_logic(*this, *this, m_hides) {}

// Without a window there is nothing to free. Buttons go while their toolbar still exists, numbers
// are unregistered before their widgets vanish, and handlers bound to this are cut off before the
// destroy could set them off. The unref gives back the reference Build took.
PreviewDialog::~PreviewDialog() {
  if (!m_window) return;
  if (m_menu) gtk_widget_destroy(m_menu);
  m_buttons.clear();
  cf::ui::UnregisterWindow(m_paneNumber);
  cf::ui::UnregisterWindow(m_number);
  g_signal_handlers_disconnect_by_data(m_window, this);
  g_signal_handlers_disconnect_by_data(m_pageField, this);
  g_signal_handlers_disconnect_by_data(m_zoomBox, this);
  gtk_widget_destroy(m_window);
  g_object_unref(m_window);
}

PreviewDialog* PreviewDialog::FromWidget(GtkWidget* window) {
  return window ? static_cast<PreviewDialog*>(g_object_get_data(G_OBJECT(window), "cf-preview-dialog")) : nullptr;
}

CButton* PreviewDialog::Button(int32_t id) {
  for (auto& b : m_buttons)
    if (b->Id() == id) return b.get();
  return nullptr;
}

std::u16string PreviewDialog::StatusText(int part) const {
  if (part < 0 || part > 1 || !m_status[part]) return {};
  return U16(gtk_label_get_text(GTK_LABEL(m_status[part])));
}

int32_t PreviewDialog::GetPage() {
  int32_t page = 0;
  m_view.GetPage(&page);
  return page;
}

int32_t PreviewDialog::GetAllPage() {
  int32_t count = 0;
  m_view.GetAllPage(&count);
  return count;
}

int32_t PreviewDialog::GetZoomPercent() {
  int32_t percent = 0;
  m_view.GetZoomPercent(&percent);
  return percent;
}

std::u16string PreviewDialog::GetPaperText() { return U16(m_view.GetPaperText()); }

// Buttons are tried first because they keep their own enabled state and pictures; the two fields
// rely on GTK's sensitivity. An id with no widget is ignored.
void PreviewDialog::EnableControl(int32_t id, bool enable) {
  if (CButton* b = Button(id)) {
    b->Enable(enable);
  } else if (id == kIdPageField && m_pageField) {
    gtk_widget_set_sensitive(m_pageField, enable);
  } else if (id == kIdZoomBox && m_zoomBox) {
    gtk_widget_set_sensitive(m_zoomBox, enable);
  }
}

void PreviewDialog::SetControlText(int32_t id, std::u16string_view text) {
  // The text set here must not come back as typing: its change handler is
  // held while it is set.
  const std::string value = U8(text);
  if (id == kIdPageField && m_pageField) {
    g_signal_handler_block(m_pageField, m_pageHandler);
    gtk_entry_set_text(GTK_ENTRY(m_pageField), value.c_str());
    g_signal_handler_unblock(m_pageField, m_pageHandler);
  } else if (id == kIdZoomBox && m_zoomBox) {
    g_signal_handler_block(m_zoomBox, m_zoomHandler);
    // The handler sits on the combo box, which passes on changes of its inner entry, so blocking
    // it there silences text set in the entry.
    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(m_zoomBox));
    gtk_entry_set_text(GTK_ENTRY(entry), value.c_str());
    g_signal_handler_unblock(m_zoomBox, m_zoomHandler);
  }
}

void PreviewDialog::FocusControl(int32_t id) {
  // Grabbing the focus selects an entry's text by GTK's default, so a caret has to be placed
  // afterwards, as ApplyZoom and PageFieldChanged do.
  if (id == kIdPageField && m_pageField) gtk_widget_grab_focus(m_pageField);
  if (id == kIdZoomBox && m_zoomBox) gtk_widget_grab_focus(gtk_bin_get_child(GTK_BIN(m_zoomBox)));
}

void PreviewDialog::SetCaret(int32_t id, int32_t position) {
  GtkWidget* entry = id == kIdPageField ? m_pageField : (m_zoomBox ? gtk_bin_get_child(GTK_BIN(m_zoomBox)) : nullptr);
  if (!entry) return;
  if (position == kSelectAll) {
    gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
    return;
  }
  // In "3/12" the caret lands at 1, so the next digit extends the page number and not the count.
  if (position == kCaretAtSlash) {
    const std::u16string text = Entry(entry);
    const size_t slash = text.find(u'/');
    position = static_cast<int32_t>(slash == std::u16string::npos ? text.size() : slash);
  }
  gtk_editable_set_position(GTK_EDITABLE(entry), position);
}

void PreviewDialog::SetStatusText(int32_t part, std::u16string_view text) {
  if (part >= 0 && part <= 1 && m_status[part]) gtk_label_set_text(GTK_LABEL(m_status[part]), U8(text).c_str());
}

void PreviewDialog::Build(int32_t zoom) {
  m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref_sink(m_window);
  g_object_set_data(G_OBJECT(m_window), "cf-preview-dialog", this);
  gtk_window_set_title(GTK_WINDOW(m_window), U8(m_view.GetCaption()).c_str());
  if (m_view.Settings().minimizeBox) gtk_window_set_type_hint(GTK_WINDOW(m_window), GDK_WINDOW_TYPE_HINT_DIALOG);
  g_signal_connect(m_window, "delete-event", G_CALLBACK(DeleteWindow), this);
  g_signal_connect(m_window, "key-press-event", G_CALLBACK(KeyPressed), this);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(m_window), column);
  m_toolbar = gtk_fixed_new();
  gtk_widget_set_size_request(m_toolbar, -1, kPictureHeight + 4);
  g_signal_connect_after(m_toolbar, "draw", G_CALLBACK(DrawToolbar), nullptr);
  gtk_box_pack_start(GTK_BOX(column), m_toolbar, FALSE, FALSE, 0);

  m_pageField = gtk_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(m_pageField), 6);
  gtk_widget_set_size_request(m_pageField, 78, kPictureHeight);
  // The handler ids are kept so that SetControlText can block just these while it writes.
  m_pageHandler = g_signal_connect(m_pageField, "changed", G_CALLBACK(PageChanged), this);
  g_signal_connect(m_pageField, "focus-in-event", G_CALLBACK(PageFocus), &m_logic);
  m_zoomBox = gtk_combo_box_text_new_with_entry();
  // ZoomBoxChanged passes an entry's index on to ZoomBoxSelected, so the order here has to follow
  // kZoomBoxValues.
  for (const char16_t* entry : kZoomBoxEntries) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(m_zoomBox), U8(entry).c_str());
  gtk_entry_set_width_chars(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(m_zoomBox))), 8);
  m_zoomHandler = g_signal_connect(m_zoomBox, "changed", G_CALLBACK(ZoomChanged), this);
  g_signal_connect(gtk_bin_get_child(GTK_BIN(m_zoomBox)), "focus-in-event", G_CALLBACK(ZoomFocus), &m_logic);

  // The toolbar, left to right, each item placed where the layout says.
  const std::vector<ToolbarItem> layout = LayOutToolbar(m_hides);
  for (const ToolbarItem& item : layout) {
    if (item.id == kIdPageField) {
      gtk_fixed_put(GTK_FIXED(m_toolbar), m_pageField, item.x, 1);
      continue;
    }
    if (item.id == kIdZoomBox) {
      gtk_fixed_put(GTK_FIXED(m_toolbar), m_zoomBox, item.x, 1);
      continue;
    }
    const ButtonLook* look = nullptr;
    for (const ButtonLook& l : kLooks)
      if (l.id == item.id) look = &l;
    if (!look) continue;
    auto button = std::make_unique<CButton>();
    // The callback holds this, so the button must not outlive the dialog. A failed Create leaves
    // out that one button, and Button then gives null for its id.
    if (!button->Create(item.x, 1, MakeButtonStrip(look->width, kStripHeight, look->label, look->glyph), m_toolbar,
                        item.id, [this](int32_t id) { OnCommand(id); }))
      continue;
    button->Show(item.shown);
    m_buttons.push_back(std::move(button));
  }

  // The pane takes the rest; the status bar has two parts.
  m_paneBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(column), m_paneBox, TRUE, TRUE, 0);
  GtkWidget* status = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  for (int part = 0; part < 2; ++part) {
    GtkWidget* frame = gtk_frame_new(nullptr);
    m_status[part] = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(m_status[part]), 0);
    gtk_label_set_ellipsize(GTK_LABEL(m_status[part]), PANGO_ELLIPSIZE_END);
    gtk_container_add(GTK_CONTAINER(frame), m_status[part]);
    gtk_widget_set_size_request(frame, 16 * 12, -1);
    // Only part 1 takes spare width; part 0 asks for at least 192 pixels. The ellipsis lets long
    // text be cut instead of forcing the window wider.
    gtk_box_pack_start(GTK_BOX(status), frame, part == 1, TRUE, 0);
  }
  gtk_box_pack_end(GTK_BOX(column), status, FALSE, FALSE, 0);
  (void)zoom;
}

// One object shows one dialog: m_window isn't cleared at the end, so a second call returns
// kNoPreviewWindow, as does a display that can't be opened.
int32_t PreviewDialog::Run(int32_t zoom, int32_t page, const RECT& placement, cf::ui::WindowNumber owner) {
  if (!cf::ui::OpenDisplay() || m_window) return kNoPreviewWindow;
  // m_selectedPrinter is an index into this list, so the list has to be filled before
  // TakeViewPrinter and keep its order while the dialog runs.
  m_printers = m_view.GetPrinterRegistry().Names();
  Build(zoom);
  m_number = cf::ui::RegisterWidget(m_window);
  m_view.SetDialogWindow(m_number);
  TakeViewPrinter();
  if (GtkWindow* top = cf::ui::ToplevelOf(owner)) {
    gtk_window_set_transient_for(GTK_WINDOW(m_window), top);
  } else if (GdkWindow* foreign = cf::ui::GdkWindowOf(owner)) {
    // Another program's window: kept above it by the window manager.
    gtk_widget_realize(m_window);
    gdk_window_set_transient_for(gtk_widget_get_window(m_window), foreign);
  }
  gtk_window_set_modal(GTK_WINDOW(m_window), TRUE);

  // The smallest size the user can drag it to is the one it starts with.
  const int32_t toolbarWidth = LayOutToolbar(m_hides).back().x + 76;
  GdkGeometry hints{};
  hints.min_width = std::min(toolbarWidth, 640);
  hints.min_height = 240;
  gtk_window_set_geometry_hints(GTK_WINDOW(m_window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  const int32_t width = placement.right - placement.left, height = placement.bottom - placement.top;
  gtk_window_set_default_size(GTK_WINDOW(m_window), width > 0 ? width : 720, height > 0 ? height : 560);
  if (width > 0 && height > 0) gtk_window_move(GTK_WINDOW(m_window), placement.left, placement.top);
  gtk_widget_show_all(m_window);
  // gtk_widget_show_all has just shown the hidden buttons too, so each button's visibility is set
  // again from the layout.
  for (auto& b : m_buttons) {
    for (const ToolbarItem& item : LayOutToolbar(m_hides))
      if (item.id == b->Id()) b->Show(item.shown);
  }

  // The view takes the pane over as its window, at the dialog's zoom.
  m_paneNumber = cf::ui::RegisterWidget(m_paneBox);
  m_view.ReleaseWindow();
  m_view.ViewWindow(zoom, m_paneNumber);

  const bool canSave = m_host && m_host->GetExcelVersion() >= 12 && m_view.Settings().saveEnable != 0;
  const bool canPrint = m_view.Settings().printEnable != 0 && !m_printers.empty();
  // Comes after ViewWindow because Start takes the view to be at this zoom already and asks it for
  // its page count.
  m_logic.Start(zoom, page, canSave, canPrint);

  // Has to be false before the loop starts, as Close does nothing once it is set.
  m_done = false;
  cf::ui::RunModal(m_window, "preview", m_done);
  gtk_widget_hide(m_window);
  // The pane is destroyed with the dialog, so the view has to leave it first.
  m_view.ReleaseWindow();
  m_view.SetDialogWindow(0);
  return 0;
}

// Only records the placement and sets m_done; the destructor frees the window. Position and size
// are read while the window is still shown, and a second call does nothing.
void PreviewDialog::Close() {
  if (!m_window || m_done) return;
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(GTK_WINDOW(m_window), &x, &y);
  gtk_window_get_size(GTK_WINDOW(m_window), &w, &h);
  SetLastPreviewPlacement(RECT{x, y, w, h});
  m_done = true;
}

void PreviewDialog::PageFieldEdited() { m_logic.PageFieldChanged(Entry(m_pageField)); }

void PreviewDialog::ZoomBoxChanged() {
  // Typing leaves no list entry active, which GTK reports as -1. A chosen entry goes by index
  // since the fit modes have no number to read.
  const int active = gtk_combo_box_get_active(GTK_COMBO_BOX(m_zoomBox));
  if (active >= 0) {
    m_logic.ZoomBoxSelected(active);
  } else {
    m_logic.ZoomBoxEdited(Entry(gtk_bin_get_child(GTK_BIN(m_zoomBox))));
  }
}

// Toolbar buttons, menu items and Escape come through here; printer ids 5010 to 5039 become list
// indices 0 to 29.
void PreviewDialog::OnCommand(int32_t id) {
  switch (id) {
    case kIdOk: break;  // Enter changes nothing and keeps the dialog open
    case kIdCancel: Close(); break;
    case kIdNextPage: m_logic.NextPage(); break;
    case kIdPrevPage: m_logic.PrevPage(); break;
    case kIdZoomIn:
    case kIdZoomOut: m_logic.ZoomStep(id); break;
    case kIdPrint: OnPrintButton(); break;
    case kIdPrinterSettings: OnPrinterSettings(); break;
    case kIdPrintDialog: OnPrint(); break;
    case kIdSave: OnSave(); break;
    case kIdClose:
      if (!m_hides.close) Close();
      break;
    default:
      if (id >= kIdFirstPrinter && id < kIdFirstPrinter + kMaxMenuPrinters) OnSelectPrinter(id - kIdFirstPrinter);
      break;
  }
}

// Gives -1 when the view's printer isn't in the list; the menu then ticks nothing and
// OnPrinterSettings returns at once.
void PreviewDialog::TakeViewPrinter() {
  m_selectedPrinter = FindPrinterIndex(m_printers, m_view.GetPrinterNameText());
}

void PreviewDialog::OnPrintButton() {
  if (m_view.Settings().printEnable == 0 || m_hides.print) return;
  CButton* button = Button(kIdPrint);
  if (!button) return;
  // Stays pushed while the menu is open; MenuDone restores the picture when it closes, whether or
  // not an item was chosen.
  button->Draw(kPicturePushed);
  if (m_menu) gtk_widget_destroy(m_menu);
  m_menu = gtk_menu_new();
  const bool settings = !m_host || m_host->GetPrintPropButton();
  for (const MenuItem& item : BuildPrinterMenu(m_printers, m_selectedPrinter, settings)) {
    GtkWidget* widget = nullptr;
    if (item.id == 0) {
      widget = gtk_separator_menu_item_new();
    } else if (item.id >= kIdFirstPrinter) {
      widget = gtk_check_menu_item_new_with_label(U8(item.text).c_str());
      // Ticking has to come before the connect below: setting an item active emits "activate",
      // which would otherwise select that printer while the menu is being built.
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
    } else {
      widget = gtk_menu_item_new_with_mnemonic(MenuLabel(item.text).c_str());
    }
    g_object_set_data(G_OBJECT(widget), "cf-command", GINT_TO_POINTER(item.id));
    if (item.id) g_signal_connect(widget, "activate", G_CALLBACK(MenuActivated), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(m_menu), widget);
  }
  g_signal_connect(m_menu, "deactivate", G_CALLBACK(MenuDeactivated), this);
  gtk_widget_show_all(m_menu);
  gtk_menu_popup_at_widget(GTK_MENU(m_menu), button->Widget(), GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST,
                           nullptr);
}

void PreviewDialog::MenuDone() {
  if (CButton* button = Button(kIdPrint)) button->Draw(button->IsEnabled() ? kPictureNormal : kPictureDisabled);
}

void PreviewDialog::OnSelectPrinter(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(m_printers.size())) return;
  m_selectedPrinter = index;
  // The new printer has to be set before the layout, and the layout done before PrinterChanged
  // asks for the page and the count.
  m_view.SelectPrinter(0, m_printers[static_cast<size_t>(index)].c_str());
  m_view.LayOutDocument(1);
  m_logic.PrinterChanged();
}

void PreviewDialog::OnPrinterSettings() {
  if (m_selectedPrinter < 0) return;
  m_view.SetPrinter(m_printers[static_cast<size_t>(m_selectedPrinter)].c_str(), 1);
  m_view.LayOutDocument(1);
  SetStatusText(0, GetPaperText());
}

void PreviewDialog::OnPrint() {
  PrintDialog dialog(m_view, m_host);
  dialog.Run(m_number);
  gtk_window_present(GTK_WINDOW(m_window));
  TakeViewPrinter();
}

void PreviewDialog::OnSave() {
  if (m_view.Settings().saveEnable == 0 || m_hides.save) return;
  if (!m_host || m_host->GetExcelVersion() < 12) return;
  char saved[256] = {};
  GetPrivateProfileStringA(kPreviewSection, kSavePathKey, "", saved, sizeof saved, kSettingsFile);
  std::u16string name = U16(saved);
  // A stored path with a question mark is dropped and the dialog starts with no name, unless the
  // view supplies a save name, which wins in either case.
  if (name.find(u'?') != std::u16string::npos) name.clear();
  if (!m_view.GetSaveName().empty()) name = m_view.GetSaveName().substr(0, 255);
  cf::ui::SaveFileRequest request;
  request.title = u"Excel ファイルへの保存";
  request.filterName = u"Excel 2007 ファイル(*.xlsx)";
  request.pattern = u"*.xlsx";
  request.defaultExtension = u"xlsx";
  request.initialPath = name;
  std::u16string chosen;
  if (!cf::ui::SaveFileDialog(m_number, request, &chosen)) return;
  // With an error code, exists doesn't throw; a path that can't be checked counts as absent and
  // goes on without the overwrite question.
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::path(U8(chosen)), error) &&
      cf::ui::MessageBox(m_number, u"ファイルが既に存在します。\n上書きしますか？", chosen, cf::ui::MB_YESNO) !=
          cf::ui::IDYES)
    return;
  // A failed save shows the host's message and leaves the remembered path as it was, because that
  // is written only after success.
  if (m_host->OutFile(chosen, 2007) != S_OK) {
    cf::ui::MessageBox(m_number, m_host->ErrorMessage(), u"Error", cf::ui::MB_OK);
    return;
  }
  WritePrivateProfileStringA(kPreviewSection, kSavePathKey, U8(chosen).c_str(), kSettingsFile);
  if (!m_view.GetSaveMessage().empty() && !m_host->GetStopStatus())
    cf::ui::MessageBox(m_number, m_view.GetSaveMessage(), m_view.GetCaption(), cf::ui::MB_OK);
}

}  // namespace cf::render::ui
