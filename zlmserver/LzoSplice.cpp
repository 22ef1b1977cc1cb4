#include "LzoSplice.h"

#include <lzo/lzo1x.h>

#include <cstring>

namespace {

size_t WorstCaseOutput(size_t n) { return n + n / 16 + 64 + 3; }

}  // namespace

bool CLzoPiece::Compress(const uint8_t* source, size_t length, uint8_t* work,
                         std::vector<uint8_t>& scratch) {
  m_bytes.clear();
  m_leadLength = m_coreLength = m_plainLength = 0;
  if (source == nullptr || length == 0) return false;
  static const bool initialised = lzo_init() == LZO_E_OK;
  if (!initialised) return false;
  if (scratch.size() < WorstCaseOutput(length)) scratch.resize(WorstCaseOutput(length));
  lzo_uint produced = 0;
  if (lzo1x_1_compress(source, length, scratch.data(), &produced, work) != LZO_E_OK) return false;
  return Take(scratch.data(), produced, length);
}

// Walks the instructions lzo1x_1 writes: literal runs (the stream's first one possibly in
// its short first-byte form) and matches of the M2, M3 and M4 kinds, each with up to three
// trailing literals in its distance bits; the stream ends with the M4 end marker. lzo1x_1
// writes no M1 matches, so after literals the next instruction is always a match. Every
// match must reach back into bytes of this piece only and the whole must inflate to
// `plainLength` bytes: a stream read wrongly is refused, never joined.
bool CLzoPiece::Split(const uint8_t* s, size_t n, size_t plainLength) {
  size_t ip = 0;
  size_t op = 0;  // bytes the stream has produced so far
  auto literalRun = [&](size_t count, size_t& at) {
    if (count > n - ip) return false;
    at = ip;
    ip += count;
    op += count;
    return true;
  };
  // A length's run of zero bytes and its last byte: 255 for each zero, plus the last.
  auto longLength = [&](size_t& value) {
    size_t zeros = 0;
    while (ip < n && s[ip] == 0) ++zeros, ++ip;
    if (ip >= n) return false;
    value = zeros * 255 + s[ip++];
    return true;
  };
  size_t leadAt = 0, leadLength = 0;
  size_t coreAt = 0, coreEnd = 0;
  size_t tailAt = 0, tailLength = 0;
  bool haveMatch = false;
  bool afterLiterals = false;
  if (n == 0) return false;
  if (s[0] > 17) {
    leadLength = size_t(s[0]) - 17;
    ip = 1;
    if (!literalRun(leadLength, leadAt)) return false;
    afterLiterals = true;
  }
  for (;;) {
    if (ip >= n) return false;
    const size_t at = ip;
    size_t t = s[ip++];
    if (t < 16) {
      // A literal run; only where no literals were just copied (else it would be an M1).
      if (afterLiterals) return false;
      if (t == 0) {
        if (!longLength(t)) return false;
        t += 15;
      }
      size_t runAt = 0;
      if (!literalRun(t + 3, runAt)) return false;
      if (!haveMatch) {
        if (leadLength != 0) return false;
        leadAt = runAt, leadLength = t + 3;
      } else {
        tailAt = runAt, tailLength = t + 3;
      }
      afterLiterals = true;
      continue;
    }
    // A match: its length and how far back it reaches.
    size_t length = 0, distance = 0;
    if (t >= 64) {
      if (ip >= n) return false;
      length = (t >> 5) + 1;
      distance = 1 + ((t >> 2) & 7) + (size_t(s[ip]) << 3);
      ip += 1;
    } else {
      const bool m4 = t < 32;
      length = t & (m4 ? 7 : 31);
      if (length == 0) {
        if (!longLength(length)) return false;
        length += m4 ? 7 : 31;
      }
      length += 2;
      if (n - ip < 2) return false;
      distance = (size_t(s[ip]) >> 2) + (size_t(s[ip + 1]) << 6);
      if (m4) {
        if ((t & 8) == 0 && distance == 0) {
          // The end marker (an M4 of distance 0 ends the stream wherever it stands): only
          // as lzo1x_1 writes it, last.
          if (t != 17 || s[ip] != 0 || at + 3 != n) return false;
          break;
        }
        distance += size_t(t & 8) << 11;
        distance += 0x4000;
      } else {
        distance += 1;
      }
      ip += 2;
    }
    if (leadLength == 0 || distance > op) return false;
    op += length;
    if (!haveMatch) coreAt = at;
    haveMatch = true;
    coreEnd = ip;
    tailLength = 0;
    const size_t trailing = s[ip - 2] & 3;
    afterLiterals = trailing != 0;
    if (trailing != 0 && !literalRun(trailing, tailAt)) return false;
    if (trailing != 0) tailLength = trailing;
  }
  if (leadLength == 0 || op != plainLength) return false;
  m_leadLength = leadLength;
  m_coreLength = haveMatch ? coreEnd - coreAt : 0;
  if (!haveMatch) tailLength = 0;
  m_bytes.reserve(m_leadLength + m_coreLength + tailLength);
  m_bytes.assign(s + leadAt, s + leadAt + m_leadLength);
  if (m_coreLength) {
    m_bytes.insert(m_bytes.end(), s + coreAt, s + coreAt + m_coreLength);
    m_bytes[m_leadLength + m_coreLength - 2] &= ~uint8_t(3);
  }
  if (tailLength) m_bytes.insert(m_bytes.end(), s + tailAt, s + tailAt + tailLength);
  m_plainLength = plainLength;
  return true;
}

