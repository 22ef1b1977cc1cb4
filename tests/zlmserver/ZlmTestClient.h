#pragma once

// A console-side test peer of the stand-in server: a TCP connection to 127.0.0.2 that sends
// whole messages and receives them framed by MSG_HEADER.Length, every wait bounded.

#include "CDatabaseMsg.h"
#include "CRegisterReplyMsg.h"
#include "CTolvanRegisterMsg.h"
#include "MsgHeader.h"
#include "Scrambler.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

class ZlmTestClient {
 public:
  explicit ZlmTestClient(uint16_t port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
    // From 127.0.0.2 too, so that the address the server reports is known.
    sockaddr_in local = a;
    local.sin_port = 0;
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~ZlmTestClient() { ::close(m_fd); }
  bool Connected() const { return m_connected; }

  bool Send(const uint8_t* data, size_t length) {
    return ::send(m_fd, data, length, MSG_NOSIGNAL) == ssize_t(length);
  }
  bool Send(const std::vector<uint8_t>& bytes) { return Send(bytes.data(), bytes.size()); }

  // The next whole message, or nothing after the time-out or when the server closed.
  std::optional<std::vector<uint8_t>> Receive(int timeoutMs = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (m_buffer.size() >= 30) {
        int32_t length = ReadWire<int32_t>(m_buffer.data() + 5);
        if (length >= 30 && m_buffer.size() >= size_t(length)) {
          std::vector<uint8_t> message(m_buffer.begin(), m_buffer.begin() + length);
          m_buffer.erase(m_buffer.begin(), m_buffer.begin() + length);
          return message;
        }
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) return std::nullopt;
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, int(left)) <= 0) continue;
      uint8_t chunk[65536];
      ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
      if (n <= 0) {
        m_closed = true;
        return std::nullopt;
      }
      m_buffer.insert(m_buffer.end(), chunk, chunk + n);
    }
  }
  // Skips other messages until one of that id arrives.
  std::optional<std::vector<uint8_t>> ReceiveId(uint8_t id, int timeoutMs = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      auto message = Receive(int(std::max<int64_t>(left, 1)));
      if (!message) return std::nullopt;
      if ((*message)[0] == id) return message;
    }
    return std::nullopt;
  }
  // True when the server closed the connection within the time.
  bool WaitClosed(int timeoutMs = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_closed && std::chrono::steady_clock::now() < deadline) Receive(200);
    return m_closed;
  }

  // Logs in as the console does; returns the reply's result code (0 without a reply).
  int32_t Login(const std::string& name, const std::string& password, bool force = false) {
    CTolvanRegisterMsg request(1, 0);
    request.SetZRTVersion(kConsoleZRTVersion);
    request.SetLoginName(name);
    char scrambled[512] = {};
    int16_t n = Scramble(password.c_str(), scrambled, sizeof scrambled - 1, 'C');
    request.SetPassword(n > 0 ? std::string(scrambled, size_t(n)) : std::string());
    request.SetForce(force);
    const uint8_t* built = request.BuildMessage(true, 1);
    if (built == nullptr || !Send(built, request.GetMessageLength())) return 0;
    auto reply = ReceiveId(8);
    if (!reply) return 0;
    CRegisterReplyMsg parsed;
    if (!parsed.ParseMessage(reply->data(), reply->size())) return 0;
    parsed.GetCurrentlyLoggedIP(loggedIp);
    if (parsed.GetResult() == 1) session = parsed.GetSessionCode();
    return parsed.GetResult();
  }

  // Sends the reload request and parses the answer into `tables`.
  bool Reload(CDatabaseMsg& tables, int32_t* remoteId = nullptr) {
    std::vector<uint8_t> request(30, 0);
    request[0] = 5;
    WriteWire<int32_t>(request.data() + 1, session);
    WriteWire<int32_t>(request.data() + 5, 30);
    if (!Send(request)) return false;
    auto answer = ReceiveId(18, 30000);
    if (!answer) return false;
    if (remoteId) *remoteId = ReadWire<int32_t>(answer->data() + 17);
    tables.RemoveAll();
    return tables.ParseWireMessage(answer->data(), answer->size());
  }

  // Sends a change set the way the console does (compressed, descriptors, session code).
  bool SendChanges(CDatabaseMsg& changes, int16_t action, uint8_t ack) {
    const uint8_t* built = changes.BuildWireMessage(action, 1, true);
    if (built == nullptr) return false;
    std::vector<uint8_t> bytes(built, built + changes.GetWireLength());
    WriteWire<int32_t>(bytes.data() + 1, session);
    bytes[29] = ack;
    return Send(bytes);
  }

  int32_t session = 0;
  std::string loggedIp;

 private:
  int m_fd = -1;
  bool m_connected = false;
  bool m_closed = false;
  std::vector<uint8_t> m_buffer;
};
