// A worksheet, bound to its sheet (not to a place among the sheets): its
// name, copies into its book or another, pasting the clipboard's picture,
// selection, cells, deletion and printing; a cell range; the page setup.
#include <cairo.h>

#include <cmath>
#include <cstdio>

#include "excelapp/excel_server.h"
#include "excelapp/server_object.h"
#include "model/formula/cell_ref.h"
#include "model/worksheet/child_order.h"
#include "model/worksheet/page_setup.h"
#include "model/worksheet/worksheet_elements.h"
#include "model/worksheet/sheet.h"
#include "platform/gdi/clipboard.h"
#include "platform/gdi/device_context.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace cf::excelapp {

namespace {

// Carries out a client's requests on one sheet by editing the workbook model: naming, copying,
// pasting, selecting, deleting and printing. The worksheet, range and page setup objects are each
// bound to the sheet itself and check that it still exists before acting. A worksheet makes the
// other two on request, and a range changes the selection only while its sheet is active. Missing
// view elements are created when a selection has to be stored. Printing sends nothing to a
// printer: it copies the arguments and the current page setup into a record for the test kit.
extern const DispatchInterface kWorksheetInterface;
extern const DispatchInterface kRangeInterface;
extern const DispatchInterface kPageSetupInterface;

constexpr char16_t kGone[] = u"The worksheet is gone";

// ------------------------------------------------------------ Views

CT_sheetView* FirstView(const CXlsxSheetData& sheet) {
  const CT_worksheet* ws = sheet.GetWorksheet();
  const CT_sheetViews* views = ws ? ws->m_sheetViews : nullptr;
  return views && views->GetViewCount() > 0 ? views->GetViewAt(0) : nullptr;
}

// The active cell (0-based), A1 when the view names none.
void ActiveCell(const CXlsxSheetData& sheet, int32_t& col, int32_t& row) {
  col = row = 0;
  const CT_sheetView* view = FirstView(sheet);
  const CT_selection* selection = view ? view->GetSelection() : nullptr;
  // Resets both values on failure, since a parse that stops halfway may already have written one
  // of them.
  if (!selection || !ParseCellRef(selection->m_activeCell.View(), col, row)) col = row = 0;
}

// The first view's selection, made (with the view) when the sheet has none:
// a sheet whose active cell is A1 is often written without one.
CT_selection* EnsureSelection(CXlsxSheetData& sheet) {
  CT_worksheet* ws = sheet.GetWorksheet();
  // The remaining steps build the missing levels from the outside in: the list of views, a view,
  // then its selection.
  if (!ws) return nullptr;
  if (!ws->m_sheetViews) {
    auto views = std::make_unique<CT_sheetViews>();
    views->SetParent(nullptr, ChildName(*ws, u"sheetViews"));
    // The plain pointer is taken before ownership moves into the worksheet, as the unique_ptr is
    // empty afterwards.
    CT_sheetViews* raw = views.get();
    // The file format fixes the order of a worksheet's children, so the new element is placed by
    // rank and not simply added at the end.
    ws->PlaceChild(std::move(views), cf::kRankSheetViews);
    ws->m_sheetViews = raw;
  }
  CT_sheetViews* views = ws->m_sheetViews;
  if (views->GetViewCount() == 0) {
    auto view = std::make_unique<CT_sheetView>();
    view->SetParent(nullptr, ChildName(*views, u"sheetView"));
    // The format requires this attribute on a sheet view; "0" refers to the first workbook view.
    view->m_workbookViewId = Bstr(u"0");
    view->BindAttribute(u"workbookViewId", &view->m_workbookViewId);
    views->InsertAt(std::move(view), -1);
    views->SetDirty();
  }
  CT_sheetView* view = views->GetViewAt(0);
  if (!view) return nullptr;
  if (!view->GetSelection()) {
    auto* selection = new CT_selection();
    selection->SetParent(nullptr, ChildName(*view, u"selection"));
    // The selection is entered in the view's own list and among its children, and the two have to
    // agree.
    view->m_selections.Add(selection);
    view->AddChild(selection);
    view->SetDirty();
  }
  return view->GetSelection();
}

// Makes the cell the active one; with `alone`, or when it lies outside the
// selection, the selection is the cell alone.
void SetActiveCell(CXlsxSheetData& sheet, int32_t col, int32_t row, bool alone) {
  CT_selection* selection = EnsureSelection(sheet);
  if (!selection) return;
  const std::u16string cell = CellRefText(col, row).Wide();
  bool inside = false;
  if (!alone) {
    // sqref: ranges apart by blanks.
    const std::u16string_view sqref = selection->m_sqref.View();
    // Walks the ranges one by one. In "A1:B2 D4:E5" the first piece ends at 5 and the next starts
    // at 6; cell D5 (column 3, row 4) is not in the first but is in the second, which ends the
    // loop. After the last piece `at` lies past the end.
    for (size_t at = 0; at < sqref.size() && !inside;) {
      size_t end = sqref.find(u' ', at);
      if (end == std::u16string_view::npos) end = sqref.size();
      int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
      if (ParseRangeRef(sqref.substr(at, end - at), c1, r1, c2, r2))
        inside = col >= c1 && col <= c2 && row >= r1 && row <= r2;
      at = end + 1;
    }
  }
  selection->m_activeCell = Bstr(cell);
  selection->BindAttribute(u"activeCell", &selection->m_activeCell);
  // An active cell within the selection leaves the selected ranges as they are. With `alone` the
  // search was skipped, so `inside` is still false and the cell replaces them.
  if (!inside) {
    selection->m_sqref = Bstr(cell);
    selection->BindAttribute(u"sqref", &selection->m_sqref);
  }
  selection->SetDirty();
}

// The sheet becomes the book's active one; with `alone` it is also the only
// selected sheet, else it joins the selected ones.
void MakeActive(CXlsxBookData& book, CXlsxSheetData& sheet, bool alone) {
  for (int i = 0; i < book.GetSheetCount(); ++i) {
    CXlsxSheetData* other = book.GetSheet(i);
    if (other == &sheet) {
      // Selected and active are separate states in the file: several tabs may be selected, but one
      // index names the active tab, set after the loop.
      other->SetTabSelected(1);
    } else if (other && alone) {
      // Tabs without worksheet data come back null and are passed over.
      other->SetTabSelected(0);
    }
  }
  book.SetActiveTab(book.GetSheetIndex(&sheet));
}

bool IsVisible(const CXlsxSheetData& sheet) {
  const CT_sheet* element = sheet.GetSheetElement();
  // A missing element or state reads as empty text, which counts as visible, the format's default.
  const std::u16string_view state = element ? element->m_state.View() : std::u16string_view();
  return state != u"hidden" && state != u"veryHidden";
}

// ------------------------------------------------------------ Header and footer sections

// The left, centre and right sections of a header or footer text: each
// begins at its code (&L, &C, &R); text before any code is the centre's.
// "&&" is a literal ampersand and stays as it is.
void SplitSections(std::u16string_view text, std::u16string (&sections)[3]) {
  for (auto& s : sections) s.clear();
  // Starts in the centre. "&LDraft&RPage &P" splits into "Draft", an empty centre and "Page &P".
  int current = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    // A single "&" at the very end has no code after it and is kept as ordinary text.
    if (text[i] == u'&' && i + 1 < text.size()) {
      const char16_t code = text[i + 1];
      const int section = code == u'L' ? 0 : code == u'C' ? 1 : code == u'R' ? 2 : -1;
      if (section >= 0) {
        // The section code itself is dropped here; JoinSections puts it back.
        current = section;
        ++i;
        continue;
      }
      // Any other code (and "&&") goes with its character.
      sections[current].push_back(text[i]);
      // Taking both characters at once keeps the second from being read as a code's start: in
      // "&&L" the "L" is plain text after an ampersand and does not open the left section.
      sections[current].push_back(text[++i]);
      continue;
    }
    sections[current].push_back(text[i]);
  }
}

