// The console document against a bare loopback peer: the reload request byte by byte, the
// first-load rule and database messages that arrive after the connection went down.

#include "AdminDocFixture.h"
#include "KernelDataFixtures.h"
#include "LoopbackPeer.h"

#include <gtest/gtest.h>

namespace {

using namespace admindoc;

// Runs a real document and kernel connection against a plain loopback socket. The test itself
// plays the server: it reads the raw bytes the console sends and writes finished messages back,
// while PumpUntil() has received messages handled on the test's own thread.
class AdminDocPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    previous = SetServerHandOverFactory(&factory);
    auto owned = std::make_unique<CKernelData>();
    auto connection = std::make_unique<CAdminKernelConnection>("127.0.0.2", nullptr);
    connection->SetPort(peer->Port());
    owned->SetConnection(std::move(connection));
    owned->SetUserName("admin");
    owned->SetPassword(ScrambleText("admin"));
    // Taken before the move: from AddServer() on the document owns the server and this pointer
    // only borrows it.
    server = owned.get();
    doc.AddServer(std::move(owned));
    doc.AddView(&view);
    // The peer was made with the fixture, so its port is known and the connection can be opened
    // before Accept(). The other way round, Accept() would wait for a connection that nobody has
    // opened yet.
    ASSERT_TRUE(server->GetConnection()->Connect());
    ASSERT_TRUE(peer->Accept());
  }
  void TearDown() override {
    doc.DeleteContents();
    SetServerHandOverFactory(previous);
  }
  // Handles at most one message per turn and checks the condition before each, so messages behind
  // the one that fulfils it stay queued. Returns false after 60 seconds.
  template <typename Condition>
  bool PumpUntil(Condition condition) {
    std::mutex lock;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!server->GetConnection() || !server->GetConnection()->DispatchNextHandedOver()) {
        // The mutex is local and guards no data; wait_for() merely needs a lock. A wake-up that
        // comes just before the wait costs at most 20 ms.
        std::unique_lock<std::mutex> guard(lock);
        factory.event.wait_for(guard, 20ms);
      }
    }
    return true;
  }

  // Declared first and so destroyed last, after the document and the connections it holds.
  zlmtest::StandInHandOver factory;
  IServerHandOverFactory* previous = nullptr;
  std::unique_ptr<zlmtest::LoopbackPeer> peer = std::make_unique<zlmtest::LoopbackPeer>();
  zlmtest::FakeUserInteraction user;
  CAdminDoc doc;
  HintView view;
  CKernelData* server = nullptr;
};

