// The component as one in-process server: its object map (the creatable
// classes with their ProgIDs and registry scripts), the attach step that
// runs once per process when the first class object or C API handle is
// asked for, the process-wide lock, and the four server entry points.
//
// Nothing runs when the file is loaded: the attach step (the classes join
// the class table, the lock file is opened, the run folders of processes
// that ended are swept) runs through std::call_once; the detach step (the
// lock file closed) runs when the process ends.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/com/class_table.h"
#include "platform/win/named_lock.h"
#include "platform/win/types.h"

namespace cf::host {

// Every caller of the lock waits this long.
constexpr DWORD kLockTimeoutMs = 5000;
// What a step reports when the lock was not obtained.
constexpr LONG kErrLockNotObtained = 50;
// The name of the lock (its file in the private base folder).
inline constexpr char kLockName[] = "Cellforge";

struct ObjectMapEntry {
  const CLSID* clsid;
  std::u16string_view progId;
  std::u16string_view versionIndependentProgId;
  const std::string_view* script;  // the registry script of the class
  ClassCreator create;             // null while the class cannot be made
};

// The control, then the property page.
std::span<const ObjectMapEntry> ObjectMap();

// The attach step, once per process; every entry point calls it first.
void AttachModule();
// The attach step's work over a base folder of the caller's: the engine's
// font measurement becomes the installed fonts', the classes join the
// class table, the lock becomes "<base>/Cellforge.lock" (unless one was
// set), and the dead run folders of the base are swept.
void AttachModuleIn(const std::string& base);

// CSheetcast::Lock: waits up to `timeoutMs` for the process-wide lock; 1
// when it was obtained, 0 on time-out, on failure and when there is no
// lock (the private folder was refused).
BOOL LockProcess(DWORD timeoutMs);
// CSheetcast::Unlock: 1, or 0 when this thread does not hold the lock.
BOOL UnlockProcess();

// The lock and the clock its waits use, replaced by tests (null clock: the system's).
void SetProcessLock(std::unique_ptr<NamedLock> lock);
void SetLockClock(WaitClock* clock);

// The lock held for one step: taken with kLockTimeoutMs, given back at the
// end of the scope. Error() is 0, or 50 when it was not obtained.
class ProcessLockStep {
 public:
  explicit ProcessLockStep(DWORD timeoutMs = kLockTimeoutMs) : m_held(LockProcess(timeoutMs) != 0) {}
  ~ProcessLockStep() {
    if (m_held) UnlockProcess();
  }
  ProcessLockStep(const ProcessLockStep&) = delete;
  ProcessLockStep& operator=(const ProcessLockStep&) = delete;
  LONG Error() const { return m_held ? 0 : kErrLockNotObtained; }
  explicit operator bool() const { return m_held; }

 private:
  bool m_held;
};

}  // namespace cf::host

// The server entry points.
extern "C" {
// The class factory of a class of the object map; CLASS_E_CLASSNOTAVAILABLE for any other.
HRESULT cf_DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);
// S_OK when no object of the module and no factory lock is alive, else S_FALSE.
HRESULT cf_DllCanUnloadNow();
// Runs every class's registry script and registers the type library.
HRESULT cf_DllRegisterServer();
// Runs every class's script in unregister mode (the type library stays):
// S_OK, or the HRESULT of the first failure.
HRESULT cf_DllUnregisterServer();
}
