// CXlsxSheetData, one worksheet of an open book: its element tree, its
// relationships and the parts they name, its drawing (with the objects as
// shape records), its template variables and its name; loading, saving and
// the accessors the report engine reads the sheet through.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/workbook/format_records.h"
#include "model/worksheet/template_vars.h"
#include "model/worksheet/worksheet_elements.h"

class CQorXml;
class CSheetRemap;
class CT_Relationship;
class CT_Relationships;
class CT_sheet;
class CXlsxBookData;
class CXlsxDrawing;
class CXmlsEntry;
class ShapeRecord;
enum class PictureLoadResult;

// Copies the sheet into another book (or its own) at the position (past
// the end appends) under its own name, or "Name (2)", "Name (3)", ... when
// the destination has that one (31 characters at most, the name cut to make
// room); `sourceFile` is how the destination's links name the source book.
// The copy's formats, strings, parts, tables, names and charts are taken
// across (CXlsxBookData::AddSheetCopy). The copy, or null with nothing
// added.
CXlsxSheetData* CopySheetToBook(CXlsxSheetData& source, CXlsxBookData& destination, int32_t position,
                                std::u16string_view sourceFile = {});
// The name a copy of `name` takes in `book`: the name when it is free, else
// the first free "Name (n)" from n = 2.
std::u16string CopiedSheetName(const CXlsxBookData& book, std::u16string_view name);

class CXlsxSheetData {
 public:
  CXlsxSheetData();
  virtual ~CXlsxSheetData();
  CXlsxSheetData(const CXlsxSheetData&) = delete;
  CXlsxSheetData& operator=(const CXlsxSheetData&) = delete;

  // ----- What the book sets

  CXlsxBookData* GetBook() const { return m_book; }
  void SetBook(CXlsxBookData* book) { m_book = book; }
  // The "sheet" element of the workbook part (owned by the workbook).
  CT_sheet* GetSheetElement() const { return m_sheetElement; }
  void SetSheetElement(CT_sheet* sheet) { m_sheetElement = sheet; }
  // The worksheet part (not owned).
  CXmlsEntry* GetPart() const { return m_part; }
  void SetPart(CXmlsEntry* part) { m_part = part; }
  // The workbook relationship that names the part; watched, so it becomes
  // null when the workbook relationships drop it.
  CT_Relationship* GetWorkbookRelation() const { return m_workbookRelation; }
  void SetWorkbookRelation(CT_Relationship* relationship);
  // The sheetId of the sheet element (0 when it has none that reads as a
  // number), -1 without a sheet element.
  int32_t GetSheetId() const;

  // ----- Loading

  // Builds the worksheet tree from the part, streamed from `parser` when
  // given (the part's DOM is then not built), else from the part's DOM. 0
  // (no tree) when the root is no worksheet, or when the part cannot be
  // read whole (outside cf::PartReadRefusal's bounds, or a reader gave up):
  // then *failure says why, with the part's name.
  int LoadWorksheet(CXmlsEntry& part, CQorXml* parser, std::string* failure = nullptr);
  // Loads the relationships part, points each relationship at the part it
  // names and loads the first drawing. 0 when the sheet has no
  // relationships part, or (with *failure saying why) when it or the
  // drawing cannot be read whole; else 1.
  int LoadRelations(std::string* failure = nullptr);
  // Collects the template variables and empties their places (run once,
  // when the book is opened). 1.
  int ScanVariables();

  // ----- Saving

  // Writes the drawing, the relationships and the worksheet back: the
  // worksheet as text through the part's parser with `text`, else into its
  // DOM. 0 without a worksheet or when a write failed.
  int Save(bool text);

  // ----- Parts

