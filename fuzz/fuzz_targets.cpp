// The fuzz targets: picture headers, the encryption info, the zip directory
// reader and the pull parser, each with seeds made here and seeds from the
// corpus.
#include "fuzz/fuzz_targets.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "foundation/encrypted_package.h"
#include "foundation/package.h"
#include "foundation/pull_parser.h"
#include "platform/image/image.h"
#include "platform/win/text.h"

namespace cf::fuzz {

namespace {

// Supplies the rows of the target table, each tying a run function to two seed makers. Built-in
// seeds are put together from small byte helpers, often as a well-formed file with one field then
// altered, while corpus seeds are read from sorted folders. The run functions drop their results
// and return quietly when a parser refuses the input, so a refusal is a normal outcome and only a
// crash or sanitizer report counts. Prepare must fill gScratch first, because both the zip seeds
// and the zip runs build their file paths from it.
std::string gScratch;

// ---------------------------------------------------------------- byte helpers

std::string Le16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
// Low half first: 0x12345678 becomes 78 56 34 12.
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
// High byte first, the order of PNG's numbers.
std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// Writes each code unit as it is and adds no terminator; StandardInfo appends its own.
std::string Utf16Le(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += Le16(c);
  return out;
}
const uint8_t* Bytes(const Input& input) { return reinterpret_cast<const uint8_t*>(input.data()); }

// Extensions are compared exactly, including case. A missing folder gives an empty list.
std::vector<std::string> FilesIn(const std::string& folder, const std::vector<std::string>& extensions) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string ext = e.path().extension().string();
    if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end()) files.push_back(e.path().string());
  }
  // Directory order is unspecified, and mutations pick seeds by index, so without the sort the
  // same seed number could give different inputs.
  std::sort(files.begin(), files.end());
  return files;
}

// A file that cannot be opened yields an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every `step`-th workbook of the corpus, opened as the engine opens one.
template <class Visit>
void ForCorpusPackages(const std::string& shared, size_t step, Visit visit) {
  const std::vector<std::string> files = FilesIn(shared + "/corpus/excel", {".xlsx", ".xlsm"});
  // Step must be above zero. It counts files, including ones that do not open: a step of 4 tries
  // files 0, 4, 8 and so on.
  for (size_t i = 0; i < files.size(); i += step) {
    // The package lasts for one round of the loop, so the visitor has to copy whatever it keeps.
    CXlsxZip zip;
    if (zip.Open(cf::U16(files[i]))) visit(zip);
  }
}

// ---------------------------------------------------------------- pictures

// A bitmap file: file header, info header of `headerSize` bytes, `extra`
// (masks, palette), pixels.
std::string Bitmap(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t headerSize,
                   const std::string& extra, const std::string& pixels) {
  // The fields written here take 40 bytes. A negative height, meaning rows stored top down, goes
  // in as two's complement: -2 becomes 0xFFFFFFFE.
  std::string info = Le32(headerSize) + Le32(static_cast<uint32_t>(width)) + Le32(static_cast<uint32_t>(height)) +
                     Le16(1) + Le16(bits) + Le32(compression) + Le32(0) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0);
  // Leaves a 40-byte header as it is and fills the longer ones with zeros, so their extra fields,
  // masks included, start out as zero.
  info.resize(headerSize, '\0');
  // The file header is 14 bytes. The first seed below has no extra data and 16 bytes of pixels, so
  // its pixels start at 54 and its file size is 70.
  const uint32_t offset = static_cast<uint32_t>(14 + info.size() + extra.size());
  return "BM" + Le32(offset + static_cast<uint32_t>(pixels.size())) + Le32(0) + Le32(offset) + info + extra + pixels;
}

