// A print document for the control's tests: it keeps what it was asked,
// gives one page per loaded sheet unless told otherwise, holds its settings
// in the plain structure the real view keeps, and answers the printer,
// paper and preview calls as a test scripts them. The preview answers 0;
// a print steps the control's progress once per page (its stop ends the
// print) and answers as scripted (0, 222 or 223).
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/sheetcast.h"
#include "platform/win/text.h"
#include "render/view/view_services.h"

namespace cf::test {

// Plays the view behind the control: requests are kept as text lines in `calls`, and answers come
// from public fields that a test sets directly. A load runs BeginLoad, LoadSheet per sheet, then
// EndLoad, which turns `loaded` into `pageCounts`. GetPageCount, GetAllPage, SetPage and ViewPrint
// work from those counts, so between BeginLoad and EndLoad they still see the previous load's.
// LoadSheet and SetPage leave no line, so a load shows in `calls` as BeginLoad directly followed
// by EndLoad.
class RecordingView final : public IReportView {
 public:
  struct LoadedSheet {
    std::u16string file;
    std::u16string sheet;
    int32_t index;
    std::string pages;
    int32_t book;
  };

  // A factory that makes one recording view and points `made` at it.
  static host::ReportViewFactory Factory(RecordingView** made) {
    // `made` is copied into the lambda, so the pointer it addresses must still exist when the
    // factory is called. Ownership goes out with the return value; `*made` merely borrows the view
    // and dangles once its owner destroys it.
    return [made](IXlsObject*, IViewOwner* owner) {
      auto view = std::make_unique<RecordingView>();
      view->owner = owner;
      if (made) *made = view.get();
      return view;
    };
  }