std::u16string JoinSections(const std::u16string (&sections)[3]) {
  static constexpr const char16_t* kCodes[] = {u"&L", u"&C", u"&R"};
  std::u16string text;
  for (int i = 0; i < 3; ++i) {
    // Empty sections leave no code behind. Text that had no code gains one, so "Page &P" comes
    // back as "&CPage &P" with the same meaning.
    if (!sections[i].empty()) text += kCodes[i] + sections[i];
  }
  return text;
}

// ------------------------------------------------------------ The clipboard's picture

// The pixels of a recording, `width` x `height`, into a PNG file.
bool WriteRecording(const gdi::Metafile& metafile, int32_t width, int32_t height, const std::string& path) {
  std::unique_ptr<gdi::DeviceContext> dc = gdi::DeviceContext::CreateImage(width, height);
  if (!dc) return false;
  const RECT rect{0, 0, width, height};
  // The file is written only when the recording could be played.
  return dc->PlayMetafile(metafile, rect) && dc->WritePng(path);
}

// Writes the picture on the process's clipboard into a PNG file and gives
// its size in points; null when written, else why not.
const char16_t* WriteClipboardPicture(const std::string& path, double& width, double& height) {
  constexpr double kPointsPerPixel = 72.0 / gdi::kScreenDpi;
  // A himetric unit is a hundredth of a millimetre, so there are 2540 to an inch against 72
  // points.
  constexpr double kPointsPerHimetric = 72.0 / 2540.0;
  constexpr int32_t kLargest = 32768;
  // The formats are tried in a fixed order: enhanced metafile, metafile picture, bitmap. The first
  // one present decides the outcome, so an empty enhanced metafile is refused even if a bitmap is
  // there as well.
  if (const auto data = gdi::GetClipboardData(gdi::CF_ENHMETAFILE); data && data->enhMetafile) {
    const gdi::Metafile& metafile = *data->enhMetafile;
    if (metafile.IsEmpty()) return u"the clipboard's picture is empty";
    const RECT& b = metafile.GetBounds();
    // The bounds include their last pixel, hence the + 1: 0 to 99 is 100 wide. The 64-bit
    // arithmetic keeps extreme bounds from overflowing.
    const int64_t w = int64_t{b.right} - b.left + 1, h = int64_t{b.bottom} - b.top + 1;
    if (w > kLargest || h > kLargest) return u"the clipboard's picture is too large";
    // The bounds are pixels of the recording's resolution.
    const double pw = 72.0 / std::max(metafile.DpiX(), 1), ph = 72.0 / std::max(metafile.DpiY(), 1);
    // Converts from the recording's resolution to the screen's. At 96 screen pixels an inch, 600
    // pixels recorded at 300 an inch are 144 points and become 192 pixels.
    const int32_t pixelsW = static_cast<int32_t>(std::lround(w * pw / kPointsPerPixel));
    const int32_t pixelsH = static_cast<int32_t>(std::lround(h * ph / kPointsPerPixel));
    // A very small recording may round to 0 pixels, so at least one is drawn each way.
    if (!WriteRecording(metafile, std::max(pixelsW, 1), std::max(pixelsH, 1), path))
      return u"the clipboard's picture cannot be drawn";
    // The size reported comes from the recording and not from the rounded pixels, so rounding does
    // not change the shape's size.
    width = w * pw;
    height = h * ph;
    return nullptr;
  }
  if (const auto data = gdi::GetClipboardData(gdi::CF_METAFILEPICT); data && data->metafilePict.hMF) {
    const gdi::METAFILEPICT& pict = data->metafilePict;
    // An extent of 0 or less gives no size to draw at, so it is treated like an empty picture.
    if (pict.xExt <= 0 || pict.yExt <= 0 || pict.hMF->IsEmpty()) return u"the clipboard's picture is empty";
    width = pict.xExt * kPointsPerHimetric;
    height = pict.yExt * kPointsPerHimetric;
    // Rounds up so that the edge is not cut off: 2550 units are about 72.3 points or 96.4 pixels,
    // and become 97. The limit is checked while the values are still doubles, because converting
    // one too large for an integer is undefined.
    const double pixelsW = std::ceil(width / kPointsPerPixel), pixelsH = std::ceil(height / kPointsPerPixel);
    if (pixelsW > kLargest || pixelsH > kLargest) return u"the clipboard's picture is too large";
    if (!WriteRecording(*pict.hMF, static_cast<int32_t>(pixelsW), static_cast<int32_t>(pixelsH), path))
      return u"the clipboard's picture cannot be drawn";
    return nullptr;
  }
  if (const auto data = gdi::GetClipboardData(gdi::CF_BITMAP); data && data->bitmap) {
    const gdi::Bitmap& bitmap = *data->bitmap;
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return u"the clipboard's picture is empty";
    // A bitmap is written with its own pixels, not redrawn. At 96 pixels an inch, one 400 pixels
    // wide is reported as 300 points.
    if (cairo_surface_write_to_png(bitmap.Surface(), path.c_str()) != CAIRO_STATUS_SUCCESS)
      return u"the clipboard's picture cannot be written";
    width = bitmap.Width() * kPointsPerPixel;
    height = bitmap.Height() * kPointsPerPixel;
    return nullptr;
  }
  return u"the clipboard holds no picture";
}