std::vector<Input> PictureSeeds() {
  const std::string masks = Le32(0xF800) + Le32(0x07E0) + Le32(0x001F);
  std::string v52 = Bitmap(2, 1, 32, 6, 52, Le32(0xFF000000), std::string(8, '\x7F'));
  // The red, green and blue masks inside the 52-byte header.
  v52.replace(14 + 40, 12, Le32(0xFF0000) + Le32(0xFF00) + Le32(0xFF));
  // Pixel rows are padded to four bytes: two 24-bit pixels take 6 bytes, padded to 8, so two rows
  // make 16. The 70000 x 70000 bitmap would need 210000 x 70000 bytes, far more than 32 bits can
  // count, and carries no pixels at all.
  std::vector<Input> seeds = {
      Bitmap(2, 2, 24, 0, 40, "", std::string(16, '\x10')),
      Bitmap(2, -2, 32, 0, 40, "", std::string(16, '\x20')),
      Bitmap(2, 1, 16, 3, 40, masks, std::string(4, '\x30')),
      v52,
      v52.substr(0, 14 + 52),  // the header and nothing after it
      Bitmap(1, 1, 32, 3, 124, "", std::string(4, '\x40')),
      Bitmap(3, 1, 1, 0, 40, Le32(0) + Le32(0xFFFFFF), std::string(4, '\xA0')),
      Bitmap(4, 2, 8, 1, 40, std::string(16, '\x05'), std::string("\x03\x02\x00\x00\x00\x04\x03\x01\x02\x00\x00\x01", 12)),
      Bitmap(4, 1, 4, 2, 40, std::string(16, '\x05'), std::string("\x03\x23\x00\x02\x00\x00\x00\x01", 8)),
      Bitmap(70000, 70000, 24, 0, 40, "", ""),
  };
  // The same bitmaps without their file header.
  for (size_t i = 0, n = seeds.size(); i < n; ++i) seeds.push_back(seeds[i].substr(14));
  // A PNG made from a bitmap, and the same declaring a bomb's size.
  std::vector<uint8_t> png;
  // This reference is used only before the next push_back, which may move the vector's elements.
  const Input& bmp = seeds[0];
  if (cf::image::BitmapToPng(Bytes(bmp), bmp.size(), png)) {
    const Input whole(png.begin(), png.end());
    seeds.push_back(whole);
    Input bomb = whole;
    // Width and height follow the 8-byte signature and the chunk's 4-byte length and 4-byte type,
    // hence offset 16. The chunk's CRC is left as it was.
    bomb.replace(16, 8, Be32(100000) + Be32(100000));
    seeds.push_back(bomb);
  }
  // A baseline JPEG's headers of 65535 x 65535, scan data and end.
  const std::string quant = "\xFF\xDB" + std::string("\x00\x43\x00", 3) + std::string(64, '\x01');
  // Literals with zero bytes inside are given an explicit length, as a plain conversion would stop
  // at the first zero. The segment length 0x0B counts itself but not the two marker bytes, making
  // 13 in all.
  const std::string frame = std::string("\xFF\xC0\x00\x0B\x08\xFF\xFF\xFF\xFF\x01\x01\x11\x00", 13);
  // Two tables of length 0x14: 2 bytes of length, 1 of class and number, 16 of counts and 1 symbol
  // add up to 20. Each defines a single one-bit code.
  const std::string huffman = std::string("\xFF\xC4\x00\x14\x00", 5) + std::string("\x01", 1) + std::string(15, '\0') +
                              std::string("\x00", 1) + std::string("\xFF\xC4\x00\x14\x10\x01", 6) + std::string(15, '\0') +
                              std::string("\x00", 1);
  // In the scan data FF 00 stands for a data byte FF, since a bare FF would begin a marker.
  const std::string scan = std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10) + std::string("\x12\x34\xFF\x00\x56", 5);
  seeds.push_back(std::string("\xFF\xD8", 2) + std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18) +
                  quant + frame + huffman + scan + "\xFF\xD9");
  using namespace std::string_literals;
  // The s suffix keeps the literal's full length, zero bytes included.
  seeds.push_back("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;"s);
  seeds.push_back("II*\0\x08\0\0\0\x01\0\x00\x01\x03\0\x01\0\0\0\x01\0\0\0"s);
  // The directory offset is 8, which is also the length of this input, so the directory would
  // start right past its end.
  seeds.push_back("MM\0*\0\0\0\x08"s);
  // The parts add up to the 108 bytes the record declares: 4 + 4 + 32 + 4 + 4 + 60.
  std::string emf = Le32(1) + Le32(108) + std::string(32, '\0') + " EMF" + Le32(0x10000) + std::string(60, '\0');
  seeds.push_back(emf);
  // A 22-byte placeable header, then a metafile header whose size field says 9 words; its three
  // numbers and twelve zeros make those 18 bytes.
  seeds.push_back("\xD7\xCD\xC6\x9A\0\0\0\0\0\0\x10\0\x10\0\x60\0\0\0\0\0\0\0"s + Le16(1) + Le16(9) + Le16(0x300) +
                  std::string(12, '\0'));
  return seeds;
}

