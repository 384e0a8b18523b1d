// Benchmarks of the book's lookups that every cell edit goes through: adding
// 100k shared strings of which 30% are distinct, and 10k cell-format
// find-or-adds among thousands of formats. Each has a peer: the bare hash
// map the strings pay at least, and the linear scan the index of the
// formats replaces. The calculation chain takes 100k entries besides.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/package.h"
#include "model/workbook/calc_chain.h"
#include "model/workbook/shared_strings.h"
#include "model/workbook/styles.h"
#include "platform/win/text.h"

namespace {

constexpr int kStrings = 100000;
constexpr int kUniqueStrings = 30000;
constexpr int kFormatLookups = 10000;

// The texts a report puts into cells: 30k distinct, shuffled, each repeated.
const std::vector<std::u16string>& Texts() {
  static const std::vector<std::u16string> texts = [] {
    std::vector<std::u16string> t;
    t.reserve(kStrings);
    for (int i = 0; i < kStrings; ++i) t.push_back(u"Customer " + cf::U16(std::to_string(i % kUniqueStrings)) + u" 様");
    std::shuffle(t.begin(), t.end(), std::mt19937(7));
    return t;
  }();
  return texts;
}

constexpr char kEmptySst[] =
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"0\" uniqueCount=\"0\"/>";

// A shared strings part of its own, adding enabled.
struct Strings {
  CXlsxZip zip;
  CXlsxSharedStrings holder;
  Strings() {
    CXmlsEntry* part = zip.AddXmlEntry(u"xl/sharedStrings.xml", cf::U16(kEmptySst));
    holder.Open(part, nullptr, CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
  }
};

// Builds what one round works on and takes it down again outside the time
// measured.
template <class T, class... Args>
std::unique_ptr<T> Untimed(benchmark::State& state, Args&&... args) {
  state.PauseTiming();
  auto made = std::make_unique<T>(std::forward<Args>(args)...);
  state.ResumeTiming();
  return made;
}
template <class T>
void UntimedReset(benchmark::State& state, std::unique_ptr<T>& made) {
  state.PauseTiming();
  made.reset();
  state.ResumeTiming();
}

void BM_AddSharedStrings(benchmark::State& state) {
  const auto& texts = Texts();
  for (auto _ : state) {
    auto strings = Untimed<Strings>(state);
    CT_sst& sst = *strings->holder.GetModel();
    int64_t sum = 0;
    for (const std::u16string& t : texts) sum += sst.FindOrAddString(t);
    benchmark::DoNotOptimize(sum);
    if (sst.GetStringCount() != kUniqueStrings) state.SkipWithError("wrong count");
    UntimedReset(state, strings);
  }
  state.SetItemsProcessed(state.iterations() * kStrings);
}
BENCHMARK(BM_AddSharedStrings)->Unit(benchmark::kMillisecond);

// Peer: the same sequence through a plain hash map of owned texts.
void BM_AddSharedStringsHashMapPeer(benchmark::State& state) {
  const auto& texts = Texts();
  for (auto _ : state) {
    auto map = Untimed<std::unordered_map<std::u16string, int32_t>>(state);
    int64_t sum = 0;
    for (const std::u16string& t : texts) {
      const auto it = map->find(t);
      sum += it != map->end() ? it->second : map->emplace(t, static_cast<int32_t>(map->size())).first->second;
    }
    benchmark::DoNotOptimize(sum);
    UntimedReset(state, map);
  }
  state.SetItemsProcessed(state.iterations() * kStrings);
}
BENCHMARK(BM_AddSharedStringsHashMapPeer)->Unit(benchmark::kMillisecond);

// The 30k added strings written after the items as the part's text.
void BM_SaveAddedStrings(benchmark::State& state) {
  Strings strings;
  for (const std::u16string& t : Texts()) strings.holder.GetModel()->FindOrAddString(t);
  for (auto _ : state) {
    if (!strings.holder.SaveText()) state.SkipWithError("write failed");
  }
  state.SetItemsProcessed(state.iterations() * kUniqueStrings);
}
BENCHMARK(BM_SaveAddedStrings)->Unit(benchmark::kMillisecond);

// A style sheet with `formats` cell formats, all made by find-or-add, and
// the records of 10k lookups among them; with `adding`, one pick in ten is
// a format the sheet does not have yet.
struct Formats {
  CXlsxZip zip;
  CXlsxStyles styles;
  std::vector<XfRecord> lookups;

