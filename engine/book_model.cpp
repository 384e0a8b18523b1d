// The books of the engine come from the workbook model.
#include "engine/book_model.h"

namespace {

// Until the workbook model can open packages, no book can be made: every
// open and create reports that the file cannot be opened.
class WorkbookModel : public IBookModelProvider {
 public:
  std::unique_ptr<IBookModel> NewBook() override { return nullptr; }
  void SetVarKeyWord(std::u16string_view) override {}
};

}  // namespace

namespace cf {

IBookModelProvider& WorkbookModelProvider() {
  static WorkbookModel provider;
  return provider;
}

}  // namespace cf
