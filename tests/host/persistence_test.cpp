// The control's persisted data and the embedded template: a round trip of
// every property and a template through a memory stream and a storage;
// data cut short at every tenth byte, names and sizes past their bounds,
// records of another workbook; a save whose workbook is missing; the
// template of a module's resource; and the process-wide lock held by
// another process.
#include <gtest/gtest.h>

#include "engine/engine_errors.h"
#include "host/module.h"
#include "platform/com/stream.h"
#include "platform/win/files.h"
#include "platform/win/resources.h"
#include "platform/win/text.h"
#include "tests/host/control_fixture.h"
#include "tests/support/child_process.h"

namespace cf::test {
namespace {

using Access = SheetcastTestAccess;

// One control saves its properties and a template into memory, and a second control loads those
// bytes, whole or altered. The properties come first; with an embed name set, a record follows
// that holds a 4-byte name length, the 8-bit name, a 4-byte size and the bytes of the workbook.
// Loading extracts the workbook into the run folder, so the tests look at the properties, at the
// files there and at whether StartEmbed finds a template. The last fixture swaps the process lock
// and its clock, so that a child process can hold the lock while the control waits.
std::string Bytes(IStream* stream) {
  std::string bytes;
  EXPECT_TRUE(StreamBytes(stream, bytes));
  return bytes;
}

// A failed read is reported here, so two files that both could not be read do not pass unnoticed
// as equal.
std::string FileBytes(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(path, bytes));
  return bytes;
}

// Writes the lowest byte first: 520, which is 0x208, becomes 08 02 00 00.
void PutWord(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

class Persistence : public ControlTest {
 protected:
  // A control with every property set and the template to embed, saved.
  std::string SavedData() {
    // The checks are EXPECT and not ASSERT because a fatal check returns without a value, which a
    // function returning a string cannot do.
    EXPECT_EQ(control->put_FileName(Text(U16(templ)).Get()), S_OK);
    EXPECT_EQ(control->put_EmbedName(Text(U16(templ)).Get()), S_OK);
    // The two sides differ, so a swap of width and height would show after loading.
    const host::SizeL extent{5000, 3000};
    EXPECT_EQ(control->SetExtent(1, &extent), S_OK);
    // A control that has loaded nothing reads 0 here, so 1 proves that the value came from the
    // data.
    EXPECT_EQ(control->put_ObjectMode(1), S_OK);
    ComPtr<IStream> stream = CreateMemoryStream();
    EXPECT_EQ(control->Save(stream.Get(), 1), S_OK);
    return Bytes(stream.Get());
  }
  // A second control over the recording view.
  ComPtr<CSheetcast> Another(RecordingView** made = nullptr) {
    RecordingView* v = nullptr;
    auto other = CSheetcast::Create(RecordingView::Factory(made ? made : &v));
    EXPECT_TRUE(other);
    return other;
  }
  static std::u16string FileName(CSheetcast& c) {
    BSTR b = nullptr;
    c.get_FileName(&b);
    // The getter gives the string to the caller. Attach takes it over and frees it on return,
    // after its text has been copied into the result.
    const Bstr owned = Bstr::Attach(b);
    return std::u16string(owned.View());
  }
  static std::u16string EmbedName(CSheetcast& c) {
    BSTR b = nullptr;
    c.get_EmbedName(&b);
    const Bstr owned = Bstr::Attach(b);
    return std::u16string(owned.View());
  }
  static LONG ObjectMode(CSheetcast& c) {
    // -1 is no mode the tests expect, so a getter that fails cannot pass for mode 0.
    LONG mode = -1;
    c.get_ObjectMode(&mode);
    return mode;
  }
};

TEST_F(Persistence, EveryPropertyAndTheTemplateComeBack) {
  const std::string data = SavedData();
  auto other = Another();
  ComPtr<IStream> stream = CreateMemoryStream(data);
  ASSERT_EQ(other->Load(stream.Get()), S_OK);
  EXPECT_EQ(FileName(*other.Get()), U16(templ));
  EXPECT_EQ(EmbedName(*other.Get()), U16(templ));
  EXPECT_EQ(ObjectMode(*other.Get()), 1);
  host::SizeL extent;
  other->GetExtent(1, &extent);
  EXPECT_EQ(extent.cx, 5000);
  EXPECT_EQ(extent.cy, 3000);

  // Load alone has extracted the template; StartEmbed has not been called yet.
  const std::string extracted = Access::ExtractedTemplate(*other.Get());
  ASSERT_FALSE(extracted.empty());
  // rfind with position 0 can match only at the very start, so this asks whether the path begins
  // with the prefix.
  EXPECT_EQ(extracted.rfind(RunFolder() + "/CFT", 0), 0u) << "extracted into the private run folder";
  EXPECT_EQ(FileBytes(extracted), FileBytes(templ));
  // The record: the name, the size, exactly the file's bytes.
  const std::string file = FileBytes(templ);
  // The workbook is the last thing in the data, so the record is measured from the end and the
  // length of the properties need not be known.
  EXPECT_EQ(data.substr(data.size() - file.size()), file);
  // The part of the record before the workbook is rebuilt by hand: two words of 4 bytes around the
  // name, so a name of 20 bytes gives 28.
  std::string tail;
  PutWord(tail, static_cast<uint32_t>(templ.size()));
  tail += templ;
  PutWord(tail, static_cast<uint32_t>(file.size()));
  EXPECT_EQ(data.substr(data.size() - file.size() - tail.size(), tail.size()), tail);

  // A report from the embedded template.
  ASSERT_EQ(other->StartEmbed(nullptr, nullptr), S_OK);
  ASSERT_EQ(other->PageBegin(Text(u"Sheet2").Get(), Text(u"1").Get()), S_OK);
  // A later load extracts anew and deletes the file extracted before.
  ComPtr<IStream> again = CreateMemoryStream(data);
  ASSERT_EQ(other->Load(again.Get()), S_OK);
  // The new file may get the name of the old one, which is then rightly there. Only a different
  // name lets the test see that the old file is gone.
  if (Access::ExtractedTemplate(*other.Get()) != extracted) {
    EXPECT_FALSE(FileExists(extracted));
  }

  // The same data through a storage's stream.
  ComPtr<IStorage> storage = host::CreateMemoryStorage();
  ASSERT_EQ(control->Save(storage.Get(), 1), S_OK);
  auto third = Another();
  ASSERT_EQ(third->Load(storage.Get()), S_OK);
  EXPECT_EQ(EmbedName(*third.Get()), U16(templ));
  EXPECT_EQ(FileBytes(Access::ExtractedTemplate(*third.Get())), file);
}

// A load takes effect as a whole or not at all: the data must be read and the template extracted
// before any property is set. The same control meets every cut, starting with an empty stream, so
// anything a failed load left behind would be seen at the next check.
TEST_F(Persistence, DataCutAtEveryTenthByteFailsAndChangesNothing) {
  const std::string data = SavedData();
  auto other = Another();
  ASSERT_EQ(other->put_FileName(Text(u"kept.xlsx").Get()), S_OK);
  // Taken before the first load, so a file left by any of the failed ones makes the later listings
  // differ.
  const std::set<std::string> files = RunFolderFiles();
  for (size_t cut = 0; cut < data.size(); cut += 10) {
    ComPtr<IStream> stream = CreateMemoryStream(data.substr(0, cut));
    EXPECT_NE(other->Load(stream.Get()), S_OK) << "cut at " << cut;
    ASSERT_EQ(FileName(*other.Get()), u"kept.xlsx") << "cut at " << cut;
    ASSERT_EQ(EmbedName(*other.Get()), u"") << "cut at " << cut;
    ASSERT_EQ(ObjectMode(*other.Get()), 0) << "cut at " << cut;
    ASSERT_EQ(RunFolderFiles(), files) << "cut at " << cut << ": no file stays behind";
    ASSERT_TRUE(Access::ExtractedTemplate(*other.Get()).empty());
  }
  // After all the failed loads there is still no template to start from.
  EXPECT_EQ(other->StartEmbed(nullptr, nullptr), Failure(errDontEmbed));
}

TEST_F(Persistence, RecordsAreTakenByTheirNameWhateverItsLetterCase) {
  std::string data = SavedData();
  const size_t at = data.find(templ);  // the 8-bit name: only the record holds it
  ASSERT_NE(at, std::string::npos);
  const std::string file = FileBytes(templ);
  {
    std::string upper = data;
    // Only letters change, so the length word still fits, and the record must be accepted for the
    // same workbook.
    for (size_t i = at + templ.size() - 13; i < at + templ.size(); ++i) upper[i] = static_cast<char>(toupper(upper[i]));
    auto other = Another();
    ComPtr<IStream> stream = CreateMemoryStream(upper);
    ASSERT_EQ(other->Load(stream.Get()), S_OK);
    EXPECT_EQ(FileBytes(Access::ExtractedTemplate(*other.Get())), file);
  }
  {
    // The record of another workbook is passed over: no template.
    std::string otherName = data;
    // This replaces the letter before the five characters of ".xlsx": in a name of 20 bytes it is
    // index 14. The length stays the same, so only the comparison with the embed name can turn the
    // record away.
    otherName[at + templ.size() - 6] = 'Q';
    auto other = Another();
    ComPtr<IStream> stream = CreateMemoryStream(otherName);
    ASSERT_EQ(other->Load(stream.Get()), S_OK);
    EXPECT_TRUE(Access::ExtractedTemplate(*other.Get()).empty());
    EXPECT_EQ(other->StartEmbed(nullptr, nullptr), Failure(errDontEmbed));
    // ... but it must be there whole.
    ComPtr<IStream> cut = CreateMemoryStream(otherName.substr(0, otherName.size() - 1));
    // Passing over a record still reads to its end, so one missing byte fails the load.
    EXPECT_NE(other->Load(cut.Get()), S_OK);
  }
}

// The lengths come from the data, so each is checked against its bound before it is used to
// allocate or read. A name of 520 bytes is too long, and a size of 1073741825 is one byte past 1
// GiB. 0xFFFFFFFF would be -1 if it were taken as signed and so slip under an upper bound.
TEST_F(Persistence, CountsPastTheirBoundsAreRefusedBeforeAnythingIsRead) {
  const std::string data = SavedData();
  const size_t record = data.find(templ) - 4;  // the name's length word
  struct Case {
    uint32_t nameLength;
    uint32_t size;
  };
  const std::string file = FileBytes(templ);
  const Case cases[] = {{520, 0}, {0x7FFFFFFF, 0}, {static_cast<uint32_t>(templ.size()), (1u << 30) + 1},
                        {static_cast<uint32_t>(templ.size()), 0xFFFFFFFF}};
  for (const Case& c : cases) {
    std::string bad = data.substr(0, record);
    PutWord(bad, c.nameLength);
    if (c.nameLength == templ.size()) {
      bad += templ;
      PutWord(bad, c.size);
      bad += file;
    } else {
      // There are 600 bytes here, more than the 520 claimed, so that name is refused for its
      // length and not because the data ends too early.
      bad += std::string(600, 'n');
    }
    auto other = Another();
    ComPtr<IStream> stream = CreateMemoryStream(bad);
    EXPECT_EQ(other->Load(stream.Get()), Failure(errDontEmbed)) << c.nameLength << " " << c.size;
    EXPECT_EQ(EmbedName(*other.Get()), u"");
  }
  // A record of 0: no template, and that is not a failure.
  std::string none = data.substr(0, record);
  // A name length of 0 is the whole record: no size and no bytes follow. The embed name is a
  // property of its own and comes back all the same.
  PutWord(none, 0);
  auto other = Another();
  ComPtr<IStream> stream = CreateMemoryStream(none);
  EXPECT_EQ(other->Load(stream.Get()), S_OK);
  EXPECT_EQ(EmbedName(*other.Get()), U16(templ));
  EXPECT_TRUE(Access::ExtractedTemplate(*other.Get()).empty());
}

TEST_F(Persistence, WithoutAnEmbedNameOnlyThePropertiesAreSaved) {
  ASSERT_EQ(control->put_FileName(Text(U16(templ)).Get()), S_OK);
  ComPtr<IStream> stream = CreateMemoryStream();
  ASSERT_EQ(control->Save(stream.Get(), 1), S_OK);
  const std::string data = Bytes(stream.Get());
  // The file name in the properties is the same path, but it is not stored as 8-bit text, so this
  // search could find only a record.
  EXPECT_EQ(data.find(templ), std::string::npos) << "no record";
  auto other = Another();
  ComPtr<IStream> in = CreateMemoryStream(data);
  ASSERT_EQ(other->Load(in.Get()), S_OK);
  EXPECT_EQ(FileName(*other.Get()), U16(templ));
  EXPECT_EQ(other->StartEmbed(nullptr, nullptr), Failure(errDontEmbed));
}

TEST_F(Persistence, AMissingWorkbookToEmbedIsReportedAndLeavesARecordOfNothing) {
  const std::string missing = scratch.File("missing.xlsx");
  ASSERT_EQ(control->put_EmbedName(Text(U16(missing)).Get()), S_OK);
  ComPtr<IStream> stream = CreateMemoryStream();
  // The save reports the failure but still completes the stream, with an empty record in place of
  // the workbook.
  EXPECT_EQ(control->Save(stream.Get(), 1), Failure(errDontEmbed));
  EXPECT_EQ(ErrorNo(), errDontEmbed);
  // The one failure arrives in three ways: as the returned code, as the control's error number and
  // as a single message that names the file.
  ASSERT_EQ(window->messages.size(), 1u);
  EXPECT_EQ(window->messages[0],
            u"Cellforge : Error: EmbedNameプロパティに設定した「" + U16(missing) + u"」のファイルが見つかりません !!");
  auto other = Another();
  ComPtr<IStream> in = CreateMemoryStream(Bytes(stream.Get()));
  EXPECT_EQ(other->Load(in.Get()), S_OK) << "the data stays readable";
  EXPECT_TRUE(Access::ExtractedTemplate(*other.Get()).empty());
}

TEST_F(Persistence, TooLongNamesAreRefusedByTheProperties) {
  // One unit more than the 255 that a name may have.
  const std::u16string longPath(256, u'p');
  EXPECT_EQ(control->put_FileName(Text(longPath).Get()), Failure(errParam));
  EXPECT_EQ(control->put_EmbedName(Text(longPath).Get()), Failure(errParam));
  // 255 units, but more than 255 bytes in the system code page.
  const std::u16string wide(100, u'表');
  // The embed name is written to the record as 8-bit text, so its bytes count too. At three bytes
  // each, as in UTF-8, 100 of these characters make 300. The file name below has no such limit and
  // takes the same text.
  EXPECT_EQ(control->put_EmbedName(Text(wide).Get()), Failure(errParam));
  EXPECT_EQ(EmbedName(*control.Get()), u"");
  EXPECT_EQ(control->put_FileName(Text(wide).Get()), S_OK);
}

TEST_F(Persistence, TheTemplateOfAModulesResource) {
  // The address of a static variable serves as a module handle that no other test shares, so
  // resources added here stay apart from those of the lock test.
  static int moduleTag;
  const HMODULE module = reinterpret_cast<HMODULE>(&moduleTag);
  const std::string file = FileBytes(templ);
  ASSERT_TRUE(AddModuleResource(module, "EXCEL", "REPORT", file));
  ASSERT_TRUE(AddModuleResource(module, "EXCEL", 101, file));
  ASSERT_EQ(control->StartEmbed(module, "report"), S_OK) << "names are compared without letter case";
  const std::string first = Access::ExtractedTemplate(*control.Get());
  EXPECT_EQ(FileBytes(first), file);
  ASSERT_EQ(Begin(u"Sheet1", u"1"), S_OK);
  // A resource number travels in the pointer itself, as with MAKEINTRESOURCE. 101 is no address,
  // so it must be recognised as a number before anything reads it as text.
  ASSERT_EQ(control->StartEmbed(module, reinterpret_cast<const char*>(uintptr_t{101})), S_OK);
  EXPECT_FALSE(FileExists(first)) << "the template extracted before is deleted";
  EXPECT_EQ(control->StartEmbed(module, "NONE"), Failure(errDontEmbed));
  // A failed start also drops the template of the start before it, so no later page can be built
  // from the wrong workbook.
  EXPECT_TRUE(Access::ExtractedTemplate(*control.Get()).empty());
}

// ---------------------------------------------------------------------------
// The lock held by another process

class FakeClock : public WaitClock {
 public:
  uint64_t NowMs() override { return now; }
  // Time moves only when the waiting code sleeps, so a full timeout passes at once in the test.
  void SleepMs(uint32_t ms) override { now += ms; }
  uint64_t now = 0;
};

// The lock is a file in the test's own scratch folder, so runs side by side do not block each
// other.
class HeldLock : public Persistence {
 protected:
  void SetUp() override {
    Persistence::SetUp();
    m_path = scratch.File("Cellforge.lock");
    host::SetProcessLock(std::make_unique<NamedLock>(NamedLock::AtPath(m_path)));
    host::SetLockClock(&m_clock);
  }
  void TearDown() override {
    // The host was given a bare pointer to m_clock, so it is cleared before the fixture goes. The
    // lock of the usual name is put back for the tests that follow.
    host::SetLockClock(nullptr);
    host::SetProcessLock(std::make_unique<NamedLock>(host::kLockName));
    Persistence::TearDown();
  }
  std::string m_path;
  FakeClock m_clock;
};

// The data is saved and the report started while the lock is still free, since the failures
// expected below must come from the steps under test.
TEST_F(HeldLock, EveryStepThatNeedsTheLockReports50AfterTheTimeout) {
  const std::string data = SavedData();
  static int moduleTag;
  const HMODULE module = reinterpret_cast<HMODULE>(&moduleTag);
  ASSERT_TRUE(AddModuleResource(module, "EXCEL", "T", FileBytes(templ)));
  StartFromTemplate();

  const std::string path = m_path;
  HoldingChild holder([path](std::string&) {
    // This runs in the child process. Being static, the lock outlives the call and stays held
    // until the process ends; a timeout of 0 makes the child fail at once if it cannot get it.
    static NamedLock held = NamedLock::AtPath(path);
    return held.Lock(0);
  });
  ASSERT_TRUE(holder.Ok());
  const std::set<std::string> files = RunFolderFiles();
  EXPECT_EQ(Begin(u"Sheet1", u"1"), Failure(50));
  // At least, not exactly: the last sleep may carry the clock past the limit.
  EXPECT_GE(m_clock.now, host::kLockTimeoutMs) << "it waited the whole timeout";
  EXPECT_EQ(Access::PageCount(*control.Get()), 0);
  // The refused step has added no page and left no file.
  EXPECT_EQ(RunFolderFiles(), files);
  EXPECT_EQ(control->StartEmbed(module, "T"), Failure(50));
  auto other = Another();
  ComPtr<IStream> stream = CreateMemoryStream(data);
  EXPECT_EQ(other->Load(stream.Get()), Failure(50));
  EXPECT_EQ(EmbedName(*other.Get()), u"") << "nothing is set without the template";

  // The child is killed without unlocking, so the lock has to come free with the end of its
  // process. The same control that was refused must then load the same data.
  holder.Kill();
  ComPtr<IStream> again = CreateMemoryStream(data);
  EXPECT_EQ(other->Load(again.Get()), S_OK);
  StartFromTemplate();
  EXPECT_EQ(Begin(u"Sheet1", u"1"), S_OK);
}

}  // namespace
}  // namespace cf::test
