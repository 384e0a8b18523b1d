// The page setup elements of a worksheet: print options, page margins, page
// setup, header and footer with their six texts, and the row and column page
// breaks.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/workbook/element_base.h"

// "printOptions".
class CT_printOptions : public CXlsxBase {
 public:
  CT_printOptions() = default;
  CT_printOptions(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;

  cf::Bstr m_gridLines, m_gridLinesSet, m_headings, m_horizontalCentered, m_verticalCentered;
};

// "pageMargins": six margins in inches.
class CT_pageMargins : public CXlsxBase {
 public:
  CT_pageMargins() = default;
  CT_pageMargins(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;

  cf::Bstr m_bottom, m_footer, m_header, m_left, m_right, m_top;
};

// "pageSetup".
class CT_pageSetup : public CXlsxBase {
 public:
  CT_pageSetup() = default;
  CT_pageSetup(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;

  cf::Bstr m_blackAndWhite, m_cellComments, m_copies, m_draft, m_errors, m_firstPageNumber, m_fitToHeight,
      m_fitToWidth, m_horizontalDpi, m_orientation, m_pageOrder, m_paperSize, m_printDriver, m_scale,
      m_useFirstPageNumber, m_verticalDpi, m_rid;
};

// One of "oddHeader", "oddFooter", "evenHeader", "evenFooter",
// "firstHeader", "firstFooter": its text is the header or footer string.
class CT_COMMON_HeaderFooter : public CXlsxBase {
 public:
  CT_COMMON_HeaderFooter() = default;
  CT_COMMON_HeaderFooter(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;

  int32_t m_orderKey = 0;
};

// "headerFooter": its six texts are written in schema order.
class CT_headerFooter : public CXlsxBase {
 public:
  // Kinds of text.
  static constexpr int kOddPages = 0;
  static constexpr int kEvenPages = 1;
  static constexpr int kFirstPage = 2;

  CT_headerFooter() = default;
  CT_headerFooter(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  // Orders the six texts oddHeader, oddFooter, evenHeader, evenFooter,
  // firstHeader, firstFooter; other children keep their places after them.
  void SortChildren();
  // The member for a kind (0..2) of header or footer; null for another kind.
  CT_COMMON_HeaderFooter** MemberFor(bool footer, int kind);
  static std::u16string_view NameFor(bool footer, int kind);

  cf::Bstr m_alignWithMargins, m_differentFirst, m_differentOddEven, m_scaleWithDoc;
  CT_COMMON_HeaderFooter* m_oddHeader = nullptr;
  CT_COMMON_HeaderFooter* m_oddFooter = nullptr;
  CT_COMMON_HeaderFooter* m_evenHeader = nullptr;
  CT_COMMON_HeaderFooter* m_evenFooter = nullptr;
  CT_COMMON_HeaderFooter* m_firstHeader = nullptr;
  CT_COMMON_HeaderFooter* m_firstFooter = nullptr;
};

// "brk": one page break at the position "id".
class CT_brk : public CXlsxBase {
 public:
  CT_brk() = default;
  CT_brk(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;

  bool IsManual() const;

  cf::Bstr m_id, m_man, m_max, m_min, m_pt;
  int32_t m_position = 0;

 private:
  // The position from "id"; returns `ok`.
  int AfterRead(int ok);
};

// "rowBreaks" (row flag 1) or "colBreaks" (row flag 0): breaks in position
// order; the counts follow them when written.
class CT_colBreaks : public CXlsxBase {
 public:
  CT_colBreaks() { InitCollection(); }
  CT_colBreaks(const cf::xml::Node& node, CXlsxBase* parent);

  // Breaks by position.
  int Compare(const void* item, const void* key) const override;
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  // Adds a manual break at the position (1..1048575 for rows, 1..16383 for
  // columns) or removes it; position 0 with `remove` removes every break.
  // 1, or 0 when refused or nothing to remove.
  int SetBreak(int32_t position, int remove);
  int GetBreakCount() const { return GetChildCount(); }
  CT_brk* GetBreakAt(int index) const { return static_cast<CT_brk*>(GetChild(index)); }
  // "count" = the number of breaks, "manualBreakCount" = those with "man" set.
  void UpdateCounts();
  // The breaks follow inserted or deleted rows (a "rowBreaks") or columns
  // (a "colBreaks"): `pos` is the first row or column of the edit, `count`
  // its size, positive for an insertion and negative for a deletion. A
  // break moves with the row or column it stands before; it goes with it
  // when that is deleted, or when it would land at 0 or past the sheet. 1.
  int ShiftBreaks(int32_t pos, int32_t count);

  cf::Bstr m_count, m_manualBreakCount;
  int32_t m_rowFlag = 0;
};
