// The state of one report engine: its open books (book handles in a table of
// ids), the current handle, the last error, the current reference and the
// template-variable keyword. Every part of the engine works on it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/book_model.h"
#include "engine/engine_errors.h"
#include "engine/reference_resolver.h"
#include "foundation/package.h"

class IEngineHost;

// How a book came into its handle.
enum BookMode : int32_t {
  kBookNone = 0,
  kBookOpened = 1,    // OpenBook: written back at close
  kBookCreated = 2,   // CreateBook: written at close
  kBookReadOnly = 3,  // ReadBook: never written
};

// The default font of a book until its styles say otherwise.
constexpr char16_t kDefaultFontName[] = u"ＭＳ Ｐゴシック";
constexpr double kDefaultFontSize = 11.0;

// One open workbook.
struct BookHandle {
  int32_t id = 0;  // 0 for the engine's default handle
  std::unique_ptr<CXlsxZip> package;
  std::unique_ptr<IBookModel> book;
  CXlsxSheetData* sheet = nullptr;  // the current sheet, owned by the book
  std::u16string fileName;          // written to at close
  int32_t mode = kBookNone;
  int32_t sheetNo = 0;  // workbook index of the current sheet
  std::u16string fontName = kDefaultFontName;
  double fontSize = kDefaultFontSize;
  int32_t defaultColWidth = 0;  // 1/256 character; 0 until measured
  int32_t digitWidth = 0;       // pixels; 0 until measured

  // Drops package and book and returns to "no book"; the file name stays.
  void Reset();
  // The workbook model (null without a book, or for a stand-in book).
  CXlsxBookData* BookData() const { return book ? book->GetBookData() : nullptr; }
};

// The handles of one engine: the default handle (id 0) and the handles made
// for callers, under non-zero ids that are never given out twice while the
// engine lives. A closed handle leaves the table, so its id is refused
// from then on.
class BookHandleTable {
 public:
  BookHandle& Default() { return m_default; }
  // The handle of an id (0: the default handle); null for an id that was
  // never given out or whose book was closed.
  BookHandle* Find(int32_t id);
  // A new handle with a fresh id, not yet in the table; null when the ids
  // ran out.
  std::unique_ptr<BookHandle> Make();
  // Enters a handle made by Make.
  BookHandle* Add(std::unique_ptr<BookHandle> handle);
  // Removes and frees the handle of a non-zero id.
  void Remove(int32_t id);
  // True when some handle holds a book.
  bool AnyBookOpen() const;
  // The callers' handles in id order.
  const std::map<int32_t, std::unique_ptr<BookHandle>>& Handles() const { return m_handles; }

 private:
  BookHandle m_default;
  std::map<int32_t, std::unique_ptr<BookHandle>> m_handles;
  int32_t m_lastId = 0;
};

struct EngineState {
  BookHandleTable handles;
  BookHandle* current = nullptr;  // null when no handle is current
  int32_t lastError = 0;
  std::u16string reference = u"A1";
  std::u16string keyword = cf::kDefaultKeyword;
  // The keyword handed on to the variable scan of the last book opened or
  // created (a book only read is scanned with it), and the kinds of
  // variable the scan of books opened from now on leaves alone.
  std::u16string handedKeyword = cf::kDefaultKeyword;
  int32_t varInsertMode = 0;
  IEngineHost* host = nullptr;  // the owning control; not counted
  IBookModelProvider* books = nullptr;
};
