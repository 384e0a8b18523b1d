// Message boxes, the save-file dialog and the modal loop of dialogs. A test
// (or a host that scripts the windows) can answer them instead of a user:
// each kind has an answering hook for the calling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/window_table.h"

namespace cf::ui {

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr unsigned MB_OK = 0;
inline constexpr unsigned MB_YESNO = 4;

// A modal message box over the owner (0: none) with OK or Yes and No:
// IDOK, IDYES or IDNO; 0 without a display.
int MessageBox(WindowNumber owner, std::u16string_view text, std::u16string_view caption, unsigned buttons);
using MessageBoxAnswer = std::function<int(std::u16string_view text, std::u16string_view caption, unsigned buttons)>;
// Answers the thread's message boxes with the function (empty: a user does).
void SetMessageBoxAnswer(MessageBoxAnswer answer);

struct SaveFileRequest {
  std::u16string title;
  std::u16string filterName;  // "Excel 2007 ファイル(*.xlsx)"
  std::u16string pattern;     // "*.xlsx"
  std::u16string defaultExtension;
  std::u16string initialPath;  // the file name the dialog starts with
};
// The save-file dialog over the owner: the chosen path (with the default
// extension added when the name has none), or nothing when cancelled or
// without a display.
bool SaveFileDialog(WindowNumber owner, const SaveFileRequest& request, std::u16string* chosen);
using SaveFileAnswer = std::function<bool(const SaveFileRequest&, std::u16string* chosen)>;
void SetSaveFileAnswer(SaveFileAnswer answer);

// Called with every modal dialog of the component when its loop begins (its
// top-level widget and its name), so that a script can drive it.
using ModalHook = std::function<void(GtkWidget* dialog, std::string_view name)>;
void SetModalHook(ModalHook hook);
// Runs a dialog's modal loop until `done` is set: the hook sees it first.
void RunModal(GtkWidget* dialog, std::string_view name, const bool& done);

}  // namespace cf::ui
