#pragma once

// The socket library reports and acts on error numbers as the server link has always
// numbered them (the Winsock numbers, 10035 would-block, 10050-10065 network and
// connection failures). One table maps the system's errno values onto them, so the
// callers' rules ("10054 closes the socket", "9999 or less keeps the queue") read the
// same on every system.

namespace sockerr {

constexpr int kInterrupted = 10004;          // WSAEINTR
constexpr int kBadHandle = 10009;            // WSAEBADF
constexpr int kAccessDenied = 10013;         // WSAEACCES
constexpr int kFault = 10014;                // WSAEFAULT
constexpr int kInvalidArgument = 10022;      // WSAEINVAL
constexpr int kTooManyOpen = 10024;          // WSAEMFILE
constexpr int kWouldBlock = 10035;           // WSAEWOULDBLOCK
constexpr int kInProgress = 10036;           // WSAEINPROGRESS
constexpr int kAlready = 10037;              // WSAEALREADY
constexpr int kNotSocket = 10038;            // WSAENOTSOCK
constexpr int kDestAddrRequired = 10039;     // WSAEDESTADDRREQ
constexpr int kMessageSize = 10040;          // WSAEMSGSIZE
constexpr int kAddressInUse = 10048;         // WSAEADDRINUSE
constexpr int kAddressNotAvailable = 10049;  // WSAEADDRNOTAVAIL
constexpr int kNetworkDown = 10050;          // WSAENETDOWN
constexpr int kNetworkUnreachable = 10051;   // WSAENETUNREACH
constexpr int kNetworkReset = 10052;         // WSAENETRESET
constexpr int kConnectionAborted = 10053;    // WSAECONNABORTED
constexpr int kConnectionReset = 10054;      // WSAECONNRESET
constexpr int kNoBuffers = 10055;            // WSAENOBUFS
constexpr int kIsConnected = 10056;          // WSAEISCONN
constexpr int kNotConnected = 10057;         // WSAENOTCONN
constexpr int kShutdown = 10058;             // WSAESHUTDOWN
constexpr int kTooManyReferences = 10059;    // WSAETOOMANYREFS
constexpr int kTimedOut = 10060;             // WSAETIMEDOUT
constexpr int kConnectionRefused = 10061;    // WSAECONNREFUSED
constexpr int kLoop = 10062;                 // WSAELOOP
constexpr int kNameTooLong = 10063;          // WSAENAMETOOLONG
constexpr int kHostDown = 10064;             // WSAEHOSTDOWN
constexpr int kHostUnreachable = 10065;      // WSAEHOSTUNREACH
constexpr int kHostNotFound = 11001;         // WSAHOST_NOT_FOUND

// Highest number that is not a socket error; such errors leave a send queue intact.
constexpr int kLastNonSocketError = 9999;

}  // namespace sockerr

// The library's number for a system errno; values without an entry pass through unchanged
// (they are all 9999 or less on POSIX systems).
int SockErrorFromErrno(int err);

// The errno a library number stands for, or the number itself when it has no entry.
int SockErrnoFromError(int error);

// A call that could not finish now but may later: EAGAIN, EWOULDBLOCK, EINTR.
bool SockIsWouldBlockErrno(int err);

// The same test on a library number (would-block or interrupted).
bool SockIsWouldBlock(int error);

// Short name of a library number for traces ("WSAECONNRESET"), "" when unknown.
const char* SockErrorName(int error);
