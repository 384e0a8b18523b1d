#include "tests/excel/run_site.h"

#include <dirent.h>

#include "platform/win/files.h"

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

bool TestRunSite::PutOnClipboard(const std::vector<uint8_t>&) { return false; }

}  // namespace cf::test
