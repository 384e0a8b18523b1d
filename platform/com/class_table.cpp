// The class table, its factories and the module's lock count.
#include "platform/com/class_table.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "platform/win/text.h"

namespace cf {

namespace {

// Keeps one process-wide list of class entries and turns them into objects. A creation request
// copies the entry out under the lock, wraps its creator in a factory and lets that factory make
// the object. Program ids are resolved by scanning the same list. The module lock count is a
// separate atomic, which only the factory's LockServer changes here.
std::mutex g_classLock;  // guards g_classes; objects are created outside it

// Built on first use, so registering during static initialisation works in any order. Callers hold
// g_classLock for as long as they use the reference.
std::vector<ClassEntry>& Classes() {
  static std::vector<ClassEntry> classes;
  return classes;
}

std::atomic<LONG> g_moduleLocks{0};

// Hands out a copy because, once the lock is released, another thread may erase the entry or make
// the vector reallocate.
bool FindEntry(REFCLSID clsid, ClassEntry& out) {
  std::lock_guard<std::mutex> lock(g_classLock);
  for (const ClassEntry& e : Classes()) {
    if (e.clsid == clsid) {
      out = e;
      return true;
    }
  }
  return false;
}

class ClassFactory final : public RefCounted<IClassFactory> {
 public:
  explicit ClassFactory(ClassCreator create) : m_create(create) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // No exception may cross the COM boundary, so anything the creator throws becomes
    // E_OUTOFMEMORY, with the output cleared again.
    try {
      return m_create(iid, out);
    } catch (...) {
      *out = nullptr;
      return E_OUTOFMEMORY;
    }
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock) {
      ModuleAddRef();
    } else {
      ModuleRelease();
    }
    return S_OK;
  }

 private:
  ClassCreator m_create;
};

}  // namespace

void RegisterClassEntry(const ClassEntry& entry) {
  std::lock_guard<std::mutex> lock(g_classLock);
  auto& classes = Classes();
  auto it = std::find_if(classes.begin(), classes.end(), [&](const ClassEntry& e) { return e.clsid == entry.clsid; });
  if (it != classes.end()) {
    *it = entry;
  } else {
    classes.push_back(entry);
  }
}

bool RevokeClassEntry(REFCLSID clsid) {
  std::lock_guard<std::mutex> lock(g_classLock);
  auto& classes = Classes();
  auto it = std::find_if(classes.begin(), classes.end(), [&](const ClassEntry& e) { return e.clsid == clsid; });
  if (it == classes.end()) return false;
  // Factories already handed out hold their own copy of the creator and go on working.
  classes.erase(it);
  return true;
}

HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ClassEntry entry;
  if (!FindEntry(clsid, entry) || !entry.create) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) ClassFactory(entry.create);
  if (!factory) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(iid, out);
  // Gives up this function's own reference; after a successful query, the caller's reference keeps
  // the factory alive.
  factory->Release();
  return hr;
}

void ModuleAddRef() { ++g_moduleLocks; }
void ModuleRelease() { --g_moduleLocks; }
LONG ModuleLockCount() { return g_moduleLocks.load(); }

}  // namespace cf

HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* clsid) {
  if (!progId || !clsid) return E_INVALIDARG;
  const std::u16string_view name(progId);
  std::lock_guard<std::mutex> lock(cf::g_classLock);
  for (const cf::ClassEntry& e : cf::Classes()) {
    // Empty ids are skipped, so an empty name matches no entry.
    if ((!e.progId.empty() && cf::EqualsNoCaseAscii(e.progId, name)) ||
        (!e.versionIndependentProgId.empty() && cf::EqualsNoCaseAscii(e.versionIndependentProgId, name))) {
      *clsid = e.clsid;
      return S_OK;
    }
  }
  *clsid = CLSID{};
  return CO_E_CLASSSTRING;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  cf::ClassEntry entry;
  if (!cf::FindEntry(clsid, entry)) return REGDB_E_CLASSNOTREG;
  DWORD answered = entry.contexts;
  // An in-process server also answers a request for a handler alone.
  if (answered & CLSCTX_INPROC_SERVER) answered |= CLSCTX_INPROC_HANDLER;
  if (!(context & answered)) return REGDB_E_CLASSNOTREG;
  cf::ComPtr<IClassFactory> factory;
  const HRESULT hr = cf::GetClassObject(clsid, IClassFactory::kIid, reinterpret_cast<void**>(factory.Put()));
  // The entry is looked up twice, so it may be revoked in between; that, or an entry without a
  // creator, is reported as not registered.
  if (hr == CLASS_E_CLASSNOTAVAILABLE) return REGDB_E_CLASSNOTREG;
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(outer, iid, out);
}
