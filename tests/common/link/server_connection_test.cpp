/*
 * Runs server connections against a loopback peer and checks what they send, what reaches the
 * listeners, what a waiting caller gets back and what they store in an archive. The fixture builds
 * a connection with a Recorder bound to it; Connect then starts a connection thread that joins the
 * peer, retries after a loss and receives. Messages reach listeners through their message maps,
 * either straight from that thread or, with a queued hand-over, when the test thread pumps.
 * Recorder and the progress log are locked because two threads use them, while g_log has no lock
 * and relies on the order of steps in its tests.
 */
#include "link/CAdminKernelConnection.h"
#include "CArchiveStream.h"
#include "link/CKernelConnection.h"
#include "link/CServerConnection.h"
#include "link/CServerDispInterface.h"
#include "net/CXRSockMgr.h"
#include "FakeUserInteraction.h"
#include "LoopbackPeer.h"
#include "link/MsgHeader.h"
#include "link/ServerHandOver.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using zlmtest::HeaderOf;
using zlmtest::kPeerAddress;
using zlmtest::LoopbackPeer;
using zlmtest::MakeMessage;
using Clock = std::chrono::steady_clock;

namespace {

// Truncates to whole milliseconds. The steady clock keeps the result free of jumps when the system
// time is set.
long MsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Holds copies of the header fields, since the message itself is freed after dispatch. The thread
// id tells which thread ran the handler.
struct Seen {
  uint8_t id;
  int32_t moreInfo;
  uint8_t ack;
  std::thread::id thread;
};

// Records what one connection hands to the listeners.
class Recorder : public CServerDispInterface {
  DECLARE_SERVER_MESSAGE_MAP()

 public:
  explicit Recorder(CServerConnection* only) : m_only(only) {}

  // Runs on whichever thread dispatches. Messages of any connection but the one under test are
  // ignored, so they cannot disturb the counts.
  void OnMessage(CServerConnection* connection, const uint8_t* message) {
    if (connection != m_only) return;
    MSG_HEADER header = HeaderOf(message);
    {
      // The lock ends with this block, before the notify, so a woken waiter does not run straight
      // into a mutex that is still held.
      std::lock_guard<std::mutex> guard(m_lock);
      m_seen.push_back(
          {header.msg_id, header.MoreInfo, header.AckNumber, std::this_thread::get_id()});
    }
    m_changed.notify_all();
  }

  // Waits until at least count messages of that id (and MoreInfo, when given) were seen.
  bool WaitFor(uint8_t id, size_t count, int moreInfo = -1,
               std::chrono::milliseconds timeout = 60s) {
    // The predicate counts the whole history, so a message that came before the call satisfies the
    // wait at once. A repeated event therefore needs a higher count: WaitFor(28, 2, 1) waits for
    // the second connect, not for a new one.
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, timeout, [&] { return CountLocked(id, moreInfo) >= count; });
  }
  size_t Count(uint8_t id, int moreInfo = -1) {
    std::lock_guard<std::mutex> guard(m_lock);
    return CountLocked(id, moreInfo);
  }
  std::vector<Seen> Snapshot() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_seen;
  }

 private:
  // The caller must hold m_lock. A negative moreInfo matches any value, so messages whose MoreInfo
  // is itself negative cannot be picked out.
  size_t CountLocked(uint8_t id, int moreInfo) const {
    size_t n = 0;
    for (const Seen& s : m_seen)
      if (s.id == id && (moreInfo < 0 || s.moreInfo == moreInfo)) ++n;
    return n;
  }

  // Only compared, never dereferenced.
  CServerConnection* m_only;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Seen> m_seen;
};

// Only these ids reach OnMessage. A count of zero for an id that is not listed proves nothing, so
// a test that looks for another id has to add it here first.
BEGIN_SERVER_MESSAGE_MAP(Recorder, CServerDispInterface)
ON_SERVER_MESSAGE(28, Recorder::OnMessage)
ON_SERVER_MESSAGE(16, Recorder::OnMessage)
ON_SERVER_MESSAGE(43, Recorder::OnMessage)
ON_SERVER_MESSAGE(76, Recorder::OnMessage)
END_SERVER_MESSAGE_MAP(Recorder, CServerDispInterface)

class ServerConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the manager is built, so that nothing the manager does at its start can still see
    // an earlier value.
    setenv("ZLM_FW_AGENT_SOCKET", (zlmtest::MakeTempDir("fw") + "/none.sock").c_str(), 1);
    manager = std::make_unique<CXRSockMgr>(0, "CONNTEST", E_APP_ID_TNADMIN);
    manager->Init(30, 5, "SOFTWARE\\Tolvan\\ConnectionTest");
  }
  void TearDown() override {
    // The connection stops before the recorder goes, because its thread calls the recorder's
    // handler. The pointer is null when a test never made a connection or has already released it.
    if (connection) connection->Stop(0);
    recorder.reset();
    connection.reset();
  }

  // Builds without connecting, so a test can still change settings or install a hand-over before
  // Connect. Before a second call the old connection must be stopped and the recorder released, as
  // the recorder is bound to the old connection.
  void Make(uint16_t port, uint16_t keepAliveSeconds = 150) {
    connection = std::make_unique<CKernelConnection>(kPeerAddress, manager.get());
    connection->SetPort(port);
    connection->SetKeepAliveInterval(keepAliveSeconds);
    recorder = std::make_unique<Recorder>(connection.get());
  }

  // Connects to the peer and waits until both ends see the connection.
  void StartConnected(LoopbackPeer& peer, uint16_t keepAliveSeconds = 150) {
    Make(peer.Port(), keepAliveSeconds);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(connection->Connect(nullptr, nullptr, EServerHandOver::kCallingThread));
    ASSERT_TRUE(recorder->WaitFor(28, 1, 1));
    // The kernel completes the handshake from the listen queue, so the connection can report
    // itself connected before the peer accepts.
    ASSERT_TRUE(peer.Accept());
  }

  // The last dispatch may still be freeing its message.
  void WaitUntilNothingIsReceived() {
    auto deadline = Clock::now() + 60s;
    while (connection->GetReceivedCount() != 0 && Clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
    // The loop also ends at the deadline; this check turns that into a failure.
    EXPECT_EQ(0u, connection->GetReceivedCount());
  }

  // Declared first and so destroyed last: the connection holds a raw pointer to the manager.
  std::unique_ptr<CXRSockMgr> manager;
  std::unique_ptr<CKernelConnection> connection;
  std::unique_ptr<Recorder> recorder;
};

TEST_F(ServerConnectionTest, ConnectionStateOnConnectAndLossThenPromptReconnect) {
  LoopbackPeer peer;
  StartConnected(peer);
  EXPECT_TRUE(connection->IsConnected());
  EXPECT_FALSE(connection->IsDisconnected());

  auto dropped = Clock::now();
  peer.Drop();
  // Message 28 carries the state in MoreInfo: 0 for the loss, 1 for a connect. The next line asks
  // for two connects because the first one is still in the history.
  ASSERT_TRUE(recorder->WaitFor(28, 1, 0));
  ASSERT_TRUE(recorder->WaitFor(28, 2, 1));
  // Only a hang guard: how soon it reconnects is the benchmarks' business.
  EXPECT_LT(MsSince(dropped), 60000);
  ASSERT_TRUE(peer.Accept());

  WaitUntilNothingIsReceived();
  std::vector<Seen> seen = recorder->Snapshot();
  // Exactly connected, lost, connected. A state reported twice would show up as a fourth entry.
  ASSERT_EQ(3u, seen.size());
  EXPECT_EQ(1, seen[0].moreInfo);
  EXPECT_EQ(0, seen[1].moreInfo);
  EXPECT_EQ(1, seen[2].moreInfo);
  // The state message is the connection's own, never read from the wire.
  EXPECT_TRUE(peer.Read(1, 300).empty());
}

TEST_F(ServerConnectionTest, RefusedServerIsRetriedQuietlyAndJoinedOnceItListens) {
  // With false the peer has a port but does not listen on it, so connects are refused until Listen
  // is called.
  LoopbackPeer peer(false);
  Make(peer.Port());
  ASSERT_TRUE(connection->Connect(nullptr, nullptr, EServerHandOver::kCallingThread));
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(connection->IsConnected());
  // True while the connection is running but not joined. After Stop both state queries give false,
  // as StopReturnsPromptlyInEveryState checks.
  EXPECT_TRUE(connection->IsDisconnected());
  // Failed attempts must not produce a state message; listeners hear nothing until the first
  // success.
  EXPECT_TRUE(recorder->Snapshot().empty());

  auto listening = Clock::now();
  peer.Listen();
  ASSERT_TRUE(recorder->WaitFor(28, 1, 1));
  // The next attempt comes (a hang guard, not a measure of the retry period).
  EXPECT_LT(MsSince(listening), 60000);
}

TEST_F(ServerConnectionTest, KeepAliveAfterOneSecondOfSilence) {
  LoopbackPeer peer;
  StartConnected(peer, 1);
  auto connected = Clock::now();
  std::vector<uint8_t> bytes = peer.Read(30, 10000);
  // Id 1, code -1 as four 0xFF bytes, length 0x1E = 30, and zeros up to the end of the header.
  const std::vector<uint8_t> expected = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x1E, 0x00, 0x00, 0x00, 0,
                                         0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                         0,    0,    0,    0,    0,    0,    0,    0,    0,    0};
  EXPECT_EQ(expected, bytes);
  // Less than the full second, because the clock starts only after StartConnected returns, when
  // part of the interval has already passed.
  EXPECT_GE(MsSince(connected), 800);
}

