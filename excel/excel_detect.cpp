// The installed generation, read from the registry once.
#include "excel/excel_detect.h"

#include <atomic>
#include <string>

#include "platform/registry/registry.h"

namespace cf::excel {

namespace {

constexpr int kNotAsked = -1;
std::atomic<int> g_generation{kNotAsked};

bool ClassRegistered(const CLSID& clsid) {
  HKEY classes = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &classes) != ERROR_SUCCESS) return false;
  HKEY key = nullptr;
  const bool found = RegOpenKeyExA(classes, GuidToText(clsid).c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
  if (found) RegCloseKey(key);
  RegCloseKey(classes);
  return found;
}

}  // namespace

int GetExcelVersion() {
  const int cached = g_generation.load();
  if (cached != kNotAsked) return cached;
  int generation = 0;
  if (ClassRegistered(kApplicationClsid97)) {
    generation = 97;
  } else if (ClassRegistered(kApplicationClsid95)) {
    generation = 95;
  }
  // Two threads asking at once read the same registry and agree.
  g_generation.store(generation);
  return generation;
}

void ForgetExcelVersion() { g_generation.store(kNotAsked); }

}  // namespace cf::excel
