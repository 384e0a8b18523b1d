// The wrappers against a recording application made through the class
// table: the member each operation calls with its flags and arguments, the
// children kept and released, and the mended exits (a refused quit, a copy
// without a target, COM initialisation that failed).
#include "excel/excel_wrappers.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/com/apartment.h"
#include "platform/com/class_table.h"
#include "tests/excel/recording_dispatch.h"

namespace {

using cf::test::RecordedCall;
using cf::test::RecordingDispatch;
using cf::test::RecordingJournal;

// Drives the wrapper classes, from CExcelApplication down, against an application object that
// records what it is asked. The fixture puts a factory for that object in the class table, so
// Start creates a RecordingDispatch, and the calls the wrappers make land in one journal shared by
// factory, recorders and tests. A test then compares the journal's calls, name lookups and count
// of live objects with what the operation should have sent or released. The application must be
// destroyed or have quit before TearDown, which expects that count to be zero. The array that owns
// child wrappers is tested at the end by itself, without COM.
constexpr CLSID kRecorderClsid = {0x5A1E0001, 0x24, 0x4C0F, {0x9E, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24}};

// The factory is registered as a plain function and can carry no state, so it reaches the running
// test's journal through this static. The pointer is null between tests; returning a reference
// lets SetUp and TearDown replace it.
std::shared_ptr<RecordingJournal>& Journal() {
  static std::shared_ptr<RecordingJournal> journal;
  return journal;
}

// The new object starts with the creator's reference and QueryInterface adds the caller's.
// Releasing the first leaves the caller as sole owner, or destroys the object if the interface was
// refused, so the live count stays true either way.
HRESULT CreateRecorder(REFIID iid, void** out) {
  auto* app = new RecordingDispatch(Journal(), u"App");
  const HRESULT hr = app->QueryInterface(iid, out);
  app->Release();
  return hr;
}

// The journal and the class entry are renewed for each test, so failures or values set in one test
// can't reach the next.
class ExcelWrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    Journal() = std::make_shared<RecordingJournal>();
    // The version is stored as text, as the application reports it, while GetVersion is expected
    // to give the number 16.0. It must be in place before a test calls Start.
    Journal()->values[u"Version"] = cf::Variant(std::u16string_view(u"16.0"));
    cf::RegisterClassEntry(
        {kRecorderClsid, u"Excel.Application.16", u"Excel.Application", &CreateRecorder, CLSCTX_LOCAL_SERVER});
  }
  void TearDown() override {
    // A test may already have revoked the class itself, so this can be the second revocation of
    // the same id.
    cf::RevokeClassEntry(kRecorderClsid);
    // Every object handed out was given back.
    EXPECT_EQ(Journal()->alive, 0);
    // Dropped only after the count was read; the next SetUp makes a new journal.
    Journal().reset();
  }
  RecordingJournal& J() { return *Journal(); }
};

TEST_F(ExcelWrappers, StartCreatesTheApplicationAsALocalServerAndReadsItsVersion) {
  CExcelApplication app;
  // Before Start the version reads as 0.0, so a caller can tell that none is known yet.
  EXPECT_EQ(app.GetVersion(), 0.0);
  ASSERT_EQ(app.Start(), 1);
  EXPECT_EQ(app.GetClassId(), kRecorderClsid);
  EXPECT_EQ(app.GetVersion(), 16.0);
  ASSERT_NE(app.GetWorkbooks(), nullptr);
  // The order matters too: the version is asked for before the workbooks collection.
  EXPECT_EQ(J().Members(), (std::vector<std::u16string>{u"App.Version", u"App.Workbooks"}));
  EXPECT_EQ(J().calls[0].flags, DISPATCH_PROPERTYGET);
  EXPECT_EQ(app.Start(), 1);  // already started: nothing more
  EXPECT_EQ(J().calls.size(), 2u);
}

