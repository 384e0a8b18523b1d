// The private base folder and its refusals, each process's run folder with
// its lock, the start-up sweep that removes only the run folders of
// processes that ended without ever following a link, and the named lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "platform/win/files.h"
#include "platform/win/named_lock.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

namespace cf::test {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

void Write(const std::string& path, const std::string& text) { ASSERT_TRUE(WriteFileAtomic(path, text)) << path; }

// A base folder of the test's own, made private.
class BaseFolder : public ::testing::Test {
 protected:
  BaseFolder() { mkdir(m_base.c_str(), 0700); }
  ScratchDir m_dir;
  std::string m_base = m_dir.File("base");
};

// ================================================================ base folder

TEST(PrivateFolder, FollowsTheRuntimeFolderElseTheTemporaryOne) {
  ScratchDir dir;
  const std::string runtime = dir.File("runtime");
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  {
    ScopedEnv xdg("XDG_RUNTIME_DIR", (runtime + "/").c_str());
    ScopedEnv tmp("TMPDIR", dir.Path().c_str());
    EXPECT_EQ(PrivateTempFolder(), runtime + "/cellforge");
  }
  {
    ScopedEnv xdg("XDG_RUNTIME_DIR", "relative/runtime");  // not absolute: not taken
    ScopedEnv tmp("TMPDIR", dir.Path().c_str());
    EXPECT_EQ(PrivateTempFolder(), dir.Path() + "/cellforge-" + std::to_string(getuid()));
  }
  struct stat st;
  ASSERT_EQ(lstat((runtime + "/cellforge").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(PrivateFolder, AnUnsafeFolderIsRefusedWithItsReason) {
  ScratchDir dir;
  ScopedEnv xdg("XDG_RUNTIME_DIR", dir.Path().c_str());
  const std::string base = dir.File("cellforge");
  struct Case {
    const char* what;
    std::function<void()> make;
    PrivateFolderStatus status;
  };
  const Case cases[] = {
      {"open to everyone", [&] { EXPECT_EQ(mkdir(base.c_str(), 0700) | chmod(base.c_str(), 0777), 0); },
       PrivateFolderStatus::kOpenToOthers},
      {"group may read", [&] { EXPECT_EQ(mkdir(base.c_str(), 0700) | chmod(base.c_str(), 0750), 0); },
       PrivateFolderStatus::kOpenToOthers},
      {"a symbolic link to a private folder",
       [&] {
         mkdir(dir.File("elsewhere").c_str(), 0700);
         EXPECT_EQ(symlink(dir.File("elsewhere").c_str(), base.c_str()), 0);
       },
       PrivateFolderStatus::kSymbolicLink},
      {"a file", [&] { Write(base, "x"); }, PrivateFolderStatus::kNotFolder},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(base);
    c.make();
    PrivateFolderStatus status = PrivateFolderStatus::kOk;
    EXPECT_EQ(PrivateTempFolder(&status), "") << c.what;
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_STRNE(PrivateFolderReason(status), "") << c.what;
    EXPECT_EQ(RunFolder(), "") << c.what;
    EXPECT_EQ(CreateTempFile("CFTM"), "") << c.what;
  }
  std::filesystem::remove_all(base);

  // Someone else's folder.
  ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
  EXPECT_EQ(CheckPrivateFolder(base, getuid() + 1), PrivateFolderStatus::kOtherOwner);
  if (getuid() == 0) {  // root can really give it away
    ASSERT_EQ(chown(base.c_str(), 65534, 65534), 0);
    PrivateFolderStatus status = PrivateFolderStatus::kOk;
    EXPECT_EQ(PrivateTempFolder(&status), "");
    EXPECT_EQ(status, PrivateFolderStatus::kOtherOwner);
    EXPECT_EQ(std::string(PrivateFolderReason(status)), "the private temporary folder belongs to another user");
  }
}

// ================================================================ run folders

TEST_F(BaseFolder, EachProcessHasARunFolderHoldingItsLock) {
  const std::string run = RunFolderIn(m_base);
  ASSERT_FALSE(run.empty());
  EXPECT_EQ(RunFolderIn(m_base), run) << "made once";
  EXPECT_EQ(std::filesystem::path(run).parent_path().string(), m_base);
  EXPECT_TRUE(std::regex_match(std::filesystem::path(run).filename().string(), std::regex("run-[0-9A-Za-z]{6}")));
  // Its lock is held: another open of the lock file cannot take it.
  const int fd = open((run + "/run.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);

  // A forked child makes a run folder of its own.
  HoldingChild child([&](std::string& report) {
    report = RunFolderIn(m_base);
    return !report.empty();
  });
  ASSERT_TRUE(child.Ok());
  EXPECT_NE(child.Report(), run);
  EXPECT_TRUE(Exists(child.Report()));

  // Temporary files go into the run folder of the private folder.
  ScopedEnv xdg("XDG_RUNTIME_DIR", m_dir.Path().c_str());
  int tempFd = -1;
  const std::string temp = CreateTempFile("CFTM", &tempFd);
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(std::filesystem::path(temp).parent_path().string(), RunFolder());
  EXPECT_TRUE(std::regex_match(std::filesystem::path(temp).filename().string(), std::regex("CFT[0-9A-Za-z]{6}\\.tmp")));
  struct stat st;
  ASSERT_EQ(fstat(tempFd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(fcntl(tempFd, F_GETFD) & FD_CLOEXEC);
  close(tempFd);
}

TEST_F(BaseFolder, TheSweepRemovesOnlyTheRunFoldersOfProcessesThatEnded) {
  const std::string own = RunFolderIn(m_base);
  ASSERT_FALSE(own.empty());
  Write(own + "/CFTmine.tmp", "mine");

  auto makeRunFolderWithAFile = [&](std::string& report) {
    report = RunFolderIn(m_base);
    return !report.empty() && WriteFileAtomic(report + "/CFTpage.tmp", "page");
  };
  HoldingChild live(makeRunFolderWithAFile);
  HoldingChild dead(makeRunFolderWithAFile);
  ASSERT_TRUE(live.Ok());
  ASSERT_TRUE(dead.Ok());
  dead.Kill();  // it ends holding its files

  EXPECT_EQ(SweepDeadRunFoldersIn(m_base), 1);
  EXPECT_FALSE(Exists(dead.Report()));
  EXPECT_TRUE(Exists(live.Report() + "/CFTpage.tmp")) << "a live process's files are never touched";
  EXPECT_TRUE(Exists(own + "/CFTmine.tmp"));

  live.Kill();
  EXPECT_EQ(SweepDeadRunFoldersIn(m_base), 1);
  EXPECT_FALSE(Exists(live.Report()));
  EXPECT_TRUE(Exists(own + "/CFTmine.tmp")) << "nor this process's own";
  EXPECT_EQ(SweepDeadRunFoldersIn(m_base), 0);
}

TEST_F(BaseFolder, TheSweepNeverFollowsALink) {
  // Outside the base: a folder that looks like a dead run folder, and a file.
  const std::string outside = m_dir.File("outside");
  ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
  Write(outside + "/run.lock", "");
  Write(outside + "/precious.tmp", "keep");
  // A link planted in the base where a run folder would be.
  ASSERT_EQ(symlink(outside.c_str(), (m_base + "/run-planted").c_str()), 0);
  // A dead run folder holding a link to the outside file and a folder.
  HoldingChild dead([&](std::string& report) {
    report = RunFolderIn(m_base);
    return !report.empty() && symlink((outside + "/precious.tmp").c_str(), (report + "/CFTlink.tmp").c_str()) == 0;
  });
  ASSERT_TRUE(dead.Ok());
  HoldingChild deadWithFolder([&](std::string& report) {
    report = RunFolderIn(m_base);
    return !report.empty() && mkdir((report + "/inner").c_str(), 0700) == 0 &&
           WriteFileAtomic(report + "/inner/deep.tmp", "deep") && WriteFileAtomic(report + "/CFTa.tmp", "a");
  });
  ASSERT_TRUE(deadWithFolder.Ok());
  dead.Kill();
  deadWithFolder.Kill();
  // Other things in the base that are no run folders.
  Write(m_base + "/run-notafolder", "x");
  ASSERT_EQ(mkdir((m_base + "/.new-empty1").c_str(), 0700), 0);  // a maker that died before its lock

  EXPECT_EQ(SweepDeadRunFoldersIn(m_base), 2);
  EXPECT_FALSE(Exists(dead.Report()));
  EXPECT_FALSE(Exists(m_base + "/.new-empty1"));
  EXPECT_EQ(std::filesystem::read_symlink(m_base + "/run-planted").string(), outside) << "the planted link stays";
  EXPECT_TRUE(Exists(outside + "/precious.tmp"));
  EXPECT_TRUE(Exists(outside + "/run.lock"));
  EXPECT_TRUE(Exists(m_base + "/run-notafolder"));
  // A folder inside a dead run folder is not walked into: its files and
  // it stay, and so does the run folder, emptied of its own files.
  EXPECT_TRUE(Exists(deadWithFolder.Report() + "/inner/deep.tmp"));
  EXPECT_FALSE(Exists(deadWithFolder.Report() + "/CFTa.tmp"));

  // A base that is itself a link is not swept.
  ASSERT_EQ(symlink(m_base.c_str(), m_dir.File("linked").c_str()), 0);
  EXPECT_EQ(SweepDeadRunFoldersIn(m_dir.File("linked")), 0);
}

// ================================================================ named lock

// A clock whose sleeps only move its own time.
class FakeClock : public WaitClock {
 public:
  uint64_t NowMs() override { return m_now; }
  void SleepMs(uint32_t ms) override {
    m_now += ms;
    ++sleeps;
  }
  uint64_t m_now = 1000;
  int sleeps = 0;
};

TEST_F(BaseFolder, ALockHeldByAnotherProcessTimesOutAndIsFreedByItsDeath) {
  const std::string path = m_base + "/Cellforge.lock";
  NamedLock lock = NamedLock::AtPath(path);
  ASSERT_TRUE(lock.IsOpen());
  HoldingChild keeper([&](std::string&) {
    static NamedLock kept = NamedLock::AtPath(path);
    return kept.Lock(0);
  });
  ASSERT_TRUE(keeper.Ok());

  FakeClock clock;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(lock.Lock(5000, clock));
  EXPECT_GE(clock.m_now - 1000, 5000u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "the wait is the clock's";
  EXPECT_GT(clock.sleeps, 10) << "it polled";

  keeper.Kill();  // dies holding it: the lock is free, not abandoned
  EXPECT_TRUE(lock.Lock(0, clock));
  EXPECT_TRUE(lock.Unlock());
  EXPECT_FALSE(lock.Unlock());
}

TEST_F(BaseFolder, ThreadsExcludeEachOtherAndTheOwnerMayLockAgain) {
  NamedLock lock = NamedLock::AtPath(m_base + "/Cellforge.lock");
  ASSERT_TRUE(lock.Lock(0));
  ASSERT_TRUE(lock.Lock(0));  // counted
  bool otherGot = true, otherUnlocked = true;
  std::thread([&] {
    otherGot = lock.Lock(0);
    otherUnlocked = lock.Unlock();
  }).join();
  EXPECT_FALSE(otherGot);
  EXPECT_FALSE(otherUnlocked) << "a thread cannot give back what it does not hold";
  EXPECT_TRUE(lock.Unlock());
  std::thread([&] { otherGot = lock.Lock(0); }).join();
  EXPECT_FALSE(otherGot) << "one Lock is still held";
  EXPECT_TRUE(lock.Unlock());
  std::thread([&] {
    otherGot = lock.Lock(0);
    lock.Unlock();
  }).join();
  EXPECT_TRUE(otherGot);

  // A forked child does not share its parent's hold through the inherited descriptor.
  ASSERT_TRUE(lock.Lock(0));
  HoldingChild child([&](std::string&) { return !lock.Lock(0); });
  EXPECT_TRUE(child.Ok());
  lock.Unlock();
}

TEST_F(BaseFolder, ALockFileThatIsALinkIsRefused) {
  Write(m_dir.File("target"), "");
  ASSERT_EQ(symlink(m_dir.File("target").c_str(), (m_base + "/Cellforge.lock").c_str()), 0);
  NamedLock lock = NamedLock::AtPath(m_base + "/Cellforge.lock");
  EXPECT_FALSE(lock.IsOpen());
  EXPECT_FALSE(lock.Lock(0));
  EXPECT_FALSE(lock.Unlock());
}

}  // namespace
}  // namespace cf::test
