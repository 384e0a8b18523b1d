// A workbook and its collections: sheets, named styles and defined names;
// saving under a name and closing.
#include "excelapp/excel_server.h"
#include "excelapp/server_object.h"
#include "model/formula/cell_ref.h"
#include "model/workbook/styles_copy.h"
#include "model/worksheet/sheet.h"
#include "platform/win/text.h"

namespace cf::excelapp {

namespace {

// Gives an automation client a workbook and, through it, its sheets, styles and defined names. The
// workbook and its collections share one ServerBook and make a fresh object for what is asked of
// them. Clients may keep these objects after the book is closed, so requests check its open flag
// before touching the model. Saving writes the model into the package and then the package to a
// file. Renaming a defined name is the widest change, as it also rewrites the formulas that use
// the name.
extern const DispatchInterface kWorkbookInterface;
extern const DispatchInterface kSheetsInterface;
extern const DispatchInterface kStylesInterface;
extern const DispatchInterface kNamesInterface;
extern const DispatchInterface kNameInterface;

constexpr char16_t kClosed[] = u"The workbook is closed";

// Writes the book's model and its package to the file (a new file beside it,
// renamed over it only when whole). Empty when saved, else why not.
std::u16string SaveBook(ServerBook& book, const std::u16string& path) {
  // The model must go into the package before the package goes to disk; otherwise the file would
  // hold the parts as they were before the latest edits.
  if (!book.book.Save()) return u"the workbook's parts cannot be written";
  if (!book.zip.Save(path)) return U16(book.zip.LastErrorText());
  return {};
}

// ============================================================ Workbook

class CWorkbook : public ServerObject<kWorkbookInterface> {
 public:
  CWorkbook(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book)
      : ServerObject(std::move(app)), m_book(std::move(book)) {}

  // Lets BookOf get from a workbook object handed in by a client back to the shared book.
  const std::shared_ptr<ServerBook>& Book() const { return m_book; }

  HRESULT get_Sheets(IDispatch** out) {
    // The shared pointer keeps the ServerBook in memory after closing, so the flag, not the
    // pointer, tells whether the book can still be used.
    if (!m_book->open) return Refuse(kClosed);
    return Give(NewSheets(m_app, m_book), out);
  }
  HRESULT get_Styles(IDispatch** out) {
    if (!m_book->open) return Refuse(kClosed);
    return Give(NewStyles(m_app, m_book), out);
  }
  HRESULT get_Names(IDispatch** out) {
    if (!m_book->open) return Refuse(kClosed);
    return Give(NewNames(m_app, m_book), out);
  }
  HRESULT get_Name(BSTR* out) {
    if (!m_book->open) return Refuse(kClosed);
    *out = AllocBstr(m_book->name);
    return S_OK;
  }
  // The book is written to the file, which it is saved to from then on.
  HRESULT SaveAs(BSTR fileName, VARIANT /*fileFormat*/) {
    if (!m_book->open) return Refuse(kClosed);
    const std::u16string path(BstrView(fileName));
    if (path.empty()) return Refuse(u"SaveAs method of Workbook class failed: no file name");
    const std::u16string why = SaveBook(*m_book, path);
    if (!why.empty()) return Refuse(u"'" + FileNameOf(path) + u"' cannot be saved: " + why);
    // Path and name change only after the file is written, so a failed SaveAs leaves the book tied
    // to its earlier file.
    m_book->path = path;
    m_book->name = FileNameOf(path);
    return S_OK;
  }
  // Closes the book; with SaveChanges it is first saved to its file (the
  // one SaveAs named, or `fileName` for a book that has none). Without it
  // nothing is written.
  HRESULT Close(VARIANT saveChanges, VARIANT fileName, VARIANT /*route*/) {
    if (!m_book->open) return Refuse(kClosed);
    bool save = false;
    // A missing SaveChanges counts as false, so Close without arguments drops unsaved changes
    // without asking.
    if (!ReadFlag(saveChanges, false, save)) return DISP_E_TYPEMISMATCH;
    if (save) {
      std::u16string path = m_book->path;
      // The argument is read only for a book without a path; a book that has one is saved there,
      // and a given file name is ignored.
      if (path.empty() && !ReadText(fileName, path)) return DISP_E_TYPEMISMATCH;
      if (path.empty()) return Refuse(u"Close method of Workbook class failed: the workbook has no file");
      const std::u16string why = SaveBook(*m_book, path);
      // Returns before the book is closed, so a failed save leaves it open with its changes still
      // in memory.
      if (!why.empty()) return Refuse(u"'" + FileNameOf(path) + u"' cannot be saved: " + why);
    }
    m_app->Close(*m_book);
    return S_OK;
  }
  HRESULT get_ActiveSheet(IDispatch** out) {
    if (!m_book->open) return Refuse(kClosed);
    // The active tab may be one that has no worksheet data, which shows as null and is refused
    // below.
    CXlsxSheetData* sheet = m_book->book.GetSheet(m_book->book.GetActiveTab());
    if (!sheet) return Refuse(u"The active sheet is no worksheet");
    return Give(NewWorksheet(m_app, m_book, sheet), out);
  }

