// CRegistry: registry keys opened by paths written with "/", their string
// values read, written, deleted and enumerated. CInterfaceList: the
// interfaces registered under HKEY_CLASSES_ROOT "/Interface", and which of
// them an object answers.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/registry/registry.h"
#include "platform/win/types.h"

class CRegistry {
 public:
  explicit CRegistry(HKEY root);
  ~CRegistry();
  CRegistry(const CRegistry&) = delete;
  CRegistry& operator=(const CRegistry&) = delete;

  // Sets the root key; closes the open key, empties the path and restarts
  // the enumeration.
  void SetRoot(HKEY root);
  // Opens a key: a path beginning with "/" replaces the current path,
  // another is appended to it; the key is then opened level by level from
  // the root, each for all access or else for reading. 1 on success; 0 when
  // a level cannot be opened or the path would pass 255 characters, and
  // then no key is open and the path stays as it was.
  BOOL OpenKey(const char* path);
  // With `restart`, restarts and returns null. Otherwise the next entry of
  // the open key (of the root when none is open): each subkey as "/" and its
  // name (at most 10000), then each value name; null at the end.
  const char* Enum(BOOL restart);
  // The REG_SZ value of the open key (null name: the default value), when
  // it ends inside the 256-byte value buffer; null for another type, a
  // longer text, a missing value or no open key. Valid until the next call.
  const char* GetValue(const char* name);
  // Writes the text as REG_SZ with its NUL; 1 on success.
  BOOL SetValue(const char* name, const char* text);
  BOOL DeleteValue(const char* name);
  // Closes the open key and forgets it, its path and the root.
  void CloseKey();

  // The current path ("/A/B/" once a key was opened).
  const std::string& GetPath() const { return m_path; }

 private:
  static constexpr size_t kBufferSize = 256;
  static constexpr DWORD kFirstValueIndex = 100000;
  static constexpr DWORD kMaxSubkeys = 10000;

  HKEY m_root = nullptr;
  HKEY m_key = nullptr;
  std::string m_path;
  char m_name[kBufferSize] = {};
  char m_value[kBufferSize] = {};
  DWORD m_index = 0;
};

class CInterfaceList {
 public:
  // Reads the names of the subkeys of HKEY_CLASSES_ROOT "/Interface" (those
  // that are interface identifiers), in enumeration order.
  CInterfaceList();
  ~CInterfaceList() = default;

  // The object to test (borrowed, may be null); restarts before the first name.
  void SetObject(IUnknown* object);
  // Moves on to the next interface that the object answers (any next one
  // when no object is set); 1 when there is one, 0 at the end of the list.
  BOOL Next();
  // The identifier of the current interface (all zero before the first and
  // after the last); returns `out`.
  IID* GetIid(IID* out) const;
  // Forgets every name.
  void Clear();

  // The number of names held.
  size_t Count() const { return m_names.size(); }

 private:
  std::vector<std::string> m_names;  // "{...}", as the registry lists them
  IUnknown* m_object = nullptr;
  long m_current = -1;
};
