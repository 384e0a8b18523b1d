// Helpers shared by the test executables: the shared resources folder, the
// package checker, scratch folders.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace cf::test {

// The ../shared folder, or empty when it is absent (tests then skip).
std::string SharedDir();
// Files of ../shared/corpus/<sub> with one of the extensions, sorted.
std::vector<std::string> CorpusFiles(const std::string& sub,
                                     const std::vector<std::string>& extensions = {".xlsx", ".xlsm"});
// The workbooks of ../shared/corpus/excel, then those of corpus/other.
std::vector<std::string> CorpusWorkbooks();
// Tests over the whole corpus run as this many shards, which ctest spreads
// over the cores: shard i takes every kCorpusShards-th file from the i-th on.
constexpr int kCorpusShards = 8;
std::vector<std::string> CorpusShard(const std::vector<std::string>& files, int shard);
// The fixture of a sharded corpus test: GetParam() is the shard. A suite
// names it through an alias and is instantiated with CF_CORPUS_SHARDS.
class CorpusShardTest : public ::testing::TestWithParam<int> {};
// The minimum `total` asks of the whole corpus, as one shard's share.
constexpr int ShardShare(int total) { return total / kCorpusShards; }
// The folder of the test fixtures (tests/data).
std::string TestDataDir();

// The text as one word of a shell command (between apostrophes).
std::string Quote(const std::string& s);
// Runs a shell command; returns its exit status and puts stdout+stderr into *output.
int RunCommand(const std::string& command, std::string* output = nullptr);
// Writes the example's report template (examples/make_template.py) to
// `path`; the script's exit status, its output in `output`.
int MakeExampleTemplate(const std::string& path, std::string* output = nullptr);
// Runs ../shared/tools/ooxml-check (with --openpyxl when asked) on the files.
// True when it reports no problem; its output goes to *output. Without
// ../shared the current test is marked skipped (it still runs on) and the
// answer is true with no output.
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

// Sets (or, with null, unsets) an environment variable for the life of the
// object, then puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  bool m_had = false;
  std::string m_old;
};

// The files of this process's run folder (its lock file left out).
std::set<std::string> RunFolderFiles();

// A JPEG picture of one colour made by libjpeg.
std::string SolidJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b);
// A PNG picture of one colour.
std::string SolidPng(int width, int height, uint8_t red, uint8_t green, uint8_t blue);
// Picture bombs: a whole one-pixel PNG or JPEG whose header declares the
// size (the PNG's header checksum made right again).
std::string PngDeclaring(uint32_t width, uint32_t height);
std::string JpegDeclaring(uint16_t width, uint16_t height);

// The first page of a workbook as LibreOffice prints it, rendered at 72
// dpi (one pixel a point) by pdftoppm.
struct RenderedPage {
  int width = 0;
  int height = 0;
  std::string pixels;  // RGB, row by row

  // The bounding box of the pixels near the colour (each channel within
  // 40): x0, y0, x1, y1; all -1 when there are none.
  std::array<int, 4> BoxOf(uint8_t r, uint8_t g, uint8_t b) const;
};
// What a run of LibreOffice came to: only a machine without it skips the
// test (scripts/setup installs it); a conversion that fails fails it.
enum class Conversion { kDone, kNoLibreOffice, kFailed };
// kNoLibreOffice (and the reason in *message) when soffice is not installed.
Conversion LibreOfficeMissing(std::string* message);

// Converts the workbook to PDF in `scratch` (with a LibreOffice profile of
// its own there) and renders its first page. kFailed, with the tools' output
// in *message, when that fails.
Conversion RenderFirstPage(const std::string& workbook, const ScratchDir& scratch, RenderedPage& page,
                     std::string* message);

}  // namespace cf::test

// Skips the current test when LibreOffice is missing, fails it when the
// conversion failed: `conversion` is a call answering cf::test::Conversion,
// `message` the text it filled.
#define CF_REQUIRE_CONVERTED(conversion, message)                               \
  do {                                                                           \
    const ::cf::test::Conversion cfConverted = (conversion);                     \
    if (cfConverted == ::cf::test::Conversion::kNoLibreOffice) GTEST_SKIP() << (message); \
    ASSERT_EQ(cfConverted, ::cf::test::Conversion::kDone) << (message);          \
  } while (0)

// The shards of a suite whose fixture is CorpusShardTest.
#define CF_CORPUS_SHARDS(suite) \
  INSTANTIATE_TEST_SUITE_P(Shard, suite, ::testing::Range(0, ::cf::test::kCorpusShards))

// Skips the current test when ../shared is absent.
#define CF_REQUIRE_SHARED()                                              \
  do {                                                                   \
    if (::cf::test::SharedDir().empty()) GTEST_SKIP() << "../shared absent"; \
  } while (0)
