// Feeds arbitrary bytes to the monitor channel's reader as the stream a socket delivers, in
// pieces of varied size with interrupted receives between them. The first byte picks the
// pieces; the rest is the stream. The reader must cut it into exactly the messages the
// headers' ExtraLen frame (a message cut short by the end is not one), and every header
// must write back as it reads.
#include "CCommandReader.h"
#include "DebugCommandHeader.h"

#include "trace/DebugTrace.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The tool's debug lines would only slow the run down.
  static const DbgOutputSink quiet = dbg_SetOutputSink([](const char*) {});
  (void)quiet;
  if (size == 0) return 0;
  const uint32_t pieces = data[0];
  const std::vector<uint8_t> stream(data + 1, data + size);  // exact bounds

  size_t at = 0;
  uint32_t call = 0;
  CCommandReader reader(
      [&](void* buffer, std::size_t want) -> ssize_t {
        const uint32_t mix = (pieces + 1) * 2654435761u * ++call;
        if (mix % 13 == 0) {
          errno = EINTR;
          return -1;
        }
        if (at == stream.size()) return 0;
        const size_t piece = 1 + (mix >> 20) % 64;
        const size_t n = std::min({want, piece, stream.size() - at});
        std::memcpy(buffer, stream.data() + at, n);
        at += n;
        return ssize_t(n);
      },
      3);

  size_t expected = 0;
  std::vector<uint8_t> message;
  while (reader.ReadMessage(message)) {
    if (stream.size() - expected < DebugCommandHeader::kSize) std::abort();
    const DebugCommandHeader header = DebugCommandHeader::Decode(stream.data() + expected);
    const size_t total = DebugCommandHeader::kSize + header.ExtraLen;
    if (stream.size() - expected < total || message.size() != total ||
        std::memcmp(message.data(), stream.data() + expected, total) != 0)
      std::abort();
    uint8_t again[DebugCommandHeader::kSize];
    DebugCommandHeader::Decode(message.data()).Encode(again);
    if (std::memcmp(again, message.data(), sizeof again) != 0) std::abort();
    expected += total;
  }
  // Whatever is left cannot make a whole message.
  if (stream.size() - expected >= DebugCommandHeader::kSize) {
    const DebugCommandHeader header = DebugCommandHeader::Decode(stream.data() + expected);
    if (stream.size() - expected >= DebugCommandHeader::kSize + header.ExtraLen) std::abort();
  }
  if (reader.LastError() != 0) std::abort();
  return 0;
}
