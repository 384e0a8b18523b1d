// What the plain-timer benchmarks share: a stopwatch, the peak memory of the
// process, and the benchmark workbook made on demand and opened.
#pragma once

#include <minizip/unzip.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/package.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace cf::bench {

// Seconds since `since`.
inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The largest resident size the process has had so far, in MiB.
inline long PeakMiB() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss / 1024;
}

// The resident size of the process now, in MiB.
inline long CurrentMiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

// The workbook to measure: the one named on the command line, else
// `fallback` in the current folder, made with ../shared/bench/make-workbook.py
// (100k rows x 10 columns) when it is not there yet. Empty when it cannot be
// made (the reason is printed).
inline std::string BenchWorkbook(int argc, char** argv, const char* fallback) {
  std::string path = argc > 1 ? argv[1] : fallback;
  if (argc <= 1 && !FileExists(path)) {
    const std::string cmd = std::string("/usr/bin/python3 ") + CELLFORGE_SHARED_DIR + "/bench/make-workbook.py " + path;
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "cannot make %s\n", path.c_str());
      return {};
    }
  }
  return path;
}

// Opens the workbook as the component opens a template: parts streamed, only
// the parts written again saved anew. False (the reason printed) when it
// cannot be opened.
inline bool OpenWorkbook(CXlsxZip& zip, const std::string& path) {
  zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
  if (zip.Open(U16(path))) return true;
  std::fprintf(stderr, "open failed\n");
  return false;
}

// The floor of an open and save: every entry inflated, then deflated again
// at level 1. Seconds; `bytes` takes the size of the parts.
inline double InflateDeflateFloor(const std::string& path, size_t& bytes) {
  const auto start = std::chrono::steady_clock::now();
  unzFile zip = unzOpen64(path.c_str());
  if (!zip) return -1;
  bytes = 0;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    std::string data(info.uncompressed_size, '\0');
    unzOpenCurrentFile(zip);
    if (!data.empty()) unzReadCurrentFile(zip, data.data(), static_cast<unsigned>(data.size()));
    unzCloseCurrentFile(zip);
    bytes += data.size();
    uLongf outSize = compressBound(data.size());
    std::vector<Bytef> out(outSize);
    compress2(out.data(), &outSize, reinterpret_cast<const Bytef*>(data.data()), data.size(), 1);
  }
  unzClose(zip);
  return Seconds(start);
}

}  // namespace cf::bench
