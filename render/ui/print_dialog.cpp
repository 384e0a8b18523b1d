// The print dialog over GTK.
#include "render/ui/print_dialog.h"

#include <gtk/gtk.h>

#include "platform/ui/common_dialogs.h"
#include "platform/ui/ui_display.h"
#include "platform/win/text.h"
#include "render/ui/preview_host.h"

namespace cf::render::ui {
namespace {

// Builds a modal window, loads it from the view and the host, waits for a button and passes the
// choice on to a printout. Run goes through this in order: Build makes the widgets, the fields are
// filled, and a modal loop turns until OnOK or OnCancel sets m_done. The free functions forward
// the GTK signals to the public methods, so a script that calls those takes the same path as a
// click. OnOK starts the printout itself, from within the loop, after hiding the window. The
// widgets outlive Run and are freed by the destructor.
constexpr int32_t kRadioIds[3] = {kPrintAll, kPrintShown, kPrintRanges};

// One click toggles two buttons of the group, the old one going off and the new one going on. The
// one going off is ignored, so that Choose gets the new id only.
void RadioToggled(GtkToggleButton* button, gpointer dialog) {
  if (!gtk_toggle_button_get_active(button)) return;
  static_cast<PrintDialog*>(dialog)->Choose(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "cf-id")));
}
void OkClicked(GtkButton*, gpointer dialog) { static_cast<PrintDialog*>(dialog)->OnOK(); }
void CancelClicked(GtkButton*, gpointer dialog) { static_cast<PrintDialog*>(dialog)->OnCancel(); }
void SettingsClicked(GtkButton*, gpointer dialog) { static_cast<PrintDialog*>(dialog)->OnSettings(); }
// TRUE keeps GTK from destroying the window after the handler. Run still hides it and the
// destructor still uses the widget pointers, so closing by the title bar may only count as a
// cancel.
gboolean DeleteWindow(GtkWidget*, GdkEvent*, gpointer dialog) {
  static_cast<PrintDialog*>(dialog)->OnCancel();
  return TRUE;
}

std::u16string EntryText(GtkWidget* entry) { return U16(gtk_entry_get_text(GTK_ENTRY(entry))).substr(0, 255); }

GtkWidget* Group(const char* title, GtkWidget* content) {
  GtkWidget* frame = gtk_frame_new(title);
  gtk_container_set_border_width(GTK_CONTAINER(content), 6);
  gtk_container_add(GTK_CONTAINER(frame), content);
  return frame;
}

}  // namespace

PrintDialog::PrintDialog(CXlsView& view, IPreviewHost* host) : m_view(view), m_host(host) {}

// The handlers go first, so that nothing emitted during the destroy calls back into this object.
// gtk_widget_destroy takes the widgets apart, and the unref then gives back the reference that
// Build took, which kept m_window valid until here.
PrintDialog::~PrintDialog() {
  if (!m_window) return;
  g_signal_handlers_disconnect_by_data(m_window, this);
  for (GtkWidget* radio : m_radios) g_signal_handlers_disconnect_by_data(radio, this);
  gtk_widget_destroy(m_window);
  g_object_unref(m_window);
}

PrintDialog* PrintDialog::FromWidget(GtkWidget* window) {
  return window ? static_cast<PrintDialog*>(g_object_get_data(G_OBJECT(window), "cf-print-dialog")) : nullptr;
}

// Gives null for an unknown id, and for every id before Build has run.
GtkWidget* PrintDialog::Control(int32_t id) const {
  for (int i = 0; i < 3; ++i)
    if (kRadioIds[i] == id) return m_radios[i];
  switch (id) {
    case kIdRangeField: return m_ranges;
    case kIdCopiesField: return m_copies;
    case kIdPrinterName: return m_printerName;
    case kIdPrinterButton: return m_settings;
    case kIdExcelBox: return m_excel;
    case 1: return m_ok;
    default: return nullptr;
  }
}

