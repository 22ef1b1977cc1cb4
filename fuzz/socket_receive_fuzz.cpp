// Feeds arbitrary bytes to the framed receive path: the first byte picks stream or
// datagram framing and how the rest is cut into writes; every input must end with the
// socket reporting the connection lost or the data used up, never a crash or a stall.
#include "net/CXRSocket.h"

#include "link/MsgHeader.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool datagram = (data[0] & 1) != 0;
  const size_t piece = 1 + (data[0] >> 1) * 7;  // 1 to 890 bytes per write
  ++data;
  --size;
  if (size > 60000) size = 60000;  // stays within the socket buffer: no writer thread needed

  int fds[2];
  if (::socketpair(AF_UNIX, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0, fds) != 0)
    return 0;
  int buffer = 1 << 20;
  ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  ::setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  size_t datagrams = 0;
  for (size_t at = 0; at < size; at += piece) {
    size_t count = size - at < piece ? size - at : piece;
    if (::send(fds[1], data + at, count, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) break;
    ++datagrams;
  }
  CXRSocket socket(30, 5, false);
  socket.SetSocket(fds[0]);
  long length = 0;
  if (datagram) {
    // Non-blocking: the end of the input shows as would-block.
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    socket.SetNonBlocking();
    for (size_t i = 0; i < datagrams * 2 + 4; ++i) {
      uint8_t* message = socket.ReceiveFrom(length);
      if (message) {
        if (length < 30 || ReadWire<int32_t>(message + 5) != length) std::abort();
        std::free(message);
      }
    }
  } else {
    ::close(fds[1]);
    fds[1] = -1;
    for (size_t i = 0; i < size + 4; ++i) {
      uint8_t* message = socket.Receive(length);
      if (message) {
        if (length < 30 || ReadWire<int32_t>(message + 5) != length) std::abort();
        std::free(message);
      } else if (length == -1) {
        break;
      }
    }
  }
  if (fds[1] >= 0) ::close(fds[1]);
  return 0;
}
