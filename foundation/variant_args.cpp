// VARIANT conversions, temporary names, the thread message queue, module
// resources, paper sizes and the indexed palette.
#include "foundation/variant_args.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/win/files.h"
#include "platform/win/text.h"

// ---------------------------------------------------------------------------
// VARIANT conversions

namespace {

// A double cut toward zero, when it fits 32 bits.
bool DoubleToLong(double d, LONG& out) {
  if (!std::isfinite(d)) return false;
  const double t = std::trunc(d);
  if (t < -2147483648.0 || t > 2147483647.0) return false;
  out = static_cast<LONG>(t);
  return true;
}

// The VARIANT a VT_VARIANT reference points to, followed once only.
const VARIANT* Followed(const VARIANT* v, bool alreadyFollowed) {
  if (alreadyFollowed || !v->pvarVal) return nullptr;
  return v->pvarVal;
}

bool IsMissing(VARTYPE vt) { return vt == VT_EMPTY || vt == VT_NULL || vt == VT_ERROR; }

// The whole-number reading of a VARIANT, with the caller's error code; the
// unsigned types count only with `unsignedToo`.
LONG ToWhole(LONG* out, const VARIANT* v, bool followed, LONG err, bool unsignedToo) {
  if (!out || !v) return err;
  if (IsMissing(v->vt)) return 0;
  const bool byRef = (v->vt & VT_BYREF) != 0;
  if (byRef && !v->byref) return err;
  switch (v->vt) {
    case VT_I2:
      *out = v->iVal;
      return 0;
    case VT_BOOL:
      *out = v->boolVal;
      return 0;
    case VT_I4:
      *out = v->lVal;
      return 0;
    case VT_UI4:
      if (!unsignedToo || v->ulVal > 0x7FFFFFFFu) return err;
      *out = static_cast<LONG>(v->ulVal);
      return 0;
    case VT_UI2:
      if (!unsignedToo) return err;
      *out = v->uiVal;
      return 0;
    case VT_R8:
      return DoubleToLong(v->dblVal, *out) ? 0 : err;
    case VT_BYREF | VT_I2:
      *out = *v->piVal;
      return 0;
    case VT_BYREF | VT_I4:
      *out = *v->plVal;
      return 0;
    case VT_BYREF | VT_UI4: {
      if (!unsignedToo) return err;
      const ULONG u = *static_cast<const ULONG*>(v->byref);
      if (u > 0x7FFFFFFFu) return err;
      *out = static_cast<LONG>(u);
      return 0;
    }
    case VT_BYREF | VT_UI2:
      if (!unsignedToo) return err;
      *out = *static_cast<const USHORT*>(v->byref);
      return 0;
    case VT_BYREF | VT_R8:
      return DoubleToLong(*v->pdblVal, *out) ? 0 : err;
    case VT_BYREF | VT_BOOL:
      *out = *v->pboolVal;
      return 0;
    case VT_BYREF | VT_VARIANT: {
      const VARIANT* inner = Followed(v, followed);
      return inner ? ToWhole(out, inner, true, err, unsignedToo) : err;
    }
    default:
      return err;
  }
}

double FromCurrency(LONGLONG cy) { return static_cast<double>(cy) / 10000.0; }

LONG ToDouble(double* out, const VARIANT* v, bool followed) {
  const LONG err = errVariantDouble;
  if (!out || !v) return err;
  if (IsMissing(v->vt)) return 0;
  if ((v->vt & VT_BYREF) && !v->byref) return err;
  switch (v->vt) {
    case VT_I2:
      *out = v->iVal;
      return 0;
    case VT_BOOL:
      *out = v->boolVal;
      return 0;
    case VT_I4:
      *out = v->lVal;
      return 0;
    case VT_R4:
      *out = v->fltVal;
      return 0;
    case VT_R8:
      *out = v->dblVal;
      return 0;
    case VT_CY:
      *out = FromCurrency(v->cyVal);
      return 0;
    case VT_BYREF | VT_I2:
      *out = *v->piVal;
      return 0;
    case VT_BYREF | VT_I4:
      *out = *v->plVal;
      return 0;
    case VT_BYREF | VT_R4:
      *out = *v->pfltVal;
      return 0;
    case VT_BYREF | VT_R8:
      *out = *v->pdblVal;
      return 0;
    case VT_BYREF | VT_CY:
      *out = FromCurrency(*v->pllVal);
      return 0;
    case VT_BYREF | VT_BOOL:
      *out = *v->pboolVal;
      return 0;
    case VT_BYREF | VT_VARIANT: {
      const VARIANT* inner = Followed(v, followed);
      return inner ? ToDouble(out, inner, true) : err;
    }
    default:
      return err;
  }
}

// A copy of the whole text, embedded NULs included.
bool CopyBstr(BSTR source, BSTR* out) {
  *out = nullptr;
  if (!source) return true;
  *out = SysAllocStringLen(source, SysStringLen(source));
  return *out != nullptr;
}

}  // namespace

