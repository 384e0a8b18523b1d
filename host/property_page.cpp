// The property page of the template names.
#include "host/property_page.h"

#include "host/sheetcast.h"
#include "platform/com/bstr.h"
#include "platform/win/text.h"

namespace cf::host {

namespace {

// Carries two names between the control and a pair of edit texts: Open reads them through the
// getters, typing and browsing change only the page's copies, and Apply writes them back. The page
// holds ANSI text and the control wide text, so both directions convert. When reading fails the
// edit becomes empty; when a text cannot be converted for writing, its property is not touched.
std::string ReadName(ISheetcast& control, HRESULT (ISheetcast::*get)(BSTR*)) {
  Bstr name;
  if (FAILED((control.*get)(name.Put()))) return {};
  std::string ansi;
  return WideToAnsi(name.View(), ansi) ? ansi : std::string();
}

void WriteName(ISheetcast& control, HRESULT (ISheetcast::*put)(BSTR), const std::string& text) {
  std::u16string wide;
  if (!AnsiToWide(text, wide)) return;
  const Bstr name(wide);
  (control.*put)(name.Get());  // the control refuses a name it cannot keep
}

}  // namespace

CPropXlsName::CPropXlsName(FileChooser chooser, StatusSink status)
    : m_chooser(std::move(chooser)), m_status(std::move(status)) {}

HRESULT CPropXlsName::SetObjects(IUnknown* first) {
  m_control = nullptr;
  if (!first) return E_POINTER;
  return first->QueryInterface(ISheetcast::kIid, reinterpret_cast<void**>(m_control.Put()));
}

int CPropXlsName::Open() {
  if (m_control) {
    m_fileName = ReadName(*m_control.Get(), &ISheetcast::get_FileName);
    m_embedName = ReadName(*m_control.Get(), &ISheetcast::get_EmbedName);
  }
  const DISPID target = PropertyPageFocusTarget();
  m_focus = target == 100 ? kFileNameEdit : target == 101 ? kEmbedNameEdit : 0;
  // Property 101 focuses edit 2004 and so presses button 2005; the chooser runs before Open
  // returns.
  if (m_focus) Command(m_focus + 1);
  return m_focus;
}

void CPropXlsName::MakeDirty() {
  m_dirty = true;
  if (m_status) m_status();
}

void CPropXlsName::EditChanged(int edit, std::string text) {
  // Edit() takes any id but 2001 for the embed name, so other ids must stop here.
  if (edit != kFileNameEdit && edit != kEmbedNameEdit) return;
  Edit(edit) = std::move(text);
  MakeDirty();
}

void CPropXlsName::Command(int button) {
  if (button == kFileNameBrowse || button == kEmbedNameBrowse) {
    const int edit = button - 1;
    if (!m_chooser) return;
    if (std::optional<std::string> chosen = m_chooser(Edit(edit))) {
      Edit(edit) = std::move(*chosen);
      m_focus = edit;
      MakeDirty();
    }
  } else if (button == kFileNameOpen || button == kEmbedNameOpen) {
    // An open button's id is its edit's plus 2: 2006 records the text of 2004.
    m_opened = Edit(button - 2);
  }
}

HRESULT CPropXlsName::Apply() {
  if (m_control) {
    WriteName(*m_control.Get(), &ISheetcast::put_FileName, m_fileName);
    WriteName(*m_control.Get(), &ISheetcast::put_EmbedName, m_embedName);
  }
  m_dirty = false;
  return S_OK;
}

}  // namespace cf::host