TEST_F(ServerConnectionTest, NoKeepAliveWhenSwitchedOff) {
  LoopbackPeer peer;
  Make(peer.Port(), 1);
  // Must come before Connect, or a keep-alive could already be on its way; StartConnected leaves
  // no room for this.
  connection->SetSendKeepAlive(false);
  ASSERT_TRUE(connection->Connect(nullptr, nullptr, EServerHandOver::kCallingThread));
  ASSERT_TRUE(peer.Accept());
  // Two and a half intervals of one second without a single byte.
  EXPECT_TRUE(peer.Read(1, 2500).empty());
}

TEST_F(ServerConnectionTest, AckNumbersRunFrom1To255ThenWrapAndRestartAfterReconnect) {
  LoopbackPeer peer;
  StartConnected(peer);
  for (int i = 1; i <= 256; ++i) {
    std::vector<uint8_t> request = MakeMessage(18, 65);
    // A non-zero start value shows that the call itself sets the position to 0 when there is no
    // reply.
    MsgPosition reply = 99;
    // No wait: only the numbering is looked at here.
    EXPECT_EQ(-1, connection->SendAndWait(request.data(), reply, 0));
    EXPECT_EQ(0u, reply);
    auto sent = peer.ReadMessage();
    ASSERT_TRUE(sent.has_value()) << i;
    // The number is one byte and 0 marks a message that expects no reply, so after 255 the 256th
    // request gets 1 and not 0.
    EXPECT_EQ(i <= 255 ? i : 1, HeaderOf(sent->data()).AckNumber) << i;
  }

  // The message is built with acknowledgement number 9; SendNoWait must put 0 on the wire instead,
  // or the peer would take it for a request with a waiter. The 30 returned is the bare header.
  std::vector<uint8_t> plain = MakeMessage(5, 0, 9);
  EXPECT_EQ(30, connection->SendNoWait(plain.data()));
  auto sentPlain = peer.ReadMessage();
  ASSERT_TRUE(sentPlain.has_value());
  EXPECT_EQ(0, HeaderOf(sentPlain->data()).AckNumber);

  peer.Drop();
  ASSERT_TRUE(recorder->WaitFor(28, 2, 1));
  ASSERT_TRUE(peer.Accept());
  std::vector<uint8_t> request = MakeMessage(18, 65);
  MsgPosition reply = 0;
  connection->SendAndWait(request.data(), reply, 0);
  auto sent = peer.ReadMessage();
  ASSERT_TRUE(sent.has_value());
  // The last request before the loss had number 1, so a counter that ran on would give 2 here.
  EXPECT_EQ(1, HeaderOf(sent->data()).AckNumber);
}

TEST_F(ServerConnectionTest, ReplyIsReturnedToTheWaiterAndToNoListener) {
  struct Case {
    uint8_t replyId;
    std::string text;
  };
  // One reply without a body and one with text, so both an empty and a filled tail are checked.
  const Case cases[] = {{16, ""}, {43, "Record is locked"}};
  LoopbackPeer peer;
  StartConnected(peer);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.replyId));
    // SendAndWait blocks the test thread, so the peer has to answer from another one.
    std::thread responder([&] {
      auto request = peer.ReadMessage();
      if (!request) return;
      // Something unrelated first, then the reply.
      peer.Send(MakeMessage(76, 5));
      peer.Send(MakeMessage(c.replyId, 0, HeaderOf(request->data()).AckNumber,
                            std::vector<uint8_t>(c.text.begin(), c.text.end())));
    });
    std::vector<uint8_t> request = MakeMessage(18, 65, 0, std::vector<uint8_t>(20, 0xAB));
    MsgPosition position = 0;
    int sent = connection->SendAndWait(request.data(), position, 60);
    responder.join();
    // The 30-byte header plus the 20 bytes of body.
    EXPECT_EQ(50, sent);
    ASSERT_NE(0u, position);
    const uint8_t* reply = connection->GetReceivedMessage(position);
    ASSERT_NE(nullptr, reply);
    EXPECT_EQ(c.replyId, reply[0]);
    // Length includes the header. For "Record is locked" it is 46, which leaves 16 characters of
    // text.
    EXPECT_EQ(c.text,
              std::string(reinterpret_cast<const char*>(reply) + 30, HeaderOf(reply).Length - 30));
    // The reply stays stored until the caller removes it, and the pointer from GetReceivedMessage
    // must not be used after this. A waiter that forgets this step leaves the received count above
    // zero.
    connection->RemoveReceivedMessage(position);
    EXPECT_EQ(nullptr, connection->GetReceivedMessage(position));
    EXPECT_EQ(0u, connection->GetReceivedCount());
  }
  EXPECT_TRUE(recorder->WaitFor(76, 2));
  // Recorder's map lists 16 and 43, so a zero here shows that the replies were kept from the
  // listeners.
  EXPECT_EQ(0u, recorder->Count(16));
  EXPECT_EQ(0u, recorder->Count(43));
}