 private:
  // Shared with the collections and other objects made from this workbook, so closing through one
  // of them is seen by the rest.
  std::shared_ptr<ServerBook> m_book;
};

// A file format may be passed, but SaveAs does not read it.
constexpr DispatchParam kSaveAsParams[] = {{u"Filename", VT_BSTR}, OptionalParam(u"FileFormat", VT_VARIANT)};
constexpr DispatchParam kCloseParams[] = {OptionalParam(u"SaveChanges", VT_VARIANT),
                                          OptionalParam(u"Filename", VT_VARIANT),
                                          OptionalParam(u"RouteWorkbook", VT_VARIANT)};
constexpr DispatchMember kWorkbookMembers[] = {
    DispGet<&CWorkbook::get_Sheets>(u"Sheets", 1),
    DispGet<&CWorkbook::get_Styles>(u"Styles", 2),
    DispGet<&CWorkbook::get_Names>(u"Names", 3),
    DispGet<&CWorkbook::get_Name>(u"Name", 4),
    DispMethod<&CWorkbook::SaveAs>(u"SaveAs", 5, kSaveAsParams),
    DispMethod<&CWorkbook::Close>(u"Close", 6, kCloseParams),
    DispGet<&CWorkbook::get_ActiveSheet>(u"ActiveSheet", 7),
};
constinit const DispatchInterface kWorkbookInterface{u"Workbook", kWorkbookIid, kWorkbookMembers, false};

// ============================================================ Sheets

class CSheets : public ServerObject<kSheetsInterface> {
 public:
  CSheets(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book)
      : ServerObject(std::move(app)), m_book(std::move(book)) {}

  // By 1-based number, or by name without regard to case.
  HRESULT Item(VARIANT index, IDispatch** out) {
    if (!m_book->open) return Refuse(kClosed);
    LONG number = 0;
    std::u16string name;
    if (!ReadIndex(index, number, name)) return DISP_E_TYPEMISMATCH;
    CXlsxBookData& book = m_book->book;
    CXlsxSheetData* sheet = nullptr;
    // ReadIndex fills either the name or the number; an empty name means the client gave a number.
    if (!name.empty()) {
      sheet = book.GetSheetByName(name);
    } else if (number >= 1 && number <= book.GetSheetCount()) {
      // Clients count from 1 and the model from 0, so with three sheets the numbers 1 to 3 become
      // 0 to 2.
      sheet = book.GetSheet(number - 1);
    } else {
      return DISP_E_BADINDEX;
    }
    // Reached for an unknown name, and for a valid number whose tab has no worksheet data.
    if (!sheet) return Refuse(u"Item method of Sheets class failed: no such worksheet");
    return Give(NewWorksheet(m_app, m_book, sheet), out);
  }
  HRESULT get_Count(LONG* out) {
    if (!m_book->open) return Refuse(kClosed);
    *out = m_book->book.GetSheetCount();
    return S_OK;
  }

 private:
  std::shared_ptr<ServerBook> m_book;
};

constexpr DispatchParam kItemParams[] = {{u"Index", VT_VARIANT}};
constexpr DispatchMember kSheetsMembers[] = {
    DispGet<&CSheets::Item>(u"Item", 0, kItemParams),
    DispMethod<&CSheets::Item>(u"Item", 0, kItemParams),
    DispGet<&CSheets::get_Count>(u"Count", 1),
};
constinit const DispatchInterface kSheetsInterface{u"Sheets", kSheetsIid, kSheetsMembers, false};

// ============================================================ Styles

class CStyles : public ServerObject<kStylesInterface> {
 public:
  CStyles(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book)
      : ServerObject(std::move(app)), m_book(std::move(book)) {}

