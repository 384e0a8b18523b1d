// The package in memory: corpus round trips, the skeleton of a new workbook,
// damaged archives, names, methods and failed saves.
#include "foundation/package.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <map>
#include <sstream>

#include "platform/win/files.h"
#include "platform/win/text.h"
#include "tests/foundation/zip_fixture.h"
#include "tests/support/test_support.h"

namespace {

using cf::test::ReadZip;
using cf::test::ScratchDir;
using cf::test::WriteZip;
using cf::test::ZipItem;
using cf::test::ZipRead;

constexpr uint32_t kEngineOptions = CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten;

std::u16string W(const std::string& s) { return cf::U16(s); }

std::vector<std::string> Names(const std::vector<ZipRead>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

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

TEST(PackageCorpus, EveryOtherWorkbookOpensOrIsRefused) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  for (const auto& file : cf::test::CorpusFiles("other")) {
    SCOPED_TRACE(file);
    CXlsxZip zip;
    zip.SetOptions(kEngineOptions);
    if (!zip.Open(W(file))) continue;  // the damaged one and the non-workbook may be refused
    const std::string out = dir.File("copy.xlsx");
    ASSERT_EQ(zip.Save(W(out)), 1);
    std::vector<ZipRead> original, copy;
    ASSERT_TRUE(ReadZip(out, copy));
    if (ReadZip(file, original)) {
      ASSERT_EQ(Names(copy), Names(original));
      for (size_t i = 0; i < original.size(); ++i) EXPECT_EQ(copy[i].data, original[i].data) << original[i].name;
    }
  }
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

  // Content types and relationships are complete; the one thing the checker
  // may name is the empty sheet list, which the schema does not allow and the
  // workbook model fills with the first sheet.
  if (!cf::test::SharedDir().empty()) {
    std::string report;
    cf::test::OoxmlCheck({out}, false, &report);
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("ooxml-check:", 0) == 0) continue;
      EXPECT_NE(line.find("/workbook/sheets: Element 'sheets': Missing child element(s)"), std::string::npos) << line;
    }
  }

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
}

// ---------------------------------------------------------------- damaged input

struct DamageCase {
  const char* what;
  std::vector<ZipItem> items;
  int expected;
};

