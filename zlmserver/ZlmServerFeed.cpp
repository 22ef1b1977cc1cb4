// A connection that lives in memory: a socket pair whose far end this thread writes the
// console's bytes into and drains, so the server's framing and handlers run unchanged.
#include "ZlmServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

void CZlmServer::ServeBytes(const uint8_t* data, size_t size, bool agent) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) return;
  const int console = ends[1];
  Session session;
  session.id = m_nextSessionId++;
  session.fd = ends[0];
  session.peer = "127.0.0.2";
  session.agent = agent;
  const int id = session.id;
  m_sessions.emplace(id, std::move(session));

  auto drain = [&] {
    uint8_t chunk[65536];
    while (::read(console, chunk, sizeof chunk) > 0) {
    }
  };
  size_t done = 0;
  bool open = true;
  while (open && done < size) {
    const ssize_t n = ::write(console, data + done, std::min<size_t>(size - done, 65536));
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    if (n > 0) done += size_t(n);
    Session* served = FindSession(id);
    if (served == nullptr) break;
    try {
      open = ReadSession(*served);
    } catch (const std::bad_alloc&) {
      open = false;
    }
    drain();
    while (open && (served = FindSession(id)) != nullptr && served->outSent < served->out.size()) {
      if (!FlushSession(*served)) open = false;
      drain();
    }
  }
  CloseSession(id, open ? "fed" : "read");
  drain();
  ::close(console);
}
