// Helpers shared by the test executables.
#include "tests/support/test_support.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace cf::test {

std::string SharedDir() {
  std::error_code ec;
  std::filesystem::path p = CELLFORGE_SHARED_DIR;
  if (std::filesystem::is_directory(p / "corpus", ec)) return std::filesystem::canonical(p, ec).string();
  return {};
}

std::vector<std::string> CorpusFiles(const std::string& sub, const std::vector<std::string>& extensions) {
  std::vector<std::string> files;
  const std::string shared = SharedDir();
  if (shared.empty()) return files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(shared + "/corpus/" + sub, ec)) {
    const std::string ext = e.path().extension().string();
    if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
      files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string TestDataDir() { return CELLFORGE_TEST_DATA; }

int RunCommand(const std::string& command, std::string* output) {
  std::string full = command + " 2>&1";
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 4096> buf;
  std::string out;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  int status = pclose(pipe);
  if (output) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}
}  // namespace

bool OoxmlCheck(const std::vector<std::string>& files, bool openpyxl, std::string* output) {
  const std::string shared = SharedDir();
  if (shared.empty()) return false;
  std::string cmd = std::string(CELLFORGE_PYTHON) + " " + Quote(shared + "/tools/ooxml-check") + " --quiet";
  if (openpyxl) cmd += " --openpyxl";
  for (const auto& f : files) cmd += " " + Quote(f);
  return RunCommand(cmd, output) == 0;
}

ScratchDir::ScratchDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/cftest-XXXXXX";
  if (char* p = mkdtemp(base.data())) m_path = p;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  if (!m_path.empty()) {
    // Restore write permission on folders a test made read-only.
    for (auto& e : std::filesystem::recursive_directory_iterator(m_path, ec))
      if (e.is_directory(ec)) chmod(e.path().c_str(), 0700);
    chmod(m_path.c_str(), 0700);
    std::filesystem::remove_all(m_path, ec);
  }
}

}  // namespace cf::test
