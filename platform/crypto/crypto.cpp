// SHA-1, MD5 and AES through libcrypto; RC4 and the key derivation are ours.
#include "platform/crypto/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/win/library.h"

namespace cf {

// ---------------------------------------------------------------------------
// Wiping, comparing and secret blocks

// libcrypto is loaded when a hash or a cipher is first needed: only
// encrypted packages need one, and loading it at start-up would cost every
// process a millisecond or two.
namespace {

// Hashes with SHA-1 or MD5, decrypts AES, runs RC4 and derives cipher keys from a hash. Hashing
// and AES go through a table of libcrypto functions that Crypto() fills on first use; when it
// returns null they report failure, while RC4 works without it. Key material sits in SecretBytes,
// which wipes its block before freeing it. DeriveKeyFromHash produces a key in such a block, in
// the sizes that AesEcbDecrypt or Rc4 accept. Failures come back as false, and a Hasher remembers
// its own until Final.
struct CryptoApi {
  decltype(&EVP_sha1) sha1 = nullptr;
  decltype(&EVP_md5) md5 = nullptr;
  decltype(&EVP_MD_CTX_new) mdCtxNew = nullptr;
  decltype(&EVP_MD_CTX_free) mdCtxFree = nullptr;
  decltype(&EVP_DigestInit_ex) digestInit = nullptr;
  decltype(&EVP_DigestUpdate) digestUpdate = nullptr;
  decltype(&EVP_DigestFinal_ex) digestFinal = nullptr;
  decltype(&EVP_aes_128_ecb) aes128Ecb = nullptr;
  decltype(&EVP_aes_192_ecb) aes192Ecb = nullptr;
  decltype(&EVP_aes_256_ecb) aes256Ecb = nullptr;
  decltype(&EVP_CIPHER_CTX_new) cipherCtxNew = nullptr;
  decltype(&EVP_CIPHER_CTX_free) cipherCtxFree = nullptr;
  decltype(&EVP_CIPHER_CTX_set_padding) setPadding = nullptr;
  decltype(&EVP_DecryptInit_ex) decryptInit = nullptr;
  decltype(&EVP_DecryptUpdate) decryptUpdate = nullptr;

  // The members take their types from the OpenSSL headers through decltype, which does not
  // evaluate its operand and so needs no link to the library. Each name must match the member it
  // is bound to.
  bool Load() {
    // The run-time library of the OpenSSL the build used (libssl3).
    LoadedLibrary library;
    if (!library.Open("libcrypto.so.3")) return false;
    return library.Bind(sha1, "EVP_sha1")
        .Bind(md5, "EVP_md5")
        .Bind(mdCtxNew, "EVP_MD_CTX_new")
        .Bind(mdCtxFree, "EVP_MD_CTX_free")
        .Bind(digestInit, "EVP_DigestInit_ex")
        .Bind(digestUpdate, "EVP_DigestUpdate")
        .Bind(digestFinal, "EVP_DigestFinal_ex")
        .Bind(aes128Ecb, "EVP_aes_128_ecb")
        .Bind(aes192Ecb, "EVP_aes_192_ecb")
        .Bind(aes256Ecb, "EVP_aes_256_ecb")
        .Bind(cipherCtxNew, "EVP_CIPHER_CTX_new")
        .Bind(cipherCtxFree, "EVP_CIPHER_CTX_free")
        .Bind(setPadding, "EVP_CIPHER_CTX_set_padding")
        .Bind(decryptInit, "EVP_DecryptInit_ex")
        .Bind(decryptUpdate, "EVP_DecryptUpdate")
        .Bound();
  }
};

// The loaded functions, or null when libcrypto cannot be loaded: every hash
// and cipher then fails.
const CryptoApi* Crypto() {
  // A function-local static is initialised once, even with several threads calling. A failed load
  // is remembered as null and not tried again.
  static const CryptoApi* api = []() -> const CryptoApi* {
    static CryptoApi loaded;
    return loaded.Load() ? &loaded : nullptr;
  }();
  return api;
}

}  // namespace

void Wipe(void* data, size_t size) {
  if (data && size) explicit_bzero(data, size);  // never optimised away
}

// Differences are gathered with OR, so one unequal bit stays set to the end: 0x12 against 0x13
// leaves 0x01. Two blocks of size 0 are equal. The volatile reads keep the loop from being cut
// short.
bool ConstantTimeEqual(const void* a, const void* b, size_t size) {
  // Every byte is looked at whatever the earlier ones were.
  const auto* x = static_cast<const volatile uint8_t*>(a);
  const auto* y = static_cast<const volatile uint8_t*>(b);
  uint8_t difference = 0;
  for (size_t i = 0; i < size; ++i) difference |= static_cast<uint8_t>(x[i] ^ y[i]);
  return difference == 0;
}

// The block starts zeroed, which DeriveKeyFromHash relies on for the tail of a 40-bit key. Size 0
// allocates nothing.
SecretBytes::SecretBytes(size_t size) {
  if (size == 0) return;
  m_data = new uint8_t[size]();
  m_size = size;
}

SecretBytes::SecretBytes(const void* data, size_t size) : SecretBytes(size) {
  if (size) std::memcpy(m_data, data, size);
}

SecretBytes::~SecretBytes() { Clear(); }

// The source is left empty, so just one object wipes and frees the block.
SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    // The old secret is wiped before its pointer is overwritten.
    Clear();
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
  }
  return *this;
}

