// The package in memory: corpus round trips, the skeleton of a new workbook,
// damaged and hostile archives, names, methods, failed saves and what a save
// does to the file it replaces.
#include "foundation/package.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/win/files.h"
#include "platform/win/text.h"
#include "tests/foundation/zip_fixture.h"
#include "tests/support/test_support.h"

// Test messages name a reason by its text.
void PrintTo(PackageError error, std::ostream* out) { *out << PackageErrorText(error); }

namespace {

using cf::test::AsWorkbook;
using cf::test::ReadZip;
using cf::test::ScratchDir;
using cf::test::WriteZip;
using cf::test::ZipItem;
using cf::test::ZipLayout;
using cf::test::ZipRead;
namespace zf = cf::test::zipfield;

constexpr uint32_t kEngineOptions = CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten;

std::u16string W(const std::string& s) { return cf::U16(s); }

std::vector<std::string> Names(const std::vector<ZipRead>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(cf::ReadWholeFile(path, bytes)) << path;
  return bytes;
}

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The peak resident memory of this process since Reset (Linux resets the
// high-water mark when 5 is written to clear_refs), less what was resident
// then. Some sandboxes offer neither file.
class PeakMemory {
 public:
  bool Reset() {
    std::ofstream clear("/proc/self/clear_refs");
    if (!(clear << "5" << std::flush)) return false;
    m_base = Field("VmRSS:");
    return m_base > 0;
  }
  uint64_t Rise() const {
    const uint64_t peak = Field("VmHWM:");
    return peak > m_base ? peak - m_base : 0;
  }

 private:
  static uint64_t Field(const std::string& name) {  // bytes
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind(name, 0) == 0) return std::stoull(line.substr(name.size())) * 1024;
    return 0;
  }
  uint64_t m_base = 0;
};

// The umask, read without changing it.
unsigned CurrentUmask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Umask:", 0) == 0) return static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
  return 022;
}

// Restores the default size limits when a test that changed them ends.
struct SizeLimitsGuard {
  ~SizeLimitsGuard() { CXlsxZip::SetSizeLimits(UINT64_MAX, CXlsxZip::kDefaultTotalLimit); }
};

// ---------------------------------------------------------------- corpus

TEST(PackageCorpus, EveryExcelWorkbookRoundTripsByteIdentical) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  std::vector<std::string> saved;
  const auto files = cf::test::CorpusFiles("excel");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    SCOPED_TRACE(file);
    CXlsxZip zip;
    zip.SetOptions(kEngineOptions);
    ASSERT_EQ(zip.Open(W(file)), 1);
    const std::string out = dir.File(std::filesystem::path(file).filename().string());
    ASSERT_EQ(zip.Save(W(out)), 1);
    std::vector<ZipRead> original, copy;
    ASSERT_TRUE(ReadZip(file, original));
    ASSERT_TRUE(ReadZip(out, copy));
    ASSERT_EQ(Names(copy), Names(original));
    for (size_t i = 0; i < original.size(); ++i) {
      EXPECT_EQ(copy[i].data, original[i].data) << original[i].name;
      EXPECT_EQ(copy[i].method, original[i].method) << original[i].name;
    }
    saved.push_back(out);
  }
  std::string report;
  EXPECT_TRUE(cf::test::OoxmlCheck(saved, false, &report)) << report;
}

// Every workbook of other producers, with what opening it must give: all open
// and come back with their parts, but for the presentation misnamed ".xlsx".
TEST(PackageCorpus, EveryOtherWorkbookHasItsExpectedOutcome) {
  CF_REQUIRE_SHARED();
  const std::map<std::string, PackageError> expected = {
      {"10_comments_hyperlinks_formulae.xlsx", PackageError::None},
      {"11_print_settings.xlsx", PackageError::None},
      {"12_advanced_properties.xlsx", PackageError::None},
      {"13_custom_heights_widths.xlsx", PackageError::None},
      {"14_images.xlsx", PackageError::None},
      {"15_phonetics.xlsx", PackageError::None},
      {"16_hidden_sheet.xlsx", PackageError::None},
      {"17_xlsm.xlsm", PackageError::None},
      {"18_formulae.xlsx", PackageError::None},
      {"19_defined_names.xlsx", PackageError::None},
      {"1_powerpoint_presentation.xlsx", PackageError::NotWorkbookPackage},
      {"20_active_sheet.xlsx", PackageError::None},
      {"2_minimal.xlsx", PackageError::None},
      {"3_default.xlsx", PackageError::None},
      {"4_every_style.xlsx", PackageError::None},
      {"9_unicode_\u039B_\U0001F607.xlsx", PackageError::None},
      {"Issue279_workbook_delete_rename.xlsx", PackageError::None},
      {"Issue353_first_row_empty_w_properties.xlsx", PackageError::None},
      {"Issue445_inline_str.xlsx", PackageError::None},
      {"Issue492_empty_row.xlsx", PackageError::None},
      {"Issue494_shared_string.xlsx", PackageError::None},
      {"Issue503_external_link.xlsx", PackageError::None},
      {"excel_test_sheet.xlsx", PackageError::None},
  };
  ScratchDir dir;
  std::set<std::string> seen;
  for (const auto& file : cf::test::CorpusFiles("other")) {
    const std::string name = std::filesystem::path(file).filename().string();
    SCOPED_TRACE(name);
    seen.insert(name);
    const auto outcome = expected.find(name);
    ASSERT_NE(outcome, expected.end()) << "a corpus file without an expected outcome";
    CXlsxZip zip;
    zip.SetOptions(kEngineOptions);
    const int opened = zip.Open(W(file));
    EXPECT_EQ(zip.LastError(), outcome->second) << zip.LastErrorText();
    if (outcome->second != PackageError::None) {
      EXPECT_EQ(opened, 0);
      EXPECT_EQ(zip.GetCount(), 0u);
      continue;
    }
    ASSERT_EQ(opened, 1);
    const std::string out = dir.File("copy.xlsx");
    ASSERT_EQ(zip.Save(W(out)), 1);
    std::vector<ZipRead> original, copy;
    ASSERT_TRUE(ReadZip(file, original));
    ASSERT_TRUE(ReadZip(out, copy));
    ASSERT_EQ(Names(copy), Names(original));
    for (size_t i = 0; i < original.size(); ++i) EXPECT_EQ(copy[i].data, original[i].data) << original[i].name;
  }
  for (const auto& [name, error] : expected) EXPECT_TRUE(seen.count(name)) << "missing from the corpus: " << name;
}

// ---------------------------------------------------------------- new package

