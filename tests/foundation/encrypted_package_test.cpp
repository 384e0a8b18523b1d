// Encrypted packages: the Standard-encrypted workbooks of the corpus, the
// refusals, and packages made by a small test-only encryptor written from
// the published description of Standard Encryption and its RC4 forms.
#include "foundation/encrypted_package.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>
#include <fstream>
#include <random>
#include <utility>
#include <vector>

#include "platform/crypto/crypto.h"
#include "platform/win/files.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::string;

// ---------------------------------------------------------------------------
// Fixtures: files, compound files

Bytes ReadFile(const std::string& path) {
  Bytes out;
  cf::ReadWholeFile(path, out);
  return out;
}

// Truncates an existing file, so tests can write one variant after another under the same name.
void WriteFile(const std::string& path, const Bytes& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// One item at the root of a test compound file. With storage set, the data is not written.
struct Entry {
  std::string name;
  Bytes data;
  bool storage = false;  // write a sub-storage of that name instead of a stream
};

// Writes a compound file holding the entries at its root.
bool WriteCompoundFile(const std::string& path, const std::vector<Entry>& entries) {
  // Children are closed before the root and the root before the sink, since closing a level still
  // writes through the one below it. With no entries the result is a valid compound file with an
  // empty root, which one of the refusal cases needs.
  gsf_init();
  GError* error = nullptr;
  GsfOutput* sink = gsf_output_stdio_new(path.c_str(), &error);
  if (!sink) {
    if (error) g_error_free(error);
    return false;
  }
  GsfOutfile* root = gsf_outfile_msole_new(sink);
  bool ok = root != nullptr;
  for (const Entry& e : entries) {
    if (!ok) break;
    GsfOutput* child = gsf_outfile_new_child(root, e.name.c_str(), e.storage ? TRUE : FALSE);
    if (!child) {
      ok = false;
      break;
    }
    // An empty stream is still created, just never written to; the "empty info" case depends on
    // that. A failed write ends the loop at its next turn, after this child has been closed and
    // released.
    if (!e.storage && !e.data.empty())
      ok = gsf_output_write(child, e.data.size(), reinterpret_cast<const guint8*>(e.data.data()));
    gsf_output_close(child);
    g_object_unref(child);
  }
  if (root) {
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
  }
  gsf_output_close(sink);
  g_object_unref(sink);
  return ok;
}

// ---------------------------------------------------------------------------
// The test encryptor (independent of the reader: libcrypto and the format
// description only)

Bytes Digest(const EVP_MD* md, const Bytes& data) {
  // The buffer fits the largest digest and n receives the real length, 20 bytes for SHA-1 and 16
  // for MD5. The string is built with that length because a digest may contain zero bytes.
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), out, &n, md, nullptr);
  return Bytes(reinterpret_cast<char*>(out), n);
}
Bytes Sha1(const Bytes& d) { return Digest(EVP_sha1(), d); }
Bytes Md5(const Bytes& d) { return Digest(EVP_md5(), d); }

