/*
 * Translates between system errno values and Winsock numbers through one constant table that the
 * lookups scan from the top. The first matching row wins, so row order decides the reverse mapping
 * wherever rows share a number. A value without a row passes through both conversions unchanged,
 * while the two would-block tests do without the table.
 */
#include "net/SocketErrors.h"

#include <cerrno>

namespace {

// One row ties an errno to its library number and trace name; rows may share a number, as EACCES
// and EPERM do.
struct ErrorEntry {
  int err;
  int error;
  const char* name;
};

// First entry for a library number is the errno it maps back to.
constexpr ErrorEntry kTable[] = {
    {EINTR, sockerr::kInterrupted, "WSAEINTR"},
    {EBADF, sockerr::kBadHandle, "WSAEBADF"},
    {EACCES, sockerr::kAccessDenied, "WSAEACCES"},
    {EPERM, sockerr::kAccessDenied, "WSAEACCES"},
    {EFAULT, sockerr::kFault, "WSAEFAULT"},
    {EINVAL, sockerr::kInvalidArgument, "WSAEINVAL"},
    {EMFILE, sockerr::kTooManyOpen, "WSAEMFILE"},
    {EAGAIN, sockerr::kWouldBlock, "WSAEWOULDBLOCK"},
#if EWOULDBLOCK != EAGAIN
    {EWOULDBLOCK, sockerr::kWouldBlock, "WSAEWOULDBLOCK"},
#endif
    {EINPROGRESS, sockerr::kInProgress, "WSAEINPROGRESS"},
    {EALREADY, sockerr::kAlready, "WSAEALREADY"},
    {ENOTSOCK, sockerr::kNotSocket, "WSAENOTSOCK"},
    {EDESTADDRREQ, sockerr::kDestAddrRequired, "WSAEDESTADDRREQ"},
    {EMSGSIZE, sockerr::kMessageSize, "WSAEMSGSIZE"},
    {EADDRINUSE, sockerr::kAddressInUse, "WSAEADDRINUSE"},
    {EADDRNOTAVAIL, sockerr::kAddressNotAvailable, "WSAEADDRNOTAVAIL"},
    {ENETDOWN, sockerr::kNetworkDown, "WSAENETDOWN"},
    {ENETUNREACH, sockerr::kNetworkUnreachable, "WSAENETUNREACH"},
    {ENETRESET, sockerr::kNetworkReset, "WSAENETRESET"},
    {ECONNABORTED, sockerr::kConnectionAborted, "WSAECONNABORTED"},
    {ECONNRESET, sockerr::kConnectionReset, "WSAECONNRESET"},
    // Writing to a connection the peer has gone from: Winsock reports a reset.
    {EPIPE, sockerr::kConnectionReset, "WSAECONNRESET"},
    {ENOBUFS, sockerr::kNoBuffers, "WSAENOBUFS"},
    {EISCONN, sockerr::kIsConnected, "WSAEISCONN"},
    {ENOTCONN, sockerr::kNotConnected, "WSAENOTCONN"},
    {ESHUTDOWN, sockerr::kShutdown, "WSAESHUTDOWN"},
    {ETOOMANYREFS, sockerr::kTooManyReferences, "WSAETOOMANYREFS"},
    {ETIMEDOUT, sockerr::kTimedOut, "WSAETIMEDOUT"},
    {ECONNREFUSED, sockerr::kConnectionRefused, "WSAECONNREFUSED"},
    {ELOOP, sockerr::kLoop, "WSAELOOP"},
    {ENAMETOOLONG, sockerr::kNameTooLong, "WSAENAMETOOLONG"},
    {EHOSTDOWN, sockerr::kHostDown, "WSAEHOSTDOWN"},
    {EHOSTUNREACH, sockerr::kHostUnreachable, "WSAEHOSTUNREACH"},
};

}  // namespace

// The mapping loses detail: EPERM becomes 10013, which maps back to EACCES.
int SockErrorFromErrno(int err) {
  for (const auto& entry : kTable)
    if (entry.err == err) return entry.error;
  return err;
}

int SockErrnoFromError(int error) {
  // For 10054 the scan stops at ECONNRESET, because that row stands before the one for EPIPE.
  for (const auto& entry : kTable)
    if (entry.error == error) return entry.err;
  return error;
}

// Testing both names stays right whether EAGAIN and EWOULDBLOCK are one value or two.
bool SockIsWouldBlockErrno(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

bool SockIsWouldBlock(int error) {
  return error == sockerr::kWouldBlock || error == sockerr::kInterrupted;
}

const char* SockErrorName(int error) {
  // Host-not-found has no errno row, so its name is answered before the scan.
  if (error == sockerr::kHostNotFound) return "WSAHOST_NOT_FOUND";
  for (const auto& entry : kTable)
    if (entry.error == error) return entry.name;
  return "";
}
