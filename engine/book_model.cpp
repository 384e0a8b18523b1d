// The books of the engine: the workbook model, seen through the few
// operations the handles and the resolver use.
#include "engine/book_model.h"

#include <optional>

#include "model/workbook/book.h"
#include "model/worksheet/sheet.h"

namespace {

// Each call goes straight to one CXlsxBookData held by value, so the model is built and destroyed
// together with this object. GetBookData hands out the address of that member, and the pointer
// must not be used after the IBookModel is gone.
class ModelBook : public IBookModel {
 public:
  int Load(CXlsxZip& package) override { return m_book.Load(package); }
  int Save() override { return m_book.Save(); }
  int AddSheet() override { return m_book.AddSheet(std::nullopt, -1, std::nullopt); }
  int32_t GetSheetCount() const override { return m_book.GetSheetCount(); }
  CXlsxSheetData* GetSheet(int32_t index) const override { return m_book.GetSheet(index); }
  CXlsxBookData* GetBookData() override { return &m_book; }
  void SetVariableSettings(std::u16string_view keyword, int32_t insertMode) override {
    m_book.SetVariableSettings(keyword, insertMode);
  }

  bool FindNameRef(std::u16string_view name, int32_t localSheet, cf::NameRef& ref) override {
    // A record that asks for no change finds the name and adds nothing.
    DefinedNameRecord record;
    record.name = name;
    record.localSheetId = localSheet;
    // The result of SetDefinedName goes unchecked into GetDefinedName; a null from there means
    // there is no such name, and the next line turns it into false.
    const CT_definedName* found = m_book.GetDefinedName(m_book.SetDefinedName(&record));
    return found && found->Formula().GetFirstRef(ref.sheetId, ref.col1, ref.row1, ref.col2, ref.row2);
  }
  int32_t GetSheetIdAt(int32_t index) override { return m_book.GetSheetIdAt(index); }
  bool FindVariable(int32_t sheetIndex, std::u16string_view name, int32_t& first, int32_t& count) override {
    const CXlsxSheetData* sheet = m_book.GetSheet(sheetIndex);
    // The sheet is tested first because GetSheet gives null for an index outside the book or a
    // part that was not loaded.
    return sheet && sheet->GetVariables().FindName(name, &first, &count) != 0;
  }
  bool GetVariablePlace(int32_t sheetIndex, int32_t entry, cf::VariablePlace& place) override {
    const CXlsxSheetData* sheet = m_book.GetSheet(sheetIndex);
    const VarNameEntry* found = sheet ? sheet->GetVariables().GetAt(entry) : nullptr;
    if (!found) return false;
    place.column = found->col;
    place.row = found->row;
    // An entry of another kind still counts as a cell when it has no text body, so a place with
    // isCell false has a text body behind it.
    place.isCell = found->kind == kVarCell || !found->textBody;
    return true;
  }

 private:
  CXlsxBookData m_book;
};

class WorkbookModel : public IBookModelProvider {
 public:
  std::unique_ptr<IBookModel> NewBook() override { return std::make_unique<ModelBook>(); }
};

}  // namespace

namespace cf {

IBookModelProvider& WorkbookModelProvider() {
  // Built on the first call and shared by all callers; it holds no state, so sharing it ties no
  // two books together.
  static WorkbookModel provider;
  return provider;
}

}  // namespace cf
