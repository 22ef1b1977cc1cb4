#pragma once

// LZO1X-1 streams compressed piece by piece and joined into one stream that inflates, as a
// whole, to the pieces' bytes one after the other. A piece's matches reach only into the
// piece itself, so a piece stays valid wherever it lands; only the literal runs at its two
// ends are encoded again where pieces meet. This lets an answer keep the compressed pieces
// of data that did not change and compress only the rest.

#include <cstddef>
#include <cstdint>
#include <vector>

class CLzoPiece {
 public:
  // Compresses `length` bytes (at least one) with lzo1x_1 using `work` (LZO1X_1_MEM_COMPRESS
  // bytes) and `scratch` for the library's worst-case output. False on a library error or a
  // stream of a form this joiner does not know.
  bool Compress(const uint8_t* source, size_t length, uint8_t* work, std::vector<uint8_t>& scratch);

  // Takes a stream lzo1x_1 wrote for `plainLength` bytes (at least one). False, the piece
  // left empty, for a stream of a form this joiner does not know or that does not inflate
  // to that many bytes on its own.
  bool Take(const uint8_t* stream, size_t length, size_t plainLength);

  size_t PlainLength() const { return m_plainLength; }
  size_t CompressedBytes() const { return m_bytes.size(); }

 private:
  friend class CLzoJoiner;
  bool Split(const uint8_t* stream, size_t length, size_t plainLength);

  // From the compressed stream: the literals before the first match, the instructions from
  // the first match to the end of the last one (the last one's trailing-literal bits
  // cleared), and the literals after it. Without a match, all is lead.
  std::vector<uint8_t> m_bytes;  // lead literals, core, tail literals, back to back
  size_t m_leadLength = 0;
  size_t m_coreLength = 0;
  size_t m_plainLength = 0;
};

// Joins pieces into one LZO1X stream (the end marker included).
class CLzoJoiner {
 public:
  explicit CLzoJoiner(std::vector<uint8_t>& out) : m_out(out) {}
  void Add(const CLzoPiece& piece);
  // Writes the pending literals and the end marker; the stream is complete.
  void Finish();
  // Bytes Add and Finish will have written for these pieces, at most.
  static size_t Bound(const std::vector<const CLzoPiece*>& pieces);

 private:
  void FlushLiterals(bool last);

  std::vector<uint8_t>& m_out;
  size_t m_start = 0;
  bool m_started = false;
  size_t m_lastState = 0;  // where the last match's trailing-literal bits are
  bool m_haveMatch = false;
  // Literal spans waiting to become one run: (piece bytes, length).
  std::vector<std::pair<const uint8_t*, size_t>> m_pending;
  size_t m_pendingLength = 0;
};
