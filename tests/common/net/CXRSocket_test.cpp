/*
 * Drives the framed message socket over real descriptors: socket pairs, loopback connections and
 * datagram sockets. A message is a 30-byte header whose Length counts header and body, and Receive
 * puts it together over several calls, giving null with length 0 while it is incomplete and -1
 * once the connection is lost. Send keeps what the system does not take in a queue, which later
 * calls drain in order. Fixtures split the descriptors: the socket under test owns one end and the
 * test closes the other. Received buffers belong to the caller and are released with std::free.
 */
#include "net/CXRSocket.h"

#include "net/CXRSockMgr.h"
#include "data/LzoCompressor.h"
#include "link/MessageLimits.h"
#include "link/MsgHeader.h"
#include "data/CDatabaseMsg.h"
#include "net/SocketErrors.h"
#include "FakeHostLookup.h"
#include "TestEnvironment.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Fills the whole message first and then lays the header over its start, so the body consists of
// the fill byte alone. Message(18, 100) is 130 bytes long and says so in Length.
std::vector<uint8_t> Message(uint8_t id, size_t bodyLength, uint8_t fill = 0x5A) {
  std::vector<uint8_t> bytes(kMsgHeaderSize + bodyLength, fill);
  MSG_HEADER header{};
  header.msg_id = id;
  header.code = -1;
  header.Length = static_cast<int32_t>(bytes.size());
  header.MoreInfo = 3;
  std::memcpy(bytes.data(), &header, sizeof header);
  return bytes;
}

// Only the peer end is closed here. The other end is handed to a CXRSocket, which closes it, and
// closing it here too could hit a descriptor that has been reused since.
struct Pair {
  int ours = -1;
  int peer = -1;
  Pair() {
    int fds[2];
    EXPECT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
    ours = fds[0];
    peer = fds[1];
  }
  ~Pair() {
    if (peer >= 0) ::close(peer);
  }
  void Write(const std::vector<uint8_t>& bytes, size_t from, size_t count) const {
    // A peer that is already closed gives an error here instead of SIGPIPE, which would end the
    // test program.
    ASSERT_EQ(static_cast<ssize_t>(count), ::send(peer, bytes.data() + from, count, MSG_NOSIGNAL));
  }
  void ClosePeer() {
    ::close(peer);
    // Keeps the destructor from closing the same number a second time.
    peer = -1;
  }
};

// A socket without manager on our end of a socket pair.
struct PairSocket {
  Pair pair;
  CXRSocket socket{30, 5, false};
  PairSocket() { socket.SetSocket(pair.ours); }
};