void PrintDialog::Build() {
  m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref_sink(m_window);
  g_object_set_data(G_OBJECT(m_window), "cf-print-dialog", this);
  gtk_window_set_title(GTK_WINDOW(m_window), "印刷の指定");
  gtk_window_set_resizable(GTK_WINDOW(m_window), FALSE);
  gtk_window_set_modal(GTK_WINDOW(m_window), TRUE);
  if (GtkWindow* owner = cf::ui::ToplevelOf(m_owner)) gtk_window_set_transient_for(GTK_WINDOW(m_window), owner);
  g_signal_connect(m_window, "delete-event", G_CALLBACK(DeleteWindow), this);

  GtkWidget* grid = gtk_grid_new();
  gtk_container_set_border_width(GTK_CONTAINER(grid), 8);
  gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 6);
  gtk_container_add(GTK_CONTAINER(m_window), grid);

  GtkWidget* pages = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(pages), 4);
  // The labels, kRadioIds and m_radios share one index, so a change of order must be made in all
  // three. The ranges field sits in grid row 2 to stand beside the third button.
  const char* labels[3] = {"全てのページ", "表示しているページ", "ページを選択する"};
  for (int i = 0; i < 3; ++i) {
    m_radios[i] = i == 0 ? gtk_radio_button_new_with_label(nullptr, labels[i])
                         : gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(m_radios[0]), labels[i]);
    g_object_set_data(G_OBJECT(m_radios[i]), "cf-id", GINT_TO_POINTER(kRadioIds[i]));
    gtk_grid_attach(GTK_GRID(pages), m_radios[i], 0, i, 1, 1);
  }
  m_ranges = gtk_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(m_ranges), 10);
  gtk_grid_attach(GTK_GRID(pages), m_ranges, 1, 2, 1, 1);
  gtk_grid_attach(GTK_GRID(pages), gtk_label_new("(例 1, 3-6 というように指定して下さい)"), 2, 2, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), Group("ページの指定", pages), 0, 0, 2, 1);

  GtkWidget* copies = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  m_copies = gtk_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(m_copies), 4);
  gtk_box_pack_start(GTK_BOX(copies), m_copies, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(copies), gtk_label_new("部 印刷する"), FALSE, FALSE, 0);
  gtk_grid_attach(GTK_GRID(grid), Group("部数の指定", copies), 0, 1, 1, 1);

  GtkWidget* printer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  m_printerName = gtk_label_new("(nothing)");
  gtk_label_set_xalign(GTK_LABEL(m_printerName), 0);
  m_settings = gtk_button_new_with_mnemonic("設定(_S)");
  gtk_widget_set_halign(m_settings, GTK_ALIGN_END);
  gtk_box_pack_start(GTK_BOX(printer), m_printerName, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(printer), m_settings, FALSE, FALSE, 0);
  gtk_grid_attach(GTK_GRID(grid), Group("プリンタの指定", printer), 1, 1, 1, 1);

  m_excel = gtk_check_button_new_with_label("Excel を使用して印刷する。");
  gtk_grid_attach(GTK_GRID(grid), m_excel, 0, 2, 1, 1);
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  m_ok = gtk_button_new_with_mnemonic("印刷(_P)");
  GtkWidget* cancel = gtk_button_new_with_label("ｷｬﾝｾﾙ");
  gtk_box_pack_start(GTK_BOX(buttons), m_ok, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(buttons), cancel, FALSE, FALSE, 0);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  gtk_grid_attach(GTK_GRID(grid), buttons, 1, 2, 1, 1);

  // A widget must be able to be the default before the window accepts it as such. Enter in the
  // copies or the ranges field then presses the print button.
  gtk_widget_set_can_default(m_ok, TRUE);
  gtk_window_set_default(GTK_WINDOW(m_window), m_ok);
  gtk_entry_set_activates_default(GTK_ENTRY(m_copies), TRUE);
  gtk_entry_set_activates_default(GTK_ENTRY(m_ranges), TRUE);
  for (GtkWidget* radio : m_radios) g_signal_connect(radio, "toggled", G_CALLBACK(RadioToggled), this);
  g_signal_connect(m_ok, "clicked", G_CALLBACK(OkClicked), this);
  g_signal_connect(cancel, "clicked", G_CALLBACK(CancelClicked), this);
  g_signal_connect(m_settings, "clicked", G_CALLBACK(SettingsClicked), this);
}

