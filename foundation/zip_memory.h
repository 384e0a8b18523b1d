// Reading a zip archive held in memory through minizip's file functions, so
// that a decrypted package never has to be written to a file.
#pragma once

#include <minizip/unzip.h>

#include <string_view>

// Opens the archive in `bytes` (which must outlive the handle). Null on failure.
unzFile OpenZipInMemory(std::string_view bytes);
