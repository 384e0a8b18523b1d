// CXlsxBookData, one open workbook: the models of its workbook-level parts
// (content types, workbook, relationships, styles, shared strings,
// calculation chain, defined names, theme colours), one sheet object per
// sheet, the index of the book's formula cells, and the save that writes
// every changed model back into its part. The book borrows the package; the
// engine's book handle owns both.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/package.h"
#include "model/formula/formula_upkeep.h"
#include "model/workbook/calc_chain.h"
#include "model/workbook/clip_data.h"
#include "model/workbook/content_types.h"
#include "model/workbook/defined_names.h"
#include "model/workbook/relationships.h"
#include "model/workbook/shared_strings.h"
#include "model/workbook/styles.h"
#include "model/workbook/workbook_part.h"
#include "model/worksheet/template_vars.h"
#include "model/worksheet/worksheet_elements.h"

class CXlsxSheetData;
class CSheetRemap;

// Why the last Load failed.
enum class BookError {
  None,
  NoContentTypes,            // no "[Content_Types].xml"
  NoPackageRelationships,    // no "_rels/.rels"
  NoWorkbook,                // no workbook part
  NotWorkbook,               // the workbook part is no SpreadsheetML workbook
  StrictWorkbook,            // the workbook is written in the Strict namespaces
  NoWorkbookRelationships,   // the workbook part has no relationships part
  UnknownSheetRelationship,  // a worksheet relationship that no sheet names
  UnreadablePart,            // a part the model cannot read whole (LastErrorText says which and why)
};

// The reason in one line of text.
const char* BookErrorText(BookError error);