// Lowest byte first, whatever the host's byte order: 50000 is 0xC350 and becomes 50 C3 00 00.
Bytes Le32(uint32_t v) {
  Bytes b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (8 * i));
  return b;
}
Bytes Le16(uint16_t v) { return Bytes{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
Bytes Le64(uint64_t v) { return Le32(static_cast<uint32_t>(v)) + Le32(static_cast<uint32_t>(v >> 32)); }

// Writes each code unit as it is, so a surrogate pair becomes two units. No terminator is added;
// callers that need one append Le16(0).
Bytes Utf16Le(std::u16string_view s) {
  Bytes b;
  for (char16_t c : s) b += Le16(c);
  return b;
}

// The key's length picks the cipher: 16 bytes for AES-128, 24 for AES-192, otherwise AES-256.
// Padding is off, so the output is as long as the input, and the input has to be a multiple of 16
// bytes; callers pad beforehand.
Bytes AesEcbEncrypt(const Bytes& key, const Bytes& plain) {
  const EVP_CIPHER* c = key.size() == 16 ? EVP_aes_128_ecb() : key.size() == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, c, nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  Bytes out(plain.size(), '\0');
  int n = 0;
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                    reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

// The data is a copy but the cipher is a reference, so the keystream position carries over to the
// next call with the same object.
Bytes Rc4Apply(cf::Rc4& rc4, Bytes data) {
  rc4.Apply(reinterpret_cast<uint8_t*>(data.data()), data.size());
  return data;
}

enum class Scheme { Aes, Rc4CryptoApi, Rc4Legacy };

// One way to encrypt a package. The label is more than text for messages: MakeKey uses it to tell
// remembered keys apart, so two schemes that derive different keys must not share one.
struct Params {
  const char* label;
  Scheme scheme;
  uint16_t major;
  uint16_t minor;
  uint32_t algId;
  uint32_t keyBits;
};

constexpr Params kAes128{"AES-128 4.2", Scheme::Aes, 4, 2, 0x660E, 128};
constexpr Params kRc4Api{"RC4-128 CryptoAPI 4.2", Scheme::Rc4CryptoApi, 4, 2, 0x6801, 128};

// The pieces of an EncryptionInfo, to be assembled (and spoiled) by tests.
struct Info {
  // The defaults describe AES-128 in version 4.2. A test copies a sound Info and changes one
  // field, so the refusal it sees comes from that field alone.
  uint16_t major = 4, minor = 2;
  uint32_t flags = 0x24;
  // The flags are written twice, before the header and inside it. They are separate fields so that
  // a test can spoil one copy and leave the other intact.
  uint32_t headerFlags = 0x24;
  uint32_t sizeExtra = 0;
  uint32_t algId = 0x660E;
  uint32_t algIdHash = 0x8004;
  uint32_t keyBits = 128;
  uint32_t providerType = 0x18;
  Bytes provider = Utf16Le(u"Microsoft Enhanced RSA and AES Cryptographic Provider") + Le16(0);
  // Negative means the real header size is written. The type is 64 bits wide so that 0xFFFFFFFF is
  // still an ordinary value a test can ask for.
  int64_t headerSizeOverride = -1;
  // Only the number that gets declared. Build writes the salt in full whatever this says, so 17
  // here announces one byte more than the salt has. verifierHashSize works the same way.
  uint32_t saltSize = 16;
  Bytes salt;
  Bytes encryptedVerifier;
  uint32_t verifierHashSize = 20;
  Bytes encryptedVerifierHash;
  bool legacy = false;

  // Joins the fields in stream order and checks nothing, so that contradictory values reach the
  // parser as they are.
  Bytes Build() const {
    Bytes b = Le16(major) + Le16(minor);
    // The old layout has no header and no size fields: 4 bytes of version and three parts of 16
    // make 52 bytes, which is why 51 and 53 are refused below.
    if (legacy) return b + salt + encryptedVerifier + encryptedVerifierHash;
    // Eight 32-bit fields come before the provider name, so a header takes at least 32 bytes; the
    // "header size 31" case is one short of that.
    Bytes header = Le32(headerFlags) + Le32(sizeExtra) + Le32(algId) + Le32(algIdHash) + Le32(keyBits) +
                   Le32(providerType) + Le32(0) + Le32(0) + provider;
    const uint32_t headerSize = headerSizeOverride >= 0 ? static_cast<uint32_t>(headerSizeOverride)
                                                        : static_cast<uint32_t>(header.size());
    b += Le32(flags) + Le32(headerSize) + header;
    b += Le32(saltSize) + salt + encryptedVerifier + Le32(verifierHashSize) + encryptedVerifierHash;
    return b;
  }
};

// The block-0 key, made by hand from the description.
Bytes ComputeKey(const Params& p, const Bytes& salt, std::u16string_view password) {
  const Bytes pw = Utf16Le(password);
  if (p.scheme == Scheme::Rc4Legacy) {
    // The password's MD5 is cut to 5 bytes and joined to the 16-byte salt. Sixteen copies of those
    // 21 bytes, 336 in all, are hashed and cut to 5 bytes again, and hashing that with block
    // number 0 gives the 16-byte key.
    const Bytes h = Md5(pw).substr(0, 5);
    Bytes buf;
    for (int i = 0; i < 16; ++i) buf += h + salt;
    const Bytes base = Md5(buf).substr(0, 5);
    return Md5(base + Le32(0));  // 128 bits
  }
  Bytes h = Sha1(salt + pw);
  // Just the AES scheme runs the 50000 rounds, each hashing the round number in front of the
  // previous digest. The RC4 form goes on with the single hash of salt and password.
  if (p.scheme == Scheme::Aes)
    for (uint32_t i = 0; i < 50000; ++i) h = Sha1(Le32(i) + h);
  const Bytes hfinal = Sha1(h + Le32(0));
  // A 40-bit key is its 5 bytes followed by 11 zero bytes, so the cipher gets 16. Other sizes are
  // used as cut: 7 bytes for 56 bits, 16 for 128.
  if (p.scheme == Scheme::Rc4CryptoApi)
    return p.keyBits == 40 ? hfinal.substr(0, 5) + Bytes(11, '\0') : hfinal.substr(0, p.keyBits / 8);
  // One 20-byte digest is too short for a 256-bit key. The hash is therefore mixed into two
  // 64-byte pads whose digests together give 40 bytes, and the key is the first 16, 24 or 32 of
  // them.
  Bytes b1(64, '\x36'), b2(64, '\x5c');
  for (size_t i = 0; i < hfinal.size(); ++i) {
    b1[i] ^= hfinal[i];
    b2[i] ^= hfinal[i];
  }
  return (Sha1(b1) + Sha1(b2)).substr(0, p.keyBits / 8);
}

// The same, remembered: the 50000 rounds of AES are slow under the sanitizers.
Bytes MakeKey(const Params& p, const Bytes& salt, std::u16string_view password) {
  static std::map<std::tuple<std::string, Bytes, std::u16string>, Bytes> known;
  auto key = std::make_tuple(std::string(p.label), salt, std::u16string(password));
  auto it = known.find(key);
  // Looks first and computes on a miss only. Calling emplace straight away would run ComputeKey
  // each time, since its argument is evaluated even when the entry exists.
  if (it == known.end()) it = known.emplace(key, ComputeKey(p, salt, password)).first;
  return it->second;
}

// The same size and seed give the same bytes on each run, so a failure can be repeated.
Bytes RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n, '\0');
  for (auto& c : b) c = static_cast<char>(rng());
  return b;
}

// Builds the EncryptionInfo of a password under the scheme.
Info MakeInfo(const Params& p, std::u16string_view password, unsigned seed = 1) {
  Info info;
  info.major = p.major;
  info.minor = p.minor;
  // Salt and verifier use neighbouring seeds so that they differ. With the default seed every info
  // gets the same salt, which lets MakeKey reuse its keys across tests.
  info.salt = RandomBytes(16, seed);
  const Bytes verifier = RandomBytes(16, seed + 1);
  const Bytes key = MakeKey(p, info.salt, password);
  if (p.scheme == Scheme::Rc4Legacy) {
    info.legacy = true;
    // One cipher object serves both parts: the hash is encrypted with the keystream that follows
    // the verifier's 16 bytes. A new object for the hash would restart the stream and the info
    // would no longer match its password.
    cf::Rc4 rc4(reinterpret_cast<const uint8_t*>(key.data()), key.size());
    info.encryptedVerifier = Rc4Apply(rc4, verifier);
    info.encryptedVerifierHash = Rc4Apply(rc4, Md5(verifier));
    return info;
  }
  info.algId = p.algId;
  info.keyBits = p.keyBits;
  if (p.scheme == Scheme::Aes) {
    info.flags = info.headerFlags = 0x24;
    info.encryptedVerifier = AesEcbEncrypt(key, verifier);
    // ECB needs whole blocks, so the 20-byte digest gets 12 zero bytes and is stored as 32. The
    // declared hash size stays 20.
    info.encryptedVerifierHash = AesEcbEncrypt(key, Sha1(verifier) + Bytes(12, '\0'));
  } else {
    info.flags = info.headerFlags = 0x04;
    info.providerType = 1;
    info.provider = Utf16Le(u"Microsoft Enhanced Cryptographic Provider v1.0") + Le16(0);
    cf::Rc4 rc4(reinterpret_cast<const uint8_t*>(key.data()), key.size());
    info.encryptedVerifier = Rc4Apply(rc4, verifier);
    // RC4 needs no padding, so the hash is stored in its 20 bytes, again continuing the verifier's
    // keystream.
    info.encryptedVerifierHash = Rc4Apply(rc4, Sha1(verifier));
  }
  return info;
}

// The EncryptedPackage stream of a plaintext: its size, then the cipher text
// (AES padded with stray bytes to a block, then `extra` more bytes).
Bytes MakePackage(const Params& p, const Bytes& salt, std::u16string_view password, const Bytes& plain,
                  size_t extra = 0) {
  const Bytes key = MakeKey(p, salt, password);
  Bytes body = plain;
  if (p.scheme == Scheme::Aes) {
    // Rounds up to a block: 17 bytes get 15 more, while 16 get none thanks to the outer remainder.
    // Under AES, extra has to be a multiple of 16 itself, or the last block would be incomplete.
    body += RandomBytes((16 - body.size() % 16) % 16 + extra, 99);
    body = AesEcbEncrypt(key, body);
  } else {
    // A new cipher object: the package starts at the beginning of the keystream, not where the
    // verifier and its hash left off. The extra bytes are added after encryption and lie past the
    // declared size.
    cf::Rc4 rc4(reinterpret_cast<const uint8_t*>(key.data()), key.size());
    body = Rc4Apply(rc4, body) + RandomBytes(extra, 98);
  }
  // Declares the plaintext's size, not the padded one. For 17 bytes under AES the stream says 17
  // and carries 32, and the reader has to cut the rest.
  return Le64(plain.size()) + body;
}

// Writes an encrypted workbook file and returns its path.
std::string MakeEncryptedFile(const cf::test::ScratchDir& dir, const std::string& name, const Bytes& info,
                              const Bytes& package) {
  const std::string path = dir.File(name);
  EXPECT_TRUE(WriteCompoundFile(path, {{"EncryptionInfo", info}, {"EncryptedPackage", package}}));
  return path;
}

// Names the result so that failures print words instead of numbers. Without a default label the
// compiler can warn when a new enumerator has no case here.
const char* Name(DecryptResult r) {
  switch (r) {
    case DecryptResult::Ok: return "Ok";
    case DecryptResult::NotCompoundFile: return "NotCompoundFile";
    case DecryptResult::NotEncryptedPackage: return "NotEncryptedPackage";
    case DecryptResult::DamagedFile: return "DamagedFile";
    case DecryptResult::UnsupportedEncryption: return "UnsupportedEncryption";
    case DecryptResult::WrongPassword: return "WrongPassword";
    case DecryptResult::TooLarge: return "TooLarge";
    case DecryptResult::OutOfMemory: return "OutOfMemory";
  }
  return "?";
}

std::string Corpus(const std::string& name) { return cf::test::SharedDir() + "/corpus/encrypted/" + name; }

// ---------------------------------------------------------------------------
// The corpus

struct CorpusCase {
  const char* file;
  const char16_t* password;
  // A schema complaint about the package's own content, as its producer
  // wrote it (an attribute newer than the checker's schemas), or null.
  const char* knownProblem;
};
const CorpusCase kStandardFiles[] = {
    {"7_encrypted_standard.xlsx", u"password", nullptr},
    {"6_encrypted_libre.xlsx", u"пароль", "attribute 'dateCompatibility': The attribute 'dateCompatibility' is not allowed"},
};

// True when every problem the checker reported is the known one.
bool OnlyKnownProblem(const std::string& report, const char* known) {
  // With no known problem listed for a file, any complaint of the checker is a failure.
  if (!known) return false;
  size_t problems = 0, start = 0;
  while (start < report.size()) {
    size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(start, end - start);
    start = end + 1;
    // Blank lines and the checker's own "ooxml-check:" lines are not counted as problems.
    if (line.empty() || line.rfind("ooxml-check:", 0) == 0) continue;
    if (line.find(known) == std::string::npos) return false;
    ++problems;
  }
  // Exactly one: a report without any problem line gives false, and so does the same complaint
  // made twice.
  return problems == 1;
}

TEST(EncryptedPackage, StandardCorpusFilesDecryptToCheckedPackages) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir dir;
  for (const auto& c : kStandardFiles) {
    SCOPED_TRACE(c.file);
    // A read-only copy: the decryption must neither need nor use write access.
    const std::string input = dir.File(std::string("in_") + c.file);
    const Bytes original = ReadFile(Corpus(c.file));
    WriteFile(input, original);
    ASSERT_EQ(chmod(input.c_str(), 0444), 0);
    struct stat before {};
    // Taken after the chmod and before the decryption, to be compared with the state afterwards
    // down to the nanoseconds of the modification time.
    ASSERT_EQ(stat(input.c_str(), &before), 0);

    ASSERT_TRUE(IsCompoundFile(input));
    // Starts with other content to show that the result replaces it and is not appended to it.
    Bytes zip = "old contents";
    ASSERT_EQ(DecryptPackage(input, c.password, zip), DecryptResult::Ok);
    // A zip's end record takes at least 22 bytes. The check also has to stop the test here, since
    // the subtraction below would wrap around for a shorter result.
    ASSERT_GE(zip.size(), 22u);
    EXPECT_EQ(zip.substr(0, 4), Bytes("PK\x03\x04", 4));
    // No cipher padding: the zip's end-of-directory record closes the data.
    EXPECT_EQ(zip.substr(zip.size() - 22, 4), Bytes("PK\x05\x06", 4));

    const std::string out = dir.File(std::string("out_") + c.file);
    WriteFile(out, zip);
    // The buffer is of no use after this, so the checks on the zip's bytes have to come before it.
    cf::Wipe(zip.data(), zip.size());
    std::string report;
    const bool clean = cf::test::OoxmlCheck({out}, true, &report);
    // A clean report passes at once; otherwise the one complaint known for this file is let
    // through.
    EXPECT_TRUE(clean || OnlyKnownProblem(report, c.knownProblem)) << report;

    struct stat after {};
    ASSERT_EQ(stat(input.c_str(), &after), 0);
    EXPECT_EQ(ReadFile(input), original);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  }
}

