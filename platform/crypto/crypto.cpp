// SHA-1, MD5 and AES through libcrypto; RC4 and the key derivation are ours.
#include "platform/crypto/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace cf {

// ---------------------------------------------------------------------------
// Wiping, comparing and secret blocks

void Wipe(void* data, size_t size) {
  if (data && size) OPENSSL_cleanse(data, size);
}

bool ConstantTimeEqual(const void* a, const void* b, size_t size) {
  return size == 0 || CRYPTO_memcmp(a, b, size) == 0;
}

SecretBytes::SecretBytes(size_t size) {
  if (size == 0) return;
  m_data = new uint8_t[size]();
  m_size = size;
}

SecretBytes::SecretBytes(const void* data, size_t size) : SecretBytes(size) {
  if (size) std::memcpy(m_data, data, size);
}

SecretBytes::~SecretBytes() { Clear(); }

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    Clear();
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
  }
  return *this;
}

void SecretBytes::Assign(const void* data, size_t size) {
  SecretBytes fresh(data, size);
  *this = std::move(fresh);
}

void SecretBytes::Clear() {
  Wipe(m_data, m_size);
  delete[] m_data;
  m_data = nullptr;
  m_size = 0;
}

// ---------------------------------------------------------------------------
// Hashes

namespace {
const EVP_MD* Digest(HashAlgorithm algorithm) {
  return algorithm == HashAlgorithm::Sha1 ? EVP_sha1() : EVP_md5();
}
}  // namespace

size_t HashSize(HashAlgorithm algorithm) { return algorithm == HashAlgorithm::Sha1 ? kSha1Size : kMd5Size; }

Hasher::Hasher(HashAlgorithm algorithm) : m_algorithm(algorithm), m_ctx(EVP_MD_CTX_new()) {
  m_ok = m_ctx && EVP_DigestInit_ex(m_ctx, Digest(m_algorithm), nullptr) == 1;
}

Hasher::~Hasher() { EVP_MD_CTX_free(m_ctx); }  // frees and cleanses the state

Hasher& Hasher::Update(const void* data, size_t size) {
  if (m_ok && size) m_ok = EVP_DigestUpdate(m_ctx, data, size) == 1;
  return *this;
}

bool Hasher::Final(uint8_t* out) {
  if (!m_ok || !out) return false;
  unsigned int length = 0;
  m_ok = EVP_DigestFinal_ex(m_ctx, out, &length) == 1 && length == Size();
  const bool done = m_ok;
  if (m_ok) m_ok = EVP_DigestInit_ex(m_ctx, Digest(m_algorithm), nullptr) == 1;
  return done;
}

bool Hash(HashAlgorithm algorithm, const void* data, size_t size, uint8_t* out) {
  Hasher hasher(algorithm);
  return hasher.Update(data, size).Final(out);
}

// ---------------------------------------------------------------------------
// AES

bool AesEcbDecrypt(const uint8_t* key, size_t keySize, uint8_t* data, size_t size) {
  const EVP_CIPHER* cipher = keySize == 16   ? EVP_aes_128_ecb()
                             : keySize == 24 ? EVP_aes_192_ecb()
                             : keySize == 32 ? EVP_aes_256_ecb()
                                             : nullptr;
  if (!cipher || !key || size % 16 != 0 || (size && !data)) return false;
  if (size == 0) return true;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return false;
  bool ok = EVP_DecryptInit_ex(ctx, cipher, nullptr, key, nullptr) == 1 && EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
  // EVP_DecryptUpdate takes an int count: go in chunks, in place.
  constexpr size_t kChunk = size_t{1} << 20;
  for (size_t done = 0; ok && done < size;) {
    const size_t n = std::min(kChunk, size - done);
    int outLength = 0;
    ok = EVP_DecryptUpdate(ctx, data + done, &outLength, data + done, static_cast<int>(n)) == 1 &&
         static_cast<size_t>(outLength) == n;
    done += n;
  }
  EVP_CIPHER_CTX_free(ctx);  // cleanses the key schedule
  return ok;
}

// ---------------------------------------------------------------------------
// RC4

Rc4::Rc4(const uint8_t* key, size_t keySize) {
  if (!key || keySize == 0 || keySize > 256) return;
  for (int i = 0; i < 256; ++i) m_state[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + m_state[i] + key[i % keySize]);
    std::swap(m_state[i], m_state[j]);
  }
  m_ok = true;
}

Rc4::~Rc4() {
  Wipe(m_state, sizeof m_state);
  Wipe(&m_i, 1);
  Wipe(&m_j, 1);
}

bool Rc4::Apply(uint8_t* data, size_t size) {
  if (!m_ok || (size && !data)) return false;
  for (size_t n = 0; n < size; ++n) {
    m_i = static_cast<uint8_t>(m_i + 1);
    m_j = static_cast<uint8_t>(m_j + m_state[m_i]);
    std::swap(m_state[m_i], m_state[m_j]);
    data[n] ^= m_state[static_cast<uint8_t>(m_state[m_i] + m_state[m_j])];
  }
  return true;
}

// ---------------------------------------------------------------------------
// Key derivation

bool DeriveKeyFromHash(CipherAlgorithm cipher, HashAlgorithm hash, const uint8_t* hashValue, size_t hashSize,
                       unsigned keyBits, SecretBytes& key) {
  key.Clear();
  if (!hashValue || hashSize != HashSize(hash)) return false;
  if (cipher == CipherAlgorithm::Rc4) {
    if (keyBits < 40 || keyBits > 128 || keyBits % 8 != 0 || keyBits / 8 > hashSize) return false;
    // A 40-bit key gets the 88 zero bits of salt the base provider adds.
    SecretBytes out(keyBits == 40 ? 16 : keyBits / 8);
    std::memcpy(out.Data(), hashValue, keyBits / 8);
    key = std::move(out);
    return true;
  }
  if (keyBits != 128 && keyBits != 192 && keyBits != 256) return false;
  const size_t keyBytes = keyBits / 8;
  if (keyBytes > 2 * hashSize) return false;
  SecretBytes pad(64);
  SecretBytes both(2 * hashSize);
  const uint8_t fills[2] = {0x36, 0x5C};
  for (int half = 0; half < 2; ++half) {
    std::memset(pad.Data(), fills[half], 64);
    for (size_t i = 0; i < hashSize; ++i) pad.Data()[i] ^= hashValue[i];
    if (!Hash(hash, pad.Data(), 64, both.Data() + half * hashSize)) return false;
  }
  key.Assign(both.Data(), keyBytes);
  return true;
}

}  // namespace cf
