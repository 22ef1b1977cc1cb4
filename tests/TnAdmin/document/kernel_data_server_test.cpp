// CKernelData against the stand-in server on 127.0.0.2: login, whole-database load, change
// sets acknowledged, refused and unanswered, with the user interaction scripted.

#include "CKernelData.h"
#include "ConsoleStrings.h"
#include "FakeUserInteraction.h"
#include "KernelDataFixtures.h"
#include "TestEnvironment.h"
#include "TraceTestSupport.h"
#include "ZlmServer.h"

#include "messages/CRegisterReplyMsg.h"
#include "link/CServerDispInterface.h"
#include "messages/CTolvanRegisterMsg.h"
#include "net/CXRSockMgr.h"
#include "scrambler/Scrambler.h"
#include "link/ServerHandOver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The GUI thread's side of the hand-over: the waker only counts; the test thread
// dispatches while it waits for a condition.
class CountingWaker : public IServerMessageWaker {
 public:
  explicit CountingWaker(std::condition_variable& event) : m_event(event) {}
  bool Wake() override {
    m_event.notify_all();
    return true;
  }

 private:
  std::condition_variable& m_event;
};

class Factory : public IServerHandOverFactory {
 public:
  std::unique_ptr<IServerMessageWaker> CreateWaker(CServerConnection&) override {
    return std::make_unique<CountingWaker>(event);
  }
  std::condition_variable event;
};

// Acts as the document: login replies and database messages go into the server object.
class Document : public CServerDispInterface {
  DECLARE_SERVER_MESSAGE_MAP()

 public:
  explicit Document(CKernelData& server) : m_server(server) {}
  void OnLogin(CServerConnection*, const uint8_t* message) {
    CRegisterReplyMsg reply;
    if (!reply.ParseMessage(message, ReadWire<int32_t>(message + 5))) return;
    m_server.SetConnected(false);
    m_server.SetLoginReplyCode(reply.GetResult());
    if (reply.GetResult() == 1) m_server.SetSessionCode(reply.GetSessionCode());
  }
  void OnDatabase(CServerConnection*, const uint8_t* message) {
    if (m_server.ParseDatabaseMessage(message, ReadWire<int32_t>(message + 5)))
      m_server.ApplyLastMessage();
    ++databaseMessages;
  }
  int databaseMessages = 0;

 private:
  CKernelData& m_server;
};

BEGIN_SERVER_MESSAGE_MAP(Document, CServerDispInterface)
ON_SERVER_MESSAGE(8, Document::OnLogin)
ON_SERVER_MESSAGE(18, Document::OnDatabase)
END_SERVER_MESSAGE_MAP(Document, CServerDispInterface)

class KernelDataServer : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    setenv("ZLM_FW_AGENT_SOCKET", (zlmtest::MakeTempDir("fw") + "/none.sock").c_str(), 1);
    ZlmServerOptions options;
    options.address = "127.0.0.2";
    options.port = 0;
    options.nodes = 12;
    zlm = std::make_unique<CZlmServer>(options);
    std::string error;
    ASSERT_TRUE(zlm->Start(error)) << error;
    thread = std::thread([this] { zlm->Run(); });
    previousFactory = SetServerHandOverFactory(&factory);
    manager = std::make_unique<CXRSockMgr>(0, "KDTEST", E_APP_ID_TNADMIN);
    manager->Init(30, 5, "SOFTWARE\\Tolvan\\KernelDataTest");
    auto connection = std::make_unique<CAdminKernelConnection>("127.0.0.2", manager.get());
    connection->SetPort(zlm->Port());
    server.SetConnection(std::move(connection));
    server.SetUserName("admin");
    document = std::make_unique<Document>(server);
    ASSERT_TRUE(server.GetConnection()->Connect());
  }
  void TearDown() override {
    if (server.GetConnection()) server.GetConnection()->Stop();
    document.reset();
    SetServerHandOverFactory(previousFactory);
    zlm->Stop();
    if (thread.joinable()) thread.join();
  }

  // Dispatches handed-over messages until the condition holds (at most 20 s).
  template <typename Condition>
  bool PumpUntil(Condition condition) {
    std::mutex lock;
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!server.GetConnection()->DispatchNextHandedOver()) {
        std::unique_lock<std::mutex> guard(lock);
        factory.event.wait_for(guard, 50ms);
      }
    }
    return true;
  }

  void LoginAndLoad() {
    ASSERT_TRUE(PumpUntil([&] { return server.GetConnection()->IsConnected(); }));
    server.ResetData();
    server.SetConnected(true);
    CTolvanRegisterMsg request(1, 0);
    request.SetZRTVersion(kConsoleZRTVersion);
    request.SetLoginName("admin");
    char scrambled[512] = {};
    int16_t n = Scramble("admin", scrambled, sizeof scrambled - 1, 'C');
    request.SetPassword(std::string(scrambled, size_t(n)));
    const uint8_t* built = request.BuildMessage(true, 1);
    ASSERT_NE(built, nullptr);
    std::vector<uint8_t> login(built, built + request.GetMessageLength());
    ASSERT_GT(server.GetConnection()->SendNoWait(login.data()), 0);
    ASSERT_TRUE(PumpUntil([&] { return server.GetLoginReplyCode() == 1; }));

    ASSERT_TRUE(server.SendReloadRequest());
    ASSERT_TRUE(PumpUntil([&] { return !server.IsFirstLoadPending(); }));
  }

  void Rename(const std::string& number, const std::string& description, CDatabaseMsg& changes) {
    CBaseData* nodes = server.GetTable(kNodeBaseTableId);
    CBaseData* table = changes.AddEmptyTableCopy(nodes);
    for (int i = 0; i < nodes->GetRecordCount(); ++i) {
      if (CKernelData::RowText(nodes, nodes->GetRecord(i), "Number") != number) continue;
      table->AddRecord(nodes->GetRecord(i), nodes->GetKey(i));
      table->SetText("Description", description);
    }
  }

  Factory factory;
  IServerHandOverFactory* previousFactory = nullptr;
  std::unique_ptr<CZlmServer> zlm;
  std::thread thread;
  std::unique_ptr<CXRSockMgr> manager;
  CKernelData server;
  std::unique_ptr<Document> document;
};

