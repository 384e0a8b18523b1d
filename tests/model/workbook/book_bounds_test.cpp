// Parts the workbook model cannot read whole: elements nested deeper than
// its readers go, more elements than a part of that size may hold, an
// attribute value too long. Each refuses the book with the part's name and
// the reason before anything of it is read, so that no tree read in part is
// ever written back; the package alone still carries such a part as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/workbook/part_limits.h"
#include "platform/win/text.h"
#include "tests/model/workbook/book_test_support.h"

namespace {

using cf::test::PartOf;
using cf::test::RelsXml;
using cf::test::WorksheetXml;

constexpr char kRows[] = "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>";
constexpr char kMerge[] = "<mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>";

std::string Nested(const std::string& name, int levels) {
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += "<" + name + ">";
    close += "</" + name + ">";
  }
  return open + close;
}

// A worksheet whose `before` comes ahead of its sheet data and `after`
// behind it.
std::string Worksheet(const std::string& before, const std::string& after = kMerge) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"") +
         cf::test::kMainNs + "\">" + before + "<sheetData>" + kRows + "</sheetData>" + after + "</worksheet>";
}

// A book of one sheet "S" whose part `name` holds `text` (the worksheet's
// when empty), written as its bytes: no DOM of it is ever built here.
bool WriteBookWith(const std::string& path, const std::string& name, const std::string& text) {
  CXlsxZip zip;
  if (!cf::test::BuildBook(zip, {{"S", Worksheet("")}})) return false;
  if (!name.empty()) {
    const std::u16string wide = cf::U16(name);
    if (CXmlsEntry* old = zip.FindEntry(nullptr, wide)) zip.RemoveEntry(old);
    if (!zip.AddBinaryEntry(wide, text.data(), static_cast<uint32_t>(text.size()))) return false;
  }
  return zip.Save(cf::U16(path)) == 1;
}

// The text of a part of the plain book with `extra` put in front of its
// root's end tag.
std::string PartWith(const cf::test::ScratchDir& dir, const std::string& name, const std::string& extra) {
  const std::string plain = dir.File("plain.xlsx");
  if (!WriteBookWith(plain, "", "")) return {};
  std::string text = PartOf(plain, name);
  const size_t end = text.rfind("</");
  if (end == std::string::npos) return {};
  text.insert(end, extra);
  return text;
}

// Opened as the engine opens a template and as a plain package: the reason
// the model gives ("" when it reads the book).
std::string ModelRefusal(const std::string& path, uint32_t options) {
  CXlsxZip zip;
  zip.SetOptions(options);
  if (!zip.Open(cf::U16(path))) return std::string("package: ") + zip.LastErrorText();
  CXlsxBookData book;
  if (book.Load(zip)) return {};
  EXPECT_EQ(book.LastError(), BookError::UnreadablePart);
  return book.LastErrorText();
}

constexpr uint32_t kEngineOptions = CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten;

// The package alone opens and saves the book with the part unchanged.
void ExpectCarried(const std::string& in, const cf::test::ScratchDir& dir, const std::string& name) {
  CXlsxZip zip;
  zip.SetOptions(kEngineOptions);
  ASSERT_TRUE(zip.Open(cf::U16(in))) << zip.LastErrorText();
  const std::string out = dir.File("carried.xlsx");
  ASSERT_TRUE(zip.Save(cf::U16(out))) << zip.LastErrorText();
  EXPECT_TRUE(PartOf(out, name) == PartOf(in, name)) << name;
}

