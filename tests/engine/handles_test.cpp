// Book handles: create, read, open, select and close, the handle table, the
// keyword across books, writing at close and at destruction.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/package.h"
#include "platform/win/files.h"
#include "tests/engine/engine_fakes.h"
#include "tests/support/test_support.h"

namespace cf::test {
namespace {

// A workbook package on disk, as a spreadsheet program would hand it over.
void MakePackage(const std::string& path) {
  CXlsxZip zip;
  ASSERT_EQ(zip.CreateNew(), 1);
  ASSERT_EQ(zip.Save(W(path)), 1) << zip.LastErrorText();
}

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
  return bytes;
}

// The return code is dropped, so 0 here means that GetVersion gave no version, which the tests
// take as no book being current.
INT Version(CXlsObject& engine) {
  INT version = 0;
  engine.GetVersion(&version);
  return version;
}

// The engine starts with handle 0 selected but no book in it, so selecting 0 succeeds while calls
// that need a book answer errNotOpen.
TEST(EngineHandles, ANewEngineHasTheEmptyDefaultHandleCurrent) {
  EngineFixture e;
  INT v = 0;
  EXPECT_EQ(e->GetVersion(&v), errNotOpen);
  EXPECT_EQ(e->CloseBook(1), errNotOpen);
  EXPECT_EQ(e->SelectBook(0), 0);
  EXPECT_EQ(e->GetVersionEx(&v), errNotOpen);
}

TEST(EngineHandles, CreateBookChecksVersionAndSheetCountFirst) {
  ScratchDir dir;
  EngineFixture e;
  INT id = 0;
  ASSERT_EQ(e->CreateBook(W(dir.File("a.xlsx")).c_str(), 2007, 1, &id), 0);
  // Taken after the good create, so an unchanged count below shows that the refused calls never
  // reached the book provider.
  const int loads = e.books.log.loads;
  // 2003 and 2006 come with usable sheet counts, so the version must be what is refused; 2007 was
  // accepted above, so with 0 sheets it is the count.
  for (auto [version, sheets] : {std::pair{2003, 2}, std::pair{2006, 1}, std::pair{2007, 0}, std::pair{2010, -3}}) {
    SCOPED_TRACE(testing::Message() << version << " " << sheets);
    // 777 is a marker: a refused create must leave the caller's id as it was.
    INT other = 777;
    EXPECT_EQ(e->CreateBook(W(dir.File("b.xlsx")).c_str(), version, sheets, &other), errParam);
    EXPECT_EQ(other, 777);
    INT error = 0;
    e->GetErrorNo(&error);
    EXPECT_EQ(error, errParam);
  }
  // Nothing was touched: the first book is still current.
  EXPECT_EQ(e.books.log.loads, loads);
  EXPECT_EQ(Version(*e), 2007);
}

TEST(EngineHandles, CreateBookIntoTheDefaultHandle) {
  ScratchDir dir;
  const std::string target = dir.File("new.xlsx");
  EngineFixture e;
  // A null id pointer puts the book into the default handle; with a pointer the engine makes a new
  // handle and hands back its id.
  ASSERT_EQ(e->CreateBook(W(target).c_str(), 2007, 2, nullptr), 0);
  EXPECT_EQ(e.books.log.sheetsAdded, 2);
  EXPECT_EQ(e.books.log.keyword, u"**");
  INT v = 0;
  EXPECT_EQ(e->GetVersion(&v), 0);
  EXPECT_EQ(v, 2007);
  EXPECT_EQ(e->GetVersionEx(&v), 0);
  EXPECT_EQ(v, 2);
  // Creating only builds the book in memory. The target appears on disk when CloseBook(1) saves
  // it.
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(e->CloseBook(1), 0);
  EXPECT_EQ(e.books.log.saves, 1);
  CXlsxZip back;
  EXPECT_EQ(back.Open(W(target)), 1) << back.LastErrorText();
  EXPECT_EQ(e->GetVersion(&v), errNotOpen);
}

TEST(EngineHandles, TwoBooksOpenClosingOneKeepsTheOther) {
  ScratchDir dir;
  MakePackage(dir.File("a.xlsx"));
  MakePackage(dir.File("b.xlsx"));
  EngineFixture e;
  // The fake sheet holds a variable at column 3, row 4, which is where Cell must land further down
  // when given its name.
  e.books.log.sheets[0].variables = {{u"##Total", {3, 4, true}}};
  // Has to come before the opens, because a book is scanned with the keyword in force when it is
  // loaded.
  ASSERT_EQ(e->SetKeyWord(u"##"), 0);
  INT a = 0, b = 0;
  ASSERT_EQ(e->OpenBook(W(dir.File("a.xlsx")).c_str(), nullptr, &a), 0);
  ASSERT_EQ(e->OpenBook(W(dir.File("b.xlsx")).c_str(), nullptr, &b), 0);
  EXPECT_NE(a, 0);
  EXPECT_NE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(e.books.log.keyword, u"##");

  ASSERT_EQ(e->SelectBook(a), 0);
  ASSERT_EQ(e->CloseBook(1), 0);
  // B's variables are still found with the keyword they were scanned with.
  ASSERT_EQ(e->SelectBook(b), 0);
  ASSERT_EQ(e->Cell(u"##Total", 0, 0), 0);
  INT x = -1, y = -1;
  EXPECT_EQ(e->GetCurrentPos(&x, &y), 0);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);

