// Password check and decryption of encrypted packages, all in memory: the
// EncryptionInfo is parsed with every size checked against the data, keys
// are made as CryptoAPI would make them, and every secret is wiped.
#include "foundation/encrypted_package.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/win/text.h"

using cf::CipherAlgorithm;
using cf::HashAlgorithm;

namespace {

// ---------------------------------------------------------------------------
// EncryptionInfo constants

constexpr uint32_t kAlgRc4 = 0x6801;
constexpr uint32_t kAlgAes128 = 0x660E;
constexpr uint32_t kAlgAes192 = 0x660F;
constexpr uint32_t kAlgAes256 = 0x6610;
constexpr uint32_t kAlgSha1 = 0x8004;
constexpr uint32_t kAlgMd5 = 0x8003;

// The parser requires the first flag, refuses the second, and checks that the third agrees with
// the algorithm id.
constexpr uint32_t kFlagCryptoApi = 0x04;
constexpr uint32_t kFlagExternal = 0x10;
constexpr uint32_t kFlagAes = 0x20;

constexpr size_t kLegacyInfoSize = 52;      // version 1: salt, verifier and its hash
constexpr uint32_t kMinHeaderSize = 32;     // eight 32-bit fields before the provider name
constexpr size_t kSaltSize = 16;
constexpr size_t kVerifierSize = 16;
constexpr size_t kAesVerifierHashSize = 32;  // the 20-byte hash padded to two AES blocks
constexpr int kAesIterations = 50000;

// These readers assemble little-endian values byte by byte, so neither alignment nor the host's
// byte order matters. They check no bounds; the caller must have done so.
uint16_t U16At(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32At(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t U64At(const uint8_t* p) { return uint64_t(U32At(p)) | (uint64_t(U32At(p + 4)) << 32); }
// Writes the low byte first: 1 becomes 01 00 00 00. The round counter and the block number are
// hashed in this form.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The result 0 doubles as "not an AES algorithm", which the parser uses to choose its branch.
unsigned AesKeyBits(uint32_t algId) {
  switch (algId) {
    case kAlgAes128:
      return 128;
    case kAlgAes192:
      return 192;
    case kAlgAes256:
      return 256;
    default:
      return 0;
  }
}

// Wipes a string's bytes (including any tail past its size) and empties it.
void WipeString(std::string& s) {
  s.resize(s.capacity());  // never reallocates; brings the tail inside the string
  cf::Wipe(s.data(), s.size());
  s.clear();
}

}  // namespace

// ---------------------------------------------------------------------------
// CEazyOleIO

bool CEazyOleIO::Open(const std::string& path) {
  return m_file.Open(path) == cf::CompoundFile::OpenResult::Ok;
}

bool CEazyOleIO::OpenStream(std::string_view name) { return m_file.OpenStream(name); }

// ---------------------------------------------------------------------------
// CQorCrypt

bool CQorCrypt::SetPassword(std::u16string_view password) {
  // The old password goes before the length test, so a refused one leaves none set. The new one is
  // stored as UTF-16 little-endian without a terminator, the form that is hashed: "A" becomes 41
  // 00. Parsed parameters stay, and VerifyPassword must run again before the new password has any
  // effect on the keys.
  m_password.Clear();
  m_hasPassword = false;
  if (password.size() > kMaxPasswordLength) return false;
  cf::SecretBytes bytes(password.size() * 2);
  for (size_t i = 0; i < password.size(); ++i) {
    bytes.Data()[2 * i] = static_cast<uint8_t>(password[i] & 0xFF);
    bytes.Data()[2 * i + 1] = static_cast<uint8_t>(password[i] >> 8);
  }
  m_password = std::move(bytes);
  m_hasPassword = true;
  return true;
}

// Returns to the unparsed state but keeps the password, so a password set before parsing survives
// ParseEncryptionInfo. Reset drops both.
void CQorCrypt::ClearParameters() {
  m_kind = 0;
  m_versionMajor = m_versionMinor = 0;
  m_flags = m_headerSize = m_headerFlags = 0;
  m_algId = m_algIdHash = m_keyBits = m_providerType = 0;
  m_saltSize = m_verifierHashSize = 0;
  cf::Wipe(m_salt, sizeof m_salt);
  cf::Wipe(m_encryptedVerifier, sizeof m_encryptedVerifier);
  cf::Wipe(m_encryptedVerifierHash, sizeof m_encryptedVerifierHash);
  m_encryptedVerifierHashSize = 0;
  m_providerName.clear();
  m_cipher = CipherAlgorithm::Aes;
  m_hash = HashAlgorithm::Sha1;
  m_iterated = false;
  m_baseHash.Clear();
  m_key.Clear();
  m_rc4.reset();
  m_state = kStateNone;
}

void CQorCrypt::Reset() {
  ClearParameters();
  m_password.Clear();
  m_hasPassword = false;
}

// RC4 works byte by byte, so its block of 1 makes rounding up to whole blocks change nothing. The
// 0 before parsing must not be used as a divisor.
size_t CQorCrypt::BlockSize() const {
  if (m_state == kStateNone) return 0;
  return m_cipher == CipherAlgorithm::Aes ? 16 : 1;
}

DecryptResult CQorCrypt::ParseEncryptionInfo(int kind, const uint8_t* bytes, size_t size) {
  // Everything is cleared first and m_state is set only at the very end, so any early return below
  // leaves the object in kStateNone, where the later steps refuse to run.
  ClearParameters();
  if (kind != kEncryptionInfoStream || !bytes) return DecryptResult::DamagedFile;
  if (size < 4 || size > kMaxEncryptionInfoSize) return DecryptResult::DamagedFile;
  const uint16_t major = U16At(bytes);
  const uint16_t minor = U16At(bytes + 2);

  if (major == 1) {
    // The oldest RC4 form: fixed sizes, MD5, a 128-bit key.
    if (size != kLegacyInfoSize) return DecryptResult::DamagedFile;
    // The fixed layout is 4 bytes of version, then 16 each of salt, verifier and hash: 4 + 16 + 16
    // + 16 = 52, the size tested above.
    std::memcpy(m_salt, bytes + 4, kSaltSize);
    std::memcpy(m_encryptedVerifier, bytes + 20, kVerifierSize);
    std::memcpy(m_encryptedVerifierHash, bytes + 36, cf::kMd5Size);
    m_encryptedVerifierHashSize = cf::kMd5Size;
    m_algId = kAlgRc4;
    m_algIdHash = kAlgMd5;
    m_keyBits = 128;
    m_providerType = 1;
    m_saltSize = kSaltSize;
    m_verifierHashSize = cf::kMd5Size;
    m_cipher = CipherAlgorithm::Rc4;
    m_hash = HashAlgorithm::Md5;
  } else {
    // Binary headers are versions 2, 3 and 4 with minor version 2; 3.3 and
    // 4.3 (Extensible) and 4.4 (Agile, an XML description) are not binary.
    if (major < 2 || major > 4 || minor != 2) return DecryptResult::UnsupportedEncryption;
    // Version, flags and header size take 4 bytes each. This test also keeps `size - 12` below
    // from wrapping.
    if (size < 12) return DecryptResult::DamagedFile;
    const uint32_t flags = U32At(bytes + 4);
    const uint32_t headerSize = U32At(bytes + 8);
    // Comparing with the bytes left, instead of adding 12 to headerSize, cannot overflow. An info
    // of 100 bytes allows a header of 32 to 88.
    if (headerSize < kMinHeaderSize || headerSize > size - 12) return DecryptResult::DamagedFile;
    const uint8_t* header = bytes + 12;
    const uint32_t headerFlags = U32At(header);
    // The flags occur both before and inside the header; the external flag in either one is enough
    // to refuse.
    if ((flags | headerFlags) & kFlagExternal) return DecryptResult::UnsupportedEncryption;
    if (!(flags & kFlagCryptoApi)) return DecryptResult::UnsupportedEncryption;
    const uint32_t algId = U32At(header + 8);
    const uint32_t algIdHash = U32At(header + 12);
    const uint32_t keyBits = U32At(header + 16);
    const bool aesFlag = (flags & kFlagAes) != 0;

    // The cipher follows the algorithm and the AES flag, never the version.
    if (algId == kAlgRc4) {
      if (aesFlag) return DecryptResult::DamagedFile;
      if (keyBits < 40 || keyBits > 128 || keyBits % 8 != 0) return DecryptResult::DamagedFile;
      m_cipher = CipherAlgorithm::Rc4;
    } else if (AesKeyBits(algId) != 0) {
      if (!aesFlag) return DecryptResult::DamagedFile;
      if (keyBits != AesKeyBits(algId)) return DecryptResult::DamagedFile;
      m_cipher = CipherAlgorithm::Aes;
      m_iterated = true;
    } else {
      return DecryptResult::UnsupportedEncryption;
    }
    if (algIdHash != kAlgSha1) return DecryptResult::UnsupportedEncryption;
    m_hash = HashAlgorithm::Sha1;

    // The provider name: UTF-16, ended by a NUL inside the header.
    std::u16string name;
    // Both bytes of a character must lie inside the header, so an odd last byte is ignored and a
    // name without a NUL ends with the header.
    for (size_t at = kMinHeaderSize; at + 1 < headerSize; at += 2) {
      const char16_t c = U16At(header + at);
      if (c == 0) break;
      name.push_back(c);
    }
    // A name of 256 or more units is left out and does not fail the parse; m_providerName then
    // stays empty.
    if (name.size() < 256) m_providerName = cf::Utf16ToUtf8(name);

    // The verifier follows the header; each field must lie inside the info.
    size_t at = 12 + size_t{headerSize};
    const size_t hashBytes = m_cipher == CipherAlgorithm::Aes ? kAesVerifierHashSize : cf::kSha1Size;
    if (size - at < 4 + kSaltSize + kVerifierSize + 4 + hashBytes) return DecryptResult::DamagedFile;
    if (U32At(bytes + at) != kSaltSize) return DecryptResult::DamagedFile;
    at += 4;
    std::memcpy(m_salt, bytes + at, kSaltSize);
    at += kSaltSize;
    std::memcpy(m_encryptedVerifier, bytes + at, kVerifierSize);
    at += kVerifierSize;
    // The stored size is that of the plain SHA-1 hash, 20, for AES as well, although 32 encrypted
    // bytes follow there.
    if (U32At(bytes + at) != cf::kSha1Size) return DecryptResult::DamagedFile;
    at += 4;
    std::memcpy(m_encryptedVerifierHash, bytes + at, hashBytes);
    m_encryptedVerifierHashSize = hashBytes;

    m_flags = flags;
    m_headerSize = headerSize;
    m_headerFlags = headerFlags;
    m_algId = algId;
    m_algIdHash = algIdHash;
    m_keyBits = keyBits;
    m_providerType = U32At(header + 20);
    m_saltSize = kSaltSize;
    m_verifierHashSize = cf::kSha1Size;
  }
  m_kind = kind;
  m_versionMajor = major;
  m_versionMinor = minor;
  m_state = kStateParsed;
  return DecryptResult::Ok;
}

// Turns password and salt into m_baseHash, the slow part that is done once per password;
// DeriveBlockKey then mixes in a block number cheaply. The same hasher serves several hashes in
// turn, which counts on Final leaving it ready for new input.
bool CQorCrypt::DeriveBaseHash() {
  const size_t hashSize = cf::HashSize(m_hash);
  cf::SecretBytes h(hashSize);
  cf::Hasher hasher(m_hash);
  if (m_versionMajor == 1) {
    // MD5 of the password, cut to 5 bytes; then MD5 of 16 times (those 5
    // bytes and the salt), cut to 5 bytes again.
    if (!hasher.Update(m_password.Data(), m_password.Size()).Final(h.Data())) return false;
    // 16 times 21 bytes, 336 in all.
    cf::SecretBytes block(16 * (5 + kSaltSize));
    for (size_t i = 0; i < 16; ++i) {
      std::memcpy(block.Data() + i * (5 + kSaltSize), h.Data(), 5);
      std::memcpy(block.Data() + i * (5 + kSaltSize) + 5, m_salt, kSaltSize);
    }
    if (!hasher.Update(block.Data(), block.Size()).Final(h.Data())) return false;
    // Only these 5 bytes go on. DeriveBlockKey hashes them with the block number, and the key of
    // m_keyBits comes from that hash.
    m_baseHash.Assign(h.Data(), 5);
    return true;
  }
  // H = hash(salt + password); AES adds 50000 rounds of H = hash(i + H).
  if (!hasher.Update(m_salt, kSaltSize).Update(m_password.Data(), m_password.Size()).Final(h.Data()))
    return false;
  if (m_iterated) {
    uint8_t counter[4];
    for (int i = 0; i < kAesIterations; ++i) {
      PutU32(counter, static_cast<uint32_t>(i));
      // h is both input and output: Update has consumed the old value before Final writes the new
      // one. The counter runs from 0 to 49999 and comes before the hash; changing either would
      // give a different key.
      if (!hasher.Update(counter, 4).Update(h.Data(), hashSize).Final(h.Data())) return false;
    }
  }
  m_baseHash = std::move(h);
  return true;
}

// Proves the password by decrypting the stored verifier and its hash with the block 0 key, then
// hashing the verifier and comparing. ParseEncryptionInfo and SetPassword must have succeeded
// before.
DecryptResult CQorCrypt::VerifyPassword() {
  if (m_state < kStateParsed) return DecryptResult::DamagedFile;
  if (!m_hasPassword) return DecryptResult::WrongPassword;
  if (!DeriveBaseHash()) return DecryptResult::OutOfMemory;
  // The state is raised now because DeriveBlockKey and Decrypt refuse to work below
  // kStateBaseHash.
  m_state = kStateBaseHash;
  if (!DeriveBlockKey(0)) return DecryptResult::DamagedFile;

  // Decryption works in place, so it runs on copies. The encrypted originals stay intact and
  // another password can be tried without parsing again.
  cf::SecretBytes verifier(m_encryptedVerifier, kVerifierSize);
  cf::SecretBytes verifierHash(m_encryptedVerifierHash, m_encryptedVerifierHashSize);
  // With RC4 the hash continues the key stream of the verifier.
  if (!Decrypt(verifier.Data(), verifier.Size()) || !Decrypt(verifierHash.Data(), verifierHash.Size()))
    return DecryptResult::DamagedFile;
  uint8_t expected[cf::kMaxHashSize];
  if (!cf::Hash(m_hash, verifier.Data(), verifier.Size(), expected)) return DecryptResult::OutOfMemory;
  // For AES, 32 bytes were decrypted but only the first 20 are the hash; the other 12 are padding
  // and are not compared. The constant-time comparison does not reveal how many leading bytes
  // agree.
  const bool match = m_verifierHashSize == cf::HashSize(m_hash) &&
                     cf::ConstantTimeEqual(expected, verifierHash.Data(), m_verifierHashSize);
  cf::Wipe(expected, sizeof expected);
  if (!match) {
    // The state stays at kStateBaseHash, so it is the empty key that makes Decrypt fail after a
    // wrong password.
    m_key.Clear();
    m_rc4.reset();
    return DecryptResult::WrongPassword;
  }
  m_state = kStateVerified;
  return DecryptResult::Ok;
}

// Makes the key for one block number from hash(base hash + number) and sets it as the current key.
// For RC4 it also starts a new key stream, so calling it again with the same number rewinds to the
// beginning.
bool CQorCrypt::DeriveBlockKey(uint32_t block) {
  if (m_state < kStateBaseHash || m_baseHash.Empty()) return false;
  uint8_t blockBytes[4];
  PutU32(blockBytes, block);
  cf::SecretBytes blockHash(cf::HashSize(m_hash));
  cf::Hasher hasher(m_hash);
  if (!hasher.Update(m_baseHash.Data(), m_baseHash.Size()).Update(blockBytes, 4).Final(blockHash.Data()))
    return false;
  m_rc4.reset();
  if (!cf::DeriveKeyFromHash(m_cipher, m_hash, blockHash.Data(), blockHash.Size(), m_keyBits, m_key)) return false;
  if (m_cipher == CipherAlgorithm::Rc4) {
    m_rc4 = std::make_unique<cf::Rc4>(m_key.Data(), m_key.Size());
    if (!m_rc4->Ok()) return false;
  }
  return true;
}

// Works in place. RC4 continues its key stream from call to call, so the order and total length of
// earlier calls matter; AES in ECB mode keeps no position between calls.
bool CQorCrypt::Decrypt(uint8_t* bytes, size_t count) {
  if (m_state < kStateBaseHash || m_key.Empty()) return false;
  if (m_cipher == CipherAlgorithm::Aes) return cf::AesEcbDecrypt(m_key.Data(), m_key.Size(), bytes, count);
  return m_rc4 && m_rc4->Apply(bytes, count);
}

// ---------------------------------------------------------------------------
// Opening an encrypted package

bool IsCompoundFile(const std::string& path) { return cf::HasCompoundFileSignature(path); }

namespace {

// Opens the compound file and takes the parameters from its EncryptionInfo.
DecryptResult ReadEncryptionInfo(const std::string& path, CEazyOleIO& ole, CQorCrypt& crypt) {
  if (!ole.Open(path)) return DecryptResult::DamagedFile;
  // A package stream without its EncryptionInfo means a damaged file. With neither stream, the
  // file is simply some other kind of compound file.
  if (!ole.OpenStream("EncryptionInfo")) {
    return ole.OpenStream("EncryptedPackage") ? DecryptResult::DamagedFile : DecryptResult::NotEncryptedPackage;
  }
  const uint64_t infoSize = ole.StreamSize();
  // Tested before the buffer is allocated, so a false stream size cannot ask for a huge one.
  if (infoSize < 4 || infoSize > kMaxEncryptionInfoSize) return DecryptResult::DamagedFile;
  std::vector<uint8_t> info(static_cast<size_t>(infoSize));
  if (!ole.Read(info.data(), info.size())) return DecryptResult::DamagedFile;
  ole.CloseStream();
  return crypt.ParseEncryptionInfo(CQorCrypt::kEncryptionInfoStream, info.data(), info.size());
}

// Reads the parameters, checks the password, then decrypts the package into zipBytes. An exception
// may leave partial data there; DecryptPackage catches it and wipes the string.
DecryptResult DecryptInto(const std::string& path, std::u16string_view password, std::string& zipBytes,
                          uint64_t maxPackageSize) {
  CEazyOleIO ole;
  CQorCrypt crypt;
  DecryptResult result = ReadEncryptionInfo(path, ole, crypt);
  if (result != DecryptResult::Ok) return result;
  // SetPassword refuses only passwords that are too long, which is reported to the caller as a
  // wrong one.
  if (!crypt.SetPassword(password)) return DecryptResult::WrongPassword;
  result = crypt.VerifyPassword();
  if (result != DecryptResult::Ok) return result;
  // Checking the verifier used up the start of the RC4 key stream: 32 bytes for version 1, 36 for
  // the others. The package begins at the start of block 0's stream, so the key is derived anew;
  // with AES this just gives the same key.
  if (!crypt.DeriveBlockKey(0)) return DecryptResult::DamagedFile;

  // The package: its 8-byte plain size, then the cipher text.
  if (!ole.OpenStream("EncryptedPackage")) return DecryptResult::DamagedFile;
  const uint64_t streamBytes = ole.StreamSize();
  uint8_t sizeField[8];
  if (streamBytes < 8 || !ole.Read(sizeField, 8)) return DecryptResult::DamagedFile;
  const uint64_t plainSize = U64At(sizeField);
  const uint64_t dataSize = streamBytes - 8;
  // Not 0 here, because parsing has succeeded, so the divisions below are defined.
  const uint64_t block = crypt.BlockSize();
  if (plainSize == 0) return DecryptResult::DamagedFile;
  if (plainSize > maxPackageSize) return DecryptResult::TooLarge;
  if (plainSize > dataSize || dataSize % block != 0) return DecryptResult::DamagedFile;
  // With AES, 100 plain bytes need (100 + 15) / 16 * 16 = 112. As dataSize is a multiple of 16 and
  // at least 100, it holds those 112. With RC4 the result is 100 itself. Cipher text beyond this
  // is not read.
  const uint64_t cipherSize = (plainSize + block - 1) / block * block;  // <= dataSize
  // Compared in 64 bits before the cast to size_t, which could otherwise cut the value short where
  // size_t is narrower.
  if (cipherSize > zipBytes.max_size() || cipherSize > std::numeric_limits<size_t>::max())
    return DecryptResult::TooLarge;

  zipBytes.resize(static_cast<size_t>(cipherSize));
  auto* data = reinterpret_cast<uint8_t*>(zipBytes.data());
  // Cipher text is read into the result string and decrypted there, so no second buffer with
  // plaintext needs wiping.
  if (!ole.Read(data, zipBytes.size()) || !crypt.Decrypt(data, zipBytes.size())) {
    WipeString(zipBytes);
    return DecryptResult::DamagedFile;
  }
  // The padding is plaintext too: wipe it before cutting it off.
  cf::Wipe(data + plainSize, static_cast<size_t>(cipherSize - plainSize));
  zipBytes.resize(static_cast<size_t>(plainSize));
  return DecryptResult::Ok;
}

}  // namespace

// Wipes whatever the caller's string held before, and on each failure path empties it again, so
// zipBytes holds data only when the result is Ok.
DecryptResult DecryptPackage(const std::string& path, std::u16string_view password, std::string& zipBytes,
                             uint64_t maxPackageSize) {
  WipeString(zipBytes);
  if (!IsCompoundFile(path)) return DecryptResult::NotCompoundFile;
  try {
    const DecryptResult result = DecryptInto(path, password, zipBytes, maxPackageSize);
    if (result != DecryptResult::Ok) WipeString(zipBytes);
    return result;
  } catch (const std::bad_alloc&) {
    WipeString(zipBytes);
    return DecryptResult::OutOfMemory;
  } catch (const std::length_error&) {
    // resize throws this when the string cannot be that long, so it is reported as a size problem,
    // apart from running out of memory.
    WipeString(zipBytes);
    return DecryptResult::TooLarge;
  }
}

// Goes through the same parsing as DecryptPackage but needs no password and decrypts nothing. Ok
// means that the encryption is one this code supports and that both streams exist, not that the
// package is intact.
DecryptResult CheckEncryptedPackage(const std::string& path) {
  if (!IsCompoundFile(path)) return DecryptResult::NotCompoundFile;
  try {
    CEazyOleIO ole;
    CQorCrypt crypt;
    const DecryptResult result = ReadEncryptionInfo(path, ole, crypt);
    if (result != DecryptResult::Ok) return result;
    // The package stream must be there for a password to be worth asking.
    return ole.OpenStream("EncryptedPackage") ? DecryptResult::Ok : DecryptResult::DamagedFile;
  } catch (const std::bad_alloc&) {
    return DecryptResult::OutOfMemory;
  }
}
