// Hashes, ciphers and key derivation against published test vectors, and the
// AES key derivation against a real Standard-encrypted workbook.
#include "platform/crypto/crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/compound_file.h"
#include "tests/support/test_support.h"

namespace cf {
namespace {

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

TEST(Crypto, WipeAndConstantTimeCompare) {
  uint8_t secret[5] = {1, 2, 3, 4, 5};
  const uint8_t same[5] = {1, 2, 3, 4, 5};
  const uint8_t lastDiffers[5] = {1, 2, 3, 4, 6};
  const uint8_t firstDiffers[5] = {0, 2, 3, 4, 5};
  EXPECT_TRUE(cf::ConstantTimeEqual(secret, same, sizeof secret));
  EXPECT_FALSE(cf::ConstantTimeEqual(secret, lastDiffers, sizeof secret));
  EXPECT_FALSE(cf::ConstantTimeEqual(secret, firstDiffers, sizeof secret));
  EXPECT_TRUE(cf::ConstantTimeEqual(secret, lastDiffers, 4));
  EXPECT_TRUE(cf::ConstantTimeEqual(nullptr, nullptr, 0));
  cf::Wipe(secret, sizeof secret);
  for (uint8_t b : secret) EXPECT_EQ(b, 0);
  cf::Wipe(nullptr, 3);  // nothing to wipe
}

TEST(Crypto, HashVectors) {
  struct Case {
    HashAlgorithm alg;
    std::string input;
    const char* hex;
  } cases[] = {
      {HashAlgorithm::Sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {HashAlgorithm::Sha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {HashAlgorithm::Md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {HashAlgorithm::Md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
  };
  for (const auto& c : cases) {
    uint8_t out[kMaxHashSize];
    ASSERT_TRUE(Hash(c.alg, c.input.data(), c.input.size(), out));
    EXPECT_EQ(ToHex(out, HashSize(c.alg)), c.hex) << c.input;
  }
  // Pieces give the same hash, and Final restarts the hasher.
  Hasher h(HashAlgorithm::Sha1);
  uint8_t out[kSha1Size];
  ASSERT_TRUE(h.Update("a", 1).Update("bc", 2).Final(out));
  EXPECT_EQ(ToHex(out, kSha1Size), "a9993e364706816aba3e25717850c26c9cd0d89d");
  ASSERT_TRUE(h.Update("abc", 3).Final(out));
  EXPECT_EQ(ToHex(out, kSha1Size), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Crypto, AesEcbDecryptVectorsAndRefusals) {
  // FIPS-197 appendix C: the same plaintext under 128-, 192- and 256-bit keys.
  struct Case {
    const char* key;
    const char* cipher;
  } cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const auto& c : cases) {
    auto key = FromHex(c.key);
    auto data = FromHex(std::string(c.cipher) + c.cipher);  // two blocks, ECB: the same twice
    ASSERT_TRUE(AesEcbDecrypt(key.data(), key.size(), data.data(), data.size()));
    EXPECT_EQ(ToHex(data.data(), data.size()), "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
  }
  auto key = FromHex(cases[0].key);
  std::vector<uint8_t> data(17);
  EXPECT_FALSE(AesEcbDecrypt(key.data(), key.size(), data.data(), 17));
  EXPECT_FALSE(AesEcbDecrypt(key.data(), 20, data.data(), 16));
  EXPECT_TRUE(AesEcbDecrypt(key.data(), 16, nullptr, 0));
}

TEST(Crypto, Rc4KeyStreamVectors) {
  // RFC 6229: the first bytes of the key stream for two keys.
  struct Case {
    const char* key;
    const char* stream;
  } cases[] = {
      {"0102030405", "b2396305f03dc027ccc3524a0a1118a8"},
      {"0102030405060708090a0b0c0d0e0f10", "9ac7cc9a609d1ef7b2932899cde41b97"},
  };
  for (const auto& c : cases) {
    auto key = FromHex(c.key);
    Rc4 rc4(key.data(), key.size());
    ASSERT_TRUE(rc4.Ok());
    std::vector<uint8_t> data(16, 0);
    // In two calls: the stream continues.
    ASSERT_TRUE(rc4.Apply(data.data(), 5));
    ASSERT_TRUE(rc4.Apply(data.data() + 5, 11));
    EXPECT_EQ(ToHex(data.data(), 16), c.stream);
  }
  Rc4 none(nullptr, 0);
  uint8_t b = 0;
  EXPECT_FALSE(none.Ok());
  EXPECT_FALSE(none.Apply(&b, 1));
}

TEST(Crypto, DeriveKeyFromHash) {
  auto hash = FromHex("a9993e364706816aba3e25717850c26c9cd0d89d");
  SecretBytes key;
  // RC4: the first bytes; 40 bits padded with zeros to 128.
  ASSERT_TRUE(DeriveKeyFromHash(CipherAlgorithm::Rc4, HashAlgorithm::Sha1, hash.data(), hash.size(), 128, key));
  EXPECT_EQ(ToHex(key.Data(), key.Size()), "a9993e364706816aba3e25717850c26c");
  ASSERT_TRUE(DeriveKeyFromHash(CipherAlgorithm::Rc4, HashAlgorithm::Sha1, hash.data(), hash.size(), 40, key));
  EXPECT_EQ(ToHex(key.Data(), key.Size()), "a9993e36470000000000000000000000");
  ASSERT_TRUE(DeriveKeyFromHash(CipherAlgorithm::Rc4, HashAlgorithm::Sha1, hash.data(), hash.size(), 56, key));
  EXPECT_EQ(key.Size(), 7u);
  // AES (whose 128-bit result DerivedAesKeyOpensAStandardEncryptedWorkbook
  // checks against a real file): the longer keys extend the shorter ones.
  ASSERT_TRUE(DeriveKeyFromHash(CipherAlgorithm::Aes, HashAlgorithm::Sha1, hash.data(), hash.size(), 256, key));
  const std::string longest = ToHex(key.Data(), key.Size());
  EXPECT_EQ(longest.size(), 64u);
  for (unsigned bits : {128u, 192u}) {
    ASSERT_TRUE(DeriveKeyFromHash(CipherAlgorithm::Aes, HashAlgorithm::Sha1, hash.data(), hash.size(), bits, key));
    EXPECT_EQ(ToHex(key.Data(), key.Size()), longest.substr(0, bits / 4));
  }
  // Sizes the ciphers do not have, or a hash of the wrong length.
  for (unsigned bits : {0u, 32u, 44u, 136u})
    EXPECT_FALSE(DeriveKeyFromHash(CipherAlgorithm::Rc4, HashAlgorithm::Sha1, hash.data(), hash.size(), bits, key)) << bits;
  for (unsigned bits : {0u, 64u, 160u, 512u})
    EXPECT_FALSE(DeriveKeyFromHash(CipherAlgorithm::Aes, HashAlgorithm::Sha1, hash.data(), hash.size(), bits, key)) << bits;
  EXPECT_FALSE(DeriveKeyFromHash(CipherAlgorithm::Aes, HashAlgorithm::Sha1, hash.data(), 16, 128, key));
  EXPECT_TRUE(key.Empty());
}

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The whole stream `name` of the compound file, or empty.
std::vector<uint8_t> ReadStream(CompoundFile& file, std::string_view name) {
  std::vector<uint8_t> bytes;
  if (!file.OpenStream(name)) return bytes;
  bytes.resize(file.StreamSize());
  if (!file.Read(bytes.data(), bytes.size())) bytes.clear();
  return bytes;
}

// The key derived from the password's hash opens the Standard-encrypted
// corpus workbook (password "password"): its verifier decrypts to bytes whose
// SHA-1 is the decrypted verifier hash, and its package decrypts to a zip
// whose parts are the workbook's.
TEST(Crypto, DerivedAesKeyOpensAStandardEncryptedWorkbook) {
  CF_REQUIRE_SHARED();
  const std::string path = test::SharedDir() + "/corpus/encrypted/7_encrypted_standard.xlsx";
  CompoundFile file;
  ASSERT_EQ(file.Open(path), CompoundFile::OpenResult::Ok) << path;
  const std::vector<uint8_t> info = ReadStream(file, "EncryptionInfo");
  ASSERT_GE(info.size(), 12u);
  // Version, flags, header size, the header (flags, size extra, algorithm,
  // hash algorithm, key bits, ...), then the verifier.
  const size_t header = 12;
  const size_t verifier = header + U32At(info, 8);
  ASSERT_GE(info.size(), verifier + 4 + 16 + 16 + 4 + 32);
  ASSERT_EQ(U32At(info, header + 8), 0x660Eu);   // AES-128
  ASSERT_EQ(U32At(info, header + 12), 0x8004u);  // SHA-1
  ASSERT_EQ(U32At(info, header + 16), 128u);
  ASSERT_EQ(U32At(info, verifier), 16u);
  const uint8_t* salt = info.data() + verifier + 4;

  // The password's hash: SHA-1(salt, password in UTF-16LE), 50,000 rounds of
  // SHA-1(round, hash), then SHA-1(hash, block 0).
  const std::u16string password = u"password";
  std::vector<uint8_t> utf16;
  for (char16_t c : password) {
    utf16.push_back(static_cast<uint8_t>(c & 0xFF));
    utf16.push_back(static_cast<uint8_t>(c >> 8));
  }
  uint8_t h[kSha1Size];
  Hasher hasher(HashAlgorithm::Sha1);
  ASSERT_TRUE(hasher.Update(salt, 16).Update(utf16.data(), utf16.size()).Final(h));
  for (uint32_t i = 0; i < 50000; ++i) {
    const uint8_t round[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i >> 16),
                              static_cast<uint8_t>(i >> 24)};
    ASSERT_TRUE(hasher.Update(round, 4).Update(h, sizeof h).Final(h));
  }
  const uint8_t block0[4] = {0, 0, 0, 0};
  ASSERT_TRUE(hasher.Update(h, sizeof h).Update(block0, 4).Final(h));

  SecretBytes key;
  ASSERT_TRUE(DeriveKeyFromHash(CipherAlgorithm::Aes, HashAlgorithm::Sha1, h, sizeof h, 128, key));
  std::vector<uint8_t> check(info.begin() + static_cast<ptrdiff_t>(verifier + 20),
                             info.begin() + static_cast<ptrdiff_t>(verifier + 36));
  ASSERT_EQ(U32At(info, verifier + 36), 20u);
  std::vector<uint8_t> checkHash(info.begin() + static_cast<ptrdiff_t>(verifier + 40),
                                 info.begin() + static_cast<ptrdiff_t>(verifier + 72));
  ASSERT_TRUE(AesEcbDecrypt(key.Data(), key.Size(), check.data(), check.size()));
  ASSERT_TRUE(AesEcbDecrypt(key.Data(), key.Size(), checkHash.data(), checkHash.size()));
  uint8_t expected[kSha1Size];
  ASSERT_TRUE(Hash(HashAlgorithm::Sha1, check.data(), check.size(), expected));
  EXPECT_EQ(ToHex(checkHash.data(), kSha1Size), ToHex(expected, kSha1Size));

  // The package: its size in 8 bytes, then the zip in 16-byte blocks.
  std::vector<uint8_t> package = ReadStream(file, "EncryptedPackage");
  ASSERT_GT(package.size(), 8u);
  const uint64_t size = U32At(package, 0) | static_cast<uint64_t>(U32At(package, 4)) << 32;
  std::vector<uint8_t> zip(package.begin() + 8, package.end());
  ASSERT_EQ(zip.size() % 16, 0u);
  ASSERT_LE(size, zip.size());
  ASSERT_TRUE(AesEcbDecrypt(key.Data(), key.Size(), zip.data(), zip.size()));
  zip.resize(size);
  ASSERT_GE(zip.size(), 4u);
  EXPECT_EQ(std::string(zip.begin(), zip.begin() + 4), std::string("PK\x03\x04", 4));
  const std::string text(zip.begin(), zip.end());
  for (const char* part : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/worksheets/sheet1.xml"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  // The end of central directory record closes the package.
  EXPECT_NE(text.rfind(std::string("PK\x05\x06", 4)), std::string::npos);
}

TEST(Crypto, SecretBytesOwnership) {
  SecretBytes a("abc", 3);
  SecretBytes b = std::move(a);
  EXPECT_TRUE(a.Empty());
  ASSERT_EQ(b.Size(), 3u);
  EXPECT_EQ(b.Data()[2], 'c');
  b.Assign("xy", 2);
  EXPECT_EQ(b.Size(), 2u);
  b.Clear();
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Data(), nullptr);
  SecretBytes zeros(4);
  EXPECT_EQ(ToHex(zeros.Data(), 4), "00000000");
}

}  // namespace
}  // namespace cf