TEST_F(AdminDocPeer, ReloadRequestIsABareHeaderWithTheSessionCode) {
  // Connection up: hint 3 and the login request with the stored password.
  ASSERT_TRUE(PumpUntil([&] { return !view.hints.empty(); }));
  EXPECT_EQ(view.Codes(), (std::vector<int>{HINT_SERVER_CONNECTED}));
  // The login has to be read off the socket first, or the next ReadMessage() would return it in
  // place of the reload request.
  std::optional<std::vector<uint8_t>> login = peer->ReadMessage();
  ASSERT_TRUE(login);
  EXPECT_EQ((*login)[0], 8);

  server->SetSessionCode(0x01020304);
  CAdminDoc::RequestDatabase(server);
  EXPECT_TRUE(server->IsFirstLoadPending());
  std::optional<std::vector<uint8_t>> reload = peer->ReadMessage();
  ASSERT_TRUE(reload);
  // The session code 0x01020304 appears low byte first as 04 03 02 01, right behind the first
  // byte. The whole request is 30 bytes with no data after the header.
  const std::vector<uint8_t> expected = {
      0x05, 0x04, 0x03, 0x02, 0x01, 0x1E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(*reload, expected);
}

TEST_F(AdminDocPeer, AddMessageOfAnotherSessionDuringTheFirstLoadChangesNothing) {
  ASSERT_TRUE(PumpUntil([&] { return !view.hints.empty(); }));
  server->SetSessionCode(77);
  server->SetFirstLoadPending(true);
  view.hints.clear();
  CDatabaseMsg rows;
  kdtest::NodeTable(rows, {{"2000", "Desk"}});
  // Session 78 against the server's 77: the message is well formed and differs in nothing but its
  // session.
  std::vector<uint8_t> bytes = kdtest::Wire(rows, DB_ADDNEW, 78);
  ASSERT_TRUE(peer->Send(bytes));
  ASSERT_TRUE(PumpUntil([&] { return view.hints.size() >= 3; }));
  // The three hints come even for a refused message, so they don't prove a merge; the record
  // lookup and the pending flag below do.
  EXPECT_EQ(view.Codes(), (std::vector<int>{6, 9, 7}));
  EXPECT_EQ(server->FindRecord("2000", kNodeBaseTableId), nullptr);
  EXPECT_TRUE(server->IsFirstLoadPending());

  // The right session's load is applied and ends the first load.
  view.hints.clear();
  ASSERT_TRUE(peer->Send(kdtest::Wire(rows, DB_ADDNEW, 77)));
  ASSERT_TRUE(PumpUntil([&] { return view.hints.size() >= 3; }));
  EXPECT_NE(server->FindRecord("2000", kNodeBaseTableId), nullptr);
  EXPECT_FALSE(server->IsFirstLoadPending());
}

TEST_F(AdminDocPeer, MessageOfAnotherMoreInfoIsIgnored) {
  ASSERT_TRUE(PumpUntil([&] { return !view.hints.empty(); }));
  view.hints.clear();
  CDatabaseMsg rows;
  kdtest::NodeTable(rows, {{"2000", "Desk"}});
  std::vector<uint8_t> bytes = kdtest::Wire(rows, DB_ADDNEW, 0);
  // Overwrites four bytes of the finished message in place, so the rows stay valid and only this
  // header value differs.
  WriteWire<int32_t>(bytes.data() + 13, 64);
  ASSERT_TRUE(peer->Send(bytes));
  // A status message behind it shows that the first one was handled.
  ASSERT_TRUE(peer->Send(zlmtest::MakeMessage(24, 0, 0, std::vector<uint8_t>(118, 0))));
  PumpUntil([&] { return !view.hints.empty(); });
  // The database message was sent first, so its HINT_DB_BEFORE would be among the hints by now if
  // it had been applied.
  for (int hint : view.Codes()) EXPECT_NE(hint, HINT_DB_BEFORE);
}

TEST_F(AdminDocPeer, DatabaseMessageAfterTheConnectionWentDownHasNoHintSeven) {
  ASSERT_TRUE(PumpUntil([&] { return !view.hints.empty(); }));
  server->ResetData();
  CDatabaseMsg rows;
  kdtest::NodeTable(rows, {{"2000", "Desk"}});
  ASSERT_TRUE(peer->Send(kdtest::Wire(rows, DB_ADDNEW, 0)));
  // Wait until the message is queued, then lose the connection before handling it.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  // Only the count is polled here; dispatching would handle the message while the connection is
  // still up.
  while (server->GetConnection()->GetHandedOverCount() == 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  peer.reset();  // no listener either: the connection stays down
  while (server->GetConnection()->IsConnected() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  view.hints.clear();
  ASSERT_TRUE(server->GetConnection()->DispatchNextHandedOver());
  // The same kind of message gives 6, 9, 7 on a live connection. Here the rows are still merged,
  // but the last hint is left out.
  EXPECT_EQ(view.Codes(), (std::vector<int>{6, 9}));
  EXPECT_NE(server->FindRecord("2000", kNodeBaseTableId), nullptr);
}

TEST_F(AdminDocPeer, MessagesForARemovedServerAreNeverDispatched) {
  ASSERT_TRUE(PumpUntil([&] { return !view.hints.empty(); }));
  ASSERT_TRUE(peer->Send(zlmtest::MakeMessage(24, 0, 0, std::vector<uint8_t>(118, 0))));
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (server->GetConnection()->GetHandedOverCount() == 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  CNodeSelection selection;
  selection.Add(ITEM_SERVER, "", server);
  // Answers the question that removing a server asks; without a scripted answer the removal isn't
  // confirmed.
  user.ScriptAnswers({IDYES});
  view.hints.clear();
  EXPECT_EQ(doc.RemoveServers(selection), 1);
  EXPECT_EQ(doc.GetServerCount(), 0);
  // The status message is still queued at this point, and its hint must not show up beside the
  // removal.
  EXPECT_EQ(view.Codes(), (std::vector<int>{HINT_SERVER_REMOVED}));
  // The document has dropped the server it owned, so the borrowed pointer must not be used again.
  server = nullptr;
}

}  // namespace
