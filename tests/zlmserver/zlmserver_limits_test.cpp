#include "RunningServer.h"
#include "ServerMessages.h"

#include "link/MessageLimits.h"
#include "link/MsgHeader.h"
#include "messages/CRegisterReplyMsg.h"
#include "messages/CTolvanRegisterMsg.h"
#include "scrambler/Scrambler.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A server of two nodes on 127.0.0.2 at a free port.
ZlmServerOptions SmallServer() {
  ZlmServerOptions options;
  options.address = "127.0.0.2";
  options.port = 0;
  options.nodes = 2;
  return options;
}

// A bare connection to the server on 127.0.0.2 that sends whole buffers and reads framed
// messages, every wait bounded.
class Connection {
 public:
  explicit Connection(uint16_t port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.2", &address.sin_addr);
    connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Connection() { ::close(m_fd); }

  bool Send(const Bytes& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += size_t(n);
    }
    return true;
  }
  // The next message, or empty when none came in time or the server hung up (`closed`).
  Bytes Read(int timeoutMs = 60000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (m_in.size() >= kMsgHeaderSize) {
        const size_t length = size_t(ReadWire<int32_t>(m_in.data() + kMsgLengthOffset));
        if (length >= kMsgHeaderSize && m_in.size() >= length) {
          Bytes message(m_in.begin(), m_in.begin() + long(length));
          m_in.erase(m_in.begin(), m_in.begin() + long(length));
          return message;
        }
      }
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      uint8_t chunk[4096];
      const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
      if (n <= 0) {
        closed = true;
        break;
      }
      m_in.insert(m_in.end(), chunk, chunk + n);
    }
    return {};
  }
  // True when the server hung up within the time (messages before that are skipped).
  bool WaitClosed() {
    for (int i = 0; i < 1000 && !closed; ++i)
      if (Read().empty() && !closed) return false;
    return closed;
  }
  // True when the server has already hung up (no wait).
  bool HungUp() {
    uint8_t byte;
    const ssize_t n = ::recv(m_fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }
  bool LogIn(const char* name, const char* password) {
    CTolvanRegisterMsg request(1, 0);
    request.SetLoginName(name);
    char scrambled[512] = {};
    const int16_t n = Scramble(password, scrambled, sizeof scrambled - 1, 'C');
    request.SetPassword(std::string(scrambled, size_t(n > 0 ? n : 0)));
    const uint8_t* built = request.BuildMessage(true, 1);
    if (built == nullptr || !Send(Bytes(built, built + request.GetMessageLength()))) return false;
    const Bytes reply = Read();
    CRegisterReplyMsg parsed;
    if (!parsed.ParseMessage(reply.data(), reply.size()) || parsed.GetResult() != kLoginOk)
      return false;
    session = parsed.GetSessionCode();
    return true;
  }

  bool connected = false;
  int32_t session = 0;
  bool closed = false;

 private:
  int m_fd = -1;
  Bytes m_in;
};

// A database message of 9 MiB whose header claims it inflates to 2 GiB.
// Asks for the reload on a logged-in connection and expects the database back.
void ExpectReloadAnswered(Connection& connection) {
  Bytes reload(kMsgHeaderSize, 0);
  reload[0] = ZlmMsg::kReload;
  WriteWire<int32_t>(reload.data() + offsetof(MSG_HEADER, code), connection.session);
  WriteWire<int32_t>(reload.data() + kMsgLengthOffset, int32_t(kMsgHeaderSize));
  ASSERT_TRUE(connection.Send(reload));
  const Bytes answer = connection.Read();
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(answer[0], ZlmMsg::kDatabase);
}

Bytes HugeClaim(int32_t session) {
  Bytes message((9u << 20) + kDatabaseHeaderSize, 0x5A);
  message[0] = ZlmMsg::kDatabase;
  WriteWire<int32_t>(message.data() + offsetof(MSG_HEADER, code), session);
  WriteWire<int32_t>(message.data() + 5, int32_t(message.size()));
  WriteWire<int32_t>(message.data() + 9, 0x7fffffff);
  WriteWire<int32_t>(message.data() + 13, kDatabaseMoreInfo);
  return message;
}

// What a declared size would make the server allocate is bounded before login (small
// messages only) and after it (the size is checked before inflation): the sender's
// connection is dropped and the server goes on serving the others.
TEST(ZlmServerLimits, HugeDeclaredSizesCostOnlyTheirConnection) {
  zlmtest::RunningServer server(SmallServer());
  ASSERT_TRUE(server.started) << server.error;

  Connection other(server.Port());
  ASSERT_TRUE(other.LogIn("viewer", "viewer"));
  for (bool loggedIn : {false, true}) {
    SCOPED_TRACE(loggedIn ? "after login" : "before login");
    Connection sender(server.Port());
    ASSERT_TRUE(sender.connected);
    if (loggedIn) {
      ASSERT_TRUE(sender.LogIn("admin", "admin"));
    }
    sender.Send(HugeClaim(sender.session));
    EXPECT_TRUE(sender.WaitClosed());
  }
  // The other console is still served.
  ExpectReloadAnswered(other);
}

// The length a connection may announce: up to the small limit before login, up to the largest
// compressed database message after it. A length at the limit is waited for (the connection
// stays open while its bytes are missing), one past it drops the connection at once.
TEST(ZlmServerLimits, AnnouncedLengthsAtTheEdges) {
  zlmtest::RunningServer server(SmallServer());
  ASSERT_TRUE(server.started) << server.error;
  Connection other(server.Port());
  ASSERT_TRUE(other.LogIn("viewer", "viewer"));
  // A round trip on another connection: the server has read what was sent before it.
  auto roundTrip = [&] { ExpectReloadAnswered(other); };

  const struct {
    bool loggedIn;
    size_t length;
    bool accepted;
  } cases[] = {
      {false, kMaxMessageBeforeLogin, true},
      {false, kMaxMessageBeforeLogin + 1, false},
      {true, kMaxFramedMessageSize, true},
      {true, kMaxFramedMessageSize + 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.loggedIn ? "after" : "before") + " login, length " +
                 std::to_string(c.length));
    Connection sender(server.Port());
    ASSERT_TRUE(sender.connected);
    if (c.loggedIn) {
      ASSERT_TRUE(sender.LogIn("admin", "admin"));
    }
    // The header and ten bytes of the body: the rest never comes.
    Bytes start(kMsgHeaderSize + 10, 0x5A);
    start[0] = ZlmMsg::kDatabase;
    WriteWire<int32_t>(start.data() + offsetof(MSG_HEADER, code), sender.session);
    WriteWire<int32_t>(start.data() + kMsgLengthOffset, int32_t(c.length));
    ASSERT_TRUE(sender.Send(start));
    if (c.accepted) {
      roundTrip();
      roundTrip();
      EXPECT_FALSE(sender.HungUp());
    } else {
      EXPECT_TRUE(sender.WaitClosed());
    }
  }
  EXPECT_EQ(kMaxFramedMessageSize, ZlmServerOptions{}.maxMessageBytes);
}

}  // namespace
