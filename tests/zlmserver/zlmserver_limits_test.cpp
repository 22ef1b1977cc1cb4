#include "ServerMessages.h"
#include "ZlmServer.h"

#include "link/MsgHeader.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Reads one framed message within the time; empty when none came.
std::vector<uint8_t> ReadMessage(int fd, int timeoutMs) {
  std::vector<uint8_t> in;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (in.size() >= kMsgHeaderSize) {
      const size_t length = size_t(ReadWire<int32_t>(in.data() + kMsgLengthOffset));
      if (length >= kMsgHeaderSize && in.size() >= length) {
        in.resize(length);
        return in;
      }
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    uint8_t chunk[4096];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    in.insert(in.end(), chunk, chunk + n);
  }
  return {};
}

// A change set from a connection that has not logged in is answered without being parsed:
// its declared size (2 GiB from a 9 MiB body) is never allocated, and the server goes on.
TEST(ZlmServerLimits, HugeChangeSetsBeforeLoginAreRefusedUnread) {
  ZlmServerOptions options;
  options.address = "127.0.0.2";
  options.port = 0;
  options.nodes = 2;
  CZlmServer server(options);
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  std::thread serving([&server] { server.Run(); });

  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(server.Port());
  ::inet_pton(AF_INET, "127.0.0.2", &address.sin_addr);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  std::vector<uint8_t> message((9u << 20) + kDatabaseHeaderSize, 0x5A);
  message[0] = ZlmMsg::kDatabase;
  WriteWire<int32_t>(message.data() + 5, int32_t(message.size()));
  WriteWire<int32_t>(message.data() + 9, 0x7fffffff);
  WriteWire<int32_t>(message.data() + 13, kDatabaseMoreInfo);
  message[29] = 9;  // AckNumber
  size_t sent = 0;
  while (sent < message.size()) {
    const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    ASSERT_GT(n, 0);
    sent += size_t(n);
  }
  const std::vector<uint8_t> reply = ReadMessage(fd, 20000);
  ASSERT_GE(reply.size(), kMsgHeaderSize + 1);
  EXPECT_EQ(reply[0], ZlmMsg::kDbError);
  EXPECT_EQ(reply[29], 9);
  EXPECT_STREQ(reinterpret_cast<const char*>(reply.data() + kMsgHeaderSize), "Not logged in");
  const std::string sessions = server.Control("sessions");
  EXPECT_NE(sessions.find(" 1:-@"), std::string::npos) << sessions;

  ::close(fd);
  server.Stop();
  serving.join();
}

}  // namespace