// Sets the flag on the descriptor. The tests pair it with the socket's own SetNonBlocking so that
// both sides agree on the mode.
void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Waits up to 60 seconds in total and returns fewer bytes if the peer closes or time runs out, so
// callers find a shortfall by comparing sizes.
std::vector<uint8_t> ReadExactly(int fd, size_t count) {
  std::vector<uint8_t> bytes(count);
  size_t got = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (got < count && std::chrono::steady_clock::now() < deadline) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, 1000) <= 0) continue;
    ssize_t n = ::recv(fd, bytes.data() + got, count - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

TEST(CXRSocketReceive, HeaderArrivingInPiecesIsAssembled) {
  PairSocket s;
  auto message = Message(18, 100);
  // Starts at a value Receive must overwrite, to show that an incomplete message really sets the
  // length to 0.
  long length = 99;
  s.pair.Write(message, 0, 7);
  EXPECT_EQ(nullptr, s.socket.Receive(length));
  EXPECT_EQ(0, length);
  // Now 27 of the 30 header bytes are there, so the length of the message is still unknown to the
  // receiver.
  s.pair.Write(message, 7, 20);
  EXPECT_EQ(nullptr, s.socket.Receive(length));
  EXPECT_EQ(0, length);
  // The last 3 header bytes and the body arrive together, and a single call takes both. The socket
  // is blocking, so calls are made only when there is something to read.
  s.pair.Write(message, 27, message.size() - 27);
  uint8_t* received = s.socket.Receive(length);
  ASSERT_NE(nullptr, received);
  ASSERT_EQ(static_cast<long>(message.size()), length);
  EXPECT_EQ(0, std::memcmp(received, message.data(), message.size()));
  std::free(received);
}

// With no body to come, a further read on this blocking socket would hang, so the message has to
// be complete at byte 30.
TEST(CXRSocketReceive, HeaderOnlyMessageCompletesWithItsHeader) {
  PairSocket s;
  auto message = Message(5, 0);
  s.pair.Write(message, 0, message.size());
  long length = 0;
  uint8_t* received = s.socket.Receive(length);
  ASSERT_NE(nullptr, received);
  EXPECT_EQ(30, length);
  std::free(received);
}

TEST(CXRSocketReceive, BodyInPiecesOnNonBlockingSocket) {
  PairSocket s;
  SetNonBlocking(s.pair.ours);
  s.socket.SetNonBlocking();
  auto message = Message(18, 50);
  long length = 0;
  // That is the header and 10 of the 50 body bytes.
  s.pair.Write(message, 0, 40);
  EXPECT_EQ(nullptr, s.socket.Receive(length));
  EXPECT_EQ(0, length);
  EXPECT_EQ(nullptr, s.socket.Receive(length));  // nothing more yet: would block
  EXPECT_EQ(0, length);
  s.pair.Write(message, 40, message.size() - 40);
  uint8_t* received = s.socket.Receive(length);
  ASSERT_NE(nullptr, received);
  EXPECT_EQ(80, length);
  std::free(received);
}

TEST(CXRSocketReceive, PeerCloseGivesMinusOneInBothModes) {
  for (bool blocking : {true, false}) {
    SCOPED_TRACE(blocking ? "blocking" : "non-blocking");
    // Before any byte, and in the middle of a message.
    for (size_t sent : {size_t{0}, size_t{12}, size_t{45}}) {
      PairSocket s;
      if (!blocking) {
        SetNonBlocking(s.pair.ours);
        s.socket.SetNonBlocking();
      }
      auto message = Message(18, 40);
      if (sent) s.pair.Write(message, 0, sent);
      s.pair.ClosePeer();
      long length = 0;
      uint8_t* received = nullptr;
      // The first calls may only consume the bytes that arrived before the close, so the end of
      // the stream can take more than one call to show.
      for (int i = 0; i < 4 && length == 0; ++i) received = s.socket.Receive(length);
      EXPECT_EQ(nullptr, received);
      EXPECT_EQ(-1, length) << "after " << sent << " bytes";
    }
  }
}

TEST(CXRSocketReceive, UnframableLengthIsALostConnection) {
  // A length below 30 cannot even hold the header, and one above the maximum is not accepted.
  // Either way the start of the next message cannot be found, so the connection counts as lost.
  for (int32_t bad :
       {0, 1, 29, -1, -30, static_cast<int32_t>(CXRSocket::kMaxMessageLength + 1), INT32_MAX}) {
    SCOPED_TRACE(bad);
    PairSocket s;
    auto message = Message(18, 0);
    WriteWire<int32_t>(message.data() + 5, bad);
    s.pair.Write(message, 0, message.size());
    long length = 0;
    EXPECT_EQ(nullptr, s.socket.Receive(length));
    EXPECT_EQ(-1, length);
  }
}

// The largest length a logged-in peer may announce is taken, one more is refused, and what is
// held for a message follows the bytes that arrived, not the length announced.
TEST(CXRSocketReceive, AnnouncedLengthAtTheCeilingCostsOnlyWhatArrives) {
  for (bool blocking : {true, false}) {
    SCOPED_TRACE(blocking ? "blocking" : "non-blocking");
    PairSocket s;
    if (!blocking) {
      SetNonBlocking(s.pair.ours);
      s.socket.SetNonBlocking();
    }
    auto message = Message(18, 10);
    WriteWire<int32_t>(message.data() + 5, static_cast<int32_t>(CXRSocket::kMaxMessageLength));
    s.pair.Write(message, 0, message.size());
    long length = 0;
    // A blocking socket reads what is there in one call (a second would wait for the rest).
    for (int i = 0; i < (blocking ? 1 : 2); ++i) EXPECT_EQ(nullptr, s.socket.Receive(length));
    EXPECT_EQ(0, length);
    long announced = 0, read = 0;
    ASSERT_NE(nullptr, s.socket.GetPendingMessage(announced, read));
    EXPECT_EQ(CXRSocket::kMaxMessageLength, announced);
    // All 40 bytes sent have been read: the header and 10 of the body.
    EXPECT_EQ(40, read);
    // The announced length alone must not enlarge the buffer beyond its first size.
    EXPECT_LE(s.socket.GetReceiveCapacity(), CXRSocket::kFirstReceiveBuffer);
  }
  // The largest database message may grow when it is compressed, and even the worst case has to
  // fit under the limit.
  EXPECT_GE(size_t(CXRSocket::kMaxMessageLength),
            kDatabaseHeaderSize + LzoWorstCaseSize(kMaxDatabaseMessageSize - kDatabaseHeaderSize));
}

// A message larger than the first buffer arrives whole as the buffer grows, in pieces of
// any size, and the buffer never runs far ahead of the bytes read.
TEST(CXRSocketReceive, BufferGrowsAsALargeMessageArrives) {
  PairSocket s;
  SetNonBlocking(s.pair.ours);
  s.socket.SetNonBlocking();
  auto message = Message(18, 300000 - 30);
  // Multiples of 7 alone repeat every 256 bytes. The second term breaks that pattern, so a block
  // copied to the wrong place shows up in the comparison.
  for (size_t i = 30; i < message.size(); ++i) message[i] = uint8_t(i * 7 + i / 251);
  uint8_t* received = nullptr;
  long length = 0;
  size_t sent = 0;
  // The pieces bring the total to 17, 100017, 100020 and 170020. The last is cut to 129980 to end
  // at 300000. The first stops inside the header and the third is tiny, to vary where the reads
  // break off.
  for (size_t piece : {size_t(17), size_t(100000), size_t(3), size_t(70000), size_t(200000)}) {
    const size_t count = std::min(piece, message.size() - sent);
    if (count == 0) break;
    s.pair.Write(message, sent, count);
    sent += count;
    for (int i = 0; i < 64 && received == nullptr && length == 0; ++i) {
      received = s.socket.Receive(length);
      long announced = 0, read = 0;
      // Null means that no message is pending, either before its start or because it has just been
      // handed out, and the loop condition tells the two apart.
      if (s.socket.GetPendingMessage(announced, read) == nullptr) continue;
      // The buffer may be at most twice the bytes read so far, once that exceeds the first size.
      EXPECT_LE(s.socket.GetReceiveCapacity(), std::max(2 * read, CXRSocket::kFirstReceiveBuffer));
      // Draining the piece before the next is sent keeps the blocking peer from filling the
      // socket's buffer and getting stuck.
      if (size_t(read) == sent) break;
    }
  }
  ASSERT_NE(nullptr, received);
  ASSERT_EQ(long(message.size()), length);
  EXPECT_EQ(0, std::memcmp(received, message.data(), message.size()));
  std::free(received);
}

TEST(CXRSocketSend, KeepAliveBytesOnTheWire) {
  PairSocket s;
  MSG_HEADER keepAlive{};
  keepAlive.msg_id = 1;
  keepAlive.code = -1;
  keepAlive.Length = 30;
  EXPECT_EQ(30, s.socket.Send(&keepAlive, sizeof keepAlive));
  // The id, code -1 as four FF bytes, then Length 30 as a little-endian 1E. The rest of the header
  // is zero.
  std::vector<uint8_t> expected = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x1E, 0x00, 0x00, 0x00};
  expected.resize(30, 0x00);
  EXPECT_EQ(expected, ReadExactly(s.pair.peer, 30));
}