  Formats(int formats, bool adding) {
    CXmlsEntry* part = zip.AddXmlEntry(
        u"xl/styles.xml",
        u"<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><cellXfs count=\"0\"/>"
        u"</styleSheet>");
    styles.Load(part->GetRoot());
    for (int i = 0; i < formats; ++i) {
      XfRecord r = Record(i);
      styles.GetModel()->m_cellXfs->FindOrAddXf(&r);
    }
    std::mt19937 random(11);
    for (int i = 0; i < kFormatLookups; ++i) {
      const int range = adding ? formats + formats / 9 : formats;
      const int pick = static_cast<int>(random() % static_cast<uint32_t>(range));
      lookups.push_back(Record(pick));
    }
  }
  // Formats as a report makes them: fonts, fills, borders and alignments.
  static XfRecord Record(int i) {
    XfRecord r;
    r.fontId = i % 13;
    r.fillId = (i / 13) % 7;
    r.borderId = (i / 91) % 5;
    r.numFmtId = i < 455 ? 0 : 163 + i / 455;  // every record its own
    r.applyFlags = XfRecord::kApplyFont | XfRecord::kApplyFill | XfRecord::kApplyBorder | XfRecord::kApplyAlignment;
    r.alignment.horizontal = 1 + (i / 7) % 3;
    r.alignment.wrapText = i % 2;
    return r;
  }
};

void BM_FormatLookups(benchmark::State& state) {
  const int formats = static_cast<int>(state.range(0));
  const bool adding = state.range(1) != 0;
  for (auto _ : state) {
    auto f = Untimed<Formats>(state, formats, adding);
    CT_cellXfs& xfs = *f->styles.GetModel()->m_cellXfs;
    int64_t sum = 0;
    for (const XfRecord& r : f->lookups) sum += xfs.FindOrAddXf(&r);
    benchmark::DoNotOptimize(sum);
    UntimedReset(state, f);
  }
  state.SetItemsProcessed(state.iterations() * kFormatLookups);
}
BENCHMARK(BM_FormatLookups)
    ->ArgNames({"formats", "adding"})
    ->Args({1000, 0})
    ->Args({4000, 0})
    ->Args({16000, 0})
    ->Args({4000, 1})
    ->Unit(benchmark::kMillisecond);

// Peer: the same lookups as a scan of the formats (what the index replaces).
void BM_FormatLookupsLinearPeer(benchmark::State& state) {
  const int formats = static_cast<int>(state.range(0));
  Formats f(formats, false);
  const CT_cellXfs& xfs = *f.styles.GetModel()->m_cellXfs;
  for (auto _ : state) {
    int64_t sum = 0;
    for (const XfRecord& r : f.lookups) {
      for (int i = 0; i < xfs.GetItemCount(); ++i) {
        if (xfs.GetItem(i)->m_record == r) {
          sum += i;
          break;
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kFormatLookups);
}
BENCHMARK(BM_FormatLookupsLinearPeer)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// 100k formula cells entered into the chain of a book whose second sheet
// already has formulas, so that every entry lands inside the index.
void BM_CalcChainAdd(benchmark::State& state) {
  std::u16string xml = u"<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  for (int r = 1; r <= 1000; ++r) xml += u"<c r=\"A" + cf::U16(std::to_string(r)) + u"\" i=\"2\"/>";
  xml += u"</calcChain>";
  struct Chain {
    CXlsxZip zip;
    CXlsxCalcChain holder;
  };
  for (auto _ : state) {
    auto chain = Untimed<Chain>(state);
    state.PauseTiming();
    chain->holder.Open(chain->zip.AddXmlEntry(u"xl/calcChain.xml", xml), nullptr);
    state.ResumeTiming();
    CT_calcChain& model = *chain->holder.GetModel();
    for (int32_t row = 0; row < 100000; ++row) model.SetCell(row % 7, row, 1, 0, nullptr);
    benchmark::DoNotOptimize(model.GetEntryCount());
    UntimedReset(state, chain);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_CalcChainAdd)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
