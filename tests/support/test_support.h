// Helpers shared by the test executables: the shared resources folder, the
// package checker, scratch folders.
#pragma once

#include <array>
#include <cstdint>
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
// The folder of the test fixtures (tests/data).
std::string TestDataDir();

// The text as one word of a shell command (between apostrophes).
std::string Quote(const std::string& s);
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

// A JPEG picture of one colour made by libjpeg.
std::string SolidJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b);
// A PNG picture of one colour.
std::string SolidPng(int width, int height, uint8_t red, uint8_t green, uint8_t blue);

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
// Converts the workbook to PDF in `scratch` (with a LibreOffice profile of
// its own there) and renders its first page. False, with the tools' output
// in *message, when that fails.
bool RenderFirstPage(const std::string& workbook, const ScratchDir& scratch, RenderedPage& page,
                     std::string* message);

}  // namespace cf::test

// Skips the current test when ../shared is absent.
#define CF_REQUIRE_SHARED()                                              \
  do {                                                                   \
    if (::cf::test::SharedDir().empty()) GTEST_SKIP() << "../shared absent"; \
  } while (0)