  CT_worksheet* GetWorksheet() const { return m_worksheet.get(); }
  // The worksheet tree's sheet data, or null.
  CT_sheetData* GetSheetData() const { return m_worksheet ? m_worksheet->m_sheetData : nullptr; }
  CXlsxDrawing* GetDrawing() const { return m_drawing.get(); }
  CXmlsEntry* GetRelationsPart() const { return m_relationsPart; }
  CT_Relationships* GetRelations() const { return m_relations.get(); }
  // The kinds of relationship found (the book's relation-kind bits).
  uint32_t GetRelationKinds() const { return m_relationKinds; }
  // The sheet's relationships, created with their part when it has none.
  // Null when the part cannot be made.
  CT_Relationships* CreateSheetRels();
  // A new sheet's copy of the parts the source's relationships name: its
  // own drawing with copies of the charts and pictures, tables with ids
  // and names of their own, comments, VML drawings, printer settings, each
  // part with the parts it leads to; external relationships as they are;
  // pivot tables and parts the package lacks not at all, and the elements
  // of the copy that named them removed (see sheet_copy.cpp). 1.
  // Within one book (`remap` the identity) the parts the book itself names
  // stay shared; from another book they are not copied, and what named
  // them goes.
  int CopyRelatedParts(const CXlsxSheetData& source, CSheetRemap& remap);
  // A copy from another book: every index the copy holds into that book's
  // parts (cell, column, row and differential formats, shared strings, the
  // phonetic font) renumbered for this one, and the formulas of its
  // conditional formats, validations and sparklines rewritten (see
  // CSheetRemap::Formula). 1, or 0 when this book cannot take a format or
  // string (the copy is then not to be kept).
  int RemapCopiedIndexes(CSheetRemap& remap);
  // Drops every pointer into the part (before the book removes it).
  void ForgetPart(const CXmlsEntry* part);

  CXlsxVarName& GetVariables() { return m_variables; }
  const CXlsxVarName& GetVariables() const { return m_variables; }

  // ----- Name

  std::u16string GetSheetName() const { return m_name; }
  const std::u16string& GetName() const { return m_name; }
  void SetName(std::u16string_view name) { m_name.assign(name); }
  // Renames the sheet through the book. 1 when renamed.
  int PutSheetName(std::u16string_view name);

  // ----- Accessors of the worksheet

  int GetMergeCellCount() const;
  int GetMergeCell(int index, int32_t* col1, int32_t* row1, int32_t* col2, int32_t* row2) const;
  int GetRowBreakCount() const;
  int GetRowBreak(int index, int32_t* id) const;
  int GetColBreakCount() const;
  int GetColBreak(int index, int32_t* id) const;
  int GetShapeCount() const;
  const ShapeRecord* GetShape(int index) const;
  int GetColRecordCount() const;
  // Null outside 0 .. count - 1.
  CT_col* GetColRecord(int index) const;
  int GetRowRecordCount() const;
  CT_row* GetRowRecord(int index) const;
  // The text of the header or footer of a kind (CT_headerFooter::kOddPages,
  // kEvenPages, kFirstPage): false without "headerFooter", an empty text
  // when that one is absent.
  bool GetHeaderText(int kind, std::u16string& text) const;
  bool GetFooterText(int kind, std::u16string& text) const;
  // Sets or clears "tabSelected" of the first sheet view: 1, or 0 without one.
  int SetTabSelected(int flag);
  // Row -1 is the default row height, column -1 the default column width.
  int GetRowHeight(int32_t row, double* height) const;
  int PutRowHeight(int32_t row, double height);
  int GetColWidth(int32_t col, double* width) const;
  int PutColWidth(int32_t col, double width);

  // ----- Forwarders

  int SeekCell(int32_t col, int32_t row);
  int NextCell(int32_t* col, int32_t* row, CT_row** rowElement, CT_c** cell);
  CT_row* GetRow(int32_t row, int create);
  int DeleteRow(int32_t row);
  CT_col* GetColRecordFor(int32_t col) const;
  CT_col* SetColRecord(const ClipColumnRecord& record);
  int32_t GetColXfNo(int32_t col) const;
  int SetMergeCell(int32_t col1, int32_t row1, int32_t col2, int32_t row2, int remove);

