// CXlsxName, the name of an element or attribute as written, interned.
#pragma once

#include <string_view>
#include <utility>

// An element or attribute name, qualified as written ("x:c", "r:id"). Equal
// names share one interned entry, so a name costs one pointer and compares by
// pointer; the entry also keeps the UTF-8 form the text writer writes.
class CXlsxName {
 public:
  CXlsxName() = default;
  explicit CXlsxName(std::u16string_view text);
  CXlsxName(const CXlsxName& other);
  CXlsxName& operator=(const CXlsxName& other);
  CXlsxName(CXlsxName&& other) noexcept : m_entry(std::exchange(other.m_entry, nullptr)) {}
  CXlsxName& operator=(CXlsxName&& other) noexcept;
  ~CXlsxName();

  bool IsEmpty() const { return m_entry == nullptr; }
  std::u16string_view View() const;
  // The name as UTF-8 (empty for an empty name).
  std::string_view Utf8() const;
  // "x" of "x:c"; empty without a prefix.
  std::u16string_view Prefix() const;
  // "c" of "x:c"; the whole name without a prefix.
  std::u16string_view LocalName() const;
  // "xmlns" or "xmlns:p": a namespace declaration, declaring DeclaredPrefix().
  bool IsNamespaceDeclaration() const;
  std::u16string_view DeclaredPrefix() const;

  bool operator==(const CXlsxName& other) const;
  bool operator==(std::u16string_view text) const { return View() == text; }

  struct Entry;

 private:
  const Entry* m_entry = nullptr;
};