TEST(CXRSocketSend, CompressedBodyCarriesItsOriginalSize) {
  PairSocket s;
  s.socket.SetDataCompression(true);
  auto message = Message(18, 4000, 'A');
  ASSERT_GT(s.socket.Send(message.data(), static_cast<int>(message.size())), 0);
  auto header = ReadExactly(s.pair.peer, 30);
  ASSERT_EQ(30u, header.size());
  // Offset 5 holds the length on the wire including the header, and offset 9 the body size before
  // compression without it, which the receiver needs to size its output.
  int32_t total = ReadWire<int32_t>(header.data() + 5);
  int32_t original = ReadWire<int32_t>(header.data() + 9);
  EXPECT_EQ(4000, original);
  ASSERT_GT(total, 30);
  // A body of one repeated byte has to shrink, so the total stays below 30 + 4000.
  ASSERT_LT(total, 4030);
  auto body = ReadExactly(s.pair.peer, static_cast<size_t>(total - 30));
  ASSERT_EQ(static_cast<size_t>(total - 30), body.size());
  std::vector<uint8_t> inflated(4000);
  LzoCompressor lzo;
  ASSERT_NE(nullptr, lzo.Decompress(body.data(), body.size(), inflated.data(), inflated.size()));
  EXPECT_EQ(std::vector<uint8_t>(message.begin() + 30, message.end()), inflated);
  EXPECT_EQ(0, std::memcmp(header.data(), message.data(), 5));  // id and code untouched

  // A header-only message goes out as it is.
  auto bare = Message(5, 0);
  EXPECT_EQ(30, s.socket.Send(bare.data(), 30));
  EXPECT_EQ(bare, ReadExactly(s.pair.peer, 30));
}