bool CLzoPiece::Take(const uint8_t* stream, size_t length, size_t plainLength) {
  m_bytes.clear();
  m_leadLength = m_coreLength = m_plainLength = 0;
  if (stream == nullptr || plainLength == 0) return false;
  if (Split(stream, length, plainLength)) return true;
  m_bytes.clear();
  m_leadLength = m_coreLength = m_plainLength = 0;
  return false;
}

size_t CLzoJoiner::Bound(const std::vector<const CLzoPiece*>& pieces) {
  size_t bytes = 3;
  for (const CLzoPiece* piece : pieces)
    bytes += piece->m_bytes.size() + 2 + piece->m_bytes.size() / 255 + 2;
  return bytes;
}

void CLzoJoiner::Add(const CLzoPiece& piece) {
  if (!m_started) {
    m_started = true;
    m_start = m_out.size();
  }
  const uint8_t* bytes = piece.m_bytes.data();
  m_pending.emplace_back(bytes, piece.m_leadLength);
  m_pendingLength += piece.m_leadLength;
  if (piece.m_coreLength == 0) return;
  FlushLiterals(false);
  const size_t at = m_out.size();
  m_out.insert(m_out.end(), bytes + piece.m_leadLength,
               bytes + piece.m_leadLength + piece.m_coreLength);
  m_lastState = at + piece.m_coreLength - 2;
  m_haveMatch = true;
  const size_t tail = piece.m_bytes.size() - piece.m_leadLength - piece.m_coreLength;
  if (tail) {
    m_pending.emplace_back(bytes + piece.m_leadLength + piece.m_coreLength, tail);
    m_pendingLength += tail;
  }
}

void CLzoJoiner::FlushLiterals(bool last) {
  size_t t = m_pendingLength;
  if (t == 0) return;
  if (!m_haveMatch && (last || t <= 3) && t <= 238) {
    // A stream of literals only, in the short first-byte form lzo1x_1 writes for it (the
    // only form for fewer than four literals before a match).
    m_out.push_back(uint8_t(17 + t));
  } else if (m_haveMatch && t <= 3) {
    m_out[m_lastState] |= uint8_t(t);
  } else if (t <= 18) {
    m_out.push_back(uint8_t(t - 3));
  } else {
    m_out.push_back(0);
    size_t rest = t - 18;
    while (rest > 255) {
      rest -= 255;
      m_out.push_back(0);
    }
    m_out.push_back(uint8_t(rest));
  }
  for (const auto& [bytes, length] : m_pending) m_out.insert(m_out.end(), bytes, bytes + length);
  m_pending.clear();
  m_pendingLength = 0;
}

void CLzoJoiner::Finish() {
  FlushLiterals(true);
  // The end marker: an M4 match of distance 0.
  m_out.push_back(0x11);
  m_out.push_back(0);
  m_out.push_back(0);
  m_pending.clear();
  m_haveMatch = false;
}
