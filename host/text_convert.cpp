// Texts in the ANSI code page and in UTF-16, converted once on demand.
#include "host/text_convert.h"

#include "platform/win/text.h"

// Null returns with both views unset, so the getters give null. An empty string still sets
// m_ansiGiven, with length zero, and gives a pointer to an empty text.
CTextConvert::CTextConvert(const char* ansi, unsigned codePage) : m_codePage(codePage) {
  if (!ansi) return;
  m_ansiPointer = ansi;
  m_ansiGiven = std::string_view(ansi);
}

// A sized text may lack a terminator, so m_ansiPointer stays null and GetAnsi makes a terminated
// copy through MakeAnsi.
CTextConvert::CTextConvert(std::string_view ansi, unsigned codePage)
    : m_codePage(codePage), m_ansiGiven(ansi) {}

CTextConvert::CTextConvert(const char16_t* wide, unsigned codePage) : m_codePage(codePage) {
  if (!wide) return;
  m_widePointer = wide;
  m_wideGiven = std::u16string_view(wide);
}

CTextConvert::CTextConvert(std::u16string_view wide, unsigned codePage)
    : m_codePage(codePage), m_wideGiven(wide) {}

unsigned CTextConvert::CodePage() const { return m_codePage ? m_codePage : cf::AnsiCodePage(); }

void CTextConvert::MakeWide() {
  // The optional being set marks the work as done, so an empty or failed result is not converted
  // again, and pointers already handed out stay valid.
  if (m_wideMade) return;
  std::u16string wide;
  if (m_ansiGiven) {
    if (CodePage() == cf::kCodePageUtf8) {
      wide = cf::Utf8ToUtf16Lossy(*m_ansiGiven);
    } else if (!cf::CodePageToWide(CodePage(), *m_ansiGiven, wide)) {
      wide.clear();
      // The cleared text is still stored below, so GetWide then gives an empty string, not null.
      m_failed = true;
    }
  } else if (m_wideGiven) {
    wide.assign(*m_wideGiven);  // a sized text given without its terminator
  }
  m_wideMade = std::move(wide);
}

void CTextConvert::MakeAnsi() {
  if (m_ansiMade) return;
  std::string ansi;
  if (m_wideGiven) {
    if (CodePage() == cf::kCodePageUtf8) {
      ansi = cf::Utf16ToUtf8(*m_wideGiven);
    } else if (!cf::WideToCodePage(CodePage(), *m_wideGiven, ansi)) {
      ansi.clear();
      m_failed = true;
    }
  } else if (m_ansiGiven) {
    ansi.assign(*m_ansiGiven);
  }
  m_ansiMade = std::move(ansi);
}

const char16_t* CTextConvert::GetWide() {
  if (m_widePointer) return m_widePointer;
  if (!m_wideGiven && !m_ansiGiven) return nullptr;
  MakeWide();
  return m_wideMade->c_str();
}

const char* CTextConvert::GetAnsi() {
  if (m_ansiPointer) return m_ansiPointer;
  if (!m_wideGiven && !m_ansiGiven) return nullptr;
  MakeAnsi();
  return m_ansiMade->c_str();
}

// A given view is returned as it is, without a copy, so it need not be terminated.
std::u16string_view CTextConvert::Wide() {
  if (m_wideGiven) return *m_wideGiven;
  if (!m_ansiGiven) return {};
  MakeWide();
  return *m_wideMade;
}

std::string_view CTextConvert::Ansi() {
  if (m_ansiGiven) return *m_ansiGiven;
  if (!m_wideGiven) return {};
  MakeAnsi();
  return *m_ansiMade;
}

// The address is that of a member, so it is valid only while the converter lives.
const char16_t* const* CTextConvert::GetWideRef() {
  m_wideRef = GetWide();
  return &m_wideRef;
}
