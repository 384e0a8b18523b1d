// CPagedFile: reads and writes through the page cache against a plain file
// written the same way, gaps, growing and truncating, reopening, and the
// failures of the file underneath.
#include "foundation/paged_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <random>
#include <string>

#include "platform/win/files.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kPage = CPagedFile::kPageSize;

std::string Contents(const std::string& path) {
  std::string out;
  cf::ReadWholeFile(path, out);
  return out;
}

std::string Pattern(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

TEST(PagedFile, WritesAcrossPagesReachTheFile) {
  cf::test::ScratchDir dir;
  const std::string path = dir.File("a.bin");
  const std::string data = Pattern(20000, 1);
  {
    CPagedFile file(path.c_str(), CREATE_ALWAYS, GENERIC_READ | GENERIC_WRITE);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetError(), 0u);
    EXPECT_EQ(file.Write(data.data(), 20000), 20000);
    EXPECT_EQ(file.Seek(0, 1), 20000);
    EXPECT_EQ(file.Close(), 1);
  }
  EXPECT_EQ(Contents(path), data);

  // Seventeen pages read in order, with only sixteen cached.
  const std::string big = Pattern(17 * kPage + 123, 2);
  ASSERT_TRUE(cf::WriteFileAtomic(path, big));
  CPagedFile file(path.c_str(), OPEN_EXISTING, GENERIC_READ);
  std::string back(big.size(), '\0');
  for (size_t at = 0; at < big.size(); at += 1000) {
    const LONG n = static_cast<LONG>(std::min<size_t>(1000, big.size() - at));
    ASSERT_EQ(file.Read(back.data() + at, n), n);
  }
  EXPECT_EQ(back, big);
  // At the end: nothing read, and the error says why.
  EXPECT_EQ(file.Seek(0, 2), static_cast<LONG>(big.size()));
  char c;
  EXPECT_EQ(file.Read(&c, 1), 0);
  EXPECT_EQ(file.GetError(), CPagedFile::kErrorEndOfFile);
  // Origin 2 counts back from the end; a read is cut at the end.
  EXPECT_EQ(file.Seek(10, 2), static_cast<LONG>(big.size() - 10));
  char tail[64];
  EXPECT_EQ(file.Read(tail, 64), 10);
  EXPECT_EQ(std::string(tail, 10), big.substr(big.size() - 10));
}

TEST(PagedFile, GapsAreZeros) {
  cf::test::ScratchDir dir;
  const std::string path = dir.File("gap.bin");
  {
    CPagedFile file(path.c_str(), CREATE_ALWAYS, GENERIC_WRITE);
    EXPECT_EQ(file.Seek(10, 0), 10);
    EXPECT_EQ(file.Write("abcde", 5), 5);
  }
  EXPECT_EQ(Contents(path), std::string(10, '\0') + "abcde");

  // A slot that held a full page is reused for the last, partial page; a gap
  // inside that page must come out as zeros, not as the slot's old bytes.
  {
    CPagedFile file(path.c_str(), CREATE_ALWAYS, GENERIC_READ | GENERIC_WRITE);
    const std::string full(kPage, '\xAA');
    ASSERT_EQ(file.Write(full.data(), kPage), kPage);
    ASSERT_EQ(file.Write("\xBB", 1), 1);
    ASSERT_EQ(file.Seek(kPage + 100, 0), kPage + 100);
    ASSERT_EQ(file.Write("\xCC", 1), 1);
    // And a gap over pages that are not cached at all.
    ASSERT_EQ(file.Seek(20 * kPage + 5, 0), 20 * kPage + 5);
    ASSERT_EQ(file.Write("\xDD", 1), 1);
    ASSERT_EQ(file.Close(), 1);
  }
  std::string expected(20 * kPage + 6, '\0');
  std::memset(expected.data(), 0xAA, kPage);
  expected[kPage] = '\xBB';
  expected[kPage + 100] = '\xCC';
  expected[20 * kPage + 5] = '\xDD';
  EXPECT_TRUE(Contents(path) == expected);
}