TEST_F(ServerConnectionTest, TimeOutGivesMinusOneAlsoWhileNotConnected) {
  LoopbackPeer connectedPeer;
  LoopbackPeer refusingPeer(false);
  for (bool connected : {true, false}) {
    SCOPED_TRACE(connected);
    // The second pass replaces the connection, so its thread must be stopped before the recorder
    // it calls is released.
    if (connection) connection->Stop(0);
    recorder.reset();
    if (connected) {
      StartConnected(connectedPeer);
    } else {
      Make(refusingPeer.Port());
      ASSERT_TRUE(connection->Connect(nullptr, nullptr, EServerHandOver::kCallingThread));
    }
    std::vector<uint8_t> request = MakeMessage(18, 65);
    MsgPosition position = 42;
    auto start = Clock::now();
    EXPECT_EQ(-1, connection->SendAndWait(request.data(), position, 1));
    // Without a connection the call does not fail early but waits out the same second. The bound
    // is 900 and not 1000 to leave some tolerance.
    EXPECT_GE(MsSince(start), 900);
    EXPECT_LT(MsSince(start), 60000);  // a hang guard
    EXPECT_EQ(0u, position);
  }
}

TEST_F(ServerConnectionTest, LossOfTheConnectionEndsTheWait) {
  LoopbackPeer peer;
  StartConnected(peer);
  std::thread dropper([&] {
    // Reading the request first makes sure the loss comes after the request was sent.
    if (peer.ReadMessage()) peer.Drop();
  });
  std::vector<uint8_t> request = MakeMessage(18, 65);
  MsgPosition position = 0;
  auto start = Clock::now();
  // Far longer than the hang guard below: only the loss can end the wait in time.
  EXPECT_EQ(-1, connection->SendAndWait(request.data(), position, 240));
  dropper.join();
  EXPECT_LT(MsSince(start), 120000);
  EXPECT_EQ(0u, position);
}

TEST_F(ServerConnectionTest, LateReplyReachesNoListenerAndIsFreed) {
  LoopbackPeer peer;
  StartConnected(peer);
  std::vector<uint8_t> request = MakeMessage(18, 65);
  MsgPosition position = 0;
  EXPECT_EQ(-1, connection->SendAndWait(request.data(), position, 1));
  auto sent = peer.ReadMessage();
  ASSERT_TRUE(sent.has_value());
  ASSERT_TRUE(peer.Send(MakeMessage(16, 0, HeaderOf(sent->data()).AckNumber)));
  // A marker: messages are handled in arrival order, so once 76 is seen the late reply before it
  // has been dealt with.
  ASSERT_TRUE(peer.Send(MakeMessage(76, 1)));
  ASSERT_TRUE(recorder->WaitFor(76, 1));
  EXPECT_EQ(0u, recorder->Count(16));
  WaitUntilNothingIsReceived();
}

// Listener classes whose maps chain: the derived map first, then the base's.
std::vector<std::string>* g_log = nullptr;

class BaseListener : public CServerDispInterface {
  DECLARE_SERVER_MESSAGE_MAP()

 public:
  // With registerNow false the listener stays out of the dispatch list and is reached only by
  // direct calls to OnServerMessage.
  BaseListener(std::string name, bool registerNow)
      : CServerDispInterface(registerNow), m_name(std::move(name)) {}
  void OnDistribution(CServerConnection*, const uint8_t*) { Log("base24"); }
  void OnStatus(CServerConnection*, const uint8_t*) { Log("base76"); }

 protected:
  // Does nothing while no test has set g_log. There is no lock, so only one thread at a time may
  // dispatch to these listeners.
  void Log(const std::string& what) {
    if (g_log) g_log->push_back(m_name + ":" + what);
  }
  std::string m_name;
};

BEGIN_SERVER_MESSAGE_MAP(BaseListener, CServerDispInterface)
ON_SERVER_MESSAGE(24, BaseListener::OnDistribution)
ON_SERVER_MESSAGE(76, BaseListener::OnStatus)
END_SERVER_MESSAGE_MAP(BaseListener, CServerDispInterface)

class DerivedListener : public BaseListener {
  DECLARE_SERVER_MESSAGE_MAP()

 public:
  using BaseListener::BaseListener;
  void OnStatus(CServerConnection*, const uint8_t*) { Log("derived76"); }
  void OnLogin(CServerConnection*, const uint8_t*) { Log("derived8"); }
};

// Naming BaseListener as the base chains the two maps. Id 24 is missing here and is found there;
// 76 is found here first, so base76 does not run as well.
BEGIN_SERVER_MESSAGE_MAP(DerivedListener, BaseListener)
ON_SERVER_MESSAGE(76, DerivedListener::OnStatus)
ON_SERVER_MESSAGE(8, DerivedListener::OnLogin)
END_SERVER_MESSAGE_MAP(DerivedListener, BaseListener)