TEST(EncryptedPackage, CorpusRefusals) {
  CF_REQUIRE_SHARED();
  // A capital letter or a trailing space is enough to make a password wrong: nothing is trimmed or
  // folded. The last two files are refused for their kind of encryption, before the password plays
  // a part.
  struct Case {
    const char* file;
    const char16_t* password;
    DecryptResult expected;
  } cases[] = {
      {"7_encrypted_standard.xlsx", u"Password", DecryptResult::WrongPassword},
      {"7_encrypted_standard.xlsx", u"", DecryptResult::WrongPassword},
      {"6_encrypted_libre.xlsx", u"пароль ", DecryptResult::WrongPassword},
      {"6_encrypted_libre.xlsx", u"password", DecryptResult::WrongPassword},
      {"5_encrypted_agile.xlsx", u"secret", DecryptResult::UnsupportedEncryption},
      {"8_encrypted_numbers.xlsx", u"secret", DecryptResult::UnsupportedEncryption},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Filled beforehand, so the check below shows that a refusal empties the output.
    Bytes zip = "x";
    EXPECT_STREQ(Name(DecryptPackage(Corpus(c.file), c.password, zip)), Name(c.expected));
    EXPECT_TRUE(zip.empty());
  }
}

TEST(EncryptedPackage, FilesThatAreNotCompoundFiles) {
  cf::test::ScratchDir dir;
  WriteFile(dir.File("empty"), "");
  // Just the first four of the eight signature bytes, so a match on the beginning must not be
  // enough.
  WriteFile(dir.File("short"), Bytes("\xD0\xCF\x11\xE0", 4));
  WriteFile(dir.File("zip.xlsx"), Bytes("PK\x03\x04") + " and not much more");
  // Opening a FIFO for reading normally waits for a writer, and there is none, so a plain open
  // would hang the test.
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);  // must not block
  const std::string paths[] = {dir.File("empty"), dir.File("short"), dir.File("zip.xlsx"), dir.File("missing"),
                               dir.Path(), dir.File("fifo")};
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(IsCompoundFile(path));
    Bytes zip;
    // A missing file, a directory and a FIFO all share the result of a file with the wrong
    // signature.
    EXPECT_STREQ(Name(DecryptPackage(path, u"password", zip)), Name(DecryptResult::NotCompoundFile));
  }
}

