// COM initialisation of a thread: CoInitialize and CoUninitialize counted per
// thread, with the concurrency model the first successful call chose. Our
// objects need no apartment; callers that pair these calls (the automation
// wrappers) are held to pairing them right.
#pragma once

#include "platform/win/types.h"

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);

// S_OK for the thread's first initialisation, S_FALSE for a further one of
// the same model (each to be paired with CoUninitialize), RPC_E_CHANGED_MODE
// (not counted) when the thread was initialised for the other model.
HRESULT CoInitializeEx(void* reserved, DWORD model);
// Apartment-threaded.
HRESULT CoInitialize(void* reserved);
// Undoes one successful initialisation of the thread.
void CoUninitialize();

namespace cf {
// The calling thread's count of initialisations not yet undone.
int ComInitCount();
}  // namespace cf
