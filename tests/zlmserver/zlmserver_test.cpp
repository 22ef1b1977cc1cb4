#include "ZlmServer.h"
#include "ZlmTestClient.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

namespace {

class RunningServer {
 public:
  explicit RunningServer(ZlmServerOptions options) : m_server(std::move(options)) {
    std::string error;
    started = m_server.Start(error);
    EXPECT_TRUE(started) << error;
    if (started) m_thread = std::thread([this] { m_server.Run(); });
  }
  ~RunningServer() {
    m_server.Stop();
    if (m_thread.joinable()) m_thread.join();
  }
  CZlmServer& operator*() { return m_server; }
  CZlmServer* operator->() { return &m_server; }
  bool started = false;

 private:
  CZlmServer m_server;
  std::thread m_thread;
};

ZlmServerOptions TestOptions(const std::string& file = "") {
  ZlmServerOptions options;
  options.address = "127.0.0.2";
  options.port = 0;
  options.nodes = 12;
  options.databaseFile = file;
  return options;
}

// A change set of one NodeBase row of `from`, under its own key, with a new Description.
void NodeUpdate(CDatabaseMsg& from, const std::string& number, const std::string& description,
                CDatabaseMsg& changes) {
  CBaseData* nodes = from.FindTableById(76);
  ASSERT_NE(nodes, nullptr);
  CBaseData* table = changes.AddEmptyTableCopy(nodes);
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    nodes->SetCursor(i);
    if (nodes->GetText("Number") != number) continue;
    std::vector<uint8_t> key(nodes->GetKey(i), nodes->GetKey(i) + nodes->GetKeyLength());
    table->AddRecord(nodes->GetRecord(i), key.data());
    table->SetText("Description", description);
    return;
  }
  FAIL() << "no node " << number;
}

std::string DescriptionOf(CDatabaseMsg& tables, const std::string& number) {
  CBaseData* nodes = tables.FindTableById(76);
  for (int i = 0; nodes && i < nodes->GetRecordCount(); ++i) {
    nodes->SetCursor(i);
    if (nodes->GetText("Number") == number) return nodes->GetText("Description");
  }
  return "<none>";
}

bool HasRow(CDatabaseMsg& tables, int16_t tableId, const char* field, const std::string& value) {
  CBaseData* table = tables.FindTableById(tableId);
  for (int i = 0; table && i < table->GetRecordCount(); ++i) {
    table->SetCursor(i);
    if (table->GetText(field) == value) return true;
  }
  return false;
}

TEST(ZlmServer, LoginReloadChangeBroadcastErrorsAndPushes) {
  RunningServer server(TestOptions());
  ASSERT_TRUE(server.started);
  ZlmTestClient admin(server->Port()), viewer(server->Port());
  ASSERT_TRUE(admin.Connected());
  EXPECT_EQ(admin.Login("admin", "admin"), 1);
  EXPECT_GT(admin.session, 0);
  EXPECT_EQ(viewer.Login("Viewer", "viewer"), 1);  // names compare without letter case

  CDatabaseMsg tables;
  int32_t remote = 0;
  ASSERT_TRUE(admin.Reload(tables, &remote));
  EXPECT_EQ(remote, admin.session);
  EXPECT_EQ(tables.GetAction(), DB_ADDNEW);
  EXPECT_EQ(tables.GetTableCount(), 132);
  EXPECT_GT(tables.GetRelationCount(), 40);
  ASSERT_NE(tables.FindTableById(97), nullptr);
  EXPECT_EQ(tables.FindTableById(97)->GetRecordCount(), 1);
  EXPECT_EQ(tables.FindTableById(3)->GetRecordCount(), 4);  // three administrators, a template
  EXPECT_TRUE(HasRow(tables, 76, "Number", "DeskTop"));
  EXPECT_TRUE(HasRow(tables, 49, "Number", "2000"));
  EXPECT_TRUE(HasRow(tables, 71, "LoginName", "jdoe"));
  EXPECT_EQ(DescriptionOf(tables, "9001"), "admin");

  // A change set: acknowledged, then announced to every logged-in console.
  CDatabaseMsg changes;
  NodeUpdate(tables, "2000", "Renamed", changes);
  ASSERT_TRUE(admin.SendChanges(changes, DB_UPDATE, 7));
  auto ack = admin.Receive();
  ASSERT_TRUE(ack);
  EXPECT_EQ((*ack)[0], 16);
  EXPECT_EQ((*ack)[29], 7);
  auto own = admin.ReceiveId(18);
  auto other = viewer.ReceiveId(18);
  ASSERT_TRUE(own && other);
  CDatabaseMsg announced;
  ASSERT_TRUE(announced.ParseWireMessage(other->data(), other->size()));
  EXPECT_EQ(announced.GetAction(), DB_UPDATE);
  EXPECT_EQ(DescriptionOf(announced, "2000"), "Renamed");
  EXPECT_EQ(ReadWire<int32_t>(other->data() + 1), viewer.session);

  // A row that does not exist: error 43 with the text at offset 30.
  CDatabaseMsg bad;
  NodeUpdate(tables, "2001", "x", bad);
  bad.GetTable(0)->MoveFirst();
  bad.GetTable(0)->SetText("Number", "nosuch");
  bad.GetTable(0)->BuildKeys(false);
  ASSERT_TRUE(admin.SendChanges(bad, DB_UPDATE, 8));
  auto error = admin.ReceiveId(43);
  ASSERT_TRUE(error);
  EXPECT_EQ((*error)[29], 8);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(error->data() + 30)).find("does not exist"),
            std::string::npos);

  // Level 2 may not change anything.
  CDatabaseMsg byViewer;
  NodeUpdate(tables, "2001", "Viewer was here", byViewer);
  ASSERT_TRUE(viewer.SendChanges(byViewer, DB_UPDATE, 9));
  auto refused = viewer.ReceiveId(43);
  ASSERT_TRUE(refused);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(refused->data() + 30)).find("permission"),
            std::string::npos);

  // Pushed status reaches every console.
  EXPECT_EQ(server->Control("push24 2000 0x400 0x101 0x400 5"), "OK");
  for (ZlmTestClient* client : {&admin, &viewer}) {
    auto status = client->ReceiveId(24);
    ASSERT_TRUE(status);
    ASSERT_EQ(status->size(), 148u);
    EXPECT_STREQ(reinterpret_cast<const char*>(status->data() + 30), "2000");
    EXPECT_EQ(ReadWire<uint32_t>(status->data() + 67), 0x101u);
    EXPECT_EQ(ReadWire<int32_t>(status->data() + 25), 5);
  }
  EXPECT_EQ(server->Control("push76 2000 3 1 768000"), "OK");
  auto nodeStatus = admin.ReceiveId(76);
  ASSERT_TRUE(nodeStatus);
  EXPECT_STREQ(reinterpret_cast<const char*>(nodeStatus->data() + 30), "2000");
}