TEST(ServerMessageMap, HandlerIsFoundByMsgIdThroughChainedMaps) {
  std::vector<std::string> log;
  g_log = &log;
  DerivedListener listener("L", false);
  const struct {
    uint8_t id;
    int handled;
    const char* entry;
  } cases[] = {{76, 1, "L:derived76"}, {24, 1, "L:base24"}, {8, 1, "L:derived8"}, {99, 0, nullptr}};
  for (const auto& c : cases) {
    log.clear();
    std::vector<uint8_t> message = MakeMessage(c.id);
    // The handlers ignore the connection, so null will do. Id 99 is in neither map and gives 0.
    EXPECT_EQ(c.handled, listener.OnServerMessage(nullptr, message.data())) << int(c.id);
    // Compares the whole log, so a second handler running for the same message would fail the test
    // too.
    EXPECT_EQ(c.entry ? std::vector<std::string>{c.entry} : std::vector<std::string>{}, log)
        << int(c.id);
  }
  // The log is a local of this test; the global must not keep pointing to it.
  g_log = nullptr;
}

TEST_F(ServerConnectionTest, DispatchReachesListenersInRegistrationOrderAndFreesTheMessage) {
  LoopbackPeer peer;
  std::vector<std::string> log;
  StartConnected(peer);
  // Only the connection thread logs from here on (dispatch on the calling thread).
  g_log = &log;
  {
    DerivedListener first("A", true);
    auto gone = std::make_unique<BaseListener>("X", true);
    BaseListener second("B", true);
    // X was registered between A and B. Its destruction must take it off the list, otherwise the
    // messages below would reach a dead object.
    gone.reset();
    ASSERT_TRUE(peer.Send(MakeMessage(76, 1)));
    ASSERT_TRUE(peer.Send(MakeMessage(24, 1)));
    ASSERT_TRUE(peer.Send(MakeMessage(76, 2)));
    // Handled by the recorder alone; once it is seen, everything before has been dispatched.
    ASSERT_TRUE(peer.Send(MakeMessage(16)));
    ASSERT_TRUE(recorder->WaitFor(16, 1));
    // Dispatch runs on the connection thread: leave the list before the destructors run.
    first.UnregisterListener();
    second.UnregisterListener();
  }
  g_log = nullptr;
  WaitUntilNothingIsReceived();
  // Each message goes through A and then B before the next one starts. The recorder, registered
  // earlier, handles 76 as well, so a listener that handles a message does not keep it from the
  // later ones.
  EXPECT_EQ((std::vector<std::string>{"A:derived76", "B:base76", "A:base24", "B:base24",
                                      "A:derived76", "B:base76"}),
            log);
}

// A hand-over that only counts wake-ups; the test thread pumps.
class CountingHandOver : public IServerHandOverFactory {
 public:
  class Waker : public IServerMessageWaker {
   public:
    explicit Waker(std::shared_ptr<std::atomic<int>> wakes) : m_wakes(std::move(wakes)) {}
    // Counts without pumping, so the messages stay queued until the test thread fetches them.
    bool Wake() override {
      ++*m_wakes;
      return true;
    }

   private:
    // Shared with the factory, because a waker belongs to a connection that may outlive the
    // factory, a local of the test.
    std::shared_ptr<std::atomic<int>> m_wakes;
  };
  // The setter returns the factory it replaces and the destructor puts that one back. Objects like
  // this must therefore be destroyed in the reverse order of their creation.
  CountingHandOver() { m_previous = SetServerHandOverFactory(this); }
  ~CountingHandOver() override { SetServerHandOverFactory(m_previous); }
  std::unique_ptr<IServerMessageWaker> CreateWaker(CServerConnection&) override {
    return std::make_unique<Waker>(wakes);
  }
  std::shared_ptr<std::atomic<int>> wakes = std::make_shared<std::atomic<int>>(0);

 private:
  IServerHandOverFactory* m_previous = nullptr;
};

