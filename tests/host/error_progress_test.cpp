// The control's error path and progress step over the real engine: the
// error procedure and the Error event as a table, the HRESULTs of every
// reported number, the error object left on the thread; the progress step
// through a window, the host's procedure or the Progress event, and its
// stop requests; and the events' sinks attaching and detaching.
#include "host/error_progress.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/xls_object.h"
#include "host/events.h"
#include "host/guids.h"
#include "host/headless_progress.h"
#include "platform/com/error_info.h"
#include "platform/win/text.h"

namespace cf::host {
namespace {

// A control stand-in: the engine, the connection point of the events and the paths.
class Control : public RefCounted<IConnectionPointContainer> {
 public:
  Control() : paths(*engine.Get(), kClsidSheetcast, events) {}
  HRESULT EnumConnectionPoints(void** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    if (!point) return E_POINTER;
    *point = nullptr;
    if (!(iid == kDiidSheetcastEvents)) return CONNECT_E_NOCONNECTION;
    events.AddRef();
    *point = &events;
    return S_OK;
  }
  ComPtr<CXlsObject> engine = ComPtr<CXlsObject>::Attach(new CXlsObject());
  ConnectionPoint events{*this, kDiidSheetcastEvents};
  CErrorProgress paths;
};

// A sink that records what it was told and answers as asked.
class Sink : public SheetcastEventsSink {
 public:
  HRESULT Error(LONG* err) override {
    seenErrors.push_back(*err);
    if (onError) onError(*err);
    return S_OK;
  }
  HRESULT Progress(LONG kind, LONG count, LONG total, VARIANT_BOOL* stop) override {
    seenProgress.push_back({kind, count, total});
    *stop = answerStop;
    return S_OK;
  }
  std::function<void(LONG&)> onError;
  VARIANT_BOOL answerStop = VARIANT_FALSE;
  std::vector<LONG> seenErrors;
  std::vector<std::vector<LONG>> seenProgress;
  DWORD cookie = 0;
};

ComPtr<Sink> Attach(Control& control) {
  auto sink = ComPtr<Sink>::Attach(new Sink());
  EXPECT_EQ(control.events.Advise(static_cast<IDispatch*>(sink.Get()), &sink->cookie), S_OK);
  return sink;
}

// What a procedure was offered, and what it leaves.
struct ErrorProcRecord {
  std::vector<LONG> seen;
  LONG answer = -1;  // -1: leave the number
};

void RecordingErrorProc(LONG* err, intptr_t user) {
  auto* record = reinterpret_cast<ErrorProcRecord*>(user);
  record->seen.push_back(*err);
  if (record->answer >= 0) *err = record->answer;
}

std::u16string TakeErrorText() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Put()) != S_OK) return u"(none)";
  BSTR text = nullptr;
  info->GetDescription(&text);
  std::u16string result(BstrView(text));
  SysFreeString(text);
  return result;
}