TEST(ZlmServer, CreateAssignsUniqueIdsAndDeleteCascades) {
  RunningServer server(TestOptions());
  ZlmTestClient admin(server->Port());
  ASSERT_EQ(admin.Login("admin", "admin"), 1);
  CDatabaseMsg tables;
  ASSERT_TRUE(admin.Reload(tables));

  CDatabaseMsg create;
  NodeUpdate(tables, "DeskTop", "New desk", create);
  CBaseData* row = create.GetTable(0);
  row->MoveFirst();
  row->SetText("Number", "4000");
  row->SetLong("UniqueID", -1);
  row->BuildKeys(false);
  ASSERT_TRUE(admin.SendChanges(create, DB_CREATENEW, 1));
  ASSERT_TRUE(admin.ReceiveId(16));
  auto added = admin.ReceiveId(18);
  ASSERT_TRUE(added);
  CDatabaseMsg rows;
  ASSERT_TRUE(rows.ParseWireMessage(added->data(), added->size()));
  EXPECT_EQ(rows.GetAction(), DB_ADDNEW);
  rows.GetTable(0)->MoveFirst();
  int32_t uid = 0;
  rows.GetTable(0)->GetLong("UniqueID", uid);
  EXPECT_GT(uid, 0);

  // Deleting a node takes its rows in the tables keyed by its Number.
  CDatabaseMsg remove;
  NodeUpdate(tables, "2000", "", remove);
  ASSERT_TRUE(admin.SendChanges(remove, DB_DELETE, 2));
  ASSERT_TRUE(admin.ReceiveId(16));
  ASSERT_TRUE(admin.ReceiveId(18));
  ASSERT_TRUE(admin.Reload(tables));
  EXPECT_FALSE(HasRow(tables, 76, "Number", "2000"));
  EXPECT_FALSE(HasRow(tables, 49, "Number", "2000"));
  EXPECT_FALSE(HasRow(tables, 58, "MemberNumber", "2000"));
  EXPECT_TRUE(HasRow(tables, 76, "Number", "4000"));
}

TEST(ZlmServer, BroadcastFirstOrderAndScriptedReplies) {
  RunningServer server(TestOptions());
  ZlmTestClient admin(server->Port());
  ASSERT_EQ(admin.Login("admin", "admin"), 1);
  CDatabaseMsg tables;
  ASSERT_TRUE(admin.Reload(tables));
  ASSERT_EQ(server->Control("order broadcast"), "OK");
  CDatabaseMsg changes;
  NodeUpdate(tables, "2001", "First", changes);
  ASSERT_TRUE(admin.SendChanges(changes, DB_UPDATE, 3));
  auto first = admin.Receive();
  auto second = admin.Receive();
  ASSERT_TRUE(first && second);
  EXPECT_EQ((*first)[0], 18);
  EXPECT_EQ((*second)[0], 16);

  ASSERT_EQ(server->Control("refuse Database is locked"), "OK");
  ASSERT_TRUE(admin.SendChanges(changes, DB_UPDATE, 4));
  auto refused = admin.ReceiveId(43);
  ASSERT_TRUE(refused);
  EXPECT_STREQ(reinterpret_cast<const char*>(refused->data() + 30), "Database is locked");

  ASSERT_EQ(server->Control("loginresult 7"), "OK");
  ZlmTestClient late(server->Port());
  EXPECT_EQ(late.Login("admin", "admin"), 7);
  ZlmTestClient wrong(server->Port());
  EXPECT_EQ(wrong.Login("admin", "nope"), 5);
}