LONG VariantToString(BSTR* out, const VARIANT* value) {
  if (!out) return errVariantString;
  *out = nullptr;
  if (!value) return errVariantString;
  if (IsMissing(value->vt)) return 0;
  if (value->vt == VT_BSTR) return CopyBstr(value->bstrVal, out) ? 0 : errVariantString;
  if (value->vt == (VT_BYREF | VT_BSTR)) {
    if (!value->pbstrVal) return errVariantString;
    return CopyBstr(*value->pbstrVal, out) ? 0 : errVariantString;
  }
  return errVariantString;
}

LONG VariantToLong(LONG* out, const VARIANT* value) { return ToWhole(out, value, false, errVariantLong, true); }
LONG VariantToBool(LONG* out, const VARIANT* value) { return ToWhole(out, value, false, errVariantBool, false); }
LONG VariantToDouble(double* out, const VARIANT* value) { return ToDouble(out, value, false); }

// ---------------------------------------------------------------------------
// Temporary names

std::string MakeTempFileName() { return cf::CreateTempFile("CFTM"); }

// ---------------------------------------------------------------------------
// The thread message queue

namespace {

struct ThreadQueue {
  std::deque<MSG> posted;
  bool quit = false;
  int exitCode = 0;
};

ThreadQueue& Queue() {
  thread_local ThreadQueue queue;
  return queue;
}

bool InFilter(UINT message, UINT filterMin, UINT filterMax) {
  return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

}  // namespace

BOOL PostMessageA(void* hwnd, UINT message, uintptr_t wParam, intptr_t lParam) {
  if (hwnd) return 0;  // no window exists to receive it
  Queue().posted.push_back(MSG{nullptr, message, wParam, lParam});
  return 1;
}

void PostQuitMessage(int exitCode) {
  Queue().quit = true;
  Queue().exitCode = exitCode;
}

BOOL PeekMessageA(MSG* msg, void* hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  if (!msg || hwnd) return 0;
  ThreadQueue& q = Queue();
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!InFilter(it->message, filterMin, filterMax)) continue;
    *msg = *it;
    if (remove & PM_REMOVE) q.posted.erase(it);
    return 1;
  }
  if (q.quit && InFilter(WM_QUIT, filterMin, filterMax)) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<uintptr_t>(static_cast<intptr_t>(q.exitCode)), 0};
    if (remove & PM_REMOVE) q.quit = false;
    return 1;
  }
  return 0;
}

void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(static_cast<intptr_t>(msg.wParam)));
      return;
    }
    // A thread message has no window procedure to go to: dispatching it ends here.
  }
}

// ---------------------------------------------------------------------------
// Module resources

namespace {


struct Resource {
  HMODULE module;
  ResourceId type;
  ResourceId name;
  std::string bytes;
};

std::mutex g_resourceLock;
std::vector<Resource>& Resources() {
  static std::vector<Resource> resources;
  return resources;
}

}  // namespace

ResourceId::ResourceId(const char* name) {
  if (!name) {
    m_id = -1;
    return;
  }
  if (name[0] == '#' && name[1]) {
    long number = 0;
    const char* p = name + 1;
    while (*p >= '0' && *p <= '9' && number <= 0xFFFF) number = number * 10 + (*p++ - '0');
    m_id = (*p == '\0' && number > 0 && number <= 0xFFFF) ? static_cast<int>(number) : -1;
    return;
  }
  m_name = name;
}

bool ResourceId::operator==(const ResourceId& other) const {
  if (m_id < 0 || other.m_id < 0) return false;
  if (m_id != other.m_id) return false;
  return m_id != 0 || cf::EqualsNoCaseAscii(m_name, other.m_name);
}

