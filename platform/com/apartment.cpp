// The per-thread count of COM initialisations.
#include "platform/com/apartment.h"

namespace {

// Counts each thread's initialisations and holds the model chosen while that count was zero; a
// refused call leaves both unchanged.
thread_local int t_initCount = 0;
thread_local DWORD t_model = COINIT_APARTMENTTHREADED;

}  // namespace

HRESULT CoInitializeEx(void*, DWORD model) {
  // Other flag bits are dropped, so 0x6 compares equal to 0x2.
  model = model & COINIT_APARTMENTTHREADED;
  if (t_initCount > 0 && model != t_model) return RPC_E_CHANGED_MODE;
  t_model = model;
  return t_initCount++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (t_initCount > 0) --t_initCount;
}

namespace cf {
int ComInitCount() { return t_initCount; }
}  // namespace cf