// The pictures of the corpus books.
std::vector<Input> PictureCorpus(const std::string& shared) {
  std::vector<Input> seeds;
  ForCorpusPackages(shared, 1, [&](CXlsxZip& zip) {
    for (size_t i = 0; i < zip.GetCount(); ++i) {
      const CXmlsEntry* part = zip.GetEntry(i);
      // rfind from position 0 can match only at the start, so this is a prefix test that does not
      // search the whole name.
      if (part->IsXml() || part->GetFullName().rfind(u"xl/media/", 0) != 0) continue;
      // Parts without bytes are skipped. The others are copied into the seed, because the package
      // is closed after the visit.
      if (const uint8_t* bytes = part->GetRawBytes())
        seeds.emplace_back(reinterpret_cast<const char*>(bytes), part->GetRawCount());
    }
  });
  return seeds;
}

// Each reader is called whatever the one before it reported, so bytes refused by one still reach
// the next. A PNG produced by the conversion is read back as well.
void RunPicture(const Input& input) {
  const uint8_t* data = Bytes(input);
  cf::image::DetectFormat(data, input.size());
  uint32_t width = 0, height = 0;
  cf::image::GetPixelSize(data, input.size(), width, height);
  cf::image::CheckPicture(data, input.size());
  std::vector<uint8_t> png;
  if (cf::image::BitmapToPng(data, input.size(), png)) cf::image::GetPixelSize(png.data(), png.size(), width, height);
}

// ---------------------------------------------------------------- encryption info

std::string StandardInfo(uint16_t major, uint16_t minor, uint32_t flags, uint32_t algId, uint32_t keyBits,
                         std::u16string_view provider) {
  // The flags stand both in front of this header and inside it. Its size is measured, not fixed:
  // the 53-character provider name gives 32 + 106 + 2 = 140 bytes.
  const std::string header = Le32(flags) + Le32(0) + Le32(algId) + Le32(0x8004) + Le32(keyBits) + Le32(0x18) +
                             Le32(0) + Le32(0) + Utf16Le(provider) + Le16(0);
  // The verifier hash is declared as 20 bytes but stored in 32, the next multiple of the 16-byte
  // AES block.
  return Le16(major) + Le16(minor) + Le32(flags) + Le32(static_cast<uint32_t>(header.size())) + header + Le32(16) +
         std::string(16, '\x11') + std::string(16, '\x22') + Le32(20) + std::string(32, '\x33');
}

std::vector<Input> EncryptionSeeds() {
  // The last seed claims a header of nearly 4 GB although the input ends right after that number,
  // at byte 12.
  return {
      StandardInfo(4, 2, 0x24, 0x660E, 128, u"Microsoft Enhanced RSA and AES Cryptographic Provider"),
      StandardInfo(3, 2, 0x24, 0x6610, 256, u"Microsoft Enhanced RSA and AES Cryptographic Provider"),
      StandardInfo(4, 2, 0x04, 0x6801, 40, u"Microsoft Enhanced Cryptographic Provider v1.0"),
      // The old RC4 form: version 1.1, salt, verifier and its hash.
      Le16(1) + Le16(1) + std::string(48, '\x44'),
      // Agile: version 4.4, reserved, then an XML description.
      Le16(4) + Le16(4) + Le32(0x40) +
          "<?xml version=\"1.0\"?><encryption><keyData saltSize=\"16\" cipherAlgorithm=\"AES\"/></encryption>",
      Le16(4) + Le16(2) + Le32(0x24) + Le32(0xFFFFFFF0),
  };
}

