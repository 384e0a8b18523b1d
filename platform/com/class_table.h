// The in-process class table: creatable classes by class identifier and by
// ProgID, their class factories, CoCreateInstance, and the module's lock
// count that tells whether objects or factory locks are alive.
#pragma once

#include <string_view>

#include "platform/com/unknown.h"

constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);

// Where an object may run; only in-process classes exist here.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

struct IClassFactory : IUnknown {
  static constexpr GUID kIid = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) = 0;
  // Keeps the module loaded (TRUE) or lets it go again (FALSE).
  virtual HRESULT LockServer(BOOL lock) = 0;
};

namespace cf {

// Makes a new object of a class and asks it for `iid`; the object counts
// itself in the module's lock count while it lives (ModuleReference).
using ClassCreator = HRESULT (*)(REFIID iid, void** out);

struct ClassEntry {
  CLSID clsid;
  std::u16string_view progId;                    // "Name.Class.1"; may be empty
  std::u16string_view versionIndependentProgId;  // "Name.Class"; may be empty
  ClassCreator create = nullptr;
  // The contexts the class answers: in process, or (a stand-in for a
  // program of its own, made in process here) also as a local server.
  DWORD contexts = CLSCTX_INPROC_SERVER;
};

// Adds a class to the table, or replaces the entry of the same identifier.
// ProgIDs are compared without regard to ASCII letter case.
void RegisterClassEntry(const ClassEntry& entry);
// Removes a class; false when it was not there.
bool RevokeClassEntry(REFCLSID clsid);

// The class factory of a class in the table: CLASS_E_CLASSNOTAVAILABLE when
// there is none (or it cannot be created here).
HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out);

// The module's lock count: live objects of its classes and factory locks.
void ModuleAddRef();
void ModuleRelease();
LONG ModuleLockCount();

// One count of the module held by a member of every creatable object.
class ModuleReference {
 public:
  ModuleReference() { ModuleAddRef(); }
  ModuleReference(const ModuleReference&) : ModuleReference() {}
  ModuleReference& operator=(const ModuleReference&) { return *this; }
  ~ModuleReference() { ModuleRelease(); }
};

}  // namespace cf

// The class identifier of a ProgID (either form): CO_E_CLASSSTRING when none has it.
HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* clsid);
// Makes an object of a class in the table. The context must allow one the
// class answers (REGDB_E_CLASSNOTREG otherwise); aggregation is not offered.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out);
