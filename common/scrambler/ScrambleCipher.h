#pragma once

// The passphrase encryptor behind scrambled passwords, in the design of Crypto++'s default
// passphrase encryptor: an 8-byte salt sent in clear, then in CBC mode with PKCS #5 padding
// a key check (the first B bytes of SHA-1 over passphrase and salt) followed by the plain
// bytes. Key and IV come from 200 rounds of SHA-1 mashing over passphrase and salt.
// The cipher letter 'A' .. 'R' picks the block cipher with its key length K and block
// length B; the table is part of the text format, so it must never change.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ScrambleCipher {
 public:
  static constexpr size_t kSaltLength = 8;
  static constexpr int kIterations = 200;
  static constexpr char kFirstLetter = 'A';
  static constexpr char kLastLetter = 'R';
  static constexpr int kLetterCount = kLastLetter - kFirstLetter + 1;

  static bool IsLetter(char letter) { return letter >= kFirstLetter && letter <= kLastLetter; }
  // Key length K and block length B of a letter; 0 for anything but 'A' .. 'R'.
  static size_t KeyLength(char letter);
  static size_t BlockLength(char letter);
  // The cipher's name, for tests and diagnostics ("DES-EDE2", "3-Way", ...).
  static const char* CipherName(char letter);

  // Bytes of the encryptor's output for a plain text of plainLength bytes:
  // 8 + B * (floor((B + plainLength) / B) + 1). 0 for an unknown letter.
  static size_t EncryptedLength(char letter, size_t plainLength);

  // The key derivation: outLength bytes mashed from input by kIterations rounds of SHA-1.
  static std::vector<uint8_t> Mash(const uint8_t* input, size_t inputLength, size_t outLength);

  // Salt + CBC(key check + plain). Empty for an unknown letter or a salt of the wrong size.
  static std::vector<uint8_t> Encrypt(char letter, const std::string& passphrase,
                                      const std::vector<uint8_t>& salt, const uint8_t* plain,
                                      size_t plainLength);

  // Reverses Encrypt. False, with plain left empty, for an unknown letter, a length that no
  // encryption gives, a failed key check or bad padding.
  static bool Decrypt(char letter, const std::string& passphrase, const uint8_t* data,
                      size_t length, std::string& plain);
};