TEST_F(ServerConnectionTest, QueuedHandOverDispatchesOnThePumpingThreadInOrder) {
  LoopbackPeer peer;
  Make(peer.Port());
  EXPECT_FALSE(
      connection->Connect(nullptr, nullptr, EServerHandOver::kQueued));  // no hand-over installed

  CountingHandOver handOver;
  ASSERT_TRUE(connection->Connect(nullptr, nullptr, EServerHandOver::kQueued));
  ASSERT_TRUE(peer.Accept());
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(peer.Send(MakeMessage(76, i)));
  auto deadline = Clock::now() + 10s;
  while (handOver.wakes->load() < 4 && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
  // One wake per message: the connection's own state message 28 and the three sent by the peer.
  ASSERT_EQ(4, handOver.wakes->load());
  // Receiving and waking must not dispatch; nothing reaches a listener before the pump.
  EXPECT_TRUE(recorder->Snapshot().empty());
  EXPECT_EQ(4u, connection->GetHandedOverCount());

  connection->PumpPendingMessages();
  std::vector<Seen> seen = recorder->Snapshot();
  ASSERT_EQ(4u, seen.size());
  EXPECT_EQ(28, seen[0].id);
  // Index 0 holds the state message, so the message with MoreInfo i sits at index i.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(i, seen[i].moreInfo);
  for (const Seen& s : seen) EXPECT_EQ(std::this_thread::get_id(), s.thread);
  // The pump has emptied the queue, so there is nothing left to dispatch.
  EXPECT_FALSE(connection->DispatchNextHandedOver());
  EXPECT_EQ(0u, connection->GetReceivedCount());
  // Stops while the hand-over still exists; its destructor runs at the end of this test, before
  // TearDown.
  connection->Stop(0);
}

TEST_F(ServerConnectionTest, StopReturnsPromptlyInEveryState) {
  enum State { kSleepingBetweenAttempts, kWaitingInSelect, kConnecting };
  for (State state : {kSleepingBetweenAttempts, kWaitingInSelect, kConnecting}) {
    SCOPED_TRACE(static_cast<int>(state));
    // Only the select case gets a listening peer. In the sleeping case each attempt is refused at
    // once, so the connection spends its time between attempts.
    LoopbackPeer peer(state == kWaitingInSelect);
    int filler = -1;
    if (state == kConnecting) {
      // A full accept queue drops the connection's SYN, so its connect stays pending.
      peer.Listen(0);
      // On Linux a backlog of 0 still queues one connection. This socket takes that place, so the
      // connection under test finds the queue full.
      filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      inet_pton(AF_INET, kPeerAddress, &address.sin_addr);
      address.sin_port = htons(peer.Port());
      ASSERT_EQ(0, ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address));
    }
    if (state == kWaitingInSelect) {
      StartConnected(peer);
    } else {
      Make(peer.Port());
      ASSERT_TRUE(connection->Connect(nullptr, nullptr, EServerHandOver::kCallingThread));
      // Gives the connection thread time to get into the state under test.
      std::this_thread::sleep_for(300ms);
      EXPECT_FALSE(connection->IsConnected());
    }
    auto start = Clock::now();
    connection->Stop(0);
    EXPECT_LT(MsSince(start), 60000);  // a hang guard: the stop does not wait for the connect
    EXPECT_FALSE(connection->IsRunning());
    EXPECT_FALSE(connection->IsConnected());
    EXPECT_FALSE(connection->IsDisconnected());
    if (filler >= 0) ::close(filler);
    // Clears both for the next pass, in the same order as TearDown, which copes with the null
    // pointers left by the last one.
    recorder.reset();
    connection.reset();
  }
}

TEST_F(ServerConnectionTest, StoppedConnectionCanConnectAgain) {
  LoopbackPeer peer;
  StartConnected(peer);
  connection->Stop(0);
  // Nothing is sent as a farewell: the peer reads no byte after the stop.
  EXPECT_TRUE(peer.Read(1, 2000).empty());
  ASSERT_TRUE(connection->Connect(nullptr, nullptr, EServerHandOver::kCallingThread));
  // The recorder still holds the first connect, so the new one is the second.
  ASSERT_TRUE(recorder->WaitFor(28, 2, 1));
}

// The connection's part of the document file.
TEST(ConnectionArchive, WritesTheKnownBytesAndReadsThemBack) {
  CAdminKernelConnection stored("10.0.0.5", nullptr);
  stored.SetSendKeepAlive(false);
  stored.SetKeepAliveInterval(150);
  stored.SetAckTimeout(15);
  CArchiveStream out;
  stored.Serialize(out);
  // Two version bytes, the address as a length byte 8 and its text, a four-byte flag, then three
  // 16-bit values, low byte first: 0x0096 = 150 for the keep-alive interval, 0x000F = 15 for the
  // acknowledgement timeout and 0x6789 = 26505 for the port, which is the default since none was
  // set.
  const std::vector<uint8_t> expected = {0x01, 0x01, 0x08, '1',  '0',  '.',  '0',
                                         '.',  '0',  '.',  '5',  0x00, 0x00, 0x00,
                                         0x00, 0x96, 0x00, 0x0F, 0x00, 0x89, 0x67};
  EXPECT_EQ(expected, out.Data());

  std::vector<uint8_t> bytes = expected;
  bytes[11] = 0x05;  // any non-zero value reads as on
  // With the next byte this makes 0x012C = 300, a value that differs from the stored 150 and needs
  // both bytes.
  bytes[15] = 0x2C;
  bytes[16] = 0x01;
  CArchiveStream in(bytes);
  CAdminKernelConnection loaded("", nullptr);
  loaded.Serialize(in);
  EXPECT_EQ("10.0.0.5", loaded.GetServerAddress());
  EXPECT_TRUE(loaded.GetSendKeepAlive());
  EXPECT_EQ(300, loaded.GetKeepAliveInterval());
  EXPECT_EQ(15, loaded.GetAckTimeout());
  EXPECT_EQ(26505, loaded.GetPort());
  // Nothing may be left over, or whatever follows in the document would be read from the wrong
  // place.
  EXPECT_EQ(0u, in.Remaining());
}

