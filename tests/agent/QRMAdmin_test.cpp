/*
 * Drives the agent's server link without a network: a subclass records what the link sends and
 * feeds it prepared reply bytes, which go through the same reply handler as real ones. Helper
 * functions build those bytes, so a test can also shorten or patch them before delivery. Most
 * tests log in first, then deliver database, login state or connection messages and check the
 * login result, the table cache and the bytes sent. Replies must be scripted before the call that
 * waits for them, as each wait takes the next one.
 */
#include "QRMAdmin.h"

#include "TableFixtures.h"
#include "link/MsgHeader.h"
#include "messages/CRegisterReplyMsg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The login reply hands this out as the session code, and database messages carry it as the remote
// id, so a message counts as the link's own when the two agree.
constexpr int32_t kUid = 41;

// A link whose connection is a script: requests are kept, every wait is answered by the
// next scripted reply.
class ScriptedLink : public QRMAdmin {
 public:
  std::vector<std::vector<uint8_t>> replies;
  std::vector<std::vector<uint8_t>> sent;
  std::vector<int32_t> loginReplies;
  std::string GetLocalAddressText() const override { return "127.0.0.2"; }
  void OnLoginReply(int32_t result) override { loginReplies.push_back(result); }

 protected:
  int SendNoWait(std::vector<uint8_t>& message) override {
    sent.push_back(message);
    return int(message.size());
  }
  // The request is recorded even when no reply is left, and false then stands for a wait without
  // an answer. The reply leaves the queue before it is delivered, so a request sent from inside
  // the handler would take the next reply, not the same one again.
  bool SendAndWait(std::vector<uint8_t>& message, unsigned) override {
    message[offsetof(MSG_HEADER, AckNumber)] = 1;
    sent.push_back(message);
    if (replies.empty()) return false;
    std::vector<uint8_t> reply = replies.front();
    replies.erase(replies.begin());
    OnReply(reply.data(), reply.size());
    return true;
  }
};

// Code 1 is an accepted login, and a sub code of 1 on top of it reports a newer version. The bytes
// are copied out because the message object ends with the function.
std::vector<uint8_t> LoginReply(int32_t code, int32_t subCode = 0) {
  CRegisterReplyMsg reply(1);
  reply.SetResult(code);
  reply.SetSessionCode(kUid);
  reply.SetNewVersionFlag(subCode);
  const uint8_t* built = reply.BuildMessage(true, 0);
  return std::vector<uint8_t>(built, built + reply.GetMessageLength());
}

// NodeBase (Number, UniqueID) and an empty TraceLog with the server's layout.
std::vector<uint8_t> Database(int32_t remote, const char* number, int32_t uid,
                              int16_t action = DB_ADDNEW) {
  CDatabaseMsg tables;
  auto* nodes = new FixedTable(76, "NodeBase");
  DeclareNodes(*nodes);
  AddNode(*nodes, number, uid);
  tables.AddTable(nodes);
  auto* log = new FixedTable(100, "TraceLog");
  log->AddField("TraceIndex", 4, FT_INT32, 1, 0);
  log->AddField("AppType", 8, FT_INT64, 0, 0);
  log->AddField("AppIP", 17, FT_TEXT, 0, 0);
  log->AddField("Description", 33, FT_TEXT, 0, 0);
  log->AddField("Severity", 2, FT_INT16, 0, 0);
  log->AddField("Time", 4, FT_TIME, 0, 0);
  log->AddField("Code", 4, FT_INT32, 0, 0);
  log->AddField("Info", 256, FT_TEXT, 0, 0);
  log->AddField("UniqueID", 4, FT_INT32, 0, 0);
  log->AddField("Handled", 1, FT_BOOL, 0, 0);
  tables.AddTable(log);
  const uint8_t* built = tables.BuildWireMessage(action, 1, true);
  std::vector<uint8_t> message(built, built + tables.GetWireLength());
  // These header fields are patched after the build. The tests pass the link's own uid as remote
  // for its answer, 99 for another node's answer and 0 for an update that answers nobody.
  WriteWire<int32_t>(message.data() + offsetof(MSG_HEADER, MoreInfo), 65);
  WriteWire<int32_t>(message.data() + offsetof(MSG_HEADER, lRemoteUniqueID), remote);
  return message;
}

// The three results lie at 30, 34 and 38 and end at byte 42, so they are written only when the
// buffer reaches that far. A smaller size gives a message that is short but has a matching Length.
std::vector<uint8_t> LoginState(int32_t result, int32_t reason, int32_t uid, size_t size = 42) {
  std::vector<uint8_t> message(size, 0);
  message[0] = 66;
  WriteWire<int32_t>(message.data() + offsetof(MSG_HEADER, Length), int32_t(size));
  if (size >= 42) {
    WriteWire<int32_t>(message.data() + 30, result);
    WriteWire<int32_t>(message.data() + 34, reason);
    WriteWire<int32_t>(message.data() + 38, uid);
  }
  return message;
}