// The EncryptionInfo streams of the encrypted corpus books.
std::vector<Input> EncryptionCorpus(const std::string& shared) {
  std::vector<Input> seeds;
  for (const std::string& file : FilesIn(shared + "/corpus/encrypted", {".xlsx"})) {
    CEazyOleIO ole;
    if (!ole.Open(file) || !ole.OpenStream("EncryptionInfo")) continue;
    const uint64_t size = ole.StreamSize();
    // The size comes from the file itself, so it is bounded before a buffer of that size is
    // allocated.
    if (size == 0 || size > kMaxEncryptionInfoSize) continue;
    Input info(static_cast<size_t>(size), '\0');
    if (ole.Read(info.data(), info.size())) seeds.push_back(std::move(info));
  }
  return seeds;
}

void RunEncryption(const Input& input) {
  CQorCrypt crypt;
  if (crypt.ParseEncryptionInfo(CQorCrypt::kEncryptionInfoStream, Bytes(input), input.size()) != DecryptResult::Ok)
    return;
  // The password check runs the key derivation (50,000 rounds for AES):
  // only for the RC4 forms, whose derivation is short.
  crypt.SetPassword(u"password");
  // The order of the tests matters: a block size other than 1 stops here, before the slow check
  // can start. Decrypt runs only once the password has passed and a block key has been derived.
  if (crypt.BlockSize() == 1 && crypt.VerifyPassword() == DecryptResult::Ok && crypt.DeriveBlockKey(1)) {
    uint8_t block[16] = {};
    crypt.Decrypt(block, sizeof block);
  }
}

// ---------------------------------------------------------------- zip packages

std::vector<Input> ZipSeeds() {
  std::vector<Input> seeds;
  CXlsxZip zip;
  const std::string path = gScratch + "/new.xlsx";
  // The base archive is written by the package class itself. If that fails the list stays empty,
  // and front() below must not be reached.
  if (zip.CreateNew() && zip.Save(cf::U16(path))) seeds.push_back(ReadAll(path));
  std::filesystem::remove(path);
  if (seeds.empty()) return seeds;
  // A copy rather than a reference, since the push_backs below may move the elements.
  const Input whole = seeds.front();
  // The end of the central directory moved, cut, and claiming more entries.
  const size_t end = whole.rfind("PK\x05\x06");
  if (end != std::string::npos) {
    // Keeps 10 of the 22 bytes, ending right after the count of entries on this disk.
    seeds.push_back(whole.substr(0, end + 10));
    Input many = whole;
    // Offset 8 holds the entry count of this disk and offset 10 the total; both now claim 65535.
    many.replace(end + 8, 4, Le16(0xFFFF) + Le16(0xFFFF));
    seeds.push_back(many);
    Input far = whole;
    // Offset 16 holds the position of the central directory, which now points far beyond the end.
    far.replace(end + 16, 4, Le32(0xFFFFFFF0));
    seeds.push_back(far);
    // A second, all-zero end record of 4 + 18 bytes. A search from the back meets this one first,
    // and it declares no entries.
    seeds.push_back(whole + "PK\x05\x06" + std::string(18, '\0'));
  }
  return seeds;
}

std::vector<Input> ZipCorpus(const std::string& shared) {
  std::vector<Input> seeds;
  for (const char* sub : {"/corpus/excel", "/corpus/other"}) {
    for (const std::string& file : FilesIn(shared + sub, {".xlsx", ".xlsm"})) seeds.push_back(ReadAll(file));
  }
  return seeds;
}

