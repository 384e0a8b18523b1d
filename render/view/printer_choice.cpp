// Choosing the printer by name, applying a sheet's paper and the view's
// print settings to the printer settings, and the small queries on the
// printer (its name, a paper's number).
#include <algorithm>
#include <cstring>

#include "platform/win/text.h"
#include "render/view/xls_view.h"

using namespace cf::gdi;

namespace {

// The fields a driver takes when it does not say which it supports:
// orientation, paper size, length, width, copies, quality, colour, duplex.
constexpr uint32_t kCommonFields = 0x1D0F;
constexpr HRESULT kNoPrinterUsable = 213;

}  // namespace

std::vector<uint8_t> CXlsView::DriverSettings(std::string_view name) const {
  const std::shared_ptr<const PrinterInfo> printer = m_printers->Find(name);
  if (!printer) return {};
  return WriteDevMode(printer->DefaultSettings());
}

void CXlsView::TakePrinterPapers() {
  const std::shared_ptr<const PrinterInfo> printer = m_printers->Find(m_printerName);
  m_papers = printer ? printer->papers : std::vector<PaperInfo>();
}

void CXlsView::ApplySheetToDevMode(std::string_view printerName, DevMode& settings) const {
  if (m_sheetCount == 0 || !m_current) return;
  const CSheetDocument& sheet = *m_current;
  const std::shared_ptr<const PrinterInfo> printer = m_printers->Find(printerName);
  const uint32_t supported = printer ? printer->fields : 0;
  if (supported == 0) {
    settings.fields |= kCommonFields;
  } else {
    settings.fields &= supported;
  }
  const auto clamp16 = [](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); };
  settings.paperSize = clamp16(sheet.paperNumber);
  settings.paperLength = clamp16(sheet.paperLengthTenths);
  settings.paperWidth = clamp16(sheet.paperWidthTenths);
  // The same reading of the orientation as the layout's: only 0 is landscape.
  settings.orientation = sheet.orientation != 0 ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
  if (sheet.customPaper == 1) {
    if (printer) {
      settings.paperLength = clamp16(std::clamp<int32_t>(settings.paperLength, printer->minLength, printer->maxLength));
      settings.paperWidth = clamp16(std::clamp<int32_t>(settings.paperWidth, printer->minWidth, printer->maxWidth));
    }
    if (!sheet.paperName.empty()) settings.formName = CutUtf8(sheet.paperName, DevMode::kNameBytes - 1);
    if (m_nt) settings.paperSize = static_cast<int16_t>(FindPrinterForm(*m_printers, printerName, sheet.paperName));
  }
  settings.printQuality = clamp16(m_viewSettings.printQuality);
  settings.color = clamp16(m_viewSettings.colorMode);
  settings.duplex = clamp16(m_viewSettings.duplex);
  settings.copies = clamp16(m_viewSettings.copies);
}

HRESULT CXlsView::SelectPrinter(int32_t dialog, const char* name) {
  // The print dialog comes with the preview's windows; until then a choice
  // asked with the dialog is made as without it.
  (void)dialog;
  std::string kept;
  std::vector<uint8_t> working;
  if (name) {
    kept = CutUtf8(name, kMaxPrinterName);
    if (kept == m_printerName && m_printerSettings.size() > 1) {
      working = m_printerSettings;
    } else {
      working = DriverSettings(kept);
      if (working.empty()) return E_FAIL;
    }
  } else {
    kept = m_printers->DefaultName();
    working = DriverSettings(kept);
  }
  if (HasPages()) {
    DevMode mode;
    if (ReadDevMode(working, mode)) {
      ApplySheetToDevMode(kept, mode);
      working = WriteDevMode(mode);
    }
  }
  if (working.size() <= 1) return kNoPrinterUsable;
  m_printerName = std::move(kept);
  m_printerSettings = std::move(working);
  m_printerFound = 1;
  if (HasPages()) LayOutDocument(1);
  return S_OK;
}

HRESULT CXlsView::SetPrinter(const char* name, int32_t dialog) {
  (void)dialog;  // the driver's own property dialog: none for these printers
  m_printerName = CutUtf8(name ? name : "", kMaxPrinterName);
  const std::shared_ptr<const PrinterInfo> printer = m_printers->Find(m_printerName);
  if (!printer) return S_OK;
  DevMode settings;
  if (!ReadDevMode(m_printerSettings, settings)) settings = printer->DefaultSettings();
  if (HasPages()) ApplySheetToDevMode(m_printerName, settings);
  // The driver answers with the settings it keeps: its own name, and only
  // the fields it supports.
  settings.deviceName = CutUtf8(printer->name, DevMode::kNameBytes - 1);
  if (printer->fields != 0) settings.fields &= printer->fields;
  m_printerSettings = WriteDevMode(settings);
  if (settings.fields & DM_PRINTQUALITY) m_viewSettings.printQuality = settings.printQuality;
  if (settings.fields & DM_COLOR) m_viewSettings.colorMode = settings.color;
  if (settings.fields & DM_DUPLEX) m_viewSettings.duplex = settings.duplex;
  if (settings.fields & DM_COPIES) m_viewSettings.copies = settings.copies;
  if (m_current && m_sheetCount > 0) {
    CSheetDocument& sheet = *m_current;
    if (settings.fields & DM_PAPERSIZE) {
      sheet.paperNumber = settings.paperSize;
      sheet.customPaper = m_nt ? (settings.paperSize > 118 ? 1 : 0) : (settings.paperSize == 256 ? 1 : 0);
      sheet.paperLengthTenths = settings.paperLength;
      sheet.paperWidthTenths = settings.paperWidth;
    }
    if (settings.fields & DM_ORIENTATION) sheet.orientation = settings.orientation == DMORIENT_LANDSCAPE ? 0 : 2;
    sheet.paperName = (settings.fields & DM_FORMNAME) ? settings.formName : std::string();
  }
  return S_OK;
}

HRESULT CXlsView::GetPrinterName(char* buffer, int32_t capacity) const {
  if (!buffer) return E_POINTER;
  if (capacity <= 0 || static_cast<size_t>(capacity) < m_printerName.size() + 1) {
    if (capacity > 0) buffer[0] = 0;
    return E_INVALIDARG;
  }
  std::memcpy(buffer, m_printerName.c_str(), m_printerName.size() + 1);
  return S_OK;
}

HRESULT CXlsView::GetPaperNumber(const char* name, int32_t* number) const {
  if (!number) return E_POINTER;
  *number = -1;
  const std::shared_ptr<const PrinterInfo> printer = m_printers->Find(m_printerName);
  if (!printer || !name) return S_OK;
  for (const PaperInfo& paper : printer->papers) {
    if (cf::EqualsNoCaseAscii(std::string_view(paper.name), std::string_view(name))) {
      *number = paper.number;
      break;
    }
  }
  return S_OK;
}

HRESULT CXlsView::SetPrintQuality(int32_t value) {
  m_viewSettings.printQuality = value;
  // The settings of a chosen printer take it at once.
  DevMode settings;
  if (m_printerSettings.size() > 1 && ReadDevMode(m_printerSettings, settings)) {
    settings.printQuality = static_cast<int16_t>(std::clamp<int32_t>(value, -32768, 32767));
    m_printerSettings = WriteDevMode(settings);
  }
  return S_OK;
}