  // The named cell styles of another open workbook; same names replaced.
  HRESULT Merge(VARIANT workbook) {
    if (!m_book->open) return Refuse(kClosed);
    // Script clients often pass a variable by reference, as a variant pointing to another variant.
    // One such level is unwrapped before the type is checked.
    const VARIANT& v = workbook.vt == (VT_BYREF | VT_VARIANT) && workbook.pvarVal ? *workbook.pvarVal : workbook;
    if (v.vt != VT_DISPATCH || !v.pdispVal) return DISP_E_TYPEMISMATCH;
    // Comes back null for an object that is no workbook of this server, for a closed book and
    // after the application has quit.
    const std::shared_ptr<ServerBook> from = BookOf(v.pdispVal);
    if (!from) return Refuse(u"Merge method of Styles class failed: no open workbook given");
    // Merging a book into itself has nothing to change, and leaving here keeps MergeNamedStyles
    // from reading and writing the same styles.
    if (from == m_book) return S_OK;
    if (!MergeNamedStyles(from->book, m_book->book)) return Refuse(u"Merge method of Styles class failed");
    return S_OK;
  }
  HRESULT get_Count(LONG* out) {
    if (!m_book->open) return Refuse(kClosed);
    const CXlsxStyles* styles = m_book->book.GetStyles();
    // A book without a style sheet, or a style sheet without named styles, is counted as 0 and not
    // treated as an error.
    const CT_styleSheet* sheet = styles ? styles->GetModel() : nullptr;
    *out = sheet && sheet->m_cellStyles ? sheet->m_cellStyles->GetItemCount() : 0;
    return S_OK;
  }

 private:
  std::shared_ptr<ServerBook> m_book;
};

constexpr DispatchParam kMergeParams[] = {{u"Workbook", VT_VARIANT}};
constexpr DispatchMember kStylesMembers[] = {
    DispMethod<&CStyles::Merge>(u"Merge", 1, kMergeParams),
    DispGet<&CStyles::get_Count>(u"Count", 2),
};
constinit const DispatchInterface kStylesInterface{u"Styles", kStylesIid, kStylesMembers, false};

// ============================================================ Names

// Is the name one a defined name may have? Letters, digits, "_", "." and
// "\", not beginning with a digit or ".", and no cell reference.
bool IsDefinedNameText(std::u16string_view name) {
  if (name.empty() || name.size() > 255) return false;
  // Everything from 0x80 up counts as a letter, so accented and non-Latin names pass without a
  // table of Unicode classes.
  const auto letter = [](char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'\\' || c >= 0x80;
  };
  // The helper knows neither digits nor ".", which is what bars them from the first place while
  // the loop below admits them later.
  if (!letter(name.front())) return false;
  for (const char16_t c : name) {
    if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'.') return false;
  }
  int32_t col = 0, row = 0;
  // A name such as "AB12" would be read as a cell, so it is refused, while "AB_12" passes. "R" and
  // "C" alone stand for a row and a column in R1C1 notation.
  return !ParseCellRef(name, col, row) && !EqualsNoCaseAscii(name, u"R") && !EqualsNoCaseAscii(name, u"C");
}

// The characters that may stand anywhere in a name, digits and "." included. RenameNameUses cuts
// words with it, so it must accept what IsDefinedNameText accepts, or a name would be split in
// two.
bool IsNameChar(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
         c == u'\\' || c == u'.' || c >= 0x80;
}

// The formula text with every use of the name `from` named `to`: a word of
// name characters equal to it without regard to case, not a function (no
// "(" after it), not a table (no "["), not a sheet ("!" after it) and not
// qualified by a sheet; strings, quoted sheet names and bracketed parts
// are passed over. True when it changed.
bool RenameNameUses(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  std::u16string out;
  bool changed = false;
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    // Copies a quoted or bracketed part unchanged. A doubled quote inside a string works out too:
    // in "a""b" the second quote ends one part and the third starts the next, so nothing between
    // them is taken for a name.
    if (c == u'"' || c == u'\'' || c == u'[') {
      const char16_t close = c == u'[' ? u']' : c;
      size_t j = i + 1;
      while (j < text.size() && text[j] != close) ++j;
      // Steps past the closing character. Without one, the part runs to the end of the text and
      // the minimum keeps j within it.
      j = std::min(j + 1, text.size());
      out.append(text, i, j - i);
      i = j;
      continue;
    }
    if (!IsNameChar(c)) {
      out.push_back(c);
      ++i;
      continue;
    }
    // Takes the longest run of name characters, so renaming "Rate" leaves "Rate2" and "TaxRate"
    // alone.
    size_t j = i;
    while (j < text.size() && IsNameChar(text[j])) ++j;
    const std::u16string_view word(text.data() + i, j - i);
    // 0 stands for the start or end of the text, and matches none of the characters tested below.
    const char16_t next = j < text.size() ? text[j] : 0;
    const char16_t before = i > 0 ? text[i - 1] : 0;
    // With "Rate" renamed to "Fee", "Rate*Rate(2)+Sheet1!Rate" becomes "Fee*Rate(2)+Sheet1!Rate":
    // the second is followed by "(" and the third comes after "!".
    if (EqualsNoCaseAscii(word, from) && next != u'(' && next != u'[' && next != u'!' && before != u'!') {
      out.append(to);
      changed = true;
    } else {
      out.append(word);
    }
    i = j;
  }
  // Without a match the caller's text is not touched, and callers skip writing the formula back.
  if (changed) text = std::move(out);
  return changed;
}