BOOL AddModuleResource(HMODULE module, const ResourceId& type, const ResourceId& name, std::string_view bytes) {
  if (bytes.size() > 0xFFFFFFFFu) return 0;
  std::lock_guard<std::mutex> lock(g_resourceLock);
  for (auto& r : Resources()) {
    if (r.module == module && r.type == type && r.name == name) {
      r.bytes.assign(bytes);
      return 1;
    }
  }
  Resources().push_back(Resource{module, type, name, std::string(bytes)});
  return 1;
}

std::unique_ptr<BYTE[]> LoadResourceCopy(HMODULE module, const ResourceId& name, const ResourceId& type,
                                         DWORD* size) {
  if (size) *size = 0;
  std::lock_guard<std::mutex> lock(g_resourceLock);
  for (const auto& r : Resources()) {
    if (r.module != module || !(r.type == type) || !(r.name == name)) continue;
    std::unique_ptr<BYTE[]> copy(new BYTE[r.bytes.empty() ? 1 : r.bytes.size()]);
    std::memcpy(copy.get(), r.bytes.data(), r.bytes.size());
    if (size) *size = static_cast<DWORD>(r.bytes.size());
    return copy;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Paper sizes and colours

namespace {

struct PaperSize {
  LONG width, height;  // 0.1 mm; 0 for a number not in the table
};

// Indexed by the paper number; 0, 42 and 44 are not in the table.
constexpr PaperSize kPaperSizes[] = {
    {0, 0},         {2159, 2794}, {2159, 2794}, {2794, 4318}, {4318, 2794}, {2159, 3556}, {1397, 2159},
    {1841, 2667},   {2970, 4200}, {2100, 2970}, {2100, 2970}, {1480, 2100}, {2500, 3540}, {1820, 2570},
    {2159, 3302},   {2150, 2750}, {2540, 3556}, {2794, 4318}, {2159, 2794}, {984, 2254},  {1047, 2413},
    {1143, 2635},   {1206, 2794}, {1270, 2921}, {4318, 5588}, {5588, 8636}, {8636, 11176}, {1100, 2200},
    {1620, 2290},   {3240, 4580}, {2290, 3240}, {1140, 1620}, {1140, 2290}, {2500, 3530}, {1760, 2500},
    {1760, 1250},   {1100, 2300}, {984, 1905},  {1714, 1651}, {3778, 2794}, {2159, 3048}, {2159, 3302},
    {0, 0},         {1000, 1480}, {0, 0},       {2540, 2794}, {3810, 2794},
};
static_assert(sizeof kPaperSizes / sizeof kPaperSizes[0] == 47);

constexpr COLORREF kPalette[64] = {
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,  //
    0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00,  //
    0x000080, 0x008000, 0x800000, 0x008080, 0x800080, 0x808000, 0xC0C0C0, 0x808080,  //
    0xFF9999, 0x663399, 0xCCFFFF, 0xFFFFCC, 0x660066, 0x8080FF, 0xCC6600, 0xFFCCCC,  //
    0x800000, 0xFF00FF, 0x00FFFF, 0xFFFF00, 0x800080, 0x000080, 0x808000, 0xFF0000,  //
    0xFFCC00, 0xFFFFCC, 0xCCFFCC, 0x99FFFF, 0xFFCC99, 0xCC99FF, 0xFF99CC, 0x99CCFF,  //
    0xFF6633, 0xCCCC33, 0x00CC99, 0x00CCFF, 0x0099FF, 0x0066FF, 0x996666, 0x969696,  //
    0x663300, 0x669933, 0x003300, 0x003333, 0x003399, 0x663399, 0x993333, 0x333333,  //
};

}  // namespace

bool GetPaperSize(int paper, LONG* width, LONG* height) {
  constexpr int kCount = sizeof kPaperSizes / sizeof kPaperSizes[0];
  if (paper <= 0 || paper >= kCount || kPaperSizes[paper].width == 0) return false;
  if (width) *width = kPaperSizes[paper].width;
  if (height) *height = kPaperSizes[paper].height;
  return true;
}

COLORREF GetIndexedColor(int index) {
  if (index >= 0 && index < 64) return kPalette[index];
  return index == 65 ? 0xFFFFFF : 0;
}
