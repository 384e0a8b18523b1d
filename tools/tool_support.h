// What the command-line tools share: the password of an encrypted input,
// and the input opened as the report engine opens a template.
#pragma once

#include <optional>
#include <string>

class CXlsxZip;

namespace cf::tools {

// Without a password from the command line, the one in CELLFORGE_PASSWORD
// (which keeps it out of the process list), if set.
void PasswordFromEnvironment(std::optional<std::u16string>& password);

// The first of argv[from..argc) that looks like an option ("-x", "--x"),
// which the tool did not take; null when there is none.
const char* UnknownOption(int from, int argc, char** argv);

// Opens `in` with the options the report engine uses; the password is wiped
// and dropped whatever happens. On failure prints "<tool>: cannot open IN:
// reason" and returns false.
bool OpenInput(const char* tool, CXlsxZip& zip, const char* in, std::optional<std::u16string>& password);

}  // namespace cf::tools
