// Requests a console sends without waiting and that need an administrator level: node
// commands (79), hang-up (69) and backup (18, MoreInfo 8). The stand-in records what it
// carries out and answers a refusal with an error reply that names the reason.
#include "StandInFixture.h"

#include "link/MsgHeader.h"
#include "messages/CDistributionStatusMsg.h"
#include "messages/CNodeCommand.h"
#include "messages/CRemoteCallOnHookMsg.h"
#include "net/CXRSockMgr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

using Message = ZlmConsole::Message;

class StandInNodeCommands : public StandInTest {
 protected:
  // Fetches the whole database with a reload and walks table 76 row by row through the table's
  // cursor. Gives -1 when the reload fails, the table is absent or no row has that number, so a
  // caller must rule out -1 before it uses the result as a node.
  int32_t UniqueIdOf(ZlmConsole& console, const std::string& number) {
    CDatabaseMsg tables;
    if (!console.Reload(tables)) return -1;
    CBaseData* nodes = tables.FindTableById(76);
    for (int i = 0; nodes && i < nodes->GetRecordCount(); ++i) {
      nodes->SetCursor(i);
      int32_t uid = -1;
      if (nodes->GetText("Number") == number && nodes->GetLong("UniqueID", uid)) return uid;
    }
    return -1;
  }
};

// Copies the built bytes into a message of its own, so the result does not depend on the command
// object, which is a local in the callers. An empty message means the build failed.
Message Command(CNodeCommand& command, int32_t session, int32_t uid) {
  const uint8_t* built = command.BuildMessage(session, uid);
  return built ? Message(built, built + command.GetMessageLength()) : Message();
}

Message Reboot(int32_t session, int32_t uid) {
  CNodeCommand command(NODE_COMMAND_REBOOT);
  return Command(command, session, uid);
}

Message ISDNCall(int32_t session, int32_t uid) {
  // The record shows these arguments in the order 336000, 2, restricted, then the name and six
  // numbers joined by bars. With one number filled in, that reads Weekly|9,123||||| and has six
  // bars.
  CISDNRCICommand command("Weekly", 336000, kISDNCallBonded, true, {"9,123", "", "", "", "", ""});
  return Command(command, session, uid);
}

Message HangUpAll(int32_t session) {
  CRemoteCallOnHookMsg request;
  request.SessionCode = session;
  request.AddCall(-1, -1);
  const uint8_t* built = request.BuildMessage();
  return built ? Message(built, built + request.GetMessageLength()) : Message();
}

// Written field by field, since the request is a bare header with no body: the length field
// therefore equals the header size.
Message Backup(int32_t session) {
  Message request(kMsgHeaderSize, 0);
  request[0] = 18;
  WriteWire<int32_t>(request.data() + offsetof(MSG_HEADER, code), session);
  WriteWire<int32_t>(request.data() + kMsgLengthOffset, int32_t(kMsgHeaderSize));
  WriteWire<int32_t>(request.data() + offsetof(MSG_HEADER, MoreInfo), 8);
  return request;
}

// The text starts right behind the header and runs to its first zero byte. A reply that is no
// longer than a header has no text and gives an empty string.
std::string ErrorText(const Message& reply) {
  if (reply.size() <= kMsgHeaderSize) return "";
  return std::string(reinterpret_cast<const char*>(reply.data() + kMsgHeaderSize));
}