// Automatic requests are switched off so that a test decides itself when data is asked for. A
// failed ASSERT leaves only this helper, not the calling test.
void LogIn(ScriptedLink& link) {
  link.SetAutoRequest(false);
  link.replies = {LoginReply(1)};
  ASSERT_TRUE(link.LoginAndWait(7));
  ASSERT_EQ(link.GetLoginResult().result, QRM_LOGIN_ACCEPTED);
}

TEST(QRMAdmin, AutoRequestAfterAcceptedLogin) {
  ScriptedLink link;
  link.replies = {LoginReply(1)};
  EXPECT_TRUE(link.LoginAndWait(7));
  ASSERT_EQ(link.sent.size(), 2u);  // the login and, unasked, the data request
  const std::vector<uint8_t>& request = link.sent[1];
  ASSERT_EQ(request.size(), 30u);
  EXPECT_EQ(request[0], 5);
  EXPECT_EQ(ReadWire<int32_t>(&request[1]), kUid);  // code = the UID
  EXPECT_EQ(ReadWire<int32_t>(&request[5]), 30);
  EXPECT_TRUE(link.IsDataRequestPending());
  // The callback gets the link's own result, not the wire code: the reply's 1 arrives here as 0.
  EXPECT_EQ(link.loginReplies, std::vector<int32_t>{0});
  EXPECT_FALSE(link.LoginAndWait(7));  // already accepted
}

// An answer addressed to 99 must leave no trace: no table is cached and the request stays open.
// Only the answer carrying the link's own uid fills the cache and ends the request.
TEST(QRMAdmin, PendingAdditionsCountOnlyForThisNode) {
  ScriptedLink link;
  LogIn(link);
  EXPECT_TRUE(link.RequestData(false));
  EXPECT_FALSE(link.RequestData(false));  // one at a time
  std::vector<uint8_t> other = Database(99, "9000", 99);
  link.OnReply(other.data(), other.size());
  EXPECT_EQ(link.GetCache().FindTable("NodeBase"), nullptr);
  EXPECT_TRUE(link.IsDataRequestPending());
  std::vector<uint8_t> mine = Database(kUid, "2000", kUid);
  link.OnReply(mine.data(), mine.size());
  EXPECT_FALSE(link.IsDataRequestPending());
  EXPECT_EQ(link.GetNodeNumber(), "2000");
  ASSERT_NE(link.GetCache().FindTable("TraceLog"), nullptr);
  // A later update renames the node.
  std::vector<uint8_t> update = Database(0, "2001", kUid, DB_UPDATE);
  link.OnReply(update.data(), update.size());
  EXPECT_EQ(link.GetNodeNumber(), "2001");
}

TEST(QRMAdmin, BrokenDatabaseMessageEndsTheRequestWithFailure) {
  ScriptedLink link;
  LogIn(link);
  std::vector<uint8_t> answer = Database(kUid, "2000", kUid);
  answer.resize(answer.size() - 5);
  // Length is rewritten to the shortened size, so header and buffer agree and the failure has to
  // come from the tables themselves.
  WriteWire<int32_t>(answer.data() + offsetof(MSG_HEADER, Length), int32_t(answer.size()));
  link.replies = {answer};
  EXPECT_TRUE(link.RequestData(true));  // an answer came
  EXPECT_FALSE(link.IsDataRequestPending());
  EXPECT_EQ(link.GetCache().FindTable("TraceLog"), nullptr);
}

// Two different shortages are tried: a message that really is 30 bytes long, and one whose header
// claims 42 while only 41 are handed over. Neither may touch the accepted login; the complete
// message then replaces it.
TEST(QRMAdmin, LoginStateNeedsItsFortyTwoBytes) {
  ScriptedLink link;
  LogIn(link);
  std::vector<uint8_t> shortState = LoginState(1, 3, 5, 30);
  link.OnReply(shortState.data(), shortState.size());
  EXPECT_EQ(link.GetLoginResult().result, QRM_LOGIN_ACCEPTED);
  std::vector<uint8_t> claimsMore = LoginState(1, 3, 5);
  link.OnReply(claimsMore.data(), 41);
  EXPECT_EQ(link.GetLoginResult().result, QRM_LOGIN_ACCEPTED);
  std::vector<uint8_t> state = LoginState(1, 3, 5);
  link.OnReply(state.data(), state.size());
  EXPECT_EQ(link.GetLoginResult().result, QRM_LOGIN_REJECTED);
  EXPECT_EQ(link.GetLoginResult().reason, 3);
  EXPECT_EQ(link.GetLoginResult().uid, 5);
  EXPECT_EQ(link.loginReplies.back(), 1);
}