TEST(ZlmServer, SecondLoginAsksThenTakesOver) {
  RunningServer server(TestOptions());
  ZlmTestClient first(server->Port()), second(server->Port());
  ASSERT_EQ(first.Login("admin", "admin"), 1);
  EXPECT_EQ(second.Login("admin", "admin"), 3);
  EXPECT_EQ(second.loggedIp, "127.0.0.2");
  EXPECT_EQ(second.Login("admin", "admin", true), 1);
  auto told = first.ReceiveId(8);
  ASSERT_TRUE(told);
  EXPECT_EQ(ReadWire<int32_t>(told->data() + 13), 4);
  EXPECT_TRUE(first.WaitClosed());
}

TEST(ZlmServer, MalformedMessagesDropOnlyTheirConnection) {
  RunningServer server(TestOptions());
  ZlmTestClient good(server->Port());
  ASSERT_EQ(good.Login("admin", "admin"), 1);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  std::vector<uint8_t> shortLength(30, 0);
  shortLength[0] = 1;
  WriteWire<int32_t>(shortLength.data() + 5, 10);
  cases.push_back({"length below the header", shortLength});
  std::vector<uint8_t> huge = shortLength;
  WriteWire<int32_t>(huge.data() + 5, 0x7FFFFFFF);
  cases.push_back({"absurd length", huge});
  std::vector<uint8_t> garbage(80, 0xEE);
  garbage[0] = 18;
  WriteWire<int32_t>(garbage.data() + 5, 80);
  WriteWire<int32_t>(garbage.data() + 9, 80);
  cases.push_back({"database message with garbage blocks", garbage});
  std::vector<uint8_t> login = garbage;
  login[0] = 8;
  WriteWire<int32_t>(login.data() + 9, 5000);
  cases.push_back({"login that does not inflate", login});

  for (const Case& c : cases) {
    ZlmTestClient bad(server->Port());
    ASSERT_TRUE(bad.Send(c.bytes)) << c.name;
    EXPECT_TRUE(bad.WaitClosed()) << c.name;
  }
  CDatabaseMsg tables;
  EXPECT_TRUE(good.Reload(tables));
  EXPECT_EQ(tables.GetTableCount(), 132);
}

TEST(ZlmServer, ChangesSurviveARestart) {
  const std::string file = zlmtest::MakeTempDir("zlmserver") + "/demo.zlmdb";
  {
    RunningServer server(TestOptions(file));
    ZlmTestClient admin(server->Port());
    ASSERT_EQ(admin.Login("admin", "admin"), 1);
    CDatabaseMsg tables;
    ASSERT_TRUE(admin.Reload(tables));
    CDatabaseMsg changes;
    NodeUpdate(tables, "2003", "Kept", changes);
    ASSERT_TRUE(admin.SendChanges(changes, DB_UPDATE, 1));
    ASSERT_TRUE(admin.ReceiveId(16));
  }
  RunningServer again(TestOptions(file));
  ZlmTestClient admin(again->Port());
  ASSERT_EQ(admin.Login("admin", "admin"), 1);
  CDatabaseMsg tables;
  ASSERT_TRUE(admin.Reload(tables));
  EXPECT_EQ(DescriptionOf(tables, "2003"), "Kept");
  EXPECT_GT(tables.GetRelationCount(), 40);
}

TEST(ZlmServer, ProgramWithTenThousandNodesStartsAndServesTheReload) {
  const std::string dir = zlmtest::MakeTempDir("zlmserverprog");
  const std::string portFile = dir + "/port";
  auto begin = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl(ZLMSERVER_PATH, ZLMSERVER_PATH, "--address", "127.0.0.2", "--port", "0", "--nodes",
            "10000", "--port-file", portFile.c_str(), "--control", "none", "--trace", "0",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  uint16_t port = 0;
  while (port == 0 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(30)) {
    std::ifstream in(portFile);
    int value = 0;
    if (in >> value)
      port = uint16_t(value);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  auto started = std::chrono::steady_clock::now() - begin;
  ASSERT_NE(port, 0);
  // Generous bound for a loaded machine; the benchmark-style figure is printed.
  EXPECT_LT(started, std::chrono::seconds(10));
  std::printf("start with 10000 nodes: %lld ms\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(started).count()));
  {
    ZlmTestClient admin(port);
    EXPECT_EQ(admin.Login("admin", "admin"), 1);
    CDatabaseMsg tables;
    ASSERT_TRUE(admin.Reload(tables));
    EXPECT_GE(tables.FindTableById(76)->GetRecordCount(), 10000);
  }
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
}

}  // namespace