TEST_F(ExcelWrappers, WithoutTheClassStartFailsAndQuitHasNothingToDo) {
  // Takes back what SetUp registered, so the class can't be created at all. Quit still answers 1,
  // since with no application there is nothing that could refuse, and no call is recorded.
  cf::RevokeClassEntry(kRecorderClsid);
  CExcelApplication app;
  EXPECT_EQ(app.Start(), 0);
  EXPECT_EQ(app.Quit(), 1);
  EXPECT_TRUE(J().calls.empty());
}

TEST_F(ExcelWrappers, AnApplicationAnsweringOnlyInProcessIsNotStarted) {
  // The same class id as in SetUp, but without CLSCTX_LOCAL_SERVER. The factory would work, so the
  // 0 from Start comes from the context it asks for and not from a missing class.
  cf::RegisterClassEntry({kRecorderClsid, u"Excel.Application.16", u"Excel.Application", &CreateRecorder});
  CExcelApplication app;
  EXPECT_EQ(app.Start(), 0);
}

// One row: an operation on a started tree, and the call it must make.
struct WrapperCall {
  const char* what;
  // Must return 1 on success. Rows whose operation gives a pointer or a count turn it into 1 or 0
  // themselves.
  std::function<int(CExcelApplication&)> run;
  std::u16string member;  // "Object.Member" of the last call
  WORD flags;
  std::vector<VARTYPE> args;  // as in rgvarg: the last argument first
  // Holds DISPID_PROPERTYPUT for a property put and is empty for gets and for the methods listed
  // here.
  std::vector<DISPID> named;
};

// Each call opens another workbook and so adds calls to the journal. A test that needs the same
// workbook twice has to keep the pointer.
CExcelWorkbook* Book(CExcelApplication& app) { return app.GetWorkbooks()->Open(u"page.xlsx"); }
CExcelSheet* Sheet(CExcelApplication& app) { return Book(app)->GetSheet(1); }

