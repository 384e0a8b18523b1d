// The join: a copy of the template stripped to one placeholder sheet, the
// page sheet of every page workbook copied behind it under a name of its
// own, the page's canvas pictures pasted onto the copy, the default sheet
// and cell made active, the placeholder deleted, and the result saved as
// the work file.
#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "excel/excel_run.h"
#include "excel/excel_wrappers.h"
#include "foundation/temp_file.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace cf::excel {

namespace {

constexpr char16_t kPlaceholderSheet[] = u"__WorkSheet66234__";
constexpr char16_t kNamePrefix[] = u"__NAME_Modify__";
constexpr size_t kMostSheetNameUnits = 31;
// A template bigger than this is no workbook this component writes.
constexpr uint64_t kMostTemplateBytes = uint64_t{1} << 31;

void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// Sheet names compare without regard to the case of ASCII letters.
struct AsciiCaseLess {
  static char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
  bool operator()(const std::u16string& a, const std::u16string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) { return Fold(x) < Fold(y); });
  }
};

// Copies a whole file over another: false when the source cannot be read
// or the copy cannot be written.
bool CopyWholeFile(const std::string& source, const std::string& target) {
  std::vector<uint8_t> bytes;
  if (cf::ReadRegularFile(source, kMostTemplateBytes, bytes) != cf::FileReadStatus::kOk) return false;
  return cf::WriteFileAtomic(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

std::u16string MakeNumberedSheetName(std::u16string_view name, int number) {
  const std::u16string count = u"(" + cf::U16(std::to_string(number)) + u")";
  if (name.size() + 1 + count.size() <= kMostSheetNameUnits) {
    std::u16string out(name);
    out += u' ';
    out += count;
    return out;
  }
  const std::u16string suffix = u" " + count;
  const size_t keep = suffix.size() < kMostSheetNameUnits ? kMostSheetNameUnits - suffix.size() : 0;
  // A cut never parts the two halves of a surrogate pair.
  size_t cut = std::min(keep, name.size());
  if (cut > 0 && cut < name.size() && name[cut] >= 0xDC00 && name[cut] <= 0xDFFF) --cut;
  std::u16string out(name.substr(0, cut));
  out += suffix;
  return out;
}

bool CExcelRun::PastePictures(LONG page, CExcelSheet* sheet) {
  const LONG pages = m_site.GetPageCount();
  for (LONG j = 0;; ++j) {
    m_site.OnProgress(kProgressFile, page + 1, pages);
    if (Halted()) return false;
    CanvasPlace place;
    const CanvasPicture got = m_site.GetCanvasPicture(page, j, place);
    if (Aborted()) return false;  // the call pumps messages
    if (got == CanvasPicture::kNone) return true;
    if (got == CanvasPicture::kUnloadable) continue;
    // Only a shape the paste added is sized: the sheet's own pictures and
    // charts stay where they are when the paste brought nothing.
    CExcelShapes* shapes = sheet->GetShapes();
    const LONG before = shapes->GetCount();
    sheet->GetCells(place.row, place.column)->Select();
    sheet->Paste();
    const LONG after = shapes->GetCount();
    if (before < 0 || after != before + 1) continue;
    CExcelShape* shape = shapes->GetShape(after);
    shape->SetLockAspectRatio(0);
    shape->SetHeight(place.height);
    shape->SetWidth(place.width);
    shape->IncrementLeft(place.left);
    shape->IncrementTop(place.top);
  }
}

int CExcelRun::MergePageBooks(CExcelApplication& application) {
  if (!application.SetDisplayAlerts(0)) return 0;
  m_joining = true;
  CExcelWorkbooks* books = application.GetWorkbooks();
  std::string templateCopy;
  bool saved = false;
  const std::u16string workFile = m_site.GetWorkFile();
  // Every workbook still open is closed unsaved. The workbooks are fetched
  // again: after an abort there are none, and no wrapper held is touched.
  auto fail = [&]() {
    if (CExcelWorkbooks* open = application.GetWorkbooks()) open->Close();
    if (!templateCopy.empty()) cf::RemoveFile(templateCopy);
    if (saved) cf::RemoveFile(cf::U8(workFile));
    m_joining = false;
    return 0;
  };
  if (!books) return fail();

  // The base workbook: a copy of the template (or of the first page).
  const LONG pageCount = m_site.GetPageCount();
  CExcelWorkbook* base = nullptr;
  if (pageCount < 1) {
    base = books->Add();
  } else {
    std::u16string source = m_site.GetTemplatePath();
    if (source.empty() || source[0] == 1) {
      RunPage first;
      if (!m_site.GetPage(0, first)) return fail();
      source = first.fileName;
    }
    templateCopy = MakeTempFileName();
    if (templateCopy.empty() || !CopyWholeFile(cf::U8(source), templateCopy)) return fail();
    Settle();
    base = books->Open(cf::U16(templateCopy));
  }
  if (!base) return fail();

  // None of the template's names: walked down, so that a name that cannot
  // be deleted leaves the others their numbers.
  for (LONG i = base->GetNames()->GetCount(); i >= 1; --i) {
    CExcelName* name = base->GetName(i);
    name->SetName(kNamePrefix + cf::U16(std::to_string(i)));
    name->Delete();
  }
  base->GetSheet(1)->SetName(kPlaceholderSheet);
  std::map<std::u16string, int, AsciiCaseLess> nameCounts;
  const LONG templateSheets = base->GetSheets()->GetCount();
  for (LONG i = 2; i <= templateSheets; ++i) {
    if (!base->GetSheet(2)->Delete()) return fail();
  }

  for (LONG i = 0; i < pageCount; ++i) {
    m_site.OnProgress(kProgressFile, i + 1, pageCount);
    if (Halted()) return fail();
    RunPage page;
    if (!m_site.GetPage(i, page)) return fail();
    CExcelWorkbook* book = books->Open(page.fileName);
    if (!book) return fail();
    if (i == 0 && !base->GetStyles()->Merge(book)) return fail();
    CExcelSheet* last = base->GetSheet(base->GetSheets()->GetCount());
    const int number = ++nameCounts[page.sheetName];
    CExcelSheet* sheet = book->GetSheetByName(page.sheetName);
    sheet->SetName(MakeNumberedSheetName(page.sheetName, number));
    if (!sheet->CopyTo(last, 0)) return fail();
    if (!book->Close(0)) return fail();
    books->Discard(book);
    CExcelSheet* copied = base->GetSheet(base->GetSheets()->GetCount());
    if (!PastePictures(i, copied)) return fail();
  }

  // The first sheet of each name takes the plain name back.
  for (const auto& [name, count] : nameCounts) {
    base->GetSheetByName(MakeNumberedSheetName(name, 1))->SetName(name);
  }
  LONG defaultSheet = 1, column = 1, row = 1;
  m_site.GetDefaultPlace(&defaultSheet, &column, &row);
  CExcelSheet* active = base->GetSheet(std::min(pageCount, defaultSheet) + 1);
  active->Select(1);
  active->GetCells(row, column)->Activate();
  if (!base->GetSheetByName(kPlaceholderSheet)->Delete()) return fail();

  if (static_cast<int>(application.GetVersion()) < kLeastVersion || m_site.GetFormatYear() < kLeastFormatYear)
    return fail();
  if (workFile.empty() || !base->SaveAs(workFile)) return fail();
  saved = true;
  // Nothing changed since the save: closing without saving again leaves
  // the same file and spares writing the whole book twice.
  base->Close(0);
  books->Discard(base);
  if (!books->Close()) return fail();
  cf::RemoveFile(templateCopy);
  templateCopy.clear();
  Settle();
  return 1;
}

}  // namespace cf::excel