void SecretBytes::Assign(const void* data, size_t size) {
  // The copy is complete before the old block goes, so data may point into this object's own
  // bytes.
  SecretBytes fresh(data, size);
  *this = std::move(fresh);
}

void SecretBytes::Clear() {
  // Must come before delete[], after which the bytes may no longer be touched. Resetting both
  // members makes a second Clear harmless.
  Wipe(m_data, m_size);
  delete[] m_data;
  m_data = nullptr;
  m_size = 0;
}

// ---------------------------------------------------------------------------
// Hashes

namespace {
const EVP_MD* Digest(const CryptoApi& api, HashAlgorithm algorithm) {
  return algorithm == HashAlgorithm::Sha1 ? api.sha1() : api.md5();
}
}  // namespace

size_t HashSize(HashAlgorithm algorithm) { return algorithm == HashAlgorithm::Sha1 ? kSha1Size : kMd5Size; }

// A constructor has no result to return, so a failed load, allocation or init shows as m_ok being
// false; Update then does nothing and Final returns false.
Hasher::Hasher(HashAlgorithm algorithm) : m_algorithm(algorithm) {
  const CryptoApi* api = Crypto();
  if (api) m_ctx = api->mdCtxNew();
  m_ok = m_ctx && api->digestInit(m_ctx, Digest(*api, m_algorithm), nullptr) == 1;
}

Hasher::~Hasher() {
  if (m_ctx) Crypto()->mdCtxFree(m_ctx);  // frees and cleanses the state
}

Hasher& Hasher::Update(const void* data, size_t size) {
  if (m_ok && size) m_ok = Crypto()->digestUpdate(m_ctx, data, size) == 1;
  return *this;
}

// Writes HashSize bytes to out, which must have room for them, and readies the hasher for a new
// message.
bool Hasher::Final(uint8_t* out) {
  if (!m_ok || !out) return false;
  const CryptoApi* api = Crypto();  // loaded: the context exists
  unsigned int length = 0;
  m_ok = api->digestFinal(m_ctx, out, &length) == 1 && length == Size();
  // Saved before the restart below: the digest in out is good even if the restart fails, and that
  // failure then shows in the next Final.
  const bool done = m_ok;
  if (m_ok) m_ok = api->digestInit(m_ctx, Digest(*api, m_algorithm), nullptr) == 1;
  return done;
}

bool Hash(HashAlgorithm algorithm, const void* data, size_t size, uint8_t* out) {
  Hasher hasher(algorithm);
  return hasher.Update(data, size).Final(out);
}

// ---------------------------------------------------------------------------
// AES