TEST(PackageNew, CreateNewSavesTheEightSkeletonPartsInOrder) {
  ScratchDir dir;
  CXlsxZip zip;
  ASSERT_EQ(zip.CreateNew(), 1);
  const std::string out = dir.File("new.xlsx");
  ASSERT_EQ(zip.Save(W(out)), 1);
  std::vector<ZipRead> entries;
  ASSERT_TRUE(ReadZip(out, entries));
  const std::vector<std::string> expected = {"[Content_Types].xml", "_rels/.rels", "docProps/app.xml",
                                             "docProps/core.xml", "xl/styles.xml", "xl/workbook.xml",
                                             "xl/_rels/workbook.xml.rels", "xl/theme/theme1.xml"};
  EXPECT_EQ(Names(entries), expected);
  for (const auto& e : entries) EXPECT_EQ(e.method, 8) << e.name;

  // Read back as trees: the Japanese names survive whatever the code page.
  CXlsxZip back;
  ASSERT_EQ(back.Open(W(out)), 1);
  ASSERT_EQ(back.GetCount(), 8u);
  const CXmlsEntry* styles = back.FindEntry(u"xl/", u"styles.xml");
  ASSERT_NE(styles, nullptr);
  EXPECT_EQ(styles->GetNamespace(), u"http://schemas.openxmlformats.org/spreadsheetml/2006/main");
  std::u16string name;
  bool foundNormal = false, foundFont = false;
  for (const auto& child : styles->GetRoot().Children()) {
    for (const auto& item : child.Children()) {
      if (item.GetAttribute(u"name", name) == S_OK && name == u"標準") foundNormal = true;
      for (const auto& leaf : item.Children())
        if (leaf.Name() == u"name" && leaf.GetAttribute(u"val", name) == S_OK && name == u"ＭＳ Ｐゴシック")
          foundFont = true;
    }
  }
  EXPECT_TRUE(foundNormal);
  EXPECT_TRUE(foundFont);
  const CXmlsEntry* theme = back.FindEntry(u"xl/theme/", u"theme1.xml");
  ASSERT_NE(theme, nullptr);
  ASSERT_EQ(theme->GetRoot().GetAttribute(u"name", name), S_OK);
  EXPECT_EQ(name, u"Office テーマ");
  const CXmlsEntry* workbook = back.FindEntry(u"xl/", u"workbook.xml");
  ASSERT_NE(workbook, nullptr);
  std::vector<std::u16string> children;
  for (const auto& c : workbook->GetRoot().Children()) children.push_back(c.Name());
  EXPECT_EQ(children, (std::vector<std::u16string>{u"fileVersion", u"workbookPr", u"bookViews", u"sheets", u"calcPr"}));

  // Content types and relationships are complete; the one thing the checker
  // may name is the empty sheet list, which the schema does not allow and the
  // workbook model fills with the first sheet.
  if (cf::test::SharedDir().empty()) GTEST_SKIP() << "../shared absent: the package checker step did not run";
  std::string report;
  cf::test::OoxmlCheck({out}, false, &report);
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ooxml-check:", 0) == 0) continue;
    EXPECT_NE(line.find("/workbook/sheets: Element 'sheets': Missing child element(s)"), std::string::npos) << line;
  }
}

// ---------------------------------------------------------------- damaged and hostile input

// A small workbook package whose records the cases below spoil: content
// types (entry 0), a deflated XML part (1), a stored picture (2) and two
// deflated parts (3, 4).
std::string GoodPackageBytes(const ScratchDir& dir) {
  const std::string path = dir.File("good.xlsx");
  EXPECT_TRUE(WriteZip(path, AsWorkbook({{"xl/workbook.xml", "<workbook>" + std::string(3000, ' ') + "</workbook>"},
                                          {"xl/media/image1.png", std::string(2000, '\x89'), 0},
                                          {"xl/a.bin", std::string(1500, 'a')},
                                          {"xl/b.bin", std::string(1500, 'b')}})));
  return ReadBytes(path);
}

// The bytes of an archive written from items.
std::string ArchiveBytes(const ScratchDir& dir, const std::vector<ZipItem>& items) {
  const std::string path = dir.File("items.zip");
  EXPECT_TRUE(WriteZip(path, items));
  return ReadBytes(path);
}

// A package whose `copies` central records all point at one local entry of
// `size` zero bytes: an overlapping zip bomb.
std::string OverlappingBytes(const ScratchDir& dir, size_t copies, uint64_t size) {
  const std::string one = ArchiveBytes(dir, AsWorkbook({cf::test::DeflatedZeros("xl/media/p000.bin", size)}));
  ZipLayout layout;
  EXPECT_TRUE(cf::test::ReadZipLayout(one, layout));
  if (layout.central.size() != 2) return {};
  // The local entries, the content types' record, then the one record again
  // and again under other names of the same length.
  std::string bytes = one.substr(0, layout.central[1]);
  const std::string record = one.substr(layout.central[1], layout.endRecord - layout.central[1]);
  for (size_t i = 0; i < copies; ++i) {
    std::string copy = record;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03zu", i % 1000);
    copy.replace(zf::kCentralName + std::string("xl/media/p").size(), 3, digits);
    bytes += copy;
  }
  std::string end = one.substr(layout.endRecord);
  cf::test::PutLe(end, zf::kEndEntriesOnDisk, copies + 1, 2);
  cf::test::PutLe(end, zf::kEndEntries, copies + 1, 2);
  cf::test::PutLe(end, 12, bytes.size() - layout.central[0], 4);  // the directory's size
  return bytes + end;
}

// The good package with zip64 end records before its end record, as writers
// of large archives add them; `entries` goes into the zip64 record.
std::string WithZip64End(const std::string& good, uint64_t entries) {
  ZipLayout layout;
  EXPECT_TRUE(cf::test::ReadZipLayout(good, layout));
  const size_t directory = layout.central.empty() ? layout.endRecord : layout.central[0];
  std::string end64(56, '\0');
  cf::test::PutLe(end64, 0, 0x06064B50, 4);
  cf::test::PutLe(end64, 4, 44, 8);  // the size of the rest of the record
  cf::test::PutLe(end64, 12, 45, 2);
  cf::test::PutLe(end64, 14, 45, 2);
  cf::test::PutLe(end64, 24, entries, 8);
  cf::test::PutLe(end64, 32, entries, 8);
  cf::test::PutLe(end64, 40, layout.endRecord - directory, 8);
  cf::test::PutLe(end64, 48, directory, 8);
  std::string locator(20, '\0');
  cf::test::PutLe(locator, 0, 0x07064B50, 4);
  cf::test::PutLe(locator, 8, layout.endRecord, 8);
  cf::test::PutLe(locator, 16, 1, 4);
  return good.substr(0, layout.endRecord) + end64 + locator + good.substr(layout.endRecord);
}

