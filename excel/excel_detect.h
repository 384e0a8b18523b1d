// Which generation of the spreadsheet application is installed, as the
// registry tells it: the preview and print dialogs ask.
#pragma once

#include "platform/com/guid.h"

namespace cf::excel {

// The class id the application of generation 97 and later registers, and
// that of generation 95.
inline constexpr CLSID kApplicationClsid97 = {0x00024500, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr CLSID kApplicationClsid95 = {0x00020841, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// 97 when HKEY_CLASSES_ROOT\CLSID holds the key of kApplicationClsid97, else
// 95 when it holds that of kApplicationClsid95, else 0. Read once per
// process; later calls answer from the first.
int GetExcelVersion();
// The next GetExcelVersion reads the registry again (an installation that
// changed while the process runs).
void ForgetExcelVersion();

}  // namespace cf::excel
