// Pieces compressed one by one and joined must inflate to the pieces' bytes in order; a
// stream the joiner takes must join to what it inflates to itself.
//
// Input, first byte even: [pieces] then per piece [length lo][length hi][repeats], then the
// bytes the pieces are cut from in turn (a piece is its cut repeated, so short inputs reach
// long matches and long literal runs). A piece of length 0 is one the joiner gets empty.
// First byte odd: the rest is taken as a stream lzo1x_1 might have written.
#include "LzoSplice.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The joined stream of the pieces, inflated (empty when it does not inflate whole).
bool Inflates(const std::vector<const CLzoPiece*>& pieces, const Bytes& expected) {
  Bytes stream;
  CLzoJoiner joiner(stream);
  for (const CLzoPiece* piece : pieces) joiner.Add(*piece);
  joiner.Finish();
  Bytes inflated(expected.size() + 64);
  lzo_uint produced = inflated.size();
  if (lzo1x_decompress_safe(stream.data(), stream.size(), inflated.data(), &produced, nullptr) !=
      LZO_E_OK)
    return false;
  return produced == expected.size() &&
         std::equal(expected.begin(), expected.end(), inflated.begin());
}

void JoinPieces(const uint8_t* data, size_t size) {
  static Bytes work(LZO1X_1_MEM_COMPRESS);
  static Bytes scratch;
  if (size < 2) return;
  const size_t count = 1 + data[1] % 8;
  size_t at = 2;
  if (size < at + 3 * count) return;
  const uint8_t* layout = data + at;
  at += 3 * count;
  std::vector<CLzoPiece> pieces(count);
  std::vector<const CLzoPiece*> order;
  Bytes expected;
  for (size_t i = 0; i < count; ++i) {
    const size_t want = layout[3 * i] | size_t(layout[3 * i + 1]) << 8;
    const size_t repeats = 1 + layout[3 * i + 2] % 64;
    const size_t cut = std::min(want, size - at);
    Bytes bytes;
    for (size_t r = 0; r < repeats && cut; ++r)
      bytes.insert(bytes.end(), data + at, data + at + cut);
    at += cut;
    if (bytes.empty()) {
      Check(!pieces[i].Compress(nullptr, 0, work.data(), scratch));
    } else {
      // Whatever lzo1x_1 writes, the joiner knows.
      Check(pieces[i].Compress(bytes.data(), bytes.size(), work.data(), scratch));
      Check(pieces[i].PlainLength() == bytes.size());
    }
    order.push_back(&pieces[i]);
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  }
  Check(Inflates(order, expected));
}

void TakeStream(const uint8_t* data, size_t size) {
  Bytes plain(1 << 20);
  lzo_uint produced = plain.size();
  const bool inflates =
      lzo1x_decompress_safe(data, size, plain.data(), &produced, nullptr) == LZO_E_OK;
  CLzoPiece piece;
  if (!inflates || produced == 0) {
    // Refused or not, nothing is joined that lzo itself would not read: only a length the
    // stream does not have is tried.
    Check(!piece.Take(data, size, 1 + size * 4));
    return;
  }
  plain.resize(produced);
  if (!piece.Take(data, size, plain.size())) return;  // unknown: the plain way
  Check(piece.PlainLength() == plain.size());
  // Taken: alone, twice in a row and after another piece, it inflates to its bytes.
  Check(Inflates({&piece}, plain));
  Bytes twice = plain;
  twice.insert(twice.end(), plain.begin(), plain.end());
  Check(Inflates({&piece, &piece}, twice));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialised = lzo_init() == LZO_E_OK;
  Check(initialised);
  if (size == 0) return 0;
  if (data[0] & 1)
    TakeStream(data + 1, size - 1);
  else
    JoinPieces(data, size);
  return 0;
}
