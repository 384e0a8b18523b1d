// Resources of a module: module handles, resource names and numbers, and
// copies of a resource's bytes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/win/types.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;

// A resource type or name: a number (1 to 65535) or a text compared without
// regard to ASCII case; "#123" is the number 123.
class ResourceId {
 public:
  ResourceId(int id) : m_id(id > 0 && id <= 0xFFFF ? id : -1) {}
  ResourceId(const char* name);
  ResourceId(std::string_view name) : ResourceId(std::string(name).c_str()) {}
  bool operator==(const ResourceId& other) const;

 private:
  int m_id = 0;  // 0: a name; -1: a number out of range, which matches nothing
  std::string m_name;
};

// Adds a resource to a module's table (what linking it into the module
// would do); replaces one of the same type and name.
BOOL AddModuleResource(HMODULE module, const ResourceId& type, const ResourceId& name, std::string_view bytes);
// A heap copy of a resource's bytes and its size; null (size 0) when the
// module has no such resource.
std::unique_ptr<BYTE[]> LoadResourceCopy(HMODULE module, const ResourceId& name, const ResourceId& type,
                                         DWORD* size);
