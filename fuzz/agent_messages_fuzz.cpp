// Feeds arbitrary bytes to the agent link as the server's messages: the login reply (8),
// the database answer (18) into a filled table cache, the status pushes (24, 76) and the
// login state (66). Byte 0 picks the message id, the rest is the message. Whatever comes,
// the link keeps a consistent state and an event row can still be written or refused.
#include "QRMAdmin.h"

#include "data/CDatabaseMsg.h"
#include "link/MsgHeader.h"
#include "messages/CRegisterReplyMsg.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Shared by the login reply's session code, the first node row's UniqueID and the data message's
// lRemoteUniqueID, so all three agree.
constexpr int32_t kUid = 41;

// Keeps the name as a bare pointer, so the text must outlive the table; the callers here pass
// string literals.
class Named : public CBaseData {
 public:
  Named(int16_t id, const char* name) : m_id(id), m_name(name) {}
  int16_t GetTableId() const override { return m_id; }
  const char* GetTableName() const override { return m_name; }

 private:
  int16_t m_id;
  const char* m_name;
};

std::vector<uint8_t> LoginReply() {
  CRegisterReplyMsg reply(1);
  reply.SetResult(1);
  reply.SetSessionCode(kUid);
  const uint8_t* built = reply.BuildMessage(true, 0);
  return std::vector<uint8_t>(built, built + reply.GetMessageLength());
}

// Builds the well-formed database answer: nodes 2000 to 2002 with UniqueID 41 to 43, and a
// TraceLog table with fields but no rows. MoreInfo and lRemoteUniqueID are written into the copied
// bytes after the build, at their header offsets.
std::vector<uint8_t> Data() {
  CDatabaseMsg tables;
  auto* nodes = new Named(76, "NodeBase");
  nodes->AddField("Number", 33, FT_TEXT, 1, 0);
  nodes->AddField("NodeTypeMask", 8, FT_INT64, 0, 0);
  nodes->AddField("UniqueID", 4, FT_INT32, 0, 0);
  for (int32_t i = 0; i < 3; ++i) {
    nodes->AddRecord();
    nodes->SetText("Number", std::to_string(2000 + i));
    nodes->SetInt64("NodeTypeMask", 0x4000);
    nodes->SetLong("UniqueID", kUid + i);
    nodes->BuildKeys(true);
  }
  tables.AddTable(nodes);
  auto* log = new Named(100, "TraceLog");
  log->AddField("TraceIndex", 4, FT_INT32, 1, 0);
  log->AddField("Info", 256, FT_TEXT, 0, 0);
  tables.AddTable(log);
  const uint8_t* built = tables.BuildWireMessage(DB_ADDNEW, 0, true);
  std::vector<uint8_t> message(built, built + tables.GetWireLength());
  WriteWire<int32_t>(message.data() + offsetof(MSG_HEADER, MoreInfo), 65);
  WriteWire<int32_t>(message.data() + offsetof(MSG_HEADER, lRemoteUniqueID), kUid);
  return message;
}

// Replaces the network: a send without waiting reports every byte as sent, and a send that waits
// hands the prepared reply to OnReply on the calling thread before it returns.
class FuzzLink : public QRMAdmin {
 public:
  std::vector<uint8_t> next;
  std::string GetLocalAddressText() const override { return "127.0.0.2"; }

 protected:
  int SendNoWait(std::vector<uint8_t>& message) override { return int(message.size()); }
  bool SendAndWait(std::vector<uint8_t>&, unsigned) override {
    if (next.empty()) return false;
    // Emptying next before OnReply runs means each prepared reply is delivered once; a further
    // wait finds nothing and fails.
    std::vector<uint8_t> reply;
    reply.swap(next);
    OnReply(reply.data(), reply.size());
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const uint8_t kIds[] = {8, 18, 24, 76, 66};
  const uint8_t id = kIds[data[0] % 5];
  std::vector<uint8_t> message(data + 1, data + size);
  // Overwrites the first message byte so that it matches the chosen id; for example, a first input
  // byte of 7 gives 7 % 5 = 2, hence id 24. An empty message stays empty.
  if (!message.empty()) message[0] = id;

  FuzzLink link;
  link.SetAutoRequest(false);
  // Here the input itself is the login reply. It may be accepted or refused, but the link must
  // have stopped waiting either way.
  if (id == 8) {
    link.next = message;
    link.LoginAndWait(7);
    if (link.IsWaitingForLogin()) std::abort();
    link.WriteTraceLog(4, 20001, "event", -1);
    return 0;
  }
  // The other ids need a logged-in link, so a fixed good reply comes first and its refusal is a
  // failure.
  link.next = LoginReply();
  if (!link.LoginAndWait(7) || link.GetLoginResult().result != QRM_LOGIN_ACCEPTED) std::abort();
  link.next = id == 18 ? message : Data();
  link.RequestData(true);
  // Only an answer made from the input may leave the request pending; the well-formed one must
  // complete it.
  if (link.IsDataRequestPending() && id != 18) std::abort();
  if (id != 18) {
    link.OnReply(message.data(), message.size());
    link.OnConnectionMessage(message.data(), message.size());
  }
  link.WriteTraceLog(2, 20002, "event", -1);
  return 0;
}
