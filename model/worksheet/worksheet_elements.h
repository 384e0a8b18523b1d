// The worksheet element tree: CT_worksheet, the root of one worksheet part,
// with typed pointers to the children the report engine edits, its reading
// (sheet data streamed, the rest from the DOM), its write-back as text or
// DOM, and the editing operations for page setup, columns, merged ranges
// and the drawing reference. New children always go to their schema place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/formula/formula_upkeep.h"
#include "model/workbook/element_base.h"
#include "model/worksheet/columns_merges.h"
#include "model/worksheet/page_setup.h"
#include "model/worksheet/sheet_data.h"

class CQorXml;
class CT_phoneticPr;
class CXlsxSheetData;
class CXlsxZip;

namespace cf {

// What a worksheet tree needs of the book that owns it. The workbook model
// implements it; the tree only borrows it.
class IWorksheetBook {
 public:
  virtual ~IWorksheetBook() = default;
  // The book's sheets by name and id, for the sheet prefixes in formulas
  // (null: prefixes stay unresolved).
  virtual const ISheetNameLookup* GetSheetNameLookup() const = 0;
  // A cell gained a formula or its formula changed, or with `remove` it
  // lost its formula or goes: the book's formula index (and through it the
  // calculation chain) follows. `cell` is null for a deleted cell that was
  // never handed out as an object (held compactly). 0 when the cell is
  // indexed now, -1 otherwise.
  virtual int SetCalcChainCell(int32_t col, int32_t row, int32_t sheetId, int remove, CT_c* cell) = 0;
  // The sheet data moved its rows at or after `fromRow` by `delta` (cells
  // pushed off the sheet were removed first).
  virtual void OnRowsMoved(int32_t sheetId, int32_t fromRow, int32_t delta) {}
  // The sheet data moved the cells of one row at or after `fromCol`.
  virtual void OnCellsMoved(int32_t sheetId, int32_t row, int32_t fromCol, int32_t delta) {}
  // A formula of the sheet gained or lost a range of its own (the "ref" of
  // a shared group's master or of an array formula).
  virtual void OnFormulaRangeChanged(int32_t sheetId, int32_t col, int32_t row, bool hasRange) {}
  // The book's log of row and column edits that its formulas take when
  // next read (null: every edit is applied at once).
  virtual const FormulaShiftLog* GetShiftLog() const { return nullptr; }
};

}  // namespace cf

class CT_worksheet : public CXlsxBase, public cf::IFormulaCells {
 public:
  CT_worksheet() { Watch(); }
  // Reads the part's root: the whole tree is streamed from `parser` when it
  // holds the part's text, and the part's DOM is not touched (it is built
  // only when the text cannot be read as the DOM reads it); without text
  // everything comes from the DOM. The parser's text is released after.
  CT_worksheet(CXmlsEntry& part, CXlsxBase* parent, CQorXml* parser);
  // The same with the root element given (null: everything from the parser).
  CT_worksheet(const cf::xml::Node& node, CXlsxBase* parent, CQorXml* parser);

  int GetElementData(const cf::xml::Node& node) override;
  // The DOM read; the sheet data is still streamed from `parser` when it
  // holds the part's text.
  int GetElementData(const cf::xml::Node& node, CQorXml* parser);
  // The streamed read from the parser's current tag (the root's start tag).
  int ReadFromParser(CQorXml& parser) override;
  // DOM write-back of the whole part; nothing while the tree is unchanged.
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  // Text write-back into the parser's output file; nothing (1) while the
  // tree is unchanged. 1, or 0 when the writing failed.
  int WriteText(CXmlsEntry* part, CQorXml& parser);

  // ----- Owners (set by the book when it links the sheet)

  void SetOwners(cf::IWorksheetBook* book, CXlsxSheetData* sheet, int32_t sheetId);
  cf::IWorksheetBook* GetBook() const { return m_book; }
  CXlsxSheetData* GetSheet() const { return m_sheet; }
  int32_t GetSheetId() const override { return m_sheetId; }
  const cf::ISheetNameLookup* GetSheetNameLookup() const;
  // The parser while the tree is being read.
  CQorXml* GetStreamParser() const { return m_parser; }

  // ----- The cells as the book's formula upkeep reads them (worksheet_formulas.cpp)

  bool HoldsCells() const override { return m_sheetData != nullptr; }
  void ForEachFormulaCell(const std::function<void(const cf::FormulaCellView&)>& visit) const override;
  bool ReadFormulaCell(int32_t col, int32_t row, cf::FormulaCellView& view, std::string& scratch) const override;
  cf::IFormulaCell* GetFormulaCell(int32_t col, int32_t row) override;
  int ExpandSharedGroup(int32_t si, std::vector<cf::FormulaCellRef>& changed) override;
  void MarkFormulasChanged() override { SetDirty(); }

