// Sheet copies with renames through the engine, as a report makes its pages:
// the one-page template of make-workbook.py --template (a print area and two
// names over its table) is opened, and its sheet is copied N times, each
// copy then renamed ("Page k") with SheetNo + PutSheetName. Each copy adds
// the sheet's names, so the book grows; the time of each copy and rename is
// taken, and the copies around the 10th and the last are set side by side:
// when a copy costs the same whatever the book holds, the ratio stays near 1.
//
// usage: bench_engine_sheet_copies [--copies N] [TEMPLATE.xlsx]   (N: 500 by default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/xls_object.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace {

struct Measurement {
  double total = 0;
  double around10 = 0;  // mean of copies 6..15
  double last = 0;      // mean of the last ten
  double median10 = 0;
  double medianLast = 0;
  long peakMiB = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

bool Copies(const std::string& templ, int copies, Measurement& m) {
  const std::u16string out = cf::U16(templ + ".copies.xlsx");
  auto engine = cf::ComPtr<CXlsObject>::Attach(new CXlsObject());
  if (engine->OpenBook(out.c_str(), cf::U16(templ).c_str(), nullptr) != 0) return false;
  std::vector<double> each;
  const auto start = std::chrono::steady_clock::now();
  for (int k = 1; k <= copies; ++k) {
    const auto t = std::chrono::steady_clock::now();
    const std::u16string name = u"Page " + cf::U16(std::to_string(k));
    if (engine->CopySheet(0, -1) != 0 || engine->SheetNo(k) != 0 || engine->PutSheetName(name.c_str()) != 0) {
      std::fprintf(stderr, "copy %d failed\n", k);
      return false;
    }
    each.push_back(cf::bench::Seconds(t));
  }
  m.total = cf::bench::Seconds(start);
  const auto mean = [&](size_t from, size_t to) {
    double s = 0;
    for (size_t i = from; i < to; ++i) s += each[i];
    return s / static_cast<double>(to - from);
  };
  const size_t n = each.size();
  m.around10 = mean(std::min<size_t>(5, n - 1), std::min<size_t>(15, n));
  m.last = mean(n > 10 ? n - 10 : 0, n);
  m.median10 = Median(std::vector<double>(each.begin() + static_cast<ptrdiff_t>(std::min<size_t>(5, n - 1)),
                                          each.begin() + static_cast<ptrdiff_t>(std::min<size_t>(15, n))));
  m.medianLast = Median(std::vector<double>(each.end() - static_cast<ptrdiff_t>(std::min<size_t>(10, n)), each.end()));
  m.peakMiB = cf::bench::PeakMiB();
  engine->CloseBook(0);
  cf::RemoveFile(cf::U8(out));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long copyCount = 500;
  std::string templ;
  int status = 0;
  if (!cf::bench::TemplateArgs(argc, argv, "bench_engine_sheet_copies [--copies N] [TEMPLATE.xlsx]", "--copies", 5000,
                               copyCount, templ, status))
    return status;
  const int copies = static_cast<int>(std::max<long>(copyCount, 20));
  for (int run = 0; run < 3; ++run) {
    Measurement m;
    if (!cf::bench::InChild(m, [&](Measurement& r) { return Copies(templ, copies, r); })) {
      std::fprintf(stderr, "the copies failed\n");
      return 1;
    }
    std::printf("%d copies with renames of %s: %.3f s; copies 6-15 %.3f ms each (median %.3f), the last ten %.3f ms "
                "(median %.3f): %.2fx (medians %.2fx); peak %ld MiB\n",
                copies, templ.c_str(), m.total, m.around10 * 1e3, m.median10 * 1e3, m.last * 1e3,
                m.medianLast * 1e3, m.last / m.around10, m.medianLast / m.median10, m.peakMiB);
  }
  return 0;
}
