// Hashes and ciphers of the package decryption: SHA-1, MD5, AES-ECB
// decryption, RC4 and the CryptoAPI-style derivation of a key from a hash.
// Nothing here keeps state between calls; secrets live in SecretBytes, which
// wipes itself.
#pragma once

#include <cstddef>
#include <cstdint>

struct evp_md_ctx_st;

namespace cf {

// Overwrites memory so that the compiler cannot drop the write (OPENSSL_cleanse).
void Wipe(void* data, size_t size);

// Compares two blocks of secrets (verifiers, hashes) in a time that does not
// depend on where they differ. True when the `size` bytes are equal.
bool ConstantTimeEqual(const void* a, const void* b, size_t size);

// A fixed-size block for passwords, hashes, keys and plaintext: zero-filled
// when made, wiped when replaced, cleared or destroyed.
class SecretBytes {
 public:
  SecretBytes() = default;
  // Throws std::bad_alloc like any container.
  explicit SecretBytes(size_t size);
  SecretBytes(const void* data, size_t size);
  ~SecretBytes();
  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  // Replaces the contents (the old ones are wiped first).
  void Assign(const void* data, size_t size);
  // Wipes and frees the contents.
  void Clear();
  uint8_t* Data() { return m_data; }
  const uint8_t* Data() const { return m_data; }
  size_t Size() const { return m_size; }
  bool Empty() const { return m_size == 0; }

 private:
  uint8_t* m_data = nullptr;
  size_t m_size = 0;
};

enum class HashAlgorithm { Sha1, Md5 };

constexpr size_t kSha1Size = 20;
constexpr size_t kMd5Size = 16;
constexpr size_t kMaxHashSize = 20;

// The output size of a hash algorithm: 20 for SHA-1, 16 for MD5.
size_t HashSize(HashAlgorithm algorithm);

// A hash computed over several pieces. The context is wiped when freed.
class Hasher {
 public:
  explicit Hasher(HashAlgorithm algorithm);
  ~Hasher();
  Hasher(const Hasher&) = delete;
  Hasher& operator=(const Hasher&) = delete;

  // False when libcrypto could not set the hash up (every later call fails).
  bool Ok() const { return m_ok; }
  size_t Size() const { return HashSize(m_algorithm); }
  // Adds bytes to the hash.
  Hasher& Update(const void* data, size_t size);
  // Writes Size() bytes to `out` and starts a new hash of the same kind.
  bool Final(uint8_t* out);

 private:
  HashAlgorithm m_algorithm;
  evp_md_ctx_st* m_ctx = nullptr;
  bool m_ok = false;
};

// One-shot hash of a block into `out` (HashSize bytes).
bool Hash(HashAlgorithm algorithm, const void* data, size_t size, uint8_t* out);

// AES in ECB mode, decrypting `size` bytes in place. The key is 16, 24 or
// 32 bytes; the size must be a multiple of 16. False on any other input.
bool AesEcbDecrypt(const uint8_t* key, size_t keySize, uint8_t* data, size_t size);

// The RC4 key stream, kept here because libcrypto offers RC4 only through
// its legacy provider. Applying it encrypts and decrypts alike; consecutive
// calls continue the same stream.
class Rc4 {
 public:
  // The key is 1 to 256 bytes; any other size gives a cipher that fails.
  Rc4(const uint8_t* key, size_t keySize);
  ~Rc4();
  Rc4(const Rc4&) = delete;
  Rc4& operator=(const Rc4&) = delete;

  bool Ok() const { return m_ok; }
  // XORs the next `size` bytes of the key stream into `data`.
  bool Apply(uint8_t* data, size_t size);

 private:
  uint8_t m_state[256];
  uint8_t m_i = 0;
  uint8_t m_j = 0;
  bool m_ok = false;
};

enum class CipherAlgorithm { Rc4, Aes };

// Makes a cipher key of `keyBits` from a hash value the way CryptDeriveKey
// does for these ciphers. RC4 (40 to 128 bits in steps of 8) takes the first
// bytes of the hash, a 40-bit key being padded with 11 zero bytes to 128
// bits; AES (128, 192 or 256 bits) takes the first bytes of
// H(hash ^ 0x36...) || H(hash ^ 0x5C...) over 64-byte blocks. False for a key
// size the cipher does not have or that the hash is too short for.
bool DeriveKeyFromHash(CipherAlgorithm cipher, HashAlgorithm hash, const uint8_t* hashValue,
                       size_t hashSize, unsigned keyBits, SecretBytes& key);

}  // namespace cf