class CXlsxBookData : public CSortArray,
                      public IDefinedNameBook,
                      public cf::IWorksheetBook,
                      public ICalcChainCells,
                      public cf::IFormulaBook {
 public:
  // Book flags.
  static constexpr uint32_t kHadDefinedNames = 0x100;  // definedNames was read
  // Media flags: the content-type Defaults the package has.
  static constexpr uint32_t kMediaJpeg = 0x0001;
  static constexpr uint32_t kMediaGif = 0x0002;
  static constexpr uint32_t kMediaPng = 0x0004;
  static constexpr uint32_t kMediaWmf = 0x0008;
  static constexpr uint32_t kMediaEmf = 0x0010;
  static constexpr uint32_t kMediaTif = 0x0020;
  static constexpr uint32_t kMediaBin = 0x4000;
  static constexpr uint32_t kMediaVbaBin = 0x8000;  // "bin" is the VBA project's type
  // Relationship kinds (GetRelationKind) and their bits.
  static constexpr int kRelationDrawing = 1;
  static constexpr int kRelationTable = 2;
  static constexpr int kRelationChart = 3;
  static constexpr int kRelationPivotTable = 4;
  static constexpr int kRelationComments = 5;
  static constexpr int kRelationHyperlink = 6;
  // The number of theme colours.
  static constexpr int kThemeColorCount = 19;

  CXlsxBookData();
  ~CXlsxBookData() override;
  CXlsxBookData(const CXlsxBookData&) = delete;
  CXlsxBookData& operator=(const CXlsxBookData&) = delete;

  // Sheets by name (letter case and character width ignored).
  int Compare(const void* item, const void* key) const override;

  // ----- Life

  void Init();
  void Clear();
  // Builds the model of the package (which must outlive the book): 1, or 0
  // with LastError saying why (the book is then to be discarded).
  int Load(CXlsxZip& package);
  // Load collects the template variables of every sheet, emptying their
  // cells; a book to be kept as it is (one an automation client opens) is
  // loaded without that.
  void SetScanVariables(bool scan) { m_scanVariables = scan; }
  // Writes every changed model into its part: 1, or 0 at the first write
  // that failed (the package must then not be saved).
  int Save();
  BookError LastError() const { return m_lastError; }
  // The reason in one line; for an unreadable part it names the part and
  // what is wrong with it ("elements nested deeper than 256 levels in
  // xl/worksheets/sheet1.xml").
  const char* LastErrorText() const {
    return m_lastErrorText.empty() ? BookErrorText(m_lastError) : m_lastErrorText.c_str();
  }

  // ----- Parts and relationships

  CXlsxZip* GetPackage() const { return m_package; }
  CT_Types* GetContentTypes() const { return m_contentTypes.get(); }
  CT_workbook* GetWorkbook() const { return m_workbook.get(); }
  CT_Relationships* GetWorkbookRelations() const;
  CXmlsEntry* GetWorkbookPart() const { return m_workbookPart; }
  CXmlsEntry* GetThemePart() const { return m_themePart; }
  CXlsxStyles* GetStyles() const { return m_styles.get(); }
  CXlsxSharedStrings* GetSharedStrings() const { return m_sharedStrings.get(); }
  // What the variable scan of the next Load looks for: the keyword (taken
  // when it has 1 to 64 characters, else the book keeps its own) and the
  // insert mode (the xvm bits). Each book has its own,
  // so that books on several threads never share them.
  void SetVariableSettings(std::u16string_view keyword, int32_t insertMode);
  const std::u16string& GetVarKeyWord() const { return m_varKeyWord; }
  int32_t GetVarInsertMode() const { return m_varInsertMode; }
  // The calculation chain, read from its part on first use (a book opens
  // without reading it); null without one, or when its part cannot be read
  // (LastError then says why).
  CXlsxCalcChain* GetCalcChain();
  // Has the book a chain part it has not read yet?
  bool IsCalcChainPending() const { return m_calcChain && m_calcChain->IsPending(); }
  CXlsxClipData& GetClipData() { return m_clipData; }

  CXmlsEntry* FindPart(const char16_t* folder, std::u16string_view fileName) const;
  CXmlsEntry* CopyPart(std::u16string_view fullName, const CXmlsEntry* source);
  CXmlsEntry* AddBinaryPart(std::u16string_view fullName, const void* bytes, uint32_t count);
  CXmlsEntry* AddXmlPart(std::u16string_view fullName, std::u16string_view xml);
  // Removes the content-type Override of the part; 1 when there was one.
  int RemoveOverride(std::u16string_view partName);
  // Deletes the parts that the named part's relationships reach and that
  // nothing else in the package still reaches, with their relationships
  // parts, and the named part's own relationships part. 1 when the part
  // had a relationships part, else 0.
  int DeleteRelatedParts(std::u16string_view partName);
  // The kind of a relationship type (kRelation...), 0 for any other; its
  // bit (drawing 0x01, table 0x04, chart 0x08, pivot table 0x02, comments
  // 0x10, hyperlink 0x20) is ORed into *flags when given.
  static int GetRelationKind(std::u16string_view type, uint32_t* flags);
  // One more than the highest table id of the package, then one more than
  // the id handed out last.
  int32_t GetNewTableId();
  int CreateSharedStringsPart();
  int CreateCalcChainPart();

  uint32_t GetFlags() const { return m_flags; }
  uint32_t GetMediaFlags() const { return m_mediaFlags; }
  void SetMediaFlags(uint32_t flags) { m_mediaFlags = flags; }
  // Theme colour i (0xRRGGBB) of the scheme colour table; 0 before a load
  // or outside the table.
  uint32_t GetThemeColor(int index) const;
  const std::vector<uint32_t>& GetThemeColors() const { return m_themeColors; }
  std::vector<uint32_t>& ThemeColors() { return m_themeColors; }

  // ----- Styles (-1 or null without a styles part or the collection)

  int GetXfCount() const;
  int GetFontCount() const;
  int GetNumFmtCount() const;
  CT_xf* GetXf(int index) const;
  CT_border* GetBorder(int index) const;
  CT_font* GetFont(int index) const;
  CT_fill* GetFill(int index) const;
  CT_cellStyle* GetCellStyle(int index) const;
  CT_numFmt* GetNumFmtAt(int position) const;
  CT_numFmt* FindNumFmt(int32_t numFmtId) const;
  // The style sheet, created (the minimal one) in a book that has none;
  // null when it cannot be made.
  CXlsxStyles* EnsureStyles();
  // The find-or-add operations create a minimal styles part in a book that
  // has none.
  int FindOrAddXf(const XfRecord* record);
  int FindOrAddBorder(const BorderRecord* record);
  int FindOrAddFont(const FontRecord* record);
  int FindOrAddCellStyle(const CellStyleRecord* record);
  int FindOrAddFill(const FillRecord* record);
  int FindOrAddNumFmt(const ValueTextRecord* record);

  // ----- Shared strings

  // The text of a shared string as it was written (the "_xHHHH_" escapes
  // it is stored with decoded: cf::DecodeEscapes); false for an index that
  // names none. A text put back into a part is escaped again
  // (cf::EscapeLiteralEscapes), as PutValue does.
  bool GetSharedString(int32_t index, std::u16string& text) const;
  // The index of the text, added when missing; -1 when it cannot be added.
  int32_t AddSharedString(std::u16string_view text);

  // ----- Defined names

  int GetDefinedNameCount() const;
  CT_definedName* GetDefinedName(int index) const;
  int SetDefinedName(const DefinedNameRecord* record);
  // The workbook's names element, made empty at its place when missing;
  // null without a workbook.
  CT_definedNames* EnsureDefinedNames();

  // ----- Sheets (book_sheets.cpp)

  int32_t GetSheetCount() const override;
  int32_t GetSheetIdAt(int32_t index) const override;
  // The loaded sheet at the index, or null.
  CXlsxSheetData* GetSheet(int index) const;
  // The sheet object at the index, loaded or not, or null.
  CXlsxSheetData* GetSheetObject(int index) const;
  // The index of a sheet object, or -1.
  int GetSheetIndex(const CXlsxSheetData* sheet) const;
  CXlsxSheetData* FindSheetById(int32_t sheetId) const;
  // The loaded sheet of that name (It''s finds It's), or null.
  CXlsxSheetData* GetSheetByName(std::u16string_view name) const;
  // Adds an empty sheet, or a copy of the source sheet, at the position
  // (past the end appends). Without a name the sheet is "Sheet<n>" with the
  // first free n from its sheetId on. 1 when added; 0 (nothing changed)
  // for an invalid or taken name, a missing source, or a part that cannot
  // be made.
  int AddSheet(std::optional<std::u16string_view> name, int32_t position,
               std::optional<std::u16string_view> sourceName);
  // Adds a copy of `source`, a sheet of this book or of another, at the
  // position, as AddSheet does: a copy within the book is AddSheet's; one
  // from another book takes its formats, strings, parts, tables, names and
  // charts along renumbered for this book, and its formulas that name other
  // sheets of its book name that book (`sourceFile`, the file an external
  // link of this book names) with their values cached. 1 when added; 0,
  // nothing added, as AddSheet, or when the copy's contents cannot be taken.
  int AddSheetCopy(CXlsxSheetData& source, int32_t position, std::optional<std::u16string_view> name,
                   std::u16string_view sourceFile = {});
  // Deletes `count` sheets from `first` with their parts; references to
  // them become #REF!. 0 (nothing changed) for a run outside the sheets or
  // one that would leave no visible sheet.
  int DeleteSheets(int32_t first, int32_t count);
  int RenameSheet(std::u16string_view oldName, std::u16string_view newName);
  int GetActiveTab() const;
  int GetFirstSheet() const;
  int SetActiveTab(int32_t index);
  int SetFirstSheet(int32_t index);
  void LinkSheet(CXlsxSheetData& sheet);
  std::u16string GetDefaultSheetName() const;

  // ----- Names and ids of sheets for formulas

  int32_t FindSheetIdByName(std::u16string_view name) const override;
  bool FindSheetNameById(int32_t sheetId, std::u16string& name) const override;
  const cf::ISheetNameLookup* GetSheetNameLookup() const override { return this; }

  // ----- Formulas (the book's side in book_sheets.cpp)

  // The index of formula cells and the walks that keep formulas right.
  cf::FormulaUpkeep& GetFormulaUpkeep() { return m_formulaUpkeep; }
  const CFormulaIndex& GetFormulaIndex() const { return m_formulaUpkeep.Index(); }
  // A cell gained a formula (or its formula changed), or with `remove` lost
  // it: the index of formula cells follows. 0 when the cell is indexed
  // now, -1 otherwise.
  int SetCalcChainCell(int32_t col, int32_t row, int32_t sheetId, int remove, CT_c* cell) override;
  void OnRowsMoved(int32_t sheetId, int32_t fromRow, int32_t delta) override;
  void OnCellsMoved(int32_t sheetId, int32_t row, int32_t fromCol, int32_t delta) override;
  void OnFormulaRangeChanged(int32_t sheetId, int32_t col, int32_t row, bool hasRange) override;
  // The edits of rows and columns logged: each formula takes those logged
  // since it was current when it is next read.
  const cf::FormulaShiftLog* GetShiftLog() const override { return &m_formulaUpkeep.ShiftLog(); }
  void ForEachFormulaSheet(const std::function<void(int32_t sheetId, cf::IFormulaCells& cells)>& visit) override;
  bool FindFormulaSheet(int32_t sheetId, cf::IFormulaCells*& cells) override;
  // The master cell of the sheet's shared group `si`, or null.
  CT_c* FindSharedFormulaMaster(int32_t sheetId, int32_t si);
  // Does the sheet's cell hold a formula (or lie in an array formula)? Cells
  // of sheets the book holds but did not load count as formula cells.
  bool IsFormulaCell(int32_t sheetId, int32_t col, int32_t row) const override;
  // The charts of the book follow an edit of the sheet (shift arguments as
  // CXlsxFormula::ShiftRefs). 1; 0 when a chart could not be changed (it
  // is then as it was, the others changed).
  int ShiftChartRefs(int32_t sheetId, int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount,
                     int32_t colOffset, int32_t rowOffset);

 private:
  friend class CXlsxSheetData;

  // Loading (book.cpp)
  bool FindBookParts();
  // Before a part is read: false (LastError set) when the model cannot read
  // it whole (cf::PartReadRefusal; `counted` for a part read whole into a
  // DOM and an element tree).
  bool CanRead(const CXmlsEntry& part, bool counted);
  // After a part was read into `tree` within `scope`: false (LastError
  // set) when the read stopped short.
  bool ReadWhole(const CXlsxBase* tree, const cf::ReadFailureScope& scope, const CXmlsEntry& part);
  // LastError becomes UnreadablePart with the reason. 0.
  int RefusePart(std::string reason);
  void LoadThemeColors();
  bool LoadContentTypes();
  int LoadWorkbookRelations();
  int LoadWorkbookPart(CT_Relationship& relationship);
  // Saving (book.cpp)
  int WriteWorkbookChild(CXlsxBase* element, std::u16string_view localName);
  int RemoveWorkbookChild(std::u16string_view localName);
  void MarkFullCalcOnLoad();
  // Creates the holder's part when the book has none; false when it cannot.
  template <class Holder>
  bool CreateHolder(std::unique_ptr<Holder>& holder);
  const CT_styleSheet* StyleSheet() const;
  template <class Collection, class Record>
  int FindOrAddIn(Collection* CT_styleSheet::*collection, int (Collection::*findOrAdd)(const Record*),
                  const Record* record);
  // Parts (book.cpp)
  void ForgetPartEverywhere(const CXmlsEntry* part);
  int RemovePartsNotReached(const std::vector<CXmlsEntry*>& candidates);
  std::vector<CXmlsEntry*> PartsReachedFrom(CXmlsEntry* part) const;
  CT_Relationships* HeldRelationsOf(const CXmlsEntry* part) const;
  // Sheets (book_sheets.cpp)
  CXlsxSheetData* FindSheetObjectByName(std::u16string_view name) const;
  void IndexSheetName(CXlsxSheetData* sheet);
  void UnindexSheetName(const CXlsxSheetData* sheet);
  void RebuildSheetIds();
  CT_sheets* EnsureSheetsElement();
  int AddSheetFrom(std::optional<std::u16string_view> name, int32_t position, CXlsxSheetData* source,
                   std::u16string_view sourceFile);
  int CopySheetContents(CXlsxSheetData& sheet, CXlsxSheetData& source, int32_t position, CSheetRemap& remap);
  void DeleteSheetAt(int32_t index, const std::vector<CXmlsEntry*>& charts, std::vector<CXmlsEntry*>& candidates);
  // Every sheet's formulas outside its cells (CXlsxSheetData::EditSheetRefs)
  // take the edit, but those of the sheets the deletion takes.
  void EditSheetRefsOutsideCells(const cf::ISheetNameLookup& names, const std::function<void(CXlsxFormula&)>& edit,
                                 const cf::SheetDeletion* deletion);
  bool IsVisible(const CXlsxSheetData& sheet) const;
  // The calculation chain written from the formula index (book.cpp).
  int SyncCalcChain();
  // Reads the chain held since the open, once. False (LastError set) when
  // it cannot be read whole, then and whenever the entries are needed again.
  // With `streamed` (a save as text), from the part's text where it can be,
  // without a DOM.
  bool ReadCalcChain(bool streamed = false);
  // The worksheet names of docProps/app.xml follow the book's (1; 0 when
  // the part's tree could not be changed).
  int SyncAppProperties();
  std::vector<std::u16string> WorksheetNames() const;

  // Part pointers (owned by the package).
  CXmlsEntry* m_contentTypesPart = nullptr;
  CXmlsEntry* m_packageRelationsPart = nullptr;
  CXmlsEntry* m_corePart = nullptr;
  CXmlsEntry* m_appPart = nullptr;
  CXmlsEntry* m_workbookPart = nullptr;
  CXmlsEntry* m_themePart = nullptr;
  CXmlsEntry* m_workbookRelationsPart = nullptr;
  // Part holders.
  std::unique_ptr<CXlsxStyles> m_styles;
  std::unique_ptr<CXlsxSharedStrings> m_sharedStrings;
  std::unique_ptr<CXlsxCalcChain> m_calcChain;
  bool m_calcChainUnreadable = false;
  std::string m_calcChainFailure;
  // A chain part that is not XML, with its relationship: kept as its bytes
  // until a save writes a chain, which then takes its place.
  CXlsxPartHolder m_brokenCalcChain;
  std::unique_ptr<CT_Types> m_contentTypes;
  // Sheets in workbook order.
  std::vector<std::unique_ptr<CXlsxSheetData>> m_sheets;
  std::u16string m_varKeyWord{kDefaultVarKeyWord};
  int32_t m_varInsertMode = xvmValidAll;
  // The worksheet names docProps/app.xml was last known to give.
  std::vector<std::u16string> m_appSheetNames;
  std::unique_ptr<CT_workbook> m_workbook;
  CXlsxZip* m_package = nullptr;
  CXlsxClipData m_clipData;
  uint32_t m_flags = 0;
  uint32_t m_mediaFlags = 0;
  std::vector<uint32_t> m_themeColors;
  int32_t m_nextTableId = -1;
  // Every sheet object by name key (of sheets that share a key, the one
  // indexed first is found: `order` counts), and by sheetId (the first in
  // workbook order that has a worksheet tree).
  struct NamedSheet {
    CXlsxSheetData* sheet;
    uint64_t order;
  };
  std::unordered_multimap<std::u16string, NamedSheet> m_sheetsByName;
  uint64_t m_namesIndexed = 0;
  std::unordered_map<int32_t, CXlsxSheetData*> m_sheetsById;

  cf::FormulaUpkeep m_formulaUpkeep{*this, *this};
  bool m_sheetsDeleted = false;
  bool m_scanVariables = true;
  BookError m_lastError = BookError::None;
  std::string m_lastErrorText;  // the details of an unreadable part
};