TEST(CXRSocketSend, PartialSendIsDrainedInOrder) {
  PairSocket s;
  int small = 4096;
  ::setsockopt(s.pair.ours, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  SetNonBlocking(s.pair.ours);
  s.socket.SetNonBlocking();
  auto first = Message(18, 1 << 20, 0x11);
  auto second = Message(19, 300, 0x22);
  int sent = s.socket.Send(first.data(), static_cast<int>(first.size()));
  ASSERT_GT(sent, 0);
  ASSERT_LT(sent, static_cast<int>(first.size()));
  EXPECT_EQ(1u, s.socket.GetQueuedCount());
  // The first message is still unfinished, so this one has to wait behind it. Sending it now would
  // put its bytes in the middle of the other.
  s.socket.Send(second.data(), static_cast<int>(second.size()));
  EXPECT_EQ(2u, s.socket.GetQueuedCount());

  std::vector<uint8_t> stream;
  size_t expected = first.size() + second.size();
  std::vector<uint8_t> chunk(65536);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (stream.size() < expected && std::chrono::steady_clock::now() < deadline) {
    // Does not wait, because both ends are served by this one thread and the queue moves only when
    // the line below calls Send.
    ssize_t n = ::recv(s.pair.peer, chunk.data(), chunk.size(), MSG_DONTWAIT);
    if (n > 0) stream.insert(stream.end(), chunk.begin(), chunk.begin() + n);
    // Null with length 0 adds nothing and only pushes the queue on.
    if (s.socket.GetQueuedCount() > 0) s.socket.Send(nullptr, 0);
  }
  EXPECT_EQ(0u, s.socket.GetQueuedCount());
  ASSERT_EQ(expected, stream.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), stream.begin()));
  // The second message starts exactly where the first ends.
  EXPECT_TRUE(std::equal(second.begin(), second.end(), stream.begin() + first.size()));
}

TEST(CXRSocketSend, PeerGoneGivesAnErrorNotASignal) {
  PairSocket s;
  s.pair.ClosePeer();
  auto message = Message(18, 10);
  // The write to a closed peer must come back as an error and must not raise SIGPIPE.
  EXPECT_EQ(-1, s.socket.Send(message.data(), static_cast<int>(message.size())));
  EXPECT_EQ(sockerr::kConnectionReset, s.socket.GetLastError());
  EXPECT_FALSE(s.socket.IsValid());  // a failed blocking send closes the socket
}

TEST(CXRSocketSend, EmptyQueueGivesMinusOne) {
  PairSocket s;
  // For a stream, having nothing to send is reported as -1, whereas SendTo gives 0 for an empty
  // queue.
  EXPECT_EQ(-1, s.socket.Send(nullptr, 0));
}

// Gives its tests sockets that belong to a manager, which takes part in sending, closing and
// lookup by handle.
class ManagedSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZLM_FW_AGENT_SOCKET", (zlmtest::MakeTempDir("fw") + "/none.sock").c_str(), 1);
    manager = std::make_unique<CXRSockMgr>(0, "SOCKTEST", E_APP_ID_TNADMIN);
    manager->Init(30, 5, "SOFTWARE\\Tolvan\\SocketTest");
  }
  std::unique_ptr<CXRSockMgr> manager;
};