// A recorder is named after the member that returned it, so a workbook from Open appears as "Open"
// and a sheet from Item as "Item". Only the last call is compared, and for an operation that
// builds a wrapper this is the last child it fetches: opening a workbook ends with "Open.Names",
// getting a sheet with "Item.PageSetup". The count rows expect 0 because a failed count gives -1,
// so 0 shows that the call went through.
const WrapperCall kWrapperCalls[] = {
    {"DisplayAlerts", [](CExcelApplication& a) { return a.SetDisplayAlerts(0); }, u"App.DisplayAlerts",
     DISPATCH_PROPERTYPUT, {VT_BOOL}, {DISPID_PROPERTYPUT}},
    {"CalculateFull", [](CExcelApplication& a) { return a.CalculateFull(); }, u"App.CalculateFull", DISPATCH_METHOD, {}, {}},
    {"Workbooks.Open", [](CExcelApplication& a) { return Book(a) ? 1 : 0; }, u"Open.Names", DISPATCH_PROPERTYGET, {}, {}},
    {"Workbooks.Add", [](CExcelApplication& a) { return a.GetWorkbooks()->Add() ? 1 : 0; }, u"Add.Names",
     DISPATCH_PROPERTYGET, {}, {}},
    {"Workbooks.Close", [](CExcelApplication& a) { return a.GetWorkbooks()->Close(); }, u"Workbooks.Close",
     DISPATCH_METHOD, {}, {}},
    {"Workbook.SaveAs", [](CExcelApplication& a) { return Book(a)->SaveAs(u"out.xlsx"); }, u"Open.SaveAs",
     DISPATCH_METHOD, {VT_BSTR}, {}},
    {"Workbook.Close", [](CExcelApplication& a) { return Book(a)->Close(1); }, u"Open.Close", DISPATCH_METHOD,
     {VT_BOOL}, {}},
    {"Workbook.ActiveSheet", [](CExcelApplication& a) { return Book(a)->GetActiveSheet() ? 1 : 0; },
     u"ActiveSheet.PageSetup", DISPATCH_PROPERTYGET, {}, {}},
    {"Sheets.Item by number", [](CExcelApplication& a) { return Sheet(a) ? 1 : 0; }, u"Item.PageSetup",
     DISPATCH_PROPERTYGET, {}, {}},
    {"Sheets.Count", [](CExcelApplication& a) { return Book(a)->GetSheets()->GetCount() == 0 ? 1 : 0; },
     u"Sheets.Count", DISPATCH_PROPERTYGET, {}, {}},
    {"Names.Count", [](CExcelApplication& a) { return Book(a)->GetNames()->GetCount() == 0 ? 1 : 0; },
     u"Names.Count", DISPATCH_PROPERTYGET, {}, {}},
    {"Names.Item", [](CExcelApplication& a) { return Book(a)->GetName(2) ? 1 : 0; }, u"Names.Item", DISPATCH_METHOD,
     {VT_I4}, {}},
    {"Name.Name", [](CExcelApplication& a) { return Book(a)->GetName(1)->SetName(u"__N1"); }, u"Item.Name",
     DISPATCH_PROPERTYPUT, {VT_BSTR}, {DISPID_PROPERTYPUT}},
    {"Name.Delete", [](CExcelApplication& a) { return Book(a)->GetName(1)->Delete(); }, u"Item.Delete",
     DISPATCH_METHOD, {}, {}},
    {"Styles.Merge", [](CExcelApplication& a) {
       // Kept in a variable because the second Book call opens a different workbook, the one
       // merged from. That argument is evaluated before Merge runs, so Merge is still the last
       // call recorded.
       CExcelWorkbook* base = Book(a);
       return base->GetStyles()->Merge(Book(a));
     }, u"Styles.Merge", DISPATCH_METHOD, {VT_DISPATCH}, {}},
    {"Worksheet.Name", [](CExcelApplication& a) { return Sheet(a)->SetName(u"Page"); }, u"Item.Name",
     DISPATCH_PROPERTYPUT, {VT_BSTR}, {DISPID_PROPERTYPUT}},
    {"Worksheet.Paste", [](CExcelApplication& a) { return Sheet(a)->Paste(); }, u"Item.Paste", DISPATCH_METHOD, {}, {}},
    {"Worksheet.Select(1)", [](CExcelApplication& a) { return Sheet(a)->Select(1); }, u"Item.Select",
     DISPATCH_METHOD, {VT_BOOL}, {}},
    {"Worksheet.Delete", [](CExcelApplication& a) { return Sheet(a)->Delete(); }, u"Item.Delete", DISPATCH_METHOD,
     {}, {}},
    {"Worksheet.Cells", [](CExcelApplication& a) { return Sheet(a)->GetCells(3, 2) ? 1 : 0; }, u"Item.Cells",
     DISPATCH_PROPERTYGET, {VT_I4, VT_I4}, {}},
    {"Range.Select", [](CExcelApplication& a) { return Sheet(a)->GetCells(1, 1)->Select(); }, u"Cells.Select",
     DISPATCH_METHOD, {}, {}},
    {"Range.Activate", [](CExcelApplication& a) { return Sheet(a)->GetCells(1, 1)->Activate(); }, u"Cells.Activate",
     DISPATCH_METHOD, {}, {}},
    {"Worksheet.PrintOut", [](CExcelApplication& a) { return Sheet(a)->PrintOut(2, 2, 3, 0, u"PDF"); },
     u"Item.PrintOut", DISPATCH_METHOD, {VT_BSTR, VT_BOOL, VT_I4, VT_I4, VT_I4}, {}},
    {"Shapes.Count", [](CExcelApplication& a) { return Sheet(a)->GetShapes()->GetCount() == 0 ? 1 : 0; },
     u"Shapes.Count", DISPATCH_PROPERTYGET, {}, {}},
    {"Shapes.Item", [](CExcelApplication& a) { return Sheet(a)->GetShapes()->GetShape(1) ? 1 : 0; }, u"Shapes.Item",
     DISPATCH_METHOD, {VT_I4}, {}},
    {"Shape.LockAspectRatio",
     [](CExcelApplication& a) { return Sheet(a)->GetShapes()->GetShape(1)->SetLockAspectRatio(0); },
     u"Item.LockAspectRatio", DISPATCH_PROPERTYPUT, {VT_BOOL}, {DISPID_PROPERTYPUT}},
    {"Shape.Height", [](CExcelApplication& a) { return Sheet(a)->GetShapes()->GetShape(1)->SetHeight(20.5); },
     u"Item.Height", DISPATCH_PROPERTYPUT, {VT_R4}, {DISPID_PROPERTYPUT}},
    {"Shape.Width", [](CExcelApplication& a) { return Sheet(a)->GetShapes()->GetShape(1)->SetWidth(40); },
     u"Item.Width", DISPATCH_PROPERTYPUT, {VT_R4}, {DISPID_PROPERTYPUT}},
    {"Shape.IncrementLeft", [](CExcelApplication& a) { return Sheet(a)->GetShapes()->GetShape(1)->IncrementLeft(3); },
     u"Item.IncrementLeft", DISPATCH_METHOD, {VT_R4}, {}},
    {"Shape.IncrementTop", [](CExcelApplication& a) { return Sheet(a)->GetShapes()->GetShape(1)->IncrementTop(-3); },
     u"Item.IncrementTop", DISPATCH_METHOD, {VT_R4}, {}},
    {"PageSetup.FirstPageNumber", [](CExcelApplication& a) { return Sheet(a)->GetPageSetup()->SetFirstPageNumber(-2); },
     u"PageSetup.FirstPageNumber", DISPATCH_PROPERTYPUT, {VT_I4}, {DISPID_PROPERTYPUT}},
    {"PageSetup.CenterFooter", [](CExcelApplication& a) { return Sheet(a)->GetPageSetup()->SetCenterFooter(u"&P"); },
     u"PageSetup.CenterFooter", DISPATCH_PROPERTYPUT, {VT_BSTR}, {DISPID_PROPERTYPUT}},
    {"PageSetup.LeftHeader", [](CExcelApplication& a) { return Sheet(a)->GetPageSetup()->SetLeftHeader(u"x"); },
     u"PageSetup.LeftHeader", DISPATCH_PROPERTYPUT, {VT_BSTR}, {DISPID_PROPERTYPUT}},
};

