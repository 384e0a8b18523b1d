// The preview's save and print through the control.
#include "host/control_preview_host.h"

#include <vector>

#include "excel/excel_detect.h"
#include "host/sheetcast.h"
#include "platform/com/bstr.h"
#include "platform/com/class_table.h"

namespace cf::host {

// Only the control derives from this class.
CSheetcast& ControlPreviewHost::Control() { return static_cast<CSheetcast&>(*this); }

HRESULT ControlPreviewHost::OutFile(std::u16string_view path, int32_t version) {
  BSTR name = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
  if (!name) return E_OUTOFMEMORY;
  const HRESULT result = Control().OutFile(name, version);
  SysFreeString(name);
  return result;
}

HRESULT ControlPreviewHost::OutDoPrint(std::string_view documentName, std::string_view pages, int32_t copies) {
  const std::string document(documentName), range(pages);
  return Control().OutDoPrint(document.c_str(), range.c_str(), copies);
}

std::u16string ControlPreviewHost::ErrorMessage() {
  BSTR text = nullptr;
  std::u16string message;
  if (Control().get_ErrorMessage(&text) == S_OK) message = cf::BstrView(text);
  SysFreeString(text);
  return message;
}

bool ControlPreviewHost::GetStopStatus() {
  LONG stopped = 0;
  return Control().GetStopStatus(&stopped) == S_OK && stopped != 0;
}

bool ControlPreviewHost::GetPrintPropButton() {
  LONG value = 0;
  return Control().GetPrintPropButton(&value) == S_OK && value != 0;
}

bool ControlPreviewHost::GetExcelMode() {
  LONG value = 0;
  return Control().GetExcelMode(&value) == S_OK && value != 0;
}

void ControlPreviewHost::SetExcelMode(bool on) { Control().SetExcelMode(on ? 1 : 0); }

std::string ControlPreviewHost::GetDocumentName() {
  // Document names are bounded texts; the buffer grows until it holds one.
  for (LONG capacity = 256; capacity <= (1 << 20); capacity *= 4) {
    std::vector<char> buffer(static_cast<size_t>(capacity), '\0');
    if (Control().GetDocumentName(buffer.data(), capacity) == S_OK) return std::string(buffer.data());
  }
  return {};
}

// The registry's generation; without one, the application the control's
// runs start from the class table (the module's in-process one) counts as
// the generation whose class id it answers to.
int32_t ControlPreviewHost::GetExcelVersion() {
  if (const int generation = cf::excel::GetExcelVersion()) return generation;
  CLSID clsid{};
  return CLSIDFromProgID(u"Excel.Application", &clsid) == S_OK ? 97 : 0;
}

}  // namespace cf::host
