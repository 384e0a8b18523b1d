// Rows inserted one by one near the top of the large benchmark workbook:
// open, insert 1,000 rows (each as a report band grows: below the one
// inserted before, or each at the same row), fill every inserted row with
// ten values as the data rows hold them (numbers, texts, a formula), save;
// next to the floor of the same run and to the same work done by openpyxl
// (row_insert.py, run with /usr/bin/python3 when it has openpyxl). Each
// measurement runs in a process of its own.
//
// usage: bench_row_insert [--inserts N] [--rows N] [--no-peer] [WORKBOOK.xlsx]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_support.h"
#include "foundation/package.h"
#include "model/workbook/book.h"
#include "model/worksheet/sheet.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace {

struct Measurement {
  double open = 0;  // package and model
  double edit = 0;  // the inserts and the fills
  double inserts = 0;  // the inserts alone
  double save = 0;  // the model, then the package
  long peakMiB = 0;
  bool formulasRight = false;  // a moved formula and an inserted one read as expected
};

// Row `row` (0-based) filled as a data row of the benchmark workbook.
bool FillRow(CXlsxSheetData& sheet, int32_t row, int32_t i) {
  const std::u16string n = IntToString(row + 1);
  auto put = [&](int32_t col, int32_t type, double number, std::u16string text) {
    CellValueRecord record;
    record.type = type;
    record.number = number;
    record.integer = static_cast<int32_t>(number);
    record.text = std::move(text);
    record.noCachedResult = 1;
    return sheet.PutValue(col, row, record) == 1;
  };
  return put(0, CellValueRecord::kInteger, i % 1000 + 1, {}) && put(1, CellValueRecord::kNumber, 12.5, {}) &&
         put(2, CellValueRecord::kInteger, i - 500, {}) && put(3, CellValueRecord::kInteger, 43831 + i, {}) &&
         put(4, CellValueRecord::kString, 0, u"Inserted " + IntToString(i)) &&
         put(5, CellValueRecord::kFormulaNumber, 0, u"A" + n + u"*B" + n + u"+C" + n) &&
         put(6, CellValueRecord::kNumber, 0.25, {}) && put(7, CellValueRecord::kString, 0, u"Branch") &&
         put(8, CellValueRecord::kInteger, 1000000 + i, {}) && put(9, CellValueRecord::kNumber, 1.125, {});
}

std::u16string FormulaAt(CT_sheetData& data, int32_t col, int32_t row) {
  CT_c* cell = data.GetCell(col, row);
  return cell && cell->m_formula ? std::u16string(cell->m_formula->GetFormulaText()) : std::u16string();
}

// `atSameRow`: every row inserted at `first`; else each below the last.
bool InsertFillSave(const std::string& path, int32_t inserts, bool atSameRow, Measurement& m) {
  auto start = std::chrono::steady_clock::now();
  CXlsxZip zip;
  if (!cf::bench::OpenWorkbook(zip, path)) return false;
  CXlsxBookData book;
  if (!book.Load(zip)) {
    std::fprintf(stderr, "load failed: %s\n", book.LastErrorText());
    return false;
  }
  CXlsxSheetData* sheet = book.GetSheetByName(u"Data");
  CT_sheetData* data = sheet && sheet->GetWorksheet() ? sheet->GetWorksheet()->m_sheetData : nullptr;
  if (!data) return false;
  m.open = cf::bench::Seconds(start);
  // The first data row follows the title and the header.
  constexpr int32_t kFirst = 2;
  const int32_t lastData = data->GetRowNumberAt(data->GetRowCount() - 1);
  start = std::chrono::steady_clock::now();
  for (int32_t i = 0; i < inserts; ++i) {
    const int32_t row = atSameRow ? kFirst : kFirst + i;
    const char* reason = nullptr;
    const auto inserting = std::chrono::steady_clock::now();
    if (!sheet->InsertRows(row, 1, &reason)) {
      std::fprintf(stderr, "insert failed: %s\n", reason);
      return false;
    }
    m.inserts += cf::bench::Seconds(inserting);
    if (!FillRow(*sheet, row, i)) return false;
  }
  m.edit = cf::bench::Seconds(start);
  // The first data row of the file is now below the inserted rows, its
  // formula moved with it; the last inserted row holds its own.
  const std::u16string moved = IntToString(kFirst + inserts + 1);
  const std::u16string own = IntToString((atSameRow ? kFirst : kFirst + inserts - 1) + 1);
  m.formulasRight = FormulaAt(*data, 5, kFirst + inserts) == u"A" + moved + u"*B" + moved + u"+C" + moved &&
                    FormulaAt(*data, 5, atSameRow ? kFirst : kFirst + inserts - 1) ==
                        u"A" + own + u"*B" + own + u"+C" + own &&
                    data->GetRowNumberAt(data->GetRowCount() - 1) == lastData + inserts;
  return cf::bench::SaveAndDiscard(book, zip, path, ".inserted.xlsx", m.save, m.peakMiB);
}

}  // namespace

int main(int argc, char** argv) {
  long rows = 100000, insertCount = 1000;
  bool noPeer = false;
  std::vector<std::string> named;
  if (!cf::bench::ParseArgs(argc, argv, "bench_row_insert [--inserts N] [--rows N] [--no-peer] [WORKBOOK.xlsx]",
                            {{"--rows", &rows}, {"--inserts", &insertCount, 1, nullptr}, {"--no-peer", nullptr, 0, &noPeer}},
                            1, named))
    return 2;
  const int32_t inserts = static_cast<int32_t>(std::min<long>(insertCount, 1000000));
  const bool peer = !noPeer;
  double floor = 0;
  const std::string path = cf::bench::WorkbookAndFloor(rows, named.empty() ? nullptr : named[0].c_str(), floor);
  if (path.empty()) return 1;

  for (const bool atSameRow : {false, true}) {
    Measurement m;
    if (!cf::bench::InChild(m, [&](Measurement& r) { return InsertFillSave(path, inserts, atSameRow, r); })) {
      std::fprintf(stderr, "the run failed\n");
      return 1;
    }
    const double total = m.open + m.edit + m.save;
    std::printf("%d rows inserted one by one %s, each filled:\n", inserts,
                atSameRow ? "at the first data row" : "each below the one before, from the first data row");
    std::printf("  open %.3f s, inserts and fills %.3f s (%.1f us per row, the insert alone %.1f us), save %.3f s: "
                "%.3f s = %.2fx the floor; peak %ld MiB; formulas %s\n",
                m.open, m.edit, m.edit * 1e6 / inserts, m.inserts * 1e6 / inserts, m.save, total, total / floor,
                m.peakMiB, m.formulasRight ? "right" : "WRONG");
  }

  if (peer && std::system("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null") == 0) {
    const std::string script = std::string(CELLFORGE_BENCH_DIR) + "/row_insert.py";
    std::fflush(stdout);
    const std::string command = "/usr/bin/python3 " + script + " " + path + " " + std::to_string(inserts);
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "the openpyxl run failed\n");
  }
  return 0;
}
