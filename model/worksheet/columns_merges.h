// The worksheet elements the report engine reads or changes besides the
// sheet data and page setup: column records, merged ranges, hyperlinks,
// sheet views and selections, the dimension, the sheet's default sizes and
// the reference to the drawing part (the phonetic properties are the shared
// strings' element, model/workbook/shared_strings.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "model/formula/formula_refs.h"
#include "model/workbook/clip_data.h"
#include "model/workbook/element_base.h"
#include "model/workbook/tables.h"

// ============================================================ Column records

// "col": one record for the columns min..max (1-based texts), held 0-based
// as first and last column.
class CT_col : public CXlsxBase {
 public:
  CT_col() = default;
  CT_col(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;

  // Makes this record a copy of the source: every attribute (bound) and the
  // column numbers. 1.
  int CopyFrom(const CT_col& source);
  // Sets first and last column and the "min" and "max" texts (attached
  // when new).
  void SetRange(int32_t firstCol, int32_t lastCol);
  // Do the two records carry the same attributes apart from min and max?
  bool SameFormat(const CT_col& other) const;
  // "width" as a number; false without one.
  bool GetWidth(double& width) const;
  // "style" as a number; -1 without one.
  int32_t GetStyleIndex() const;
  bool IsHidden() const;
  // The columns the record covers, 0-based.
  int32_t GetFirstColumn() const { return m_firstCol; }
  int32_t GetLastColumn() const { return m_lastCol; }

  cf::Bstr m_bestFit, m_collapsed, m_customWidth, m_hidden, m_max, m_min, m_outlineLevel, m_phonetic, m_style,
      m_width;
  int32_t m_firstCol = 0;
  int32_t m_lastCol = 0;

 private:
  void BindMembers();
  // The column numbers from "min" and "max"; returns `ok`.
  int AfterRead(int ok);
};

// "cols": the column records in column order, not overlapping. Left out of
// the written part while it holds none.
class CT_cols : public CXlsxBase {
 public:
  CT_cols() { InitCollection(); }
  CT_cols(const cf::xml::Node& node, CXlsxBase* parent);

  // -1 when a's last column is below b's first, 1 when a's first column is
  // above b's first, else 0 (a covers b's first column).
  int Compare(const void* item, const void* key) const override;
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;

  int GetColCount() const { return GetChildCount(); }
  CT_col* GetColAt(int index) const { return static_cast<CT_col*>(GetChild(index)); }
  // The record covering the column, or null.
  CT_col* FindCol(int32_t col) const;
  // Removes, cuts or splits the records over columns col..col+count-1; with
  // `shift` the later records move back by `count`. 1.
  int DeleteColumns(int32_t col, int32_t count, int shift);
  // Moves the records at or after `col` by `count` columns. 1.
  int InsertColumns(int32_t col, int32_t count);
  // Replaces the records over the record's band (put in order) by one new
  // record with its width (customWidth "1"; none for a negative width) and
  // style (none for a negative index). With emptyOnly the band is only
  // emptied and null returned. Adjacent records of the same format are
  // joined; the result is the record that covers the band.
  CT_col* AddColRecord(const ClipColumnRecord& record);
  // Puts a record built by the caller over its band (what was there is cut
  // away) and joins it with neighbours of the same format. Returns the
  // record that now covers its band.
  CT_col* PutRecord(std::unique_ptr<CT_col> record);

 private:
  int IndexAtOrAfter(int32_t col) const;
  CT_col* JoinNeighbours(int index);
  // Looks whether the records are in order; returns `ok`.
  int AfterRead(int ok);
  bool m_linear = false;  // records read overlapping: searched one by one
};

// ============================================================ Merged ranges

// "mergeCell": one merged range, parsed from "ref" (first column -1 when it
// does not parse; such a range is written back as read).
class CT_mergeCell : public CXlsxBase {
 public:
  CT_mergeCell() = default;
  CT_mergeCell(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;

  void ParseRef();
  // Sets the range and its "ref" (attached when new).
  void SetRange(int32_t col1, int32_t row1, int32_t col2, int32_t row2);
  bool IsValid() const { return m_col1 >= 0; }

  cf::Bstr m_ref;
  int32_t m_col1 = -1, m_row1 = -1, m_col2 = -1, m_row2 = -1;

 private:
  // ParseRef after a read; returns `ok`.
  int AfterRead(int ok);
};

// "mergeCells": the merged ranges; "count" follows them when written.
class CT_mergeCells : public CXlsxBase {
 public:
  CT_mergeCells() { InitCollection(); }
  CT_mergeCells(const cf::xml::Node& node, CXlsxBase* parent);