// ============================================================ Worksheet

class CWorksheet : public ServerObject<kWorksheetInterface>, public SheetHandle {
 public:
  CWorksheet(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book, CXlsxSheetData* sheet)
      : ServerObject(std::move(app)), SheetHandle(std::move(book), sheet) {}


  HRESULT get_Name(BSTR* out) {
    if (!Live()) return Refuse(kGone);
    *out = AllocBstr(m_sheet->GetName());
    return S_OK;
  }
  // Formulas, names and charts that name the sheet follow.
  HRESULT put_Name(BSTR text) {
    if (!Live()) return Refuse(kGone);
    const std::u16string name(BstrView(text));
    // Giving the sheet the name it already has succeeds without a rename. The comparison is exact,
    // so a change of case still goes on.
    if (name == m_sheet->GetName()) return S_OK;
    if (!m_book->book.RenameSheet(m_sheet->GetName(), name)) {
      // Asked only after the rename has failed, to explain it: if the name itself has no problem,
      // the message says that it is taken.
      const char* problem = SheetNameProblem(name);
      return Refuse(u"The sheet cannot be named '" + name + u"': " +
                    (problem ? U16(problem) : std::u16string(u"another sheet has that name")));
    }
    return S_OK;
  }
  HRESULT get_Shapes(IDispatch** out) {
    if (!Live()) return Refuse(kGone);
    return Give(NewShapes(m_app, m_book, m_sheet), out);
  }
  HRESULT get_PageSetup(IDispatch** out) {
    if (!Live()) return Refuse(kGone);
    return Give(NewPageSetup(m_app, m_book, m_sheet), out);
  }