TEST_F(ManagedSocketTest, SendDisabledQueuesNothingAndCloseKeepsTheSocket) {
  Pair pair;
  CXRSocket* socket = manager->AllocNewSocket(30, 5, nullptr, false);
  socket->SetSocket(pair.ours);
  manager->AddNewSocket(socket);
  manager->SetSendEnabled(false);
  auto message = Message(18, 10);
  // With sending disabled the message is neither sent nor kept, and the result is 0, not an error.
  EXPECT_EQ(0, socket->Send(message.data(), static_cast<int>(message.size())));
  EXPECT_EQ(0u, socket->GetQueuedCount());
  EXPECT_EQ(0, socket->Close());
  EXPECT_TRUE(socket->IsValid());
  // An open descriptor gives its flags, at most FD_CLOEXEC, so the masked value is 0. A closed one
  // gives -1, which stays nonzero after masking.
  EXPECT_EQ(0, ::fcntl(pair.ours, F_GETFD) & ~FD_CLOEXEC);
  manager->SetSendEnabled(true);
  EXPECT_EQ(static_cast<int>(message.size()),
            socket->Send(message.data(), static_cast<int>(message.size())));
  EXPECT_EQ(message, ReadExactly(pair.peer, message.size()));
  manager->RemoveSocket(socket);
  EXPECT_EQ(nullptr, socket);
}

TEST_F(ManagedSocketTest, ConnectsOverLoopbackAndExchangesMessages) {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.2", &address.sin_addr);
  ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
  ASSERT_EQ(0, ::listen(listener, 1));
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

  CXRSocket* socket = manager->AllocNewSocket(30, 5, nullptr, false);
  // Create also registers the new handle with the manager, as the lookup below shows without a
  // call to AddNewSocket.
  ASSERT_NE(INVALID_SOCKET, socket->Create(0, 0, 1, true));
  EXPECT_EQ(socket, manager->GetSocketBySocketVal(socket->GetSocket()));
  zlmtest::FakeHostLookup names;  // "zlm.test" is 127.0.0.2
  ASSERT_EQ(0, socket->Connect("zlm.test", ntohs(address.sin_port)));
  // Accepting afterwards works on one thread because the system completes the connection through
  // the listen backlog.
  int server = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(server, 0);
  auto message = Message(8, 64);
  EXPECT_EQ(static_cast<int>(message.size()),
            socket->Send(message.data(), static_cast<int>(message.size())));
  EXPECT_EQ(message, ReadExactly(server, message.size()));
  auto reply = Message(16, 3);
  ASSERT_EQ(static_cast<ssize_t>(reply.size()),
            ::send(server, reply.data(), reply.size(), MSG_NOSIGNAL));
  bool readable = false;
  // Waits for the reply first, so the Receive below finds data.
  ASSERT_EQ(1, socket->Select(&readable, nullptr, nullptr, 30));
  long got = 0;
  uint8_t* received = socket->Receive(got);
  ASSERT_NE(nullptr, received);
  EXPECT_EQ(static_cast<long>(reply.size()), got);
  std::free(received);
  ::close(server);
  ::close(listener);
  // Saved before Close, to show that the manager can no longer find the socket by its old handle.
  // The object itself remains until RemoveSocket.
  SOCKET handle = socket->GetSocket();
  socket->Close();
  EXPECT_EQ(nullptr, manager->GetSocketBySocketVal(handle));
  manager->RemoveSocket(socket);
}

TEST_F(ManagedSocketTest, UnresolvableNameFailsAtOnce) {
  zlmtest::FakeHostLookup names;
  CXRSocket* socket = manager->AllocNewSocket(30, 5, nullptr, false);
  ASSERT_NE(INVALID_SOCKET, socket->Create(0, 0, 1, true));
  EXPECT_EQ(-1, socket->Connect("no-such-host.invalid", 26505));
  EXPECT_EQ(sockerr::kHostNotFound, socket->GetLastError());
  // One lookup and no retry.
  EXPECT_EQ(1, zlmtest::FakeHostLookup::Calls());
  std::string peer;
  unsigned port = 1;
  EXPECT_EQ(0, socket->GetPeerName(peer, port));  // never connected anywhere
  manager->RemoveSocket(socket);
}

