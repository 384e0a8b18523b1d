// The progress dialog over GTK.
#include "render/ui/progress_dialog.h"

#include <gtk/gtk.h>

#include "platform/ui/ui_display.h"
#include "platform/win/text.h"

namespace cf::render::ui {
namespace {

// Shows the progress of long work in a small window and carries a stop request back to the worker.
// The worker calls ProgressStep for each step; that dispatches waiting events, during which a
// click may reach PressStop, and then goes through SendMessage to Show and copies the stop flag
// into the record. Open and Close make and free the widgets, and between them the window is also
// listed in the window table.
void StopClicked(GtkButton*, gpointer dialog) { static_cast<ProgressDialog*>(dialog)->PressStop(); }

// The dialog has no close of its own: it lives until its creator closes it.
gboolean RefuseDelete(GtkWidget*, GdkEvent*, gpointer) { return TRUE; }

}  // namespace

ProgressDialog::~ProgressDialog() { Close(); }

// The owner arrives as a window number cast to a pointer and is cast back here. When the dialog is
// already open this returns true and leaves its caption and owner alone.
bool ProgressDialog::Open(std::u16string_view caption, void* ownerWindow) {
  if (!cf::ui::OpenDisplay()) return false;
  if (m_window) return true;
  m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref_sink(m_window);
  gtk_window_set_title(GTK_WINDOW(m_window), U8(caption).c_str());
  gtk_window_set_resizable(GTK_WINDOW(m_window), FALSE);
  gtk_window_set_position(GTK_WINDOW(m_window), GTK_WIN_POS_CENTER);
  gtk_window_set_default_size(GTK_WINDOW(m_window), 280, 100);
  if (GtkWindow* owner = cf::ui::ToplevelOf(reinterpret_cast<cf::ui::WindowNumber>(ownerWindow)))
    gtk_window_set_transient_for(GTK_WINDOW(m_window), owner);
  g_signal_connect(m_window, "delete-event", G_CALLBACK(RefuseDelete), nullptr);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_container_set_border_width(GTK_CONTAINER(box), 8);
  m_bar_widget = gtk_progress_bar_new();
  m_label = gtk_label_new("");
  m_button = gtk_button_new_with_mnemonic("中止(_S)");
  gtk_widget_set_halign(m_button, GTK_ALIGN_CENTER);
  g_signal_connect(m_button, "clicked", G_CALLBACK(StopClicked), this);
  gtk_box_pack_start(GTK_BOX(box), m_bar_widget, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), m_label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), m_button, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(m_window), box);
  gtk_widget_show_all(m_window);
  gtk_widget_grab_focus(m_button);
  m_number = cf::ui::RegisterWidget(m_window);
  return true;
}

// May be called twice, or without Open. Clearing the pointers is what makes Text and Show skip the
// freed widgets.
void ProgressDialog::Close() {
  if (!m_window) return;
  cf::ui::UnregisterWindow(m_number);
  m_number = 0;
  g_signal_handlers_disconnect_by_data(m_button, this);
  gtk_widget_destroy(m_window);
  g_object_unref(m_window);
  m_window = m_bar_widget = m_label = m_button = nullptr;
}

std::u16string ProgressDialog::Text() const {
  if (!m_label) return {};
  return U16(gtk_label_get_text(GTK_LABEL(m_label)));
}

// The bar values are stored even without a window, so Bar answers in either case. A position of 3
// in a range of 12 fills 0.25; a range of 0 gives an empty bar and no division.
void ProgressDialog::Show(const ProgressRecord& record) {
  m_bar = ProgressBar(record.count, record.total);
  if (!m_window) return;
  gtk_label_set_text(GTK_LABEL(m_label), U8(ProgressText(record.count, record.total)).c_str());
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_bar_widget),
                                m_bar.range > 0 ? static_cast<double>(m_bar.position) / m_bar.range : 0.0);
}

// A 0 does not tell a quiet message from a refused one, but only a refused one leaves the record
// untouched.
intptr_t ProgressDialog::SendMessage(UINT message, uintptr_t, ProgressRecord* record) {
  if (!record || (message != kProgressMessage && message != kProgressMessageQuiet)) return 0;
  Show(*record);
  record->stop = m_stop;
  return message == kProgressMessage ? 1 : 0;
}

void ProgressDialog::ProgressStep(LONG kind, ProgressRecord& record) {
  cf::ui::PumpUiMessages();
  SendMessage(kProgressMessage, static_cast<uintptr_t>(kind), &record);
}

}  // namespace cf::render::ui
