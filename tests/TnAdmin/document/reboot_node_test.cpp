// Rebooting nodes: the enabling rule, the question (with the warning when a node is in a
// call) and one node command of type 2 per node that has a NodeBase row, on a small server
// without a connection; the commands are read back from what the document sends.
#include "CAdminDoc.h"
#include "ConsoleStrings.h"
#include "DocumentFixture.h"
#include "FakeUserInteraction.h"
#include "NodeItemTypes.h"

#include "messages/CNodeCommand.h"
#include "util/StringTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using docfixture::CServerFixture;

// Both bits have to be set for a node to count as logged on: the case that leaves K1 with
// TEL_NODE_CONNECT_STATE alone expects no question.
constexpr uint32_t kLoggedOn = TEL_DATA_CONNECT_STATE | TEL_NODE_CONNECT_STATE;

class SendingDoc : public CAdminDoc {
 public:
  // Keeps a copy of the bytes and reports success, so the document carries on as if the command
  // had gone out and Sent() can parse it later.
  bool SendWithoutWaiting(CKernelData*, std::vector<uint8_t>& message) override {
    sent.push_back(message);
    return true;
  }
  std::vector<std::vector<uint8_t>> sent;
};

// Q1 and K1 are nodes that can be rebooted, told apart by mask and, for K1, by its hardware row
// with 13; D1 has no mask and 1 in that row, and is the kind that is refused.
CServerFixture RebootServer(uint8_t level) {
  CServerFixture f;
  f.Admin("9001", level).Node({.number = "9001", .description = "admin", .mask = 0x1});
  f.Node(
      {.number = "Q1", .description = "Quill", .mask = 1ull << 32, .mac = "QM1", .build = "0001"});
  f.Node({.number = "K1", .description = "KT", .mask = 0x2000, .mac = "KM1"});
  f.ZRTHWGeneral("KM1", 13);
  f.Node({.number = "D1", .description = "Desk", .mac = "DM1"}).ZRTHWGeneral("DM1", 1);
  return f;
}

class RebootNode : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    Load(3);
  }
  // May be called again within a test: it puts the three nodes back to logged on and sets the
  // administrator's level anew. The code 321 is what the commands must carry.
  void Load(uint8_t level) {
    ASSERT_TRUE(RebootServer(level).Load(server, "9001"));
    server.SetSessionCode(321);
    for (const char* n : {"Q1", "K1", "D1"}) docfixture::SetNodeWord(server, n, kLoggedOn);
  }
  // The kind is looked up by number, so the server must be loaded first and a number without a row
  // needs its kind given by hand.
  CNodeSelection Select(std::initializer_list<const char*> numbers) {
    CNodeSelection s;
    for (const char* n : numbers) s.Add(NodeItemTypeByNumber(&server, n), n, &server);
    return s;
  }
  int32_t UniqueIdOf(const std::string& number) {
    return int32_t(
        CKernelData::RowInt(server.GetTable(76), server.FindRecord(number, 76), "UniqueID"));
  }
  // Parses the captured messages in the order they were sent; each must be exactly 167 bytes long.
  std::vector<CNodeCommandMessage> Sent() {
    std::vector<CNodeCommandMessage> out;
    for (const auto& bytes : doc.sent) {
      CNodeCommandMessage m;
      EXPECT_TRUE(m.Parse(bytes.data(), bytes.size()));
      EXPECT_EQ(bytes.size(), 167u);
      out.push_back(m);
    }
    return out;
  }

  CKernelData server;
  SendingDoc doc;
  zlmtest::FakeUserInteraction user;
};

TEST_F(RebootNode, YesSendsOneRebootPerNodeWithTheSessionCode) {
  user.ScriptAnswers({IDYES});
  doc.RebootNode(Select({"Q1"}));
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, LoadResString(1637));
  EXPECT_NE(user.boxes[0].flags & MB_YESNO, 0u);
  const std::vector<CNodeCommandMessage> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].commandType, NODE_COMMAND_REBOOT);
  EXPECT_EQ(sent[0].sessionCode, 321);
  EXPECT_EQ(sent[0].targetUniqueId, UniqueIdOf("Q1"));
}

// K1 gets no call here, only the logged-on bits, yet the second line of the question appears. Two
// nodes still mean one question, and the commands follow the order of the selection.
TEST_F(RebootNode, AKT90CountsAsInACallAndTheQuestionWarns) {
  user.ScriptAnswers({IDYES});
  doc.RebootNode(Select({"Q1", "K1"}));
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, LoadResString(1637) + "\n" + LoadResString(1666));
  const std::vector<CNodeCommandMessage> sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].targetUniqueId, UniqueIdOf("Q1"));
  EXPECT_EQ(sent[1].targetUniqueId, UniqueIdOf("K1"));
}

TEST_F(RebootNode, NothingIsSentOnNoOrWhenTheRuleDoesNotHold) {
  struct Case {
    const char* what;
    // A function, so that it runs after the loop's Load(3) and can change the server before it
    // selects.
    std::function<CNodeSelection()> selection;
    bool asked;
  };
  const Case cases[] = {
      {"answered No", [&] { return Select({"Q1"}); }, true},
      {"a node not logged on",
       [&] {
         // Q1 still qualifies; a single node that does not is enough to drop the question for the
         // whole selection.
         docfixture::SetNodeWord(server, "K1", TEL_NODE_CONNECT_STATE);
         return Select({"Q1", "K1"});
       },
       false},
      {"a kind that does not reboot", [&] { return Select({"D1"}); }, false},
      {"an administrator below level 3",
       [&] {
         Load(2);
         return Select({"Q1"});
       },
       false},
      {"nothing selected", [] { return CNodeSelection(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes what the case before did to K1's state or to the administrator's level.
    Load(3);
    user.boxes.clear();
    const CNodeSelection selection = c.selection();
    if (c.asked) user.ScriptAnswers({IDNO});
    doc.RebootNode(selection);
    EXPECT_EQ(user.boxes.size(), c.asked ? 1u : 0u);
    // The list is not cleared between cases, since none of them may send anything.
    EXPECT_TRUE(doc.sent.empty());
  }
}

TEST_F(RebootNode, AnEntryWithoutANodeBaseRowSendsNothing) {
  // With its state set, the entry passes the enabling rule and the question is asked; only the
  // missing row keeps a command from being sent for it, while Q1 still gets its own.
  docfixture::SetNodeWord(server, "Gone", kLoggedOn);
  CNodeSelection s = Select({"Q1"});
  s.Add(ITEM_QUILL, "Gone", &server);
  user.ScriptAnswers({IDYES});
  doc.RebootNode(s);
  const std::vector<CNodeCommandMessage> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].targetUniqueId, UniqueIdOf("Q1"));
}

}  // namespace