TEST(ConnectionArchive, NewerVersionIsRefusedWithTheMessage) {
  // Either of the two leading version bytes alone must be enough for a refusal.
  for (size_t versionByte : {0u, 1u}) {
    SCOPED_TRACE(versionByte);
    zlmtest::FakeUserInteraction user;
    CKernelConnection stored("zlm.example", nullptr);
    CArchiveStream out;
    stored.Serialize(out);
    std::vector<uint8_t> bytes = out.Data();
    // One above the 1 that is written.
    bytes[versionByte] = 2;
    CArchiveStream in(bytes);
    CKernelConnection loaded("", nullptr);
    // The refusal does both: it shows one message box, collected by the fake, and throws so that
    // the load ends.
    EXPECT_THROW(loaded.Serialize(in), CUserException);
    ASSERT_EQ(1u, user.boxes.size());
    EXPECT_EQ("Invalid file version (Bad object version)", user.boxes[0].text);
  }
}

TEST(ConnectionArchive, TruncatedDataThrows) {
  CKernelConnection stored("zlm.example", nullptr);
  CArchiveStream out;
  stored.Serialize(out);
  std::vector<uint8_t> bytes = out.Data();
  // Cuts only the last value, so the read must notice the end even when everything before it was
  // complete.
  bytes.pop_back();
  CArchiveStream in(bytes);
  CKernelConnection loaded("", nullptr);
  EXPECT_THROW(loaded.Serialize(in), CArchiveException);
}

}  // namespace

namespace {

TEST_F(ServerConnectionTest, HeldMessagesAreReplayedInArrivalOrder) {
  LoopbackPeer peer;
  auto admin = std::make_unique<CAdminKernelConnection>(kPeerAddress, manager.get());
  admin->SetPort(peer.Port());
  // The fixture's recorder is bound to the fixture's own connection, so this one needs its own.
  // Declared after admin, it is destroyed before it.
  Recorder adminRecorder(admin.get());
  ASSERT_TRUE(admin->Connect(nullptr, nullptr, EServerHandOver::kCallingThread));
  ASSERT_TRUE(adminRecorder.WaitFor(28, 1, 1));
  ASSERT_TRUE(peer.Accept());

  // The calls are static and nest: messages are held until as many dialogs have closed as were
  // opened. An open without its close would go on holding messages in later tests of the same
  // process.
  CAdminKernelConnection::ModalDialogOpened();
  CAdminKernelConnection::ModalDialogOpened();
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(peer.Send(MakeMessage(76, i)));
  auto deadline = Clock::now() + 10s;
  while (admin->GetHeldCount() < 3 && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(3u, admin->GetHeldCount());
  EXPECT_FALSE(CAdminKernelConnection::ModalDialogClosed());  // one is still open
  EXPECT_EQ(0u, adminRecorder.Count(76));
  // True only for the last close, which tells the caller that it is time to replay.
  EXPECT_TRUE(CAdminKernelConnection::ModalDialogClosed());
  // The held messages have been dispatched when this returns, so the snapshot below needs no
  // waiting.
  ReplayDeferredMessages();

  std::vector<Seen> seen = adminRecorder.Snapshot();
  ASSERT_EQ(4u, seen.size());
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(76, seen[static_cast<size_t>(i)].id);
    EXPECT_EQ(i, seen[static_cast<size_t>(i)].moreInfo);
  }
  EXPECT_EQ(0u, admin->GetReceivedCount());
  admin->Stop(0);
}

}  // namespace

namespace {

// A hand-over that keeps the progress reports and handling calls in order; the test thread
// pumps.
class ProgressHandOver : public IServerHandOverFactory {
 public:
  struct Event {
    char kind;  // 'R' received, 'H' handling
    uint8_t msgId;
    int64_t a;  // received, or length
    int64_t b;  // total, or 1 = begin
  };
  // Progress comes from the connection thread and handling from the pumping thread, so the shared
  // list needs the lock.
  struct Log {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Event> events;
    void Add(const Event& e) {
      {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(e);
      }
      changed.notify_all();
    }
    template <typename Test>
    bool WaitFor(Test test) {
      // Searches the whole history, so an earlier event can satisfy the test. The test runs with
      // the lock held and must not call back into this log.
      std::unique_lock<std::mutex> guard(lock);
      return changed.wait_for(guard, 10s, [&] {
        for (const Event& e : events)
          if (test(e)) return true;
        return false;
      });
    }
    bool WaitForCount(size_t count) {
      std::unique_lock<std::mutex> guard(lock);
      return changed.wait_for(guard, 10s, [&] { return events.size() >= count; });
    }
    std::vector<Event> Snapshot() {
      std::lock_guard<std::mutex> guard(lock);
      return events;
    }
  };
  class Waker : public IServerMessageWaker {
   public:
    explicit Waker(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
    // Does not pump; the test does so itself once GetHandedOverCount shows that the messages are
    // queued.
    bool Wake() override { return true; }
    void ReceiveProgress(uint8_t msgId, int64_t received, int64_t total) override {
      m_log->Add({'R', msgId, received, total});
    }
    void Handling(uint8_t msgId, int64_t length, bool begin) override {
      m_log->Add({'H', msgId, length, begin ? 1 : 0});
    }

   private:
    std::shared_ptr<Log> m_log;
  };
  ProgressHandOver() { m_previous = SetServerHandOverFactory(this); }
  ~ProgressHandOver() override { SetServerHandOverFactory(m_previous); }
  std::unique_ptr<IServerMessageWaker> CreateWaker(CServerConnection&) override {
    return std::make_unique<Waker>(log);
  }
  std::shared_ptr<Log> log = std::make_shared<Log>();