struct HostileCase {
  std::string what;
  std::string bytes;
  PackageError expected;
};

// Spoils the good package: `spoil` gets its bytes and where its records are.
template <typename Spoil>
std::string Spoiled(const std::string& good, Spoil spoil) {
  std::string bytes = good;
  ZipLayout layout;
  EXPECT_TRUE(cf::test::ReadZipLayout(bytes, layout));
  spoil(bytes, layout);
  return bytes;
}

std::vector<HostileCase> HostileCases(const ScratchDir& dir) {
  const std::string good = GoodPackageBytes(dir);
  const auto field = [](size_t entry, size_t centralAt, size_t localAt, uint64_t value, size_t width) {
    return [=](std::string& b, const ZipLayout& l) { cf::test::PutEntryField(b, l, entry, centralAt, localAt, value, width); };
  };
  const auto size32 = [&](size_t entry, uint64_t compressed, uint64_t uncompressed) {
    return Spoiled(good, [=](std::string& b, const ZipLayout& l) {
      cf::test::PutEntryField(b, l, entry, zf::kCentralCompressed, zf::kLocalCompressed, compressed, 4);
      cf::test::PutEntryField(b, l, entry, zf::kCentralUncompressed, zf::kLocalUncompressed, uncompressed, 4);
    });
  };
  const auto compressedSize = [&](size_t entry) {
    ZipLayout l;
    EXPECT_TRUE(cf::test::ReadZipLayout(good, l));
    const auto* p = reinterpret_cast<const unsigned char*>(good.data() + l.central[entry] + zf::kCentralCompressed);
    return uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16 | uint64_t{p[3]} << 24;
  };
  const uint64_t aCompressed = compressedSize(3), bCompressed = compressedSize(4);
  const auto entryCounts = [&](uint64_t count) {
    return Spoiled(good, [=](std::string& b, const ZipLayout& l) {
      cf::test::PutLe(b, l.endRecord + zf::kEndEntriesOnDisk, count, 2);
      cf::test::PutLe(b, l.endRecord + zf::kEndEntries, count, 2);
    });
  };
  const std::string presentationTypes =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override PartName=\"/ppt/"
      "presentation.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presentation."
      "main+xml\"/></Types>";

  std::vector<HostileCase> cases = {
      {"not a zip at all", "just some text\n", PackageError::NotZip},
      {"cut inside the local entries", good.substr(0, 100), PackageError::DamagedArchive},
      {"entry counts of zero", entryCounts(0), PackageError::DamagedArchive},
      {"entry counts lower than the directory", entryCounts(4), PackageError::DamagedArchive},
      {"a stored entry declaring 2,000,000,000 bytes", size32(2, 2000000000, 2000000000), PackageError::DamagedArchive},
      {"a deflated entry declaring 2,000,000,000 compressed bytes", size32(3, 2000000000, 1500),
       PackageError::DamagedArchive},
      {"a deflated entry claiming 2,000,000,000 bytes", size32(3, aCompressed, 2000000000),
       PackageError::DamagedArchive},
      {"the last entry's data running into the directory", size32(4, bCompressed + 100, 1500),
       PackageError::DamagedArchive},
      {"a stored entry whose sizes differ", size32(2, 2000, 1999), PackageError::DamagedArchive},
      {"a declared size larger than the stream gives", size32(3, aCompressed, 1600), PackageError::DamagedArchive},
      {"a declared size smaller than the stream gives", size32(3, aCompressed, 1400), PackageError::DamagedArchive},
      {"a wrong CRC", Spoiled(good, field(3, zf::kCentralCrc, zf::kLocalCrc, 0x12345678, 4)),
       PackageError::DamagedArchive},
      {"overlapping entries", OverlappingBytes(dir, 40, 4096), PackageError::DamagedArchive},
      {"duplicate names", Spoiled(good, field(4, zf::kCentralName + 3, zf::kLocalName + 3, 'a', 1)),
       PackageError::DuplicateNames},
      {"a NUL in a name", Spoiled(good, field(3, zf::kCentralName + 3, zf::kLocalName + 3, 0, 1)),
       PackageError::InvalidPartName},
      {"a zip-encrypted entry", Spoiled(good, field(3, zf::kCentralFlag, zf::kLocalFlag, 1, 2)),
       PackageError::UnsupportedEncryption},
      {"an entry of another compression method", Spoiled(good, field(3, zf::kCentralMethod, zf::kLocalMethod, 12, 2)),
       PackageError::UnsupportedCompression},
      {"an empty archive", ArchiveBytes(dir, {}), PackageError::NotWorkbookPackage},
      {"no [Content_Types].xml", ArchiveBytes(dir, {{"xl/workbook.xml", "<workbook/>"}}),
       PackageError::NotWorkbookPackage},
      {"content types of a presentation", ArchiveBytes(dir, {{"[Content_Types].xml", presentationTypes}}),
       PackageError::NotWorkbookPackage},
      {"zip64 entry counts of zero", WithZip64End(good, 0), PackageError::DamagedArchive},
      {"zip64 end records pointing past themselves",
       Spoiled(WithZip64End(good, 5),
               [](std::string& b, const ZipLayout& l) { cf::test::PutLe(b, l.endRecord - 20 + 8, l.endRecord, 8); }),
       PackageError::DamagedArchive},
  };
  // A file cut short by a few bytes loses (part of) its end record.
  for (size_t cut : {1, 13, 14, 16, 18, 22, 30})
    cases.push_back({"cut short by " + std::to_string(cut) + " bytes", good.substr(0, good.size() - cut),
                     PackageError::DamagedArchive});
  return cases;
}