TEST(PagedFile, ErrorsOfTheCalls) {
  cf::test::ScratchDir dir;
  const std::string path = dir.File("e.bin");
  CPagedFile file;
  char buf[16];
  EXPECT_EQ(file.Read(buf, 1), 0);
  EXPECT_EQ(file.GetError(), CPagedFile::kErrorNotOpen);
  EXPECT_EQ(file.Write("x", 1), 0);
  EXPECT_EQ(file.GetError(), CPagedFile::kErrorNotOpen);
  EXPECT_EQ(file.Seek(0, 0), 0);
  EXPECT_EQ(file.GetError(), CPagedFile::kErrorNotOpen);
  EXPECT_EQ(file.Close(), 1);  // nothing open: nothing lost

  ASSERT_EQ(file.Open(path.c_str(), CREATE_ALWAYS, GENERIC_READ | GENERIC_WRITE), 1);
  EXPECT_EQ(file.GetError(), 0u);
  EXPECT_EQ(file.Write("hello", -1), 5);  // a text without its NUL
  EXPECT_EQ(file.Seek(1, 0), 1);
  EXPECT_EQ(file.Seek(0, 3), 0);
  EXPECT_EQ(file.GetError(), CPagedFile::kErrorSeekOrigin);
  // A position below 0 or beyond 32 bits is refused and the position stays.
  struct {
    LONG offset;
    int origin;
    DWORD error;
  } refused[] = {{-2, 1, 131}, {-1, 0, 131}, {6, 2, 131}, {0x7FFFFFFF, 1, 534}, {-0x7FFFFFFF, 2, 534}};
  for (const auto& r : refused) {
    EXPECT_EQ(file.Seek(r.offset, r.origin), -1) << r.offset;
    EXPECT_EQ(file.GetError(), r.error);
    EXPECT_EQ(file.Seek(0, 1), 1);
  }
  // A write that would end past 0x7FFFFFFF is refused before any gap is filled.
  EXPECT_EQ(file.Seek(0x7FFFFFFD, 0), 0x7FFFFFFD);
  EXPECT_EQ(file.Write("abc", 3), 0);
  EXPECT_EQ(file.GetError(), 534u);
  EXPECT_EQ(file.Seek(0, 2), 5);
  EXPECT_EQ(file.Write(nullptr, 3), 0);
  EXPECT_EQ(file.GetError(), 87u);
  EXPECT_EQ(file.Read(buf, -5), 0);
  EXPECT_EQ(file.GetError(), 87u);
  EXPECT_EQ(file.Close(), 1);
  EXPECT_EQ(Contents(path), "hello");

  // Opens: existed before (183 and success), missing, exists, folders.
  EXPECT_EQ(file.Open(path.c_str(), OPEN_ALWAYS, GENERIC_READ), 1);
  EXPECT_EQ(file.GetError(), 183u);
  EXPECT_EQ(file.Seek(0, 2), 5);
  EXPECT_EQ(file.Write("x", 1), 0);  // opened for reading only
  EXPECT_EQ(file.GetError(), 5u);
  EXPECT_EQ(file.Open(dir.File("missing").c_str(), OPEN_EXISTING, GENERIC_READ), 0);
  EXPECT_EQ(file.GetError(), 2u);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Open(path.c_str(), CREATE_NEW, GENERIC_WRITE), 0);
  EXPECT_EQ(file.GetError(), 80u);
  EXPECT_EQ(file.Open(dir.File("no/such/folder").c_str(), CREATE_ALWAYS, GENERIC_WRITE), 0);
  EXPECT_EQ(file.GetError(), 3u);
  EXPECT_EQ(file.Open(dir.Path().c_str(), OPEN_EXISTING, GENERIC_READ), 0);
  EXPECT_EQ(file.GetError(), 5u);
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  EXPECT_EQ(file.Open(dir.File("fifo").c_str(), OPEN_EXISTING, GENERIC_READ), 0);  // does not block
  EXPECT_EQ(file.GetError(), 5u);
  EXPECT_EQ(file.Open(path.c_str(), 9, GENERIC_READ), 0);
  EXPECT_EQ(file.GetError(), 87u);
  EXPECT_EQ(file.Open(nullptr, OPEN_EXISTING, GENERIC_READ), 0);
  EXPECT_EQ(file.GetError(), 87u);
  EXPECT_EQ(Contents(path), "hello");

  // A file beyond 32 bits of size is refused.
  const std::string huge = dir.File("huge.bin");
  int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t{1} << 31), 0);
  close(fd);
  EXPECT_EQ(file.Open(huge.c_str(), OPEN_EXISTING, GENERIC_READ), 0);
  EXPECT_EQ(file.GetError(), 534u);
}

