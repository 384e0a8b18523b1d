// The add-in link's calls, through the type-information invoke.
#include "excel/addin_link.h"

#include <mutex>
#include <string>
#include <vector>

#include "excel/excel_detect.h"
#include "excel/type_info_invoke.h"
#include "platform/com/class_table.h"
#include "platform/win/text.h"

namespace cf::excel {

namespace {

// The most arguments the link hands to a workbook's "Open".
constexpr int kOpenArguments = 14;
// "_Run2" takes the macro and 30 arguments.
constexpr int kRunArguments = 31;

// Guards the object that ExcelObject() returns. CurrentExcel, the constructor and QuitExcel take
// it around their access, so any new use of ExcelObject() must hold it too.
std::mutex g_excelLock;
ComPtr<IUnknown>& ExcelObject() {
  static ComPtr<IUnknown> object;
  return object;
}

// Returns a counted copy, so callers can make their calls without the lock and still hold the
// object if QuitExcel empties the shared slot meanwhile.
ComPtr<IUnknown> CurrentExcel() {
  std::lock_guard<std::mutex> lock(g_excelLock);
  return ExcelObject();
}

VARIANT NullVariant() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_NULL;
  return v;
}

// Gives an empty pointer unless the variant holds a non-null VT_DISPATCH, so one test by the
// caller covers both a failed call and a result of another type.
ComPtr<IDispatch> ObjectOf(const Variant& value) {
  if (value.Get()->vt != VT_DISPATCH || !value.Get()->pdispVal) return {};
  return ComPtr<IDispatch>(value.Get()->pdispVal);
}

}  // namespace

CExcelAutomation::CExcelAutomation() {
  // Held across the creation as well, so two constructors running at once cannot both find the
  // slot empty and start two applications.
  std::lock_guard<std::mutex> lock(g_excelLock);
  if (ExcelObject()) return;
  for (const auto& [clsid, generation] : {std::pair{kApplicationClsid97, 97}, std::pair{kApplicationClsid95, 95}}) {
    IUnknown* object = nullptr;
    if (CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IUnknown::kIid,
                         reinterpret_cast<void**>(&object)) == S_OK &&
        object) {
      // Attach takes over the reference that CoCreateInstance handed out; adding another would
      // keep the application from being released.
      ExcelObject() = ComPtr<IUnknown>::Attach(object);
      m_generation = generation;
      return;
    }
  }
}

CExcelAutomation::~CExcelAutomation() {
  // The workbook reference goes first, since it belongs to the application that QuitExcel is about
  // to end.
  m_workbook.Reset();
  QuitExcel();
}

HRESULT CExcelAutomation::OpenWorkbook(std::u16string_view fileName) {
  const ComPtr<IUnknown> excel = CurrentExcel();
  if (!excel) return E_FAIL;
  const ComPtr<IDispatch> workbooks =
      ObjectOf(m_generation == 95 ? CallMethodN(excel.Get(), 0, "Workbooks") : GetDispatchProperty(excel.Get(), "Workbooks"));
  if (!workbooks) return E_FAIL;
  const Bstr name(fileName);
  Variant opened;
  if (m_generation == 95) {
    Variant file(fileName);
    const InfoArg args[] = {InfoArg::Pointer(file.Get())};
    opened = CallMethod(workbooks.Get(), "Open", args);
  } else {
    // The file name fills the first place and the loop adds 13 nulls, which makes the 14 of
    // kOpenArguments.
    const VARIANT null = NullVariant();
    std::vector<InfoArg> args{InfoArg::Pointer(name.Get())};
    for (int i = 1; i < kOpenArguments; ++i) args.push_back(InfoArg::Pointer(&null));
    opened = CallMethod(workbooks.Get(), "Open", args);
  }
  m_workbook = ObjectOf(opened);
  return S_OK;
}

HRESULT CExcelAutomation::RunMacro(const char16_t* macro, const std::string_view* text) {
  const ComPtr<IUnknown> excel = CurrentExcel();
  // Without an application nothing is run, and the answer is still S_OK.
  if (!excel) return S_OK;
  Variant name{std::u16string_view(macro)};
  Variant argument;
  if (text) {
    std::u16string wide;
    AnsiToWide(*text, wide);
    argument = Variant(std::u16string_view(wide));
  }
  const VARIANT null = NullVariant();
  std::vector<InfoArg> args{InfoArg::Pointer(name.Get())};
  if (text) args.push_back(InfoArg::Pointer(argument.Get()));
  if (m_generation == 95) {
    CallMethod(excel.Get(), "Run", args);
  } else {
    while (args.size() < static_cast<size_t>(kRunArguments)) args.push_back(InfoArg::Pointer(&null));
    CallMethod(excel.Get(), "_Run2", args);
  }
  return S_OK;
}

HRESULT CExcelAutomation::RunInstallMacro(std::string_view text) { return RunMacro(u"AddIN_Install", &text); }

HRESULT CExcelAutomation::RunUninstallMacro() { return RunMacro(u"AddIN_UnInstall", nullptr); }

HRESULT CExcelAutomation::CloseWorkbook() {
  if (!m_workbook) return E_FAIL;
  const VARIANT null = NullVariant();
  // SaveChanges, Filename, RouteWorkbook.
  const InfoArg args[] = {InfoArg::Pointer(&null), InfoArg::Pointer(&null), InfoArg::Pointer(&null)};
  CallMethod(m_workbook.Get(), "Close", args);
  // Empties the member, so a second close answers E_FAIL.
  m_workbook.Reset();
  return S_OK;
}

bool IsExcelRunning() { return static_cast<bool>(CurrentExcel()); }

void QuitExcel() {
  ComPtr<IUnknown> excel;
  {
    std::lock_guard<std::mutex> lock(g_excelLock);
    // Takes the object out under the lock but calls Quit after releasing it, so a slow Quit blocks
    // nobody. Of two callers at once, only one gets the object and calls Quit.
    excel = std::move(ExcelObject());
    ExcelObject().Reset();
  }
  if (excel) CallMethod(excel.Get(), "Quit");
}

int AddInInstall(std::string_view /*text*/) { return kAddInMissing; }

int AddInUnInstall() { return kAddInMissing; }

}  // namespace cf::excel
