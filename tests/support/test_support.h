// Helpers shared by the test executables: the shared resources folder, the
// package checker, scratch folders.
#pragma once

#include <string>
#include <vector>

namespace cf::test {

// The ../shared folder, or empty when it is absent (tests then skip).
std::string SharedDir();
// Files of ../shared/corpus/<sub> with one of the extensions, sorted.
std::vector<std::string> CorpusFiles(const std::string& sub,
                                     const std::vector<std::string>& extensions = {".xlsx", ".xlsm"});
// The folder of the test fixtures (tests/data).
std::string TestDataDir();

// Runs a shell command; returns its exit status and puts stdout+stderr into *output.
int RunCommand(const std::string& command, std::string* output = nullptr);
// Runs ../shared/tools/ooxml-check (with --openpyxl when asked) on the files.
// True when it reports no problem; its output goes to *output.
bool OoxmlCheck(const std::vector<std::string>& files, bool openpyxl = false, std::string* output = nullptr);

// A fresh scratch folder, removed with its contents when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

}  // namespace cf::test

// Skips the current test when ../shared is absent.
#define CF_REQUIRE_SHARED()                                              \
  do {                                                                   \
    if (::cf::test::SharedDir().empty()) GTEST_SKIP() << "../shared absent"; \
  } while (0)
