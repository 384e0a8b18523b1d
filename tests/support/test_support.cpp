// Helpers shared by the test executables.
#include "tests/support/test_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

// jpeglib.h needs stdio first.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image/image.h"
#include "platform/win/files.h"

namespace cf::test {

std::string SharedDir() {
  std::error_code ec;
  std::filesystem::path p = CELLFORGE_SHARED_DIR;
  // A shared folder counts as present only when it holds corpus. The calls that take ec report an
  // error instead of throwing, and a failing canonical yields an empty path, so callers again see
  // the empty string they take for absence.
  if (std::filesystem::is_directory(p / "corpus", ec)) return std::filesystem::canonical(p, ec).string();
  return {};
}

std::vector<std::string> CorpusFiles(const std::string& sub, const std::vector<std::string>& extensions) {
  std::vector<std::string> files;
  const std::string shared = SharedDir();
  if (shared.empty()) return files;
  std::error_code ec;
  // With ec given, a missing subfolder yields an end iterator, so the answer is an empty list
  // rather than an exception.
  for (const auto& e : std::filesystem::directory_iterator(shared + "/corpus/" + sub, ec)) {
    const std::string ext = e.path().extension().string();
    if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
      files.push_back(e.path().string());
  }
  // Directory order is unspecified, and CorpusShard picks files by index; without one fixed order,
  // shards run as separate processes could overlap or leave a file out.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> CorpusWorkbooks() {
  std::vector<std::string> files = CorpusFiles("excel");
  for (std::string& f : CorpusFiles("other")) files.push_back(std::move(f));
  return files;
}

std::vector<std::string> CorpusShard(const std::vector<std::string>& files, int shard) {
  std::vector<std::string> part;
  // With 20 files, shard 3 takes indexes 3, 11 and 19. Shards 0 to 7 together take each file once,
  // and a shard number at or past the file count gives an empty list.
  for (size_t i = static_cast<size_t>(shard); i < files.size(); i += kCorpusShards) part.push_back(files[i]);
  return part;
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
  // Only a normal exit has a status to hand on. A shell ended by a signal gives -1, the same
  // answer as a popen that failed, so callers need only compare with 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int MakeExampleTemplate(const std::string& path, std::string* output) {
  return RunCommand(Quote(CELLFORGE_PYTHON) + " " + Quote(std::string(CELLFORGE_TEST_DATA) + "/../../examples/make_template.py") +
                        " " + Quote(path),
                    output);
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  // An apostrophe cannot be escaped inside apostrophes, so it closes the word, adds an escaped one
  // and opens again: it's becomes 'it'\''s'. The shell expands nothing else between apostrophes.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool OoxmlCheck(const std::vector<std::string>& files, bool openpyxl, std::string* output) {
  const std::string shared = SharedDir();
  if (shared.empty()) {
    // The rest of the test has run; it ends as skipped, with the reason,
    // unless something else in it failed.
    [] { GTEST_SKIP() << "../shared absent: the package checker is not there"; }();
    if (output) output->clear();
    return true;
  }
  std::string cmd = std::string(CELLFORGE_PYTHON) + " " + Quote(shared + "/tools/ooxml-check") + " --quiet";
  if (openpyxl) cmd += " --openpyxl";
  for (const auto& f : files) cmd += " " + Quote(f);
  return RunCommand(cmd, output) == 0;
}

ScratchDir::ScratchDir() {
  // mkdtemp overwrites the six X characters in place, so it needs a writable buffer. When it
  // fails, m_path stays empty and the destructor touches nothing.
  std::string base = std::filesystem::temp_directory_path().string() + "/cftest-XXXXXX";
  if (char* p = mkdtemp(base.data())) m_path = p;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  if (!m_path.empty()) {
    // Restore write permission on folders a test made read-only.
    for (auto& e : std::filesystem::recursive_directory_iterator(m_path, ec))
      if (e.is_directory(ec)) chmod(e.path().c_str(), 0700);
    // The walk yields what lies below m_path but not the folder itself. Removing an entry needs
    // write permission on the folder that holds it, so the top one has to be opened up as well.
    chmod(m_path.c_str(), 0700);
    std::filesystem::remove_all(m_path, ec);
  }
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
  if (const char* old = std::getenv(name)) {
    // The old text is copied because setenv may overwrite or move what getenv points to. m_had
    // tells a variable that was set to an empty text from one that was not set.
    m_had = true;
    m_old = old;
  }
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (m_had) {
    setenv(m_name.c_str(), m_old.c_str(), 1);
  } else {
    unsetenv(m_name.c_str());
  }
}

std::string SolidJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates one and puts its address and length in out and size,
  // final only after jpeg_finish_compress. jpeg_destroy_compress leaves that buffer to the caller,
  // hence the free at the end.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row;
  for (int x = 0; x < width; ++x) row.insert(row.end(), {r, g, b});
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}

