#include "scrambler/ScrambledString.h"

#include "scrambler/Scrambler.h"

#include <vector>

int16_t ScrambledString::AssignPlain(const char* plain, char letter) {
  m_text.clear();
  // The size query fixes the letter; the fill call right after it uses the same one.
  const int16_t length = Scramble(plain, nullptr, 0, letter);
  if (length <= 0) return length;
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  const int16_t written = Scramble(plain, buffer.data(), static_cast<uint16_t>(length), letter);
  if (written > 0) m_text.assign(buffer.data(), static_cast<size_t>(written));
  return written;
}