  HRESULT PrepareDocument(int32_t which) override {
    calls.push_back("PrepareDocument " + std::to_string(which));
    if (which == -1) {
      // -1 resets the document, counter included; other values add one to the counter whatever
      // number they carry.
      prepared = 0;
      loaded.clear();
      pageCounts.clear();
    } else {
      ++prepared;
    }
    return S_OK;
  }
  void BeginLoad() override {
    calls.push_back("BeginLoad");
    loaded.clear();
  }
  void LoadSheet(const char16_t* file, const char16_t* sheet, int32_t index, const char* pages,
                 int32_t book) override {
    // Null texts are stored as empty ones, so a test cannot tell the two apart here.
    loaded.push_back({file ? file : u"", sheet ? sheet : u"", index, pages ? pages : "", book});
  }
  void EndLoad() override {
    calls.push_back("EndLoad");
    // The counts are fixed at this moment: a later change of `pagesPerSheet` needs another load to
    // show. Two sheets at 2 pages give {2, 2}, a total of 4.
    pageCounts.assign(loaded.size(), pagesPerSheet);
  }
  // `sheet` counts from 0; a number outside the load answers 0 pages with S_OK, not an error.
  HRESULT GetPageCount(int32_t sheet, int32_t* count) override {
    *count = sheet >= 0 && static_cast<size_t>(sheet) < pageCounts.size() ? pageCounts[sheet] : 0;
    return S_OK;
  }
  HRESULT GetAllPage(int32_t* count) override {
    *count = 0;
    for (int32_t n : pageCounts) *count += n;
    return S_OK;
  }
  HRESULT GetPage(int32_t* page) override {
    *page = currentPage;
    return S_OK;
  }
  HRESULT SetPage(int32_t page) override {
    int32_t all = 0;
    GetAllPage(&all);
    // Pages count from 1. With 3 pages, 9 becomes 3 and 0 becomes 1. Without pages the range 1 to
    // 0 would be invalid for std::clamp, so the current page is left alone.
    if (all > 0) currentPage = std::clamp(page, 1, all);
    return S_OK;
  }
  HRESULT GetCanvasCount(int32_t* count) override {
    *count = canvasCount;
    return S_OK;
  }
  // The scripted canvas pictures of each sheet; an empty picture is one
  // that cannot be made (E_FAIL).
  HRESULT GetCanvasPicture(int32_t sheet, int32_t anchor, CanvasPictureOut* out) override {
    calls.push_back("GetCanvasPicture " + std::to_string(sheet) + " " + std::to_string(anchor));
    const auto it = canvasPictures.find(sheet);
    // S_FALSE marks the end of a sheet's pictures, apart from E_FAIL for one that exists but is
    // empty. The negative test must come before the cast, which would turn -1 into a huge index.
    if (anchor < 0 || it == canvasPictures.end() || static_cast<size_t>(anchor) >= it->second.size()) return S_FALSE;
    *out = it->second[static_cast<size_t>(anchor)];
    return out->picture.type == cf::gdi::PICTYPE_NONE ? E_FAIL : S_OK;
  }
  void Clear() override {
    calls.push_back("Clear");
    loaded.clear();
    pageCounts.clear();
  }
  HRESULT SetZoom(int32_t zoom) override {
    calls.push_back("SetZoom " + std::to_string(zoom));
    settings.zoom = zoom;
    return S_OK;
  }
  HRESULT GetZoom(int32_t* zoom) override {
    *zoom = settings.zoom;
    return S_OK;
  }
  bool HasPrinter() override { return hasPrinter; }
  HRESULT ChoosePrinter(int32_t dialog, const char* name, WindowHandle) override {
    calls.push_back("ChoosePrinter " + std::to_string(dialog) + " " + (name ? name : "(current)"));
    // A missing printer wins over the name, so even a null name gets 213. An unknown name fails
    // and keeps the printer chosen before.
    if (!hasPrinter) return 213;
    if (!name) return S_OK;
    if (!printers.count(name)) return E_FAIL;
    printerName = name;
    return S_OK;
  }
  HRESULT GetPrinterName(char* buffer, int32_t capacity) override {
    if (!buffer) return E_POINTER;
    // The terminator needs room too: "Cellforge PDF" has 13 characters and takes a capacity of 14.
    if (printerName.size() + 1 > static_cast<size_t>(capacity)) return E_INVALIDARG;
    std::memcpy(buffer, printerName.c_str(), printerName.size() + 1);
    return S_OK;
  }
  HRESULT GetPaperNumber(const char* name, int32_t* number) override {
    *number = -1;
    // Names match without regard to case; with no match the number stays -1 and the call still
    // succeeds.
    for (const auto& [paper, n] : papers)
      if (strcasecmp(paper.c_str(), name ? name : "") == 0) *number = n;
    return S_OK;
  }
  HRESULT GetCopy(int32_t* copies) override {
    *copies = settings.copies;
    return S_OK;
  }
  HRESULT SetPrintQuality(int32_t quality) override {
    settings.printQuality = quality;
    return S_OK;
  }
  ViewSettings& Settings() override { return settings; }
  HRESULT ViewWindow(int32_t zoom, WindowHandle) override {
    calls.push_back("ViewWindow " + std::to_string(zoom));
    return 0;
  }
  HRESULT ViewDialog(int32_t zoom, int32_t x, int32_t y, int32_t w, int32_t h, WindowHandle) override {
    calls.push_back("ViewDialog " + std::to_string(zoom) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                    std::to_string(w) + "x" + std::to_string(h));
    return 0;
  }
  HRESULT ViewPrint(const char* document, const char* pages, int32_t copies) override {
    calls.push_back(std::string("ViewPrint ") + (document ? document : "") + " " + (pages ? pages : "") + " " +
                    std::to_string(copies));
    // An owner of another type, or none, gets no steps, and the print goes straight to its
    // scripted result.
    if (auto* control = dynamic_cast<CSheetcast*>(owner)) {
      int32_t all = 0;
      GetAllPage(&all);
      for (int32_t page = 1; page <= all; ++page) {
        LONG stop = 0;
        control->OnProgress(1, page, all, &stop);
        // Counted before the stop is looked at, so the page that stopped the print is included: a
        // stop at page 2 of 3 leaves 2.
        ++printSteps;
        if (stop) break;
      }
    }
    // A stop does not alter this result; the control has to notice the stop by itself.
    return printResult;
  }
  bool GetLastPreviewPlacement(RECT* placement) override {
    if (!lastPlacement) return false;
    *placement = *lastPlacement;
    return true;
  }

  // What was asked.
  std::vector<std::string> calls;
  std::vector<LoadedSheet> loaded;
  int prepared = 0;
  int printSteps = 0;
  IViewOwner* owner = nullptr;
  // How it answers.
  ViewSettings settings;
  int32_t pagesPerSheet = 1;
  std::vector<int32_t> pageCounts;
  int32_t currentPage = 0;
  std::map<int32_t, std::vector<CanvasPictureOut>> canvasPictures;
  int32_t canvasCount = 0;
  HRESULT printResult = 0;
  bool hasPrinter = true;
  std::string printerName = "Cellforge PDF";
  std::map<std::string, int> printers{{"Cellforge PDF", 1}, {"Office", 2}};
  std::map<std::string, int32_t> papers{{"A4", 9}, {"B5 (JIS)", 13}};
  std::optional<RECT> lastPlacement;
};

}  // namespace cf::test