TEST(EncryptedPackage, TruncatedAndCorruptedCompoundFilesAreRefused) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir dir;
  const Bytes original = ReadFile(Corpus("7_encrypted_standard.xlsx"));
  // Makes sure that each fixed cut below, the largest at 4096, really shortens the file.
  ASSERT_GT(original.size(), 4096u);
  std::vector<std::pair<std::string, Bytes>> variants;
  // The cuts lie around the 512-byte header (511, 512, 513), right after the signature (8), and
  // deeper in the data, down to a file that lacks just its last 512 bytes.
  for (size_t size : {size_t{8}, size_t{100}, size_t{511}, size_t{512}, size_t{513}, size_t{1536}, size_t{4096},
                      original.size() / 2, original.size() - 512})
    variants.emplace_back("cut at " + std::to_string(size), original.substr(0, size));
  // Spoiled header fields: sector shift, FAT sector count, first directory
  // sector, first mini FAT sector, the first FAT sector entry.
  for (size_t offset : {size_t{0x1E}, size_t{0x2C}, size_t{0x30}, size_t{0x3C}, size_t{0x4C}}) {
    Bytes b = original;
    for (size_t i = 0; i < 4; ++i) b[offset + i] = '\xFF';
    variants.emplace_back("spoiled at " + std::to_string(offset), b);
    // Starts again from the sound file, so the second variant differs in one byte and not in the
    // four set above.
    b = original;
    b[offset] = '\x7F';
    variants.emplace_back("spoiled byte at " + std::to_string(offset), b);
  }
  for (const auto& [label, data] : variants) {
    SCOPED_TRACE(label);
    const std::string path = dir.File("damaged.xlsx");
    WriteFile(path, data);
    Bytes zip = "x";
    const DecryptResult r = DecryptPackage(path, u"password", zip);
    // Which refusal comes out depends on the part that was hit, so the test asks only that it is
    // not Ok and that no data is returned.
    EXPECT_NE(r, DecryptResult::Ok) << Name(r);
    EXPECT_TRUE(zip.empty());
  }
}

