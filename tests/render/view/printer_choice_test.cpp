// Choosing the printer: by name among the PDF printers, its settings with
// the current sheet's paper applied, the layout redone for it; the name and
// paper queries; the view's print settings reaching the printer settings.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/devmode.h"
#include "tests/render/document/view_fixture.h"

namespace cf::test {
namespace {

using gdi::DevMode;
using gdi::ReadDevMode;

DevMode SettingsOf(const CXlsView& view) {
  DevMode mode;
  EXPECT_TRUE(ReadDevMode(view.GetPrinterSettings(), mode));
  return mode;
}

const std::string kLandscapeA5 = SheetXml("", NumberRows(3, 3), "<pageSetup paperSize=\"11\" orientation=\"landscape\"/>");

TEST(PrinterChoice, TheViewStartsWithTheDefaultPrinter) {
  ViewFixture f;
  EXPECT_TRUE(f.view->HasPrinter());
  EXPECT_EQ(f.view->GetPrinterNameText(), "Cellforge PDF");
  const DevMode mode = SettingsOf(*f.view);
  EXPECT_EQ(mode.deviceName, "Cellforge PDF");
  EXPECT_EQ(mode.paperSize, 9);
  int32_t quality = 0, color = 0, duplex = 0, copies = 0;
  f.view->GetPrintQuality(&quality);
  f.view->GetColorMode(&color);
  f.view->GetDuplex(&duplex);
  f.view->GetCopy(&copies);
  EXPECT_EQ(quality, -4);
  EXPECT_EQ(color, 2);
  EXPECT_EQ(duplex, 1);
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(f.view->GetPrintQuality(nullptr), E_POINTER);
}

TEST(PrinterChoice, SelectingAPrinterLaysTheDocumentOutAgain) {
  ViewFixture f;
  ASSERT_TRUE(f.Load({{"Sheet1", kLandscapeA5}}));
  EXPECT_EQ(f.Sheet(0).paperWidth, 2100 * 600 / 254);  // A5 landscape at 600 dpi
  ASSERT_EQ(f.view->SelectPrinter(0, "Screen96"), S_OK);
  EXPECT_EQ(f.view->GetPrinterNameText(), "Screen96");
  // Screen96 has no A5: the sheet falls back to A4, landscape, at 96 dpi.
  EXPECT_EQ(f.Sheet(0).paperWidth, 2970 * 96 / 254);
  EXPECT_EQ(f.Sheet(0).paperHeight, 2100 * 96 / 254);
  const DevMode mode = SettingsOf(*f.view);
  EXPECT_EQ(mode.deviceName, "Screen96");
  EXPECT_EQ(mode.paperSize, 11);  // the sheet's paper went into the settings
  EXPECT_EQ(mode.orientation, gdi::DMORIENT_LANDSCAPE);
  // The printer already in use keeps its settings, with the sheet applied.
  f.view->SetCopy(4);
  ASSERT_EQ(f.view->SelectPrinter(0, "Screen96"), S_OK);
  EXPECT_EQ(SettingsOf(*f.view).copies, 4);
  // Without a name: the default printer.
  ASSERT_EQ(f.view->SelectPrinter(0, nullptr), S_OK);
  EXPECT_EQ(f.view->GetPrinterNameText(), "Cellforge PDF");
  EXPECT_EQ(f.Sheet(0).paperWidth, 2100 * 600 / 254);
}

TEST(PrinterChoice, APrinterThatDoesNotExistChangesNothing) {
  ViewFixture f;
  ASSERT_TRUE(f.Load({{"Sheet1", kLandscapeA5}}));
  const std::vector<uint8_t> before = f.view->GetPrinterSettings();
  EXPECT_EQ(f.view->SelectPrinter(0, "No such printer"), E_FAIL);
  EXPECT_EQ(f.view->SelectPrinter(1, "No such printer"), E_FAIL);
  EXPECT_EQ(f.view->GetPrinterNameText(), "Cellforge PDF");
  EXPECT_EQ(f.view->GetPrinterSettings(), before);
}

TEST(PrinterChoice, SetPrinterNamesAtOnceAndTakesTheSettingsItGets) {
  ViewFixture f;
  ASSERT_TRUE(f.Load({{"Sheet1", kLandscapeA5}}));
  EXPECT_EQ(f.view->SetPrinter("Nobody", 0), S_OK);
  EXPECT_EQ(f.view->GetPrinterNameText(), "Nobody");  // only the name changed
  f.view->SetDuplex(3);
  EXPECT_EQ(f.view->SetPrinter("NoA3", 0), S_OK);
  const DevMode mode = SettingsOf(*f.view);
  EXPECT_EQ(mode.deviceName, "NoA3");
  EXPECT_EQ(mode.duplex, 3);
  EXPECT_EQ(mode.paperSize, 11);
  // The sheet takes the settings' paper and orientation.
  EXPECT_EQ(f.Sheet(0).paperNumber, 11);
  EXPECT_EQ(f.Sheet(0).orientation, 0);
}

TEST(PrinterChoice, WithoutAUsablePrinterTheScreenLaysTheSheetsOut) {
  ViewFixture f;
  f.view->SetPrinter("Gone", 0);  // a name no printer answers to
  ASSERT_TRUE(f.Load({{"Sheet1", kLandscapeA5}}));
  EXPECT_EQ(f.view->GetResolutionX(), 96);
  EXPECT_TRUE(f.view->GetPrinterPapers().empty());
  // No printer papers: the sheet's own size as read, else A4.
  EXPECT_EQ(f.Sheet(0).paperWidthTenths, 2100);
  EXPECT_EQ(f.Sheet(0).paperWidth, 2970 * 96 / 254);
  EXPECT_EQ(f.view->GetUnprintableStrips()[0], 0);
}

TEST(PrinterChoice, ACustomPaperSendsItsFormNameAndNumber) {
  ViewFixture f;
  f.printers.AddProfile("[Forms]\npaper = 9, A4, 2100, 2970\npaper = 11, A5, 1480, 2100\nform = Slip\nform = A4\n");
  ASSERT_TRUE(f.Load({{"Sheet1", SheetXml("", NumberRows(2, 2), "<pageSetup paperSize=\"9\"/>")}}));
  ASSERT_EQ(f.view->SelectPrinter(0, "Forms"), S_OK);
  CSheetDocument& sheet = const_cast<CSheetDocument&>(f.Sheet(0));
  sheet.paperNumber = 120;  // a user-defined paper
  sheet.customPaper = 1;
  sheet.paperName = "Slip";
  sheet.paperWidthTenths = 50000;  // wider than the printer takes
  sheet.paperLengthTenths = 10;
  DevMode mode = SettingsOf(*f.view);
  f.view->ApplySheetToDevMode("Forms", mode);
  EXPECT_EQ(mode.formName, "Slip");
  EXPECT_EQ(mode.paperSize, 1);  // the printer's form of that name
  EXPECT_EQ(mode.paperWidth, 2100);   // the largest paper
  EXPECT_EQ(mode.paperLength, 2100);  // the smallest paper's length
  sheet.paperName = "Unknown";
  f.view->ApplySheetToDevMode("Forms", mode);
  EXPECT_EQ(mode.paperSize, 256);
}

TEST(PrinterChoice, ThePrinterNameNeedsRoomForItself) {
  ViewFixture f;
  char buffer[260] = "x";
  EXPECT_EQ(f.view->GetPrinterName(buffer, sizeof buffer), S_OK);
  EXPECT_STREQ(buffer, "Cellforge PDF");
  char small[8] = "x";
  EXPECT_EQ(f.view->GetPrinterName(small, sizeof small), E_INVALIDARG);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(f.view->GetPrinterName(nullptr, 10), E_POINTER);
  // A name longer than 255 bytes is cut.
  f.view->SetPrinter(std::string(300, 'p').c_str(), 0);
  EXPECT_EQ(f.view->GetPrinterNameText().size(), 255u);
}

TEST(PrinterChoice, PaperNumbersByNameWithoutRegardToCase) {
  ViewFixture f;
  int32_t number = 0;
  EXPECT_EQ(f.view->GetPaperNumber("a4", &number), S_OK);
  EXPECT_EQ(number, 9);
  f.view->GetPaperNumber("A4 ", &number);
  EXPECT_EQ(number, -1);
  f.view->GetPaperNumber("はがき", &number);
  EXPECT_EQ(number, 43);
  f.view->GetPaperNumber(nullptr, &number);
  EXPECT_EQ(number, -1);
  EXPECT_EQ(f.view->GetPaperNumber("A4", nullptr), E_POINTER);
}

TEST(PrinterChoice, PrintQualityReachesTheSettingsAtOnce) {
  ViewFixture f;
  f.view->SetPrintQuality(300);
  EXPECT_EQ(SettingsOf(*f.view).printQuality, 300);
  int32_t quality = 0;
  f.view->GetPrintQuality(&quality);
  EXPECT_EQ(quality, 300);
}

}  // namespace
}  // namespace cf::test
