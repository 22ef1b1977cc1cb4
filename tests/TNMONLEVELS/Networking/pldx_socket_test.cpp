/*
 * Tests the client socket, its address lookup and its error texts, using real loopback
 * connections. Listener is the server end: a test connects to its port and then takes the peer's
 * descriptor from Accept, all on one thread. Failures come from a port nobody listens on, an
 * unaccepted address kind, a closed socket and a peer that hangs up. The last tests need no
 * connection.
 */
#include "FormatSocketError.h"
#include "SocketErrorText.h"
#include "pldxHostInfo.h"
#include "pldxSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// A listener on 127.0.0.2 with an ephemeral port.
class Listener {
 public:
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.2", &sin.sin_addr);
    socklen_t len = sizeof sin;
    // The zero port in sin makes the kernel pick a free one, which getsockname reads back. If a
    // step fails, port stays 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0 && ::listen(fd, 2) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len) == 0) {
      port = ntohs(sin.sin_port);
    }
  }
  ~Listener() { ::close(fd); }
  // The caller owns the returned descriptor. The kernel completes connections to a listening
  // socket by itself, so Connect can return before Accept is called.
  int Accept() { return ::accept(fd, nullptr, nullptr); }

  int fd = -1;
  int port = 0;
};

TEST(pldxHostInfo, DottedAddressNeedsNoReverseLookup) {
  const pldxHostInfo info("127.0.0.2", pldxHostInfo::kByAddress);
  EXPECT_EQ(info.AddressText(), "127.0.0.2");
}

TEST(pldxHostInfo, BadInputsLeaveNoAddress) {
  EXPECT_EQ(pldxHostInfo("127.0.0.2", 2).AddressText(), "");
  EXPECT_EQ(pldxHostInfo("not-an-address", pldxHostInfo::kByAddress).AddressText(), "");
  EXPECT_EQ(pldxHostInfo(std::string(2000, 'a'), pldxHostInfo::kByName).AddressText(), "");
}

TEST(pldxSocket, ConnectsByAddressAndSendsWholeBlock) {
  Listener listener;
  ASSERT_NE(listener.port, 0);
  pldxSocket socket(listener.port);
  ASSERT_TRUE(socket.Connect("127.0.0.2", pldxHostInfo::kByAddress));
  const int peer = listener.Accept();
  ASSERT_GE(peer, 0);
  const uint8_t block[16] = {0xCD, 0xAB, 0xBE, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_EQ(socket.SendAll(block, sizeof block), 16);
  uint8_t got[16] = {};
  std::size_t have = 0;
  while (have < sizeof got) {
    const ssize_t n = ::recv(peer, got + have, sizeof got - have, 0);
    ASSERT_GT(n, 0);
    have += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(std::memcmp(got, block, sizeof block), 0);
  ::close(peer);
}

TEST(pldxSocket, ConnectFailuresReturnFalse) {
  int port = 0;
  {
    // The end of this scope closes the listener, so the saved port refuses connections.
    Listener gone;
    port = gone.port;
  }
  pldxSocket refused(port);
  EXPECT_FALSE(refused.Connect("127.0.0.2", pldxHostInfo::kByAddress));
  EXPECT_EQ(refused.LastError(), ECONNREFUSED);
  EXPECT_EQ(refused.LastErrorText(), "error calling connect():\nConnection refused: ECONNREFUSED");

  // With a live listener, the failure below must come from kind 2 and not from a refused
  // connection.
  Listener listener;
  pldxSocket wrongKind(listener.port);
  EXPECT_FALSE(wrongKind.Connect("127.0.0.2", 2));

  pldxSocket closed(listener.port);
  closed.Close();  // as if the socket could not be created
  EXPECT_FALSE(closed.Connect("127.0.0.2", pldxHostInfo::kByAddress));
  EXPECT_EQ(closed.SendAll("x", 1), -1);
}

TEST(pldxSocket, SendAfterPeerClosedReportsShortCountWithoutSignal) {
  Listener listener;
  pldxSocket socket(listener.port);
  ASSERT_TRUE(socket.Connect("127.0.0.2", pldxHostInfo::kByAddress));
  ::close(listener.Accept());
  const std::vector<uint8_t> block(65536, 0x55);
  long sent = static_cast<long>(block.size());
  // The first sends after the close can still succeed, as the kernel buffers them until the peer's
  // reset arrives. Sending therefore repeats until a count falls short, for at most 200 rounds.
  for (int i = 0; i < 200 && sent == static_cast<long>(block.size()); ++i) {
    sent = socket.SendAll(block.data(), block.size());
  }
  EXPECT_LT(sent, static_cast<long>(block.size()));  // and the process is still alive
}

TEST(SocketErrorText, LongTextAndShortName) {
  char text[1998];
  KWSA_GetErrorString(ECONNRESET, text, sizeof text);
  EXPECT_STREQ(text, "Connection reset by peer");
  KWSA_GetShortDescription(ECONNRESET, text, sizeof text);
  EXPECT_STREQ(text, "ECONNRESET");
  KWSA_GetShortDescription(123456, text, sizeof text);
  EXPECT_STREQ(text, "E123456");
  // Holds four characters and the closing zero, hence "Conn".
  char tiny[5];
  KWSA_GetErrorString(ECONNREFUSED, tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "Conn");
}

TEST(FormatSocketError, PrefixLongTextAndShortName) {
  // FormatSocketError takes the number from errno and hands it back through code.
  errno = ETIMEDOUT;
  int code = 0;
  EXPECT_STREQ(FormatSocketError("error calling send():\n", code),
               "error calling send():\nConnection timed out: ETIMEDOUT");
  EXPECT_EQ(code, ETIMEDOUT);
  const std::string longPrefix(5000, 'p');
  const std::string text = FormatSocketErrorCode(longPrefix.c_str(), ETIMEDOUT);
  EXPECT_LT(text.size(), 4000u);
}

}  // namespace
