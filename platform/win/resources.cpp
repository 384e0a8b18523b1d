// The resource table of each module: resources added as linking would add
// them, found by type and name.
#include "platform/win/resources.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/win/text.h"

namespace {

struct Resource {
  HMODULE module;
  ResourceId type;
  ResourceId name;
  std::string bytes;
};

// Guards the table; both functions below hold it for their whole search and copy.
std::mutex g_resourceLock;
std::vector<Resource>& Resources() {
  static std::vector<Resource> resources;
  return resources;
}

}  // namespace

ResourceId::ResourceId(const char* name) {
  if (!name) {
    m_id = -1;
    return;
  }
  // A lone "#" fails this test and is kept as an ordinary text name.
  if (name[0] == '#' && name[1]) {
    long number = 0;
    const char* p = name + 1;
    while (*p >= '0' && *p <= '9' && number <= 0xFFFF) number = number * 10 + (*p++ - '0');
    // The digit loop stops once the number passes 65535, so long input cannot overflow it.
    // "#70000", "#0" and "#12a" all end as -1.
    m_id = (*p == '\0' && number > 0 && number <= 0xFFFF) ? static_cast<int>(number) : -1;
    return;
  }
  m_name = name;
}

bool ResourceId::operator==(const ResourceId& other) const {
  // An invalid id is unequal even to another invalid one.
  if (m_id < 0 || other.m_id < 0) return false;
  if (m_id != other.m_id) return false;
  // Equal non-zero ids are numbers and match outright; two zeros mean both are texts, so the names
  // decide.
  return m_id != 0 || cf::EqualsNoCaseAscii(m_name, other.m_name);
}

BOOL AddModuleResource(HMODULE module, const ResourceId& type, const ResourceId& name, std::string_view bytes) {
  // LoadResourceCopy reports the size as a DWORD, so longer data is refused.
  if (bytes.size() > 0xFFFFFFFFu) return 0;
  std::lock_guard<std::mutex> lock(g_resourceLock);
  for (auto& r : Resources()) {
    if (r.module == module && r.type == type && r.name == name) {
      r.bytes.assign(bytes);
      return 1;
    }
  }
  Resources().push_back(Resource{module, type, name, std::string(bytes)});
  return 1;
}

std::unique_ptr<BYTE[]> LoadResourceCopy(HMODULE module, const ResourceId& name, const ResourceId& type,
                                         DWORD* size) {
  if (size) *size = 0;
  std::lock_guard<std::mutex> lock(g_resourceLock);
  for (const auto& r : Resources()) {
    if (r.module != module || !(r.type == type) || !(r.name == name)) continue;
    // An empty resource still gets one byte allocated, so it returns a non-null pointer with size
    // 0 and null is left to mean not found.
    std::unique_ptr<BYTE[]> copy(new BYTE[r.bytes.empty() ? 1 : r.bytes.size()]);
    std::memcpy(copy.get(), r.bytes.data(), r.bytes.size());
    if (size) *size = static_cast<DWORD>(r.bytes.size());
    return copy;
  }
  return nullptr;
}

