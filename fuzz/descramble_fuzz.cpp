// Feeds arbitrary text to the descrambler (first byte even) or arbitrary plain text through a
// scramble and descramble round trip (first byte odd), checking the results agree.
#include "scrambler/PlainString.h"
#include "scrambler/ScrambledString.h"
#include "scrambler/Scrambler.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Asks for the length with a null buffer first, then expects the filling call to return the same
// value, negative results included.
void DescrambleText(const std::string& text) {
  const int16_t query = Descramble(text.c_str(), nullptr, 0);
  Check(query >= -2);
  // One byte more than the length leaves room for the terminator, and the 0x7F filling keeps an
  // unwritten terminator from passing the strlen check.
  std::vector<char> out(query > 0 ? query + 1 : 2, '\x7F');
  const int16_t fill = Descramble(text.c_str(), out.data(), query > 0 ? query : 1);
  Check(fill == query);
  if (fill >= 0) Check(std::strlen(out.data()) == static_cast<size_t>(fill));
  // The size passed leaves out the terminator: for length 5, 5 succeeds and 4 must return -1.
  if (query > 0) Check(Descramble(text.c_str(), out.data(), query - 1) == -1);

  PlainString plain;
  Check(plain.AssignScrambled(text) == query);
  Check(plain.length() == static_cast<size_t>(query > 0 ? query : 0));
  Check(CompareScrambled(text.c_str(), text.c_str()) == (query >= 0 || text.empty() ? 1 : 0));
}

// Remainders 0 to 17 give the letters A to R and 18 gives T, so S is never used. An input byte of
// 75 arrives as selector 37, and 37 % 19 = 18 picks T.
void RoundTrip(uint8_t selector, const std::string& plain) {
  const char letter = selector % 19 == 18 ? 'T' : static_cast<char>('A' + selector % 19);
  ScrambledString scrambled;
  const int16_t length = scrambled.AssignPlain(plain, letter);
  Check(length > 0 && scrambled.length() == static_cast<size_t>(length));
  PlainString back;
  Check(back.AssignScrambled(scrambled.Text()) == static_cast<int16_t>(plain.size()));
  Check(back.Text() == plain);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  // Cuts the text at its first zero byte, so the size limits below apply to what is left.
  rest = rest.c_str();  // the interfaces take C strings
  if (data[0] % 2 == 0) {
    if (rest.size() <= 4096) DescrambleText(rest);
  } else if (rest.size() <= 512) {
    RoundTrip(data[0] / 2, rest);
  }
  return 0;
}
