// Message boxes and the save-file dialog over GTK.
#include "platform/ui/common_dialogs.h"

#include <gtk/gtk.h>

#include "platform/ui/ui_display.h"
#include "platform/win/text.h"

namespace cf::ui {
namespace {

// Puts the GTK dialogs behind plain calls that a script can answer. Each call needs an open
// display first, then consults the calling thread's own hooks. An installed answer function
// replaces the GTK dialog altogether, whereas the modal hook merely runs before the loop, which
// still waits for `done`. A hook must therefore be set on the thread that later opens the dialog.
struct Hooks {
  MessageBoxAnswer messageBox;
  SaveFileAnswer saveFile;
  ModalHook modal;
};

Hooks& ThreadHooks() {
  thread_local Hooks hooks;
  return hooks;
}

}  // namespace

void SetMessageBoxAnswer(MessageBoxAnswer answer) { ThreadHooks().messageBox = std::move(answer); }
void SetSaveFileAnswer(SaveFileAnswer answer) { ThreadHooks().saveFile = std::move(answer); }
void SetModalHook(ModalHook hook) { ThreadHooks().modal = std::move(hook); }

int MessageBox(WindowNumber owner, std::u16string_view text, std::u16string_view caption, unsigned buttons) {
  if (!OpenDisplay()) return 0;
  if (ThreadHooks().messageBox) return ThreadHooks().messageBox(text, caption, buttons);
  const std::string body = U8(text);
  // The text is passed through "%s", so a percent sign in it is shown and not read as a format.
  GtkWidget* box = gtk_message_dialog_new(ToplevelOf(owner), GTK_DIALOG_MODAL,
                                          buttons == MB_YESNO ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                          buttons == MB_YESNO ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s",
                                          body.c_str());
  gtk_window_set_title(GTK_WINDOW(box), U8(caption).c_str());
  const int response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  // Closing the box without a button gives another response, which counts as No.
  if (buttons == MB_YESNO) return response == GTK_RESPONSE_YES ? IDYES : IDNO;
  return IDOK;
}

bool SaveFileDialog(WindowNumber owner, const SaveFileRequest& request, std::u16string* chosen) {
  if (!chosen || !OpenDisplay()) return false;
  if (ThreadHooks().saveFile) return ThreadHooks().saveFile(request, chosen);
  GtkWidget* dialog = gtk_file_chooser_dialog_new(U8(request.title).c_str(), ToplevelOf(owner),
                                                  GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel", GTK_RESPONSE_CANCEL,
                                                  "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  // The filter starts with a floating reference that the chooser takes over, so it is not released
  // here.
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, U8(request.filterName).c_str());
  gtk_file_filter_add_pattern(filter, U8(request.pattern).c_str());
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
  if (!request.initialPath.empty()) {
    const std::string path = U8(request.initialPath);
    // Setting a file name needs a full path and also picks the folder; a bare name can only fill
    // the name field.
    if (path.find('/') != std::string::npos)
      gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), path.c_str());
    else
      gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), path.c_str());
  }
  bool ok = false;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      std::u16string path = U16(name);
      g_free(name);
      const size_t slash = path.rfind(u'/');
      const size_t dot = path.rfind(u'.');
      // Only a dot after the last slash counts as an extension. In "/tmp/v1.2/book" the dot is at
      // 7 and the slash at 9, so the extension is added.
      if (!request.defaultExtension.empty() && (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)))
        path += u"." + request.defaultExtension;
      *chosen = path;
      ok = true;
    }
  }
  gtk_widget_destroy(dialog);
  return ok;
}

void RunModal(GtkWidget* dialog, std::string_view name, const bool& done) {
  if (!DisplayOpen()) return;
  if (ThreadHooks().modal) ThreadHooks().modal(dialog, name);
  // `done` is captured by reference, so a change made by a handler during the loop is seen; if the
  // hook has set it already, no event is waited for.
  RunUntil([&] { return done; });
}

}  // namespace cf::ui
