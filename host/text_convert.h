// CTextConvert: one text held in its "ANSI" form (the system code page:
// UTF-8 here, Shift-JIS when CELLFORGE_CODEPAGE=932 or a caller asks for
// code page 932) and its UTF-16 form, each made from the other once, on
// demand. The control's interfaces take UTF-16; page texts, document names
// and several engine calls take ANSI.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class CTextConvert {
 public:
  // An empty converter: both getters give null.
  CTextConvert() = default;
  // A text of the code page (NUL-terminated, or sized), or a UTF-16 text.
  // The given text is borrowed and must outlive the converter; null gives
  // an empty converter.
  explicit CTextConvert(const char* ansi, unsigned codePage = 0);
  explicit CTextConvert(std::string_view ansi, unsigned codePage = 0);
  explicit CTextConvert(const char16_t* wide, unsigned codePage = 0);
  explicit CTextConvert(std::u16string_view wide, unsigned codePage = 0);
  CTextConvert(const CTextConvert&) = delete;
  CTextConvert& operator=(const CTextConvert&) = delete;

  // The UTF-16 form, terminated: the given pointer itself when the
  // converter was built on one, else the form made from the ANSI text
  // (once). Null when the converter holds no text.
  const char16_t* GetWide();
  // The ANSI form, terminated, made (once) from the UTF-16 text when needed.
  const char* GetAnsi();
  // The same two forms with their lengths (empty when no text is held).
  std::u16string_view Wide();
  std::string_view Ansi();
  // The address of the UTF-16 form's pointer, as an array of one name.
  const char16_t* const* GetWideRef();

  // True when a conversion met text the code page cannot hold, or bytes
  // that are not text of it; that form is then the empty text (never a
  // text cut in the middle of a character). UTF-8 does not fail: what is
  // not UTF-8 becomes U+FFFD, and so does a lone surrogate.
  bool Failed() const { return m_failed; }

 private:
  unsigned CodePage() const;
  void MakeWide();
  void MakeAnsi();

  unsigned m_codePage = 0;  // 0: the system's ANSI code page
  // The given texts: a pointer kept as given when terminated, and the view.
  const char16_t* m_widePointer = nullptr;
  std::optional<std::u16string_view> m_wideGiven;
  const char* m_ansiPointer = nullptr;
  std::optional<std::string_view> m_ansiGiven;
  // The forms made by the converter.
  std::optional<std::u16string> m_wideMade;
  std::optional<std::string> m_ansiMade;
  const char16_t* m_wideRef = nullptr;
  bool m_failed = false;
};
