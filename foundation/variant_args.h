// Free functions the host interfaces, the engine and the neighbouring
// services share: VARIANT arguments to text, integer, flag and number with
// the component's error numbers, the temporary name of a report page, the
// message pump, copies of resources, the Windows paper sizes and the
// 64-entry indexed colour palette.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/win/types.h"

// ---------------------------------------------------------------------------
// VARIANT arguments. Each converter returns 0 or its error number. VT_EMPTY,
// VT_NULL and VT_ERROR (an optional argument not given) succeed without a
// value: the text is null, the other outputs keep what the caller preset.
// VT_VARIANT by reference is followed one level; a null reference, a type
// not listed and a value out of range give the error.

constexpr LONG errVariantLong = 209;
constexpr LONG errVariantBool = 210;
constexpr LONG errVariantString = 211;
constexpr LONG errVariantDouble = 212;

// VT_BSTR, also by reference: a new BSTR holding the whole text (the caller frees it).
LONG VariantToString(BSTR* out, const VARIANT* value);
// VT_I2, VT_BOOL, VT_I4, VT_UI4 (at most 0x7FFFFFFF), VT_UI2, VT_R8 (cut
// toward zero, inside 32 bits); the same by reference, and VT_VARIANT.
LONG VariantToLong(LONG* out, const VARIANT* value);
// VT_I2, VT_BOOL (VARIANT_TRUE gives -1), VT_I4, VT_R8 (cut toward zero,
// inside 32 bits); the same by reference, and VT_VARIANT.
LONG VariantToBool(LONG* out, const VARIANT* value);
// VT_I2, VT_BOOL, VT_I4, VT_R4, VT_R8, VT_CY (ten-thousandths); the same by
// reference, and VT_VARIANT.
LONG VariantToDouble(double* out, const VARIANT* value);

// ---------------------------------------------------------------------------
// Temporary names

// Creates a new empty file for a page workbook or work file in the private
// temporary folder ("CFT", a hexadecimal number, ".tmp"; mode 0600) and
// returns its path; empty on failure.
std::string MakeTempFileName();

// ---------------------------------------------------------------------------
// The calling thread's message queue. There are no windows yet: messages are
// posted to the thread, and the quit request stays until it is taken.

constexpr UINT WM_QUIT = 0x0012;
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;

struct MSG {
  void* hwnd;
  UINT message;
  uintptr_t wParam;
  intptr_t lParam;
};

// Posts a message to the calling thread (a window handle is refused: FALSE).
BOOL PostMessageA(void* hwnd, UINT message, uintptr_t wParam, intptr_t lParam);
// Asks the thread's message loop to end: WM_QUIT comes after the other messages.
void PostQuitMessage(int exitCode);
// The next message within [filterMin, filterMax] (0, 0: any); removed with PM_REMOVE.
BOOL PeekMessageA(MSG* msg, void* hwnd, UINT filterMin, UINT filterMax, UINT remove);
// Takes and dispatches every waiting message. A quit request is posted again
// and the pump returns, so that the loop it was meant for still sees it.
void PumpMessages();

// ---------------------------------------------------------------------------
// Resources of a module

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;

// A resource type or name: a number (1 to 65535) or a text compared without
// regard to ASCII case; "#123" is the number 123.
class ResourceId {
 public:
  ResourceId(int id) : m_id(id > 0 && id <= 0xFFFF ? id : -1) {}
  ResourceId(const char* name);
  ResourceId(std::string_view name) : ResourceId(std::string(name).c_str()) {}
  bool operator==(const ResourceId& other) const;

 private:
  int m_id = 0;  // 0: a name; -1: a number out of range, which matches nothing
  std::string m_name;
};

// Adds a resource to a module's table (what linking it into the module
// would do); replaces one of the same type and name.
BOOL AddModuleResource(HMODULE module, const ResourceId& type, const ResourceId& name, std::string_view bytes);
// A heap copy of a resource's bytes and its size; null (size 0) when the
// module has no such resource.
std::unique_ptr<BYTE[]> LoadResourceCopy(HMODULE module, const ResourceId& name, const ResourceId& type,
                                         DWORD* size);

// ---------------------------------------------------------------------------
// Paper sizes and colours

// Width and height in tenths of a millimetre of a Windows paper number
// (DMPAPER_); false, with the outputs unchanged, for a number not in the table.
bool GetPaperSize(int paper, LONG* width, LONG* height);

using COLORREF = DWORD;
// The colour (0x00BBGGRR) of an indexed colour: 0 to 63 the palette, 65
// white, any other number black.
COLORREF GetIndexedColor(int index);