// ---------------------------------------------------------------------------
// Packages made by the test encryptor

const Params kSchemes[] = {
    kAes128,
    {"AES-192 3.2", Scheme::Aes, 3, 2, 0x660F, 192},
    {"AES-256 4.2", Scheme::Aes, 4, 2, 0x6610, 256},
    {"AES-128 2.2", Scheme::Aes, 2, 2, 0x660E, 128},
    kRc4Api,
    // RC4 under versions 3 and 4: its hash is never iterated, its key never ECB.
    {"RC4-40 CryptoAPI 3.2", Scheme::Rc4CryptoApi, 3, 2, 0x6801, 40},
    {"RC4-56 CryptoAPI 2.2", Scheme::Rc4CryptoApi, 2, 2, 0x6801, 56},
    {"RC4-128 CryptoAPI 2.2", Scheme::Rc4CryptoApi, 2, 2, 0x6801, 128},
    {"RC4 1.1", Scheme::Rc4Legacy, 1, 1, 0x6801, 128},
};

TEST(EncryptedPackage, EverySchemeRoundTripsExactBytes) {
  cf::test::ScratchDir dir;
  const std::u16string password = u"Pa\u00DFwort \u6A19";
  // Sizes around the AES block and the compound file's small-stream limit.
  const size_t sizes[] = {1, 15, 16, 17, 4095, 4096, 4097, 70001};
  for (const Params& p : kSchemes) {
    // Made once per scheme: the sizes share one salt and so one derived key, and only the package
    // changes.
    const Info info = MakeInfo(p, password);
    for (size_t size : sizes) {
      SCOPED_TRACE(std::string(p.label) + " size " + std::to_string(size));
      const Bytes plain = RandomBytes(size, static_cast<unsigned>(size));
      const std::string path = MakeEncryptedFile(dir, "pkg.xlsx", info.Build(), MakePackage(p, info.salt, password, plain));
      Bytes zip;
      ASSERT_STREQ(Name(DecryptPackage(path, password, zip)), "Ok");
      EXPECT_EQ(zip.size(), plain.size());
      // Compared inside EXPECT_TRUE so that a failure does not print up to 70001 binary bytes.
      EXPECT_TRUE(zip == plain);
    }
    SCOPED_TRACE(p.label);
    const std::string path =
        MakeEncryptedFile(dir, "pkg.xlsx", info.Build(), MakePackage(p, info.salt, password, RandomBytes(100, 5)));
    Bytes zip;
    // Differs from the right password only in writing "ss" for the sharp s, so the two must not be
    // treated as equal.
    EXPECT_STREQ(Name(DecryptPackage(path, u"Passwort \u6A19", zip)), "WrongPassword");
    EXPECT_TRUE(zip.empty());
  }
}

TEST(EncryptedPackage, PasswordLengthLimits) {
  cf::test::ScratchDir dir;
  // The limit counts UTF-16 units: each of these letters is one unit, though it takes two bytes in
  // UTF-8.
  const std::u16string longest(kMaxPasswordLength, u'\u00E9');
  const Info info = MakeInfo(kAes128, longest);
  const Bytes plain = RandomBytes(300, 3);
  const std::string path = MakeEncryptedFile(dir, "long.xlsx", info.Build(), MakePackage(kAes128, info.salt, longest, plain));
  Bytes zip;
  EXPECT_STREQ(Name(DecryptPackage(path, longest, zip)), "Ok");
  EXPECT_TRUE(zip == plain);
  // One unit too many is refused rather than cut: a shortened password would equal the right one
  // and open the file.
  EXPECT_STREQ(Name(DecryptPackage(path, longest + u"\u00E9", zip)), "WrongPassword");
  EXPECT_STREQ(Name(DecryptPackage(path, u"", zip)), "WrongPassword");

  CQorCrypt crypt;
  EXPECT_TRUE(crypt.SetPassword(longest));
  EXPECT_FALSE(crypt.SetPassword(longest + u"x"));
  EXPECT_TRUE(crypt.SetPassword(u""));  // an empty password is tried, not taken as none
}

TEST(EncryptedPackage, AnEmptyPasswordIsAPassword) {
  cf::test::ScratchDir dir;
  const Info info = MakeInfo(kAes128, u"");
  const Bytes plain = RandomBytes(500, 9);
  const std::string path = MakeEncryptedFile(dir, "empty.xlsx", info.Build(), MakePackage(kAes128, info.salt, u"", plain));
  Bytes zip;
  EXPECT_STREQ(Name(DecryptPackage(path, u"", zip)), "Ok");
  EXPECT_TRUE(zip == plain);
  EXPECT_STREQ(Name(DecryptPackage(path, u" ", zip)), "WrongPassword");
}

