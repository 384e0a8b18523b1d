// What the plain-timer benchmarks share: a stopwatch, the peak and resident
// memory of the process, the heap in use, measurements run in a process of
// their own, the benchmark workbooks made on demand and opened, and the
// inflate + deflate floor of an open and save.
#pragma once

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <minizip/unzip.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "foundation/package.h"
#include "model/workbook/book.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace cf::bench {

// ---------------------------------------------------------------- arguments

// An option of a benchmark's command line: "--name N" (a whole number from
// `min`) when `number` is set, else the flag "--name".
struct Option {
  const char* name;
  long* number = nullptr;
  long min = 1;
  bool* flag = nullptr;
};

// Why a workbook named on the command line cannot be measured, or empty.
inline std::string WorkbookProblem(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? "no such file" : "the file cannot be read";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  char head[4] = {};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(head, sizeof head) || std::memcmp(head, "PK\x03\x04", 4) != 0) return "not a zip package";
  return {};
}

// Reads the options, then at most `maxPaths` workbook paths. Anything else
// (an unknown option, a number that is none, a path that is no workbook
// file, one path too many) prints the reason and the usage: false, and the
// benchmark ends with status 2.
inline bool ParseArgs(int argc, char** argv, const char* usage, std::initializer_list<Option> options,
                      size_t maxPaths, std::vector<std::string>& paths) {
  const auto refuse = [usage](const std::string& why) {
    std::fprintf(stderr, "%s\nusage: %s\n", why.c_str(), usage);
    return false;
  };
  int at = 1;
  for (; at < argc && argv[at][0] == '-' && argv[at][1] != '\0'; ++at) {
    const Option* found = nullptr;
    for (const Option& o : options) {
      if (std::strcmp(argv[at], o.name) == 0) found = &o;
    }
    if (!found) return refuse(std::string("unknown option ") + argv[at]);
    if (found->flag) {
      *found->flag = true;
      continue;
    }
    if (at + 1 >= argc) return refuse(std::string(found->name) + " needs a number");
    char* end = nullptr;
    const char* text = argv[++at];
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < found->min)
      return refuse(std::string(found->name) + " " + text + ": no whole number of at least " +
                    std::to_string(found->min));
    *found->number = value;
  }
  paths.assign(argv + at, argv + argc);
  if (paths.size() > maxPaths) return refuse("too many arguments: " + paths[maxPaths]);
  for (const std::string& path : paths) {
    const std::string problem = WorkbookProblem(path);
    if (!problem.empty()) return refuse("cannot open " + path + ": " + problem);
  }
  return true;
}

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

// Bytes the heap hands out now (small blocks and mapped ones).
inline size_t HeapBytes() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Runs `measure(result)` in a child process, so that its peak memory is its
// own (the parent stays small); `result` (trivially copyable) comes back
// through a shared mapping. False when it could not run or failed.
template <class Result, class Measure>
bool InChild(Result& result, Measure measure) {
  void* shared = mmap(nullptr, sizeof(Result), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return false;
  auto* slot = new (shared) Result(result);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    const bool ok = measure(*slot);
    std::fflush(stdout);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  const bool ok = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (ok) result = *slot;
  munmap(shared, sizeof(Result));
  return ok;
}

// A new workbook of the model, its package streaming worksheets as the
// engine's do, with one sheet added: that sheet, or null when it could not
// be made.
inline CXlsxSheetData* NewBookSheet(CXlsxZip& zip, CXlsxBookData& book) {
  zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
  if (!zip.CreateNew() || !book.Load(zip) || !book.AddSheet(std::nullopt, -1, std::nullopt)) return nullptr;
  return book.GetSheet(0);
}

// The benchmark workbook of `rows` data rows x 10 columns at `path`, made
// with ../shared/bench/make-workbook.py when it is not there yet. False
// when it cannot be made (the reason is printed).
inline bool MakeBenchWorkbook(const std::string& path, long rows) {
  if (FileExists(path)) return true;
  const std::string cmd = std::string("/usr/bin/python3 ") + CELLFORGE_SHARED_DIR + "/bench/make-workbook.py --rows " +
                          std::to_string(rows) + " " + path;
  if (std::system(cmd.c_str()) == 0) return true;
  std::fprintf(stderr, "cannot make %s\n", path.c_str());
  return false;
}

// The one-page report template of make-workbook.py --template at `path`,
// made when it is not there yet. False when it cannot be made (the reason
// is printed).
inline bool MakeTemplateWorkbook(const std::string& path) {
  if (FileExists(path)) return true;
  const std::string cmd =
      std::string("/usr/bin/python3 ") + CELLFORGE_SHARED_DIR + "/bench/make-workbook.py --template " + path;
  if (std::system(cmd.c_str()) == 0) return true;
  std::fprintf(stderr, "cannot make %s\n", path.c_str());
  return false;
}

// The command line of a benchmark that runs a job on the report template:
// one count option (`count` keeps its default when not given, and is held
// to `most`) and the template, made as bench-template.xlsx when none is
// named. False when the arguments are refused (status 2) or the template
// cannot be made.
inline bool TemplateArgs(int argc, char** argv, const char* usage, const char* option, long most, long& count,
                         std::string& templ, int& status) {
  std::vector<std::string> named;
  status = 2;
  if (!ParseArgs(argc, argv, usage, {{option, &count}}, 1, named)) return false;
  count = std::min(count, most);
  templ = named.empty() ? std::string("bench-template.xlsx") : named[0];
  status = 1;
  return !named.empty() || MakeTemplateWorkbook(templ);
}

// Opens the workbook as the component opens a template: parts streamed, only
// the parts written again saved anew. False (the reason printed) when it
// cannot be opened.
inline bool OpenWorkbook(CXlsxZip& zip, const std::string& path) {
  zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
  if (zip.Open(U16(path))) return true;
  std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), zip.LastErrorText());
  return false;
}

