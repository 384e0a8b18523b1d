// Values written into 100k cells of a new page book through the C API of
// the shared library (per cell CellforgeCellW, then CellforgePutValueDouble
// or CellforgePutValueStringW), next to the same cells and values through
// the automation objects as a compiled host calls them in the same run (the
// control's get_Cell with a new BSTR for the reference, then the cell
// object's put_Value). Every fourth value is a text, the others numbers;
// the cells fill 1000 rows of 100 columns. Each side runs in a process of
// its own, taking turns at going first, best of the runs (the median beside it), timed by
// the process's CPU time (steady under a loaded machine) with the wall time
// beside it. The C API is the shared library's, loaded as a host loads it;
// a third side calls the same exports linked into this program, so that
// only the C API's own work differs from the objects' side.
//
// usage: bench_capi_cells [--cells N] [--runs N]
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/reference_resolver.h"
#include "host/sheetcast.h"
#include "include/cellforge.h"
#include "platform/com/variant.h"
#include "platform/win/text.h"

namespace {

constexpr int kColumns = 100;

struct Result {
  double seconds = 0;  // CPU
  double wall = 0;
};

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Work {
  std::vector<std::u16string> refs;
  std::vector<std::u16string> texts;  // empty: the value is the number
  std::vector<double> numbers;
};

Work MakeWork(long cells) {
  Work w;
  for (long i = 0; i < cells; ++i) {
    w.refs.push_back(cf::CellText(static_cast<int32_t>(i % kColumns), static_cast<int32_t>(i / kColumns)));
    w.texts.push_back(i % 4 == 1 ? cf::U16("Item " + std::to_string(i)) : std::u16string());
    w.numbers.push_back(static_cast<double>(i) + 0.5);
  }
  return w;
}

// The library's exports the C side calls.
struct CApi {
  decltype(&CellforgeCreate) create;
  decltype(&CellforgeRelease) release;
  decltype(&CellforgeStartCreate) startCreate;
  decltype(&CellforgePageBeginW) pageBegin;
  decltype(&CellforgeCellW) cell;
  decltype(&CellforgePutValueDouble) putDouble;
  decltype(&CellforgePutValueStringW) putString;
};

bool LoadCApi(CApi& api) {
  void* library = dlopen(CELLFORGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  const auto find = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(library, name));
    return slot != nullptr;
  };
  return find(api.create, "CellforgeCreate") && find(api.release, "CellforgeRelease") &&
         find(api.startCreate, "CellforgeStartCreate") && find(api.pageBegin, "CellforgePageBeginW") &&
         find(api.cell, "CellforgeCellW") && find(api.putDouble, "CellforgePutValueDouble") &&
         find(api.putString, "CellforgePutValueStringW");
}

// The same exports linked into this program, beside the objects' own code.
CApi LinkedCApi() {
  return {&CellforgeCreate,      &CellforgeRelease,        &CellforgeStartCreate,    &CellforgePageBeginW,
          &CellforgeCellW,       &CellforgePutValueDouble, &CellforgePutValueStringW};
}

bool ThroughCApi(const Work& w, bool shared, Result& r) {
  CApi api = LinkedCApi();
  if (shared && !LoadCApi(api)) return false;
  const auto CellforgeCreate = api.create;
  const auto CellforgeRelease = api.release;
  const auto CellforgeStartCreate = api.startCreate;
  const auto CellforgePageBeginW = api.pageBegin;
  const auto CellforgeCellW = api.cell;
  const auto CellforgePutValueDouble = api.putDouble;
  const auto CellforgePutValueStringW = api.putString;
  CFHANDLE h = nullptr;
  if (CellforgeCreate(nullptr, &h) != 1 || CellforgeStartCreate(h, 2007) != 1 ||
      CellforgePageBeginW(h, u"Rep", u"1") != 1)
    return false;
  const double cpu = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < w.refs.size(); ++i) {
    if (CellforgeCellW(h, w.refs[i].c_str(), 0, 0) != 1) return false;
    const int put = w.texts[i].empty() ? CellforgePutValueDouble(h, w.numbers[i])
                                       : CellforgePutValueStringW(h, w.texts[i].c_str());
    if (put != 1) return false;
  }
  r.wall = cf::bench::Seconds(start);
  r.seconds = CpuSeconds() - cpu;
  return CellforgeRelease(h) == 1;
}