TEST(PackageHostile, EachIsRefusedWithItsReasonAndSavingOverItKeepsItsBytes) {
  ScratchDir dir;
  const std::string good = GoodPackageBytes(dir);
  {
    const std::string path = dir.File("good.xlsx");
    CXlsxZip zip;
    ASSERT_EQ(zip.Open(W(path)), 1) << zip.LastErrorText();  // the unspoiled package opens
    EXPECT_EQ(zip.GetCount(), 5u);
    EXPECT_EQ(zip.LastError(), PackageError::None);
    // So does the package with zip64 end records, and the bomb's
    // construction with one record.
    const std::string zip64 = dir.File("zip64.xlsx");
    ASSERT_TRUE(cf::WriteFileAtomic(zip64, WithZip64End(good, 5)));
    ASSERT_EQ(zip.Open(W(zip64)), 1) << zip.LastErrorText();
    EXPECT_EQ(zip.GetCount(), 5u);
    const std::string single = dir.File("single.xlsx");
    ASSERT_TRUE(cf::WriteFileAtomic(single, OverlappingBytes(dir, 1, 4096)));
    ASSERT_EQ(zip.Open(W(single)), 1) << zip.LastErrorText();
    EXPECT_EQ(zip.GetCount(), 2u);
  }
  for (const auto& c : HostileCases(dir)) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File("hostile.xlsx");
    ASSERT_TRUE(cf::WriteFileAtomic(path, c.bytes));
    CXlsxZip zip;
    zip.SetOptions(kEngineOptions);
    EXPECT_EQ(zip.Open(W(path)), 0);
    EXPECT_EQ(zip.LastError(), c.expected) << zip.LastErrorText();
    EXPECT_EQ(zip.GetCount(), 0u);
    EXPECT_EQ(zip.GetEntryCountRead(), 0u);
    // A failed open never leads to a save that replaces the file.
    EXPECT_EQ(zip.Save(W(path)), 0);
    EXPECT_EQ(zip.LastError(), PackageError::NotOpened);
    EXPECT_EQ(ReadBytes(path), c.bytes);
  }
}

TEST(PackageHostile, AFailedOpenRefusesSavesUntilAPackageIsThere) {
  ScratchDir dir;
  const std::string path = dir.File("damaged.xlsx");
  const std::string good = GoodPackageBytes(dir);
  const std::string damaged = good.substr(0, good.size() - 16);
  ASSERT_TRUE(cf::WriteFileAtomic(path, damaged));
  CXlsxZip zip;
  ASSERT_EQ(zip.Open(W(path)), 0);
  zip.AddBinaryEntry(u"xl/added.bin", "x", 1);
  EXPECT_EQ(zip.Save(W(path)), 0);
  EXPECT_EQ(zip.Save(W(dir.File("elsewhere.xlsx"))), 0);
  EXPECT_FALSE(cf::FileExists(dir.File("elsewhere.xlsx")));
  EXPECT_EQ(ReadBytes(path), damaged);
  // A new workbook (or a good open) ends the refusal.
  ASSERT_EQ(zip.CreateNew(), 1);
  EXPECT_EQ(zip.Save(W(path)), 1);
  ASSERT_TRUE(cf::WriteFileAtomic(dir.File("good.xlsx"), good));
  ASSERT_EQ(zip.Open(W(path)), 1);
  EXPECT_EQ(zip.Save(W(path)), 1);
}

TEST(PackageHostile, TheLimitsRefuseWithTooLarge) {
  SizeLimitsGuard guard;
  ScratchDir dir;
  const std::string path = dir.File("in.xlsx");
  ASSERT_TRUE(WriteZip(path, AsWorkbook({{"xl/a.bin", std::string(3000, 'a')}, {"xl/b.bin", std::string(3000, 'b')}})));
  const struct {
    uint64_t perEntry, total;
    PackageError expected;
  } cases[] = {
      {2999, 1 << 20, PackageError::TooLarge},  // one entry over its limit
      {1 << 20, 5000, PackageError::TooLarge},  // together over the total
      {3000, 7000, PackageError::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.perEntry) + " / " + std::to_string(c.total));
    CXlsxZip::SetSizeLimits(c.perEntry, c.total);
    CXlsxZip zip;
    EXPECT_EQ(zip.Open(W(path)), c.expected == PackageError::None ? 1 : 0);
    EXPECT_EQ(zip.LastError(), c.expected) << zip.LastErrorText();
  }
}

// Claims in the headers are not allocated on trust, overlapping data is not
// inflated over and over, and a large part nobody reads is not held inflated.
TEST(PackageHostile, NothingHoldsMoreMemoryThanTheInputNeeds) {
  ScratchDir dir;
  PeakMemory probe;
  if (!probe.Reset()) GTEST_SKIP() << "this system cannot reset the peak memory (/proc/self/clear_refs)";
  const std::string good = GoodPackageBytes(dir);
  const struct {
    const char* what;
    std::string bytes;
  } refused[] = {
      {"stored, declaring 2,000,000,000 bytes",
       Spoiled(good,
               [](std::string& b, const ZipLayout& l) {
                 cf::test::PutEntryField(b, l, 2, zf::kCentralCompressed, zf::kLocalCompressed, 2000000000, 4);
                 cf::test::PutEntryField(b, l, 2, zf::kCentralUncompressed, zf::kLocalUncompressed, 2000000000, 4);
               })},
      {"deflated, declaring 2,000,000,000 compressed bytes",
       Spoiled(good,
               [](std::string& b, const ZipLayout& l) {
                 cf::test::PutEntryField(b, l, 3, zf::kCentralCompressed, zf::kLocalCompressed, 2000000000, 4);
               })},
      {"200 records over one local entry of 16 MiB", OverlappingBytes(dir, 200, 16 << 20)},
  };
  constexpr uint64_t kAllowed = 64ull << 20;
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File("hostile.xlsx");
    ASSERT_TRUE(cf::WriteFileAtomic(path, c.bytes));
    ASSERT_TRUE(probe.Reset());
    CXlsxZip zip;
    EXPECT_EQ(zip.Open(W(path)), 0);
    EXPECT_EQ(zip.LastError(), PackageError::DamagedArchive) << zip.LastErrorText();
    EXPECT_LT(probe.Rise(), kAllowed) << "peak rise in bytes";
  }

  // 256 MiB of zeros in a part that is not XML: carried through open and
  // save from its compressed bytes, its CRC checked while streaming.
  constexpr uint64_t kZeros = 256ull << 20;
  const ZipItem zeros = cf::test::DeflatedZeros("xl/media/zeros.bin", kZeros);
  const std::string path = dir.File("zeros.xlsx");
  ASSERT_TRUE(WriteZip(path, AsWorkbook({zeros})));
  const std::string copy = dir.File("copy.xlsx");
  ASSERT_TRUE(probe.Reset());
  {
    CXlsxZip zip;
    ASSERT_EQ(zip.Open(W(path)), 1) << zip.LastErrorText();
    const CXmlsEntry* part = zip.FindEntry(u"xl/media/", u"zeros.bin");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetZipInfo().uncompressed_size, kZeros);
    ASSERT_EQ(zip.Save(W(copy)), 1);
  }
  EXPECT_LT(probe.Rise(), kAllowed) << "peak rise in bytes";
  EXPECT_EQ(ReadBytes(copy).size(), ReadBytes(path).size());
  // A damaged CRC in such a part is still found at open.
  std::string bytes = ReadBytes(path);
  ZipLayout layout;
  ASSERT_TRUE(cf::test::ReadZipLayout(bytes, layout));
  cf::test::PutEntryField(bytes, layout, 1, zf::kCentralCrc, zf::kLocalCrc, zeros.crc ^ 1, 4);
  ASSERT_TRUE(cf::WriteFileAtomic(path, bytes));
  CXlsxZip zip;
  EXPECT_EQ(zip.Open(W(path)), 0);
  EXPECT_EQ(zip.LastError(), PackageError::DamagedArchive);
}

