// Writes the console's item sounds as 16-bit mono PCM wave files, so no recording ships in
// the sources: make_sound <file> <hz>[,<hz>...] [<milliseconds per tone>]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Low byte first, as wave files need on any host: 22050 (0x5622) goes out as 22 56.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, uint16_t(v));
  Put16(out, uint16_t(v >> 16));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_sound <file> <hz>[,<hz>...] [<ms per tone>]\n");
    return 2;
  }
  constexpr uint32_t kRate = 22050;
  const int ms = argc > 3 ? std::atoi(argv[3]) : 120;
  std::vector<double> tones;
  for (const char* p = argv[2]; *p;) {
    char* end = nullptr;
    tones.push_back(std::strtod(p, &end));
    p = (*end == ',') ? end + 1 : end;
    // Text left over without a comma is refused, so "880x" exits with 2, while "880,1320" gives
    // two tones.
    if (end == p && *p) return 2;
  }
  std::vector<int16_t> samples;
  // Zero, negative or non-numeric lengths fall back to 120 ms, which gives 22050 * 120 / 1000 =
  // 2646 samples per tone.
  const uint32_t perTone = kRate * uint32_t(ms > 0 ? ms : 120) / 1000;
  for (double hz : tones) {
    for (uint32_t i = 0; i < perTone; ++i) {
      // A short fade at both ends keeps the tones from clicking.
      const double edge = std::min(1.0, std::min(i, perTone - i) / (kRate * 0.005));
      // The factor 0.4 holds peaks near 13106, well inside 16 bits.
      const double v = 0.4 * edge * std::sin(2 * M_PI * hz * i / kRate);
      samples.push_back(int16_t(v * 32767));
    }
  }
  const uint32_t dataBytes = uint32_t(samples.size() * 2);
  std::vector<uint8_t> out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The size counts what follows this field: 4 for WAVE, 24 for the format chunk, 8 for the data
  // header, then the samples.
  Put32(out, 36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, kRate);
  Put32(out, kRate * 2);
  Put16(out, 2);
  Put16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, dataBytes);
  for (int16_t s : samples) Put16(out, uint16_t(s));
  FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) return 1;
  const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  // Closing flushes buffered bytes and can fail by itself, so it runs first, even after a short
  // write.
  return (std::fclose(file) == 0 && ok) ? 0 : 1;
}