  // A copy before or after a sheet of this book or another open one, named
  // as the sheet is or "Name (2)", ...: it becomes the active sheet there.
  // A copy needs exactly one place: a missing or null sheet is refused.
  HRESULT Copy(VARIANT before, VARIANT after) {
    if (!Live()) return Refuse(kGone);
    const bool hasBefore = !IsMissing(before);
    const bool hasAfter = !IsMissing(after);
    // The two flags are equal when neither place is given and also when both are, so one test
    // refuses both cases.
    if (hasBefore == hasAfter) return Refuse(u"Copy method of Worksheet class failed: one of Before and After");
    const VARIANT& place = hasBefore ? before : after;
    if (place.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
    if (!place.pdispVal) return Refuse(u"Copy method of Worksheet class failed: no sheet to copy to");
    CXlsxSheetData* target = nullptr;
    // Finds the book that holds the target sheet, which also decides below how the copy is made.
    const std::shared_ptr<ServerBook> destination = SheetOf(place.pdispVal, target);
    if (!destination) return Refuse(u"Copy method of Worksheet class failed: the sheet is no open worksheet");
    CXlsxBookData& book = destination->book;
    // With the target at index 2 the copy goes to 2 when placed before it and to 3 when placed
    // after it.
    const int32_t position = book.GetSheetIndex(target) + (hasAfter ? 1 : 0);
    CXlsxSheetData* copy = nullptr;
    // Within one book the sheet is duplicated under a new name, as two sheets may not share one. A
    // copy into another book goes through a function that carries the sheet across.
    if (destination == m_book) {
      const std::u16string name = CopiedSheetName(book, m_sheet->GetName());
      if (book.AddSheet(name, position, m_sheet->GetName())) copy = book.GetSheet(position);
    } else {
      copy = CopySheetToBook(*m_sheet, book, position, m_book->LinkTarget());
    }
    if (!copy) return Refuse(u"Copy method of Worksheet class failed");
    MakeActive(book, *copy, true);
    return S_OK;
  }

  // The clipboard's picture as the sheet's last shape, its top-left corner
  // at the active cell, at its own size: a bitmap at 96 pixels an inch, a
  // metafile at its extent. It goes in as a PNG file of its pixels.
  HRESULT Paste(VARIANT /*destination*/, VARIANT /*link*/) {
    if (!Live()) return Refuse(kGone);
    std::string made = CreateTempFile("CFP");
    if (made.empty()) return Refuse(u"Paste method of Worksheet class failed: no temporary file");
    // CreateTempFile has already made a file under the first name, so adding ".png" gives a second
    // one. Both have to be removed below.
    const std::string path = made + ".png";
    double width = 0, height = 0;
    const char16_t* why = WriteClipboardPicture(path, width, height);
    int32_t col = 0, row = 0;
    ActiveCell(*m_sheet, col, row);
    CXlsxSheetData::DrawingAddError error = CXlsxSheetData::DrawingAddError::kNone;
    // The picture is added only if the file was written; otherwise `added` is 0 and `error` keeps
    // its starting value.
    const int added = !why && m_sheet->AddPictureAt(col, row, U16(path), width, height, kDigitWidth, &error);
    // Both files are removed before the results are looked at, so the refusals below leave nothing
    // behind.
    std::remove(path.c_str());
    std::remove(made.c_str());
    // Must be tested before `added`, which is 0 in this case too and would give a message without
    // the real reason.
    if (why) return Refuse(std::u16string(u"Paste method of Worksheet class failed: ") + why);
    if (!added)
      return Refuse(u"Paste method of Worksheet class failed: " + U16(CXlsxSheetData::DrawingAddErrorText(error)));
    return S_OK;
  }

  HRESULT Select(VARIANT replace) {
    if (!Live()) return Refuse(kGone);
    bool alone = true;
    // A missing Replace counts as true, so a plain Select makes this the only selected sheet.
    if (!ReadFlag(replace, true, alone)) return DISP_E_TYPEMISMATCH;
    if (!IsVisible(*m_sheet)) return Refuse(u"Select method of Worksheet class failed: the sheet is hidden");
    if (alone) {
      MakeActive(m_book->book, *m_sheet, true);
    } else {
      // Joins the selected sheets but leaves the active one as it is.
      m_sheet->SetTabSelected(1);
    }
    return S_OK;
  }

  HRESULT Cells(VARIANT rowIndex, VARIANT columnIndex, IDispatch** out) {
    if (!Live()) return Refuse(kGone);
    LONG row = 0, col = 0;
    // A missing row or column becomes 0 and fails the range test below, so both are needed
    // although the table marks them optional.
    if (!ReadLong(rowIndex, 0, row) || !ReadLong(columnIndex, 0, col)) return DISP_E_TYPEMISMATCH;
    // The limits are 0-based and the arguments 1-based, hence the + 1.
    if (row < 1 || row > cf::kLastRow + 1 || col < 1 || col > cf::kLastColumn + 1) return DISP_E_BADINDEX;
    return Give(NewRange(m_app, m_book, m_sheet, row - 1, col - 1), out);
  }

  // A book keeps one visible sheet at least.
  HRESULT Delete() {
    if (!Live()) return Refuse(kGone);
    // The index is looked up at the time of the call, as the sheet may have moved since this
    // object was made.
    const int index = m_book->book.GetSheetIndex(m_sheet);
    if (!m_book->book.DeleteSheets(index, 1))
      return Refuse(u"Delete method of Worksheet class failed: a workbook must keep a visible sheet");
    // Runs only after the deletion has succeeded, so a refused one leaves the book's own notes on
    // the sheet untouched.
    m_book->ForgetSheet(m_sheet);
    return S_OK;
  }

  // Recorded in the test kit's journal with the page setup as it stands.
  HRESULT PrintOut(VARIANT from, VARIANT to, VARIANT copies, VARIANT preview, VARIANT activePrinter,
                   VARIANT /*printToFile*/, VARIANT /*collate*/, VARIANT /*prToFileName*/) {
    if (!Live()) return Refuse(kGone);
    PrintRecord record;
    bool previewFlag = false;
    // Arguments not given are recorded as first page 1, last page 0 and one copy, without preview.
    if (!ReadLong(from, 1, record.from) || !ReadLong(to, 0, record.to) || !ReadLong(copies, 1, record.copies) ||
        !ReadFlag(preview, false, previewFlag) || !ReadText(activePrinter, record.printer))
      return DISP_E_TYPEMISMATCH;
    if (record.copies < 1) return Refuse(u"PrintOut method of Worksheet class failed: no copies");
    record.preview = previewFlag;
    record.book = m_book->name;
    record.sheet = m_sheet->GetName();
    // The settings are copied into the record, so later changes to the page setup do not alter
    // what was noted for this print.
    SnapshotPageSetup(record);
    RecordPrint(std::move(record));
    return S_OK;
  }

 private:
  // Defined further down, because it calls static functions of the page setup class, which is not
  // yet declared here.
  void SnapshotPageSetup(PrintRecord& record) const;

};

constexpr DispatchParam kNameParams[] = {{u"RHS", VT_BSTR}};
constexpr DispatchParam kCopyParams[] = {OptionalParam(u"Before", VT_VARIANT), OptionalParam(u"After", VT_VARIANT)};
constexpr DispatchParam kPasteParams[] = {OptionalParam(u"Destination", VT_VARIANT), OptionalParam(u"Link", VT_VARIANT)};
constexpr DispatchParam kSelectParams[] = {OptionalParam(u"Replace", VT_VARIANT)};
constexpr DispatchParam kCellsParams[] = {OptionalParam(u"RowIndex", VT_VARIANT),
                                          OptionalParam(u"ColumnIndex", VT_VARIANT)};
constexpr DispatchParam kPrintOutParams[] = {
    OptionalParam(u"From", VT_VARIANT),         OptionalParam(u"To", VT_VARIANT),
    OptionalParam(u"Copies", VT_VARIANT),       OptionalParam(u"Preview", VT_VARIANT),
    OptionalParam(u"ActivePrinter", VT_VARIANT), OptionalParam(u"PrintToFile", VT_VARIANT),
    OptionalParam(u"Collate", VT_VARIANT),      OptionalParam(u"PrToFileName", VT_VARIANT)};
constexpr DispatchMember kWorksheetMembers[] = {
    DispGet<&CWorksheet::get_Name>(u"Name", 1),
    DispPut<&CWorksheet::put_Name>(u"Name", 1, kNameParams),
    DispGet<&CWorksheet::get_Shapes>(u"Shapes", 2),
    DispGet<&CWorksheet::get_PageSetup>(u"PageSetup", 3),
    DispMethod<&CWorksheet::Copy>(u"Copy", 4, kCopyParams),
    DispMethod<&CWorksheet::Paste>(u"Paste", 5, kPasteParams),
    DispMethod<&CWorksheet::Select>(u"Select", 6, kSelectParams),
    DispGet<&CWorksheet::Cells>(u"Cells", 7, kCellsParams),
    DispMethod<&CWorksheet::Delete>(u"Delete", 8),
    DispMethod<&CWorksheet::PrintOut>(u"PrintOut", 9, kPrintOutParams),
};
constinit const DispatchInterface kWorksheetInterface{u"Worksheet", kWorksheetIid, kWorksheetMembers, false};

// ============================================================ Range

class CRange : public ServerObject<kRangeInterface>, public SheetHandle {
 public:
  CRange(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book, CXlsxSheetData* sheet, int32_t row,
         int32_t col)
      : ServerObject(std::move(app)),
        SheetHandle(std::move(book), sheet),
        m_row(row),
        m_col(col) {}