// The parameter is an index into kWrapperCalls, and the base fixture gives each row its own
// journal.
class WrapperCalls : public ExcelWrappers, public ::testing::WithParamInterface<size_t> {};

TEST_P(WrapperCalls, EachOperationCallsItsMember) {
  const WrapperCall& c = kWrapperCalls[GetParam()];
  SCOPED_TRACE(c.what);
  CExcelApplication app;
  ASSERT_EQ(app.Start(), 1);
  EXPECT_EQ(c.run(app), 1);
  ASSERT_FALSE(J().calls.empty());
  // The calls before this one, which start the application and fetch the objects on the way, are
  // not looked at here.
  const RecordedCall& last = J().calls.back();
  EXPECT_EQ(last.object + u"." + last.member, c.member);
  EXPECT_EQ(last.flags, c.flags);
  std::vector<VARTYPE> types;
  // Only the types are compared; the values are checked for selected calls in the next test.
  for (const auto& a : last.args) types.push_back(a.vt);
  EXPECT_EQ(types, c.args);
  EXPECT_EQ(last.namedIds, c.named);
}

// The range follows the size of the table, so a row added there is run without a change here.
INSTANTIATE_TEST_SUITE_P(ExcelWrappers, WrapperCalls, ::testing::Range<size_t>(0, std::size(kWrapperCalls)));

