// Stand-in books for the engine tests: sheets with sheetIds, defined names
// and template variables as plain lists, and a provider that counts what the
// engine asked of its books and can make a load, a save or a sheet fail.
#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/book_model.h"
#include "engine/xls_object.h"
#include "platform/win/text.h"

namespace cf::test {

struct FakeVariable {
  std::u16string name;
  VariablePlace place;
};

struct FakeSheet {
  int32_t sheetId = 0;
  std::vector<FakeVariable> variables;  // in entry order
};

struct FakeName {
  std::u16string name;
  int32_t localSheet = -1;
  NameRef ref;
};

// What every book of a provider shares: the template of new books and the
// record of calls.
struct FakeBookLog {
  std::vector<FakeSheet> sheets{FakeSheet{1, {}}};
  std::vector<FakeName> names;
  bool failLoad = false;
  bool failSave = false;
  bool failAddSheet = false;
  int loads = 0;
  int saves = 0;
  int sheetsAdded = 0;
  int booksAlive = 0;
  std::u16string keyword;  // the last keyword handed to the variable scan
  int32_t insertMode = -1;  // and the last insert mode
};

class FakeBook : public IBookModel {
 public:
  explicit FakeBook(FakeBookLog& log) : m_log(log), m_sheets(log.sheets), m_names(log.names) { ++m_log.booksAlive; }
  ~FakeBook() override { --m_log.booksAlive; }

  int Load(CXlsxZip&) override {
    ++m_log.loads;
    return m_log.failLoad ? 0 : 1;
  }
  int Save() override {
    ++m_log.saves;
    return m_log.failSave ? 0 : 1;
  }
  int AddSheet() override {
    if (m_log.failAddSheet) return 0;
    ++m_log.sheetsAdded;
    m_sheets.push_back(FakeSheet{static_cast<int32_t>(m_sheets.size()) + 1, {}});
    return 1;
  }
  int32_t GetSheetCount() const override { return static_cast<int32_t>(m_sheets.size()); }
  void SetVariableSettings(std::u16string_view keyword, int32_t insertMode) override {
    m_log.keyword = keyword;
    m_log.insertMode = insertMode;
  }
  // A token the handles keep; the engine's book code never looks behind it.
  CXlsxSheetData* GetSheet(int32_t index) const override {
    if (index < 0 || index >= GetSheetCount()) return nullptr;
    return reinterpret_cast<CXlsxSheetData*>(const_cast<FakeSheet*>(&m_sheets[index]));
  }
  CXlsxBookData* GetBookData() override { return nullptr; }

  bool FindNameRef(std::u16string_view name, int32_t localSheet, NameRef& ref) override {
    for (const FakeName& n : m_names) {
      if (n.localSheet == localSheet && EqualsNoCaseAscii(n.name, name)) {
        ref = n.ref;
        return true;
      }
    }
    return false;
  }
  int32_t GetSheetIdAt(int32_t index) override {
    return index >= 0 && index < GetSheetCount() ? m_sheets[index].sheetId : -1;
  }
  bool FindVariable(int32_t sheetIndex, std::u16string_view name, int32_t& first, int32_t& count) override {
    if (sheetIndex < 0 || sheetIndex >= GetSheetCount()) return false;
    const auto& vars = m_sheets[sheetIndex].variables;
    count = 0;
    for (size_t i = 0; i < vars.size(); ++i) {
      if (!EqualsNoCaseAscii(vars[i].name, name)) continue;
      if (count++ == 0) first = static_cast<int32_t>(i);
    }
    return count > 0;
  }
  bool GetVariablePlace(int32_t sheetIndex, int32_t entry, VariablePlace& place) override {
    if (sheetIndex < 0 || sheetIndex >= GetSheetCount()) return false;
    const auto& vars = m_sheets[sheetIndex].variables;
    if (entry < 0 || entry >= static_cast<int32_t>(vars.size())) return false;
    place = vars[entry].place;
    return true;
  }

  std::vector<FakeSheet>& Sheets() { return m_sheets; }

 private:
  FakeBookLog& m_log;
  std::vector<FakeSheet> m_sheets;
  std::vector<FakeName> m_names;
};

class FakeBookProvider : public IBookModelProvider {
 public:
  std::unique_ptr<IBookModel> NewBook() override { return std::make_unique<FakeBook>(log); }

  FakeBookLog log;
};

// The engine's own operations, for tests.
struct XlsObjectTestAccess {
  static int Walk(CXlsObject& engine, const CXlsObject::RangeVisitor& onRange,
                  const CXlsObject::VariableVisitor& onVariable, int missingVariable = errVarPoint) {
    return engine.WalkReference(onRange, onVariable, missingVariable);
  }
  static int CurrentRange(CXlsObject& engine, RECT& range) { return engine.GetCurrentRange(range); }
  static const std::u16string& Reference(const CXlsObject& engine) { return engine.m_state.reference; }
  static const std::u16string& Keyword(const CXlsObject& engine) { return engine.m_state.keyword; }
  static int32_t ResolveColor(CXlsObject& engine, const ColorRecord& color, int flag) {
    return engine.ResolveColor(color, flag);
  }
  static int32_t ThemeColor(CXlsObject& engine, int32_t theme) { return engine.GetThemeColor(theme); }
  static CXlsxSheetData* Sheet(const CXlsObject& engine) { return engine.CurrentSheet(); }
  static int32_t AdjustLuminance(int32_t color, int32_t lumMod, int32_t lumOff, int32_t extra) {
    return CXlsObject::AdjustLuminance(color, lumMod, lumOff, extra);
  }
};

inline std::u16string W(const std::string& s) { return U16(s); }

// The names in a folder, sorted.
inline std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Rows of a worksheet whose cells B2 and D4 hold shared string 0 (a
// variable's name in the template tests).
inline constexpr char kVariableCellsB2D4[] =
    "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c></row><row r=\"4\"><c r=\"D4\" t=\"s\"><v>0</v></c></row>";

// An engine over the stand-in books, released at the end of the scope.
struct EngineFixture {
  FakeBookProvider books;
  ComPtr<CXlsObject> engine = ComPtr<CXlsObject>::Attach(new CXlsObject(&books));
  CXlsObject& operator*() { return *engine.Get(); }
  CXlsObject* operator->() { return engine.Get(); }
};

// Two sheets (sheetIds 1 and 5); names local to either or of the book.
inline FakeBookLog NamedBook() {
  FakeBookLog log;
  log.sheets = {FakeSheet{1, {}}, FakeSheet{5, {}}};
  log.names = {
      {u"Total", -1, {1, 3, 4, -1, -1}},      // D5 on the first sheet
      {u"Area", -1, {1, 1, 1, 2, 3}},         // B2:C4
      {u"Area", 1, {5, 7, 7, 7, 7}},          // local to the second sheet: H8
      {u"Local", 0, {1, 0, 9, -1, -1}},       // local to the first sheet: A10
      {u"Elsewhere", -1, {5, 0, 0, -1, -1}},  // on the second sheet
      {u"Rows", -1, {1, -1, 0, -1, 2}},       // $1:$3, no cell
      {u"合計", -1, {1, 2, 2, -1, -1}},       // C3
      {u"XFE1", -1, {1, 6, 6, -1, -1}},       // a name that looks like a cell past XFD
      {u"Edge", -1, {1, 16383, 1048575, -1, -1}},
  };
  return log;
}

}  // namespace cf::test
