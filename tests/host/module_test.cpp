// The module: its object map, the attach step's sweep, the process-wide
// lock held by another process (50 after the injected wait, free once that
// process dies) and the entry points with the module's lock count.
#include "host/module.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>

#include "host/guids.h"
#include "platform/win/files.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

namespace cf::host {
namespace {

class FakeClock : public WaitClock {
 public:
  uint64_t NowMs() override { return now; }
  void SleepMs(uint32_t ms) override { now += ms; }
  uint64_t now = 0;
};

// A base folder of the test's own, and the module's lock and clock put back after.
class ModuleTest : public ::testing::Test {
 protected:
  ModuleTest() { mkdir(m_base.c_str(), 0700); }
  ~ModuleTest() override {
    SetLockClock(nullptr);
    // The tests that follow in this process take the process's own lock again.
    SetProcessLock(std::make_unique<NamedLock>(kLockName));
  }
  bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
  }
  test::ScratchDir m_dir;
  std::string m_base = m_dir.File("base");
  // Where the attach step looks when a test makes it run.
  test::ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_dir.Path().c_str()};
};

TEST_F(ModuleTest, TheObjectMapHoldsTheControlThenThePropertyPage) {
  const auto map = ObjectMap();
  ASSERT_EQ(map.size(), 2u);
  EXPECT_TRUE(*map[0].clsid == kClsidSheetcast);
  EXPECT_EQ(map[0].progId, u"Cellforge.Cellforge.1");
  EXPECT_EQ(map[0].versionIndependentProgId, u"Cellforge.Cellforge");
  EXPECT_TRUE(*map[1].clsid == kClsidPropXlsxName);
  EXPECT_EQ(map[1].progId, u"PropXlsxName.PropXlsxName.1");
  for (const auto& e : map) EXPECT_NE(e.script, nullptr);
}

TEST_F(ModuleTest, TheLockHeldElsewhereGives50AfterTheWaitAndIsFreeOnceItsHolderDies) {
  const std::string path = m_base + "/" + kLockName + ".lock";
  SetProcessLock(std::make_unique<NamedLock>(NamedLock::AtPath(path)));
  FakeClock clock;
  SetLockClock(&clock);

  test::HoldingChild holder([&](std::string&) {
    static NamedLock held = NamedLock::AtPath(path);
    return held.Lock(0);
  });
  ASSERT_TRUE(holder.Ok());
  const auto start = std::chrono::steady_clock::now();
  {
    ProcessLockStep step;
    EXPECT_FALSE(step);
    EXPECT_EQ(step.Error(), 50);
  }
  EXPECT_GE(clock.now, kLockTimeoutMs) << "the caller waited the whole 5000 ms of its clock";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(UnlockProcess(), 0) << "nothing to give back";

  holder.Kill();  // it dies holding the lock: the lock is free, not abandoned
  clock.now = 0;
  {
    ProcessLockStep step;
    EXPECT_TRUE(step);
    EXPECT_EQ(step.Error(), 0);
    EXPECT_EQ(clock.now, 0u) << "taken at once";
    // Another process now waits for this one.
    test::HoldingChild waiter([&](std::string&) { return !NamedLock::AtPath(path).Lock(0); });
    EXPECT_TRUE(waiter.Ok());
  }
  // Given back at the end of the step.
  test::HoldingChild taker([&](std::string&) { return NamedLock::AtPath(path).Lock(0); });
  EXPECT_TRUE(taker.Ok());
}

TEST_F(ModuleTest, WithoutALockEveryStepReports50) {
  SetProcessLock(nullptr);
  AttachModule();  // may have run before; it never replaces the lock set here
  SetProcessLock(nullptr);
  EXPECT_EQ(LockProcess(0), 0);
  EXPECT_EQ(UnlockProcess(), 0);
  EXPECT_EQ(ProcessLockStep(0).Error(), 50);
}

TEST_F(ModuleTest, TheAttachStepSweepsTheRunFoldersOfProcessesThatEnded) {
  auto runFolder = [&](std::string& report) {
    report = RunFolderIn(m_base);
    return !report.empty() && WriteFileAtomic(report + "/CFTpage.tmp", "page");
  };
  test::HoldingChild live(runFolder);
  test::HoldingChild dead(runFolder);
  ASSERT_TRUE(live.Ok());
  ASSERT_TRUE(dead.Ok());
  dead.Kill();
  AttachModuleIn(m_base);
  EXPECT_FALSE(Exists(dead.Report()));
  EXPECT_TRUE(Exists(live.Report() + "/CFTpage.tmp"));
  // The lock of the base was opened for the steps.
  EXPECT_TRUE(Exists(m_base + "/Cellforge.lock"));
  EXPECT_EQ(LockProcess(0), 1);
  EXPECT_EQ(UnlockProcess(), 1);
}

// A creatable class of the test's own, to watch the module's lock count.
constexpr CLSID kProbeClsid = {0x4F1D2B77, 0x2C0A, 0x4E55, {0x9B, 0x10, 0xE4, 0x6A, 0x0C, 0x81, 0x33, 0x5D}};

class Probe : public RefCounted<IClassFactory> {
 public:
  static HRESULT Create(REFIID iid, void** out) {
    auto probe = ComPtr<Probe>::Attach(new Probe());
    return probe->QueryInterface(iid, out);
  }
  HRESULT CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT LockServer(BOOL) override { return E_NOTIMPL; }

 private:
  ModuleReference m_module;
};

TEST_F(ModuleTest, TheEntryPointsAndTheModuleLockCount) {
  void* out = reinterpret_cast<void*>(1);
  const CLSID stranger = {0x12345678, 1, 2, {3}};
  EXPECT_EQ(cf_DllGetClassObject(stranger, IClassFactory::kIid, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(cf_DllGetClassObject(stranger, IClassFactory::kIid, nullptr), E_POINTER);
  // A class of the process that is not the module's is not served by it.
  RegisterClassEntry({kProbeClsid, u"Test.Probe", u"", &Probe::Create});
  EXPECT_EQ(cf_DllGetClassObject(kProbeClsid, IClassFactory::kIid, &out), CLASS_E_CLASSNOTAVAILABLE);

  ASSERT_EQ(cf_DllCanUnloadNow(), S_OK);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(GetClassObject(kProbeClsid, IClassFactory::kIid, reinterpret_cast<void**>(factory.Put())), S_OK);
  EXPECT_EQ(cf_DllCanUnloadNow(), S_OK) << "a factory alone does not hold the module";
  factory->LockServer(1);
  EXPECT_EQ(cf_DllCanUnloadNow(), S_FALSE) << "a factory lock does";
  factory->LockServer(0);
  EXPECT_EQ(cf_DllCanUnloadNow(), S_OK);
  {
    ComPtr<IClassFactory> object;
    ASSERT_EQ(CoCreateInstance(kProbeClsid, nullptr, CLSCTX_INPROC_SERVER, IClassFactory::kIid,
                               reinterpret_cast<void**>(object.Put())),
              S_OK);
    EXPECT_EQ(cf_DllCanUnloadNow(), S_FALSE) << "so does a live object";
  }
  EXPECT_EQ(cf_DllCanUnloadNow(), S_OK);
  RevokeClassEntry(kProbeClsid);
}

}  // namespace
}  // namespace cf::host
