// Table parts (list objects: CT_table with its autoFilter and columns), the
// search for the package's highest table id, and CXlsxDeleteTable, the
// owning list for elements that stand among the children as placeholders.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/workbook/element_base.h"

class CXlsxZip;
class CT_Types;

constexpr char16_t kTableContentType[] = u"application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml";

// Owns element objects that are also reachable through placeholders among
// an element's ordered children (content-type Defaults, string runs).
class CXlsxDeleteTable {
 public:
  CXlsxDeleteTable() = default;
  CXlsxDeleteTable(const CXlsxDeleteTable&) = delete;
  CXlsxDeleteTable& operator=(const CXlsxDeleteTable&) = delete;
  // Deletes every held object.
  virtual ~CXlsxDeleteTable();

  // Takes ownership.
  void Add(CXlsxBase* element);
  // Deletes `element` when held (its placeholder is the owner's business);
  // 1 when it was held.
  int Remove(CXlsxBase* element);
  void Clear();
  int GetCount() const { return static_cast<int>(m_items.size()); }
  CXlsxBase* Get(int index) const;

 private:
  std::vector<CXlsxBase*> m_items;
};

// "tableColumn": one column of a table.
class CT_tableColumn : public CXlsxBase {
 public:
  CT_tableColumn() = default;
  CT_tableColumn(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  // The id as a number, -1 when absent or not a number.
  int32_t GetId() const;

  cf::Bstr m_id;
  cf::Bstr m_name;
  static const CXlsxField kFields[];
};

// "tableColumns": the columns in document order; "count" is written as the
// number of columns.
class CT_tableColumns : public CXlsxBase {
 public:
  CT_tableColumns() = default;
  CT_tableColumns(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  int GetColumnCount() const { return GetChildCount(); }
  CT_tableColumn* GetColumn(int index) const { return static_cast<CT_tableColumn*>(GetChild(index)); }
  // A new column at `position` (-1 appends) with id one above the highest and
  // `name`, or, when that name is empty or taken (names are compared without
  // ASCII case), "Column<n>" with the first free n. Marks dirty.
  CT_tableColumn* NewColumn(std::u16string_view name, int position = -1);
  // Sets "count" from the columns (done before every write).
  void UpdateCount();

  cf::Bstr m_count;
  static const CXlsxField kFields[];

 private:
  bool NameTaken(std::u16string_view name) const;
};

// "autoFilter": its ref; everything inside is kept generically.
class CT_autoFilter : public CXlsxBase {
 public:
  CT_autoFilter() = default;
  CT_autoFilter(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;

  cf::Bstr m_ref;
  static const CXlsxField kFields[];
};

// "table": the root of a table part.
class CT_table : public CXlsxBase {
 public:
  CT_table() = default;
  CT_table(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  // The id as a number, 0 when absent or not a number.
  int32_t GetId() const;
  // Writes the table into its part when it changed (nothing otherwise).
  int WritePart(CXmlsEntry* part) { return WritePartRoot(part); }

  cf::Bstr m_id;
  cf::Bstr m_name;
  cf::Bstr m_displayName;
  cf::Bstr m_ref;
  cf::Bstr m_totalsRowShown;
  // Borrowed: the tree owns them at their place; null when absent.
  CT_autoFilter* m_autoFilter = nullptr;
  CT_tableColumns* m_tableColumns = nullptr;
  static const CXlsxField kFields[];
};

// Is the part a table part: its content type says so, or its root is a
// SpreadsheetML "table" (whatever its name)?
bool IsTablePart(const CXmlsEntry& part, const CT_Types* types);
// The highest table id of the package's table parts; 0 when there is none.
int32_t FindHighestTableId(const CXlsxZip& package, const CT_Types* types);
