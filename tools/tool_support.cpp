/*
 * Brings a tool from its command line to an open workbook; the password must be settled before
 * OpenInput, which uses it once and drops it.
 */
#include "tools/tool_support.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/package.h"
#include "platform/crypto/crypto.h"
#include "platform/win/text.h"

namespace cf::tools {

void PasswordFromEnvironment(std::optional<std::u16string>& password) {
  if (password) return;
  if (const char* fromEnvironment = std::getenv("CELLFORGE_PASSWORD")) password = cf::U16(fromEnvironment);
}

const char* UnknownOption(int from, int argc, char** argv) {
  for (int i = from; i < argc; ++i) {
    // A lone "-" does not count as an option.
    if (argv[i][0] == '-' && argv[i][1] != '\0') return argv[i];
  }
  return nullptr;
}

bool OpenInput(const char* tool, CXlsxZip& zip, const char* in, std::optional<std::u16string>& password) {
  zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
  const int opened = zip.Open(cf::U16(in), password ? password->c_str() : nullptr);
  if (password) {
    // Dropping the string alone would leave its characters in memory, so they are overwritten
    // first, whether or not Open succeeded.
    cf::Wipe(password->data(), password->size() * sizeof(char16_t));
    password.reset();
  }
  if (!opened) std::fprintf(stderr, "%s: cannot open %s: %s\n", tool, in, zip.LastErrorText());
  return opened != 0;
}

}  // namespace cf::tools
