// The test kit's state, under one lock.
#include "excelapp/test_kit.h"

#include <mutex>

#include "platform/win/text.h"

namespace cf::excelapp {

namespace {

// Holds one process-wide set of test settings, pending failures and journals, and takes its lock
// for each access. FailMember queues failures that InjectedFailure later uses up, while RecordCall
// and RecordPrint append to journals that Calls and Prints return as copies.
constexpr char16_t kDefaultVersion[] = u"16.0";

struct Failure {
  std::u16string member;
  int remaining;  // calls to let through first
  HRESULT result;
};

struct Kit {
  std::mutex lock;
  std::u16string version = kDefaultVersion;
  std::vector<Failure> failures;
  std::vector<CallRecord> calls;
  std::vector<PrintRecord> prints;
};

Kit& TheKit() {
  // Built on first use, which the language guards against two threads arriving together.
  static Kit kit;
  return kit;
}

}  // namespace

void SetVersionText(std::u16string_view text) {
  std::lock_guard<std::mutex> lock(TheKit().lock);
  TheKit().version.assign(text);
}

std::u16string VersionText() {
  std::lock_guard<std::mutex> lock(TheKit().lock);
  return TheKit().version;
}

void FailMember(std::u16string_view member, int nth, HRESULT result) {
  if (nth < 1) return;
  std::lock_guard<std::mutex> lock(TheKit().lock);
  // Stores the calls to let through, so nth = 1 fails the very next call.
  TheKit().failures.push_back({std::u16string(member), nth - 1, result});
}

std::vector<CallRecord> Calls() {
  std::lock_guard<std::mutex> lock(TheKit().lock);
  return TheKit().calls;
}

std::vector<PrintRecord> Prints() {
  std::lock_guard<std::mutex> lock(TheKit().lock);
  return TheKit().prints;
}

void ResetTestKit() {
  std::lock_guard<std::mutex> lock(TheKit().lock);
  TheKit().version = kDefaultVersion;
  TheKit().failures.clear();
  TheKit().calls.clear();
  TheKit().prints.clear();
}

bool InjectedFailure(std::u16string_view member, HRESULT& result) {
  std::lock_guard<std::mutex> lock(TheKit().lock);
  auto& failures = TheKit().failures;
  for (auto it = failures.begin(); it != failures.end(); ++it) {
    if (!EqualsNoCaseAscii(it->member, member)) continue;
    // With nth = 2 the count starts at 1: the first call lowers it to 0 and passes, the second
    // finds 0 and fails.
    if (it->remaining-- > 0) continue;
    result = it->result;
    // A failure fires once. Returning at once matters, as the erased iterator cannot be advanced.
    failures.erase(it);
    return true;
  }
  return false;
}

void RecordCall(std::u16string_view member, WORD flags, HRESULT result) {
  std::lock_guard<std::mutex> lock(TheKit().lock);
  TheKit().calls.push_back({std::u16string(member), flags, result});
}

void RecordPrint(PrintRecord record) {
  std::lock_guard<std::mutex> lock(TheKit().lock);
  TheKit().prints.push_back(std::move(record));
}

}  // namespace cf::excelapp