TEST(ErrorPath, ProcedureAndEventAsATable) {
  enum class Proc { kAbsent, kLeaves, kCancels };
  enum class SinkDoes { kAbsent, kLeaves, kChangesTo35, kCancels };
  struct Case {
    Proc proc;
    SinkDoes sink;
    HRESULT hr;
    std::vector<LONG> procSaw;
    std::vector<LONG> sinkSaw;
  };
  const HRESULT failed34 = static_cast<HRESULT>(0xA0000022u);
  const HRESULT failed35 = static_cast<HRESULT>(0xA0000023u);
  const Case cases[] = {
      {Proc::kAbsent, SinkDoes::kAbsent, failed34, {}, {}},
      {Proc::kAbsent, SinkDoes::kLeaves, failed34, {}, {34}},
      {Proc::kAbsent, SinkDoes::kChangesTo35, failed35, {}, {34}},
      {Proc::kAbsent, SinkDoes::kCancels, S_OK, {}, {34}},
      {Proc::kLeaves, SinkDoes::kAbsent, failed34, {34}, {}},
      {Proc::kLeaves, SinkDoes::kLeaves, failed34, {34}, {}},  // the procedure comes instead of the event
      {Proc::kCancels, SinkDoes::kAbsent, S_OK, {34}, {}},
      {Proc::kCancels, SinkDoes::kChangesTo35, S_OK, {34}, {}},
  };
  for (const Case& c : cases) {
    const std::string what = "proc " + std::to_string(int(c.proc)) + ", sink " + std::to_string(int(c.sink));
    auto control = ComPtr<Control>::Attach(new Control());
    ErrorProcRecord record;
    if (c.proc != Proc::kAbsent) {
      record.answer = c.proc == Proc::kCancels ? 0 : -1;
      control->paths.SetOnErrorProc(&RecordingErrorProc, reinterpret_cast<intptr_t>(&record));
    }
    ComPtr<Sink> sink;
    if (c.sink != SinkDoes::kAbsent) {
      sink = Attach(*control.Get());
      if (c.sink == SinkDoes::kChangesTo35) sink->onError = [](LONG& e) { e = 35; };
      if (c.sink == SinkDoes::kCancels) sink->onError = [](LONG& e) { e = 0; };
    }
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(control->paths.SetErrorNo(34), c.hr) << what;
    INT stored = 0;
    control->paths.get_ErrorNo(&stored);
    EXPECT_EQ(stored, 34) << what << ": the engine keeps the number first reported";
    EXPECT_EQ(record.seen, c.procSaw) << what;
    if (sink) {
      EXPECT_EQ(sink->seenErrors, c.sinkSaw) << what;
    }
    // The error object carries the stored number's text, whatever the handler did.
    EXPECT_EQ(TakeErrorText(), c.hr == S_OK ? u"(none)" : U16("パラメータエラー。")) << what;
  }
}

TEST(ErrorPath, EveryReportedNumberFailsAndZeroSucceedsQuietly) {
  auto control = ComPtr<Control>::Attach(new Control());
  auto sink = Attach(*control.Get());
  ErrorProcRecord record;
  EXPECT_EQ(control->paths.SetErrorNo(0), S_OK);
  EXPECT_TRUE(sink->seenErrors.empty()) << "0 offers nothing";
  control->paths.SetOnErrorProc(&RecordingErrorProc, reinterpret_cast<intptr_t>(&record));
  EXPECT_EQ(control->paths.SetErrorNo(0), S_OK);
  EXPECT_TRUE(record.seen.empty());

  // A stopped save or print is a failure, not a success code.
  for (ULONG n : {214u, 218u, 216u, 50u, 1u}) {
    const HRESULT hr = control->paths.SetErrorNo(n);
    EXPECT_TRUE(FAILED(hr)) << n;
    EXPECT_EQ(static_cast<ULONG>(hr), 0xA0000000u | n) << n;
  }
  EXPECT_EQ(TakeErrorText(), U16("ファイルがオープンできません。")) << "the text of the last number, 1";
  control->paths.SetErrorNo(214);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.Put()), S_OK);
  BSTR text = nullptr;
  info->GetDescription(&text);
  EXPECT_EQ(BstrView(text), U16("保存を中止しました。"));
  SysFreeString(text);
  info->GetHelpFile(&text);
  EXPECT_EQ(BstrView(text), u"Paginary36.chm");
  SysFreeString(text);
  DWORD context = 0;
  info->GetHelpContext(&context);
  EXPECT_EQ(context, 100u);
  GUID guid;
  info->GetGUID(&guid);
  EXPECT_TRUE(guid == kClsidSheetcast);

  // The message of the stored number, as the host reads it.
  BSTR message = nullptr;
  ASSERT_EQ(control->paths.get_ErrorMessage(&message), S_OK);
  EXPECT_EQ(BstrView(message), U16("保存を中止しました。"));
  SysFreeString(message);
  control->paths.SetErrorNo(226);
  ASSERT_EQ(control->paths.get_ErrorMessage(&message), S_OK);
  EXPECT_EQ(BstrView(message), U16("キャンセルしました。"));
  SysFreeString(message);

  EXPECT_EQ(SheetcastSupportsErrorInfo(kIidISheetcast), S_OK);
  EXPECT_EQ(SheetcastSupportsErrorInfo(kIidIXlsCell), S_FALSE);
}

