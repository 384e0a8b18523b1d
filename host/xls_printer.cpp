// The printer object: each setting passed to the view unchanged.
#include "host/xls_printer.h"

#include "host/host_texts.h"
#include "host/sheetcast_interface.h"
#include "host/xls_page.h"

namespace cf::host {
namespace {

using Pr = IXlsPrinter;
// The get and put entries of a property share one id, 920 for PrintQuality, and differ in the kind
// of access. Copies has a put entry alone, so a script cannot read it.
constexpr DispatchMember kPrinterMembers[] = {
    DispGet<&Pr::get_PrintQuality>(u"PrintQuality", 920),
    DispPut<&Pr::put_PrintQuality>(u"PrintQuality", 920, kPutLong),
    DispGet<&Pr::get_ColorMode>(u"ColorMode", 921),
    DispPut<&Pr::put_ColorMode>(u"ColorMode", 921, kPutLong),
    DispGet<&Pr::get_Duplex>(u"Duplex", 922),
    DispPut<&Pr::put_Duplex>(u"Duplex", 922, kPutLong),
    DispPut<&Pr::put_Copies>(u"Copies", 923, kPutLong),
};

}  // namespace

constinit const DispatchInterface kXlsPrinterInterface{u"IXlsPrinter", kIidIXlsPrinter, kPrinterMembers};

}  // namespace cf::host

using namespace cf::host;

cf::ComPtr<CXlsPrinter> CXlsPrinter::Create(ISheetcast* owner) {
  return cf::ComPtr<CXlsPrinter>::Attach(new CXlsPrinter(owner));
}

// Asks the control until it gets a view, then answers from m_view without asking again. The
// pointer is a plain one that holds no reference; Detach clears it together with the control,
// after which this returns null and each property answers CO_E_OBJNOTCONNECTED.
IReportView* CXlsPrinter::View() {
  if (!m_view && m_owner) m_owner->GetXlsView(&m_view);
  return m_view;
}

HRESULT CXlsPrinter::get_PrintQuality(LONG* value) {
  IReportView* view = View();
  return view ? GiveOut<LONG>(view->Settings().printQuality, value) : CO_E_OBJNOTCONNECTED;
}

// Goes through the view's own setter and returns its result, so this write can fail even when
// connected. The other puts store straight into the view's settings.
HRESULT CXlsPrinter::put_PrintQuality(LONG value) {
  IReportView* view = View();
  return view ? view->SetPrintQuality(value) : CO_E_OBJNOTCONNECTED;
}

HRESULT CXlsPrinter::get_ColorMode(LONG* value) {
  IReportView* view = View();
  return view ? GiveOut<LONG>(view->Settings().colorMode, value) : CO_E_OBJNOTCONNECTED;
}

// The value is stored without a range check, so S_OK says that it was kept, not that a printer
// supports it.
HRESULT CXlsPrinter::put_ColorMode(LONG value) {
  IReportView* view = View();
  if (!view) return CO_E_OBJNOTCONNECTED;
  view->Settings().colorMode = value;
  return S_OK;
}

HRESULT CXlsPrinter::get_Duplex(LONG* value) {
  IReportView* view = View();
  return view ? GiveOut<LONG>(view->Settings().duplex, value) : CO_E_OBJNOTCONNECTED;
}

HRESULT CXlsPrinter::put_Duplex(LONG value) {
  IReportView* view = View();
  if (!view) return CO_E_OBJNOTCONNECTED;
  view->Settings().duplex = value;
  return S_OK;
}

// Shares the settings record with the properties above.
HRESULT CXlsPrinter::put_Copies(LONG value) {
  IReportView* view = View();
  if (!view) return CO_E_OBJNOTCONNECTED;
  view->Settings().copies = value;
  return S_OK;
}
