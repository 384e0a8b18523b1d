// The installation exports: the spreadsheet add-in's registration and the
// removal of what an installation left in the user's settings.
#include <string>

#include "engine/engine_errors.h"
#include "foundation/registry.h"
#include "include/cellforge.h"
#include "platform/registry/registry.h"
#include "platform/win/text.h"

namespace {

constexpr char kSettingsFile[] = "Cellforge.ini";
constexpr size_t kMostInstallBytes = 255;

// The installation folder the settings name; empty when none, or one longer
// than a folder may be (it would name another value).
std::string InstallFolder() {
  char buffer[kMostInstallBytes + 2] = {};
  const DWORD n = GetPrivateProfileStringA("UserInfo", "INSTALL", "", buffer, sizeof buffer, kSettingsFile);
  if (n > kMostInstallBytes) return {};
  return std::string(buffer, n);
}

// Empties the first value of a start-up list (OPEN, OPEN1 ... OPEN98) whose
// text names the add-in; the list ends at the first name without a value.
void ClearStartupEntry(CRegistry& registry, const char* path) {
  if (!registry.OpenKey(path)) return;
  for (int n = 0; n <= 98; ++n) {
    const std::string name = n == 0 ? "OPEN" : "OPEN" + std::to_string(n);
    const char* value = registry.GetValue(name.c_str());
    if (!value) return;
    std::u16string text;
    if (cf::AnsiToWide(value, text) && text.find(u"Pagina") != std::u16string::npos) {
      registry.SetValue(name.c_str(), "");
      return;
    }
  }
}

}  // namespace

extern "C" {

// No add-in workbook ships with this library, so there is nothing to
// register: 50, before any file is written or any program started.
int CellforgeAddInInstall(const char*) { return errOther; }
int CellforgeAddInUnInstall(void) { return errOther; }

void CellforgeUnInstall(void) {
  const std::string folder = InstallFolder();
  if (folder.empty()) return;
  const std::string package = folder + "\\Lib\\Delphi3\\Sheetcast.dpl";
  CRegistry registry(HKEY_CURRENT_USER);
  for (const char* path : {"/Software/Borland/Delphi/3.0/Known Packages", "/Software/Borland/Delphi/4.0/Known Packages"}) {
    if (registry.OpenKey(path)) registry.DeleteValue(package.c_str());
  }
  ClearStartupEntry(registry, "/Software/Microsoft/Excel/7.0/Microsoft Excel");
  ClearStartupEntry(registry, "/Software/Microsoft/Office/8.0/Excel/Microsoft Excel");
  registry.CloseKey();
}

}  // extern "C"