TEST(PackageOpen, FilesThatAreNoPackageSayWhy) {
  ScratchDir dir;
  ASSERT_TRUE(cf::WriteFileAtomic(dir.File("empty.xlsx"), ""));
  ASSERT_EQ(mkfifo(dir.File("fifo.xlsx").c_str(), 0600), 0);  // must not block
  const struct {
    std::string path;
    PackageError expected;
  } cases[] = {
      {dir.File("missing.xlsx"), PackageError::NoSuchFile},
      {dir.File("missing/in/a/folder.xlsx"), PackageError::NoSuchFile},
      {dir.Path(), PackageError::NotRegularFile},
      {dir.File("fifo.xlsx"), PackageError::NotRegularFile},
      {dir.File("empty.xlsx"), PackageError::EmptyFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    CXlsxZip zip;
    EXPECT_EQ(zip.Open(W(c.path)), 0);
    EXPECT_EQ(zip.LastError(), c.expected) << zip.LastErrorText();
  }
  // Every reason has its own text.
  std::set<std::string> texts;
  for (int e = static_cast<int>(PackageError::None); e <= static_cast<int>(PackageError::CannotWrite); ++e)
    EXPECT_TRUE(texts.insert(PackageErrorText(static_cast<PackageError>(e))).second) << e;
}

TEST(PackageOpen, IllFormedXmlAndDtdPartsAreCarriedAsBytes) {
  ScratchDir dir;
  const std::string secret = dir.File("secret.txt");
  ASSERT_TRUE(cf::WriteFileAtomic(secret, "TOP SECRET"));
  const std::string broken = "<?xml version=\"1.0\"?><a><b></a>";
  const std::string dtd = "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + secret +
                          "\">]><a>&x;</a>";
  const std::string path = dir.File("in.xlsx");
  ASSERT_TRUE(WriteZip(path, AsWorkbook({{"xl/broken.xml", broken}, {"xl/dtd.xml", dtd}, {"xl/ok.xml", "<ok/>"}})));
  CXlsxZip zip;
  zip.SetOptions(kEngineOptions);
  ASSERT_EQ(zip.Open(W(path)), 1);
  ASSERT_EQ(zip.GetCount(), 4u);
  for (const char16_t* name : {u"broken.xml", u"dtd.xml"}) {
    const CXmlsEntry* part = zip.FindEntry(u"xl/", name);
    ASSERT_NE(part, nullptr);
    EXPECT_FALSE(part->IsXml());
  }
  // Kept as bytes: they are there when asked for, two zero bytes after them.
  const CXmlsEntry* brokenPart = zip.FindEntry(u"xl/", u"broken.xml");
  ASSERT_EQ(brokenPart->GetRawCount(), broken.size());
  ASSERT_NE(brokenPart->GetRawBytes(), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(brokenPart->GetRawBytes()), broken.size() + 2), broken + '\0' + '\0');
  const CXmlsEntry* ok = zip.FindEntry(u"xl/", u"ok.xml");
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->IsXml());
  const std::string out = dir.File("out.xlsx");
  ASSERT_EQ(zip.Save(W(out)), 1);
  std::vector<ZipRead> entries;
  ASSERT_TRUE(ReadZip(out, entries));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[1].data, broken);
  EXPECT_EQ(entries[2].data, dtd);  // saved unchanged, the entity never resolved
}

TEST(PackageOpen, XmlExtensionIsCaseSensitiveAndStreamingFollowsTheFileName) {
  ScratchDir dir;
  const std::string path = dir.File("in.xlsx");
  const std::string sheet = "<worksheet><sheetData/></worksheet>";
  ASSERT_TRUE(WriteZip(path, AsWorkbook({{"XL/WORKSHEETS/SHEET1.XML", sheet},
                                          {"xl/chartsheets/sheet1.xml", "<chartsheet/>"},
                                          {"xl/sharedStrings.xml", "<sst/>"},
                                          {"xl/styles.xml", "<styleSheet/>"}})));
  CXlsxZip zip;
  zip.SetOptions(CXlsxZip::kOptionStreamParts);
  ASSERT_EQ(zip.Open(W(path)), 1);
  const CXmlsEntry* upper = zip.FindEntry(nullptr, u"XL/WORKSHEETS/SHEET1.XML");
  const CXmlsEntry* chartsheet = zip.FindEntry(u"xl/chartsheets/", u"sheet1.xml");
  const CXmlsEntry* strings = zip.FindEntry(u"xl/", u"sharedStrings.xml");
  const CXmlsEntry* styles = zip.FindEntry(u"xl/", u"styles.xml");
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(chartsheet, nullptr);
  ASSERT_NE(strings, nullptr);
  ASSERT_NE(styles, nullptr);
  EXPECT_FALSE(upper->IsXml());
  EXPECT_EQ(upper->GetRawCount(), sheet.size());
  EXPECT_TRUE(chartsheet->GetParser().IsLoaded());
  EXPECT_TRUE(strings->GetParser().IsLoaded());
  EXPECT_FALSE(styles->GetParser().IsLoaded());
}

// ---------------------------------------------------------------- names and methods

