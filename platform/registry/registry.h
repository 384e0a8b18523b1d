// The registry and the profile files of our platform, kept in the config
// folder ($CELLFORGE_HOME, else $XDG_CONFIG_HOME/cellforge, else
// ~/.config/cellforge). A key is a folder below registry/<root name>/ and
// its values are one file in it; a key whose folder may not be written opens
// for reading only. A profile file named without a folder lies in the config
// folder itself, as one in the Windows directory would.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;

// The predefined root keys.
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(uintptr_t{0x80000000u});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t{0x80000001u});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t{0x80000002u});
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(uintptr_t{0x80000003u});

// Access rights.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

// Results of RegCreateKeyExA.
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// The registry calls return Win32 error codes (platform/win/types.h).

// Names are 8-bit texts of the ANSI code page; a subkey may name several
// levels separated by "\". A null or empty value name is the key's default
// value. Names are compared without regard to ASCII letter case.

// Opens an existing key. Asking for a right to change it (KEY_SET_VALUE,
// KEY_CREATE_SUB_KEY) on a key that may only be read gives ERROR_ACCESS_DENIED.
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
// Opens a key, creating the missing levels.
LONG RegCreateKeyExA(HKEY key, const char* subKey, REGSAM access, HKEY* result, DWORD* disposition);
LONG RegCloseKey(HKEY key);
// Reads a value. `size` holds the buffer's size in bytes and receives the
// value's; a buffer too small gives ERROR_MORE_DATA (the data is not copied).
// Null `data` asks for the type and size only.
LONG RegQueryValueExA(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size);
// Writes a value (needs KEY_SET_VALUE).
LONG RegSetValueExA(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueA(HKEY key, const char* name);
// Deletes a subkey that has no subkeys of its own (its values go with it);
// ERROR_ACCESS_DENIED when it has some or may not be changed.
LONG RegDeleteKeyA(HKEY key, const char* subKey);
// Deletes a subkey with everything below it.
LONG RegDeleteTreeA(HKEY key, const char* subKey);
// The name of subkey number `index` (in order of names). `size` holds the
// buffer's size in characters and receives the name's length without its NUL.
LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* size);
// The name of value number `index` (in the order the values were made).
LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* size);

// Profile files. The text is copied into the buffer of `size` characters,
// cut to fit and always ended with a NUL; returns the characters copied.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                               DWORD size, const char* fileName);
// The key's leading decimal digits as a number; the default when the key is
// missing or holds no number, 0 for a negative one.
UINT GetPrivateProfileIntA(const char* section, const char* key, INT defaultValue, const char* fileName);
// Writes a key (a null value deletes the key, a null key the section);
// the file is replaced whole and atomically.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName);

namespace cf {
// The config folder (not created here).
std::string ConfigFolder();
}  // namespace cf