TEST(PackageOpen, DamagedArchivesAreRefusedWithoutCrash) {
  ScratchDir dir;
  ZipItem wrongCrc{"xl/data.bin", std::string(1000, 'x')};
  wrongCrc.overrideCrc = true;
  wrongCrc.crc = 0x12345678;
  ZipItem huge{"xl/huge.bin", std::string(100, 'y')};
  huge.overrideSize = true;
  huge.declaredSize = 0xFFFFFFF0ull;
  ZipItem overstated{"xl/big.bin", std::string(100, 'z')};
  overstated.overrideSize = true;
  overstated.declaredSize = 100000;  // more than the stream gives
  ZipItem storedLie{"xl/s.bin", std::string(10, 's'), 0};
  storedLie.overrideSize = true;
  storedLie.declaredSize = 20;
  const std::vector<DamageCase> cases = {
      {"wrong CRC", {wrongCrc}, 0},
      {"huge declared size", {huge}, 0},
      {"declared size larger than the data", {overstated}, 0},
      {"stored entry whose sizes differ", {storedLie}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File("damaged.zip");
    ASSERT_TRUE(WriteZip(path, c.items));
    CXlsxZip zip;
    EXPECT_EQ(zip.Open(W(path)), c.expected);
    EXPECT_EQ(zip.GetCount(), 0u);
  }
}

TEST(PackageOpen, TruncatedArchivesAreRefused) {
  ScratchDir dir;
  const std::string path = dir.File("full.zip");
  ASSERT_TRUE(WriteZip(path, {{"a.xml", "<a>" + std::string(5000, 'q') + "</a>"}, {"b.bin", std::string(3000, 'b')}}));
  std::string bytes;
  ASSERT_TRUE(cf::ReadWholeFile(path, bytes));
  for (size_t cut : {bytes.size() - 10, bytes.size() / 2, size_t{30}, size_t{0}}) {
    SCOPED_TRACE(cut);
    const std::string truncated = dir.File("cut.zip");
    ASSERT_TRUE(cf::WriteFileAtomic(truncated, std::string_view(bytes).substr(0, cut)));
    CXlsxZip zip;
    EXPECT_EQ(zip.Open(W(truncated)), 0);
  }
  CXlsxZip zip;
  EXPECT_EQ(zip.Open(W(dir.File("missing.zip"))), 0);
}

TEST(PackageOpen, EmptyArchiveOpensWithNoParts) {
  ScratchDir dir;
  const std::string path = dir.File("empty.zip");
  ASSERT_TRUE(WriteZip(path, {}));
  CXlsxZip zip;
  EXPECT_EQ(zip.Open(W(path)), 1);
  EXPECT_EQ(zip.GetCount(), 0u);
}

TEST(PackageOpen, IllFormedXmlAndDtdPartsAreCarriedAsBytes) {
  ScratchDir dir;
  const std::string secret = dir.File("secret.txt");
  ASSERT_TRUE(cf::WriteFileAtomic(secret, "TOP SECRET"));
  const std::string broken = "<?xml version=\"1.0\"?><a><b></a>";
  const std::string dtd = "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + secret +
                          "\">]><a>&x;</a>";
  const std::string path = dir.File("in.xlsx");
  ASSERT_TRUE(WriteZip(path, {{"xl/broken.xml", broken}, {"xl/dtd.xml", dtd}, {"xl/ok.xml", "<ok/>"}}));
  CXlsxZip zip;
  zip.SetOptions(kEngineOptions);
  ASSERT_EQ(zip.Open(W(path)), 1);
  ASSERT_EQ(zip.GetCount(), 3u);
  for (const char16_t* name : {u"broken.xml", u"dtd.xml"}) {
    const CXmlsEntry* part = zip.FindEntry(u"xl/", name);
    ASSERT_NE(part, nullptr);
    EXPECT_FALSE(part->IsXml());
  }
  EXPECT_TRUE(zip.FindEntry(u"xl/", u"ok.xml")->IsXml());
  const std::string out = dir.File("out.xlsx");
  ASSERT_EQ(zip.Save(W(out)), 1);
  std::vector<ZipRead> entries;
  ASSERT_TRUE(ReadZip(out, entries));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].data, broken);
  EXPECT_EQ(entries[1].data, dtd);  // saved unchanged, the entity never resolved
}

TEST(PackageOpen, XmlExtensionIsCaseSensitiveAndStreamingFollowsTheFileName) {
  ScratchDir dir;
  const std::string path = dir.File("in.xlsx");
  const std::string sheet = "<worksheet><sheetData/></worksheet>";
  ASSERT_TRUE(WriteZip(path, {{"XL/WORKSHEETS/SHEET1.XML", sheet},
                              {"xl/chartsheets/sheet1.xml", "<chartsheet/>"},
                              {"xl/sharedStrings.xml", "<sst/>"},
                              {"xl/styles.xml", "<styleSheet/>"}}));
  CXlsxZip zip;
  zip.SetOptions(CXlsxZip::kOptionStreamParts);
  ASSERT_EQ(zip.Open(W(path)), 1);
  EXPECT_FALSE(zip.FindEntry(nullptr, u"XL/WORKSHEETS/SHEET1.XML")->IsXml());
  EXPECT_TRUE(zip.FindEntry(u"xl/chartsheets/", u"sheet1.xml")->GetParser().IsLoaded());
  EXPECT_TRUE(zip.FindEntry(u"xl/", u"sharedStrings.xml")->GetParser().IsLoaded());
  EXPECT_FALSE(zip.FindEntry(u"xl/", u"styles.xml")->GetParser().IsLoaded());
}

// ---------------------------------------------------------------- names and methods