// ================================================================ progress

struct ProgressProcRecord {
  int calls = 0;
  LONG answer = 0;
  std::vector<LONG> last;
};

void RecordingProgressProc(LONG kind, LONG count, LONG total, LONG* stop, intptr_t user) {
  auto* record = reinterpret_cast<ProgressProcRecord*>(user);
  ++record->calls;
  record->last = {kind, count, total, *stop};
  *stop = record->answer;
}

// A window that answers with a stop value of its choice.
class AnsweringWindow : public IProgressWindow {
 public:
  explicit AnsweringWindow(LONG answer) : m_answer(answer) {}
  void ProgressStep(LONG, ProgressRecord& record) override {
    ++steps;
    record.stop = m_answer;
  }
  int steps = 0;

 private:
  LONG m_answer;
};

TEST(Progress, WindowProcedureOrEventAndTheirStopRequests) {
  struct Case {
    const char* what;
    int window;  // -1 none, else its answer
    int proc;    // -1 none, else its answer
    int sink;    // -1 none, 0 goes on, 1 stops (answers VARIANT_TRUE)
    HRESULT hr;
    LONG stop;
  };
  const Case cases[] = {
      {"nothing set", -1, -1, -1, S_OK, 0},
      {"a window that goes on", 0, -1, -1, S_OK, 0},
      {"a window that stops", 1, -1, -1, E_FAIL, 1},
      {"a window's stop above 16 bits still stops", 0x10000, -1, -1, E_FAIL, -1},
      {"window and procedure: only the window", 1, 0, 0, E_FAIL, 1},
      {"a procedure that goes on", -1, 0, -1, S_OK, 0},
      {"a procedure that stops", -1, 1, -1, E_FAIL, -1},
      {"a procedure's stop above 16 bits still stops", -1, 0x10000, -1, E_FAIL, -1},
      {"procedure and sink: only the procedure", -1, 0, -1, S_OK, 0},
      {"a sink that goes on", -1, -1, 0, S_OK, 0},
      {"a sink that stops", -1, -1, 1, E_FAIL, -1},
  };
  for (const Case& c : cases) {
    auto control = ComPtr<Control>::Attach(new Control());
    AnsweringWindow window(c.window);
    if (c.window >= 0) control->paths.SetProgress(&window);
    ProgressProcRecord record;
    record.answer = c.proc;
    if (c.proc >= 0) control->paths.SetOnProgressProc(&RecordingProgressProc, reinterpret_cast<intptr_t>(&record));
    ComPtr<Sink> sink;
    if (c.sink >= 0 || c.proc >= 0) {
      sink = Attach(*control.Get());
      sink->answerStop = c.sink == 0 ? VARIANT_FALSE : VARIANT_TRUE;  // a sink that is not asked would stop
    }
    LONG stop = 12345;
    EXPECT_EQ(control->paths.OnProgress(2, 3, 10, &stop), c.hr) << c.what;
    EXPECT_EQ(stop, c.stop) << c.what;
    EXPECT_EQ(window.steps, c.window >= 0 ? 1 : 0) << c.what;
    EXPECT_EQ(record.calls, c.proc >= 0 && c.window < 0 ? 1 : 0) << c.what;
    if (record.calls) {
      EXPECT_EQ(record.last, (std::vector<LONG>{2, 3, 10, 0})) << c.what;
    }
    if (sink) {
      const bool told = c.window < 0 && c.proc < 0;
      EXPECT_EQ(sink->seenProgress.size(), told ? 1u : 0u) << c.what;
      if (told) {
        EXPECT_EQ(sink->seenProgress[0], (std::vector<LONG>{2, 3, 10})) << c.what;
      }
    }
  }
}

