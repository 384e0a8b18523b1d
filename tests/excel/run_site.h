// The control as a run sees it, for the run's tests: pages, template, work
// file and print settings set by the test; progress steps recorded, and a
// hook that may stop or abort the run at any step; canvas pictures put on
// the clipboard from pictures the test gives.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "excel/excel_run.h"
#include "tests/support/test_support.h"

namespace cf::test {


// The calls of a member ("Kind.Member", any case) that reached the
// in-process application since its test kit was reset.
size_t ServerCallsOf(std::u16string_view member);

class TestRunSite : public excel::IExcelRunSite {
 public:
  // One canvas picture of a page: its bytes (empty: one that cannot be
  // made) and its place.
  struct Picture {
    std::vector<uint8_t> bytes;
    excel::CanvasPlace place;
  };
  struct Progress {
    LONG kind, count, total;
  };

  // ---- What the test sets
  std::vector<excel::RunPage> pages;
  std::vector<std::set<LONG>> pageLists;  // per page; empty: every page up to its count
  std::u16string templatePath;
  LONG formatYear = 2007;
  LONG defaultSheet = 1, defaultColumn = 1, defaultRow = 1;
  std::u16string workFile;
  std::map<LONG, std::vector<Picture>> pictures;  // by page
  std::map<LONG, std::pair<std::u16string, std::u16string>> headFoot;  // by page
  std::set<LONG> printRange;  // empty: every page
  LONG copies = 1;
  LONG viewTotal = 0;
  LONG selected = 0;
  std::u16string printer = u"PDF Writer";
  bool lockAvailable = true;
  // Called after each progress step is recorded (its 1-based number).
  std::function<void(size_t step)> onProgress;
  // Called at each pump (its 1-based number).
  std::function<void(size_t pump)> onPump;

  // ---- What the run did
  LONG stop = 0, abort = 0, printed = 0;
  std::vector<Progress> progress;
  size_t pumps = 0;
  int locks = 0, unlocks = 0, releases = 0;

  // ---- The site
  LONG GetPageCount() override { return static_cast<LONG>(pages.size()); }
  bool GetPage(LONG index, excel::RunPage& page) override {
    if (index < 0 || index >= GetPageCount()) return false;
    page = pages[static_cast<size_t>(index)];
    return true;
  }
  std::u16string GetTemplatePath() override { return templatePath; }
  LONG GetFormatYear() override { return formatYear; }
  void GetDefaultPlace(LONG* sheet, LONG* column, LONG* row) override {
    *sheet = defaultSheet;
    *column = defaultColumn;
    *row = defaultRow;
  }
  std::u16string GetWorkFile() override { return workFile; }
  LONG& StopFlag() override { return stop; }
  LONG& AbortFlag() override { return abort; }
  void OnProgress(LONG kind, LONG count, LONG total) override {
    progress.push_back({kind, count, total});
    if (onProgress) onProgress(progress.size());
  }
  bool Lock(DWORD) override {
    if (!lockAvailable) return false;
    ++locks;
    return true;
  }
  void Unlock() override { ++unlocks; }
  void PumpMessages() override {
    ++pumps;
    if (onPump) onPump(pumps);
  }
  excel::CanvasPicture GetCanvasPicture(LONG page, LONG picture, excel::CanvasPlace& place) override {
    PumpMessages();
    const auto it = pictures.find(page);
    if (it == pictures.end() || picture < 0 || static_cast<size_t>(picture) >= it->second.size())
      return excel::CanvasPicture::kNone;
    const Picture& p = it->second[static_cast<size_t>(picture)];
    if (p.bytes.empty() || !PutOnClipboard(p.bytes)) return excel::CanvasPicture::kUnloadable;
    place = p.place;
    return excel::CanvasPicture::kOnClipboard;
  }
  void ReleaseCanvasPicture() override { ++releases; }
  LONG GetCopies() override { return copies; }
  LONG GetViewTotalPages() override { return viewTotal; }
  LONG GetReportTotalPages() override {
    LONG total = 0;
    for (const excel::RunPage& p : pages) total += p.pageCount > 0 ? p.pageCount : 1;
    return total;
  }
  LONG GetSelectedPages() override { return selected; }
  LONG& PrintedPages() override { return printed; }
  bool InPrintRange(LONG reportPage) override { return printRange.empty() || printRange.count(reportPage) != 0; }
  bool InPageList(LONG index, LONG sheetPage) override {
    const std::set<LONG>* list = ListOf(index);
    if (list) return list->count(sheetPage) != 0;
    return sheetPage >= 1 && sheetPage <= PagesOf(index);
  }
  LONG PageListHighest(LONG index) override {
    const std::set<LONG>* list = ListOf(index);
    if (list) return list->empty() ? 0 : *list->rbegin();
    return PagesOf(index);
  }
  std::u16string GetPrinterName() override {
    PumpMessages();
    return printer;
  }
  void GetHeadFoot(LONG index, std::u16string& header, std::u16string& footer) override {
    PumpMessages();
    const auto it = headFoot.find(index);
    header = it == headFoot.end() ? u"" : it->second.first;
    footer = it == headFoot.end() ? u"" : it->second.second;
  }

 private:
  static bool PutOnClipboard(const std::vector<uint8_t>& bytes);
  const std::set<LONG>* ListOf(LONG index) const {
    return index >= 0 && static_cast<size_t>(index) < pageLists.size() && !pageLists[static_cast<size_t>(index)].empty()
               ? &pageLists[static_cast<size_t>(index)]
               : nullptr;
  }
  LONG PagesOf(LONG index) const {
    const LONG count = index >= 0 && static_cast<size_t>(index) < pages.size() ? pages[static_cast<size_t>(index)].pageCount : 0;
    return count > 0 ? count : 1;
  }
};

}  // namespace cf::test