TEST(QRMAdmin, RegisterReplyRules) {
  ScriptedLink link;
  std::vector<uint8_t> late = LoginReply(1);
  link.OnReply(late.data(), late.size());  // no login awaited: ignored
  EXPECT_EQ(link.GetLoginResult().result, QRM_LOGIN_NO_ANSWER);
  std::vector<uint8_t> cut = LoginReply(1);
  // The header still states the built length. LoginAndWait returns true because something arrived,
  // but the result stays at no answer and the callback is not called.
  cut.resize(60);
  link.replies = {cut};
  EXPECT_TRUE(link.LoginAndWait(7));
  EXPECT_EQ(link.GetLoginResult().result, QRM_LOGIN_NO_ANSWER);
  EXPECT_TRUE(link.loginReplies.empty());
}

// The cache is filled first, so the test can see that losing the connection drops the tables as
// well as the login. Trace rows are refused from then on.
TEST(QRMAdmin, LostConnectionResetsTheLogin) {
  ScriptedLink link;
  LogIn(link);
  std::vector<uint8_t> answer = Database(kUid, "2000", kUid);
  link.replies = {answer};
  ASSERT_TRUE(link.RequestData(true));
  std::vector<uint8_t> lost(30, 0);
  lost[0] = 28;
  WriteWire<int32_t>(lost.data() + offsetof(MSG_HEADER, Length), 30);
  link.OnConnectionMessage(lost.data(), lost.size());
  EXPECT_EQ(link.GetLoginResult().result, QRM_LOGIN_NO_ANSWER);
  EXPECT_EQ(link.GetLoginResult().reason, 8);
  EXPECT_EQ(link.GetCache().FindTable("TraceLog"), nullptr);
  EXPECT_FALSE(link.WriteTraceLog(4, 20003, "refused", -1));
}

TEST(QRMAdmin, TraceLogRowBytes) {
  ScriptedLink link;
  LogIn(link);
  link.replies = {Database(kUid, "2000", kUid)};
  ASSERT_TRUE(link.RequestData(true));
  // Drops the login and the data request, so the trace row is the first message recorded.
  link.sent.clear();
  ASSERT_TRUE(link.WriteTraceLog(2, 20004, "copy done", -1));
  ASSERT_EQ(link.sent.size(), 1u);
  const std::vector<uint8_t>& m = link.sent[0];
  // The 333 bytes are the field widths added up: 4 + 8 + 17 + 33 + 2 + 4 + 4 + 256 + 4 + 1. The
  // row offsets below follow from the same sum; Severity, for example, starts at 4 + 8 + 17 + 33 =
  // 62.
  ASSERT_EQ(m.size(), 88u + 333u + 4u);  // header, one record, its key; no descriptors
  EXPECT_EQ(m[0], 31);
  EXPECT_EQ(ReadWire<int32_t>(&m[5]), int32_t(m.size()));
  EXPECT_EQ(ReadWire<int32_t>(&m[13]), 76);   // MoreInfo
  EXPECT_EQ(ReadWire<int32_t>(&m[38]), 100);  // table id
  EXPECT_EQ(m[42], 0);                        // no descriptors
  EXPECT_EQ(ReadWire<uint16_t>(&m[51]), 1);   // one record
  EXPECT_STREQ(reinterpret_cast<const char*>(&m[55]), "TraceLog");
  const uint8_t* row = &m[88];
  EXPECT_EQ(ReadWire<int32_t>(row), 0);                                // TraceIndex
  EXPECT_EQ(ReadWire<int64_t>(row + 4), int64_t(1) << 45);             // AppType
  EXPECT_STREQ(reinterpret_cast<const char*>(row + 12), "127.0.0.2");  // AppIP
  EXPECT_EQ(ReadWire<int16_t>(row + 62), 2);                           // Severity
  EXPECT_GT(ReadWire<int32_t>(row + 64), 0);                           // Time
  EXPECT_EQ(ReadWire<int32_t>(row + 68), 20004);                       // Code
  EXPECT_STREQ(reinterpret_cast<const char*>(row + 72), "copy done");  // Info
  EXPECT_EQ(ReadWire<int32_t>(row + 328), -1);                         // UniqueID
  EXPECT_EQ(row[332], 0);                                              // Handled
}

// Automatic requests stay on here, so a single sent message proves that the version flag alone
// held the data request back.
TEST(QRMAdmin, NewerVersionGetsNoDataAndSendsNoEvents) {
  ScriptedLink link;
  link.replies = {LoginReply(1, 1)};
  ASSERT_TRUE(link.LoginAndWait(7));
  EXPECT_EQ(link.GetLoginResult().result, QRM_LOGIN_NEWER_VERSION);
  EXPECT_EQ(link.sent.size(), 1u);  // no data request
  EXPECT_FALSE(link.RequestData(true));
  EXPECT_FALSE(link.WriteTraceLog(4, 20003, "x", -1));
}

}  // namespace