bool ThroughObjects(const Work& w, Result& r) {
  cf::ComPtr<CSheetcast> control = CSheetcast::Create();
  if (!control) return false;
  const cf::Bstr sheet(u"Rep"), one(u"1");
  if (control->StartCreate(2007) != S_OK || control->PageBegin(sheet.Get(), one.Get()) != S_OK) return false;
  VARIANT none;
  VariantInit(&none);
  const double cpu = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < w.refs.size(); ++i) {
    const cf::Bstr ref(w.refs[i]);
    IDispatch* object = nullptr;
    if (control->get_Cell(ref.Get(), none, none, &object) != S_OK) return false;
    cf::ComPtr<IXlsCell> cell = cf::ComPtr<IDispatch>::Attach(object).As<IXlsCell>();
    HRESULT put;
    if (w.texts[i].empty()) {
      put = cell->put_Value(*cf::Variant(w.numbers[i]).Get());
    } else {
      const cf::Bstr text(w.texts[i]);
      VARIANT v;
      VariantInit(&v);
      v.vt = VT_BSTR;
      v.bstrVal = text.Get();
      put = cell->put_Value(v);
    }
    if (put != S_OK) return false;
  }
  r.wall = cf::bench::Seconds(start);
  r.seconds = CpuSeconds() - cpu;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long cells = 100000, runs = 5;
  std::vector<std::string> paths;
  if (!cf::bench::ParseArgs(argc, argv, "bench_capi_cells [--cells N] [--runs N]", {{"--cells", &cells}, {"--runs", &runs}},
                            0, paths))
    return 2;
  const Work work = MakeWork(cells);
  std::vector<double> objects, shared, linked, objectsWall, sharedWall;
  for (long run = 0; run < runs; ++run) {
    // The sides take turns at going first: the first child of a round runs slower.
    Result o, c, l;
    const std::function<bool()> sides[] = {
        [&] { return cf::bench::InChild(o, [&](Result& slot) { return ThroughObjects(work, slot); }); },
        [&] { return cf::bench::InChild(c, [&](Result& slot) { return ThroughCApi(work, true, slot); }); },
        [&] { return cf::bench::InChild(l, [&](Result& slot) { return ThroughCApi(work, false, slot); }); }};
    for (int k = 0; k < 3; ++k) {
      if (!sides[(run + k) % 3]()) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
      }
    }
    objects.push_back(o.seconds);
    shared.push_back(c.seconds);
    linked.push_back(l.seconds);
    objectsWall.push_back(o.wall);
    sharedWall.push_back(c.wall);
  }
  for (auto* times : {&objects, &shared, &linked, &objectsWall, &sharedWall}) std::sort(times->begin(), times->end());
  const auto median = [](const std::vector<double>& t) { return t[t.size() / 2]; };
  std::printf("%ld cells, best of %ld runs each (median), CPU time [wall time]:\n", cells, runs);
  std::printf("  automation objects (get_Cell + put_Value):      %.4f s (%.4f s) [%.4f s]\n", objects[0],
              median(objects), objectsWall[0]);
  std::printf("  C API of libcellforge.so (CellforgeCellW + ...): %.4f s (%.4f s) [%.4f s]\n", shared[0],
              median(shared), sharedWall[0]);
  std::printf("  C API linked into this program:                 %.4f s (%.4f s)\n", linked[0], median(linked));
  std::printf("  C API over the objects (aim at most +10%%): library %+.1f%% (medians %+.1f%%), linked %+.1f%% "
              "(medians %+.1f%%)\n",
              (shared[0] / objects[0] - 1) * 100, (median(shared) / median(objects) - 1) * 100,
              (linked[0] / objects[0] - 1) * 100, (median(linked) / median(objects) - 1) * 100);
  return 0;
}