// Malformed and unsupported EncryptionInfo streams, read by the parser alone.
TEST(EncryptedPackage, MalformedEncryptionInfoTable) {
  const Info aes = MakeInfo(kAes128, u"pw");
  const Info rc4 = MakeInfo(kRc4Api, u"pw");
  // Picks the RC4 1.1 entry by its position, so an entry added before it in kSchemes would change
  // what the legacy cases test.
  const Info legacy = MakeInfo(kSchemes[8], u"pw");
  struct Case {
    const char* label;
    Bytes bytes;
    DecryptResult expected;
  };
  std::vector<Case> cases;
  // Works on a copy of the base, so no case sees the changes of another, and stores the finished
  // bytes with the expected result.
  auto add = [&](const char* label, const Info& base, auto&& spoil, DecryptResult expected) {
    Info info = base;
    spoil(info);
    cases.push_back({label, info.Build(), expected});
  };
  // The two kinds of refusal: a version, flag or algorithm outside the handled set is unsupported,
  // while sizes and fields that contradict each other or the data mean a damaged file.
  const DecryptResult D = DecryptResult::DamagedFile, U = DecryptResult::UnsupportedEncryption;
  add("agile 4.4", aes, [](Info& i) { i.minor = 4; }, U);
  add("extensible 4.3", aes, [](Info& i) { i.minor = 3; }, U);
  add("extensible 3.3", aes, [](Info& i) { i.major = 3; i.minor = 3; }, U);
  add("version 5.2", aes, [](Info& i) { i.major = 5; }, U);
  add("version 0.2", aes, [](Info& i) { i.major = 0; }, U);
  add("version 2.1", aes, [](Info& i) { i.minor = 1; }, U);
  add("fExternal", aes, [](Info& i) { i.flags |= 0x10; }, U);
  add("fExternal in the header", aes, [](Info& i) { i.headerFlags |= 0x10; }, U);
  add("no fCryptoAPI", aes, [](Info& i) { i.flags = 0x20; }, U);
  add("DES", aes, [](Info& i) { i.algId = 0x6601; }, U);
  add("AlgID 0", aes, [](Info& i) { i.algId = 0; }, U);
  add("MD5 hash", aes, [](Info& i) { i.algIdHash = 0x8003; }, U);
  add("header size 0", aes, [](Info& i) { i.headerSizeOverride = 0; }, D);
  add("header size 31", aes, [](Info& i) { i.headerSizeOverride = 31; }, D);
  add("header size past the info", aes, [](Info& i) { i.headerSizeOverride = 5000; }, D);
  add("header size 0xFFFFFFFF", aes, [](Info& i) { i.headerSizeOverride = 0xFFFFFFFF; }, D);
  // The header starts at offset 12, and 12 + 0xFFFFFFF4 is 0 in 32 bits. A bounds check that added
  // the two in that width would let this size through.
  add("header size 0xFFFFFFF4", aes, [](Info& i) { i.headerSizeOverride = 0xFFFFFFF4; }, D);
  add("salt size 0", aes, [](Info& i) { i.saltSize = 0; }, D);
  add("salt size 15", aes, [](Info& i) { i.saltSize = 15; }, D);
  add("salt size 17", aes, [](Info& i) { i.saltSize = 17; }, D);
  add("salt size 0xFFFFFFFF", aes, [](Info& i) { i.saltSize = 0xFFFFFFFF; }, D);
  // The hash size has to be exactly 20. Even 32, the length of the padded AES hash, is refused as
  // a declared size.
  add("verifier hash size 16", aes, [](Info& i) { i.verifierHashSize = 16; }, D);
  add("verifier hash size 32", aes, [](Info& i) { i.verifierHashSize = 32; }, D);
  add("verifier hash size 0xFFFFFFFF", aes, [](Info& i) { i.verifierHashSize = 0xFFFFFFFF; }, D);
  // Twenty bytes would hold the bare digest, but AES stores it in two whole blocks, so 32 have to
  // be present.
  add("AES hash cut to 20 bytes", aes, [](Info& i) { i.encryptedVerifierHash.resize(20); }, D);
  add("AES without the AES flag", aes, [](Info& i) { i.flags = 0x04; }, D);
  add("AES-128 with a 256-bit key", aes, [](Info& i) { i.keyBits = 256; }, D);
  add("AES-256 with a 128-bit key", aes, [](Info& i) { i.algId = 0x6610; }, D);
  add("AES key size 0", aes, [](Info& i) { i.keyBits = 0; }, D);
  add("RC4 with the AES flag", rc4, [](Info& i) { i.flags = 0x24; }, D);
  // The round trips use keys of 40, 56 and 128 bits. These cases lie below that range, above it,
  // or inside it without being whole bytes.
  add("RC4 key 32 bits", rc4, [](Info& i) { i.keyBits = 32; }, D);
  add("RC4 key 44 bits", rc4, [](Info& i) { i.keyBits = 44; }, D);
  add("RC4 key 136 bits", rc4, [](Info& i) { i.keyBits = 136; }, D);
  add("RC4 key size 0", rc4, [](Info& i) { i.keyBits = 0; }, D);
  add("RC4 hash cut to 19 bytes", rc4, [](Info& i) { i.encryptedVerifierHash.resize(19); }, D);
  add("provider name without its NUL", aes, [](Info& i) { i.provider = Utf16Le(u"Provider"); }, DecryptResult::Ok);
  add("no provider name", aes, [](Info& i) { i.provider.clear(); }, DecryptResult::Ok);
  // Bytes after the last field are accepted in the layout with a header, whereas the 1.x layout
  // below must have its exact length.
  add("trailing bytes", aes, [](Info& i) { i.encryptedVerifierHash += "tail"; }, DecryptResult::Ok);
  add("RC4 1.x of 53 bytes", legacy, [](Info& i) { i.encryptedVerifierHash += "x"; }, D);
  add("RC4 1.x of 51 bytes", legacy, [](Info& i) { i.encryptedVerifierHash.pop_back(); }, D);
  // Every shorter prefix of a sound info lacks a field.
  for (const Info* base : {&aes, &rc4, &legacy}) {
    const Bytes whole = base->Build();
    // Stops before the full length, which would parse; n = 0 tests the empty info.
    for (size_t n = 0; n < whole.size(); ++n)
      cases.push_back({"prefix", whole.substr(0, n), D});
  }
  Bytes big = aes.Build();
  // Trailing bytes alone are accepted, as shown above, so only the size limit can refuse this
  // otherwise sound info.
  big.resize(kMaxEncryptionInfoSize + 1, '\0');
  cases.push_back({"larger than 64 KiB", big, D});

  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " (" + std::to_string(c.bytes.size()) + " bytes)");
    // A buffer of exactly the info's size, so that ASan sees any read past it.
    std::vector<uint8_t> exact(c.bytes.begin(), c.bytes.end());
    CQorCrypt crypt;
    EXPECT_STREQ(Name(crypt.ParseEncryptionInfo(CQorCrypt::kEncryptionInfoStream, exact.data(), exact.size())),
                 Name(c.expected));
    // A refusal leaves the object as if nothing had been read.
    EXPECT_EQ(crypt.State(), c.expected == DecryptResult::Ok ? CQorCrypt::kStateParsed : CQorCrypt::kStateNone);
  }
  CQorCrypt crypt;
  const Bytes sound = aes.Build();
  // The bytes are sound here; the stream number alone makes the call fail.
  EXPECT_STREQ(Name(crypt.ParseEncryptionInfo(1, reinterpret_cast<const uint8_t*>(sound.data()), sound.size())),
               "DamagedFile");
  EXPECT_STREQ(Name(crypt.ParseEncryptionInfo(CQorCrypt::kEncryptionInfoStream, nullptr, 100)), "DamagedFile");
}

