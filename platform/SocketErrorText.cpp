/*
 * Translates errno values into a sentence or a symbolic name by searching one constant table. Both
 * public functions follow the same path: look the code up, copy the matching column, or format the
 * number itself when there is no entry. No state is changed apart from the caller's buffer.
 */
#include "SocketErrorText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// One row per error number; the long description and the short name come from the same row, so a
// new row serves both functions.
struct SocketErrorEntry {
  int code;
  const char* name;
  const char* text;
};

// The errors the socket calls of a TCP client can report.
const SocketErrorEntry kSocketErrors[] = {
    {0, "NOERROR", "No error"},
    {EINTR, "EINTR", "Interrupted function call"},
    {EBADF, "EBADF", "Bad file descriptor"},
    {EACCES, "EACCES", "Permission denied"},
    {EFAULT, "EFAULT", "Bad address"},
    {EINVAL, "EINVAL", "Invalid argument"},
    {EMFILE, "EMFILE", "Too many open files"},
    {ENFILE, "ENFILE", "Too many open files in the system"},
    {EPIPE, "EPIPE", "Broken pipe: the connection was closed by the peer"},
    {EAGAIN, "EAGAIN", "Resource temporarily unavailable"},
    {EINPROGRESS, "EINPROGRESS", "Operation now in progress"},
    {EALREADY, "EALREADY", "Operation already in progress"},
    {ENOTSOCK, "ENOTSOCK", "Socket operation on non-socket"},
    {EDESTADDRREQ, "EDESTADDRREQ", "Destination address required"},
    {EMSGSIZE, "EMSGSIZE", "Message too long"},
    {EPROTOTYPE, "EPROTOTYPE", "Protocol wrong type for socket"},
    {ENOPROTOOPT, "ENOPROTOOPT", "Bad protocol option"},
    {EPROTONOSUPPORT, "EPROTONOSUPPORT", "Protocol not supported"},
    {ESOCKTNOSUPPORT, "ESOCKTNOSUPPORT", "Socket type not supported"},
    {EOPNOTSUPP, "EOPNOTSUPP", "Operation not supported"},
    {EPFNOSUPPORT, "EPFNOSUPPORT", "Protocol family not supported"},
    {EAFNOSUPPORT, "EAFNOSUPPORT", "Address family not supported by protocol family"},
    {EADDRINUSE, "EADDRINUSE", "Address already in use"},
    {EADDRNOTAVAIL, "EADDRNOTAVAIL", "Cannot assign requested address"},
    {ENETDOWN, "ENETDOWN", "Network is down"},
    {ENETUNREACH, "ENETUNREACH", "Network is unreachable"},
    {ENETRESET, "ENETRESET", "Network dropped connection on reset"},
    {ECONNABORTED, "ECONNABORTED", "Software caused connection abort"},
    {ECONNRESET, "ECONNRESET", "Connection reset by peer"},
    {ENOBUFS, "ENOBUFS", "No buffer space available"},
    {EISCONN, "EISCONN", "Socket is already connected"},
    {ENOTCONN, "ENOTCONN", "Socket is not connected"},
    {ESHUTDOWN, "ESHUTDOWN", "Cannot send after socket shutdown"},
    {ETIMEDOUT, "ETIMEDOUT", "Connection timed out"},
    {ECONNREFUSED, "ECONNREFUSED", "Connection refused"},
    {EHOSTDOWN, "EHOSTDOWN", "Host is down"},
    {EHOSTUNREACH, "EHOSTUNREACH", "No route to host"},
};

// Linear search that returns the first match. Zero has a row of its own, so it gives "No error"
// and not the unknown text; null means the code is not listed.
const SocketErrorEntry* FindEntry(int code) {
  for (const auto& entry : kSocketErrors) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

// A null buffer or a size of zero is ignored. Otherwise snprintf cuts the text and still
// terminates it: "EINTR" in a buffer of 5 becomes "EINT".
void CopyText(const char* text, char* buffer, std::size_t size) {
  if (!buffer || size == 0) return;
  std::snprintf(buffer, size, "%s", text);
}

}  // namespace

void KWSA_GetErrorString(int code, char* buffer, std::size_t size) {
  if (const SocketErrorEntry* entry = FindEntry(code)) {
    CopyText(entry->text, buffer, size);
  } else if (buffer && size) {
    // The same cut applies here: code 9999 in a buffer of 8 gives "Unknown".
    std::snprintf(buffer, size, "Unknown error %d", code);
  }
}

void KWSA_GetShortDescription(int code, char* buffer, std::size_t size) {
  if (const SocketErrorEntry* entry = FindEntry(code)) {
    CopyText(entry->name, buffer, size);
  } else if (buffer && size) {
    // The number keeps its sign, so an unlisted -1 gives "E-1".
    std::snprintf(buffer, size, "E%d", code);
  }
}