  // Only on the active sheet, as the application selects.
  HRESULT Select() { return Place(true); }
  // Unlike Select, this keeps the selected ranges when the cell lies inside them.
  HRESULT Activate() { return Place(false); }

 private:
  HRESULT Place(bool select) {
    if (!Live()) return Refuse(kGone);
    // Compares the sheets themselves and not their indexes, so the test holds after sheets have
    // been reordered.
    if (m_book->book.GetSheet(m_book->book.GetActiveTab()) != m_sheet)
      return Refuse(select ? u"Select method of Range class failed: the sheet is not active"
                           : u"Activate method of Range class failed: the sheet is not active");
    // The column comes first here, while the constructor and Cells pass the row first. Both are
    // 0-based.
    SetActiveCell(*m_sheet, m_col, m_row, select);
    return S_OK;
  }

  int32_t m_row, m_col;
};

constexpr DispatchMember kRangeMembers[] = {
    DispMethod<&CRange::Select>(u"Select", 1),
    DispMethod<&CRange::Activate>(u"Activate", 2),
};
constinit const DispatchInterface kRangeInterface{u"Range", kRangeIid, kRangeMembers, false};

// ============================================================ PageSetup

class CPageSetup : public ServerObject<kPageSetupInterface>, public SheetHandle {
 public:
  CPageSetup(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book, CXlsxSheetData* sheet)
      : ServerObject(std::move(app)), SheetHandle(std::move(book), sheet) {}

