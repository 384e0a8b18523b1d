// Template variables: the cells and text boxes of a template whose text
// begins with the keyword ("**" unless the host changes it), collected by
// name when a book is opened. The keyword and the insert mode belong to
// the book (CXlsxBookData::SetVariableSettings), set before it is loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/workbook/element_base.h"

class CT_txBody;

// Kinds of variable.
constexpr int32_t kVarCell = 0;
constexpr int32_t kVarTextBox = 1;

// Bits of the insert mode: kinds of variable the scan leaves alone.
constexpr int32_t xvmValidAll = 0;
constexpr int32_t xvmInvalidAnswer = 1;    // string results of formulas
constexpr int32_t xvmInvalidTextBox = 2;   // text boxes
constexpr int32_t xvmInvalidCellText = 4;  // shared-string cell texts

// One place of a variable.
struct VarNameEntry {
  std::u16string name;     // the whole text, keyword included
  int32_t col = 0;         // -1 for a text box
  int32_t row = 0;         // -1 for a text box
  int32_t styleIndex = 0;  // -1 for a text box
  int32_t kind = kVarCell;
  CT_txBody* textBody = nullptr;  // a text box's text body (not owned)

  void CopyFrom(const VarNameEntry& other) { *this = other; }
};

// The variables of one sheet, ordered by name (ASCII letters without case),
// then kind, then the text body's identity, then row and column; no two
// entries are equal.
class CXlsxVarName : public CSortArray {
 public:
  CXlsxVarName() = default;
  CXlsxVarName(const CXlsxVarName&) = delete;
  CXlsxVarName& operator=(const CXlsxVarName&) = delete;

  int Compare(const void* item, const void* key) const override;

  // Inserts a copy at its place unless an equal entry is there. 1 when added.
  int AddIfAbsent(const VarNameEntry& entry);
  // The entries of a name (ASCII case ignored): 1 with the first index and
  // the count, else 0.
  int FindName(std::u16string_view name, int32_t* first, int32_t* count) const;
  // The entry, or null out of range.
  const VarNameEntry* GetAt(int32_t index) const;
  int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
  // Appends a copy of every entry of the other list, in its order.
  void CopyFrom(const CXlsxVarName& other);
  // Removes the entry at the index.
  void RemoveAt(int32_t index);
  // The cell variables follow inserted or deleted rows and columns (the
  // shift arguments of CXlsxFormula::ShiftRefs, both parts relative); a
  // variable whose cell is deleted goes. Text-box variables never move. 1
  // when a variable moved or went, else 0.
  int ShiftRefs(int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount, int32_t colOffset,
                int32_t rowOffset);
  void Clear() { m_entries.clear(); }

 private:
  std::vector<std::unique_ptr<VarNameEntry>> m_entries;
};

// The keyword of a book until it is given another, and the longest one.
inline constexpr std::u16string_view kDefaultVarKeyWord = u"**";
inline constexpr size_t kMaxVarKeyWordLength = 64;

// Does the text begin with the keyword? 0 for a null text or an empty
// keyword.
int StartsWithKeyWord(const char16_t* text, size_t length, std::u16string_view keyword);
int StartsWithKeyWord(std::u16string_view text, std::u16string_view keyword);