TEST(PagedFile, OpenOnAnOpenFileKeepsItsDirtyPages) {
  cf::test::ScratchDir dir;
  CPagedFile file(dir.File("first").c_str(), CREATE_ALWAYS, GENERIC_WRITE);
  ASSERT_EQ(file.Write("first data", -1), 10);
  ASSERT_EQ(file.Open(dir.File("second").c_str(), CREATE_ALWAYS, GENERIC_WRITE), 1);
  EXPECT_EQ(Contents(dir.File("first")), "first data");
  ASSERT_EQ(file.Write("second", -1), 6);
  // Reopening the same file keeps what was written and starts at 0.
  ASSERT_EQ(file.Open(dir.File("second").c_str(), OPEN_ALWAYS, GENERIC_READ | GENERIC_WRITE), 1);
  EXPECT_EQ(file.Seek(0, 1), 0);
  EXPECT_EQ(file.Seek(0, 2), 6);
  // CREATE_ALWAYS truncates.
  ASSERT_EQ(file.Open(dir.File("second").c_str(), CREATE_ALWAYS, GENERIC_READ | GENERIC_WRITE), 1);
  EXPECT_EQ(file.GetError(), 183u);
  EXPECT_EQ(file.Seek(0, 2), 0);
  ASSERT_EQ(file.Close(), 1);
  EXPECT_EQ(Contents(dir.File("second")), "");
}

TEST(PagedFile, ShortReadsAtBringInFail) {
  cf::test::ScratchDir dir;
  const std::string path = dir.File("s.bin");
  ASSERT_TRUE(cf::WriteFileAtomic(path, Pattern(5 * kPage, 3)));
  {
    CPagedFile file(path.c_str(), OPEN_EXISTING, GENERIC_READ);
    // The file shrinks behind the cache's back: the page is not there whole.
    ASSERT_EQ(truncate(path.c_str(), 100), 0);
    char buf[100];
    EXPECT_EQ(file.Seek(3 * kPage, 0), 3 * kPage);
    EXPECT_EQ(file.Read(buf, 100), 0);
    EXPECT_EQ(file.GetError(), CPagedFile::kErrorReadPage);
  }
  // A write-only file cannot bring in the existing page a write falls into.
  ASSERT_TRUE(cf::WriteFileAtomic(path, Pattern(3 * kPage, 4)));
  CPagedFile file(path.c_str(), OPEN_EXISTING, GENERIC_WRITE);
  EXPECT_EQ(file.Seek(kPage + 10, 0), kPage + 10);
  EXPECT_EQ(file.Write("x", 1), 0);
  EXPECT_EQ(file.GetError(), CPagedFile::kErrorWritePage);
  EXPECT_EQ(file.Close(), 1);
  EXPECT_TRUE(Contents(path) == Pattern(3 * kPage, 4));
}

// Write-backs that fail (a file size limit) are reported: the write gives
// the count it moved, the close its failure.
TEST(PagedFile, FailedWriteBacksAreReported) {
  cf::test::ScratchDir dir;
  const std::string path = dir.File("limit.bin");
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  limited.rlim_cur = 2 * kPage;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

  LONG written = -1, more = -1;
  BOOL closed = -1;
  DWORD writeError = 0, closeError = 0;
  {
    CPagedFile file(path.c_str(), CREATE_ALWAYS, GENERIC_READ | GENERIC_WRITE);
    const std::string data = Pattern(5 * kPage, 5);
    // Page 2 goes back when page 3 needs its slot, and cannot be written.
    written = file.Write(data.data(), static_cast<LONG>(data.size()));
    writeError = file.GetError();
    file.Seek(0, 0);
    more = file.Write("abc", 3);
    closed = file.Close();
    closeError = file.GetError();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);

  EXPECT_EQ(written, 3 * kPage);
  EXPECT_EQ(writeError, CPagedFile::kErrorWritePage);
  EXPECT_EQ(more, 3);
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(closeError, CPagedFile::kErrorWritePage);
  EXPECT_TRUE(Contents(path).substr(0, 3) == "abc");
}