  // ----- Drawing objects, tables and charts (sheet_drawing.cpp, table_shift.cpp)

  // Why AddDrawingObject added nothing.
  enum class DrawingAddError {
    kNone,
    kNoRecord,           // no record
    kBadKind,            // a kind other than picture (1) or shape (2)
    kNoPictureFile,      // a picture without a file name
    kNoExtension,        // the file name has no extension
    kUnsupportedType,    // an extension that is no picture type
    kPictRefused,        // a PICT picture (nothing here converts it)
    kUnreadableFile,     // missing, not a regular file, empty or too large
    kWrongContent,       // the bytes are not the type the extension says
    kNotConverted,       // a bitmap that could not be converted to PNG
    kPictureTooLarge,    // the picture declares more pixels than readers take
    kPictureIncomplete,  // the picture's data is cut short or damaged
    kBadRecord,          // anchor, extent, geometry, colours or font size out of range
    kNoWorksheet,        // the sheet has no worksheet tree, part or book
    kDrawingUnreadable,  // the sheet names a drawing that is missing or no drawing
    kPartFailed,         // a part or relationship could not be made
  };
  static const char* DrawingAddErrorText(DrawingAddError error);
  // The error of a picture file LoadPictureFile refused (kNone when loaded).
  static DrawingAddError PictureLoadError(PictureLoadResult result);

  // Adds a picture (kind 1, from the image file the record's path names)
  // or a shape, line or text box (kind 2) to the sheet's drawing, made on
  // first use with its part, its relationship and the "drawing" element.
  // The record and the file are checked before anything is made, and a
  // failure takes away what the call had made: 0 leaves the book as it was,
  // with the reason in *error. 1 when added: the object is the drawing's
  // last shape record.
  int AddDrawingObject(const ShapeRecord* record, DrawingAddError* error = nullptr);
  // Replaces the text of a text box of this sheet's drawing (the first run
  // of its first paragraph keeps its formatting; what followed it goes), as
  // a template value written into a text-box variable. 0 when `body` is no
  // text body of the drawing's shapes (a variable whose drawing is gone)
  // or has no paragraph; 1 otherwise.
  int SetTextBoxText(const CT_txBody* body, std::u16string_view text);

  // Rows were inserted (count > 0) or deleted (count < 0, -count rows) at
  // `row`: the sheet's tables (ref, the auto-filter's ref and the sort
  // ranges inside) follow, a table whose rows were all deleted goes (see
  // RemoveTable), and the references into this sheet of every chart of the
  // book follow, absolute ones too. A table whose ref does not parse, or
  // which would be pushed off the sheet, is left as it was and named in
  // *left with the reason. The cells themselves are moved by the row
  // operations, not here. 1.
  int ShiftTables(int32_t row, int32_t count, std::vector<std::u16string>* left = nullptr);
  // Removes the table that the sheet's relationship names: its part, the
  // part's content-type Override, its own relationships and the parts only
  // they reach, the relationship and the worksheet's "tablePart" for it.
  // 0 (nothing changed) for a relationship that is no table relationship
  // of this sheet.
  int RemoveTable(CT_Relationship* relationship);

  // ----- The drawing's objects in points (sheet_pictures.cpp)
  //
  // An object is one anchor of the drawing (a group counts once), by its
  // place among them. Places are measured from the sheet's top-left corner
  // in EMU (12700 a point) over the sheet's columns, `digitWidth` pixels a
  // character of their widths, and rows.