TEST(Progress, TheHeadlessDialogStopsAtTheNextStepOnceAsked) {
  auto control = ComPtr<Control>::Attach(new Control());
  CHeadlessProgress dialog;
  ASSERT_TRUE(dialog.Open(u"< 印刷中 >", nullptr));
  EXPECT_TRUE(dialog.IsOpen());
  control->paths.SetProgress(&dialog);
  EXPECT_EQ(control->paths.GetProgress(), &dialog);
  LONG stop = 0;
  EXPECT_EQ(control->paths.OnProgress(1, 1, 3, &stop), S_OK);
  dialog.RequestStop();
  EXPECT_TRUE(dialog.StopRequested());
  EXPECT_EQ(control->paths.OnProgress(1, 2, 3, &stop), E_FAIL);
  EXPECT_EQ(stop, 1);
  EXPECT_EQ(dialog.Steps(), 2);
  EXPECT_EQ(dialog.LastStep().count, 2);
  EXPECT_EQ(dialog.LastStep().total, 3);
  EXPECT_EQ(dialog.LastKind(), 1);
  EXPECT_EQ(dialog.Caption(), u"< 印刷中 >");
  dialog.Close();
  EXPECT_FALSE(dialog.IsOpen());
  // A window set to none goes back to the procedure or the event.
  control->paths.SetProgress(nullptr);
  EXPECT_EQ(control->paths.OnProgress(1, 3, 3, &stop), S_OK);
  EXPECT_EQ(stop, 0);
}

// ================================================================ events

TEST(Events, ASinkDetachingItselfWhileCalledAndAReleasedOneNeverCalledAgain) {
  auto control = ComPtr<Control>::Attach(new Control());
  auto first = Attach(*control.Get());
  auto second = Attach(*control.Get());
  // The first changes the number and detaches itself while it is called;
  // the second sees the changed number.
  first->onError = [&](LONG& e) {
    e = 35;
    EXPECT_EQ(control->events.Unadvise(first->cookie), S_OK);
  };
  LONG err = 34;
  FireErrorEvent(control->events, err);
  EXPECT_EQ(err, 35);
  EXPECT_EQ(first->seenErrors, std::vector<LONG>{34});
  EXPECT_EQ(second->seenErrors, std::vector<LONG>{35});

  err = 7;
  FireErrorEvent(control->events, err);
  EXPECT_EQ(first->seenErrors.size(), 1u) << "a detached sink is never called again";
  EXPECT_EQ(second->seenErrors.back(), 7);
  EXPECT_EQ(control->events.Unadvise(second->cookie), S_OK);
  VARIANT_BOOL stop = VARIANT_FALSE;
  FireProgressEvent(control->events, 2, 1, 1, stop);
  EXPECT_TRUE(second->seenProgress.empty());
  EXPECT_EQ(stop, VARIANT_FALSE);

  // Only the table's names and ids reach a sink through Invoke.
  const char16_t* names[] = {u"progress", u"BSTOP"};
  DISPID ids[2] = {};
  ASSERT_EQ(second->GetIDsOfNames(IID_NULL, names, 2, 0, ids), S_OK);
  EXPECT_EQ(ids[0], kDispidProgressEvent);
  EXPECT_EQ(ids[1], 3);
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(second->GetTypeInfo(0, 0, info.Put()), S_OK);
  TYPEATTR* attr = nullptr;
  info->GetTypeAttr(&attr);
  EXPECT_TRUE(attr->guid == kDiidSheetcastEvents);
  EXPECT_EQ(attr->cFuncs, 2);
  EXPECT_EQ(attr->wTypeFlags & TYPEFLAG_FDUAL, 0) << "a pure dispatch interface";
  info->ReleaseTypeAttr(attr);
  // A sink reached through its events identifier or IDispatch alone.
  EXPECT_TRUE(second.As<ISheetcastEventsSink>());
  ComPtr<IConnectionPoint> point;
  EXPECT_EQ(control->FindConnectionPoint(kDiidSheetcastEvents, point.Put()), S_OK);
  EXPECT_EQ(control->FindConnectionPoint(kIidISheetcast, point.Put()), CONNECT_E_NOCONNECTION);
}

}  // namespace
}  // namespace cf::host