// Datagram borders mean nothing to the framing. Message a has 50 bytes and b has 30, so the second
// datagram carries the last 40 of a and all of b.
TEST(CXRSocketDatagram, MessagesSpanAndShareDatagrams) {
  int fds[2];
  ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fds));
  CXRSocket socket(30, 5, false);
  socket.SetSocket(fds[0]);
  auto a = Message(18, 20, 0x31);
  auto b = Message(19, 0, 0x32);
  std::vector<uint8_t> both(a);
  both.insert(both.end(), b.begin(), b.end());
  // First datagram: 10 bytes; second: the rest of a and all of b.
  ASSERT_EQ(10, ::send(fds[1], both.data(), 10, 0));
  ASSERT_EQ(static_cast<ssize_t>(both.size() - 10),
            ::send(fds[1], both.data() + 10, both.size() - 10, 0));
  long length = 0;
  EXPECT_EQ(nullptr, socket.ReceiveFrom(length));
  EXPECT_EQ(0, length);
  uint8_t* first = socket.ReceiveFrom(length);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(static_cast<long>(a.size()), length);
  EXPECT_EQ(0, std::memcmp(first, a.data(), a.size()));
  std::free(first);
  // No datagram is left at this point, so b has to come from the bytes kept by the previous call.
  // Had they been dropped, this blocking socket would wait here.
  uint8_t* second = socket.ReceiveFrom(length);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(30, length);
  std::free(second);

  auto bad = Message(18, 0);
  // One header fits the datagram, but the length it announces is refused and gives -1, like a lost
  // stream.
  WriteWire<int32_t>(bad.data() + 5, 128001);
  ASSERT_EQ(30, ::send(fds[1], bad.data(), 30, 0));
  EXPECT_EQ(nullptr, socket.ReceiveFrom(length));
  EXPECT_EQ(-1, length);
  ::close(fds[1]);
}

TEST(CXRSocketDatagram, SendToGoesToTheSavedDestinationAndDropsWhatTheSystemRefuses) {
  // A receiving datagram socket on loopback, on a free port.
  const int peer = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(peer, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  ASSERT_EQ(1, inet_pton(AF_INET, "127.0.0.2", &at.sin_addr));
  ASSERT_EQ(0, ::bind(peer, reinterpret_cast<sockaddr*>(&at), sizeof at));
  socklen_t atLength = sizeof at;
  ASSERT_EQ(0, ::getsockname(peer, reinterpret_cast<sockaddr*>(&at), &atLength));
  auto receive = [peer] {
    std::vector<uint8_t> bytes(2048);
    pollfd p{peer, POLLIN, 0};
    // After five seconds the result is empty, so a datagram that never comes fails the comparison
    // instead of hanging the test.
    if (::poll(&p, 1, 5000) != 1) return std::vector<uint8_t>{};
    const ssize_t n = ::recv(peer, bytes.data(), bytes.size(), 0);
    bytes.resize(n > 0 ? size_t(n) : 0);
    return bytes;
  };

  CXRSocket socket(30, 5, false);
  socket.SetSocket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  EXPECT_EQ(0, socket.SendTo(nullptr, 0));  // nothing queued
  auto first = Message(18, 20, 0x41);
  EXPECT_EQ(-1, socket.SendTo(first.data(), static_cast<int>(first.size())));
  EXPECT_EQ(sockerr::kDestAddrRequired, socket.GetLastError());
  EXPECT_EQ(1u, socket.GetQueuedCount());  // kept until there is a destination

  // The port goes in as network order, straight from the sockaddr, while Connect takes it in host
  // order.
  socket.SaveDestAddr("127.0.0.2", at.sin_port);
  // Sends the message kept from the failed attempt, and the result is its full size of 50.
  EXPECT_EQ(static_cast<int>(first.size()), socket.SendTo(nullptr, 0));
  EXPECT_EQ(first, receive());
  // Larger than any datagram: refused, dropped, and the next message goes.
  auto huge = Message(18, 70000, 0x42);
  EXPECT_EQ(-1, socket.SendTo(huge.data(), static_cast<int>(huge.size())));
  EXPECT_EQ(0u, socket.GetQueuedCount());
  auto next = Message(19, 4, 0x43);
  EXPECT_EQ(static_cast<int>(next.size()),
            socket.SendTo(next.data(), static_cast<int>(next.size())));
  EXPECT_EQ(next, receive());
  socket.Close();
  ::close(peer);
}

}  // namespace