  // A's id is gone: selecting it leaves no book current, so nothing else
  // can be closed by mistake.
  EXPECT_EQ(e->SelectBook(a), errFileHandle);
  INT error = 0;
  e->GetErrorNo(&error);
  EXPECT_EQ(error, errFileHandle);
  EXPECT_EQ(Version(*e), 0);
  INT v = 0;
  EXPECT_EQ(e->GetVersion(&v), errNotOpen);
  EXPECT_EQ(e->CloseBook(1), errNotOpen);
  EXPECT_EQ(e.books.log.booksAlive, 1);
  ASSERT_EQ(e->SelectBook(b), 0);
  EXPECT_EQ(Version(*e), 2007);
  EXPECT_EQ(e->CloseBook(1), 0);
  EXPECT_EQ(XlsObjectTestAccess::Keyword(*e), u"**");  // no book holds a keyword any more
}

TEST(EngineHandles, IdsAreNeverGivenOutTwice) {
  ScratchDir dir;
  MakePackage(dir.File("a.xlsx"));
  EngineFixture e;
  INT last = 0;
  for (int i = 0; i < 5; ++i) {
    INT id = 0;
    ASSERT_EQ(e->ReadBook(W(dir.File("a.xlsx")).c_str(), &id), 0);
    // Strictly rising ids mean that a stale id kept by a caller cannot come to name a later book.
    EXPECT_GT(id, last);
    ASSERT_EQ(e->CloseBook(1), 0);
    EXPECT_EQ(e->SelectBook(id), errFileHandle);
    last = id;
  }
  for (INT unknown : {-1, last + 1, 0x7FFFFFFF}) EXPECT_EQ(e->SelectBook(unknown), errFileHandle);
}

TEST(EngineHandles, AFailedOpenLeavesNothingHalfBuilt) {
  ScratchDir dir;
  MakePackage(dir.File("a.xlsx"));
  const std::u16string a = W(dir.File("a.xlsx"));
  EngineFixture e;
  FakeBookLog& log = e.books.log;

  // Into the default handle, which was current: reset, and no handle current.
  ASSERT_EQ(e->OpenBook(a.c_str(), nullptr, nullptr), 0);
  log.failLoad = true;
  EXPECT_EQ(e->OpenBook(a.c_str(), nullptr, nullptr), errDontOpen);
  // The earlier book in the default handle is gone as well: opening over it releases it even
  // though the new load fails.
  EXPECT_EQ(log.booksAlive, 0);
  EXPECT_EQ(e->CloseBook(1), errNotOpen);

  // Into a new handle: the handle is dropped, *pID not written, the current
  // book stays current.
  log.failLoad = false;
  INT b = 0;
  ASSERT_EQ(e->OpenBook(a.c_str(), nullptr, &b), 0);
  log.failLoad = true;
  INT id = 777;
  EXPECT_EQ(e->OpenBook(a.c_str(), nullptr, &id), errDontOpen);
  EXPECT_EQ(id, 777);
  EXPECT_EQ(log.booksAlive, 1);
  EXPECT_EQ(Version(*e), 2007);

  // A sheet that cannot be added fails the create the same way.
  log.failLoad = false;
  log.failAddSheet = true;
  EXPECT_EQ(e->CreateBook(W(dir.File("c.xlsx")).c_str(), 2007, 2, &id), errDontOpen);
  EXPECT_EQ(id, 777);
  EXPECT_EQ(log.booksAlive, 1);

  // Files that do not open.
  for (const std::string& bad : {dir.File("missing.xlsx"), dir.Path(), std::string()}) {
    // A missing file, a folder and an empty path take turns here. The id still holds its 777, and
    // the check at the end covers all of these calls.
    EXPECT_EQ(e->OpenBook(W(bad).c_str(), nullptr, &id), errDontOpen) << bad;
    EXPECT_EQ(e->ReadBook(W(bad).c_str(), &id), errDontOpen) << bad;
  }
  EXPECT_EQ(e->ReadBook(nullptr, nullptr), errDontOpen);
  EXPECT_EQ(id, 777);
}

