/*
 * Encrypts and decrypts byte strings under a key derived from a passphrase and a salt. A letter
 * selects a table row with sizes and cipher factories; both directions then join passphrase and
 * salt, hash them once for the key check and mash the same bytes into key and IV. Encrypt returns
 * the salt followed by the ciphertext. Decrypt reads the salt back from the front, derives the
 * same values and accepts the result if its first block equals the key check.
 */
#include "scrambler/ScrambleCipher.h"

#include <cryptopp/3way.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/cast.h>
#include <cryptopp/des.h>
#include <cryptopp/filters.h>
#include <cryptopp/gost.h>
#include <cryptopp/misc.h>
#include <cryptopp/modes.h>
#include <cryptopp/rc5.h>
#include <cryptopp/rijndael.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>
#include <cryptopp/tea.h>

#include <memory>

namespace {

using CryptoPP::BlockCipher;

// One row of the letter table. The factories return ciphers without a key, so rows can share a
// cipher and differ in key length alone, as the Blowfish rows do.
struct LetterEntry {
  const char* name;
  size_t keyLength;
  size_t blockLength;
  std::unique_ptr<BlockCipher> (*makeEncryptor)();
  std::unique_ptr<BlockCipher> (*makeDecryptor)();
};

// Crypto++ has separate types for the two directions of a cipher, so a row needs a factory for
// each.
template <class C>
std::unique_ptr<BlockCipher> MakeEnc() {
  return std::make_unique<typename C::Encryption>();
}
template <class C>
std::unique_ptr<BlockCipher> MakeDec() {
  return std::make_unique<typename C::Decryption>();
}
#define ZLM_CIPHER(C) &MakeEnc<CryptoPP::C>, &MakeDec<CryptoPP::C>

// Letter 'A' + index. Fixed for ever: every stored and transmitted password depends on it.
const LetterEntry kLetters[ScrambleCipher::kLetterCount] = {
    {"DES", 8, 8, ZLM_CIPHER(DES)},              // A
    {"DES-EDE2", 16, 8, ZLM_CIPHER(DES_EDE2)},   // B
    {"DES-EDE3", 24, 8, ZLM_CIPHER(DES_EDE3)},   // C
    {"Blowfish", 8, 8, ZLM_CIPHER(Blowfish)},    // D
    {"Blowfish", 16, 8, ZLM_CIPHER(Blowfish)},   // E
    {"Blowfish", 32, 8, ZLM_CIPHER(Blowfish)},   // F
    {"CAST-128", 12, 8, ZLM_CIPHER(CAST128)},    // G
    {"CAST-128", 16, 8, ZLM_CIPHER(CAST128)},    // H
    {"CAST-256", 24, 16, ZLM_CIPHER(CAST256)},   // I
    {"CAST-256", 32, 16, ZLM_CIPHER(CAST256)},   // J
    {"Rijndael", 16, 16, ZLM_CIPHER(Rijndael)},  // K
    {"Rijndael", 24, 16, ZLM_CIPHER(Rijndael)},  // L
    {"Rijndael", 32, 16, ZLM_CIPHER(Rijndael)},  // M
    {"TEA", 16, 8, ZLM_CIPHER(TEA)},             // N
    {"RC5", 16, 8, ZLM_CIPHER(RC5)},             // O
    {"RC5", 32, 8, ZLM_CIPHER(RC5)},             // P
    {"GOST", 32, 8, ZLM_CIPHER(GOST)},           // Q
    {"3-Way", 12, 12, ZLM_CIPHER(ThreeWay)},     // R
};
#undef ZLM_CIPHER

// The range test guards the subscript: 'A' gives index 0 and 'R' gives 17. Other characters give
// null, which callers test before using the row.
const LetterEntry* Entry(char letter) {
  return ScrambleCipher::IsLetter(letter) ? &kLetters[letter - ScrambleCipher::kFirstLetter]
                                          : nullptr;
}

// SHA-1 over passphrase and salt, as the key check and as the input of the key derivation.
CryptoPP::SecByteBlock PassphraseAndSalt(const std::string& passphrase, const uint8_t* salt) {
  // SecByteBlock wipes its memory when released, which matters here because the block holds the
  // passphrase.
  CryptoPP::SecByteBlock joined(passphrase.size() + ScrambleCipher::kSaltLength);
  std::copy(passphrase.begin(), passphrase.end(), joined.begin());
  std::copy(salt, salt + ScrambleCipher::kSaltLength, joined.begin() + passphrase.size());
  return joined;
}

CryptoPP::SecByteBlock KeyCheck(const CryptoPP::SecByteBlock& passphraseAndSalt,
                                size_t blockLength) {
  CryptoPP::SecByteBlock digest(CryptoPP::SHA1::DIGESTSIZE);
  CryptoPP::SHA1().CalculateDigest(digest, passphraseAndSalt, passphraseAndSalt.size());
  // SHA-1 gives 20 bytes and the table's block lengths are 8, 12 and 16, so this cuts the digest
  // down to exactly one cipher block.
  digest.resize(blockLength);
  return digest;
}

// Keys the cipher and returns it with the IV taken from the derivation.
struct KeyedCipher {
  std::unique_ptr<BlockCipher> cipher;
  CryptoPP::SecByteBlock iv;
};

KeyedCipher MakeKeyed(const LetterEntry& entry, bool encrypt,
                      const CryptoPP::SecByteBlock& passphraseAndSalt) {
  // One derivation yields both parts: letter K asks for 32 bytes, 16 of key and then 16 of IV.
  // Both directions must split them alike.
  std::vector<uint8_t> keyIv = ScrambleCipher::Mash(passphraseAndSalt, passphraseAndSalt.size(),
                                                    entry.keyLength + entry.blockLength);
  KeyedCipher keyed;
  keyed.cipher = encrypt ? entry.makeEncryptor() : entry.makeDecryptor();
  keyed.cipher->SetKey(keyIv.data(), entry.keyLength);
  keyed.iv.Assign(keyIv.data() + entry.keyLength, entry.blockLength);
  // A vector does not wipe itself on release, so the key bytes are cleared by hand once cipher and
  // IV have been set up.
  CryptoPP::SecureWipeBuffer(keyIv.data(), keyIv.size());
  return keyed;
}

}  // namespace

