// The control's two paths to its host: the error path (SetErrorNo), through
// which every operation of the control and its automation objects ends in
// one error number, and the progress step (OnProgress) of long operations,
// which returns the host's request to stop.
//
// SetErrorNo stores the number in the engine (ErrorNo reads it), offers it
// to the host's error procedure or, without one, to the Error event (either
// may change it; 0 cancels the error), leaves an error object with the
// stored number's message on the thread, and returns 0xA0000000 | number:
// a failure for every number, so a stopped save or print never reads as
// success. OnProgress tells a progress window, else the host's progress
// procedure, else the Progress event; any nonzero stop request stops.
#pragma once

#include <cstdint>
#include <string>

#include "engine/xls_interface.h"
#include "platform/com/connection_point.h"
#include "render/view/view_services.h"

namespace cf::host {

// The host's procedures. The user value is the host's, pointer-sized.
using ErrorProc = void (*)(LONG* err, intptr_t user);
using ProgressProc = void (*)(LONG kind, LONG count, LONG total, LONG* stop, intptr_t user);

// The help topic and file every error object names.
constexpr DWORD kErrorHelpContext = 100;
inline constexpr char16_t kErrorHelpFile[] = u"Paginary36.chm";

// The HRESULT of a reported error number.
constexpr HRESULT ErrorResult(ULONG err) { return static_cast<HRESULT>(0xA0000000u | err); }

class CErrorProgress {
 public:
  // `engine` stores the numbers and gives their texts; `source` is the
  // class identifier the error objects carry; `events` is the control's
  // connection point of _SheetcastEvents. All three outlive this object.
  CErrorProgress(IXlsObject& engine, const CLSID& source, const ConnectionPoint& events);

  // A null procedure turns the callback off. S_OK.
  HRESULT SetOnErrorProc(ErrorProc proc, intptr_t user);
  HRESULT SetOnProgressProc(ProgressProc proc, intptr_t user);
  // The progress window (null: none); borrowed until replaced. S_OK.
  HRESULT SetProgress(IProgressWindow* window);
  IProgressWindow* GetProgress() const { return m_progressWindow; }

  // The error path: S_OK for 0 (and for a number the host cancelled), else
  // ErrorResult of the number the host left.
  HRESULT SetErrorNo(ULONG err);
  // One progress step: S_OK, or E_FAIL with the stop request in *stop (a
  // window's own nonzero value when it fits 16 bits, else -1).
  HRESULT OnProgress(LONG kind, LONG count, LONG total, LONG* stop);

  // The engine's stored number and its message (UTF-16).
  HRESULT get_ErrorNo(INT* value);
  HRESULT get_ErrorMessage(BSTR* value);

 private:
  std::u16string StoredMessage();

  IXlsObject& m_engine;
  CLSID m_source;
  const ConnectionPoint& m_events;
  ErrorProc m_errorProc = nullptr;
  intptr_t m_errorUser = 0;
  ProgressProc m_progressProc = nullptr;
  intptr_t m_progressUser = 0;
  IProgressWindow* m_progressWindow = nullptr;
};

// ISupportErrorInfo of the control: S_OK for ISheetcast, S_FALSE otherwise.
HRESULT SheetcastSupportsErrorInfo(REFIID iid);

}  // namespace cf::host
