// Fixture workbooks and the view they are loaded into.
#include "tests/render/document/view_fixture.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/fonts.h"
#include "platform/win/text.h"
#include "render/util/font_width_cache.h"

namespace cf::test {

// Builds worksheet XML from string pieces, writes it out as a workbook in a scratch folder, loads
// that into a view, and computes expected layout figures apart from the view. Cell texts go into
// rows, rows into SheetXml, and its result into the PartList given to ViewFixture. Prepare must
// run before LoadPrepared, because it sets the path and the sheet names that loading reads. Texts
// enter the markup unescaped, so a caller passes "&" and "<" already as entities.
std::string SheetXml(const std::string& before, const std::string& rows, const std::string& after) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"") + kMainNs +
         "\" xmlns:r=\"" + kRelNs + "\">" + before + "<sheetData>" + rows + "</sheetData>" + after + "</worksheet>";
}

std::string NumberRows(int count, int columns, double height) {
  std::string rows;
  for (int r = 1; r <= count; ++r) {
    rows += "<row r=\"" + std::to_string(r) + "\"";
    if (height > 0) rows += " ht=\"" + std::to_string(height) + "\" customHeight=\"1\"";
    rows += ">";
    for (int c = 0; c < columns; ++c) {
      std::string ref;
      // Column letters have no zero digit, hence the n - 1 in both places. Column index 27 starts
      // at n = 28: 27 % 26 gives B, then n = 1 puts A in front, for "AB".
      for (int n = c + 1; n > 0; n = (n - 1) / 26) ref.insert(ref.begin(), static_cast<char>('A' + (n - 1) % 26));
      // The value tells where the cell stands: row 3, column index 2 holds 302. Values stay
      // distinct up to 100 columns.
      rows += "<c r=\"" + ref + std::to_string(r) + "\"><v>" + std::to_string(r * 100 + c) + "</v></c>";
    }
    rows += "</row>";
  }
  return rows;
}

void AddTestPrinters(gdi::PrinterRegistry& printers) {
  printers.SetUseSystemPrinters(false);
  // Paper sizes are in tenths of a millimetre: 2100 by 2970 is the 210 by 297 mm of A4.
  printers.AddProfile(
      "[Screen96]\nresolution = 96\npaper = 9, A4, 2100, 2970\npaper = 8, A3, 2970, 4200\n"
      "[Strips]\nresolution = 600\noffset = 100, 120\npaper = 9, A4, 2100, 2970\n"
      "[NoA3]\nresolution = 600\npaper = 9, A4, 2100, 2970\npaper = 11, A5, 1480, 2100\n");
}