TEST(PackageNames, EntryNamesRoundTripByteForByte) {
  ScratchDir dir;
  const std::string path = dir.File("names.xlsx");
  ZipItem utf8{"xl/media/\xE7\x94\xBB\xE5\x83\x8F.png", "PNG"};
  utf8.utf8Flag = true;
  ZipItem legacy{"xl/media/x\x81y.bin", "legacy"};  // no flag, not valid in the code page
  const std::string longName = "xl/" + std::string(700, 'n') + ".bin";
  ASSERT_TRUE(WriteZip(path, {utf8, legacy, {longName, "long"}}));
  CXlsxZip zip;
  ASSERT_EQ(zip.Open(W(path)), 1);
  ASSERT_EQ(zip.GetCount(), 3u);
  EXPECT_EQ(zip.GetEntry(0)->GetFullName(), u"xl/media/画像.png");
  EXPECT_EQ(zip.GetEntry(2)->GetFullName().size(), longName.size());
  zip.AddBinaryEntry(u"xl/media/新しい.png", "new", 3);
  zip.AddBinaryEntry(u"xl/media/plain.png", "new", 3);
  const std::string out = dir.File("out.xlsx");
  ASSERT_EQ(zip.Save(W(out)), 1);
  std::vector<ZipRead> entries;
  ASSERT_TRUE(ReadZip(out, entries));
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].name, utf8.name);
  EXPECT_TRUE(entries[0].flag & 0x800);
  EXPECT_EQ(entries[1].name, legacy.name);
  EXPECT_FALSE(entries[1].flag & 0x800);
  EXPECT_EQ(entries[2].name, longName);
  EXPECT_EQ(entries[3].name, "xl/media/\xE6\x96\xB0\xE3\x81\x97\xE3\x81\x84.png");
  EXPECT_TRUE(entries[3].flag & 0x800);
  EXPECT_EQ(entries[4].name, "xl/media/plain.png");
  EXPECT_FALSE(entries[4].flag & 0x800);
}

TEST(PackageSave, StoredStaysStoredAndEditsReachOnlyTheirPart) {
  ScratchDir dir;
  const std::string path = dir.File("in.xlsx");
  ASSERT_TRUE(WriteZip(path, {{"xl/media/image1.png", std::string(500, '\x89'), 0},
                              {"xl/a.xml", "<a x=\"1\">  <b/></a>"},
                              {"xl/b.xml", "<b   y='2' />"}}));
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
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].method, 0);
  EXPECT_EQ(entries[0].data, std::string(500, '\x89'));
  EXPECT_NE(entries[1].data.find("x=\"2\""), std::string::npos);
  EXPECT_EQ(entries[2].data, "<b   y='2' />");  // untouched: its own bytes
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

  if (geteuid() != 0) {  // root writes into read-only folders anyway
    styles->GetParser().DeleteOutputFile();
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_EQ(zip.Save(W(target)), 0);
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
    ASSERT_TRUE(cf::ReadWholeFile(target, now));
    EXPECT_EQ(now, "previous contents");
  }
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
    ASSERT_EQ(zip.Open(W(folder + c.file), c.password), 1);
    EXPECT_NE(zip.FindEntry(u"xl/", u"workbook.xml"), nullptr);
    EXPECT_TRUE(zip.FindEntry(u"xl/", u"workbook.xml")->IsXml());
    const std::string out = dir.File(c.file);
    ASSERT_EQ(zip.Save(W(out)), 1);
    CXlsxZip back;
    ASSERT_EQ(back.Open(W(out)), 1);
    EXPECT_EQ(back.GetCount(), zip.GetCount());
  }
}

TEST(PackageEncrypted, RefusalsAreCleanFailures) {
  CF_REQUIRE_SHARED();
  const std::string folder = cf::test::SharedDir() + "/corpus/encrypted/";
  const struct {
    const char* file;
    const char16_t* password;
  } cases[] = {{"7_encrypted_standard.xlsx", u"wrong"},
               {"5_encrypted_agile.xlsx", u"secret"},
               {"8_encrypted_numbers.xlsx", u"secret"},
               {"7_encrypted_standard.xlsx", nullptr}};  // no password: not a zip
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CXlsxZip zip;
    EXPECT_EQ(zip.Open(W(folder + c.file), c.password), 0);
    EXPECT_EQ(zip.GetCount(), 0u);
  }
  // A plain package opened with a password is read as it is.
  const auto plain = cf::test::CorpusFiles("excel");
  ASSERT_FALSE(plain.empty());
  CXlsxZip zip;
  EXPECT_EQ(zip.Open(W(plain.front()), u"unused"), 1);
}

}  // namespace