  HRESULT get_FirstPageNumber(LONG* out) {
    if (!Live()) return Refuse(kGone);
    bool set = false;
    *out = FirstPageNumber(*m_book, *m_sheet, set);
    return S_OK;
  }
  // Any number: one the file cannot hold (below 0) is kept for printing,
  // the file's own setting left as it was.
  HRESULT put_FirstPageNumber(LONG number) {
    if (!Live()) return Refuse(kGone);
    // FirstPageNumber looks in this map before the file's setting, so an old entry must go first.
    // After -2 and then 5, the page number would otherwise still read as -2.
    m_book->firstPageNumbers.erase(m_sheet);
    if (number < 0) {
      m_book->firstPageNumbers[m_sheet] = number;
      return S_OK;
    }
    CT_worksheet* ws = m_sheet->GetWorksheet();
    // A sheet without a page setup element gets one now; the null check below covers the case
    // where none could be made.
    if (!ws->m_pageSetup) ws->SetPageSetup(-1, -1, -1, -1);
    CT_pageSetup* setup = ws->m_pageSetup;
    if (!setup) return Refuse(u"The page setup cannot be made");
    setup->m_firstPageNumber = Bstr(U16(std::to_string(number)));
    // The number takes effect only with this flag set; FirstPageNumber ignores it otherwise and
    // reports 1 as automatic.
    setup->m_useFirstPageNumber = Bstr(u"1");
    setup->BindAttribute(u"firstPageNumber", &setup->m_firstPageNumber);
    setup->BindAttribute(u"useFirstPageNumber", &setup->m_useFirstPageNumber);
    setup->SetDirty();
    return S_OK;
  }

