// The printers: the built-in PDF printer with its papers, printers read
// from profile texts (good and bad entries refused with a reason or
// clamped), device contexts made for them, and printer forms.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/gdi/printers.h"
#include "tests/support/test_support.h"

namespace cf::gdi {
namespace {

// A substring match lets a case name only a fragment of the expected reason. An empty list gives
// false, so a refusal that reports nothing fails the check.
bool Mentions(const std::vector<std::string>& problems, const std::string& text) {
  for (const std::string& p : problems)
    if (p.find(text) != std::string::npos) return true;
  return false;
}

TEST(Printers, TheDefaultPdfPrinterHoldsTheCommonPapers) {
  PrinterRegistry printers;
  // With system printers off, the results depend on the built-in printer and the profile text, not
  // on the machine running the test.
  printers.SetUseSystemPrinters(false);
  EXPECT_EQ(printers.DefaultName(), "Cellforge PDF");
  const auto pdf = printers.Find("Cellforge PDF");
  ASSERT_NE(pdf, nullptr);
  struct Paper {
    int number;
    // Tenths of a millimetre: 2100 by 2970 is A4, and the 2159 of papers 1 and 5 is 8.5 inches.
    int width, length;
  };
  for (const Paper p : {Paper{8, 2970, 4200}, Paper{9, 2100, 2970}, Paper{11, 1480, 2100}, Paper{12, 2500, 3540},
                        Paper{13, 1820, 2570}, Paper{1, 2159, 2794}, Paper{5, 2159, 3556}, Paper{43, 1000, 1480}}) {
    const PaperInfo* paper = pdf->PaperByNumber(p.number);
    // The assert ends the test before a null paper is dereferenced below, and prints the number
    // that was not found.
    ASSERT_NE(paper, nullptr) << p.number;
    EXPECT_EQ(paper->width, p.width);
    EXPECT_EQ(paper->length, p.length);
  }
  EXPECT_EQ(pdf->PaperByNumber(43)->name, "はがき");
  EXPECT_EQ(pdf->dpiX, 600);
  // The extents match the table above: number 43 has the smallest width, 1000, and number 8 the
  // greatest length, 4200.
  EXPECT_EQ(pdf->minWidth, 1000);
  EXPECT_EQ(pdf->maxLength, 4200);
  EXPECT_EQ(printers.Find("cellforge pdf"), nullptr);  // names are exact
}

TEST(Printers, AProfileAddsPrintersAndMayNameTheDefault) {
  PrinterRegistry printers;
  printers.SetUseSystemPrinters(false);
  std::vector<std::string> problems;
  const int added = printers.AddProfile(
      "# two printers\n"
      "[Office]\n"
      "resolution = 300x600\n"
      "offset = 50, 60\n"
      "fields = 0x1D0F\n"
      "paper = 9, A4, 2100, 2970\n"
      "paper = 300, Wide roll, 6100, 9000\n"
      "form = Invoice\n"
      "quality = 300\n"
      "default = yes\n"
      "\n"
      "[Label]\n"
      "resolution = 203\n"
      "paper = 260, Label 50x30, 500, 300\n",
      &problems);
  EXPECT_EQ(added, 2);
  // The text after << is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_EQ(printers.DefaultName(), "Office");
  const auto office = printers.Find("Office");
  ASSERT_NE(office, nullptr);
  EXPECT_EQ(office->dpiX, 300);
  EXPECT_EQ(office->dpiY, 600);
  EXPECT_EQ(office->offsetX, 50);
  EXPECT_EQ(office->quality, 300);
  EXPECT_EQ(office->forms, std::vector<std::string>{"Invoice"});
  EXPECT_EQ(office->maxWidth, 6100);  // extents from the papers
  const auto label = printers.Find("Label");
  ASSERT_NE(label, nullptr);
  // A single resolution number serves both axes, while the 300x600 of the first section is split
  // into dpiX and dpiY.
  EXPECT_EQ(label->dpiY, 203);
  EXPECT_EQ(label->forms, std::vector<std::string>{"Label 50x30"});  // forms from the paper names
  // The built-in PDF printer stays beside the two from the profile, even though it is no longer
  // the default.
  EXPECT_EQ(printers.Names().size(), 3u);
}

TEST(Printers, BadEntriesAreRefusedWithAReasonOrClamped) {
  struct Case {
    const char* profile;
    // Whether the printer is kept. A reason can be reported either way: a bad paper number costs
    // only that entry, a bad resolution the whole printer.
    bool added;
    const char* reason;
  };
  const std::string longName(300, 'n');
  std::string manyPapers = "[Many]\n";
  for (int i = 1; i <= 10000; ++i) manyPapers += "paper = " + std::to_string(i) + ", P" + std::to_string(i) + ", 1000, 1000\n";
  // The long texts are named variables because the table keeps only their c_str() pointers; they
  // must outlive the loop and stay unmodified.
  const std::string longNameProfile = "[" + longName + "]\npaper = 9, A4, 2100, 2970\n";
  const std::string longPaperProfile = "[Long paper]\npaper = 9, " + std::string(80, 'p') + ", 2100, 2970\n";
  const Case cases[] = {
      {"[No size]\npaper = 9, A4\n", false, "has no size"},
      {"[Zero size]\npaper = 9, A4, 0, 2970\n", false, "width and a length"},
      {"[Zero dpi]\nresolution = 0\npaper = 9, A4, 2100, 2970\n", false, "resolution must be"},
      {"[Huge dpi]\nresolution = 100000\npaper = 9, A4, 2100, 2970\n", false, "resolution must be"},
      {"[Word dpi]\nresolution = fine\npaper = 9, A4, 2100, 2970\n", false, "not a number"},
      {"[No papers]\nresolution = 600\n", false, "has no paper"},
      {"[]\npaper = 9, A4, 2100, 2970\n", false, "without a name"},
      {"[Bad number]\npaper = 0, A4, 2100, 2970\npaper = 9, A4, 2100, 2970\n", true, "a number from 1"},
      {"[Negative offset]\noffset = -5, 0\npaper = 9, A4, 2100, 2970\n", false, "offset must be"},
      {"[Unknown key]\ncolour depth = 8\npaper = 9, A4, 2100, 2970\n", true, "unknown"},
      {"resolution = 600\n", false, "outside any printer"},
      {"[Open\npaper = 9, A4, 2100, 2970\n", false, "closing bracket"},
      {"[Cellforge PDF]\npaper = 9, A4, 2100, 2970\n", false, "second printer"},
      {manyPapers.c_str(), true, "at most 256 papers"},
      {longNameProfile.c_str(), true, "cut to 255 bytes"},
      {longPaperProfile.c_str(), true, "cut to 63 bytes"},
  };
  for (const Case& c : cases) {
    // A new registry for each case keeps a printer added earlier from clashing with a later one.
    // The "second printer" case clashes with the built-in name instead.
    PrinterRegistry printers;
    printers.SetUseSystemPrinters(false);
    std::vector<std::string> problems;
    // No case defines more than one section, so the count is 1 or 0.
    EXPECT_EQ(printers.AddProfile(c.profile, &problems), c.added ? 1 : 0) << c.reason;
    EXPECT_TRUE(Mentions(problems, c.reason)) << c.reason << ": " << (problems.empty() ? "" : problems.front());
  }
  PrinterRegistry printers;
  printers.SetUseSystemPrinters(false);
  printers.AddProfile(manyPapers);
  // The 10000 papers are cut down to the limit and the printer stays usable.
  EXPECT_EQ(printers.Find("Many")->papers.size(), kMaxPapers);
  printers.AddProfile(longNameProfile);
  // The 300-byte name is stored shortened, so it is found under its first 255 bytes.
  EXPECT_NE(printers.Find(std::string(255, 'n')), nullptr);
  printers.AddProfile(longPaperProfile);
  EXPECT_EQ(printers.Find("Long paper")->papers[0].name, std::string(63, 'p'));
}

TEST(Printers, AProfileFileIsRead) {
  test::ScratchDir scratch;
  const std::string path = scratch.File("printers.ini");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before AddProfileFile opens it.
  std::ofstream(path) << "[Filed]\npaper = 11, A5, 1480, 2100\n";
  PrinterRegistry printers;
  printers.SetUseSystemPrinters(false);
  EXPECT_TRUE(printers.AddProfileFile(path));
  EXPECT_NE(printers.Find("Filed"), nullptr);
  EXPECT_FALSE(printers.AddProfileFile(scratch.File("missing.ini")));
}

TEST(Printers, FormsAreNumberedFromOneAndSearchedFromTheLast) {
  PrinterRegistry printers;
  printers.SetUseSystemPrinters(false);
  printers.AddProfile("[Forms]\npaper = 9, A4, 2100, 2970\nform = Slip\nform = A4\nform = Slip\n");
  // Slip is both form 1 and form 3; the search starts at the last, so 3 wins.
  EXPECT_EQ(FindPrinterForm(printers, "Forms", "Slip"), 3);
  EXPECT_EQ(FindPrinterForm(printers, "Forms", "A4"), 2);
  // 256 is the answer for a form that is not found, and the next check gets the same for an
  // unknown printer.
  EXPECT_EQ(FindPrinterForm(printers, "Forms", "Letter"), 256);
  EXPECT_EQ(FindPrinterForm(printers, "No such printer", "A4"), 256);
  EXPECT_EQ(FindPrinterForm(printers, "Cellforge PDF", "A4"), 1);
}

TEST(DeviceContexts, APrinterContextHasItsPaperAndStrips) {
  PrinterRegistry printers;
  printers.SetUseSystemPrinters(false);
  printers.AddProfile("[Strips]\nresolution = 600\noffset = 100, 120\npaper = 9, A4, 2100, 2970\n");
  DevMode settings = printers.Find("Strips")->DefaultSettings();
  settings.orientation = DMORIENT_LANDSCAPE;
  auto dc = DeviceContext::CreatePrinter(printers, "Strips", settings);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->GetDeviceCaps(LOGPIXELSX), 600);
  // Landscape puts the 2970 side across: 297 mm / 25.4 * 600 is 7015.7, cut to 7015. The 2100 side
  // gives 4960.6, cut to 4960.
  EXPECT_EQ(dc->GetDeviceCaps(PHYSICALWIDTH), 7015);
  EXPECT_EQ(dc->GetDeviceCaps(PHYSICALHEIGHT), 4960);
  EXPECT_EQ(dc->GetDeviceCaps(PHYSICALOFFSETX), 100);
  // The offset is taken off both edges, 2 * 100 across and 2 * 120 down. Landscape does not swap
  // the two offsets.
  EXPECT_EQ(dc->GetDeviceCaps(HORZRES), 7015 - 200);
  EXPECT_EQ(dc->GetDeviceCaps(VERTRES), 4960 - 240);
  EXPECT_EQ(DeviceContext::CreatePrinter(printers, "Nobody", settings), nullptr);
  auto screen = DeviceContext::CreateDisplay();
  EXPECT_EQ(screen->GetDeviceCaps(LOGPIXELSY), 96);
  EXPECT_EQ(screen->GetDeviceCaps(PHYSICALOFFSETX), 0);
  EXPECT_FALSE(screen->IsPrinter());
}

TEST(Printers, ASystemPrintersPapersTakeWindowsNumbers) {
  // Sizes here are in hundredths of a millimetre, ten times finer than the papers they become:
  // 21000 turns into 2100.
  const auto printer = PrinterFromMedia(
      "Office laser", {{"iso_a4_210x297mm", 21000, 29700, 423, 423},
                       {"na_letter_8.5x11in", 21590, 27940, 635, 635},
                       {"om_label_90x62mm", 9000, 6200, 0, 0},
                       {"broken", 0, 29700, 0, 0},
                       {"", 21000, 29700, 0, 0},
                       {"jpn_hagaki_100x148mm", 10000, 14800, 0, 0}});
  ASSERT_NE(printer, nullptr);
  // Six media go in; the one with zero width and the one with an empty name are dropped. The rest
  // keep their order, which the indexes below rely on.
  ASSERT_EQ(printer->papers.size(), 4u);
  EXPECT_EQ(printer->papers[0].number, 9);
  EXPECT_EQ(printer->papers[0].width, 2100);
  EXPECT_EQ(printer->papers[1].number, 1);
  EXPECT_EQ(printer->papers[2].number, 257);  // no Windows number for this size
  EXPECT_EQ(printer->papers[3].number, 43);
  // The largest margin among the media sets the offset: 635 hundredths of a millimetre is a
  // quarter inch, 150 dots at 600 dpi.
  EXPECT_EQ(printer->offsetX, 635 * 600 / 2540);
  EXPECT_TRUE(printer->fromCups);
  EXPECT_EQ(printer->forms.size(), 4u);
  // With no media there is no paper to offer, so no printer is made.
  EXPECT_EQ(PrinterFromMedia("Empty", {}), nullptr);
}

TEST(Printers, AnUnknownNameIsNoPrinterEvenThroughTheSystem) {
  PrinterRegistry printers;
  // SetUseSystemPrinters is not called here, unlike in the other registry tests, so the lookup is
  // not limited to built-in and profile printers.
  EXPECT_EQ(printers.Find("Cellforge test printer that no system has"), nullptr);
  // A name longer than the 255 bytes a profile name may have must also end in null.
  EXPECT_EQ(printers.Find(std::string(300, 'x')), nullptr);
}

}  // namespace
}  // namespace cf::gdi
