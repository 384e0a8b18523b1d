// The defined names of the workbook part: CT_definedNames and its
// CT_definedName elements, each holding its formula text also parsed, so
// that names follow the sheets as they are inserted, deleted, renamed and
// copied; looked up by local sheet and name (letter case ignored) through a
// sorted index.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/formula/formula_refs.h"
#include "model/workbook/element_base.h"

// The names under which a sheet's print settings are kept (local to it).
constexpr char16_t kPrintAreaName[] = u"_xlnm.Print_Area";
constexpr char16_t kPrintTitlesName[] = u"_xlnm.Print_Titles";

// One defined name as the engine hands it over.
struct DefinedNameRecord {
  std::u16string name;
  std::u16string comment;
  std::u16string formula;
  int32_t localSheetId = -1;  // -1 for the whole book, else the sheet's index in workbook order
  int32_t add = 0;            // non-zero: add the name when missing, replace its formula when present
};

// What the names ask of the book beyond the sheet names of the formulas:
// its sheets in workbook order.
class IDefinedNameBook : public cf::ISheetNameLookup {
 public:
  virtual int32_t GetSheetCount() const = 0;
  // The sheetId of the sheet at that index, -1 outside.
  virtual int32_t GetSheetIdAt(int32_t index) const = 0;
};

// "definedName": one defined name; its text is the formula.
class CT_definedName : public CXlsxBase {
 public:
  CT_definedName() = default;
  CT_definedName(const cf::xml::Node& node, CXlsxBase* parent);
  int GetElementData(const cf::xml::Node& node) override;
  // -1 for a name of the whole book, else the index of its sheet.
  int32_t GetLocalSheetId() const { return m_localSheetIdNumber; }
  // Sets localSheetId (text, number and record); marks dirty.
  void SetLocalSheetId(int32_t index);
  // Its index among the names, once the index of names is built (-1 before).
  int32_t GetPosition() const { return m_position; }

  // The formula of the text, parsed with the book.
  CXlsxFormula& Formula() { return m_formula; }
  const CXlsxFormula& Formula() const { return m_formula; }
  void ParseFormula(const cf::ISheetNameLookup* book);

  cf::Bstr m_builtIn, m_comment, m_complex, m_customMenu, m_description, m_function, m_functionGroupId, m_help,
      m_hidden, m_localSheetId, m_name, m_publishToServer, m_shortcutKey, m_statusBar, m_vbProcedure,
      m_workbookParameter, m_Parameter, m_xlm;
  int32_t m_localSheetIdNumber = -1;
  static const CXlsxField kFields[];

 private:
  friend class CT_definedNames;

  int32_t m_position = -1;
  CXlsxFormula m_formula;
};

// "definedNames": the names in the typed children; left out of written XML
// while it holds none.
class CT_definedNames : public CXlsxBase {
 public:
  CT_definedNames() { InitCollection(); }
  CT_definedNames(const cf::xml::Node& node, CXlsxBase* parent);
  ~CT_definedNames() override;
  int GetElementData(const cf::xml::Node& node) override;
  int GetNameCount() const { return GetChildCount(); }
  CT_definedName* GetDefinedName(int index) const { return static_cast<CT_definedName*>(GetChild(index)); }

  // By local sheet, then by name without regard to ASCII letter case.
  int Compare(const void* item, const void* key) const override;

  // The book whose sheets the formulas name (borrowed); every name's
  // formula is parsed with it.
  void SetBook(const cf::ISheetNameLookup* book);
  const cf::ISheetNameLookup* GetBook() const { return m_book; }

