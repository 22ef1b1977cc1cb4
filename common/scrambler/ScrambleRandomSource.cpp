/*
 * Supplies random bytes from the kernel or from a source installed for the current thread, and
 * draws evenly spread numbers from them.
 */
#include "scrambler/ScrambleRandomSource.h"

#include <cerrno>
#include <cstdlib>
#include <sys/random.h>

namespace {

class SystemRandom : public ScrambleRandomSource {
 public:
  void Generate(uint8_t* out, size_t count) override {
    // getrandom may deliver fewer bytes than asked for, so the loop continues behind those
    // received.
    while (count > 0) {
      ssize_t got = getrandom(out, count, 0);
      if (got < 0) {
        if (errno == EINTR) continue;
        // Without a random source passwords would be predictable; refuse to go on.
        std::abort();
      }
      out += got;
      count -= static_cast<size_t>(got);
    }
  }
};

SystemRandom g_system;
// Borrowed, so the source must outlive its installation.
thread_local ScrambleRandomSource* t_installed = nullptr;

}  // namespace

ScrambleRandomSource& ScrambleRandomSource::Current() {
  return t_installed ? *t_installed : g_system;
}

ScrambleRandomSource* ScrambleRandomSource::Install(ScrambleRandomSource* source) {
  ScrambleRandomSource* previous = t_installed;
  t_installed = source;
  return previous;
}

uint32_t ScrambleRandomSource::Below(uint32_t limit) {
  // For limit 18 span is 252, and bytes 252 to 255 are drawn again.
  const uint32_t span = 256 - 256 % limit;  // limit is small (the letter count)
  for (;;) {
    uint8_t byte = 0;
    Generate(&byte, 1);
    if (byte < span) return byte % limit;
  }
}