// The same refusals reach the package open through real compound files.
TEST(EncryptedPackage, MalformedInfoInsideCompoundFiles) {
  cf::test::ScratchDir dir;
  const Info aes = MakeInfo(kAes128, u"pw");
  const Bytes package = MakePackage(kAes128, aes.salt, u"pw", RandomBytes(64, 1));
  struct Case {
    const char* label;
    std::vector<Entry> entries;
    DecryptResult expected;
  };
  Info agile = aes;
  agile.minor = 4;
  Info badSalt = aes;
  badSalt.saltSize = 64;
  Bytes hugeInfo = aes.Build();
  hugeInfo.resize(kMaxEncryptionInfoSize + 1, '\0');
  // One missing stream, or a storage in its place, is damage. The file counts as not encrypted at
  // all when neither stream is there, as in the last two cases.
  const Case cases[] = {
      {"agile", {{"EncryptionInfo", agile.Build()}, {"EncryptedPackage", package}}, DecryptResult::UnsupportedEncryption},
      {"salt size 64", {{"EncryptionInfo", badSalt.Build()}, {"EncryptedPackage", package}}, DecryptResult::DamagedFile},
      {"info over 64 KiB", {{"EncryptionInfo", hugeInfo}, {"EncryptedPackage", package}}, DecryptResult::DamagedFile},
      {"empty info", {{"EncryptionInfo", ""}, {"EncryptedPackage", package}}, DecryptResult::DamagedFile},
      {"no info", {{"EncryptedPackage", package}}, DecryptResult::DamagedFile},
      {"no package", {{"EncryptionInfo", aes.Build()}}, DecryptResult::DamagedFile},
      {"info is a storage", {{"EncryptionInfo", "", true}, {"EncryptedPackage", package}}, DecryptResult::DamagedFile},
      {"package is a storage", {{"EncryptionInfo", aes.Build()}, {"EncryptedPackage", "", true}}, DecryptResult::DamagedFile},
      {"an empty compound file", {}, DecryptResult::NotEncryptedPackage},
      {"a compound file of other streams", {{"Workbook", "binary workbook"}}, DecryptResult::NotEncryptedPackage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = dir.File("bad.xlsx");
    ASSERT_TRUE(WriteCompoundFile(path, c.entries));
    Bytes zip = "x";
    EXPECT_STREQ(Name(DecryptPackage(path, u"pw", zip)), Name(c.expected));
    EXPECT_TRUE(zip.empty());
    // Without a password, the same refusal (none of these is a password matter).
    EXPECT_STREQ(Name(CheckEncryptedPackage(path)), Name(c.expected));
  }
  const std::string good = MakeEncryptedFile(dir, "good.xlsx", aes.Build(), package);
  // The check without a password accepts a sound package: it looks at the form, not at whether a
  // password fits.
  EXPECT_STREQ(Name(CheckEncryptedPackage(good)), "Ok");
  EXPECT_STREQ(Name(CheckEncryptedPackage(dir.File("missing.xlsx"))), "NotCompoundFile");
}

// The EncryptedPackage stream: the declared size against the data and the limit.
TEST(EncryptedPackage, PackageStreamSizes) {
  cf::test::ScratchDir dir;
  const Bytes plain = RandomBytes(5000, 7);
  struct Case {
    const char* label;
    const Params* scheme;
    // Takes the finished stream and returns the altered one. It is a std::function because the
    // lambdas from withSize capture their size.
    std::function<Bytes(const Bytes& stream)> spoil;
    uint64_t limit;
    DecryptResult expected;
  };
  // Replaces the 8-byte size field and keeps the cipher text, so only the declared size is wrong.
  auto withSize = [](uint64_t size) { return [size](const Bytes& s) { return Le64(size) + s.substr(8); }; };
  // The 5000 plain bytes become 5008 under AES, so 5009 is the first size the data cannot hold;
  // under RC4 it is 5001. The limit is compared with the declared size, inclusively: 5000 passes
  // and 4999 does not. It comes before the comparison with the data, since 2^64-1 is too large
  // under the default limit and damaged only without one.
  const Case cases[] = {
      {"sound", &kAes128, [](const Bytes& s) { return s; }, kDefaultMaxPackageSize, DecryptResult::Ok},
      {"segment padding after the data", &kAes128, [](const Bytes& s) { return s + RandomBytes(4096, 4); },
       kDefaultMaxPackageSize, DecryptResult::Ok},
      {"size one past the data", &kAes128, withSize(5008 + 1), kDefaultMaxPackageSize, DecryptResult::DamagedFile},
      {"RC4 size one past the data", &kRc4Api, withSize(5000 + 1), kDefaultMaxPackageSize, DecryptResult::DamagedFile},
      {"size 0", &kAes128, withSize(0), kDefaultMaxPackageSize, DecryptResult::DamagedFile},
      {"AES data not in whole blocks", &kAes128, [](const Bytes& s) { return s.substr(0, s.size() - 1); },
       kDefaultMaxPackageSize, DecryptResult::DamagedFile},
      {"only the size field", &kAes128, [](const Bytes& s) { return s.substr(0, 8); }, kDefaultMaxPackageSize,
       DecryptResult::DamagedFile},
      {"size field cut", &kAes128, [](const Bytes& s) { return s.substr(0, 7); }, kDefaultMaxPackageSize,
       DecryptResult::DamagedFile},
      {"empty stream", &kAes128, [](const Bytes&) { return Bytes(); }, kDefaultMaxPackageSize,
       DecryptResult::DamagedFile},
      {"above the limit", &kAes128, [](const Bytes& s) { return s; }, 4999, DecryptResult::TooLarge},
      {"at the limit", &kAes128, [](const Bytes& s) { return s; }, 5000, DecryptResult::Ok},
      {"RC4 above the limit", &kRc4Api, [](const Bytes& s) { return s; }, 4999, DecryptResult::TooLarge},
      {"declared 2 GiB", &kAes128, withSize(uint64_t{1} << 31), kDefaultMaxPackageSize, DecryptResult::TooLarge},
      {"declared 2^64-1", &kAes128, withSize(~uint64_t{0}), kDefaultMaxPackageSize, DecryptResult::TooLarge},
      {"declared 2^64-1, no limit", &kAes128, withSize(~uint64_t{0}), ~uint64_t{0}, DecryptResult::DamagedFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Made with the default seed, so the cases of a scheme share one salt and its remembered key.
    const Info info = MakeInfo(*c.scheme, u"pw");
    const Bytes stream = c.spoil(MakePackage(*c.scheme, info.salt, u"pw", plain));
    const std::string path = MakeEncryptedFile(dir, "sizes.xlsx", info.Build(), stream);
    Bytes zip = "x";
    EXPECT_STREQ(Name(DecryptPackage(path, u"pw", zip, c.limit)), Name(c.expected));
    if (c.expected == DecryptResult::Ok) {
      EXPECT_TRUE(zip == plain);
    } else {
      EXPECT_TRUE(zip.empty());
    }
  }
}

// The cipher itself, once the parameters are read.
TEST(EncryptedPackage, CryptStatesAndBlockKeys) {
  const Info info = MakeInfo(kAes128, u"pw");
  const Bytes bytes = info.Build();
  CQorCrypt crypt;
  uint8_t block[16] = {};
  // Before an info has been parsed, deriving, decrypting and verifying all have to fail. The steps
  // below then follow the required order: parse, set the password, verify, derive a block key,
  // decrypt.
  EXPECT_FALSE(crypt.DeriveBlockKey(0));
  EXPECT_FALSE(crypt.Decrypt(block, 16));
  EXPECT_STREQ(Name(crypt.VerifyPassword()), "DamagedFile");  // nothing read yet
  ASSERT_STREQ(Name(crypt.ParseEncryptionInfo(3, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())), "Ok");
  EXPECT_EQ(crypt.BlockSize(), 16u);
  EXPECT_STREQ(Name(crypt.VerifyPassword()), "WrongPassword");  // no password set
  ASSERT_TRUE(crypt.SetPassword(u"pw"));
  ASSERT_STREQ(Name(crypt.VerifyPassword()), "Ok");
  EXPECT_EQ(crypt.State(), CQorCrypt::kStateVerified);
  EXPECT_FALSE(crypt.Decrypt(block, 15));  // AES takes whole blocks only
  // The key of block 0 decrypts what the encryptor made with it.
  const Bytes key = MakeKey(kAes128, info.salt, u"pw");
  // Encrypted with the key computed by the test's own code, so a match shows that the reader
  // derives the same key and does not merely agree with itself.
  Bytes sample = AesEcbEncrypt(key, Bytes("sixteen bytes!!!"));
  ASSERT_TRUE(crypt.DeriveBlockKey(0));
  ASSERT_TRUE(crypt.Decrypt(reinterpret_cast<uint8_t*>(sample.data()), sample.size()));
  EXPECT_EQ(sample, "sixteen bytes!!!");
  // Reset has to drop the block key too: the Decrypt below gets a whole block, which was accepted
  // a moment ago, and must now refuse it.
  crypt.Reset();
  EXPECT_EQ(crypt.State(), CQorCrypt::kStateNone);
  EXPECT_FALSE(crypt.Decrypt(block, 16));
}

}  // namespace