  // ----- Formulas outside the cells

  // False only while no ordered child was ever placed here that may hold
  // conditional formats or validations (their containers, an extension
  // list): a sheet without any has no such formula naming a sheet, and a
  // rename or deletion passes it by. Never false again once true.
  bool MayHoldRuleFormulas() const { return m_mayHoldRules || !(GetFlags() & kWatchChildren); }

  // ----- Schema order

  // The schema rank of a child entry (a markup-compatibility wrapper takes
  // the rank of what it wraps); -1 when it has none.
  static int RankOfEntry(const CXlsxBase* entry);
  // Places a new child of the given rank before the first child that the
  // schema orders after it (appended when none).
  void PlaceChild(std::unique_ptr<CXlsxBase> child, int rank);
  // Brings counts, child order and the dimension up to date before writing.
  void PrepareWrite();

  // ----- Page setup

  int GetPageMargins(double* left, double* right, double* top, double* bottom, double* header,
                     double* footer) const;
  int SetPageMargins(double left, double right, double top, double bottom, double header, double footer);
  int GetPageSetup(int32_t* paperSize, int32_t* scale, int32_t* orientation, int32_t* pageOrder) const;
  int SetPageSetup(int32_t paperSize, int32_t scale, int32_t orientation, int32_t pageOrder);
  int GetPrintCenter(int32_t* flags) const;
  int SetPrintCenter(int32_t flags);
  int SetHeaderFooterMode(int32_t flags);
  int SetHeaderFooterText(std::u16string_view text, int footer, int32_t kind);
  int SetColBreak(int32_t position, int remove);
  int SetRowBreak(int32_t position, int remove);

  // ----- Columns, merged ranges, drawing

  CT_col* FindColRecord(int32_t col) const;
  // Creates "cols" when missing, then CT_cols::AddColRecord.
  CT_col* SetColRecord(const ClipColumnRecord& record);
  int GetColWidth(int32_t col, double* width) const;
  int SetColWidth(int32_t col, double width);
  int32_t GetColXfNo(int32_t col) const;
  int SetMergeCell(int32_t col1, int32_t row1, int32_t col2, int32_t row2, int remove);
  int SetDrawing(std::u16string_view relationshipId);
  // The page setup (created when missing) names the printer-settings
  // relationship. 1.
  int SetPageSetupRelationship(std::u16string_view relationshipId);

  // ----- Typed children (owned by the tree; null when absent)

  CT_sheetData* m_sheetData = nullptr;
  CT_dimension* m_dimension = nullptr;
  CT_sheetViews* m_sheetViews = nullptr;
  CT_sheetFormatPr* m_sheetFormatPr = nullptr;
  CT_cols* m_cols = nullptr;
  CT_phoneticPr* m_phoneticPr = nullptr;
  CT_printOptions* m_printOptions = nullptr;
  CT_pageMargins* m_pageMargins = nullptr;
  CT_pageSetup* m_pageSetup = nullptr;
  CT_headerFooter* m_headerFooter = nullptr;
  CT_drawing* m_drawing = nullptr;
  CT_mergeCells* m_mergeCells = nullptr;
  CT_colBreaks* m_colBreaks = nullptr;
  CT_colBreaks* m_rowBreaks = nullptr;
  CT_hyperlinks* m_hyperlinks = nullptr;

 private:
  // Streams the tree when the parser holds text the reader takes as the
  // DOM would, else reads the DOM (from `node`, or the part's own).
  void Read(const cf::xml::Node* node, CXmlsEntry* part, CQorXml* parser);
  // Forgets a failed streamed read without marking anything dirty.
  void ResetForReread();
  void Watch() { SetFlags(static_cast<uint8_t>(GetFlags() | kWatchChildren)); }
  void OnChildPlaced(const CXlsxBase& child) override;
  template <class T>
  T* CreateChild(T*& member, std::u16string_view name, int rank);
  CT_colBreaks* EnsureBreaks(bool rows);

  cf::IWorksheetBook* m_book = nullptr;
  CXlsxSheetData* m_sheet = nullptr;
  int32_t m_sheetId = -1;
  CQorXml* m_parser = nullptr;
  bool m_mayHoldRules = false;
};

namespace cf {

// Every worksheet of the package read into its tree, marked changed and
// written back as text into its parser's output file (which the package
// saves with option bit 1): the road a report takes through a changed
// sheet. The number of worksheets written, or -1 when a write failed or a
// sheet cannot be read whole (then *failure says why, with the part's name;
// the sheets written before stay written, the package is not to be saved).
int RewriteWorksheets(CXlsxZip& package, std::string* failure = nullptr);

}  // namespace cf