  HRESULT get_LeftHeader(BSTR* out) { return GetSection(false, 0, out); }
  HRESULT put_LeftHeader(BSTR text) { return PutSection(false, 0, text); }
  HRESULT get_CenterHeader(BSTR* out) { return GetSection(false, 1, out); }
  HRESULT put_CenterHeader(BSTR text) { return PutSection(false, 1, text); }
  HRESULT get_RightHeader(BSTR* out) { return GetSection(false, 2, out); }
  HRESULT put_RightHeader(BSTR text) { return PutSection(false, 2, text); }
  HRESULT get_LeftFooter(BSTR* out) { return GetSection(true, 0, out); }
  HRESULT put_LeftFooter(BSTR text) { return PutSection(true, 0, text); }
  HRESULT get_CenterFooter(BSTR* out) { return GetSection(true, 1, out); }
  HRESULT put_CenterFooter(BSTR text) { return PutSection(true, 1, text); }
  HRESULT get_RightFooter(BSTR* out) { return GetSection(true, 2, out); }
  HRESULT put_RightFooter(BSTR text) { return PutSection(true, 2, text); }

  // Static, so that a worksheet can read the same values for a print record without making a page
  // setup object.
  static LONG FirstPageNumber(const ServerBook& book, const CXlsxSheetData& sheet, bool& set);
  static void Sections(const CXlsxSheetData& sheet, bool footer, std::u16string (&sections)[3]);

