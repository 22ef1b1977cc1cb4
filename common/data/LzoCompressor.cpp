#include "data/LzoCompressor.h"

#include <lzo/lzo1x.h>

#include <cstring>

namespace {

// LZO1X-1 may expand incompressible input; this is the library's documented worst case.
size_t WorstCaseOutput(size_t n) { return n + n / 16 + 64 + 3; }

bool InitialiseLibrary() {
  static const bool ok = lzo_init() == LZO_E_OK;
  return ok;
}

}  // namespace

LzoCompressor::LzoCompressor() : m_workMemory(LZO1X_1_MEM_COMPRESS, 0x01) { InitialiseLibrary(); }

LzoCompressor::~LzoCompressor() = default;

const uint8_t* LzoCompressor::Compress(const uint8_t* source, size_t length, size_t& outLength) {
  outLength = 0;
  m_output.clear();
  if (!InitialiseLibrary() || (source == nullptr && length != 0)) return nullptr;
  m_output.assign(WorstCaseOutput(length), 0x01);
  lzo_uint produced = 0;
  static const uint8_t kEmpty = 0;
  int rc = lzo1x_1_compress(length ? source : &kEmpty, length, m_output.data(), &produced,
                            m_workMemory.data());
  if (rc != LZO_E_OK || produced > m_output.size()) {
    m_output.clear();
    m_output.shrink_to_fit();
    return nullptr;
  }
  m_output.resize(produced);
  outLength = produced;
  return m_output.data();
}

uint8_t* LzoCompressor::Decompress(const uint8_t* source, size_t sourceLength, uint8_t* destination,
                                   size_t expectedLength) {
  if (!InitialiseLibrary() || source == nullptr || destination == nullptr) return nullptr;
  lzo_uint produced = expectedLength;
  int rc = lzo1x_decompress_safe(source, sourceLength, destination, &produced, nullptr);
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
