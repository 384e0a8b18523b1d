// The workbook model as the book handles use it: build a book from a package
// that was read or created, write it back, add sheets, find sheets, and the
// lookups of the reference resolver. The handles reach the model through this
// seam so that their life cycle can be tested with a stand-in book (and a
// save can be made to fail); the methods that edit cells use the workbook
// model itself through GetBookData.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/reference_resolver.h"

class CXlsxBookData;
class CXlsxSheetData;
class CXlsxZip;

class IBookModel : public cf::IReferenceLookup {
 public:
  // Builds the book from the package (which outlives the book): 1, else 0
  // with the book partly built (it is then discarded).
  virtual int Load(CXlsxZip& package) = 0;
  // Writes every model into its part of the package: 1, else 0.
  virtual int Save() = 0;
  // Appends a new empty sheet: 1, else 0.
  virtual int AddSheet() = 0;
  virtual int32_t GetSheetCount() const = 0;
  // The sheet at the index; null outside or when its part was not loaded.
  virtual CXlsxSheetData* GetSheet(int32_t index) const = 0;
  // The workbook model; null for a stand-in.
  virtual CXlsxBookData* GetBookData() = 0;
  // What the variable scan of Load looks for: the keyword and the insert
  // mode (the book keeps them; nothing process-wide).
  virtual void SetVariableSettings(std::u16string_view keyword, int32_t insertMode) = 0;
};

// Where books come from.
class IBookModelProvider {
 public:
  virtual ~IBookModelProvider() = default;
  // A new empty book; null when none can be made.
  virtual std::unique_ptr<IBookModel> NewBook() = 0;
};

namespace cf {

// The workbook model's provider.
IBookModelProvider& WorkbookModelProvider();

}  // namespace cf
