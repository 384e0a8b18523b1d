// Temporary file, temporary name and byte buffer tests: what reaches the
// disk, where and with which rights, failures that must be reported, the
// clean-up, and buffer contents.
#include "foundation/temp_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "platform/win/files.h"
#include "platform/win/text.h"
#include "tests/support/test_support.h"

namespace {

// The period of 251 does not divide the 16384-byte buffer, so the second buffer starts with 69
// rather than 0. A buffer written twice, dropped or swapped therefore changes the contents.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

// A failed read is recorded without stopping the test, so the comparison that follows still runs.
std::string Contents(const std::string& path) {
  std::string s;
  EXPECT_TRUE(cf::ReadWholeFile(path, s)) << path;
  return s;
}

// Gives -1 for a path that cannot be examined, which keeps a missing file apart from an empty one.
off_t SizeOnDisk(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Points $TMPDIR at a scratch folder for one test (with no
// $XDG_RUNTIME_DIR, which would come first) and puts both back after.
class TempDirTest : public ::testing::Test {
 protected:
  std::string PrivateFolder() const { return m_scratch.Path() + "/cellforge-" + std::to_string(getuid()); }
  // The folder of a temporary file: this process's run folder in the private folder.
  void ExpectInRunFolder(const std::string& path) const {
    const std::filesystem::path p(path);
    EXPECT_EQ(p.parent_path().parent_path().string(), PrivateFolder()) << path;
    EXPECT_TRUE(std::regex_match(p.parent_path().filename().string(), std::regex("run-[0-9A-Za-z]{6}"))) << path;
    EXPECT_EQ(p.parent_path().string(), cf::RunFolder());
  }

  // Must stay declared before m_tmp, whose initialiser reads its path. Destruction runs the other
  // way round, so the environment is restored before the scratch folder object goes.
  cf::test::ScratchDir m_scratch;
  cf::test::ScopedEnv m_tmp{"TMPDIR", m_scratch.Path().c_str()};
  cf::test::ScopedEnv m_runtime{"XDG_RUNTIME_DIR", nullptr};
};

// ========================================================== CXlsTemporaryFile

TEST_F(TempDirTest, BufferedWritesReachTheFileWhole) {
  const std::string data = Pattern(40000);
  CXlsTemporaryFile f;
  ASSERT_EQ(f.Create(0), 1);
  EXPECT_TRUE(f.IsOpen());
  ASSERT_EQ(f.WriteBuffered(data.data(), data.size()), 1);
  // Two full buffers went out; the last 7232 bytes wait for Close.
  EXPECT_EQ(SizeOnDisk(f.GetName()), 32768);
  // Close writes out the waiting tail, and the name stays usable afterwards for reading the file
  // back.
  ASSERT_EQ(f.Close(), 1);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(Contents(f.GetName()), data);

  // The same bytes in uneven pieces.
  CXlsTemporaryFile g;
  ASSERT_EQ(g.Create(0), 1);
  // The sizes probe the edges of the 16384-byte buffer: 1 + 7 + 16375 leaves one byte free, the
  // next 1 fills it exactly, 16384 is a whole buffer in one call, and 3000 + 4232 is the tail.
  const size_t pieces[] = {1, 7, 16375, 1, 16384, 3000, 4232};
  size_t at = 0;
  for (size_t n : pieces) {
    ASSERT_EQ(g.WriteBuffered(data.data() + at, n), 1);
    at += n;
  }
  ASSERT_EQ(at, data.size());
  ASSERT_EQ(g.Close(), 1);
  EXPECT_EQ(Contents(g.GetName()), data);
}

TEST_F(TempDirTest, FilesArePrivateAndNamedLikeTemporaryNames) {
  CXlsTemporaryFile f;
  ASSERT_EQ(f.Create(0), 1);
  const std::string name = f.GetName();
  const size_t slash = name.rfind('/');
  ASSERT_NE(slash, std::string::npos);
  ExpectInRunFolder(name);
  EXPECT_TRUE(std::regex_match(name.substr(slash + 1), std::regex("KVT[0-9A-Za-z]{6}\\.tmp"))) << name;
  struct stat st;
  // Uses lstat so that a symlink would show up as a link instead of being followed to a regular
  // file.
  ASSERT_EQ(lstat(name.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // The mask 07777 takes in the setuid, setgid and sticky bits too, so the mode must be 0600 with
  // nothing added.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, getuid());
  ASSERT_EQ(lstat(PrivateFolder().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // The descriptor is not handed to child processes.
  std::string fds;
  // The file must still be open here, or the check would prove nothing. The child lists its own
  // descriptors, and an inherited one would show the file's name as its link target.
  cf::test::RunCommand("ls -l /proc/self/fd/", &fds);
  EXPECT_EQ(fds.find(name), std::string::npos) << fds;
}

TEST_F(TempDirTest, UnsafeFolderIsRefused) {
  const std::string folder = PrivateFolder();
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  // The mode given to mkdir is cut down by the umask, so chmod is needed to really open the folder
  // to others.
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);  // open to others
  CXlsTemporaryFile f;
  EXPECT_EQ(f.Create(0), 0);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(f.GetName().empty());
  EXPECT_TRUE(f.HasFailed());
  // Since rmdir removes only empty folders, this also shows that the refused Create left nothing
  // inside.
  ASSERT_EQ(rmdir(folder.c_str()), 0);
  // A symlink in its place, even to a private folder, is refused too.
  const std::string target = m_scratch.File("elsewhere");
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  ASSERT_EQ(symlink(target.c_str(), folder.c_str()), 0);
  // The name-only mode goes through the same folder check as the mode that keeps the file open.
  EXPECT_EQ(f.Create(1), 0);
  EXPECT_TRUE(f.GetName().empty());
}

TEST_F(TempDirTest, NameOnlyLeavesAnEmptyFileUntilDestroyed) {
  std::string name;
  {
    CXlsTemporaryFile f;
    ASSERT_EQ(f.Create(1), 1);
    // Copied out because the file and the object that knows its name both end with this block.
    name = f.GetName();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(SizeOnDisk(name), 0);
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(f.WriteBuffered("x", 1), 0);  // not open
    EXPECT_EQ(f.Close(), 0);                // that write failed
  }
  EXPECT_FALSE(cf::FileExists(name));
}

TEST_F(TempDirTest, OwnershipDeletesTheFile) {
  std::string name;
  {
    CXlsTemporaryFile f;
    ASSERT_EQ(f.Create(0), 1);
    ASSERT_EQ(f.WriteString("abc"), 1);
    ASSERT_EQ(f.Close(), 1);
    name = f.GetName();
    EXPECT_EQ(Contents(name), "abc");
  }
  EXPECT_FALSE(cf::FileExists(name)) << "destroying after Close deletes";

  CXlsTemporaryFile f;
  ASSERT_EQ(f.Create(0), 1);
  const std::string first = f.GetName();
  // The first file is still open at this point; Create lets go of it and deletes it before f takes
  // on the new one.
  ASSERT_EQ(f.Create(0), 1);
  EXPECT_FALSE(cf::FileExists(first)) << "a second Create deletes the first file";
  const std::string second = f.GetName();
  EXPECT_NE(first, second);
  f.Clear();
  EXPECT_FALSE(cf::FileExists(second));
  EXPECT_TRUE(f.GetName().empty());
  EXPECT_FALSE(f.IsOpen());
}

TEST_F(TempDirTest, DirectWritesKeepTheOrderOfBufferedOnes) {
  CXlsTemporaryFile f;
  ASSERT_EQ(f.Create(0), 1);
  ASSERT_EQ(f.WriteBuffered("ab", 2), 1);
  // "ab" is still waiting in the buffer here. A direct write has to send it out first, or "cd"
  // would reach the file ahead of it. Without a length, the text is taken up to its NUL.
  ASSERT_EQ(f.WriteDirect("cd"), 1);
  ASSERT_EQ(f.WriteString("ef"), 1);
  ASSERT_EQ(f.WriteDirect("gh", 2), 1);
  // Writing zero bytes from a valid pointer is a success, not a failure that would stick.
  ASSERT_EQ(f.WriteBuffered("", 0), 1);
  ASSERT_EQ(f.Close(), 1);
  EXPECT_EQ(Contents(f.GetName()), "abcdefgh");
  EXPECT_EQ(f.Close(), 1) << "closing twice is harmless";
}

TEST_F(TempDirTest, CreateWithBytesWritesAndCloses) {
  // 70000 bytes are four full buffers of 16384 plus 4464, so the call has to handle whole buffers
  // and a tail.
  const std::string data = Pattern(70000);
  CXlsTemporaryFile f;
  ASSERT_EQ(f.CreateWithBytes(data.data(), data.size()), 1);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(Contents(f.GetName()), data);
  // Kept before the failing call, which clears the name inside f.
  const std::string name = f.GetName();
  // A failed one leaves no file behind, not even the earlier one.
  EXPECT_EQ(f.CreateWithBytes(nullptr, 3), 0);
  EXPECT_TRUE(f.GetName().empty());
  EXPECT_FALSE(cf::FileExists(name));
  EXPECT_TRUE(f.HasFailed());
}

TEST_F(TempDirTest, BadWritesAreReportedAndStick) {
  CXlsTemporaryFile f;
  EXPECT_EQ(f.WriteBuffered("x", 1), 0);
  EXPECT_EQ(f.WriteDirect("x", 1), 0);
  EXPECT_TRUE(f.HasFailed());
  ASSERT_EQ(f.Create(0), 1);
  EXPECT_FALSE(f.HasFailed()) << "a new file starts clean";
  EXPECT_EQ(f.WriteString(nullptr), 0);
  EXPECT_TRUE(f.HasFailed());
  EXPECT_EQ(f.WriteBuffered("more", 4), 0) << "nothing is written after a failure";
  EXPECT_EQ(f.WriteBuffered(nullptr, 0), 0);
  // No bytes are pending, yet Close still returns 0, because it reports any earlier failure on
  // this file. A caller may therefore check Close alone.
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(Contents(f.GetName()), "");
}

TEST_F(TempDirTest, WriteFailureOnDiskIsReported) {
  // A file size limit makes the kernel write part of a buffer and then refuse
  // the rest, as a full disk does.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  // By default SIGXFSZ ends the process. With the signal ignored, the write returns an error that
  // the class can report.
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old), 0);
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  CXlsTemporaryFile f;
  ASSERT_EQ(f.Create(0), 1);
  struct rlimit limited = saved;
  // Only the soft limit is lowered; an ordinary process could not raise the hard limit again
  // afterwards.
  limited.rlim_cur = 20000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::string data = Pattern(40000);
  // Both results are kept and checked after the limit and the signal action are back, so a failing
  // check cannot write its report under the limit.
  const int buffered = f.WriteBuffered(data.data(), data.size());
  const int closed = f.Close();
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(buffered, 0);
  EXPECT_TRUE(f.HasFailed());
  EXPECT_EQ(closed, 0);
  // The first buffer of 16384 bytes goes out whole and 3616 bytes of the second are accepted
  // before the kernel refuses, which gives 20000.
  EXPECT_EQ(SizeOnDisk(f.GetName()), 20000) << "partial writes were carried on to the limit";

  CXlsTemporaryFile g;
  // Created before the limit is set, so that the direct write is the one step that can run into
  // it.
  ASSERT_EQ(g.Create(0), 1);
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old), 0);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const int direct = g.WriteDirect(data.data(), data.size());
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(direct, 0);
  EXPECT_EQ(g.Close(), 0);
}

// ================================================================= CByteBuffer

TEST(ByteBuffer, EmptyBufferGivesAnEmptyString) {
  CByteBuffer b;
  ASSERT_NE(b.GetData(), nullptr);
  EXPECT_STREQ(b.GetData(), "");
  EXPECT_EQ(b.GetSize(), 0);
  // Reading the empty buffer as wide text needs a full two-byte zero, not just the single NUL that
  // narrow text needs.
  EXPECT_EQ(b.GetWideText()[0], u'\0');
}

TEST(ByteBuffer, PartNameFromWide) {
  CByteBuffer b;
  EXPECT_EQ(b.SetFromWide(u"xl/worksheets/sheet1.xml"), 24);
  EXPECT_EQ(b.GetSize(), 24);
  // Compares 25 bytes, one more than the size, to include the terminator that GetSize leaves out.
  EXPECT_EQ(std::memcmp(b.GetData(), "xl/worksheets/sheet1.xml", 25), 0);
  CByteBuffer c(u"xl/styles.xml");
  EXPECT_STREQ(c.GetData(), "xl/styles.xml");
  // A name outside ASCII takes the ANSI code page form.
  std::string expected;
  // The expected bytes come from the same conversion the platform layer offers, so the test does
  // not depend on how the code page maps these two characters.
  ASSERT_TRUE(cf::WideToAnsi(u"xl/\u6A19\u6E96.xml", expected));
  EXPECT_EQ(b.SetFromWide(u"xl/\u6A19\u6E96.xml"), static_cast<int>(expected.size()));
  EXPECT_EQ(b.View(), expected);
  EXPECT_EQ(b.GetData()[b.GetSize()], '\0');
  EXPECT_EQ(b.SetFromWide(u""), 0);
  EXPECT_STREQ(b.GetData(), "");
}

TEST(ByteBuffer, FailedConversionLeavesNoStaleName) {
  const std::u16string bad[] = {
      std::u16string(u"sheet") + char16_t(0xD800) + u".xml",  // lone surrogate
      std::u16string(1, char16_t(0xDC00)),
  };
  for (const std::u16string& text : bad) {
    // Starts with a valid name, so a failed conversion that left the buffer alone would be seen as
    // the old name.
    CByteBuffer b("xl/old.xml");
    EXPECT_EQ(b.SetFromWide(text.c_str()), -1);
    EXPECT_EQ(b.GetSize(), 0);
    EXPECT_STREQ(b.GetData(), "");
  }
  CByteBuffer b("xl/old.xml");
  EXPECT_EQ(b.SetFromWide(static_cast<const char16_t*>(nullptr)), -1);
  EXPECT_EQ(b.GetSize(), 0);
}

TEST(ByteBuffer, TextSettersStoreATerminator) {
  CByteBuffer b;
  EXPECT_EQ(b.SetText("abcdef", 3), 3);
  EXPECT_EQ(b.GetSize(), 3);
  EXPECT_STREQ(b.GetData(), "abc");
  EXPECT_EQ(b.SetText("hello"), 5);
  EXPECT_STREQ(b.GetData(), "hello");
  // The result counts characters while GetSize counts bytes: three characters are 6 bytes.
  EXPECT_EQ(b.SetWideText(u"ab\u6A19"), 3);
  EXPECT_EQ(b.GetSize(), 6);
  EXPECT_EQ(std::u16string(b.GetWideText()), u"ab\u6A19");
  EXPECT_EQ(b.SetWideText(u"xyz", 1), 1);
  EXPECT_EQ(std::u16string(b.GetWideText()), u"x");
  EXPECT_EQ(b.SetBytes("a\0b", 3), 3);
  // Compared through View with an explicit length, since a C string comparison would stop at the
  // NUL after 'a'.
  EXPECT_EQ(b.View(), std::string_view("a\0b", 3));
  // Bad input empties the buffer.
  EXPECT_EQ(b.SetText(nullptr), -1);
  EXPECT_EQ(b.GetSize(), 0);
  // Refilled before each bad call, so that the emptiness checked afterwards comes from that call
  // and not from the one before.
  b.SetText("keep");
  EXPECT_EQ(b.SetBytes("x", -2), -1);
  EXPECT_EQ(b.GetSize(), 0);
  b.SetText("keep");
  EXPECT_EQ(b.SetWideText(u"x", -5), -1);
  EXPECT_EQ(b.GetSize(), 0);
}

TEST(ByteBuffer, SettingFromItsOwnBytesWorks) {
  CByteBuffer b("xl/worksheets/sheet1.xml");
  // The source lies inside the buffer's own storage, so it must not be freed or overwritten before
  // the copy is done. Skipping "xl/" leaves 24 - 3 = 21 bytes.
  EXPECT_EQ(b.SetText(b.GetData() + 3), 21);
  EXPECT_STREQ(b.GetData(), "worksheets/sheet1.xml");
}

TEST(ByteBuffer, ResizeKeepsOrZeroesContents) {
  CByteBuffer b("abcdef");
  char* p = b.Resize(10);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(b.GetSize(), 10);
  // Growing without the second argument keeps the old bytes and fills the added ones with zeros.
  EXPECT_EQ(b.View(), std::string_view("abcdef\0\0\0\0", 10));
  b.Resize(3);
  EXPECT_EQ(b.View(), "abc");
  EXPECT_EQ(b.GetData()[3], '\0');
  // With 1 as the second argument the old contents are zeroed as well, even though the size stays
  // at 3.
  b.Resize(3, 1);
  EXPECT_EQ(b.View(), std::string_view("\0\0\0", 3));
  b.SetText("xyz");
  b.Resize(5, 1);
  EXPECT_EQ(b.View(), std::string_view("\0\0\0\0\0", 5));
  EXPECT_EQ(b.Resize(-1), nullptr);
  EXPECT_EQ(b.GetSize(), 5) << "a negative size changes nothing";
  // Zero and negative sizes both return null, but zero really empties the buffer. Null alone
  // therefore does not tell a caller that the call was refused.
  EXPECT_EQ(b.Resize(0), nullptr);
  EXPECT_EQ(b.GetSize(), 0);
  EXPECT_STREQ(b.GetData(), "");
}

TEST(ByteBuffer, CopiesAndMovesOwnTheirBytes) {
  CByteBuffer a("part.xml");
  CByteBuffer b(a);
  // Changing the source after the copy would show through in b if the two shared their bytes.
  a.SetText("other");
  EXPECT_STREQ(b.GetData(), "part.xml");
  CByteBuffer c;
  c = b;
  EXPECT_STREQ(c.GetData(), "part.xml");
  CByteBuffer d(std::move(c));
  EXPECT_STREQ(d.GetData(), "part.xml");
  // The tests rely on a moved-from buffer staying usable: it is empty and still gives "" instead
  // of null.
  EXPECT_EQ(c.GetSize(), 0);
  EXPECT_STREQ(c.GetData(), "");
  CByteBuffer e;
  e = std::move(d);
  EXPECT_STREQ(e.GetData(), "part.xml");
  CByteBuffer empty;
  // Copying from an empty buffer must drop the old bytes rather than be skipped as nothing to do.
  e = empty;
  EXPECT_EQ(e.GetSize(), 0);
}

// ============================================================ Temporary names

TEST_F(TempDirTest, MakeTempFileNameCreatesPrivateFilesInTheRunFolder) {
  const std::string first = MakeTempFileName();
  const std::string second = MakeTempFileName();
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  ExpectInRunFolder(first);
  ExpectInRunFolder(second);
  const std::filesystem::path p(first);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(p.filename().string().rfind("CFT", 0), 0u);
  EXPECT_EQ(p.extension().string(), ".tmp");
  struct stat st;
  ASSERT_EQ(stat(first.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The start-up sweep never takes this process's own run folder.
  EXPECT_EQ(cf::SweepDeadRunFolders(), 0);
  EXPECT_TRUE(cf::FileExists(first));
  EXPECT_TRUE(cf::FileExists(second));
}

TEST_F(TempDirTest, MakeTempFileNameIsEmptyWhenThePrivateFolderIsRefused) {
  const cf::test::ScratchDir& dir = m_scratch;
  // Someone made the private folder a symlink: no name is given out.
  ASSERT_EQ(symlink(dir.Path().c_str(), (dir.Path() + "/cellforge-" + std::to_string(getuid())).c_str()), 0);
  // The link leads to a folder that exists, so the empty name comes from the link itself being
  // refused and not from a missing target.
  EXPECT_EQ(MakeTempFileName(), "");
}

}  // namespace