TEST(PackageNames, EntryNamesRoundTripByteForByte) {
  ScratchDir dir;
  const std::string path = dir.File("names.xlsx");
  ZipItem utf8{"xl/media/\xE7\x94\xBB\xE5\x83\x8F.png", "PNG"};
  utf8.utf8Flag = true;
  ZipItem legacy{"xl/media/x\x81y.bin", "legacy"};  // no flag, not valid in the code page
  const std::string longName = "xl/" + std::string(700, 'n') + ".bin";
  ASSERT_TRUE(WriteZip(path, AsWorkbook({utf8, legacy, {longName, "long"}})));
  CXlsxZip zip;
  ASSERT_EQ(zip.Open(W(path)), 1);
  ASSERT_EQ(zip.GetCount(), 4u);
  EXPECT_EQ(zip.GetEntry(1)->GetFullName(), u"xl/media/画像.png");
  EXPECT_EQ(zip.GetEntry(3)->GetFullName().size(), longName.size());
  zip.AddBinaryEntry(u"xl/media/新しい.png", "new", 3);
  zip.AddBinaryEntry(u"xl/media/plain.png", "new", 3);
  const std::string out = dir.File("out.xlsx");
  ASSERT_EQ(zip.Save(W(out)), 1);
  std::vector<ZipRead> entries;
  ASSERT_TRUE(ReadZip(out, entries));
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[1].name, utf8.name);
  EXPECT_TRUE(entries[1].flag & 0x800);
  EXPECT_EQ(entries[2].name, legacy.name);
  EXPECT_FALSE(entries[2].flag & 0x800);
  EXPECT_EQ(entries[3].name, longName);
  EXPECT_EQ(entries[4].name, "xl/media/\xE6\x96\xB0\xE3\x81\x97\xE3\x81\x84.png");
  EXPECT_TRUE(entries[4].flag & 0x800);
  EXPECT_EQ(entries[5].name, "xl/media/plain.png");
  EXPECT_FALSE(entries[5].flag & 0x800);
}

TEST(PackageSave, StoredStaysStoredAndEditsReachOnlyTheirPart) {
  ScratchDir dir;
  const std::string path = dir.File("in.xlsx");
  ASSERT_TRUE(WriteZip(path, AsWorkbook({{"xl/media/image1.png", std::string(500, '\x89'), 0},
                                          {"xl/a.xml", "<a x=\"1\">  <b/></a>"},
                                          {"xl/b.xml", "<b   y='2' />"}})));
  CXlsxZip zip;
  zip.SetOptions(kEngineOptions);
  ASSERT_EQ(zip.Open(W(path)), 1);
  CXmlsEntry* a = zip.FindEntry(u"xl/", u"a.xml");
  ASSERT_NE(a, nullptr);
  cf::xml::Node root = a->GetRoot();
  ASSERT_EQ(root.SetAttribute(u"x", u"2"), S_OK);
  const std::string out = dir.File("out.xlsx");
  ASSERT_EQ(zip.Save(W(out)), 1);
  std::vector<ZipRead> entries;
  ASSERT_TRUE(ReadZip(out, entries));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[1].method, 0);
  EXPECT_EQ(entries[1].data, std::string(500, '\x89'));
  EXPECT_NE(entries[2].data.find("x=\"2\""), std::string::npos);
  EXPECT_EQ(entries[3].data, "<b   y='2' />");  // untouched: its own bytes
}

// New parts are deflated one after another through one stream: each comes
// back whole, an empty one, a small one after a large one and one larger
// than the stream's input chunk included.
TEST(PackageSave, NewPartsOfEverySizeComeBackWhole) {
  ScratchDir dir;
  CXlsxZip zip;
  ASSERT_EQ(zip.CreateNew(), 1);
  std::string large;
  for (uint32_t i = 0; large.size() < (3u << 20); ++i) large += std::to_string(i * 2654435761u) + ",";
  const std::vector<std::pair<std::u16string, std::string>> parts = {
      {u"xl/media/empty.bin", ""}, {u"xl/media/large.bin", large}, {u"xl/media/small.bin", "small"}};
  for (const auto& [name, bytes] : parts)
    ASSERT_NE(zip.AddBinaryEntry(name, bytes.data(), static_cast<uint32_t>(bytes.size())), nullptr);
  const std::string out = dir.File("out.xlsx");
  ASSERT_EQ(zip.Save(W(out)), 1);
  std::vector<ZipRead> entries;
  ASSERT_TRUE(ReadZip(out, entries));
  ASSERT_EQ(entries.size(), 11u);
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(entries[8 + i].method, 8);
    EXPECT_EQ(entries[8 + i].data, parts[i].second) << i;
  }
  CXlsxZip again;
  ASSERT_EQ(again.Open(W(out)), 1);
  const CXmlsEntry* read = again.FindEntry(nullptr, u"xl/media/large.bin");
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->GetRawCount(), large.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(read->GetRawBytes()), read->GetRawCount()), large);
}

TEST(PackageParts, FindAddCopyRemoveAndOrder) {
  ScratchDir dir;
  CXlsxZip zip;
  ASSERT_EQ(zip.CreateNew(), 1);
  CXmlsEntry* sheet = zip.AddXmlEntry(u"xl/worksheets/sheet1.xml", u"<worksheet xmlns=\"urn:x\"><sheetData/></worksheet>");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetFileName(), u"sheet1.xml");
  EXPECT_EQ(sheet->GetNamespace(), u"urn:x");
  EXPECT_EQ(zip.AddXmlEntry(u"xl/bad.xml", u"<unclosed>"), nullptr);
  CXmlsEntry* copy = zip.CopyEntry(u"xl/worksheets/sheet2.xml", sheet);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetRoot().Name(), u"worksheet");
  EXPECT_EQ(zip.FindEntry(u"xl/worksheets/", u"sheet2.xml"), copy);
  EXPECT_EQ(zip.FindEntry(u"xl/WORKSHEETS/", u"sheet2.xml"), nullptr);  // names compare with case
  EXPECT_EQ(zip.RemoveEntry(zip.FindEntry(u"docProps/", u"app.xml")), 1);
  EXPECT_EQ(zip.RemoveEntry(nullptr), 0);
  const std::string out = dir.File("out.xlsx");
  ASSERT_EQ(zip.Save(W(out)), 1);
  std::vector<ZipRead> entries;
  ASSERT_TRUE(ReadZip(out, entries));
  const std::vector<std::string> expected = {"[Content_Types].xml", "_rels/.rels", "docProps/core.xml",
                                             "xl/styles.xml", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                             "xl/theme/theme1.xml", "xl/worksheets/sheet1.xml",
                                             "xl/worksheets/sheet2.xml"};
  EXPECT_EQ(Names(entries), expected);
}