  struct ObjectPlace {
    int64_t left = 0, top = 0, width = 0, height = 0;
  };
  // The number of objects.
  int GetObjectCount() const;
  // Where object `index` lies; false without such an object.
  bool GetObjectPlace(int index, int32_t digitWidth, ObjectPlace& place) const;
  // Puts object `index` at the place: its anchor's corners (a one-cell
  // anchor's extent) and its transform. 1, or 0 (nothing changed) for no
  // such object or a place off the sheet.
  int SetObjectPlace(int index, int32_t digitWidth, const ObjectPlace& place);
  // Does the object keep its proportions when resized ("noChangeAspect")?
  bool GetObjectAspectLocked(int index) const;
  // 1, or 0 for no such object (a group or a chart frame has no lock).
  int SetObjectAspectLocked(int index, bool locked);
  // Adds the picture of the image file at the top-left corner of the cell
  // (0-based), `width` by `height` points, as the last object: 1, or 0 as
  // AddDrawingObject says (*error).
  int AddPictureAt(int32_t col, int32_t row, std::u16string_view path, double width, double height,
                   int32_t digitWidth, DrawingAddError* error = nullptr);

  // ----- Cell values (sheet_values.cpp)

  // Writes the record into the cell (0-based column and row), the row and
  // cell made when missing. 1, or 0 (nothing changed) with *reason saying
  // why: a position outside the sheet, a number that is not finite, an
  // empty formula, a cell inside another cell's array formula, a text the
  // shared strings cannot take.
  int PutValue(int32_t col, int32_t row, const CellValueRecord& record, const char** reason = nullptr);
  // A text (a shared string) when `text` is given, else the integer.
  int PutCellValue(int32_t col, int32_t row, int32_t integer, const char16_t* text, const char** reason = nullptr);
  // Reads the cell's value; a missing cell gives an empty record (kStyle).
  // 0 for a cell whose "t" no value reads as.
  int GetValue(int32_t col, int32_t row, CellValueRecord* record) const;

  // ----- Range formatting (sheet_format.cpp)
  //
  // A range is first column, first row, last column, last row (0-based);
  // -1 as the last column or row stands for the first. Every cell of the
  // range takes its own format with one part changed, found in the style
  // sheet or added to it, so that cells that shared a format share one
  // after the change. A new cell starts from the format it showed (its
  // row's, else its column's). A range of whole columns sets the columns'
  // format and a range of whole rows the rows' format, and formats the
  // cells they hold; no other cell is made. 0 for a range outside the sheet,
  // a range of more than 2^24 cells that spans neither whole rows nor whole
  // columns, or a mode that is none of those below (nothing changed), or a
  // style sheet that cannot take the format.

  // The part of the format a FormatRange changes, and its record.
  static constexpr int kFormatBorder = 0;     // BorderRecord: its sides with a style, over the cell's
  static constexpr int kFormatFont = 1;       // FontRecord (an empty face name changes nothing)
  static constexpr int kFormatFill = 2;       // FillRecord
  static constexpr int kFormatNumFmt = 3;     // ValueTextRecord: an id from 1, or else a format code
  static constexpr int kFormatAlignment = 5;  // AlignmentRecord
  // A null record resets that part (alignment: stops applying it).
  int FormatRange(int32_t col1, int32_t row1, int32_t col2, int32_t row2, int mode, const void* record);
  // The walk of FormatRange with the change given as a function: every
  // cell (row, column) of the range takes restyle(its format, -1 without)
  // as its format. A restyle that gives -1 refuses: 0, the cells before
  // keep their new formats. A null restyle only checks the range.
  int RestyleRange(int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                   const std::function<int32_t(int32_t)>& restyle);
  // The format FormatRange gives a cell of format `style` (-1 counts as 0):
  // found in the style sheet or added to it; -1 when it cannot be taken.
  int32_t DeriveFormat(int32_t style, int mode, const void* record);
  // The most cells a range may hold unless it spans whole rows or columns
  // (which make no cells): a range beyond it would make more cells than
  // the memory holds, and is refused instead.
  static constexpr int64_t kMostRangeCells = int64_t{1} << 24;
  // One side (0 left, 1 right, 2 top, 3 bottom, 4 diagonal, 5 vertical, 6
  // horizontal); 0 for a null side or another index.
  int SetBorder(int32_t col1, int32_t row1, int32_t col2, int32_t row2, const BorderLineRecord* side, int index);
  int SetLeftBorder(int32_t col1, int32_t row1, int32_t col2, int32_t row2, const BorderLineRecord* side);
  int SetRightBorder(int32_t col1, int32_t row1, int32_t col2, int32_t row2, const BorderLineRecord* side);
  int SetTopBorder(int32_t col1, int32_t row1, int32_t col2, int32_t row2, const BorderLineRecord* side);
  int SetBottomBorder(int32_t col1, int32_t row1, int32_t col2, int32_t row2, const BorderLineRecord* side);
  // The diagonal side with the flags (BorderRecord::kDiagonalDown, kDiagonalUp).
  int SetDiagonalBorder(int32_t col1, int32_t row1, int32_t col2, int32_t row2, const BorderLineRecord* side,
                        uint32_t flags);
  // Left, right, top and bottom of every cell.
  int SetCellBorders(int32_t col1, int32_t row1, int32_t col2, int32_t row2, const BorderLineRecord* side);
  // A frame around the range (a single cell gets all four sides); the
  // inner cells are not touched. 1, or the first edge's result other than 1.
  int PutBox(int32_t col1, int32_t row1, int32_t col2, int32_t row2, const BorderLineRecord* side);
  int SetFont(int32_t col1, int32_t row1, int32_t col2, int32_t row2, const FontRecord* font);
  int SetFill(int32_t col1, int32_t row1, int32_t col2, int32_t row2, const FillRecord* fill);
  int SetNumFmt(int32_t col1, int32_t row1, int32_t col2, int32_t row2, const ValueTextRecord* format);
  int SetAlignment(int32_t col1, int32_t row1, int32_t col2, int32_t row2, const AlignmentRecord* alignment);