void RunZip(const Input& input) {
  // The package is read from a file, as every package is.
  const std::string path = gScratch + "/input.xlsx";
  {
    // Truncating removes what a longer previous input left behind, and the inner scope closes the
    // file so that all bytes are written before Open reads it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  CXlsxZip zip;
  zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
  if (!zip.Open(cf::U16(path))) return;
  for (size_t i = 0; i < zip.GetCount(); ++i) {
    const CXmlsEntry* part = zip.GetEntry(i);
    if (!part->IsXml()) part->GetRawBytes();
  }
}

// ---------------------------------------------------------------- the pull parser

std::vector<Input> XmlSeeds() {
  // 300 nested elements, which the outer one in the list below raises to a depth of 301.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<e>";
  for (int i = 0; i < 300; ++i) deep += "</e>";
  // Well-formed documents stand beside broken ones: crossed end tags, two roots, references to
  // characters XML forbids, and C3 28, which is not valid UTF-8. The last one has a 40-letter
  // attribute name and 17 attributes in total.
  return {
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"r\"><sheetData><row r=\"1\">"
      "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><f>SUM(A1:A3)&amp;\"x\"</f><v>1</v></c></row></sheetData>"
      "</worksheet>",
      "\xEF\xBB\xBF<a x='1' y=\"&lt;&#x41;&#65;&quot;\"><!-- c --><?pi data?><![CDATA[<raw>]]>t&amp;x\r\n</a>",
      "<x:a xmlns:x=\"u\"><x:b x:c=\"1\"/>text<x:b/></x:a>",
      "<a>" + deep + "</a>",
      "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
      "<a b=\"\t\n\r\" c='&#0;' d=\"&#x110000;\">&#xD800;</a>",
      "<a><b></a></b>",
      "<a/><b/>",
      std::string("<a>\xC3\x28</a>"),
      "<a " + std::string(40, 'z') + "=\"1\" " + std::string("q=\"2\" r=\"3\" s=\"4\" t=\"5\" u=\"6\" v=\"7\" w=\"8\" "
                                                            "x=\"9\" y=\"10\" z=\"11\" aa=\"12\" ab=\"13\" ac=\"14\" "
                                                            "ad=\"15\" ae=\"16\" af=\"17\"/>"),
  };
}

// The XML parts of every fourth corpus book.
std::vector<Input> XmlCorpus(const std::string& shared) {
  std::vector<Input> seeds;
  ForCorpusPackages(shared, 4, [&](CXlsxZip& zip) {
    for (size_t i = 0; i < zip.GetCount(); ++i) {
      const CXmlsEntry* part = zip.GetEntry(i);
      std::string text;
      // The seed is the document as saved again after parsing, not necessarily the part's original
      // bytes. IsXml is tested first so that no document is requested from a binary part.
      if (part->IsXml() && part->GetDocument().Save(text) == S_OK) seeds.push_back(std::move(text));
    }
  });
  return seeds;
}

void RunXml(const Input& input) {
  CQorXml parser;
  if (!parser.Load(input.data(), input.size()) || !parser.BeginParse()) return;
  // Bounded: a token is at least one byte long.
  for (size_t tokens = 0; tokens <= input.size() && parser.ReadNext(0); ++tokens) {
    const XmlToken& token = parser.GetToken();
    // The texts are requested only for the work of decoding them; the results are dropped.
    token.GetNameText();
    token.GetTextUtf8();
    // The attribute count is not asked for: the loop ends at the first index for which
    // GetAttribute gives nothing.
    for (int i = 0; parser.GetAttribute(i); ++i) parser.GetAttributeValueUtf8(static_cast<uint32_t>(i));
  }
}

}  // namespace

void Prepare(const std::string& scratchDir) { gScratch = scratchDir; }

const std::vector<Target>& Targets() {
  // Built on the first call and never changed, so the pointer to a row that the driver keeps stays
  // valid for the whole run.
  static const std::vector<Target> targets = {
      {"picture", RunPicture, PictureSeeds, PictureCorpus, Target::Focus::kHead, false},
      {"encryption", RunEncryption, EncryptionSeeds, EncryptionCorpus, Target::Focus::kHead, false},
      {"zip", RunZip, ZipSeeds, ZipCorpus, Target::Focus::kTail, false},
      {"xml", RunXml, XmlSeeds, XmlCorpus, Target::Focus::kAnywhere, true},
  };
  return targets;
}

}  // namespace cf::fuzz