// The lookup by name stays right as parts come and go: a removed part is no
// longer found, and of two parts given the same name the first is found until
// it goes, then the other.
TEST(PackageParts, FindFollowsAddsAndRemoves) {
  CXlsxZip zip;
  ASSERT_EQ(zip.CreateNew(), 1);
  CXmlsEntry* first = zip.AddBinaryEntry(u"xl/media/image1.png", "a", 1);
  CXmlsEntry* second = zip.AddBinaryEntry(u"xl/media/image1.png", "b", 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(zip.FindEntry(nullptr, u"xl/media/image1.png"), first);
  ASSERT_EQ(zip.RemoveEntry(first), 1);
  EXPECT_EQ(zip.FindEntry(u"xl/media/", u"image1.png"), second);
  ASSERT_EQ(zip.RemoveEntry(second), 1);
  EXPECT_EQ(zip.FindEntry(nullptr, u"xl/media/image1.png"), nullptr);
  EXPECT_EQ(zip.FindEntry(nullptr, u""), nullptr);
  EXPECT_NE(zip.FindEntry(nullptr, u"xl/workbook.xml"), nullptr);
  zip.RemoveAll();
  EXPECT_EQ(zip.FindEntry(nullptr, u"xl/workbook.xml"), nullptr);
}

// The lookup without regard to case finds the first part in package order
// of that name in any case, and the next one once it goes.
TEST(PackageParts, FindNoCaseFollowsAddsAndRemoves) {
  CXlsxZip zip;
  ASSERT_EQ(zip.CreateNew(), 1);
  CXmlsEntry* upper = zip.AddBinaryEntry(u"xl/media/Image1.PNG", "a", 1);
  CXmlsEntry* lower = zip.AddBinaryEntry(u"xl/media/image1.png", "b", 1);
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(zip.FindEntryNoCase(u"XL/MEDIA/IMAGE1.png"), upper);
  EXPECT_EQ(zip.FindEntryNoCase(u"xl/media/image1.png"), upper);
  EXPECT_EQ(zip.FindEntryNoCase(u"xl/media/image2.png"), nullptr);
  EXPECT_EQ(zip.FindEntryNoCase(u""), nullptr);
  ASSERT_EQ(zip.RemoveEntry(lower), 1);
  EXPECT_EQ(zip.FindEntryNoCase(u"xl/media/image1.png"), upper);
  CXmlsEntry* again = zip.AddBinaryEntry(u"XL/media/image1.png", "c", 1);
  ASSERT_EQ(zip.RemoveEntry(upper), 1);
  EXPECT_EQ(zip.FindEntryNoCase(u"xl/media/image1.png"), again);
  ASSERT_EQ(zip.RemoveEntry(again), 1);
  EXPECT_EQ(zip.FindEntryNoCase(u"xl/media/image1.png"), nullptr);
  EXPECT_NE(zip.FindEntryNoCase(u"XL/WORKBOOK.XML"), nullptr);
  zip.RemoveAll();
  EXPECT_EQ(zip.FindEntryNoCase(u"xl/workbook.xml"), nullptr);
}

// Parts that are not XML stay compressed until their bytes are asked for.
TEST(PackageParts, RawBytesComeFromTheArchiveWhenAskedFor) {
  ScratchDir dir;
  const std::string path = dir.File("in.xlsx");
  std::string deflated(70000, '\0');
  for (size_t i = 0; i < deflated.size(); ++i) deflated[i] = static_cast<char>((i * 7919) % 251);
  const std::string stored(1000, 's');
  ASSERT_TRUE(WriteZip(path, AsWorkbook({{"xl/media/image1.png", deflated}, {"xl/media/image2.png", stored, 0}})));
  CXlsxZip zip;
  ASSERT_EQ(zip.Open(W(path)), 1) << zip.LastErrorText();
  for (const auto& [name, bytes] : {std::pair{u"image1.png", deflated}, std::pair{u"image2.png", stored}}) {
    SCOPED_TRACE(cf::Utf16ToUtf8(name));
    const CXmlsEntry* part = zip.FindEntry(u"xl/media/", name);
    ASSERT_NE(part, nullptr);
    EXPECT_FALSE(part->IsXml());
    ASSERT_EQ(part->GetRawCount(), bytes.size());
    const uint8_t* raw = part->GetRawBytes();
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw), bytes.size() + 2), bytes + '\0' + '\0');
    EXPECT_EQ(part->GetRawBytes(), raw);  // inflated once, then held
    const CXmlsEntry* copy = zip.CopyEntry(u"xl/media/copy_" + std::u16string(name), part);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetRawCount(), bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy->GetRawBytes()), bytes.size()), bytes);
  }
  const std::string out = dir.File("out.xlsx");
  ASSERT_EQ(zip.Save(W(out)), 1);
  std::vector<ZipRead> entries;
  ASSERT_TRUE(ReadZip(out, entries));
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[1].data, deflated);
  EXPECT_EQ(entries[2].data, stored);
  EXPECT_EQ(entries[2].method, 0);
  EXPECT_EQ(entries[3].data, deflated);
  EXPECT_EQ(entries[4].data, stored);
}

TEST(PackageParts, NextPartNumber) {
  CXlsxZip zip;
  EXPECT_EQ(zip.GetNextPartNumber(u"xl/drawings/drawing"), 1);
  zip.AddBinaryEntry(u"xl/drawings/drawing1.xml", "", 0);
  zip.AddBinaryEntry(u"xl/drawings/drawing3.xml", "", 0);
  zip.AddBinaryEntry(u"xl/drawings/_rels/drawing1.xml.rels", "", 0);
  EXPECT_EQ(zip.GetNextPartNumber(u"xl/drawings/drawing"), 4);
  EXPECT_EQ(zip.GetNextPartNumber(u"XL/Drawings/Drawing"), 4);  // the prefix ignores ASCII case
  zip.AddBinaryEntry(u"xl/drawings/drawing99999999999999999999.xml", "", 0);
  EXPECT_EQ(zip.GetNextPartNumber(u"xl/drawings/drawing"), INT_MAX);  // saturates, never wraps
}

// ---------------------------------------------------------------- failed saves

TEST(PackageSave, FailedSaveLeavesThePreviousFileIntact) {
  ScratchDir dir;
  CXlsxZip zip;
  zip.SetOptions(kEngineOptions);
  ASSERT_EQ(zip.CreateNew(), 1);
  const std::string target = dir.File("report.xlsx");
  ASSERT_TRUE(cf::WriteFileAtomic(target, "previous contents"));

  EXPECT_EQ(zip.Save(W(dir.File("no/such/folder/report.xlsx"))), 0);

  // A part whose written text cannot be read fails the whole save.
  CXmlsEntry* styles = zip.FindEntry(u"xl/", u"styles.xml");
  ASSERT_NE(styles, nullptr);
  CXlsTemporaryFile* written = styles->GetParser().CreateOutputFile();
  ASSERT_NE(written, nullptr);
  const std::string writtenName = written->GetName();
  written->Close();
  cf::RemoveFile(writtenName);
  EXPECT_EQ(zip.Save(W(target)), 0);
  std::string now;
  ASSERT_TRUE(cf::ReadWholeFile(target, now));
  EXPECT_EQ(now, "previous contents");
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_TRUE(e.path().filename() == "report.xlsx") << "left behind: " << e.path();

  // A folder its owner may not write is refused, for root too.
  styles->GetParser().DeleteOutputFile();
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(zip.Save(W(target)), 0);
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
  ASSERT_TRUE(cf::ReadWholeFile(target, now));
  EXPECT_EQ(now, "previous contents");
}