class CName : public ServerObject<kNameInterface> {
 public:
  CName(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book, CT_definedName* name)
      : ServerObject(std::move(app)), m_book(std::move(book)), m_name(name) {}

  HRESULT get_Name(BSTR* out) {
    CT_definedName* name = Live();
    if (!name) return Refuse(u"The name is gone");
    *out = AllocBstr(name->m_name.View());
    return S_OK;
  }
  // Renames the name; the formulas and names that use it use the new name.
  HRESULT put_Name(BSTR text) {
    CT_definedName* name = Live();
    if (!name) return Refuse(u"The name is gone");
    const std::u16string to(BstrView(text));
    // A copy, since m_name is overwritten below while the old text is still needed to find the
    // uses.
    const std::u16string from(name->m_name.View());
    // The validity and clash checks come before the first change, so a refused rename leaves the
    // book as it was.
    if (!IsDefinedNameText(to)) return Refuse(u"'" + to + u"' is no valid name");
    CT_definedNames* names = m_book->book.GetWorkbook()->m_definedNames;
    const int32_t local = name->GetLocalSheetId();
    const int other = names->FindDefinedName(to, local);
    // Finding the name itself is no clash, which lets a rename change just the case, such as
    // "rate" to "Rate".
    if (other >= 0 && names->GetDefinedName(other) != name) return Refuse(u"The name '" + to + u"' is taken");
    name->m_name = Bstr(to);
    name->BindAttribute(u"name", &name->m_name);
    name->SetDirty();
    // The names are looked up by text, so an index made before the rename must not be used after
    // it.
    names->ClearIndex();
    // The uses: the cells of the name's sheet (every sheet's for a name of
    // the book) and the other names' formulas.
    CXlsxBookData& book = m_book->book;
    for (int s = 0; s < book.GetSheetCount(); ++s) {
      CXlsxSheetData* sheet = book.GetSheet(s);
      // A local id of 0 or more ties the name to that sheet, and the same word on another sheet
      // may mean another name. Tabs without cell data have nothing to rewrite.
      if (!sheet || (local >= 0 && local != s) || !sheet->GetSheetData()) continue;
      // The formula index lists the cells to visit, which spares a walk over the whole sheet; the
      // cell and its formula are still checked for null.
      for (const CFormulaIndex::Position& p : book.GetFormulaIndex().Cells(sheet->GetSheetId())) {
        CT_c* cell = sheet->GetSheetData()->GetCell(p.col, p.row);
        CT_f* f = cell ? cell->m_formula : nullptr;
        if (!f) continue;
        std::u16string formula(f->GetFormulaText());
        if (RenameNameUses(formula, from, to)) f->SetFormulaText(formula);
      }
    }
    for (int i = 0; i < names->GetNameCount(); ++i) {
      CT_definedName* n = names->GetDefinedName(i);
      // The name of one sheet is followed only in names of that sheet; for a name of the book the
      // test lets every name through.
      if (local >= 0 && n->GetLocalSheetId() != local) continue;
      std::u16string formula(n->GetTextContent());
      if (RenameNameUses(formula, from, to)) {
        n->SetText(formula);
        // The parsed form must be made again from the new text, or the name would go on using the
        // old one.
        n->ParseFormula(&book);
      }
    }
    return S_OK;
  }
  // The name goes; formulas that used it no longer find it.
  HRESULT Delete() {
    CT_definedName* name = Live();
    if (!name) return Refuse(u"The name is gone");
    CT_definedNames* names = m_book->book.GetWorkbook()->m_definedNames;
    names->RemoveChildObject(name);
    names->ClearIndex();
    names->SetDirty();
    // Later calls on this object then answer that the name is gone.
    m_name = nullptr;
    return S_OK;
  }

 private:
  // The name while it is still one of the open book's.
  CT_definedName* Live() const {
    if (!m_book->open || !m_name) return nullptr;
    const CT_workbook* workbook = m_book->book.GetWorkbook();
    const CT_definedNames* names = workbook ? workbook->m_definedNames : nullptr;
    for (int i = 0; names && i < names->GetNameCount(); ++i) {
      // Compares pointers without following m_name, because another object for the same name may
      // have deleted it meanwhile.
      if (names->GetDefinedName(i) == m_name) return m_name;
    }
    return nullptr;
  }