// Random reads, writes, seeks, gaps, reopens and truncations, done to the
// paged file and to a plain file alike: every result and the final bytes agree.
TEST(PagedFile, RandomOperationsMatchAPlainFile) {
  cf::test::ScratchDir dir;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string pagedPath = dir.File("paged" + std::to_string(seed));
    const std::string plainPath = dir.File("plain" + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    CPagedFile paged(pagedPath.c_str(), CREATE_ALWAYS, GENERIC_READ | GENERIC_WRITE);
    int plain = open(plainPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(plain, 0);
    int64_t position = 0;
    auto plainSize = [&] {
      struct stat st;
      fstat(plain, &st);
      return static_cast<int64_t>(st.st_size);
    };
    const int limit = 40 * kPage;  // well past the sixteen cached pages
    for (int step = 0; step < 600; ++step) {
      const int op = pick(0, 99);
      if (op < 40) {  // write, sometimes past the end
        const int64_t size = plainSize();
        const int64_t at = pick(0, 9) < 2 ? std::min<int64_t>(size + pick(0, 3 * kPage), limit) : pick(0, static_cast<int>(std::min<int64_t>(size, limit)));
        const int count = pick(0, 9) < 7 ? pick(0, 300) : pick(0, 3 * kPage);
        const std::string data = Pattern(count, rng());
        ASSERT_EQ(paged.Seek(static_cast<LONG>(at), 0), at);
        ASSERT_EQ(paged.Write(data.data(), count), count);
        if (at > size && count == 0) {
          // Writing nothing past the end still makes the gap part of the file.
          ASSERT_EQ(ftruncate(plain, at), 0);
        }
        ASSERT_EQ(pwrite(plain, data.data(), count, at), count);
        position = at + count;
      } else if (op < 80) {  // read
        const int64_t size = plainSize();
        const int64_t at = pick(0, static_cast<int>(size + 100));
        const int count = pick(0, 9) < 7 ? pick(0, 300) : pick(0, 3 * kPage);
        std::string want(count, '\0'), got(count, '\0');
        const ssize_t n = pread(plain, want.data(), count, at);
        ASSERT_EQ(paged.Seek(static_cast<LONG>(at), 0), at);
        const LONG r = paged.Read(got.data(), count);
        if (at >= size) {
          ASSERT_EQ(r, 0);
          ASSERT_EQ(paged.GetError(), CPagedFile::kErrorEndOfFile);
          position = at;
        } else {
          ASSERT_EQ(r, n);
          ASSERT_TRUE(got.substr(0, r) == want.substr(0, n));
          position = at + r;
        }
      } else if (op < 90) {  // relative and end-relative seeks, some refused
        const int origin = pick(1, 2);
        const LONG offset = pick(-3 * kPage, 3 * kPage);
        const int64_t size = plainSize();
        const int64_t target = origin == 1 ? position + offset : size - offset;
        const LONG r = paged.Seek(offset, origin);
        if (target < 0) {
          ASSERT_EQ(r, -1);
          ASSERT_EQ(paged.Seek(0, 1), position);
        } else {
          ASSERT_EQ(r, target);
          position = target;
        }
      } else if (op < 96) {  // reopen
        ASSERT_EQ(paged.Open(pagedPath.c_str(), OPEN_ALWAYS, GENERIC_READ | GENERIC_WRITE), 1);
        ASSERT_EQ(paged.GetError(), 183u);
        ASSERT_EQ(paged.Seek(0, 2), plainSize());
        position = plainSize();
      } else {  // truncate by creating anew
        ASSERT_EQ(paged.Open(pagedPath.c_str(), CREATE_ALWAYS, GENERIC_READ | GENERIC_WRITE), 1);
        ASSERT_EQ(ftruncate(plain, 0), 0);
        position = 0;
      }
    }
    ASSERT_EQ(paged.Close(), 1);
    close(plain);
    EXPECT_TRUE(Contents(pagedPath) == Contents(plainPath));
  }
}

}  // namespace
