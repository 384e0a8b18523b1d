// The content types part ("[Content_Types].xml"): CT_Types with its Override
// and Default entries, looked up and added without duplicates.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "model/workbook/element_base.h"
#include "model/workbook/tables.h"

constexpr char16_t kContentTypesNamespace[] = u"http://schemas.openxmlformats.org/package/2006/content-types";

// "Override": the content type of one part.
class CT_Override : public CXlsxBase {
 public:
  CT_Override() = default;
  CT_Override(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;

  cf::Bstr m_partName;
  cf::Bstr m_contentType;
  static const CXlsxField kFields[];
};

// "Default": the content type of every part with an extension.
class CT_Default : public CXlsxBase {
 public:
  CT_Default() = default;
  CT_Default(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;

  cf::Bstr m_extension;
  cf::Bstr m_contentType;
  static const CXlsxField kFields[];
};

// The root "Types" element. Each Override and Default stands at its place
// among the children (so a rewritten part keeps the order read, new entries
// last) and is owned by the Override or Default list. Part names and
// extensions are compared without ASCII case, as the package rules say.
class CT_Types : public CXlsxBase {
 public:
  // An empty "Types" root for a package built in memory.
  CT_Types();
  CT_Types(const cf::xml::Node& root, CXlsxBase* owner);

  int GetElementData(const cf::xml::Node& node) override;
  // The part-root write-back: nothing while clean, else the whole part.
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;

  // The Override for the part (a name with or without its leading "/"),
  // with its index; null when none.
  CT_Override* FindOverride(std::u16string_view partName, int* index = nullptr) const;
  // Sets the part's content type: an existing Override takes it, else a new
  // one is appended ("/" is put in front of a name without one). Marks dirty
  // when anything changed.
  CT_Override* AddOverride(std::u16string_view partName, std::u16string_view contentType);
  // AddOverride with "application/vnd.openxmlformats-officedocument" + suffix.
  CT_Override* AddOverrideBySuffix(std::u16string_view partName, std::u16string_view suffix);
  // Removes the part's Override; 1 when there was one. Marks dirty.
  int RemoveOverride(std::u16string_view partName);

  CT_Default* FindDefault(std::u16string_view extension) const;
  // The Default for the extension: an existing one keeps its content type
  // unless `replace` is set; a new one is placed after the last child. No
  // second Default for one extension is ever made. Marks dirty when anything
  // changed.
  CT_Default* SetDefault(std::u16string_view extension, std::u16string_view contentType, int replace);

  // The content type of a part: its Override, else the Default of its
  // extension; empty when neither.
  std::u16string_view GetContentType(std::u16string_view partName) const;

  int GetOverrideCount() const { return m_overrides.GetCount(); }
  CT_Override* GetOverride(int index) const { return static_cast<CT_Override*>(m_overrides.Get(index)); }
  int GetDefaultCount() const { return m_defaults.GetCount(); }
  CT_Default* GetDefault(int index) const { return static_cast<CT_Default*>(m_defaults.Get(index)); }

  CXlsxBase* GetOwner() const { return m_owner; }

  CXlsxDeleteTable m_overrides;
  CXlsxDeleteTable m_defaults;
  static const CXlsxField kFields[];

 private:
  // The overrides by their part name without "/" in ASCII lower case (the
  // first of equal names), so that a package of many parts finds each
  // part's Override without a walk. Built on first use and kept in step by
  // AddOverride and RemoveOverride; rebuilt when the list's count differs.
  void IndexOverrides() const;
  mutable std::unordered_map<std::u16string, CT_Override*> m_overrideIndex;
  mutable int m_indexedOverrides = -1;

  CXlsxBase* m_owner = nullptr;
};