// Saves the book into the package and the package under `path` + `suffix`,
// which is removed again: the seconds it took and the peak so far.
inline bool SaveAndDiscard(CXlsxBookData& book, CXlsxZip& zip, const std::string& path, const char* suffix,
                           double& seconds, long& peakMiB) {
  const auto start = std::chrono::steady_clock::now();
  const std::string out = path + suffix;
  const bool saved = book.Save() && zip.Save(U16(out));
  seconds = Seconds(start);
  peakMiB = PeakMiB();
  RemoveFile(out);
  return saved;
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

// The workbook of `rows` data rows to measure: `named` when given (not made),
// else bench-data.xlsx (100k rows) or bench-data-N.xlsx in the current
// folder, made when missing; then the floor of its open and save, printed.
// Empty when it cannot be made.
inline std::string WorkbookAndFloor(long rows, const char* named, double& floor) {
  const std::string path =
      named ? named : (rows == 100000 ? "bench-data.xlsx" : "bench-data-" + std::to_string(rows) + ".xlsx");
  if (!named && !MakeBenchWorkbook(path, rows)) return {};
  size_t bytes = 0;
  floor = InflateDeflateFloor(path, bytes);
  std::printf("%s: floor (inflate + deflate level 1) %.3f s for %.1f MB of parts\n", path.c_str(), floor, bytes / 1e6);
  return path;
}

// ---------------------------------------------------------------- processes

// One program run as a process of its own.
struct Process {
  double seconds = 0;
  long peakMiB = 0;
  bool ok = false;
};

// Runs a program as a process of its own: wall time from start to exit, and
// its peak resident size. With `quiet`, what it prints goes to /dev/null.
inline Process RunProcess(const std::vector<std::string>& args, bool quiet = false) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Process p;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return p;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return p;
  p.seconds = Seconds(start);
  p.peakMiB = usage.ru_maxrss / 1024;
  p.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return p;
}

// The best and the median of `runs` runs.
inline bool Measure(const std::vector<std::string>& args, int runs, Process& best, double& median) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const Process p = RunProcess(args);
    if (!p.ok) return false;
    if (times.empty() || p.seconds < best.seconds) best = p;
    times.push_back(p.seconds);
  }
  std::sort(times.begin(), times.end());
  median = times[times.size() / 2];
  return true;
}

// The example's report template (examples/make_template.py) at `path`,
// made when it is not there yet. The path goes to the script as an argument
// of its own, never through a shell.
inline bool MakeExampleTemplate(const std::string& path) {
  if (cf::FileExists(path)) return true;
  if (RunProcess({"/usr/bin/python3", std::string(CELLFORGE_BENCH_DIR) + "/../examples/make_template.py", path}).ok)
    return true;
  std::fprintf(stderr, "cannot make %s\n", path.c_str());
  return false;
}

// The command line of a benchmark over the example's report template: the
// options, then at most the template, made as bench-example-template.xlsx
// when none is named. False when the arguments are refused (status 2) or the
// template cannot be made (status 1).
inline bool ExampleArgs(int argc, char** argv, const char* usage, std::initializer_list<Option> options,
                        std::string& templ, int& status) {
  std::vector<std::string> named;
  status = 2;
  if (!ParseArgs(argc, argv, usage, options, 1, named)) return false;
  templ = named.empty() ? std::string("bench-example-template.xlsx") : named[0];
  status = 1;
  return !named.empty() || MakeExampleTemplate(templ);
}

}  // namespace cf::bench