  // ----- Row and column edits; copy, paste and clear (sheet_rows.cpp, sheet_clip.cpp)
  //
  // Each returns 1 when done, or 0 with nothing changed and *reason (when
  // given) saying why. Positions are 0-based.

  // Inserts `count` rows before `row`: the cells move down, and every
  // formula of the book, the defined names, merged ranges, hyperlinks,
  // conditional formats, data validations, the auto-filter, template
  // variables, row breaks and the anchors of the drawing objects follow;
  // rows pushed past the sheet's end go.
  // Tables and charts follow through their own row operation.
  int InsertRows(int32_t row, int32_t count, const char** reason = nullptr);
  // Deletes `count` rows from `row` (with `shift` the rows below move up and
  // what points at them follows; references into the band become #REF!),
  // or with `shift` 0 only empties the band's cells and row elements.
  int DeleteRows(int32_t row, int32_t count, int shift, const char** reason = nullptr);
  // The same for columns; column records, column breaks, tables and the
  // chart references of the book follow as well.
  int InsertColumns(int32_t col, int32_t count, const char** reason = nullptr);
  int DeleteColumns(int32_t col, int32_t count, int shift, const char** reason = nullptr);

  // Deletes the cells of the range (the row elements stay); a shared
  // formula group whose master goes keeps its members.
  int Clear(int32_t col, int32_t row, int32_t width, int32_t height, const char** reason = nullptr);
  // Fills the book's copy buffer with copies of the range's cells (shared
  // formulas as plain formulas) and the merged ranges that overlap it.
  int Copy(int32_t col, int32_t row, int32_t width, int32_t height, const char** reason = nullptr);
  // Pastes the buffer's cells with the block's top-left cell at (col, row):
  // the target is emptied first, relative references move by the distance
  // from the source (a reference pushed off the sheet becomes #REF!) and
  // the copied merged ranges are laid over the target's. The buffer stays,
  // so one copy can be pasted any number of times.
  int Paste(int32_t col, int32_t row, const char** reason = nullptr);
  // Rows as a whole: the cells and the row elements (height, style, ...).
  int CopyRows(int32_t row, int32_t count, const char** reason = nullptr);
  int PasteRows(int32_t row, const char** reason = nullptr);
  // Columns as a whole: the cells and the column records (width, style).
  int CopyColumns(int32_t col, int32_t count, const char** reason = nullptr);
  int PasteColumns(int32_t col, const char** reason = nullptr);
  // Makes a member of a shared formula group a plain formula: the master's
  // text moved to the cell as a copy moves it. 1, or 0 when the master
  // heads no group.
  int ExpandSharedFormula(CT_c& cell, CT_c& master);
  // Before the master of a shared group is emptied or overwritten while the
  // group reaches beyond the area (first column, first row, last column,
  // last row) that goes with it: the group's first member outside the area
  // heads it from then on, the old master keeps its own formula as a plain
  // one, and members the new group range leaves out become plain formulas.
  // 1 when the master role moved, else 0.
  int MoveSharedFormulaMaster(CT_c& master, int32_t col1, int32_t row1, int32_t col2, int32_t row2);

