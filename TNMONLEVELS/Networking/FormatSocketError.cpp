/*
 * Assembles an error text in a per-thread buffer from a prefix and two descriptions of the error
 * number. After the prefix, each part is appended only if it fits whole.
 */
#include "FormatSocketError.h"

#include "SocketErrorText.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kBufferSize = 4000;
constexpr std::size_t kPartSize = 1998;
// One buffer per thread: the receive thread and the GUI thread both format errors.
thread_local char g_text[kBufferSize];

}  // namespace

const char* FormatSocketErrorCode(const char* prefix, int errorCode) {
  std::memset(g_text, 0, sizeof g_text);
  // strncpy adds no zero after a prefix of 3998 or more characters; the cleared buffer supplies
  // it.
  if (prefix) std::strncpy(g_text, prefix, kBufferSize - 2);

  char part[kPartSize];
  part[0] = '\0';
  KWSA_GetErrorString(errorCode, part, sizeof part);
  if (std::strlen(g_text) + std::strlen(part) < kBufferSize - 4) std::strcat(g_text, part);
  if (std::strlen(g_text) + 2 < kBufferSize - 2) std::strcat(g_text, ": ");

  part[0] = '\0';
  KWSA_GetShortDescription(errorCode, part, sizeof part);
  if (std::strlen(g_text) + std::strlen(part) < kBufferSize - 2) std::strcat(g_text, part);
  return g_text;
}

const char* FormatSocketError(const char* prefix, int& errorCode) {
  // Saved first, because the calls made while formatting may change errno.
  errorCode = errno;
  return FormatSocketErrorCode(prefix, errorCode);
}