  // The position of the name of the record (its name and local sheet),
  // added when missing and the record asks to add, its formula replaced
  // when present, the record asks to add and gives a formula. -1 for no
  // record, an empty name, or a missing name the record does not add.
  int SetDefinedName(const DefinedNameRecord* record);
  // The position of a name, or -1.
  int FindDefinedName(std::u16string_view name, int32_t localSheetId);
  // With a sheetId of 0 or more: marks the references to that sheet (it
  // was renamed or deleted) and the names whose formula changed. With -1:
  // rebuilds every name's text and parses it again. 1.
  int MarkSheetRefs(int32_t sheetId);
  // The sheets of the deletion are about to go: the references to them
  // follow (CXlsxFormula::MarkSheetsDeleted) and the names whose formula
  // changed are marked; the texts are rebuilt by CleanUp. 1.
  int MarkSheetsDeleted(const cf::SheetDeletion& deletion);
  // The sheet at `index` was deleted: its names go, the later sheets' names
  // move down by one. 1.
  int OnSheetDeleted(int32_t index);
  // `count` sheets were inserted at `index`: the names of the sheets from
  // there on move up. 1.
  int OnSheetsInserted(int32_t index, int32_t count);
  // Rows or columns of a sheet were inserted or deleted (arguments as
  // CXlsxFormula::ShiftRefs): every formula follows; the texts are rebuilt
  // by CleanUp. 1.
  int ShiftRefs(int32_t sheetId, int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount,
                int32_t colOffset, int32_t rowOffset, int moveAbsolute);
  // Before a save: the text of every name whose formula changed is
  // rebuilt. A name whose reference was deleted stays, showing "#REF!"
  // (its live areas kept); one that is only a deleted reference reads
  // exactly "#REF!". 1.
  int CleanUp();
  // After a sheet was copied from the sheet named `sourceName` (found
  // without regard to case and width) to `position` (-1: appended): the
  // copy gets its own copy of every name local to the source and of every
  // book-level name whose first reference points into the source, with
  // the references to the source renumbered to the copy and every
  // attribute but localSheetId kept. 1, or 0 when no sheet has that name.
  int CopyForSheet(const IDefinedNameBook& book, std::u16string_view sourceName, int32_t position);
  // The same for the source sheet at `sourceIndex` in workbook order: the
  // book's own sheet copy names its source by place, not by a name that
  // has to be looked up again. 0 for an index outside the sheets.
  int CopyForSheet(const IDefinedNameBook& book, int32_t sourceIndex, int32_t position);
  // The same from another book's sheet: the names `from` holds of sheet
  // `sourceIndex` of `fromBook` become names of sheet `position` here, each
  // formula text through `rewrite`. 1, or 0 for an index outside the
  // source's sheets. (CopyForSheet is this within one book.)
  int CopyForSheetFrom(const CT_definedNames& from, const IDefinedNameBook& fromBook, int32_t sourceIndex,
                       int32_t position, const std::function<void(std::u16string&)>& rewrite);
  // Empties the index of names (rebuilt when next needed).
  void ClearIndex();

  static const CXlsxField kFields[];

 private:
  void EnsureIndex();
  CT_definedName* Find(std::u16string_view name, int32_t localSheetId) const;
  // The names by the sheets they name (built when first needed, emptied
  // with the index of names): a rename visits only the names that name the
  // sheet, those whose prefix names no sheet, and those a shift or deletion
  // left changed.
  void EnsureSheetIndex();
  // A name was parsed again (or added): it joins the lists it belongs to.
  void NoteParsed(CT_definedName* name);
  // A name's formula may have changed: the next rename rebuilds it.
  void NoteTouched(CT_definedName* name);

  std::vector<CT_definedName*> m_index;
  bool m_indexValid = false;
  // sheetId -> the names with a reference into it (a superset: a name
  // parsed again stays listed under the sheets it named before).
  std::unordered_map<int32_t, std::unordered_set<CT_definedName*>> m_bySheet;
  std::unordered_set<CT_definedName*> m_unresolved;  // a prefix names no sheet
  std::unordered_set<CT_definedName*> m_touched;     // may be IsModified()
  int m_sheetIndexCount = -1;                        // names indexed; -1: not built
  const cf::ISheetNameLookup* m_book = nullptr;
};
