// Requests sent without waiting, end to end against the stand-in on 127.0.0.2: a reboot and
// a hang-up from the console reach the server, and what the server refuses a viewer (level 2)
// comes back as its error reply, which the console shows with the server's text.
#include "AdminDocFixture.h"
#include "NodeItemTypes.h"

#include "messages/CNodeCommand.h"
#include "util/StringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace admindoc;

class NodeCommandE2E : public AdminDocServerTest {
 protected:
  // Logs in through a new document, with the same string for both parts of the login. The answer
  // is queued before the command because the prompt is met inside it. Returns null if no server
  // was added or the login did not complete in time, so callers check before going on.
  CKernelData* LogIn(const std::string& user) {
    CAdminDoc& doc = NewDoc();
    prompt.Answer(Login(user, user));
    doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    if (doc.GetServerCount() != 1) return nullptr;
    CKernelData* server = doc.GetServers().back();
    if (!PumpUntil([&] { return LoggedIn(server); })) return nullptr;
    return server;
  }
  // The first node that reboots (a Quill, KT 70 or KT 90).
  std::string RebootableNode(CKernelData* server) {
    // Without a node table the loop does not run and the result is empty, as it is when no node is
    // of these kinds.
    const CBaseData* nodes = server->GetTable(76);
    for (int i = 0; nodes && i < nodes->GetRecordCount(); ++i) {
      const std::string number = CKernelData::RowText(nodes, nodes->GetRecord(i), "Number");
      const ItemType type = NodeItemTypeByNumber(server, number);
      if (type == ITEM_QUILL || type == ITEM_KT70 || type == ITEM_KT90) return number;
    }
    return {};
  }
  // The request is not waited for, so the server's record is read again and again until the entry
  // turns up. Callers pass the brackets too, which keeps "[hangup 5 -1]" from matching inside the
  // entry for 15.
  bool Recorded(const std::string& text) {
    return PumpUntil([&] { return zlm->Control("recorded").find(text) != std::string::npos; });
  }
  // Takes the data connection bit and an endpoint call together; a node with no status entry yet
  // is not connected.
  static bool Connected(CKernelData* server, const std::string& number) {
    const CNodeStatus* status = server->FindNodeStatus(number);
    return status && (status->GetNodeWord() & TEL_DATA_CONNECT_STATE) != 0 &&
           !status->GetEndpointCalls().empty();
  }
  // Not the opposite of Connected: PBX calls must be gone as well, the connection bit is not
  // looked at, and a node without a status entry is neither.
  static bool Idle(CKernelData* server, const std::string& number) {
    const CNodeStatus* status = server->FindNodeStatus(number);
    return status && status->GetEndpointCalls().empty() && status->GetPBXCalls().empty();
  }
  std::string Refusal(const std::string& text) { return FormatResString(39470, {address, text}); }
  // The error reply comes in as a later message, so this pumps and looks through all boxes for one
  // with exactly this text.
  bool Shown(const std::string& text) {
    return PumpUntil([&] {
      for (const auto& box : user.boxes)
        if (box.text == text) return true;
      return false;
    });
  }

  zlmtest::FakeUserInteraction user;
};

TEST_F(NodeCommandE2E, ARebootReachesTheServerWhichEndsTheNodesCalls) {
  CKernelData* server = LogIn("admin");
  ASSERT_NE(server, nullptr);
  const std::string node = RebootableNode(server);
  ASSERT_FALSE(node.empty());
  // rfind with position 0 tests for a prefix, as the answer goes on after "OK ".
  ASSERT_EQ(zlm->Control("call " + node).rfind("OK ", 0), 0u);
  // The call has to be seen in the console first, or the later wait for Idle could be met before
  // the call had ever arrived.
  ASSERT_TRUE(PumpUntil([&] { return Connected(server, node); }));
  CNodeSelection selection;
  selection.Add(NodeItemTypeByNumber(server, node), node, server);
  // Scripted beforehand, because RebootNode asks its question before it returns.
  user.ScriptAnswers({IDYES});
  docs.back()->RebootNode(selection);
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text.rfind(LoadResString(1637), 0), 0u) << user.boxes[0].text;
  EXPECT_TRUE(Recorded("[reboot " + node + "]")) << zlm->Control("recorded");
  EXPECT_TRUE(PumpUntil([&] { return Idle(server, node); }));
  // Still the one question: an error reply from the server would have added a second box.
  EXPECT_EQ(user.boxes.size(), 1u) << "nothing refused";
}

TEST_F(NodeCommandE2E, AHangUpReachesTheServer) {
  CKernelData* server = LogIn("admin");
  ASSERT_NE(server, nullptr);
  ASSERT_EQ(zlm->Control("call 2000").rfind("OK ", 0), 0u);
  ASSERT_TRUE(PumpUntil([&] { return Connected(server, "2000"); }));
  // The hang-up request names the node by UniqueID and not by Number, so this is needed to
  // recognise its entry in the record.
  const int32_t uid = int32_t(
      CKernelData::RowInt(server->GetTable(76), server->FindRecord("2000", 76), "UniqueID"));
  CNodeSelection selection;
  selection.Add(NodeItemTypeByNumber(server, "2000"), "2000", server);
  docs.back()->HangUpCalls(selection, false);
  EXPECT_TRUE(Recorded("[hangup " + std::to_string(uid) + " -1]"));
  EXPECT_TRUE(PumpUntil([&] { return Idle(server, "2000"); }));
  EXPECT_TRUE(user.boxes.empty());
}

TEST_F(NodeCommandE2E, WhatTheServerRefusesAViewerIsShownWithTheServersText) {
  CKernelData* server = LogIn("viewer");
  ASSERT_NE(server, nullptr);
  ASSERT_EQ(zlm->Control("call 2000").rfind("OK ", 0), 0u);
  ASSERT_TRUE(PumpUntil([&] { return Connected(server, "2000"); }));
  // Its console offers neither command at level 2; one that sends them anyway is refused.
  ASSERT_TRUE(server->SendHangUp({{-1, -1}}));
  EXPECT_TRUE(Shown(Refusal("Administrator viewer has no permission to hang up calls (level 2)")))
      << (user.boxes.empty() ? "no box" : user.boxes.back().text);
  // Checked once the refusal has been shown, so the server has already dealt with the request.
  EXPECT_FALSE(Idle(server, "2000")) << "the call goes on";

  const std::string node = RebootableNode(server);
  ASSERT_FALSE(node.empty());
  CNodeCommand reboot(NODE_COMMAND_REBOOT);
  const int32_t uid =
      int32_t(CKernelData::RowInt(server->GetTable(76), server->FindRecord(node, 76), "UniqueID"));
  const uint8_t* built = reboot.BuildMessage(server->GetSessionCode(), uid);
  ASSERT_NE(built, nullptr);
  // The length is read after BuildMessage has run, and the bytes are copied into the vector that
  // SendWithoutWaiting takes.
  std::vector<uint8_t> message(built, built + reboot.GetMessageLength());
  ASSERT_TRUE(docs.back()->SendWithoutWaiting(server, message));
  EXPECT_TRUE(Shown(Refusal("Administrator viewer has no permission to reboot nodes (level 2)")));
  // The absence counts only because the refusal was waited for; earlier it could just mean that
  // the request was still on its way.
  EXPECT_EQ(zlm->Control("recorded").find("[reboot " + node + "]"), std::string::npos);
}

}  // namespace