std::string SolidPng(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  // Made as a bitmap and converted, as a host's BMP is.
  const int stride = (width * 3 + 3) & ~3;
  // BMP rows are padded to four bytes: a width of 1 needs 3 bytes and takes 4, a width of 4 takes
  // exactly 12. The pixels follow 54 bytes of headers, 14 for the file and 40 for the picture.
  std::vector<uint8_t> bmp(54 + static_cast<size_t>(stride) * height, 0);
  const auto put32 = [&bmp](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  bmp[26] = 1;
  bmp[28] = 24;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &bmp[54 + static_cast<size_t>(y) * stride + x * 3];
      p[0] = blue;
      p[1] = green;
      p[2] = red;
    }
  }
  std::vector<uint8_t> png;
  if (!cf::image::BitmapToPng(bmp.data(), bmp.size(), png)) return {};
  return std::string(png.begin(), png.end());
}

namespace {

uint32_t Crc32(const char* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= static_cast<uint8_t>(data[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBe(std::string& bytes, size_t at, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<char>(value >> (8 * (count - 1 - i)));
}

}  // namespace

std::string PngDeclaring(uint32_t width, uint32_t height) {
  std::string png = SolidPng(1, 1, 0, 0, 255);
  // The signature, then IHDR: length, type, width, height, ..., CRC over type and data.
  PutBe(png, 16, width, 4);
  PutBe(png, 20, height, 4);
  // IHDR's type starts at byte 12 and takes 4 bytes, its data 13, which makes the 17 bytes summed.
  // The sum has to come after both sizes are patched, or readers reject the header for its
  // checksum.
  PutBe(png, 29, Crc32(png.data() + 12, 17), 4);
  return png;
}

std::string JpegDeclaring(uint16_t width, uint16_t height) {
  std::string jpeg = SolidJpeg(1, 1, 0, 0, 255);
  // 0xFFC0 marks a baseline frame header, what libjpeg writes by default. JPEG headers carry no
  // checksum, so patching the two sizes is enough.
  const size_t frame = jpeg.find("\xFF\xC0");
  if (frame == std::string::npos) return {};
  // Marker, length, precision, then height and width.
  PutBe(jpeg, frame + 5, height, 2);
  PutBe(jpeg, frame + 7, width, 2);
  return jpeg;
}

std::array<int, 4> RenderedPage::BoxOf(uint8_t r, uint8_t g, uint8_t b) const {
  std::array<int, 4> box = {-1, -1, -1, -1};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const uint8_t*>(&pixels[(static_cast<size_t>(y) * width + x) * 3]);
      if (std::abs(p[0] - r) > 40 || std::abs(p[1] - g) > 40 || std::abs(p[2] - b) > 40) continue;
      // The first match sets both corners; starting the minimum from -1 would keep it there.
      if (box[0] < 0) box = {x, y, x, y};
      box[0] = std::min(box[0], x);
      box[1] = std::min(box[1], y);
      box[2] = std::max(box[2], x);
      box[3] = std::max(box[3], y);
    }
  }
  return box;
}

Conversion LibreOfficeMissing(std::string* message) {
  if (RunCommand("command -v soffice >/dev/null 2>&1") == 0) return Conversion::kDone;
  if (message) *message = "LibreOffice (soffice) is not installed";
  return Conversion::kNoLibreOffice;
}

Conversion RenderFirstPage(const std::string& workbook, const ScratchDir& scratch, RenderedPage& page,
                           std::string* message) {
  if (LibreOfficeMissing(message) != Conversion::kDone) return Conversion::kNoLibreOffice;
  // soffice names the PDF after the workbook's stem, so this name has to follow it for pdftoppm to
  // find the file.
  const std::string stem = std::filesystem::path(workbook).stem().string();
  const std::string pdf = scratch.File(stem + ".pdf"), image = scratch.File(stem + "-page");
  std::string output;
  if (RunCommand("soffice -env:UserInstallation=file://" + scratch.File("lo-profile") +
                     " --headless --convert-to pdf --outdir " + Quote(scratch.Path()) + " " + Quote(workbook) +
                     " && pdftoppm -r 72 -singlefile " + Quote(pdf) + " " + Quote(image),
                 &output) != 0) {
    if (message) *message = output;
    return Conversion::kFailed;
  }
  std::ifstream in(image + ".ppm", std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> page.width >> page.height >> maxValue;
  // One whitespace byte ends a PPM header. Left unread, it would become the first channel and
  // shift every pixel by a byte.
  in.get();
  if (magic != "P6" || page.width <= 0 || page.height <= 0 || maxValue != 255) {
    if (message) *message = "no rendered page: " + output;
    return Conversion::kFailed;
  }
  page.pixels.resize(static_cast<size_t>(page.width) * page.height * 3);
  in.read(page.pixels.data(), static_cast<std::streamsize>(page.pixels.size()));
  if (in) return Conversion::kDone;
  if (message) *message = "the rendered page is cut short";
  return Conversion::kFailed;
}

std::set<std::string> RunFolderFiles() {
  std::set<std::string> names;
  const std::string folder = RunFolder();
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != ".." && name != "run.lock") names.insert(name);
    }
    closedir(dir);
  }
  return names;
}

}  // namespace cf::test
