/*
 * Wraps LZO1X: compression reuses one work area and an output buffer that grows with the largest
 * input, while decompression writes straight into the caller's memory. Both paths first make sure
 * the library is initialised and report failure as null. Compress changes the instance's members,
 * so callers sharing an instance must take turns; Decompress touches none of them.
 */
#include "data/LzoCompressor.h"

#include <lzo/lzo1x.h>

#include <cstring>

namespace {

// LZO1X-1 may expand incompressible input; this is the library's documented worst case.
size_t WorstCaseOutput(size_t n) { return n + n / 16 + 64 + 3; }

bool InitialiseLibrary() {
  // The static runs lzo_init once, even when first calls coincide, and keeps its result.
  static const bool ok = lzo_init() == LZO_E_OK;
  return ok;
}

}  // namespace

LzoCompressor::LzoCompressor() : m_workMemory(LZO1X_1_MEM_COMPRESS, 0x01) { InitialiseLibrary(); }

LzoCompressor::~LzoCompressor() = default;

const uint8_t* LzoCompressor::Compress(const uint8_t* source, size_t length, size_t& outLength) {
  outLength = 0;
  if (!InitialiseLibrary() || (source == nullptr && length != 0)) return nullptr;
  // For 1600 input bytes this reserves 1600 + 100 + 67 = 1767.
  const size_t worst = WorstCaseOutput(length);
  if (m_outputCapacity < worst) {
    m_output.reset();
    m_output.reset(new uint8_t[worst]);
    m_outputCapacity = worst;
  }
  lzo_uint produced = 0;
  static const uint8_t kEmpty = 0;
  int rc = lzo1x_1_compress(length ? source : &kEmpty, length, m_output.get(), &produced,
                            m_workMemory.data());
  if (rc != LZO_E_OK || produced > worst) {
    ReleaseOutput();
    return nullptr;
  }
  outLength = produced;
  return m_output.get();
}

void LzoCompressor::ReleaseOutput() {
  m_output.reset();
  m_outputCapacity = 0;
}

uint8_t* LzoCompressor::Decompress(const uint8_t* source, size_t sourceLength, uint8_t* destination,
                                   size_t expectedLength) {
  if (!InitialiseLibrary() || source == nullptr || destination == nullptr) return nullptr;
  lzo_uint produced = expectedLength;
  int rc = lzo1x_decompress_safe(source, sourceLength, destination, &produced, nullptr);
  // A shorter result fails too, and destination may by then be partly overwritten.
  if (rc != LZO_E_OK || produced != expectedLength) return nullptr;
  return destination;
}

LzoCompressor& LzoCompressor::BlockCompressor() {
  static LzoCompressor instance;
  return instance;
}

LzoCompressor& LzoCompressor::MessageCompressor() {
  static LzoCompressor instance;
  return instance;
}