TEST_F(KernelDataServer, AcknowledgedChangeComesBackAsTheServersMessage) {
  zlmtest::FakeUserInteraction user;
  LoginAndLoad();
  EXPECT_EQ(server.GetSysName(), "ZLM Demo");
  EXPECT_EQ(server.GetAdminNodeNumber(), "9001");
  EXPECT_EQ(server.GetAdminLevel(), 3);
  EXPECT_GT(server.GetTable(kNodeBaseTableId)->GetRecordCount(), 12);

  // Broadcast before the acknowledgement: the held message is dispatched before the call
  // returns.
  ASSERT_EQ(zlm->Control("order broadcast"), "OK");
  CDatabaseMsg changes;
  Rename("2000", "Renamed", changes);
  const int before = document->databaseMessages;
  EXPECT_TRUE(server.SendDBMessage(changes, DB_UPDATE, 1029));
  EXPECT_EQ(document->databaseMessages, before + 1);
  EXPECT_EQ(kdtest::Text(server, "2000", kNodeBaseTableId, "Description"), "Renamed");
  EXPECT_TRUE(user.boxes.empty());
  EXPECT_GE(user.waitCursorShown, 1);
  EXPECT_EQ(user.waitDepth, 0);
}

TEST_F(KernelDataServer, ErrorAnswerAndSilenceAreShownOnce) {
  zlmtest::FakeUserInteraction user;
  LoginAndLoad();
  ASSERT_EQ(zlm->Control("refuse Database is locked"), "OK");
  CDatabaseMsg changes;
  Rename("2001", "x", changes);
  EXPECT_FALSE(server.SendDBMessage(changes, DB_UPDATE, 1029));
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text,
            "The ZLM 127.0.0.2 failed to update your changes.\nError is: Database is locked");

  std::string text;
  ASSERT_EQ(zlm->Control("refuse Full"), "OK");
  EXPECT_FALSE(server.CreateNodesInServer(changes));
  EXPECT_EQ(user.boxes.back().text,
            "The ZLM 127.0.0.2 failed to create a new node.\nError is: Full");

  server.GetConnection()->SetAckTimeout(1);
  ASSERT_EQ(zlm->Control("delay 4000"), "OK");
  user.boxes.clear();
  EXPECT_FALSE(server.SendDBMessage(changes, DB_UPDATE, 1029, &text));
  EXPECT_TRUE(user.boxes.empty());
  EXPECT_EQ(text,
            "ZLM 127.0.0.2 didn't respond to the update request.\nPlease check your network "
            "connection to this ZLM. ");
  EXPECT_NE(kdtest::Text(server, "2001", kNodeBaseTableId, "Description"), "x");
}

TEST_F(KernelDataServer, SendDBMessageTracesTheChangeSetAndTheAnswer) {
  zlmtest::FakeUserInteraction user;
  LoginAndLoad();
  tracetest::TraceCapture capture;
  dbg_SetLevel("DBOut", DBG_TRACE6);
  CDatabaseMsg changes;
  Rename("2000", "Traced", changes);
  EXPECT_TRUE(server.SendDBMessage(changes, DB_UPDATE, 1029));
  std::vector<tracetest::ConsoleLine> lines = tracetest::TakeConsoleLines();
  ASSERT_GE(lines.size(), 5u);
  using Line = tracetest::ConsoleLine;
  EXPECT_EQ(lines.front(),
            (Line{"DBOut", 8, "========Start CKernelData::SendDBMessage DB content========\n"}));
  // The set carries no action before it is built: the dump starts with its first table.
  EXPECT_EQ(lines[1], (Line{"DBOut", 8, "---------------------------------------------\n"}));
  EXPECT_EQ(lines[2], (Line{"DBOut", 8, "Content for table NodeBase:\n"}));
  EXPECT_NE(std::find(lines.begin(), lines.end(), Line{"DBOut", 8, "      Description = Traced\n"}),
            lines.end());
  EXPECT_EQ(lines[lines.size() - 2],
            (Line{"DBOut", 8, "========End CKernelData::SendDBMessage DB content========\n"}));
  EXPECT_EQ(lines.back(), (Line{"DBOut", 4, "Received ack for db message\n"}));

  // At level 1 only the failure is written.
  dbg_SetLevel("DBOut", DBG_ERROR);
  ASSERT_EQ(zlm->Control("refuse Database is locked"), "OK");
  EXPECT_FALSE(server.SendDBMessage(changes, DB_UPDATE, 1029));
  EXPECT_EQ(
      tracetest::TakeConsoleLines(),
      (std::vector<Line>{{"DBOut", 1, "Kernel db update failed. Error is: Database is locked\n"}}));
}

TEST(KernelDataNoServer, NeverConnectedServerSendsNothing) {
  zlmtest::FakeUserInteraction user;
  CKernelData server;
  CDatabaseMsg changes;
  EXPECT_FALSE(server.SendDBMessage(changes, DB_UPDATE, 1029));
  EXPECT_TRUE(user.boxes.empty());
}

}  // namespace
