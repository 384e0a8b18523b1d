#include "tests/excel/run_site.h"

#include <dirent.h>

#include "platform/win/files.h"
#if __has_include("platform/win/clipboard.h")
#include "platform/win/clipboard.h"
#define CF_HAS_CLIPBOARD 1
#endif

namespace cf::test {

std::set<std::string> RunFolderFiles() {
  std::set<std::string> names;
  const std::string folder = RunFolder();
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != ".." && name != "run.lock") names.insert(name);
    }
    closedir(dir);
  }
  return names;
}

bool TestRunSite::PutOnClipboard(const std::vector<uint8_t>& bytes) {
#ifdef CF_HAS_CLIPBOARD
  return SetClipboardPicture(bytes);
#else
  (void)bytes;
  return false;
#endif
}

}  // namespace cf::test