 private:
  IServerHandOverFactory* m_previous = nullptr;
};

// A database of several megabytes takes a while to arrive: its size is known from the
// header before the body comes, the arrival is reported while it lasts and its handling is
// bracketed; short messages report nothing, and a message cut off by a loss says so.
TEST_F(ServerConnectionTest, LongMessageReportsItsArrivalAndItsHandling) {
  LoopbackPeer peer;
  Make(peer.Port());
  // The 300 KiB message lies above this limit, while the bare headers of 28 and 76 lie far below
  // it.
  connection->SetProgressThreshold(64 * 1024);
  ProgressHandOver handOver;
  ASSERT_TRUE(connection->Connect(nullptr, nullptr, EServerHandOver::kQueued));
  ASSERT_TRUE(peer.Accept());
  std::shared_ptr<ProgressHandOver::Log> log = handOver.log;

  ASSERT_TRUE(peer.Send(MakeMessage(76, 1)));
  const std::vector<uint8_t> message =
      MakeMessage(18, 65, 0, std::vector<uint8_t>(300 * 1024, 0x5a));
  const int64_t total = static_cast<int64_t>(message.size());
  // 30 + 40000 = 40030 bytes, less than the threshold of 65536. A report at this point can only
  // rest on the length given in the header, not on the amount received.
  const size_t part = kMsgHeaderSize + 40000;
  ASSERT_TRUE(peer.Send({message.begin(), message.begin() + part}));
  ASSERT_TRUE(log->WaitFor([&](const auto& e) { return e.kind == 'R' && e.b == total; }));
  {
    // Messages 28 and 76 arrived earlier; had either been reported, it would be at the front
    // instead of 18.
    const ProgressHandOver::Event first = log->Snapshot().front();
    EXPECT_EQ(first.kind, 'R');
    EXPECT_EQ(first.msgId, 18);
    EXPECT_GT(first.a, 0);
    EXPECT_LE(first.a, static_cast<int64_t>(part));
  }
  ASSERT_TRUE(peer.Send({message.begin() + part, message.end()}));
  ASSERT_TRUE(
      log->WaitFor([&](const auto& e) { return e.kind == 'R' && e.a == total && e.b == total; }));
  auto deadline = Clock::now() + 10s;
  // The last progress report may come before the message is queued, so the count has to be awaited
  // separately.
  while (connection->GetHandedOverCount() < 3 && Clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  ASSERT_EQ(connection->GetHandedOverCount(), 3u);  // 28, 76, 18

  connection->PumpPendingMessages();
  std::vector<ProgressHandOver::Event> events = log->Snapshot();
  // At least one partial and one final report, then the begin and end of the handling.
  ASSERT_GE(events.size(), 4u);
  const ProgressHandOver::Event& begin = events[events.size() - 2];
  const ProgressHandOver::Event& end = events.back();
  EXPECT_EQ(begin.kind, 'H');
  EXPECT_EQ(begin.msgId, 18);
  EXPECT_EQ(begin.a, total);
  EXPECT_EQ(begin.b, 1);
  EXPECT_EQ(end.kind, 'H');
  EXPECT_EQ(end.b, 0);
  // Everything before the handling pair is progress of the long message and never runs backwards.
  // Adding 2 to i, rather than subtracting it from the unsigned size, avoids an underflow.
  for (size_t i = 0; i + 2 < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, 'R');
    EXPECT_EQ(events[i].b, total);
    if (i > 0) EXPECT_GE(events[i].a, events[i - 1].a);
  }

  // Cut off in the middle: "will not come".
  const size_t before = events.size();
  ASSERT_TRUE(peer.Send({message.begin(), message.begin() + part}));
  ASSERT_TRUE(log->WaitForCount(before + 1));
  // Index before is the first event of the new message, which is still incomplete.
  EXPECT_LT(log->Snapshot()[before].a, total);
  peer.Drop();
  // A total of 0 says that the rest will not come. The kind must be tested too, since the end of a
  // handling also has b = 0.
  ASSERT_TRUE(log->WaitFor([](const auto& e) { return e.kind == 'R' && e.b == 0; }));
  connection->Stop(0);
}

}  // namespace
