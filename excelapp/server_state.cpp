// The application's books and the serials of their sheets.
#include "excelapp/server_state.h"

#include <algorithm>

namespace cf::excelapp {

uint64_t ServerBook::SerialOf(const CXlsxSheetData* sheet) {
  // emplace leaves an existing entry alone, so a known sheet keeps its serial. The counter is not
  // reset when entries go, so a serial is not given twice within a book.
  auto [at, added] = sheetSerials.emplace(sheet, nextSerial);
  if (added) ++nextSerial;
  return at->second;
}

bool ServerBook::HasSheet(const CXlsxSheetData* sheet, uint64_t serial) const {
  if (!open || !sheet) return false;
  const auto it = sheetSerials.find(sheet);
  return it != sheetSerials.end() && it->second == serial && book.GetSheetIndex(sheet) >= 0;
}

// Both maps go by address: a sheet later made at this address gets a fresh serial and inherits no
// first page number.
void ServerBook::ForgetSheet(const CXlsxSheetData* sheet) {
  sheetSerials.erase(sheet);
  firstPageNumbers.erase(sheet);
}

void ServerState::Close(ServerBook& book) {
  // Marked before the erase, which may drop the last reference and destroy `book`.
  book.open = false;
  book.sheetSerials.clear();
  books.erase(std::remove_if(books.begin(), books.end(), [&](const auto& b) { return b.get() == &book; }),
              books.end());
}

void ServerState::CloseAll() {
  for (const auto& book : books) {
    book->open = false;
    book->sheetSerials.clear();
  }
  books.clear();
}

}  // namespace cf::excelapp