  // By rows, then columns; 0 for overlapping ranges (not a strict order:
  // never used to search for overlaps).
  int Compare(const void* item, const void* key) const override;
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  int GetMergeCount() const { return GetChildCount(); }
  CT_mergeCell* GetMergeAt(int index) const { return static_cast<CT_mergeCell*>(GetChild(index)); }
  // Adds the range (not a single cell, overlapping none) or, with `remove`,
  // removes every range overlapping it. 1, or 0 when refused.
  int SetMergeCell(int32_t col1, int32_t row1, int32_t col2, int32_t row2, int remove);
  // Index of the first range overlapping the given one, -1 when none.
  int FindOverlap(int32_t col1, int32_t row1, int32_t col2, int32_t row2) const;
  // Moves the ranges for an edit of the sheet (arguments as ShiftRange);
  // a range that is deleted or shrinks to one cell goes. 1.
  int ShiftRefs(int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount, int32_t colOffset,
                int32_t rowOffset);
  // "count" = the number of ranges.
  void UpdateCount();

  cf::Bstr m_count;
};

// ============================================================ Hyperlinks

// "hyperlink": its cell or range "ref"; "r:id" (an external target) stays
// an unbound record.
class CT_hyperlink : public CXlsxBase {
 public:
  CT_hyperlink() = default;
  CT_hyperlink(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;

  cf::Bstr m_display, m_location, m_ref, m_tooltip;
};

class CT_hyperlinks : public CXlsxBase {
 public:
  CT_hyperlinks() { InitCollection(); }
  CT_hyperlinks(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;

  int GetHyperlinkCount() const { return GetChildCount(); }
  CT_hyperlink* GetHyperlinkAt(int index) const { return static_cast<CT_hyperlink*>(GetChild(index)); }
  // Moves the linked cells and ranges for an edit of the sheet as merged
  // ranges move; a link goes only when its whole range is deleted. 1.
  int ShiftRefs(int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount, int32_t colOffset,
                int32_t rowOffset);
  // The locations that name a sheet ("'Q1 Data'!A1") follow a rename or
  // deletion of the sheets: each is parsed with `names` as a reference of
  // sheet `ownerId`, handed to `edit` and written back when it changed. 1.
  int EditLocations(const cf::ISheetNameLookup& names, int32_t ownerId,
                    const std::function<void(CXlsxFormula&)>& edit);
};

// ============================================================ Views

class CT_selection : public CXlsxBase {
 public:
  CT_selection() = default;
  CT_selection(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;

  cf::Bstr m_activeCell, m_sqref;
};

// The selections of a view, owned by it and placed among its children.
class CSelectionList : public CXlsxDeleteTable {
 public:
  // Takes ownership; the last one added is the view's selection.
  void Add(CXlsxBase* element);
  CT_selection* GetLast() const { return m_last; }

 private:
  CT_selection* m_last = nullptr;
};

class CT_sheetView : public CXlsxBase {
 public:
  CT_sheetView() = default;
  CT_sheetView(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;

  // "tabSelected" read as xsd:boolean.
  bool IsTabSelected() const;
  // Sets or clears "tabSelected" (an emptied flag is not written). 1.
  int SetTabSelected(bool selected);
  CT_selection* GetSelection() const { return m_selections.GetLast(); }

  cf::Bstr m_tabSelected, m_workbookViewId;
  // Owns the selections, which stand among the children.
  CSelectionList m_selections;
};

class CT_sheetViews : public CXlsxBase {
 public:
  CT_sheetViews() = default;
  CT_sheetViews(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;

  int GetViewCount() const { return GetChildCount(); }
  CT_sheetView* GetViewAt(int index) const { return static_cast<CT_sheetView*>(GetChild(index)); }
};

// ============================================================ Other children

// "dimension": the used range, brought up to date when a changed sheet is
// written.
class CT_dimension : public CXlsxBase {
 public:
  CT_dimension() = default;
  CT_dimension(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;

  // Sets "ref" (attached when new); no change when it already says so.
  void SetRef(std::u16string_view ref);

  cf::Bstr m_ref;
};

// "sheetFormatPr": the default row height and column width.
class CT_sheetFormatPr : public CXlsxBase {
 public:
  CT_sheetFormatPr() = default;
  CT_sheetFormatPr(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;

  bool HasCustomHeight() const;
  bool GetDefaultRowHeight(double& height) const;
  bool GetDefaultColWidth(double& width) const;

  cf::Bstr m_baseColWidth, m_customHeight, m_defaultColWidth, m_defaultRowHeight, m_outlineLevelCol,
      m_outlineLevelRow, m_thickBottom, m_thickTop, m_zeroHeight;
};

// "drawing": the relationship id of the sheet's drawing part.
class CT_drawing : public CXlsxBase {
 public:
  CT_drawing() = default;
  CT_drawing(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;

  cf::Bstr m_rid;
};