bool AesEcbDecrypt(const uint8_t* key, size_t keySize, uint8_t* data, size_t size) {
  const CryptoApi* api = Crypto();
  if (!api) return false;
  const EVP_CIPHER* cipher = keySize == 16   ? api->aes128Ecb()
                             : keySize == 24 ? api->aes192Ecb()
                             : keySize == 32 ? api->aes256Ecb()
                                             : nullptr;
  // ECB works on whole 16-byte blocks, so 40 bytes are refused and 48 accepted. The key and its
  // size are checked even when there is no data.
  if (!cipher || !key || size % 16 != 0 || (size && !data)) return false;
  if (size == 0) return true;
  EVP_CIPHER_CTX* ctx = api->cipherCtxNew();
  if (!ctx) return false;
  // With padding on, libcrypto would hold back the last block and the length check in the loop
  // would fail. With it off, each update returns as many bytes as it was given and no final call
  // is needed.
  bool ok = api->decryptInit(ctx, cipher, nullptr, key, nullptr) == 1 && api->setPadding(ctx, 0) == 1;
  // EVP_DecryptUpdate takes an int count: go in chunks, in place.
  constexpr size_t kChunk = size_t{1} << 20;
  for (size_t done = 0; ok && done < size;) {
    // The chunk is a multiple of 16, so no block is split between calls: 2.5 MiB goes as 1, 1 and
    // 0.5 MiB. If a later chunk fails, the earlier ones are already decrypted in place.
    const size_t n = std::min(kChunk, size - done);
    int outLength = 0;
    ok = api->decryptUpdate(ctx, data + done, &outLength, data + done, static_cast<int>(n)) == 1 &&
         static_cast<size_t>(outLength) == n;
    done += n;
  }
  api->cipherCtxFree(ctx);  // cleanses the key schedule
  return ok;
}

// ---------------------------------------------------------------------------
// RC4

Rc4::Rc4(const uint8_t* key, size_t keySize) {
  // A refused key leaves the object unusable, and Apply then returns false without touching the
  // data.
  if (!key || keySize == 0 || keySize > 256) return;
  for (int i = 0; i < 256; ++i) m_state[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    // The cast wraps j modulo 256, which keeps it a valid index. A key shorter than 256 bytes is
    // repeated: with 5 bytes, step 7 uses key[2].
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

// XORs the key stream into data, so the same operation encrypts and decrypts. The position carries
// over between calls: 10 bytes and then 6 give the same result as 16 at once, and going back to
// the start takes a new Rc4.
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
  // Done first so that a failed call leaves no earlier key behind. hashValue must therefore not
  // point into key.
  key.Clear();
  if (!hashValue || hashSize != HashSize(hash)) return false;
  if (cipher == CipherAlgorithm::Rc4) {
    // The key is cut straight from the hash, so it cannot be longer than the hash.
    if (keyBits < 40 || keyBits > 128 || keyBits % 8 != 0 || keyBits / 8 > hashSize) return false;
    // A 40-bit key gets the 88 zero bits of salt the base provider adds.
    SecretBytes out(keyBits == 40 ? 16 : keyBits / 8);
    // For 40 bits, 5 bytes are copied and the other 11 of the 16 stay zero; other sizes fill the
    // block exactly.
    std::memcpy(out.Data(), hashValue, keyBits / 8);
    key = std::move(out);
    return true;
  }
  if (keyBits != 128 && keyBits != 192 && keyBits != 256) return false;
  const size_t keyBytes = keyBits / 8;
  if (keyBytes > 2 * hashSize) return false;
  // The hash and everything made from it stay in SecretBytes, so each return below wipes them.
  SecretBytes pad(64);
  SecretBytes both(2 * hashSize);
  const uint8_t fills[2] = {0x36, 0x5C};
  for (int half = 0; half < 2; ++half) {
    std::memset(pad.Data(), fills[half], 64);
    // The hash covers just the start of the 64-byte block: with SHA-1, bytes 0 to 19 are XORed and
    // 20 to 63 keep the fill value.
    for (size_t i = 0; i < hashSize; ++i) pad.Data()[i] ^= hashValue[i];
    if (!Hash(hash, pad.Data(), 64, both.Data() + half * hashSize)) return false;
  }
  // The two digests stand end to end and the key is their first keyBytes. With SHA-1, a 128-bit
  // key comes wholly from the first digest, while a 256-bit key takes its 20 bytes and 12 from the
  // second.
  key.Assign(both.Data(), keyBytes);
  return true;
}

}  // namespace cf
