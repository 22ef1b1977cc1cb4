// Hang-up and backup from the console document logged in to the stand-in on 127.0.0.2: what
// reaches the server is read from its record, the calls' end from the status it pushes back.
#include "AdminDocFixture.h"
#include "FakeUserInteraction.h"
#include "NodeItemTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace admindoc;

class NodeOperationsE2E : public AdminDocServerTest {
 protected:
  void SetUp() override {
    AdminDocServerTest::SetUp();
    if (HasFatalFailure()) return;
    server = LogInNewDoc(doc);
    ASSERT_NE(server, nullptr);
    zlm->Control("clear");
  }

  // Starts a call of the node on the stand-in and waits until the console sees it; its id.
  std::string StartCall(const std::string& number) {
    const std::string answer = zlm->Control("call " + number);
    EXPECT_EQ(answer.rfind("OK ", 0), 0u) << answer;
    EXPECT_TRUE(PumpUntil([&] { return CallCount(number) > 0; }));
    return answer.size() > 3 ? answer.substr(3) : "";
  }
  size_t CallCount(const std::string& number) {
    const CNodeStatus* status = server->FindNodeStatus(number);
    return status ? status->GetPBXCalls().size() + status->GetEndpointCalls().size() : 0;
  }
  std::string Uid(const std::string& number) {
    return std::to_string(
        CKernelData::RowInt(server->GetTable(76), server->FindRecord(number, 76), "UniqueID"));
  }

  CAdminDoc* doc = nullptr;
  CKernelData* server = nullptr;
  zlmtest::FakeUserInteraction user;
};

TEST_F(NodeOperationsE2E, HangUpOfOneCallAndOfTheWholeServer) {
  const std::string id = StartCall("2002");
  StartCall("2003");
  CNodeSelection call;
  call.Add(ITEM_CALL, "2002\t" + id, server);
  user.ScriptAnswers({IDYES});
  doc->HangUpCalls(call, true);
  ASSERT_TRUE(PumpUntil([&] { return CallCount("2002") == 0; }));
  EXPECT_EQ(RecordedEntries("hangup"),
            (std::vector<std::string>{"hangup " + Uid("2002") + " " + id}));
  EXPECT_EQ(CallCount("2003"), 1u) << "another node's call stays";

  // The server among nodes: one request for every call.
  zlm->Control("clear");
  CNodeSelection all;
  all.Add(NodeItemTypeByNumber(server, "2003"), "2003", server);
  all.Add(ITEM_SERVER, "", server);
  doc->HangUpCalls(all, false);
  ASSERT_TRUE(PumpUntil([&] { return CallCount("2003") == 0; }));
  EXPECT_EQ(RecordedEntries("hangup"), (std::vector<std::string>{"hangup -1 -1"}));
  EXPECT_EQ(user.boxes.size(), 1u);
}

TEST_F(NodeOperationsE2E, NoToTheQuestionSendsNothing) {
  StartCall("2002");
  user.ScriptAnswers({IDNO});
  CNodeSelection node;
  node.Add(NodeItemTypeByNumber(server, "2002"), "2002", server);
  doc->HangUpCalls(node, true);
  // A backup request goes after it on the same link: once it arrived, a hang-up would have.
  CNodeSelection servers;
  servers.Add(0, std::string(), server);
  doc->BackupServerDatabases(servers, 8);
  ASSERT_TRUE(PumpUntil([&] { return !RecordedEntries("backup").empty(); }));
  EXPECT_EQ(RecordedEntries("backup").size(), 1u);
  EXPECT_EQ(RecordedEntries("backup")[0].find("with code"), std::string::npos)
      << "the session's code";
  EXPECT_TRUE(RecordedEntries("hangup").empty());
  EXPECT_EQ(CallCount("2002"), 1u);
}

}  // namespace
