// Reading password-protected packages: an OLE compound file whose
// "EncryptionInfo" stream describes the encryption (Standard Encryption with
// AES, or its RC4 forms) and whose "EncryptedPackage" stream holds the zip
// package, decrypted wholly in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/crypto/crypto.h"
#include "platform/storage/compound_file.h"

enum class DecryptResult {
  Ok,
  NotCompoundFile,        // unreadable, or not a compound file at all
  NotEncryptedPackage,    // a compound file holding neither stream (a binary workbook, say)
  DamagedFile,            // a compound file with one of the streams missing or malformed
  UnsupportedEncryption,  // Agile, Extensible, external (fExternal), other algorithms
  WrongPassword,          // also a password of more than 255 characters
  TooLarge,               // the package is larger than the limit given
  OutOfMemory,
};

// The default limit on the size of a decrypted package.
constexpr uint64_t kDefaultMaxPackageSize = uint64_t{1} << 30;
// An EncryptionInfo stream larger than this is refused as damaged.
constexpr size_t kMaxEncryptionInfoSize = 64 * 1024;
// The longest password (in UTF-16 code units) that is accepted.
constexpr size_t kMaxPasswordLength = 255;

// True when the file can be read and begins with D0 CF 11 E0 A1 B1 1A E1.
bool IsCompoundFile(const std::string& path);

// Decrypts the package of the encrypted workbook at `path` (UTF-8) with the
// password into `zipBytes`, which is replaced: on Ok it holds exactly the
// package's bytes (its declared size, without the cipher padding); on any
// other result it is empty. The file is only read. Every copy of the
// password, the hashes, keys, verifier and plaintext made here is wiped; the
// plaintext handed out in `zipBytes` belongs to the caller, who must wipe it
// (cf::Wipe) before letting it go.
DecryptResult DecryptPackage(const std::string& path, std::u16string_view password, std::string& zipBytes,
                             uint64_t maxPackageSize = kDefaultMaxPackageSize);

// Reads what the encrypted workbook at `path` says of its encryption, without
// a password: Ok when DecryptPackage could open it with the right one, else
// what it would refuse the file for before any password is tried.
DecryptResult CheckEncryptedPackage(const std::string& path);

// Reads streams of a compound file, read-only.
class CEazyOleIO {
 public:
  CEazyOleIO() = default;
  ~CEazyOleIO() = default;
  CEazyOleIO(const CEazyOleIO&) = delete;
  CEazyOleIO& operator=(const CEazyOleIO&) = delete;

  // Opens the file (closing one open before); true when it is a compound file.
  bool Open(const std::string& path);
  // Opens a stream of the root storage (closing the one open before).
  bool OpenStream(std::string_view name);
  // Size of the open stream in bytes.
  uint64_t StreamSize() const { return m_file.StreamSize(); }
  // Reads exactly `count` bytes; false on a short read.
  bool Read(void* buffer, size_t count) { return m_file.Read(buffer, count); }
  // False when no stream (no file) was open.
  bool CloseStream() { return m_file.CloseStream(); }
  bool Close() { return m_file.Close(); }

 private:
  cf::CompoundFile m_file;
};

// The encryption parameters of one package, its password and the keys made
// from them. Every secret is wiped by Reset and by the destructor.
class CQorCrypt {
 public:
  // The kind of source ParseEncryptionInfo reads: the EncryptionInfo stream of a package.
  static constexpr int kEncryptionInfoStream = 3;
  // States: nothing, parameters read, base hash derived, password verified.
  enum : int { kStateNone = 0, kStateParsed = 1, kStateBaseHash = 2, kStateVerified = 3 };

  CQorCrypt() = default;
  ~CQorCrypt() { Reset(); }
  CQorCrypt(const CQorCrypt&) = delete;
  CQorCrypt& operator=(const CQorCrypt&) = delete;

  // Stores the password; false for one longer than 255 characters. An empty
  // password is a password like any other (it can be set when encrypting).
  bool SetPassword(std::u16string_view password);
  // Takes the parameters from an EncryptionInfo stream (state 1 on Ok).
  // DamagedFile for a malformed or inconsistent info, UnsupportedEncryption
  // for a version or algorithm this reader does not take.
  DecryptResult ParseEncryptionInfo(int kind, const uint8_t* bytes, size_t size);
  // Derives the base hash from the password and checks it against the
  // verifier (state 3 on Ok); WrongPassword when it does not match.
  DecryptResult VerifyPassword();
  // Makes the key of a block number (the RC4 stream restarts).
  bool DeriveBlockKey(uint32_t block);
  // Decrypts in place with the current key; AES needs a multiple of 16
  // bytes, RC4 continues its key stream.
  bool Decrypt(uint8_t* bytes, size_t count);
  // Wipes every secret and parameter (state 0).
  void Reset();

  int State() const { return m_state; }
  // The cipher's block size: 16 for AES, 1 for RC4 (0 before parameters were read).
  size_t BlockSize() const;

 private:
  void ClearParameters();
  bool DeriveBaseHash();

  // Parameters from the EncryptionInfo.
  int m_kind = 0;
  uint16_t m_versionMajor = 0;
  uint16_t m_versionMinor = 0;
  uint32_t m_flags = 0;
  uint32_t m_headerSize = 0;
  uint32_t m_headerFlags = 0;
  uint32_t m_algId = 0;
  uint32_t m_algIdHash = 0;
  uint32_t m_keyBits = 0;
  uint32_t m_providerType = 0;
  uint32_t m_saltSize = 0;
  uint32_t m_verifierHashSize = 0;
  uint8_t m_salt[16] = {};
  uint8_t m_encryptedVerifier[16] = {};
  uint8_t m_encryptedVerifierHash[32] = {};
  size_t m_encryptedVerifierHashSize = 0;
  std::string m_providerName;
  cf::CipherAlgorithm m_cipher = cf::CipherAlgorithm::Aes;
  cf::HashAlgorithm m_hash = cf::HashAlgorithm::Sha1;
  bool m_iterated = false;  // 50000 rounds of the base hash (AES only)

  // Secrets.
  cf::SecretBytes m_password;  // UTF-16LE
  bool m_hasPassword = false;
  int m_state = kStateNone;
  cf::SecretBytes m_baseHash;
  cf::SecretBytes m_key;
  std::unique_ptr<cf::Rc4> m_rc4;
};