TEST_F(ExcelWrappers, TheArgumentsOfCallsWithSeveralArrive) {
  CExcelApplication app;
  ASSERT_EQ(app.Start(), 1);
  CExcelSheet* sheet = Sheet(app);
  ASSERT_EQ(sheet->PrintOut(2, 3, 4, 1, u"PDF"), 1);
  // A reference into the journal's list of calls, so it is read before the next operation appends
  // to that list. The arguments lie last first: of the five, From is at index 4 and the printer
  // name at index 0.
  const auto& print = J().calls.back().args;
  EXPECT_EQ(print[4].Get()->lVal, 2);  // From
  EXPECT_EQ(print[3].Get()->lVal, 3);  // To
  EXPECT_EQ(print[2].Get()->lVal, 4);  // Copies
  EXPECT_EQ(print[1].Get()->boolVal, VARIANT_TRUE);
  EXPECT_EQ(cf::BstrView(print[0].Get()->bstrVal), u"PDF");
  // Only exactly 1 asks for a preview or a replacing selection.
  ASSERT_EQ(sheet->PrintOut(1, 1, 1, 2, u""), 1);
  // The preview argument was 2, which is not zero and yet goes out as false.
  EXPECT_EQ(J().calls.back().args[1].Get()->boolVal, VARIANT_FALSE);
  ASSERT_EQ(sheet->Select(-1), 1);
  EXPECT_EQ(J().calls.back().args[0].Get()->boolVal, VARIANT_FALSE);
  ASSERT_NE(sheet->GetCells(7, 5), nullptr);
  EXPECT_EQ(J().calls.back().args[1].Get()->lVal, 7);  // row first
  EXPECT_EQ(J().calls.back().args[0].Get()->lVal, 5);
  ASSERT_EQ(sheet->GetShapes()->GetShape(1)->SetHeight(1.5), 1);
  // The double is narrowed to a float on the way; 1.5 is exact in both, so plain equality holds.
  EXPECT_EQ(J().calls.back().args[0].Get()->fltVal, 1.5f);
}

TEST_F(ExcelWrappers, SheetsAreFetchedByItemGetNamesAndShapesByItemMethod) {
  CExcelApplication app;
  ASSERT_EQ(app.Start(), 1);
  CExcelWorkbook* book = Book(app);
  ASSERT_NE(book->GetSheetByName(u"Data"), nullptr);
  // The last call can't be used here, since the sheet wrapper fetches its own children after Item.
  // A name has no children to fetch, which is why the check on GetName below can look at the last
  // call.
  const auto items = J().CallsOf(u"Item");
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0]->flags, DISPATCH_PROPERTYGET);
  EXPECT_EQ(items[0]->args.at(0).Get()->vt, VT_BSTR);
  EXPECT_EQ(cf::BstrView(items[0]->args[0].Get()->bstrVal), u"Data");
  ASSERT_NE(book->GetName(1), nullptr);
  EXPECT_EQ(J().calls.back().flags, DISPATCH_METHOD);
}

TEST_F(ExcelWrappers, CopyToNamesItsPositionOnEveryCallAndNeedsATarget) {
  CExcelApplication app;
  ASSERT_EQ(app.Start(), 1);
  CExcelWorkbook* book = Book(app);
  CExcelSheet* page = book->GetSheet(1);
  CExcelSheet* last = book->GetSheet(2);
  std::vector<std::u16string> names;
  // The second 0 shows that the position of the call before is not carried over, and the 2 that
  // only 1 means before.
  for (int position : {0, 1, 0, 2}) {
    ASSERT_EQ(page->CopyTo(last, position), 1);
    // Entry 0 of a lookup is the member, Copy, and entry 1 the name of its argument.
    names.push_back(J().lookups.back().at(1));
    EXPECT_EQ(J().calls.back().namedIds.size(), 1u);
    EXPECT_EQ(J().calls.back().args.at(0).vt, VT_DISPATCH);
    EXPECT_TRUE(J().calls.back().args.at(0).nonNullObject);  // a real object, not a null one
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"After", u"Before", u"After", u"After"}));

  // A target whose fetch failed never goes out as "no position".
  const size_t calls = J().calls.size();
  // Stays in force for every later Item call of this test, as nothing clears it.
  J().failures[u"Item"] = E_FAIL;
  CExcelSheet* missing = book->GetSheet(9);
  // Unlike Open and Add, GetSheet returns a wrapper even when the fetch failed; it merely holds no
  // object. Callers can't detect the failure by testing for null.
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->GetDispatch(), nullptr);
  // Taken after the failed fetch, which is itself recorded, so that the checks below count only
  // what CopyTo and the empty wrapper send.
  const size_t afterFetch = J().calls.size();
  EXPECT_EQ(page->CopyTo(missing, 0), 0);
  EXPECT_EQ(page->CopyTo(nullptr, 0), 0);
  EXPECT_EQ(J().calls.size(), afterFetch);
  EXPECT_GT(afterFetch, calls);
  // The failed wrapper fails every operation without calling.
  EXPECT_EQ(missing->SetName(u"x"), 0);
  // Even the children of an empty wrapper can be reached. Their count is 0 here, whereas a count
  // call that fails on a real object gives -1.
  EXPECT_EQ(missing->GetShapes()->GetCount(), 0);
  EXPECT_EQ(J().calls.size(), afterFetch);
}

