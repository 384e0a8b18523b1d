// xlsx-roundtrip: opens a package through the package layer and saves it again,
// as the report engine would, or writes a new package.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/package.h"
#include "platform/win/text.h"

namespace {

void PrintHelp() {
  std::printf(
      "usage: xlsx-roundtrip IN OUT     open IN and save it as OUT\n"
      "       xlsx-roundtrip --new OUT  save a new workbook package as OUT\n"
      "       xlsx-roundtrip --help     this text\n"
      "\n"
      "IN is opened with the options the report engine uses (streamed worksheets\n"
      "and shared strings, parts saved from the text writer). Exit status 0 on\n"
      "success, 1 with a one-line error otherwise.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintHelp();
    return 0;
  }
  CXlsxZip zip;
  zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
  if (argc == 3 && std::strcmp(argv[1], "--new") == 0) {
    if (!zip.CreateNew() || !zip.Save(cf::U16(argv[2]))) {
      std::fprintf(stderr, "xlsx-roundtrip: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc != 3 || argv[1][0] == '-') {
    std::fprintf(stderr, "xlsx-roundtrip: expected IN OUT (see --help)\n");
    return 1;
  }
  if (!zip.Open(cf::U16(argv[1]))) {
    std::fprintf(stderr, "xlsx-roundtrip: cannot open %s as a package\n", argv[1]);
    return 1;
  }
  if (!zip.Save(cf::U16(argv[2]))) {
    std::fprintf(stderr, "xlsx-roundtrip: cannot save %s\n", argv[2]);
    return 1;
  }
  return 0;
}
