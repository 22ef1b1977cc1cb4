/*
 * Turns a password into printable text and back. The text is salt and ciphertext in hex, then four
 * tail characters, then the cipher letter; the tail joined with ScramblerPassphrase::Get() is the
 * passphrase. Scramble is called first with size 0 for the length and then to fill the buffer, and
 * a thread-local letter links the two calls when the letter is random. Comparison works on the
 * descrambled texts, since salt and tail can make two scramblings of one password differ.
 */
#include "scrambler/Scrambler.h"

#include "trace/DebugTrace.h"
#include "scrambler/ScrambleCipher.h"
#include "scrambler/ScrambleRandomSource.h"
#include "scrambler/ScramblerPassphrase.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/misc.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kTailLength = 4;
constexpr size_t kTrailerLength = kTailLength + 1;  // tail + letter
// Results are returned as int16_t, so longer ones are refused before they could turn negative.
constexpr size_t kMaxResult = INT16_MAX;

// Carries a letter drawn by a size query to the fill call that follows on the same thread.
thread_local char t_pendingLetter = kScrambleRandomLetter;

// A random number in upper-case hex, cut to four characters and padded with '8'.
std::string DrawTail(ScrambleRandomSource& random) {
  uint8_t bytes[2];
  random.Generate(bytes, sizeof bytes);
  char text[8];
  // %X drops leading zeros: the bytes 0x0A and 0x3F print as A3F, which is padded to A3F8.
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(bytes[0] << 8 | bytes[1]));
  std::string tail(text, std::min(std::strlen(text), kTailLength));
  tail.resize(kTailLength, '8');
  return tail;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The plain text of a scrambled text: its length, -2 (malformed) or -1 (does not descramble).
int DescrambleToString(const char* scrambled, std::string& plain) {
  plain.clear();
  const size_t length = scrambled ? std::strlen(scrambled) : 0;
  if (length < kTrailerLength || !ScrambleCipher::IsLetter(scrambled[length - 1])) return -2;
  const char letter = scrambled[length - 1];
  const size_t hexLength = length - kTrailerLength;
  std::string passphrase(scrambled + hexLength, kTailLength);
  passphrase += ScramblerPassphrase::Get();

  if (hexLength % 2 != 0) return -1;
  // HexDecoder skips characters that are not hex digits instead of failing, so they are refused
  // here.
  for (size_t i = 0; i < hexLength; ++i)
    if (!IsHexDigit(scrambled[i])) return -1;
  std::string bytes;
  CryptoPP::StringSource(reinterpret_cast<const uint8_t*>(scrambled), hexLength, true,
                         new CryptoPP::HexDecoder(new CryptoPP::StringSink(bytes)));

  const bool ok = ScrambleCipher::Decrypt(
      letter, passphrase, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), plain);
  WipeSecret(passphrase);
  if (!ok) {
    dbg_Print(DBG_WARN, "Descramble: text with cipher letter %c failed its key check\n", letter);
    return -1;
  }
  // A plain text is a C string: an embedded NUL can only come from a forged text.
  if (plain.find('\0') != std::string::npos || plain.size() > kMaxResult) {
    WipeSecret(plain);
    return -1;
  }
  return static_cast<int>(plain.size());
}

}  // namespace

int16_t Scramble(const char* plain, char* out, uint16_t size, char letter) {
  if (letter != kScrambleRandomLetter && !ScrambleCipher::IsLetter(letter)) return -1;
  if (letter != kScrambleRandomLetter) t_pendingLetter = letter;
  if (!plain) return 0;

  const bool sizeQuery = size == 0;
  ScrambleRandomSource& random = ScrambleRandomSource::Current();
  char use = letter;
  if (use == kScrambleRandomLetter) {
    // A fill takes over the letter its size query drew, because block lengths differ between
    // letters and a new draw could need a longer buffer than the caller made.
    use = t_pendingLetter;
    if (sizeQuery || use == kScrambleRandomLetter)
      use = static_cast<char>(ScrambleCipher::kFirstLetter +
                              random.Below(ScrambleCipher::kLetterCount));
  }

  const size_t plainLength = std::strlen(plain);
  const size_t bytes = ScrambleCipher::EncryptedLength(use, plainLength);
  // Letter A with a 5-byte password gives 24 bytes, so 2 * 24 + 5 = 53 characters.
  const size_t total = 2 * bytes + kTrailerLength;
  if (plainLength > kMaxResult || total > kMaxResult) return -1;
  if (sizeQuery) {
    t_pendingLetter = use;
    return static_cast<int16_t>(total);
  }
  // The terminating NUL is not counted in total, so out must have room for one byte more.
  if (size < total || !out) return -1;

  // An installed source must serve the draws in this order: two bytes for the tail, then eight for
  // the salt.
  std::string passphrase = DrawTail(random);
  const std::string tail = passphrase;
  passphrase += ScramblerPassphrase::Get();
  std::vector<uint8_t> salt(ScrambleCipher::kSaltLength);
  random.Generate(salt.data(), salt.size());

  const std::vector<uint8_t> encrypted = ScrambleCipher::Encrypt(
      use, passphrase, salt, reinterpret_cast<const uint8_t*>(plain), plainLength);
  WipeSecret(passphrase);
  std::string text;
  CryptoPP::StringSource(encrypted.data(), encrypted.size(), true,
                         new CryptoPP::HexEncoder(new CryptoPP::StringSink(text), true));
  text += tail;
  text += use;
  if (text.size() != total) return -1;  // cannot happen: the formula is the encryptor's

  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  // Forgets the letter after a completed fill, so that a later random fill without a size query
  // draws its own.
  t_pendingLetter = kScrambleRandomLetter;
  return static_cast<int16_t>(total);
}

int16_t Descramble(const char* scrambled, char* out, uint16_t size) {
  std::string plain;
  const int length = DescrambleToString(scrambled, plain);
  if (length < 0) return static_cast<int16_t>(length);
  int16_t result = static_cast<int16_t>(length);
  if (size != 0) {
    if (size < length || !out) {
      result = -1;
    } else {
      std::memcpy(out, plain.data(), plain.size());
      out[plain.size()] = '\0';
    }
  }
  WipeSecret(plain);
  return result;
}

int CompareScrambled(const char* first, const char* second) {
  const bool firstEmpty = !first || !*first;
  const bool secondEmpty = !second || !*second;
  // Descrambling an empty text gives -2, so two empty ones have to be matched before that.
  if (firstEmpty && secondEmpty) return 1;
  std::string a, b;
  const int ra = DescrambleToString(first, a);
  const int rb = DescrambleToString(second, b);
  // Failed texts leave their strings empty; without the sign tests two of them would compare
  // equal.
  const int equal = ra >= 0 && rb >= 0 && a == b;
  WipeSecret(a);
  WipeSecret(b);
  return equal;
}

int ScrambledCompare(const char* first, const char* second) {
  return CompareScrambled(first, second);
}

void WipeSecret(std::string& text) {
  // Must come before clear, which sets the length to 0 and need not overwrite the characters.
  WipeSecret(text.data(), text.size());
  text.clear();
}

void WipeSecret(void* data, size_t size) {
  CryptoPP::SecureWipeBuffer(static_cast<uint8_t*>(data), size);
}
