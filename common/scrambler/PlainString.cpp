/*
 * Holds a descrambled password and overwrites its bytes on destruction and before AssignScrambled
 * fills it again.
 */
#include "scrambler/PlainString.h"

#include "scrambler/Scrambler.h"

#include <cryptopp/misc.h>

#include <vector>

PlainString::~PlainString() { Clear(); }

void PlainString::Clear() {
  CryptoPP::SecureWipeBuffer(reinterpret_cast<uint8_t*>(m_text.data()), m_text.size());
  m_text.clear();
}

int16_t PlainString::AssignScrambled(const char* scrambled) {
  Clear();
  // Size 0 asks for the length alone; the extra buffer byte below takes the terminating NUL.
  const int16_t length = Descramble(scrambled, nullptr, 0);
  if (length <= 0) return length;
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  const int16_t written = Descramble(scrambled, buffer.data(), static_cast<uint16_t>(length));
  if (written > 0) m_text.assign(buffer.data(), static_cast<size_t>(written));
  CryptoPP::SecureWipeBuffer(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size());
  return written;
}
