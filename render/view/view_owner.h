// What the print document and its canvas ask of their owner, the control:
// the options that change pagination and display texts, the scale unit
// and row offset of canvas figures, the error path, and the progress of a
// printout with its dialog and messages. Without an owner (or where the
// owner does not say) the defaults below hold: no options, millimetres, no
// row offset, a number returned as its failure, progress never stopped.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win/types.h"
#include "render/view/view_services.h"

// What the host sees of an error number: S_OK for 0, 214 and 218 as they
// are, any other number as the failure 0xA0000000 | number.
inline HRESULT ViewErrorResult(ULONG number) {
  if (number == 0) return S_OK;
  if (number == 214 || number == 218) return static_cast<HRESULT>(number);
  return static_cast<HRESULT>(0xA0000000u | number);
}

class IViewOwner {
 public:
  virtual ~IViewOwner() = default;
  // The OverFit option: pages are cut only at manual breaks and each page is
  // shrunk to fit.
  virtual bool GetOverFit() = 0;
  // The double mode: numbers show 15 significant digits when not 0, else 12.
  virtual int32_t GetDoubleMode() = 0;

  // ---- Canvas figures
  // The scale unit of canvas coordinates (XLSX_SCALEMODE; 6 millimetres).
  virtual HRESULT GetScaleMode(LONG* mode) {
    if (mode) *mode = 6;
    return S_OK;
  }
  // The rows the current report page lies below the engine's rows.
  virtual HRESULT GetRowOffset(LONG* offset) {
    if (offset) *offset = 0;
    return S_OK;
  }
  // Reports an error number: S_OK for 0, else the failure the host sees.
  virtual HRESULT SetErrorNo(ULONG number) { return ViewErrorResult(number); }

  // ---- Progress of a printout
  // One step (kind 1: printing); *stop becomes nonzero when the host asks
  // to stop.
  virtual HRESULT OnProgress(LONG kind, LONG count, LONG total, LONG* stop) {
    if (stop) *stop = 0;
    return S_OK;
  }
  // Whether long work shows the progress dialog (the ProgressDialog option).
  virtual bool WantsProgressDialog() { return false; }
  // Opens the progress dialog with the caption as the owner's progress
  // window; false when none can be shown. CloseProgressDialog closes it.
  virtual bool OpenProgressDialog(std::u16string_view caption) { return false; }
  virtual void CloseProgressDialog() {}
  // A message box with an OK button.
  virtual void ShowMessage(std::u16string_view text, std::u16string_view caption) {}
};