TEST_F(ExcelWrappers, FailedFetchesOfWorkbooksGiveNullAndCountsMinusOne) {
  CExcelApplication app;
  ASSERT_EQ(app.Start(), 1);
  J().failures[u"Open"] = E_FAIL;
  J().failures[u"Add"] = E_FAIL;
  EXPECT_EQ(app.GetWorkbooks()->Open(u"missing.xlsx"), nullptr);
  EXPECT_EQ(app.GetWorkbooks()->Add(), nullptr);
  // Neither failure may leave an empty wrapper in the collection.
  EXPECT_EQ(app.GetWorkbooks()->GetWrapperCount(), 0u);
  // Without this the Add that follows would fail as well.
  J().failures.clear();
  CExcelWorkbook* book = app.GetWorkbooks()->Add();
  ASSERT_NE(book, nullptr);
  J().failures[u"Count"] = E_FAIL;
  J().failures[u"ActiveSheet"] = E_FAIL;
  EXPECT_EQ(book->GetSheets()->GetCount(), -1);
  EXPECT_EQ(book->GetNames()->GetCount(), -1);
  EXPECT_EQ(book->GetActiveSheet(), nullptr);
}

TEST_F(ExcelWrappers, AnEarlierActiveSheetStaysValidAfterTheNext) {
  CExcelApplication app;
  ASSERT_EQ(app.Start(), 1);
  CExcelWorkbook* book = Book(app);
  CExcelSheet* first = book->GetActiveSheet();
  CExcelSheet* second = book->GetActiveSheet();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Each request makes a new wrapper and keeps the old one, so pointers already handed out are not
  // replaced.
  EXPECT_NE(first, second);
  EXPECT_EQ(first->SetName(u"Still here"), 1);
}

TEST_F(ExcelWrappers, DiscardDeletesOneWorkbookAndEverythingReachedThroughIt) {
  CExcelApplication app;
  ASSERT_EQ(app.Start(), 1);
  // Taken after Start, so the application and its collection are part of the baseline that Discard
  // must return to.
  const int before = J().alive;
  CExcelWorkbook* book = Book(app);
  // The results are dropped on purpose: the tree owns them, and only Discard on the workbook may
  // free them.
  book->GetSheet(1)->GetCells(1, 1);
  book->GetName(1);
  book->GetActiveSheet();
  EXPECT_GT(J().alive, before);
  EXPECT_EQ(app.GetWorkbooks()->Discard(book), 1);
  EXPECT_EQ(J().alive, before);
  EXPECT_EQ(app.GetWorkbooks()->GetWrapperCount(), 0u);
  // The address of a local integer serves as a workbook the collection does not hold. Discard may
  // compare the pointer but not read through it, and it still answers 1.
  int notKept = 0;
  EXPECT_EQ(app.GetWorkbooks()->Discard(reinterpret_cast<CExcelWorkbook*>(&notKept)), 1);
}

