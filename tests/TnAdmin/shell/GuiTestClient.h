#pragma once

// A small GUI-test tool: connects to the console's socket, maps the parameter block and
// sends one request at a time. While it waits for a status it lets the caller's event loop
// run (the console answers on the same thread in tests); every wait is bounded.

#include "GuiTestProtocol.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace shelltest {

class GuiTestClient {
 public:
  static constexpr int32_t kNoAnswer = INT32_MIN;

  ~GuiTestClient() {
    if (m_block) munmap(m_block, guitest::kBlockSize);
    if (m_fd >= 0) close(m_fd);
  }

  // Connects to the socket; the errno of a refused connect is kept.
  bool Connect(const std::string& socketPath) {
    m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (m_fd < 0 || socketPath.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      error = errno;
      return false;
    }
    return true;
  }
  bool Map(const std::string& memoryPath) {
    const int fd = open(memoryPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    void* view = mmap(nullptr, guitest::kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (view == MAP_FAILED) return false;
    m_block = static_cast<uint8_t*>(view);
    return true;
  }
  guitest::ParamBlock Block() { return guitest::ParamBlock(m_block); }

  // The status, or kNoAnswer when the console closed the connection or did not answer.
  int32_t Send(int32_t window, int32_t code, const std::function<void()>& pump) {
    const auto request = guitest::EncodeRequest({window, code});
    // A console that refused us may have closed already: no SIGPIPE.
    if (send(m_fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
      return kNoAnswer;
    uint8_t reply[guitest::kReplySize];
    size_t have = 0;
    for (int i = 0; i < 4000 && have < sizeof reply; ++i) {
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, 5) > 0) {
        const ssize_t n = read(m_fd, reply + have, sizeof reply - have);
        if (n <= 0) return kNoAnswer;
        have += size_t(n);
        continue;
      }
      if (pump) pump();
    }
    return have == sizeof reply ? guitest::DecodeStatus(reply) : kNoAnswer;
  }
  int32_t Send(int32_t window, int32_t code, int32_t number, const std::function<void()>& pump) {
    Block().SetNumber(number);
    return Send(window, code, pump);
  }
  int32_t Send(int32_t window, int32_t code, const std::string& text,
               const std::function<void()>& pump) {
    Block().SetText(text);
    return Send(window, code, pump);
  }

  int error = 0;

 private:
  int m_fd = -1;
  uint8_t* m_block = nullptr;
};

}  // namespace shelltest