  // ----- Sheet copy and sheet parts (sheet_copy.cpp)

  // Makes the sheet's drawing: the part "xl/drawings/drawing<number>.xml"
  // (refused when taken) with the source drawing's tree as it stands, or an
  // empty one without a source, its content type and the holder over it.
  // The caller adds the sheet's relationship to it. 1, or 0 with nothing
  // added.
  int CreateDrawingPart(int32_t number, const CXlsxDrawing* source);
  // A copy's tree (LoadWorksheet) read from the source's tree as it stands,
  // its sheet data streamed through this sheet's part. 0 (no tree) when it
  // cannot be written or read.
  int LoadWorksheetCopy(CXlsxSheetData& source);
  // The formulas the sheet keeps outside its cells (conditional formats and
  // validations in both forms, hyperlink locations, its tables' column
  // formulas) follow a rename or deletion of the sheets they name: every
  // text that names a sheet is parsed with `names`, handed to `edit` and
  // written back when a reference changed (sheet_refs.cpp).
  void EditSheetRefs(const cf::ISheetNameLookup& names, const std::function<void(CXlsxFormula&)>& edit);
  // After the book indexed a copied sheet's formulas: those that name the
  // source sheet name the copy (and, from another book, the others that
  // book: CSheetRemap::Formula), and structured references to the tables
  // the copy renamed take the new names. 1.
  int RenumberCopiedFormulas(CSheetRemap& remap);
  // A copy of the bytes of the printer-settings part the page setup names:
  // 1, or 0 (and no bytes) without page setup, relationship or part.
  int GetPrinterSettings(std::vector<uint8_t>& bytes) const;
  // The printer-settings part the page setup names, or null.
  const CXmlsEntry* GetPrinterSettingsPart() const;
  // Replaces the bytes of that part, or gives the sheet one (a page setup,
  // the relationships part, a relationship, the part with a content-type
  // Override of its own) when the page setup names none. 1, or 0 for no
  // bytes, a negative count, or a page setup naming a part that is missing.
  int SetPrinterSettings(const void* bytes, int32_t count);

 private:
  bool GetHeaderFooterText(bool footer, int kind, std::u16string& text) const;
  int ScanCellVariables(int32_t mode);
  int ScanTextBoxVariables();

  CXlsxBookData* m_book = nullptr;
  std::unique_ptr<CT_worksheet> m_worksheet;
  CT_sheet* m_sheetElement = nullptr;
  std::unique_ptr<CXlsxDrawing> m_drawing;
  CXmlsEntry* m_part = nullptr;
  CXmlsEntry* m_relationsPart = nullptr;
  CXlsxVarName m_variables;
  CT_Relationship* m_workbookRelation = nullptr;
  std::unique_ptr<CT_Relationships> m_relations;
  uint32_t m_relationKinds = 0;
  std::u16string m_name;
  // Sheet copy: the tables CopyRelatedParts renamed (old name, new name),
  // until RenumberCopiedFormulas takes them.
  std::vector<std::pair<std::u16string, std::u16string>> m_copiedTableNames;
};
