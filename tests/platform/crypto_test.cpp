// Hashes, ciphers and key derivation against published test vectors.
#include "platform/crypto/crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  // AES: SHA-1 of the hash XOR 0x36 over 64 bytes, then of the hash XOR 0x5C.
  std::vector<uint8_t> inner(64, 0x36), outer(64, 0x5C);
  for (size_t i = 0; i < hash.size(); ++i) {
    inner[i] ^= hash[i];
    outer[i] ^= hash[i];
  }
  uint8_t x1[kSha1Size], x2[kSha1Size];
  ASSERT_TRUE(Hash(HashAlgorithm::Sha1, inner.data(), 64, x1));
  ASSERT_TRUE(Hash(HashAlgorithm::Sha1, outer.data(), 64, x2));
  const std::string expected = ToHex(x1, 20) + ToHex(x2, 20);
  for (unsigned bits : {128u, 192u, 256u}) {
    ASSERT_TRUE(DeriveKeyFromHash(CipherAlgorithm::Aes, HashAlgorithm::Sha1, hash.data(), hash.size(), bits, key));
    EXPECT_EQ(ToHex(key.Data(), key.Size()), expected.substr(0, bits / 4));
  }
  // Sizes the ciphers do not have, or a hash of the wrong length.
  for (unsigned bits : {0u, 32u, 44u, 136u})
    EXPECT_FALSE(DeriveKeyFromHash(CipherAlgorithm::Rc4, HashAlgorithm::Sha1, hash.data(), hash.size(), bits, key)) << bits;
  for (unsigned bits : {0u, 64u, 160u, 512u})
    EXPECT_FALSE(DeriveKeyFromHash(CipherAlgorithm::Aes, HashAlgorithm::Sha1, hash.data(), hash.size(), bits, key)) << bits;
  EXPECT_FALSE(DeriveKeyFromHash(CipherAlgorithm::Aes, HashAlgorithm::Sha1, hash.data(), 16, 128, key));
  EXPECT_TRUE(key.Empty());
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