size_t ScrambleCipher::KeyLength(char letter) {
  const LetterEntry* entry = Entry(letter);
  return entry ? entry->keyLength : 0;
}

size_t ScrambleCipher::BlockLength(char letter) {
  const LetterEntry* entry = Entry(letter);
  return entry ? entry->blockLength : 0;
}

const char* ScrambleCipher::CipherName(char letter) {
  const LetterEntry* entry = Entry(letter);
  return entry ? entry->name : "";
}

size_t ScrambleCipher::EncryptedLength(char letter, size_t plainLength) {
  size_t b = BlockLength(letter);
  if (b == 0) return 0;
  // PKCS padding adds at least one byte, so a full last block costs another block. With b = 8, a
  // 5-byte text takes (8 + 5) / 8 + 1 = 2 blocks, 24 bytes with the salt; an 8-byte text takes 3
  // blocks, 32 bytes.
  return kSaltLength + b * ((b + plainLength) / b + 1);
}

std::vector<uint8_t> ScrambleCipher::Mash(const uint8_t* input, size_t inputLength,
                                          size_t outLength) {
  constexpr size_t kDigest = CryptoPP::SHA1::DIGESTSIZE;
  // Rounds up to whole digests, since Final writes 20 bytes at a time: 24 wanted bytes need a
  // buffer of 40.
  const size_t bufferLength = (outLength + kDigest - 1) / kDigest * kDigest;
  CryptoPP::SecByteBlock out(bufferLength);
  CryptoPP::SecByteBlock copy(bufferLength);
  CryptoPP::SHA1 hash;
  // The offset goes into every hash as two bytes, high byte first.
  auto hashAt = [&](size_t i, const uint8_t* data, size_t length) {
    // The offset makes digests of the same input differ: the second one is hashed behind the bytes
    // 0 and 20.
    const uint8_t prefix[2] = {static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
    hash.Update(prefix, 2);
    hash.Update(data, length);
    hash.Final(out + i);
  };
  for (size_t i = 0; i < outLength; i += kDigest) hashAt(i, input, inputLength);
  // Starts at 1 because the pass over the input above counts as the first round.
  for (int round = 1; round < kIterations; ++round) {
    // A round reads from this snapshot, so digests already written in the round do not feed the
    // later ones. Hashing out in place would change the derived keys, and stored texts would no
    // longer decrypt.
    std::copy(out.begin(), out.end(), copy.begin());
    for (size_t i = 0; i < bufferLength; i += kDigest) hashAt(i, copy, bufferLength);
  }
  return std::vector<uint8_t>(out.begin(), out.begin() + outLength);
}

std::vector<uint8_t> ScrambleCipher::Encrypt(char letter, const std::string& passphrase,
                                             const std::vector<uint8_t>& salt, const uint8_t* plain,
                                             size_t plainLength) {
  const LetterEntry* entry = Entry(letter);
  // A null plain is accepted when its length is 0; the result then holds the key check and padding
  // alone.
  if (!entry || salt.size() != kSaltLength || (!plain && plainLength)) return {};
  const CryptoPP::SecByteBlock joined = PassphraseAndSalt(passphrase, salt.data());
  const CryptoPP::SecByteBlock keyCheck = KeyCheck(joined, entry->blockLength);
  KeyedCipher keyed = MakeKeyed(*entry, true, joined);

  std::string sink;
  {
    // The mode object refers to the cipher instead of copying it, so keyed must outlive cbc.
    CryptoPP::CBC_Mode_ExternalCipher::Encryption cbc(*keyed.cipher, keyed.iv);
    CryptoPP::StreamTransformationFilter filter(cbc, new CryptoPP::StringSink(sink),
                                                CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING);
    // The key check goes in first and fills one block, which is where Decrypt looks for it.
    filter.Put(keyCheck, keyCheck.size());
    if (plainLength) filter.Put(plain, plainLength);
    // Adds the padding and pushes the last block into sink.
    filter.MessageEnd();
  }
  std::vector<uint8_t> out(salt);
  out.insert(out.end(), sink.begin(), sink.end());
  return out;
}

bool ScrambleCipher::Decrypt(char letter, const std::string& passphrase, const uint8_t* data,
                             size_t length, std::string& plain) {
  plain.clear();
  const LetterEntry* entry = Entry(letter);
  if (!entry || !data) return false;
  const size_t b = entry->blockLength;
  // At least the key check and one block of padding, in whole blocks.
  if (length < kSaltLength + 2 * b || (length - kSaltLength) % b != 0) return false;

  // The length test above ensures that the salt's 8 bytes can be read from the front of data.
  const CryptoPP::SecByteBlock joined = PassphraseAndSalt(passphrase, data);
  const CryptoPP::SecByteBlock expected = KeyCheck(joined, b);
  KeyedCipher keyed = MakeKeyed(*entry, false, joined);

  std::string decrypted;
  try {
    CryptoPP::CBC_Mode_ExternalCipher::Decryption cbc(*keyed.cipher, keyed.iv);
    CryptoPP::StreamTransformationFilter filter(cbc, new CryptoPP::StringSink(decrypted),
                                                CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING);
    filter.Put(data + kSaltLength, length - kSaltLength);
    filter.MessageEnd();
  } catch (const CryptoPP::Exception&) {
    CryptoPP::SecureWipeBuffer(reinterpret_cast<uint8_t*>(decrypted.data()), decrypted.size());
    return false;  // bad padding: a damaged text or the wrong passphrase
  }
  // A wrong passphrase can still yield valid padding by chance, so the key check has to match too.
  // The size test comes first because the comparison reads b bytes.
  bool good =
      decrypted.size() >= b &&
      CryptoPP::VerifyBufsEqual(reinterpret_cast<const uint8_t*>(decrypted.data()), expected, b);
  if (good) plain.assign(decrypted, b, std::string::npos);
  CryptoPP::SecureWipeBuffer(reinterpret_cast<uint8_t*>(decrypted.data()), decrypted.size());
  return good;
}