 private:
  HRESULT GetSection(bool footer, int section, BSTR* out) {
    if (!Live()) return Refuse(kGone);
    std::u16string sections[3];
    Sections(*m_sheet, footer, sections);
    *out = AllocBstr(sections[section]);
    return S_OK;
  }
  HRESULT PutSection(bool footer, int section, BSTR text) {
    if (!Live()) return Refuse(kGone);
    std::u16string sections[3];
    // The three sections share one text in the file, so the other two have to be read and written
    // back with the changed one. Setting the right section to "&P" on "&LDraft" stores
    // "&LDraft&R&P".
    Sections(*m_sheet, footer, sections);
    sections[section].assign(BstrView(text));
    const std::u16string joined = JoinSections(sections);
    CT_worksheet* ws = m_sheet->GetWorksheet();
    // Headers and footers are read and written as those of odd pages, which the format uses for
    // all pages unless even or first pages are set apart.
    if (!ws->SetHeaderFooterText(joined, footer ? 1 : 0, CT_headerFooter::kOddPages))
      return Refuse(u"The header or footer cannot be set");
    ws->SetDirty();
    return S_OK;
  }

};

LONG CPageSetup::FirstPageNumber(const ServerBook& book, const CXlsxSheetData& sheet, bool& set) {
  // A number kept outside the file wins over the file's setting.
  if (const auto it = book.firstPageNumbers.find(&sheet); it != book.firstPageNumbers.end()) {
    set = true;
    return it->second;
  }
  const CT_worksheet* ws = sheet.GetWorksheet();
  const CT_pageSetup* setup = ws ? ws->m_pageSetup : nullptr;
  int32_t number = 1;
  // Counts as set only if the flag is on and the text is a whole number from 0 up to the largest
  // 32-bit value.
  set = setup && IsFlagSet(setup->m_useFirstPageNumber.View()) &&
        ParseBoundedInt(setup->m_firstPageNumber.View(), 0, INT32_MAX, number);
  // Returns 1 explicitly, so the result does not depend on what a failed parse left in `number`.
  return set ? number : 1;
}

void CPageSetup::Sections(const CXlsxSheetData& sheet, bool footer, std::u16string (&sections)[3]) {
  std::u16string text;
  if (footer) {
    sheet.GetFooterText(CT_headerFooter::kOddPages, text);
  } else {
    sheet.GetHeaderText(CT_headerFooter::kOddPages, text);
  }
  SplitSections(text, sections);
}

constexpr DispatchParam kNumberParams[] = {{u"RHS", VT_I4}};
constexpr DispatchParam kTextParams[] = {{u"RHS", VT_BSTR}};
constexpr DispatchMember kPageSetupMembers[] = {
    DispGet<&CPageSetup::get_FirstPageNumber>(u"FirstPageNumber", 1),
    DispPut<&CPageSetup::put_FirstPageNumber>(u"FirstPageNumber", 1, kNumberParams),
    DispGet<&CPageSetup::get_LeftHeader>(u"LeftHeader", 2),
    DispPut<&CPageSetup::put_LeftHeader>(u"LeftHeader", 2, kTextParams),
    DispGet<&CPageSetup::get_CenterHeader>(u"CenterHeader", 3),
    DispPut<&CPageSetup::put_CenterHeader>(u"CenterHeader", 3, kTextParams),
    DispGet<&CPageSetup::get_RightHeader>(u"RightHeader", 4),
    DispPut<&CPageSetup::put_RightHeader>(u"RightHeader", 4, kTextParams),
    DispGet<&CPageSetup::get_LeftFooter>(u"LeftFooter", 5),
    DispPut<&CPageSetup::put_LeftFooter>(u"LeftFooter", 5, kTextParams),
    DispGet<&CPageSetup::get_CenterFooter>(u"CenterFooter", 6),
    DispPut<&CPageSetup::put_CenterFooter>(u"CenterFooter", 6, kTextParams),
    DispGet<&CPageSetup::get_RightFooter>(u"RightFooter", 7),
    DispPut<&CPageSetup::put_RightFooter>(u"RightFooter", 7, kTextParams),
};
constinit const DispatchInterface kPageSetupInterface{u"PageSetup", kPageSetupIid, kPageSetupMembers, false};

void CWorksheet::SnapshotPageSetup(PrintRecord& record) const {
  // The last argument is filled by reference and tells a chosen 1 from the automatic 1.
  record.firstPageNumber = CPageSetup::FirstPageNumber(*m_book, *m_sheet, record.firstPageNumberSet);
  std::u16string header[3], footer[3];
  CPageSetup::Sections(*m_sheet, false, header);
  CPageSetup::Sections(*m_sheet, true, footer);
  record.leftHeader = header[0];
  record.centerHeader = header[1];
  record.rightHeader = header[2];
  record.leftFooter = footer[0];
  record.centerFooter = footer[1];
  record.rightFooter = footer[2];
}

}  // namespace

IDispatch* NewWorksheet(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book, CXlsxSheetData* sheet) {
  return new CWorksheet(std::move(app), std::move(book), sheet);
}
IDispatch* NewRange(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book, CXlsxSheetData* sheet,
                    int32_t row, int32_t col) {
  // The row and column are 0-based here; Cells has already subtracted 1 from the client's numbers.
  return new CRange(std::move(app), std::move(book), sheet, row, col);
}
IDispatch* NewPageSetup(std::shared_ptr<ServerState> app, std::shared_ptr<ServerBook> book, CXlsxSheetData* sheet) {
  return new CPageSetup(std::move(app), std::move(book), sheet);
}

std::shared_ptr<ServerBook> SheetOf(IDispatch* worksheet, CXlsxSheetData*& sheet) {
  // Cleared first, so the caller never sees an old sheet next to a null book.
  sheet = nullptr;
  const auto* object = dynamic_cast<CWorksheet*>(worksheet);
  if (!object || object->App()->quit) return nullptr;
  // Live() gives null once the sheet is gone, and the book is then withheld as well: the caller
  // gets both or neither.
  sheet = object->Live();
  return sheet ? object->Book() : nullptr;
}

}  // namespace cf::excelapp