int32_t PrintDialog::Run(cf::ui::WindowNumber owner) {
  // The window is kept after a run, so an object runs its dialog once: a second call finds
  // m_window set and returns 0 without showing anything.
  if (!cf::ui::OpenDisplay() || m_window) return 0;
  m_owner = owner;
  int32_t page = 0;
  m_view.GetPage(&page);
  m_pageText = U16(std::to_string(page));
  Build();

  gtk_entry_set_text(GTK_ENTRY(m_ranges), U8(m_pageText).c_str());
  const int32_t pages = PrintPagesForType(m_view.Settings().printType);
  for (int i = 0; i < 3; ++i)
    if (kRadioIds[i] == pages) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(m_radios[i]), TRUE);
  // Called outright because the toggle may not have done it: GTK makes the first button of a group
  // active from the start, and setting it active again emits no signal. With kPrintAll the ranges
  // field would otherwise stay enabled.
  Choose(pages);
  gtk_label_set_text(GTK_LABEL(m_printerName), m_view.GetPrinterNameText().substr(0, 255).c_str());
  int32_t copies = 1;
  m_view.GetCopy(&copies);
  // The count is written as unsigned, so a view that answers -1 shows 4294967295 and no minus
  // sign.
  gtk_entry_set_text(GTK_ENTRY(m_copies), std::to_string(static_cast<uint32_t>(copies)).c_str());
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(m_excel), m_host && m_host->GetExcelMode());
  gtk_widget_set_sensitive(m_excel, m_host && m_host->GetExcelVersion() >= 12);

  gtk_widget_show_all(m_window);
  for (int i = 0; i < 3; ++i)
    if (kRadioIds[i] == pages) gtk_widget_grab_focus(m_radios[i]);
  // Both are set before the loop starts, since the loop ends on m_done and Run returns whatever
  // m_result the handlers left.
  m_done = false;
  m_result = 0;
  cf::ui::RunModal(m_window, "print", m_done);
  gtk_widget_hide(m_window);
  return m_result;
}

void PrintDialog::Choose(int32_t pages) {
  m_pages = pages;
  if (m_ranges) gtk_widget_set_sensitive(m_ranges, pages == kPrintRanges);
}

void PrintDialog::OnCancel() {
  m_result = 2;
  m_done = true;
}

// m_done doubles as a guard: it is set before the printout begins, so a second press while that is
// running returns at once and does not print again. The result is 1 even when the printout fails;
// the failure is kept in m_printResult. The modal loop cannot return before this handler does, so
// Run comes back after the printout call.
void PrintDialog::OnOK() {
  if (m_done) return;
  m_result = 1;
  m_done = true;
  gtk_widget_hide(m_window);
  const std::u16string copiesText = EntryText(m_copies);
  int32_t shown = 0;
  // The page is asked for again here, not taken from m_pageText, which holds the page from when
  // the dialog was opened.
  m_view.GetPage(&shown);
  m_printedPages = PrintPageChoice(m_pages, shown, EntryText(m_ranges));
  // A copies field that starts with no digit prints one copy.
  m_printedCopies = PrintCopies(copiesText);
  const bool excel = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(m_excel));
  GtkWidget* owner = cf::ui::WidgetOf(m_owner);
  // The hidden dialog no longer covers the owner, so the owner is disabled for the length of the
  // printout call. It is enabled again before a failure is reported.
  if (owner) gtk_widget_set_sensitive(owner, FALSE);
  if (m_host) {
    m_host->SetExcelMode(excel);
    m_printResult = m_host->OutDoPrint(m_host->GetDocumentName(), m_printedPages, m_printedCopies);
  } else {
    const int32_t number = m_view.ViewPrint(U8(m_view.GetCaption()).c_str(), m_printedPages.c_str(), m_printedCopies);
    m_printResult = number;
  }
  if (owner) gtk_widget_set_sensitive(owner, TRUE);
  if (m_printResult != S_OK) {
    // A host supplies its own text. Without one the result number is put in brackets, so a result
    // of 5 ends the message with (5).
    const std::u16string message =
        m_host ? m_host->ErrorMessage() : u"印刷できませんでした。(" + U16(std::to_string(m_printResult)) + u")";
    cf::ui::MessageBox(m_owner, message, u"Error", cf::ui::MB_OK);
  }
}

// The typed count goes to the view before the printer is chosen, and is read back afterwards in
// case the choice changed it. When SelectPrinter does not answer S_OK, the field and the printer
// name stay as they were, but the view keeps the count it was given.
void PrintDialog::OnSettings() {
  m_view.SetCopy(LeadingNumber(EntryText(m_copies)));
  const std::string name = m_view.GetPrinterNameText();
  if (m_view.SelectPrinter(1, name.c_str()) != S_OK) return;
  int32_t copies = 1;
  m_view.GetCopy(&copies);
  gtk_entry_set_text(GTK_ENTRY(m_copies), std::to_string(static_cast<uint32_t>(copies)).c_str());
  gtk_label_set_text(GTK_LABEL(m_printerName), m_view.GetPrinterNameText().substr(0, 255).c_str());
}

}  // namespace cf::render::ui