TEST_F(StandInNodeCommands, EachRequestNeedsItsLevel) {
  struct Case {
    const char* name;
    const char* login;
    // Hang-up and backup ignore the uid, and the last case puts 987654 in its place.
    std::function<Message(int32_t session, int32_t uid)> request;
    std::string recorded;  // empty: refused with `refusal`
    std::string refusal;
  };
  const Case cases[] = {
      {"reboot by a super user", "admin", Reboot, "[reboot 2003]", ""},
      {"reboot by a viewer", "viewer", Reboot, "",
       "Administrator viewer has no permission to reboot nodes (level 2)"},
      {"ISDN call by a monitor (level 1)", "guest", ISDNCall,
       "[isdn call 2003 336000 2 restricted Weekly|9,123|||||]", ""},
      {"another command by a viewer", "viewer",
       [](int32_t s, int32_t uid) {
         CNodeCommand other(7);
         return Command(other, s, uid);
       },
       "", "Administrator viewer has no permission to command nodes (level 2)"},
      {"another command by a super user", "admin",
       [](int32_t s, int32_t uid) {
         CNodeCommand other(7);
         return Command(other, s, uid);
       },
       "[nodecommand 7 2003]", ""},
      {"hang-up by a super user", "admin", [](int32_t s, int32_t) { return HangUpAll(s); },
       "[hangup -1 -1]", ""},
      {"hang-up by a viewer", "viewer", [](int32_t s, int32_t) { return HangUpAll(s); }, "",
       "Administrator viewer has no permission to hang up calls (level 2)"},
      {"backup by a super user", "admin", [](int32_t s, int32_t) { return Backup(s); },
       "[backup 9001]", ""},
      {"backup by a viewer", "viewer", [](int32_t s, int32_t) { return Backup(s); }, "",
       "Administrator viewer has no permission to back up the database (level 2)"},
      {"reboot of a node the server does not have", "admin",
       [](int32_t s, int32_t) { return Reboot(s, 987654); }, "", "No node has the UniqueID 987654"},
  };
  // One login per name serves all the cases, so each request goes out under the session code of
  // the console that sends it.
  std::map<std::string, std::unique_ptr<ZlmConsole>> consoles;
  for (const char* name : {"admin", "viewer", "guest"}) consoles[name] = LoggedIn(name);
  const int32_t uid = UniqueIdOf(*consoles["admin"], "2003");
  ASSERT_GE(uid, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the record first, so an entry left by an earlier case cannot satisfy this one.
    ASSERT_EQ(server->Control("clear"), "OK");
    ZlmConsole* console = consoles[c.login].get();
    const Message request = c.request(console->session, uid);
    ASSERT_FALSE(request.empty());
    ASSERT_TRUE(console->SendNoWait(request));
    if (c.recorded.empty()) {
      std::optional<Message> reply = console->Take(ZlmConsole::Id(43));
      ASSERT_TRUE(reply.has_value());
      EXPECT_EQ(ErrorText(*reply), c.refusal);
      EXPECT_EQ(ReadWire<int32_t>(reply->data() + offsetof(MSG_HEADER, code)), console->session);
      EXPECT_EQ((*reply)[offsetof(MSG_HEADER, AckNumber)], 0) << "sent without waiting";
      // The same reason must stand in the record, behind the prefix "refused: ".
      EXPECT_TRUE(Recorded("refused: " + c.refusal));
    } else {
      EXPECT_TRUE(Recorded(c.recorded)) << server->Control("recorded");
      // Checked after the request shows in the record; earlier, a count of zero could just mean
      // that it had not been handled yet.
      EXPECT_EQ(console->Count(ZlmConsole::Id(43)), 0u);
    }
  }
}

TEST_F(StandInNodeCommands, RebootEndsTheNodesCalls) {
  auto admin = LoggedIn("admin");
  const int32_t uid = UniqueIdOf(*admin, "2003");
  const std::string started = server->Control("call 2003");
  // rfind with position 0 tests only the start of the string. The call id follows the three
  // characters of "OK ", so "OK 17" would give 17.
  ASSERT_EQ(started.rfind("OK ", 0), 0u) << started;
  const int32_t callId = std::stoi(started.substr(3));
  ASSERT_TRUE(admin->SendNoWait(Reboot(admin->session, uid)));
  // Skips other messages until a type 24 arrives that both has the destroy bit and names this
  // call. The type is tested first, so only such messages are parsed.
  EXPECT_TRUE(admin->Take([callId](const Message& m) {
    CDistributionStatusMsg status;
    return m[0] == 24 && status.Parse(m.data(), m.size()) &&
           (status.nodeWord & TEL_DESTROY_CALL) != 0 && status.callId == callId;
  }));
  // A bare "OK" lists no calls.
  EXPECT_EQ(server->Control("calls"), "OK");
}

TEST_F(StandInNodeCommands, ACommandWithAnotherSessionCodeIsOnlyRecorded) {
  auto admin = LoggedIn("admin");
  const int32_t uid = UniqueIdOf(*admin, "2003");
  ASSERT_TRUE(admin->SendNoWait(Reboot(admin->session + 1, uid)));
  EXPECT_TRUE(Recorded("[nodecommand with code " + std::to_string(admin->session + 1) + "]"));
  // The entry found above shows the command was handled, so a missing reboot entry means none was
  // carried out.
  EXPECT_EQ(server->Control("recorded").find("[reboot"), std::string::npos);
}

TEST_F(StandInNodeCommands, AMalformedCommandDropsItsConnectionOnly) {
  auto admin = LoggedIn("admin");
  auto other = LoggedIn("viewer");
  Message broken = Reboot(admin->session, 1);
  broken[42] = 0;  // no descriptors: nothing names the fields
  ASSERT_TRUE(admin->SendNoWait(broken));
  EXPECT_TRUE(admin->Take(ZlmConsole::ConnectionState(0)).has_value());
  CDatabaseMsg tables;
  // A full reload on the second console, after the first was dropped, shows that the server still
  // answers others.
  EXPECT_TRUE(other->Reload(tables));
}

}  // namespace