std::string Inline(const std::string& ref, const std::string& text, int style) {
  return "<c r=\"" + ref + "\" s=\"" + std::to_string(style) + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
         text + "</t></is></c>";
}
std::string Number(const std::string& ref, const std::string& value, int style) {
  return "<c r=\"" + ref + "\" s=\"" + std::to_string(style) + "\"><v>" + value + "</v></c>";
}
std::string Row(int r, const std::string& cells) { return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>"; }

// Steps over header units by their length: 8 runs to its closing zero, 9 takes four more units, 5
// two, 6 and 7 one. The first other unit starts the text. For 9 with its four units, 7 with one,
// then "a" and a zero, i goes 0, 5, 7 and the result is "a". A stream that ends within its header
// gives an empty text.
std::u16string RunText(const std::u16string& runs) {
  size_t i = 0;
  while (i < runs.size()) {
    switch (runs[i]) {
      case 8: {
        const size_t end = runs.find(u'\0', i + 1);
        if (end == std::u16string::npos) return {};
        i = end + 1;
        break;
      }
      case 9: i += 5; break;
      case 5: i += 3; break;
      case 6:
      case 7: i += 2; break;
      default: return runs.substr(i, runs.size() - i - (runs.back() == 0 ? 1 : 0));
    }
  }
  return {};
}

#ifdef CELLFORGE_EXAMPLE_PROGRAM
std::string MakeExampleReport(const ScratchDir& dir, std::string* output) {
  const std::string templ = dir.File("template.xlsx"), report = dir.File("report.xlsx");
  if (MakeExampleTemplate(templ, output) != 0 ||
      RunCommand(Quote(CELLFORGE_EXAMPLE_PROGRAM) + " " + Quote(templ) + " " + Quote(CELLFORGE_EXAMPLES_DIR "/logo.png") +
                     " " + Quote(report) + " 2>&1",
                 output) != 0)
    return {};
  return report;
}
#endif

ViewFixture::ViewFixture() : engine(ComPtr<IXlsObject>::Attach(new CXlsObject())) {
  AddTestPrinters(printers);
  // The view is handed plain pointers to the engine, the printers and the owner, so these members
  // must outlive it.
  view = std::make_unique<CXlsView>(engine.Get(), &printers);
  view->SetOwner(&owner);
}

// Destroys the view while all it points to still exists, whatever the order of the members.
ViewFixture::~ViewFixture() { view.reset(); }

bool ViewFixture::Load(const PartList& sheets, const std::vector<std::string>& pageRanges, const PartList& parts,
                       const std::string& workbookExtra) {
  if (!Prepare(sheets, parts, workbookExtra)) return false;
  LoadPrepared(pageRanges);
  return true;
}

bool ViewFixture::Prepare(const PartList& sheets, const PartList& parts, const std::string& workbookExtra) {
  // The random part gives a repeated Prepare on one fixture another file name in the usual case,
  // rather than writing over the book loaded before.
  path = scratch.File("book" + std::to_string(std::rand()) + ".xlsx");
  if (!WriteBook(path, sheets, parts, {}, workbookExtra)) return false;
  sheetNames.clear();
  for (const auto& sheet : sheets) sheetNames.push_back(sheet.first);
  view->PrepareDocument(-1);
  // Documents are prepared in the order of `sheets`, the order in which LoadPrepared later goes
  // through the names.
  for (size_t i = 0; i < sheets.size(); ++i) view->PrepareDocument(static_cast<int32_t>(i));
  return true;
}

void ViewFixture::LoadPrepared(const std::vector<std::string>& pageRanges) {
  view->BeginLoad();
  // The converted texts stay in named variables because LoadSheet takes bare pointers into them.
  const std::u16string file = U16(path);
  for (size_t i = 0; i < sheetNames.size(); ++i) {
    const std::u16string name = U16(sheetNames[i]);
    // Sheets past the end of pageRanges get an empty range.
    const std::string range = i < pageRanges.size() ? pageRanges[i] : "";
    view->LoadSheet(file.c_str(), name.c_str(), -1, range.c_str(), 0);
  }
  view->EndLoad();
}

const CSheetDocument& ViewFixture::Sheet(int index) const {
  // EXPECT_NE records the failure but lets the test go on, so a missing sheet still needs an
  // object to refer to; being static, it outlives the call.
  static const CSheetDocument none;
  const CSheetDocument* sheet = view->GetSheetDocument(index);
  EXPECT_NE(sheet, nullptr) << "no sheet document " << index;
  return sheet ? *sheet : none;
}

std::vector<PageRect> ViewFixture::Pages(int sheet) const {
  std::vector<PageRect> pages;
  CSheetDocument& doc = const_cast<CSheetDocument&>(Sheet(sheet));
  for (int32_t i = 0; i < doc.pageCount; ++i) pages.push_back(*doc.pages.GetAt(i));
  return pages;
}

int32_t DigitWidthAt(int dpi, const char* face, double size) {
  gdi::FontFile font;
  if (!gdi::FindFontFile(face, font)) return 1;
  // Works in tenths of a point, 720 to the inch, with 360 added to round to the nearest pixel.
  // Size 11 at 96 dpi: (110 * 96 + 360) / 720 = 15.
  const int32_t height = static_cast<int32_t>((static_cast<int64_t>(std::trunc(size * 10)) * dpi + 360) / 720);
  return std::max(gdi::MeasureText(font, u"9", height).hinted, 1);
}

int32_t RowFactorAt(int dpi, const char* face, double size) {
  // Multiplies before dividing, since 96 / 300 alone would be 0 in integers.
  return GetFontWidthFactor(face, static_cast<int32_t>(std::trunc(size * 10))) * dpi / 300;
}

// Sizes 40, 40, 40, 40 in a room of 100 give 0, 2, 4: the third would make 120, so it opens a new
// band. A break at 3 makes it 0, 2, 3, 4.
std::vector<int32_t> ExpectedStarts(const std::vector<int32_t>& sizes, const std::vector<int32_t>& breaks,
                                    int64_t room) {
  std::vector<int32_t> starts{0};
  int64_t running = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(sizes.size()); ++i) {
    running += sizes[static_cast<size_t>(i)];
    const bool isBreak = std::find(breaks.begin(), breaks.end(), i) != breaks.end();
    if (running > room || isBreak) {
      // Start 0 is in the list already, so a first size beyond the room, or a break at 0, must not
      // add it twice.
      if (i != 0) starts.push_back(i);
      running = sizes[static_cast<size_t>(i)];
    }
  }
  starts.push_back(static_cast<int32_t>(sizes.size()));
  return starts;
}

}  // namespace cf::test
