// Values written into 100k cells of a new page book through the cell
// object as a script host calls it (per cell: the control's Cell by name
// with a new BSTR for the reference, then the cell's Value by name, each
// through GetIDsOfNames and Invoke, the cell object released again), next
// to the same cells and values straight through the engine's Cell and
// PutValue in the same run; a third side keeps the dispatch ids, as a
// compiled host does. Every fourth value is a text, the others numbers;
// the cells fill 1000 rows of 100 columns. Each side runs in a process of
// its own, alternating, best of the runs (the median beside it).
//
// usage: bench_cell_invoke [--cells N] [--runs N]
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/xls_object.h"
#include "foundation/temp_file.h"
#include "host/sheetcast.h"
#include "engine/reference_resolver.h"
#include "platform/com/variant.h"
#include "platform/win/text.h"

namespace {

constexpr int kColumns = 100;

struct Result {
  double seconds = 0;
};

// The cells and their values, the same for every side.
struct Work {
  std::vector<std::u16string> refs;
  std::vector<cf::Variant> values;
};

Work MakeWork(long cells) {
  Work w;
  w.refs.reserve(static_cast<size_t>(cells));
  w.values.reserve(static_cast<size_t>(cells));
  for (long i = 0; i < cells; ++i) {
    w.refs.push_back(cf::CellText(static_cast<int32_t>(i % kColumns), static_cast<int32_t>(i / kColumns)));
    w.values.push_back(i % 4 == 1 ? cf::Variant(cf::U16("Item " + std::to_string(i)))
                                  : cf::Variant(static_cast<double>(i) + 0.5));
  }
  return w;
}

bool ThroughEngine(const Work& w, Result& r) {
  auto engine = cf::ComPtr<CXlsObject>::Attach(new CXlsObject());
  const std::string file = MakeTempFileName();
  if (file.empty() || engine->CreateBook(cf::U16(file).c_str(), 2007, 1, nullptr) != 0) return false;
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < w.refs.size(); ++i) {
    if (engine->Cell(w.refs[i].c_str(), 0, 0) != 0 || engine->PutValue(*w.values[i].Get()) != 0) return false;
  }
  r.seconds = cf::bench::Seconds(start);
  engine->CloseBook(0);
  cf::RemoveFile(file);
  return true;
}

// One call by name: GetIDsOfNames unless the id is kept, then Invoke.
HRESULT Call(IDispatch* object, const char16_t* name, DISPID* kept, WORD flags, VARIANT* args, UINT count,
             VARIANT* result) {
  DISPID id = kept ? *kept : DISPID_UNKNOWN;
  if (id == DISPID_UNKNOWN) {
    const char16_t* names[] = {name};
    if (const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id); FAILED(hr)) return hr;
    if (kept) *kept = id;
  }
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params;
  params.rgvarg = args;
  params.cArgs = count;
  if (flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
}

bool ThroughObjects(const Work& w, bool keepIds, Result& r) {
  cf::ComPtr<CSheetcast> control = CSheetcast::Create();
  if (!control) return false;
  const cf::Bstr sheet(u"Rep"), one(u"1");
  if (control->StartCreate(2007) != S_OK || control->PageBegin(sheet.Get(), one.Get()) != S_OK) return false;
  DISPID cellId = DISPID_UNKNOWN, valueId = DISPID_UNKNOWN;
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < w.refs.size(); ++i) {
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BSTR;
    ref.bstrVal = cf::AllocBstr(w.refs[i]);  // as a script host passes a text
    VARIANT cell;
    VariantInit(&cell);
    const HRESULT got = Call(control.Get(), u"Cell", keepIds ? &cellId : nullptr, DISPATCH_PROPERTYGET, &ref, 1, &cell);
    VariantClear(&ref);
    if (got != S_OK || cell.vt != VT_DISPATCH) return false;
    VARIANT value = *w.values[i].Get();  // borrowed: the Invoke does not take it
    const HRESULT put =
        Call(cell.pdispVal, u"Value", keepIds ? &valueId : nullptr, DISPATCH_PROPERTYPUT, &value, 1, nullptr);
    VariantClear(&cell);
    if (put != S_OK) return false;
  }
  r.seconds = cf::bench::Seconds(start);
  control.Reset();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long cells = 100000, runs = 5;
  std::vector<std::string> paths;
  if (!cf::bench::ParseArgs(argc, argv, "bench_cell_invoke [--cells N] [--runs N]",
                            {{"--cells", &cells}, {"--runs", &runs}}, 0, paths))
    return 2;
  const Work work = MakeWork(cells);
  std::vector<double> engine, byName, byId;
  for (long run = 0; run < runs; ++run) {
    Result e, n, k;
    if (!cf::bench::InChild(e, [&](Result& slot) { return ThroughEngine(work, slot); }) ||
        !cf::bench::InChild(n, [&](Result& slot) { return ThroughObjects(work, false, slot); }) ||
        !cf::bench::InChild(k, [&](Result& slot) { return ThroughObjects(work, true, slot); })) {
      std::fprintf(stderr, "a run failed\n");
      return 1;
    }
    engine.push_back(e.seconds);
    byName.push_back(n.seconds);
    byId.push_back(k.seconds);
  }
  for (auto* times : {&engine, &byName, &byId}) std::sort(times->begin(), times->end());
  const auto median = [](const std::vector<double>& t) { return t[t.size() / 2]; };
  std::printf("%ld cells, best of %ld runs each (median):\n", cells, runs);
  std::printf("  engine Cell + PutValue:            %.4f s (%.4f s)\n", engine[0], median(engine));
  std::printf("  IXlsCell Value by name (Invoke):   %.4f s (%.4f s)\n", byName[0], median(byName));
  std::printf("  IXlsCell Value, ids kept:          %.4f s (%.4f s)\n", byId[0], median(byId));
  std::printf("  by name: %.2fx the engine's (aim at most 1.5x); ids kept: %.2fx\n", byName[0] / engine[0],
              byId[0] / engine[0]);
  return 0;
}