TEST(BookBounds, PartsNestedTooDeepAreRefusedWithTheirNameAndCarriedByThePackage) {
  cf::test::ScratchDir dir;
  struct Case {
    const char* label;
    std::string part;
    std::string text;
  };
  const std::string sheet = "xl/worksheets/sheet1.xml";
  const std::vector<Case> cases = {
      // 256 levels of an unknown element below the root: 257 in all.
      {"an unknown element before the sheet data", sheet, Worksheet(Nested("u", 256))},
      {"an extension list", sheet, Worksheet("", std::string(kMerge) + "<extLst>" + Nested("ext", 299) + "</extLst>")},
      {"the content types", "[Content_Types].xml", PartWith(dir, "[Content_Types].xml", Nested("x", 300))},
      {"the workbook", "xl/workbook.xml", PartWith(dir, "xl/workbook.xml", Nested("x", 300))},
      {"the style sheet", "xl/styles.xml", PartWith(dir, "xl/styles.xml", Nested("x", 300))},
      {"the workbook's relationships", "xl/_rels/workbook.xml.rels",
       PartWith(dir, "xl/_rels/workbook.xml.rels", Nested("x", 300))},
      {"a sheet's relationships", "xl/worksheets/_rels/sheet1.xml.rels", RelsXml(Nested("x", 300))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_FALSE(c.text.empty());
    const std::string in = dir.File("deep.xlsx");
    ASSERT_TRUE(WriteBookWith(in, c.part, c.text));
    const std::string reason = "elements nested deeper than 256 levels in " + c.part;
    EXPECT_EQ(ModelRefusal(in, kEngineOptions), reason);
    EXPECT_EQ(ModelRefusal(in, 0), reason);
    ExpectCarried(in, dir, c.part);
  }
}

TEST(BookBounds, ACellThatNamesAnotherRowRefusesTheBookAsADamagedSheet) {
  cf::test::ScratchDir dir;
  const std::string in = dir.File("damaged.xlsx");
  ASSERT_TRUE(WriteBookWith(in, "xl/worksheets/sheet1.xml",
                            WorksheetXml("<row r=\"3\"><c r=\"A3\"><v>1</v></c><c r=\"A1048576\"><v>2</v></c></row>")));
  for (uint32_t options : {kEngineOptions, 0u})
    EXPECT_EQ(ModelRefusal(in, options), "the cell A1048576 stands in row 3 in xl/worksheets/sheet1.xml");
  ExpectCarried(in, dir, "xl/worksheets/sheet1.xml");
}

TEST(BookBounds, ASheetNestedToTheLimitIsReadAndWrittenBackWhole) {
  cf::test::ScratchDir dir;
  for (const std::string& deep : {Worksheet(Nested("u", 255)), Worksheet("", std::string(kMerge) + Nested("extLst", 255))}) {
    const std::string in = dir.File("limit.xlsx");
    ASSERT_TRUE(WriteBookWith(in, "xl/worksheets/sheet1.xml", deep));
    for (uint32_t options : {kEngineOptions, 0u}) {
      SCOPED_TRACE(options);
      CXlsxZip zip;
      zip.SetOptions(options);
      ASSERT_TRUE(zip.Open(cf::U16(in)));
      CXlsxBookData book;
      ASSERT_TRUE(book.Load(zip)) << book.LastErrorText();
      CXlsxSheetData* sheet = book.GetSheetByName(u"S");
      ASSERT_NE(sheet, nullptr);
      ASSERT_TRUE(sheet->PutCellValue(2, 0, 3, nullptr));
      const std::string out = dir.File("out.xlsx");
      ASSERT_TRUE(book.Save());
      ASSERT_TRUE(zip.Save(cf::U16(out)));
      const std::string saved = PartOf(out, "xl/worksheets/sheet1.xml");
      const std::string name = deep.find("<u>") != std::string::npos ? "u" : "extLst";
      size_t levels = 0;
      for (const std::string& tag : {"<" + name + ">", "<" + name + "/>"}) {
        for (size_t at = saved.find(tag); at != std::string::npos; at = saved.find(tag, at + 1)) ++levels;
      }
      EXPECT_EQ(levels, 255u);
      EXPECT_NE(saved.find("<mergeCell ref=\"A1:B1\"/>"), std::string::npos);
      // (openpyxl gives the cells of a merged range but the first no value.)
      EXPECT_NE(saved.find("<c r=\"B1\"><v>2</v></c>"), std::string::npos) << saved.substr(saved.size() - 400);
      EXPECT_EQ(cf::test::OpenpyxlCells({out}).at(out), "S!A1=1\nS!C1=3\n");
    }
  }
}

TEST(BookBounds, TenMillionEmptyElementsInASmallFileAreRefusedBeforeTheyAreRead) {
  cf::test::ScratchDir dir;
  std::string many;
  many.reserve(40000000);
  for (int i = 0; i < 10000000; ++i) many += "<e/>";
  const std::string text = PartWith(dir, "xl/workbook.xml", many);
  const std::string in = dir.File("many.xlsx");
  ASSERT_TRUE(WriteBookWith(in, "xl/workbook.xml", text));
  EXPECT_LT(std::filesystem::file_size(in), 250000u);  // the file is small
  // The part's own five elements and the ten million.
  EXPECT_EQ(ModelRefusal(in, kEngineOptions), "more elements than its size allows (10000005 in " +
                                                  std::to_string(text.size()) + " bytes) in xl/workbook.xml");
  // (That the package alone carries such a part, the next test shows on a
  // smaller one: each open reads the whole text once more.)
}

TEST(BookBounds, PartsReadWholeHoldNoMoreElementsThanTheirSizeAllows) {
  cf::test::ScratchDir dir;
  std::string crowd;  // 300,000 empty elements in 1.2 MB: the budget is 100,000
  for (int i = 0; i < 300000; ++i) crowd += "<e/>";
  for (const std::string part : {"[Content_Types].xml", "xl/styles.xml", "xl/_rels/workbook.xml.rels"}) {
    SCOPED_TRACE(part);
    const std::string text = PartWith(dir, part, crowd);
    const std::string in = dir.File("crowd.xlsx");
    ASSERT_TRUE(WriteBookWith(in, part, text));
    const std::string reason = ModelRefusal(in, kEngineOptions);
    EXPECT_EQ(reason.substr(0, 35), "more elements than its size allows ");
    EXPECT_EQ(reason.substr(reason.size() - part.size() - 4), " in " + part);
    ExpectCarried(in, dir, part);
  }
  // Below the budget the part is read, and saved as it was.
  std::string some;
  for (int i = 0; i < 50000; ++i) some += "<e/>";
  const std::string in = dir.File("some.xlsx");
  ASSERT_TRUE(WriteBookWith(in, "xl/styles.xml", PartWith(dir, "xl/styles.xml", some)));
  EXPECT_EQ(ModelRefusal(in, kEngineOptions), "");
  EXPECT_EQ(cf::ElementBudget(0), 100000u);
  EXPECT_EQ(cf::ElementBudget(16000000), 1000000u);
  EXPECT_EQ(cf::ElementBudget(uint64_t{1} << 32), 2000000u);
}

TEST(BookBounds, AttributeValuesLongerThanTheBoundAreRefused) {
  cf::test::ScratchDir dir;
  const std::string tooLong(cf::kMaxAttributeBytes + 1, 'x');
  const std::string in = dir.File("long.xlsx");
  ASSERT_TRUE(WriteBookWith(in, "xl/workbook.xml", PartWith(dir, "xl/workbook.xml", "<x a=\"" + tooLong + "\"/>")));
  EXPECT_EQ(ModelRefusal(in, kEngineOptions), "an attribute value longer than 4194304 bytes in xl/workbook.xml");
  ExpectCarried(in, dir, "xl/workbook.xml");
  const std::string longest(cf::kMaxAttributeBytes, 'x');
  ASSERT_TRUE(WriteBookWith(in, "xl/workbook.xml", PartWith(dir, "xl/workbook.xml", "<x a=\"" + longest + "\"/>")));
  EXPECT_EQ(ModelRefusal(in, kEngineOptions), "");
}

}  // namespace
