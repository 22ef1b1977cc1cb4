#pragma once

// A small stand-in server for connection tests: a TCP listener on 127.0.0.2 with an
// ephemeral port, one accepted connection at a time, framed reads (30-byte header,
// Length at offset 5) and writes. Every wait is bounded. Header-only.

#include "link/MsgHeader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace zlmtest {

constexpr const char* kPeerAddress = "127.0.0.2";

inline std::vector<uint8_t> MakeMessage(uint8_t id, int32_t moreInfo = 0, uint8_t ack = 0,
                                        const std::vector<uint8_t>& body = {}) {
  std::vector<uint8_t> bytes(kMsgHeaderSize + body.size());
  MSG_HEADER header{};
  header.msg_id = id;
  header.code = 7;
  header.Length = static_cast<int32_t>(bytes.size());
  header.MoreInfo = moreInfo;
  header.AckNumber = ack;
  std::memcpy(bytes.data(), &header, sizeof header);
  if (!body.empty()) std::memcpy(bytes.data() + kMsgHeaderSize, body.data(), body.size());
  return bytes;
}

inline MSG_HEADER HeaderOf(const uint8_t* message) {
  MSG_HEADER header;
  std::memcpy(&header, message, sizeof header);
  return header;
}

class LoopbackPeer {
 public:
  // listening false: the port is bound but refuses connections until Listen().
  explicit LoopbackPeer(bool listening = true) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, kPeerAddress, &address.sin_addr);
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    if (listening) Listen();
  }
  ~LoopbackPeer() {
    Drop();
    if (m_listener >= 0) ::close(m_listener);
  }
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  uint16_t Port() const { return m_port; }
  void Listen(int backlog = 4) { ::listen(m_listener, backlog); }

  // Accepts the next connection (dropping the current one); false after the time-out.
  bool Accept(int timeoutMs = 60000) {
    Drop();
    pollfd entry{m_listener, POLLIN, 0};
    if (::poll(&entry, 1, timeoutMs) <= 0) return false;
    m_connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    return m_connection >= 0;
  }
  // Closes the accepted connection.
  void Drop() {
    if (m_connection >= 0) ::close(m_connection);
    m_connection = -1;
  }
  int Connection() const { return m_connection; }

  bool Send(const std::vector<uint8_t>& bytes) {
    return m_connection >= 0 && ::send(m_connection, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                                    static_cast<ssize_t>(bytes.size());
  }

  // Exactly count bytes, or what came before the time-out or the end of the stream.
  std::vector<uint8_t> Read(size_t count, int timeoutMs = 60000) {
    std::vector<uint8_t> bytes(count);
    size_t got = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got < count && m_connection >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) break;
      pollfd entry{m_connection, POLLIN, 0};
      if (::poll(&entry, 1, static_cast<int>(left)) <= 0) continue;
      ssize_t n = ::recv(m_connection, bytes.data() + got, count - got, 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return bytes;
  }

  // One framed message, or nothing before the time-out.
  std::optional<std::vector<uint8_t>> ReadMessage(int timeoutMs = 60000) {
    std::vector<uint8_t> header = Read(kMsgHeaderSize, timeoutMs);
    if (header.size() != kMsgHeaderSize) return std::nullopt;
    int32_t length = ReadWire<int32_t>(header.data() + kMsgLengthOffset);
    if (length < static_cast<int32_t>(kMsgHeaderSize)) return std::nullopt;
    std::vector<uint8_t> rest = Read(static_cast<size_t>(length) - kMsgHeaderSize, timeoutMs);
    if (rest.size() != static_cast<size_t>(length) - kMsgHeaderSize) return std::nullopt;
    header.insert(header.end(), rest.begin(), rest.end());
    return header;
  }

 private:
  int m_listener = -1;
  int m_connection = -1;
  uint16_t m_port = 0;
};

}  // namespace zlmtest