TEST_F(ExcelWrappers, ARefusedQuitStillReleasesTheWholeTree) {
  {
    CExcelApplication app;
    ASSERT_EQ(app.Start(), 1);
    Book(app)->GetSheet(1)->GetShapes()->GetShape(1);
    J().failures[u"Quit"] = E_FAIL;
    EXPECT_EQ(app.Quit(), 0);
    // Checked while the application object still exists, so it is Quit that released everything
    // and not the destructor.
    EXPECT_EQ(J().alive, 0);
    EXPECT_EQ(app.GetWorkbooks(), nullptr);
    EXPECT_EQ(app.Quit(), 1);  // nothing left to quit
    EXPECT_EQ(J().CallsOf(u"Quit").size(), 1u);
  }
  // The destructor ran in between and must not ask again after the refused quit.
  EXPECT_EQ(J().CallsOf(u"Quit").size(), 1u);
}

TEST_F(ExcelWrappers, TheApplicationUndoesOnlyTheInitialisationThatSucceeded) {
  const int outer = cf::ComInitCount();
  {
    CExcelApplication app;
    // The constructor alone initialises COM; Start is not needed for it.
    EXPECT_EQ(cf::ComInitCount(), outer + 1);
  }
  EXPECT_EQ(cf::ComInitCount(), outer);
  // A thread initialised for the other model: the wrapper's own
  // initialisation fails, and the thread's stays.
  std::thread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    {
      CExcelApplication app;
      EXPECT_EQ(cf::ComInitCount(), 1);
    }
    // Had the destructor undone an initialisation that never succeeded, the thread's own would be
    // gone and the count 0.
    EXPECT_EQ(cf::ComInitCount(), 1);
    CoUninitialize();
  }).join();
}

TEST_F(ExcelWrappers, TheWholeTreeGoesWithTheApplication) {
  {
    CExcelApplication app;
    ASSERT_EQ(app.Start(), 1);
    for (int i = 0; i < 3; ++i) {
      // Mixes an added workbook with two opened ones, so both ways of making a child are covered.
      CExcelWorkbook* book = i == 0 ? app.GetWorkbooks()->Add() : Book(app);
      CExcelSheet* sheet = book->GetSheet(i + 1);
      sheet->GetCells(1, 1)->Activate();
      sheet->GetShapes()->GetShape(1)->SetWidth(3);
      book->GetActiveSheet();
      book->GetName(1);
    }
    // Makes sure a sizeable tree existed, so that the zero expected in TearDown proves something.
    EXPECT_GT(J().alive, 10);
  }
  // No test line calls Quit here; the destructor does, once.
  EXPECT_EQ(J().CallsOf(u"Quit").size(), 1u);
}

// ------------------------------------------------------------ The child array

struct Child {
  // Counts live instances through a counter outside the array, which therefore has to outlive it.
  explicit Child(int* alive) : m_alive(alive) { ++*m_alive; }
  ~Child() { --*m_alive; }
  int* m_alive;
};

TEST(WrapperArray, GrowsWhenOneSlotIsLeftAndOwnsItsChildren) {
  int alive = 0;
  {
    CWrapperArray<Child> children;
    EXPECT_EQ(children.GetCapacity(), 64u);
    // With 63 of 64 slots filled one is still free, and the array has not grown yet.
    for (int i = 0; i < 63; ++i) children.Add(std::make_unique<Child>(&alive));
    EXPECT_EQ(children.GetCapacity(), 64u);
    Child* sixtyFourth = children.Add(std::make_unique<Child>(&alive));
    // The 64th child would have fitted, but adding it with one slot left doubles the capacity
    // first, from 64 to 128.
    EXPECT_EQ(children.GetCapacity(), 128u);
    EXPECT_EQ(children.GetAt(63), sixtyFourth);
    // With 64 children the last index is 63; an index past it gives null.
    EXPECT_EQ(children.GetAt(64), nullptr);
    Child* second = children.GetAt(1);
    // Removal deletes the child and moves the rest down: the one at index 1 is now at 0, 63
    // remain, and index 63 is past the end.
    children.RemoveAt(0);
    EXPECT_EQ(children.GetAt(0), second);
    EXPECT_EQ(children.GetCount(), 63u);
    EXPECT_EQ(children.GetAt(63), nullptr);
    EXPECT_EQ(alive, 63);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