  std::shared_ptr<ServerBook> m_book;
  // Belongs to the book's model, not to this object. Methods take it through Live() and do not use
  // it directly.
  CT_definedName* m_name;
};

constexpr DispatchParam kNameTextParams[] = {{u"RHS", VT_BSTR}};
constexpr DispatchMember kNameMembers[] = {
    DispGet<&CName::get_Name>(u"Name", 1),
    DispPut<&CName::put_Name>(u"Name", 1, kNameTextParams),
    DispMethod<&CName::Delete>(u"Delete", 2),
};
constinit const DispatchInterface kNameInterface{u"Name", kNameIid, kNameMembers, false};

class CNames : public ServerObject<kNamesInterface> {
 public:
  CNames(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book)
      : ServerObject(std::move(app)), m_book(std::move(book)) {}

  // A negative count from the model is reported as 0.
  HRESULT get_Count(LONG* out) {
    if (!m_book->open) return Refuse(kClosed);
    *out = std::max(m_book->book.GetDefinedNameCount(), 0);
    return S_OK;
  }
  // By 1-based number, or by name (a name of the book before a sheet's).
  HRESULT Item(VARIANT index, VARIANT /*indexLocal*/, VARIANT /*refersTo*/, IDispatch** out) {
    if (!m_book->open) return Refuse(kClosed);
    LONG number = 0;
    std::u16string text;
    if (!ReadIndex(index, number, text)) return DISP_E_TYPEMISMATCH;
    CXlsxBookData& book = m_book->book;
    CT_definedName* found = nullptr;
    if (text.empty()) {
      if (number < 1 || number > book.GetDefinedNameCount()) return DISP_E_BADINDEX;
      found = book.GetDefinedName(number - 1);
    } else {
      // The first pass takes names of the whole book (local id below 0), the second takes names of
      // any scope. If a sheet's own "Rate" is listed before the book's "Rate", the book's is still
      // the one found. A hit in the first pass also keeps the second from running.
      for (int i = 0; i < book.GetDefinedNameCount() && !found; ++i) {
        CT_definedName* n = book.GetDefinedName(i);
        if (n->GetLocalSheetId() < 0 && EqualsNoCaseAscii(n->m_name.View(), text)) found = n;
      }
      for (int i = 0; i < book.GetDefinedNameCount() && !found; ++i) {
        CT_definedName* n = book.GetDefinedName(i);
        if (EqualsNoCaseAscii(n->m_name.View(), text)) found = n;
      }
    }
    if (!found) return Refuse(u"Item method of Names class failed: no such name");
    return Give(NewName(m_app, m_book, found), out);
  }

 private:
  std::shared_ptr<ServerBook> m_book;
};

// Index is optional in the table, and the other two arguments are accepted but not used.
constexpr DispatchParam kNamesItemParams[] = {OptionalParam(u"Index", VT_VARIANT),
                                              OptionalParam(u"IndexLocal", VT_VARIANT),
                                              OptionalParam(u"RefersTo", VT_VARIANT)};
constexpr DispatchMember kNamesMembers[] = {
    DispGet<&CNames::get_Count>(u"Count", 1),
    DispMethod<&CNames::Item>(u"Item", 0, kNamesItemParams),
    DispGet<&CNames::Item>(u"Item", 0, kNamesItemParams),
};
constinit const DispatchInterface kNamesInterface{u"Names", kNamesIid, kNamesMembers, false};

}  // namespace

IDispatch* NewWorkbook(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book) {
  return new CWorkbook(std::move(app), std::move(book));
}
IDispatch* NewSheets(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book) {
  return new CSheets(std::move(app), std::move(book));
}
IDispatch* NewStyles(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book) {
  return new CStyles(std::move(app), std::move(book));
}
IDispatch* NewNames(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book) {
  return new CNames(std::move(app), std::move(book));
}
IDispatch* NewName(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book, CT_definedName* name) {
  return new CName(std::move(app), std::move(book), name);
}

// The cast gives null for a null pointer and for another kind of object, so callers need one null
// check for these cases, a closed book and an application that has quit.
std::shared_ptr<ServerBook> BookOf(IDispatch* workbook) {
  const auto* object = dynamic_cast<CWorkbook*>(workbook);
  return object && object->Book()->open && !object->App()->quit ? object->Book() : nullptr;
}

}  // namespace cf::excelapp