// ---------------------------------------------------------------- saving over a file

TEST(PackageSave, AnExistingTargetKeepsItsPermissionBits) {
  ScratchDir dir;
  CXlsxZip zip;
  ASSERT_EQ(zip.CreateNew(), 1);
  for (unsigned mode : {0600u, 0640u, 0604u, 0666u}) {
    SCOPED_TRACE(mode);
    const std::string target = dir.File("report.xlsx");
    ASSERT_TRUE(cf::WriteFileAtomic(target, "previous"));
    ASSERT_EQ(chmod(target.c_str(), mode), 0);
    ASSERT_EQ(zip.Save(W(target)), 1) << zip.LastErrorText();
    EXPECT_EQ(ModeOf(target), mode);
    CXlsxZip back;
    EXPECT_EQ(back.Open(W(target)), 1);
  }
  // A new target: 0644 less the umask, as before.
  const std::string fresh = dir.File("fresh.xlsx");
  ASSERT_EQ(zip.Save(W(fresh)), 1);
  EXPECT_EQ(ModeOf(fresh), 0644u & ~CurrentUmask());
}

TEST(PackageSave, AReadOnlyTargetIsRefusedAndLeftAsItWas) {
  ScratchDir dir;
  CXlsxZip zip;
  ASSERT_EQ(zip.CreateNew(), 1);
  const std::string target = dir.File("report.xlsx");
  for (unsigned mode : {0444u, 0400u, 0464u}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0700), 0);
    std::filesystem::remove(target);
    ASSERT_TRUE(cf::WriteFileAtomic(target, "read-only contents"));
    ASSERT_EQ(chmod(target.c_str(), mode), 0);
    EXPECT_EQ(zip.Save(W(target)), 0);
    EXPECT_EQ(zip.LastError(), PackageError::ReadOnlyTarget) << zip.LastErrorText();
    EXPECT_EQ(ReadBytes(target), "read-only contents");
    EXPECT_EQ(ModeOf(target), mode);
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
      EXPECT_EQ(e.path().filename(), "report.xlsx") << "left behind: " << e.path();
  }
  // Not a file at all.
  std::filesystem::create_directory(dir.File("folder.xlsx"));
  EXPECT_EQ(zip.Save(W(dir.File("folder.xlsx"))), 0);
  EXPECT_EQ(zip.LastError(), PackageError::CannotWrite);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder.xlsx")));
}

}  // namespace

namespace {

// ---------------------------------------------------------------- encrypted packages

TEST(PackageEncrypted, StandardEncryptedWorkbooksOpenWithTheirPasswords) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string folder = cf::test::SharedDir() + "/corpus/encrypted/";
  const struct {
    const char* file;
    const char16_t* password;
  } cases[] = {{"7_encrypted_standard.xlsx", u"password"}, {"6_encrypted_libre.xlsx", u"пароль"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CXlsxZip zip;
    zip.SetOptions(kEngineOptions);
    ASSERT_EQ(zip.Open(W(folder + c.file), c.password), 1) << zip.LastErrorText();
    const CXmlsEntry* workbook = zip.FindEntry(u"xl/", u"workbook.xml");
    ASSERT_NE(workbook, nullptr);
    EXPECT_TRUE(workbook->IsXml());
    const std::string out = dir.File(c.file);
    ASSERT_EQ(zip.Save(W(out)), 1);
    CXlsxZip back;
    ASSERT_EQ(back.Open(W(out)), 1);
    EXPECT_EQ(back.GetCount(), zip.GetCount());
  }
}

TEST(PackageEncrypted, RefusalsSayWhy) {
  CF_REQUIRE_SHARED();
  const std::string folder = cf::test::SharedDir() + "/corpus/encrypted/";
  const struct {
    const char* file;
    const char16_t* password;
    PackageError expected;
  } cases[] = {
      {"7_encrypted_standard.xlsx", u"wrong", PackageError::WrongPassword},
      {"7_encrypted_standard.xlsx", u"", PackageError::WrongPassword},  // tried, not taken as none
      {"7_encrypted_standard.xlsx", nullptr, PackageError::PasswordNeeded},
      {"5_encrypted_agile.xlsx", u"secret", PackageError::UnsupportedEncryption},
      {"5_encrypted_agile.xlsx", nullptr, PackageError::UnsupportedEncryption},
      {"8_encrypted_numbers.xlsx", u"secret", PackageError::UnsupportedEncryption},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CXlsxZip zip;
    EXPECT_EQ(zip.Open(W(folder + c.file), c.password), 0);
    EXPECT_EQ(zip.LastError(), c.expected) << zip.LastErrorText();
    EXPECT_EQ(zip.GetCount(), 0u);
  }
  // A plain package opened with a password is read as it is.
  const auto plain = cf::test::CorpusFiles("excel");
  ASSERT_FALSE(plain.empty());
  CXlsxZip zip;
  EXPECT_EQ(zip.Open(W(plain.front()), u"unused"), 1);
}

// What was encrypted is written readable by its owner alone.
TEST(PackageEncrypted, ADecryptedPackageIsSavedForItsOwnerOnly) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  CXlsxZip zip;
  ASSERT_EQ(zip.Open(W(cf::test::SharedDir() + "/corpus/encrypted/7_encrypted_standard.xlsx"), u"password"), 1);
  const std::string fresh = dir.File("fresh.xlsx");
  ASSERT_EQ(zip.Save(W(fresh)), 1);
  EXPECT_EQ(ModeOf(fresh), 0600u);
  const std::string shared = dir.File("shared.xlsx");
  ASSERT_TRUE(cf::WriteFileAtomic(shared, "previous"));
  ASSERT_EQ(chmod(shared.c_str(), 0664), 0);
  ASSERT_EQ(zip.Save(W(shared)), 1);
  EXPECT_EQ(ModeOf(shared), 0600u);
  // A plain package opened afterwards is saved as any other.
  ASSERT_EQ(zip.CreateNew(), 1);
  ASSERT_EQ(zip.Save(W(shared)), 1);
  EXPECT_EQ(ModeOf(shared), 0600u);  // the target's bits, as they now are
  const std::string other = dir.File("other.xlsx");
  ASSERT_EQ(zip.Save(W(other)), 1);
  EXPECT_EQ(ModeOf(other), 0644u & ~CurrentUmask());
}

}  // namespace