TEST(EngineHandles, OpenBookReadsTheOverlayAndWritesTheFileName) {
  ScratchDir dir;
  const std::string overlay = dir.File("template.xlsx");
  const std::string target = dir.File("report.xlsx");
  MakePackage(overlay);
  EngineFixture e;
  // The first path is where close writes, the second is what gets read. The target does not exist
  // yet, so the open would fail if it read that one.
  ASSERT_EQ(e->OpenBook(W(target).c_str(), W(overlay).c_str(), nullptr), 0);
  ASSERT_EQ(e->CloseBook(1), 0);
  CXlsxZip back;
  EXPECT_EQ(back.Open(W(target)), 1) << back.LastErrorText();

  // An empty overlay reads the file name itself.
  ASSERT_EQ(e->OpenBook(W(target).c_str(), u"", nullptr), 0);
  EXPECT_EQ(e->CloseBook(0), 0);
}

TEST(EngineHandles, ReadBooksAndCloseWithoutWriteWriteNothing) {
  ScratchDir dir;
  const std::string file = dir.File("a.xlsx");
  MakePackage(file);
  const std::string before = ReadBytes(file);
  EngineFixture e;
  INT id = 0;
  ASSERT_EQ(e->ReadBook(W(file).c_str(), &id), 0);
  // Close asks for a write with 1, but a book from ReadBook is not saved, so the save count below
  // stays 0.
  EXPECT_EQ(e->CloseBook(1), 0);
  ASSERT_EQ(e->CreateBook(W(dir.File("new.xlsx")).c_str(), 2007, 1, &id), 0);
  EXPECT_EQ(e->CloseBook(0), 0);
  EXPECT_EQ(e.books.log.saves, 0);
  EXPECT_EQ(ReadBytes(file), before);
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"a.xlsx"});
}

TEST(EngineHandles, AFailedWriteGives5AndLeavesTheTargetAsItWas) {
  // One case fails in the model's save, the other two on the file system; all must give the same
  // error and keep the old bytes.
  enum Way { kModelRefuses, kReadOnlyTarget, kReadOnlyFolder };
  for (Way way : {kModelRefuses, kReadOnlyTarget, kReadOnlyFolder}) {
    SCOPED_TRACE(way);
    ScratchDir dir;
    const std::string target = dir.File("report.xlsx");
    MakePackage(target);
    const std::string before = ReadBytes(target);
    EngineFixture e;
    ASSERT_EQ(e->OpenBook(W(target).c_str(), nullptr, nullptr), 0);
    e.books.log.failSave = way == kModelRefuses;
    // The permissions change only after the open, so the book loads normally and the write is what
    // fails. Both chmod calls run each round; in the cases they are not for, they set ordinary
    // modes.
    ASSERT_EQ(chmod(target.c_str(), way == kReadOnlyTarget ? 0444 : 0644), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), way == kReadOnlyFolder ? 0555 : 0755), 0);
    EXPECT_EQ(e->CloseBook(1), errWrite);
    // A folder with 0555 lets no entry be removed, so write permission comes back before the
    // ScratchDir goes out of scope.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    EXPECT_EQ(ReadBytes(target), before);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"report.xlsx"});
    // The book is closed all the same.
    EXPECT_EQ(e.books.log.booksAlive, 0);
    INT v = 0;
    EXPECT_EQ(e->GetVersion(&v), errNotOpen);
  }
}

TEST(EngineHandles, DestroyingTheEngineWritesAndFreesEveryHandle) {
  ScratchDir dir;
  MakePackage(dir.File("read.xlsx"));
  const std::string before = ReadBytes(dir.File("read.xlsx"));
  // Declared outside the inner block because the engine holds a pointer to it, and its log is read
  // after the engine is gone.
  FakeBookProvider books;
  {
    // Attach takes over the reference that new starts with, so leaving the block drops the last
    // one and runs the destructor.
    auto engine = ComPtr<CXlsObject>::Attach(new CXlsObject(&books));
    INT created = 0, read = 0;
    ASSERT_EQ(engine->CreateBook(W(dir.File("default.xlsx")).c_str(), 2007, 1, nullptr), 0);
    ASSERT_EQ(engine->CreateBook(W(dir.File("caller.xlsx")).c_str(), 2007, 1, &created), 0);
    ASSERT_EQ(engine->ReadBook(W(dir.File("read.xlsx")).c_str(), &read), 0);
    ASSERT_EQ(engine->SelectBook(created), 0);
    EXPECT_EQ(books.log.booksAlive, 3);
  }
  EXPECT_EQ(books.log.booksAlive, 0);
  EXPECT_EQ(books.log.saves, 2);
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"caller.xlsx", "default.xlsx", "read.xlsx"}));
  EXPECT_EQ(ReadBytes(dir.File("read.xlsx")), before);
}

