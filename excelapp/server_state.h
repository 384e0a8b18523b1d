// What one application of the automation server holds: its settings, its
// open workbooks (each a package and its book model), and what the server
// keeps of a sheet that the file has no place for. The server's objects hold
// this state shared, and fail once their application quit or their book
// closed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/package.h"
#include "model/workbook/book.h"

class CXlsxSheetData;
class CT_definedName;

namespace cf::excelapp {

struct ServerBook {
  CXlsxZip zip;
  CXlsxBookData book;
  std::u16string path;  // the file it was opened from or saved as; empty for a new book
  std::u16string name;  // the file name, or "Book<n>" for a new book
  bool open = true;
  // A first page number the file cannot hold (below 0), by sheet.
  std::unordered_map<const CXlsxSheetData*, int32_t> firstPageNumbers;
  // Every sheet an object was made for, and a number that tells a sheet
  // from another later made at its address.
  std::unordered_map<const CXlsxSheetData*, uint64_t> sheetSerials;
  uint64_t nextSerial = 1;

  // The serial of a sheet of the book, given now when it has none.
  uint64_t SerialOf(const CXlsxSheetData* sheet);
  // Is the sheet (with that serial) still a sheet of the open book?
  bool HasSheet(const CXlsxSheetData* sheet, uint64_t serial) const;
  // The sheet is gone: objects made for it fail from now on.
  void ForgetSheet(const CXlsxSheetData* sheet);
  // How an external link names the book: its file, else its name.
  std::u16string LinkTarget() const { return path.empty() ? name : path; }
};

// What an object made for a sheet holds: the sheet, its book, and the serial
// that tells it from a sheet made later at its address. The object answers
// only while its sheet is still one of the open book's.
class SheetHandle {
 public:
  SheetHandle(std::shared_ptr<ServerBook> book, CXlsxSheetData* sheet)
      : m_book(std::move(book)), m_sheet(sheet), m_serial(m_book->SerialOf(sheet)) {}
  // The sheet, or null once it is gone.
  CXlsxSheetData* Live() const { return m_book->HasSheet(m_sheet, m_serial) ? m_sheet : nullptr; }
  const std::shared_ptr<ServerBook>& Book() const { return m_book; }

 protected:
  std::shared_ptr<ServerBook> m_book;
  CXlsxSheetData* m_sheet;
  uint64_t m_serial;
};

struct ServerState {
  bool quit = false;
  bool displayAlerts = true;
  std::u16string version;
  std::vector<std::shared_ptr<ServerBook>> books;  // open, in the order opened
  int32_t booksAdded = 0;                          // names "Book1", "Book2", ...

  // Closes a book without saving; its objects fail from now on.
  void Close(ServerBook& book);
  void CloseAll();
};

}  // namespace cf::excelapp
