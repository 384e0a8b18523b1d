// CPropXlsName: the control's property page for its two template names,
// FileName and EmbedName, as a set of edit texts. Each name has an edit, a
// browse button (id of the edit + 1) and an open button (id of the edit +
// 2). The page edits the first object the development environment gives
// it; Apply writes both names to it. Opening the page after the control
// mapped one of the two properties to it focuses that property's edit and
// asks for its file at once. The open button only records the name: no
// program is ever started on a typed text.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/sheetcast_interface.h"
#include "platform/com/unknown.h"

namespace cf::host {

class CPropXlsName {
 public:
  static constexpr int kFileNameEdit = 2001;
  static constexpr int kFileNameBrowse = 2002;
  static constexpr int kFileNameOpen = 2003;
  static constexpr int kEmbedNameEdit = 2004;
  static constexpr int kEmbedNameBrowse = 2005;
  static constexpr int kEmbedNameOpen = 2006;

  // What the page asks of a file dialog: the chosen path, or none when the
  // user cancels. Without one, browsing chooses nothing.
  using FileChooser = std::function<std::optional<std::string>(const std::string& initial)>;
  // What the page tells its site: the page became dirty and should be validated.
  using StatusSink = std::function<void()>;

  explicit CPropXlsName(FileChooser chooser = {}, StatusSink status = {});

  // The objects the environment edits: only the first is used. E_NOINTERFACE
  // when it is no control.
  HRESULT SetObjects(IUnknown* first);
  // Shows the page: the edits take the control's names; after a mapping the
  // mapped property's edit is focused and its file asked for. The edit
  // focused (0: none).
  int Open();
  // The user typed into an edit: the page is dirty.
  void EditChanged(int edit, std::string text);
  // A button: browse asks the file chooser with the edit's text; open records the name.
  void Command(int button);
  // Writes both names to the control; the page is clean again. S_OK.
  HRESULT Apply();

  const std::string& EditText(int edit) const { return edit == kFileNameEdit ? m_fileName : m_embedName; }
  bool IsDirty() const { return m_dirty; }
  int Focused() const { return m_focus; }
  // The names the open buttons were pressed for, last first.
  const std::string& LastOpened() const { return m_opened; }

 private:
  std::string& Edit(int edit) { return edit == kFileNameEdit ? m_fileName : m_embedName; }
  void MakeDirty();

  FileChooser m_chooser;
  StatusSink m_status;
  ComPtr<ISheetcast> m_control;
  std::string m_fileName, m_embedName, m_opened;
  bool m_dirty = false;
  int m_focus = 0;
};

}  // namespace cf::host