TEST(EngineHandles, CloseBookResetsTheReference) {
  ScratchDir dir;
  EngineFixture e;
  ASSERT_EQ(e->CreateBook(W(dir.File("a.xlsx")).c_str(), 2007, 1, nullptr), 0);
  // Moves the reference off A1; otherwise the check after the close would hold without any reset.
  ASSERT_EQ(e->Cell(u"C3", 0, 0), 0);
  ASSERT_EQ(e->CloseBook(0), 0);
  EXPECT_EQ(XlsObjectTestAccess::Reference(*e), u"A1");
}

TEST(EngineKeyword, OnlyOneToSixtyFourCharactersAreTaken) {
  EngineFixture e;
  const std::u16string longest(64, u'#');
  const std::u16string tooLong(65, u'#');
  // The cast gives the braced list one element type; a bare nullptr next to the strings would stop
  // its deduction.
  for (const char16_t* refused : {static_cast<const char16_t*>(nullptr), u"", tooLong.c_str()}) {
    // A refused keyword is not an error: the call returns 0 and the old keyword stays.
    EXPECT_EQ(e->SetKeyWord(refused), 0);
    EXPECT_EQ(XlsObjectTestAccess::Keyword(*e), u"**");
  }
  EXPECT_EQ(e->SetKeyWord(longest.c_str()), 0);
  EXPECT_EQ(XlsObjectTestAccess::Keyword(*e), longest);
  // The book opened next is given it for its variable scan.
  ScratchDir dir;
  ASSERT_EQ(e->CreateBook(W(dir.File("new.xlsx")).c_str(), 2007, 1, nullptr), 0);
  EXPECT_EQ(e.books.log.keyword, longest);
  EXPECT_EQ(e.books.log.insertMode, 0);
}

// ---------------------------------------------------------------- font measurement

class CountingMeasure : public IFontMeasure {
 public:
  // Registered for as long as the object lives. The destructor clears whatever is registered, so
  // keep only one alive at a time; later tests then run without a measurement again.
  explicit CountingMeasure(int32_t width) : m_width(width) { RegisterFontMeasure(this); }
  ~CountingMeasure() override { RegisterFontMeasure(nullptr); }
  int32_t MeasureDigitWidth(std::u16string_view faceName, double pointSize) override {
    ++calls;
    face = faceName;
    size = pointSize;
    return m_width;
  }
  int calls = 0;
  std::u16string face;
  double size = 0;

 private:
  int32_t m_width;
};

TEST(EngineFont, WithoutAMeasurementTheDigitIsSevenPixels) {
  EngineFixture e;
  EXPECT_EQ(e->GetDigitWidth(), 7);
  // 2048 / 7 is 292 in integer division, so the width is 2340, the number the next test spells
  // out.
  EXPECT_EQ(e->GetDefaultColWidth(), 2048 / 7 + 2048);
}

TEST(EngineFont, AMeasurementOfNothingFallsBackToSevenPixels) {
  for (int32_t width : {0, -3}) {
    CountingMeasure measure(width);
    EngineFixture e;
    EXPECT_EQ(e->GetDigitWidth(), 7) << width;
    EXPECT_EQ(e->GetDefaultColWidth(), 2340) << width;
  }
}

TEST(EngineFont, TheBookFontIsMeasuredOncePerHandle) {
  ScratchDir dir;
  CountingMeasure measure(9);
  EngineFixture e;
  ASSERT_EQ(e->CreateBook(W(dir.File("a.xlsx")).c_str(), 2007, 1, nullptr), 0);
  EXPECT_EQ(e->GetDigitWidth(), 9);
  EXPECT_EQ(e->GetDefaultColWidth(), 2048 / 9 + 2048);
  EXPECT_EQ(e->GetDigitWidth(), 9);
  // Three queries went before and one measurement served them all: the width is taken on first use
  // and kept.
  EXPECT_EQ(measure.calls, 1);
  EXPECT_EQ(measure.face, u"ＭＳ Ｐゴシック");
  EXPECT_EQ(measure.size, 11.0);
}

}  // namespace
}  // namespace cf::test
