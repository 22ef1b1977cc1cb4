#pragma once

// How long a framed message may be. A database message (a reload above all) inflates to at
// most kMaxDatabaseMessageSize; its body goes compressed, and LZO may make incompressible
// data a little longer, so the largest frame is that size plus LZO's worst-case overhead.
// Readers check an announced length against these before reading on, and grow their buffer
// as bytes arrive rather than allocating the announced length up front.

#include <cstddef>

// The largest uncompressed database message taken: a reload of a 60,000-node server is
// about 550 MiB, and a declared size beyond this is refused before anything is allocated.
constexpr size_t kMaxDatabaseMessageSize = size_t(1) << 30;

// lzo1x's output for n incompressible input bytes is at most this long.
constexpr size_t LzoWorstCaseSize(size_t n) { return n + n / 16 + 64 + 3; }

// The largest framed message a logged-in connection takes (header included).
constexpr size_t kMaxFramedMessageSize = LzoWorstCaseSize(kMaxDatabaseMessageSize);

// Before login a connection takes only small messages: a login request is about a kilobyte,
// and what a stranger sends inflates to at most 256 times its size.
constexpr size_t kMaxMessageBeforeLogin = 64 * 1024;

static_assert(kMaxFramedMessageSize < size_t(0x7fffffff), "the frame length is a signed 32-bit");
