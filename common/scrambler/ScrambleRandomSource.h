#pragma once

// Where the scrambler draws its random tail, letter and salt. The default reads the kernel's
// cryptographic generator; tests install a source of their own to get known texts.

#include <cstddef>
#include <cstdint>

class ScrambleRandomSource {
 public:
  virtual ~ScrambleRandomSource() = default;
  virtual void Generate(uint8_t* out, size_t count) = 0;

  // The source scrambling on this thread uses: the installed one, else the system's.
  static ScrambleRandomSource& Current();
  // Installs a source for this thread (null restores the system's); returns the previous.
  static ScrambleRandomSource* Install(ScrambleRandomSource* source);

  // Draws one number below limit (1 .. 256) without modulo bias.
  uint32_t Below(uint32_t limit);
};
