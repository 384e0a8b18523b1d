// The workbook part ("xl/workbook.xml") as element classes: CT_workbook and
// the children the workbook model works with (file version, workbook
// properties, book views, sheets, calculation properties, defined names).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "model/workbook/defined_names.h"
#include "model/workbook/element_base.h"

class CT_Relationships;
class CXlsxBookData;

// "fileVersion".
class CT_fileVersion : public CXlsxBase {
 public:
  CT_fileVersion() = default;
  CT_fileVersion(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;

  cf::Bstr m_appName, m_lastEdited, m_lowestEdited, m_rupBuild, m_typelibIID;
  static const CXlsxField kFields[];
};

// "workbookPr".
class CT_workbookPr : public CXlsxBase {
 public:
  CT_workbookPr() = default;
  CT_workbookPr(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  // The 1904 date system ("date1904", default off).
  bool IsDate1904() const { return cf::ReadFlag(m_date1904, false); }

  cf::Bstr m_allowRefreshQuery, m_audit, m_backupFile, m_checkCompatibility, m_date1904, m_defaultThemeVersion,
      m_filterPrivacy, m_hidePivotFieldList, m_promptedSolutions, m_publishItems, m_saveExternalLinkValues,
      m_showBorderUnselectedTables, m_showInkAnnotation, m_showObjects, m_showPivotChartFilter, m_updateLinks,
      m_vbName;
  static const CXlsxField kFields[];
};

// "workbookView".
class CT_workbookView : public CXlsxBase {
 public:
  CT_workbookView() = default;
  CT_workbookView(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  // activeTab and firstSheet as numbers (0 when absent, the schema default).
  int32_t GetActiveTab() const;
  int32_t GetFirstSheet() const;

  cf::Bstr m_activeTab, m_autoFilterDateGrouping, m_firstSheet, m_minimized, m_showHorizontalScroll, m_showSheetTabs,
      m_showVerticalScroll, m_tabRatio, m_visibility, m_windowHeight, m_windowWidth, m_xWindow, m_yWindow;
  static const CXlsxField kFields[];
};

// "bookViews": the workbookView elements, in the typed children.
class CT_bookViews : public CXlsxBase {
 public:
  CT_bookViews() = default;
  CT_bookViews(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  CT_workbookView* GetView(int index) const { return static_cast<CT_workbookView*>(GetChild(index)); }

  static const CXlsxField kFields[];
};

// "sheet": one sheet of the book.
class CT_sheet : public CXlsxBase {
 public:
  CT_sheet() = default;
  CT_sheet(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;

  // The sheetId number: -1 when sheetId is absent or not a number.
  int32_t GetSheetId() const { return m_sheetIdNumber; }
  // Sets sheetId (text and number).
  void SetSheetId(int32_t id);

  cf::Bstr m_name;
  cf::Bstr m_sheetId;
  cf::Bstr m_state;
  cf::Bstr m_type;
  cf::Bstr m_rid;  // r:id, found by namespace whatever the prefix
  int32_t m_sheetIdNumber = -1;
  static const CXlsxField kFields[];

 private:
  void ReadSheetId();
};

// "sheets": the sheet elements, in the typed children in document order.
class CT_sheets : public CXlsxBase {
 public:
  CT_sheets() = default;
  CT_sheets(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;

  int GetSheetCount() const { return GetChildCount(); }
  CT_sheet* GetSheet(int index) const { return static_cast<CT_sheet*>(GetChild(index)); }
  // The first sheet whose r:id equals the text (with case), and its index;
  // null (index untouched) when none.
  CT_sheet* FindByRelId(std::u16string_view relId, int* index = nullptr) const;
  // A new "sheet" (parent this element, not yet placed: the caller puts it
  // in with InsertAt) with empty name, sheetId, state, type and r:id
  // records bound in that order. The r:id takes the prefix the part binds to
  // the relationships namespace; a part root without one declares "r".
  // Marks dirty.
  std::unique_ptr<CT_sheet> NewSheetElement();
  // NewSheetElement appended to the sheets.
  CT_sheet* NewSheet();

  // The highest sheetId read (absent ones count as 0), at least 0; the
  // sheet list raises it for every added sheet and never lowers it.
  int32_t GetHighestSheetId() const { return m_highestSheetId; }
  // Raises the highest sheetId by one and returns it.
  int32_t RaiseHighestSheetId();

  static const CXlsxField kFields[];

 private:
  int32_t m_highestSheetId = 0;
};

// "calcPr".
class CT_calcPr : public CXlsxBase {
 public:
  CT_calcPr() = default;
  CT_calcPr(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;

  cf::Bstr m_calcCompleted, m_calcId, m_calcMode, m_calcOnSave, m_concurrentCalc, m_concurrentManualCount,
      m_fullCalcOnLoad, m_fullPrecision, m_iterate, m_iterateCount, m_iterateDelta, m_refMode;
  static const CXlsxField kFields[];
};

// "workbook": the root of the workbook part.
class CT_workbook : public CXlsxBase {
 public:
  CT_workbook() = default;
  CT_workbook(const cf::xml::Node& node, CXlsxBase* parent);
  ~CT_workbook() override;
  int GetElementData(const cf::xml::Node& node) override;

  // The workbook relationships (owned, not a child).
  CT_Relationships* GetRelationships() const { return m_relationships.get(); }
  void SetRelationships(std::unique_ptr<CT_Relationships> relationships);
  CXlsxBookData* GetBook() const { return m_book; }
  void SetBook(CXlsxBookData* book) { m_book = book; }

  cf::Bstr m_name;
  // Borrowed: the tree owns each at its place; null when absent. A second
  // element of one of these names stays generic.
  CT_bookViews* m_bookViews = nullptr;
  CT_calcPr* m_calcPr = nullptr;
  CT_definedNames* m_definedNames = nullptr;
  CT_fileVersion* m_fileVersion = nullptr;
  CT_sheets* m_sheets = nullptr;
  CT_workbookPr* m_workbookPr = nullptr;
  static const CXlsxField kFields[];

 private:
  std::unique_ptr<CT_Relationships> m_relationships;
  CXlsxBookData* m_book = nullptr;
};
