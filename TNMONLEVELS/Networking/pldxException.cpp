/*
 * Stores a code, a source position and two texts. The texts are copied into the object because
 * FormatSocketError's buffer is overwritten by the thread's next call.
 */
#include "pldxException.h"

#include <cstring>

namespace {

void CopyBounded(char* field, std::size_t fieldSize, const char* text) {
  std::memset(field, 0, fieldSize);
  // The last two bytes stay zero from the memset, so text cut here is still terminated.
  if (text) std::strncpy(field, text, fieldSize - 2);
}

}  // namespace

pldxException::pldxException(const char* sourceFile, int line, int errorCode, const char* message)
    : m_errorCode(errorCode), m_line(line) {
  CopyBounded(m_message, sizeof m_message, message);
  CopyBounded(m_sourceFile, sizeof m_sourceFile, sourceFile);
}

pldxException::pldxException(const pldxException& other) { *this = other; }

pldxException& pldxException::operator=(const pldxException& other) {
  m_errorCode = other.m_errorCode;
  m_line = other.m_line;
  std::memcpy(m_message, other.m_message, sizeof m_message);
  std::memcpy(m_sourceFile, other.m_sourceFile, sizeof m_sourceFile);
  return *this;
}
