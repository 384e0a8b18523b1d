// The module: its object map, the attach and detach steps, the
// process-wide lock and the server entry points.
#include "host/module.h"

#include <mutex>

#include "engine/engine_services.h"
#include "excelapp/excel_server.h"
#include "host/guids.h"
#include "host/registration.h"
#include "host/sheetcast.h"
#include "platform/win/files.h"
#include "render/document/render_context.h"

namespace cf::host {

namespace {

// Serves the component's classes to COM callers and guards shared work with one named lock. A
// request for a class object, or for the lock, first runs the attach step, which fills the class
// table from this map and opens the lock file. Registration walks the same map, running one script
// per class and then the type library's. The lock and its clock live in one ModuleState, whose
// mutex covers the pointers but not the waiting.
constexpr ObjectMapEntry kObjectMap[] = {
    {&kClsidSheetcast, u"Cellforge.Cellforge.1", u"Cellforge.Cellforge", &kSheetcastScript,
     &CSheetcast::CreateInstance},
    {&kClsidPropXlsxName, u"PropXlsxName.PropXlsxName.1", u"PropXlsxName.PropXlsxName", &kPropXlsxNameScript,
     nullptr},
};

// Packs a Win32 code into the low 16 bits of a failure HRESULT: 5 becomes 0x80070005, while 0
// stays S_OK.
HRESULT FromWin32(LONG error) {
  return error == ERROR_SUCCESS ? S_OK : static_cast<HRESULT>(0x80070000u | (static_cast<ULONG>(error) & 0xFFFF));
}

// What lives from the attach step to the end of the process.
class ModuleState {
 public:
  ~ModuleState() {
    // The detach step: the lock file closes (a lock still held goes with it).
    std::lock_guard<std::mutex> guard(m_mutex);
    m_lock.reset();
  }

  std::once_flag attached;

  // The caller gets a shared reference, so it can wait on the lock without holding m_mutex, and
  // the lock outlives a SetLock made meanwhile.
  std::shared_ptr<NamedLock> Lock() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_lock;
  }
  // With onlyWhenNone a lock already set stays, so the attach step does not displace one given
  // through SetProcessLock.
  void SetLock(std::shared_ptr<NamedLock> lock, bool onlyWhenNone) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (onlyWhenNone && m_lock) return;
    m_lock = std::move(lock);
  }
  WaitClock& Clock() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_clock ? *m_clock : SystemWaitClock();
  }
  void SetClock(WaitClock* clock) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_clock = clock;
  }

 private:
  std::mutex m_mutex;
  std::shared_ptr<NamedLock> m_lock;
  WaitClock* m_clock = nullptr;
};

ModuleState& State() {
  static ModuleState state;
  return state;
}

bool InObjectMap(REFCLSID clsid) {
  for (const ObjectMapEntry& e : kObjectMap)
    if (*e.clsid == clsid) return true;
  return false;
}

}  // namespace

std::span<const ObjectMapEntry> ObjectMap() { return kObjectMap; }

void AttachModuleIn(const std::string& base) {
  // The engine measures a book's default font as the screen shows it.
  RegisterFontMeasure(&render::ScreenFontMeasure());
  for (const ObjectMapEntry& e : kObjectMap) {
    // An entry without a creator stays out of the class table but is still registered, since the
    // registry loops do not look at create.
    if (e.create) RegisterClassEntry({*e.clsid, e.progId, e.versionIndependentProgId, e.create});
  }
  // The spreadsheet application the join and the print create by its ProgID.
  cf::excelapp::RegisterExcelServer();
  if (base.empty()) return;  // a refused private folder: no lock, nothing swept
  auto lock = std::make_shared<NamedLock>(NamedLock::AtPath(base + "/" + kLockName + ".lock"));
  if (lock->IsOpen()) State().SetLock(std::move(lock), true);
  SweepDeadRunFoldersIn(base);
}

void AttachModule() {
  // If the attach step throws, call_once leaves the flag unset and the next caller tries again.
  std::call_once(State().attached, [] { AttachModuleIn(PrivateTempFolder()); });
}

BOOL LockProcess(DWORD timeoutMs) {
  AttachModule();
  const std::shared_ptr<NamedLock> lock = State().Lock();
  return lock && lock->Lock(timeoutMs, State().Clock()) ? 1 : 0;
}

BOOL UnlockProcess() {
  const std::shared_ptr<NamedLock> lock = State().Lock();
  return lock && lock->Unlock() ? 1 : 0;
}

void SetProcessLock(std::unique_ptr<NamedLock> lock) { State().SetLock(std::move(lock), false); }

void SetLockClock(WaitClock* clock) { State().SetClock(clock); }

}  // namespace cf::host

extern "C" {

HRESULT cf_DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    cf::host::AttachModule();
    // The class table also holds what RegisterExcelServer put there; this test limits the entry
    // point to the object map.
    if (!cf::host::InObjectMap(clsid)) return CLASS_E_CLASSNOTAVAILABLE;
    return cf::GetClassObject(clsid, iid, out);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT cf_DllCanUnloadNow() { return cf::ModuleLockCount() == 0 ? S_OK : S_FALSE; }

HRESULT cf_DllRegisterServer() {
  try {
    const std::string module = cf::host::ModulePath();
    if (module.empty()) return E_FAIL;
    for (const cf::host::ObjectMapEntry& e : cf::host::ObjectMap()) {
      const LONG r = cf::host::RunRegistryScript(*e.script, cf::host::ScriptValuesFor(module, *e.clsid), true);
      // The first failing script ends the registration; entries written by earlier scripts stay.
      if (r != ERROR_SUCCESS) return cf::host::FromWin32(r);
    }
    return cf::host::FromWin32(cf::host::RunRegistryScript(
        cf::host::TypeLibraryScript(), cf::host::ScriptValuesFor(module, GUID_NULL), true));
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT cf_DllUnregisterServer() {
  try {
    const std::string module = cf::host::ModulePath();
    LONG first = ERROR_SUCCESS;
    for (const cf::host::ObjectMapEntry& e : cf::host::ObjectMap()) {
      const LONG r = cf::host::RunRegistryScript(*e.script, cf::host::ScriptValuesFor(module, *e.clsid), false);
      // A failure does not stop the loop: the remaining classes are still unregistered and the
      // first error is reported.
      if (first == ERROR_SUCCESS) first = r;
    }
    return cf::host::FromWin32(first);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // extern "C"
