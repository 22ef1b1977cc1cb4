/*
 * Runs the agent's side of the link: log in, request the data, then keep the cache up to date from
 * the messages that follow. OnConnectionMessage takes out connection changes and gives the rest to
 * OnReply, which dispatches by message id. An accepted login starts the data request by itself
 * unless auto request is off, and the request stays pending until OnDatabase sees a message
 * addressed to the session's uid. The login result and the two waiting flags decide which calls
 * and messages are acted on.
 */
#include "QRMAdmin.h"

#include "SUTraceModules.h"
#include "data/CBaseData.h"

#include "link/MsgHeader.h"
#include "messages/CRegisterMsg.h"
#include "messages/CRegisterReplyMsg.h"

#include <ctime>
#include <cstring>

namespace {

// The caller must have checked that the message reaches four bytes past the offset.
int32_t HeaderInt(const uint8_t* message, size_t offset) {
  return ReadWire<int32_t>(message + offset);
}

}  // namespace

QRMAdmin::QRMAdmin() = default;

QRMAdmin::~QRMAdmin() = default;

void QRMAdmin::TraceLine(unsigned level, const std::string& text) const {
  dbg_PrintModule(SU_TRACE_ZLM, level, "%s\n", text.c_str());
}

// Puts the login back to "no answer", so RequestData and WriteTraceLog refuse until a new login is
// accepted. Listeners and the auto request setting survive.
void QRMAdmin::ResetLinkState() {
  m_ackNumber = 0;
  m_lastReply.clear();
  m_login = LoginResultRecord{};
  m_nodeTypeLow = m_nodeTypeHigh = 0;
  m_templates.Clear();
  m_nodeNumber.clear();
  m_cache.Empty();
  m_dataPending = false;
  m_waitingForLogin = false;
}

bool QRMAdmin::LoginAndWait(int32_t nodeId) {
  // A rejected or unanswered login may be tried again; only an accepted one, or one under way, is
  // refused.
  if (m_login.result == QRM_LOGIN_ACCEPTED || m_waitingForLogin) return false;
  ResetLinkState();
  CRegisterMsg request(kAgentNodeType);
  request.SetRemoteUniqueID(nodeId);
  const uint8_t* built = request.BuildMessage(true, 0);
  if (built == nullptr) return false;
  // Copied because the id byte is changed after the build, and because SendAndWait takes a vector
  // it may write to; the AckNumber is read back from it below.
  std::vector<uint8_t> message(built, built + request.GetMessageLength());
  message[offsetof(MSG_HEADER, msg_id)] = QRMMsg::kAgentRegister;
  // The 64-bit type is kept as two halves: bit 45 gives low 0 and high 0x2000, which GetNodeType
  // joins again.
  m_nodeTypeLow = uint32_t(uint64_t(kAgentNodeType));
  m_nodeTypeHigh = uint32_t(uint64_t(kAgentNodeType) >> 32);
  // Must be set before sending: the reply reaches OnRegisterReply inside SendAndWait and is
  // ignored while this is false.
  m_waitingForLogin = true;
  m_awaitedId = QRMMsg::kRegisterReply;
  const bool replied = SendAndWait(message, GetReplyWaitSeconds());
  m_ackNumber = message[offsetof(MSG_HEADER, AckNumber)];
  m_awaitedId = QRMMsg::kNoneAwaited;
  // Cleared after a timeout too, so another attempt is possible and a late reply is ignored. The
  // return value tells only that a reply came; whether it was accepted is in m_login.
  m_waitingForLogin = false;
  return replied;
}

bool QRMAdmin::RequestData(bool wait, bool notify) {
  if (m_login.result != QRM_LOGIN_ACCEPTED || m_dataPending) return false;
  m_nodeNumber.clear();
  m_cache.Empty();
  // Set before sending, since with waiting the answer is merged inside SendAndWait and OnDatabase
  // must already know it as the answer.
  m_dataPending = true;
  m_dataNotify = notify;
  MSG_HEADER header{};
  header.msg_id = QRMMsg::kDataRequest;
  header.code = m_login.uid;
  header.Length = int32_t(kMsgHeaderSize);
  std::vector<uint8_t> message(kMsgHeaderSize);
  std::memcpy(message.data(), &header, sizeof header);
  if (!wait) {
    if (SendNoWait(message) >= 0) return true;
    // Without this a failed send would block every later request until the link is reset.
    m_dataPending = false;
    return false;
  }
  m_awaitedId = QRMMsg::kDatabase;
  bool answered = SendAndWait(message, GetReplyWaitSeconds());
  m_ackNumber = message[offsetof(MSG_HEADER, AckNumber)];
  m_awaitedId = QRMMsg::kNoneAwaited;
  // If the data still comes after the timeout, OnDatabase treats it as an ordinary change and
  // calls the notifications.
  if (!answered) m_dataPending = false;
  return answered;
}

void QRMAdmin::OnConnectionMessage(const uint8_t* message, size_t length) {
  if (message == nullptr || length < kMsgHeaderSize) return;
  if (message[0] == QRMMsg::kConnectionState) {
    const bool connected = HeaderInt(message, offsetof(MSG_HEADER, MoreInfo)) != 0;
    // Called before the reset, so on a lost connection the handler can still read the old login
    // and cache.
    OnConnectState(connected);
    if (!connected) ResetLinkState();
    return;
  }
  OnReply(message, length);
}

void QRMAdmin::OnReply(const uint8_t* message, size_t length) {
  if (message == nullptr || length < kMsgHeaderSize) return;
  // A header that claims more than arrived is read only as far as it arrived.
  const int32_t claimed = HeaderInt(message, offsetof(MSG_HEADER, Length));
  // With 200 bytes arrived, a claim of 120 cuts the length to 120 and a claim of 500 leaves it at
  // 200. A claim below the header size is not applied here.
  if (claimed >= int32_t(kMsgHeaderSize) && size_t(claimed) < length) length = size_t(claimed);
  const uint8_t id = message[0];
  if (id == QRMMsg::kRegisterReply) {
    OnRegisterReply(message, length);
    return;
  }
  // Listeners run before the cache is changed and never see register replies. A listener must not
  // add another one from its call, because the vector being walked may reallocate.
  for (const MessageListener& listener : m_listeners) listener(message, length);
  int32_t uid = -1;
  switch (id) {
    case QRMMsg::kDatabase:
      if (HeaderInt(message, offsetof(MSG_HEADER, MoreInfo)) == QRMMsg::kDatabaseMoreInfo)
        OnDatabase(message, length);
      break;
    case QRMMsg::kDistributionStatus:
      if (m_cache.ApplyDistributionStatus(message, length, uid))
        OnNodeStatusChanged(uid);
      else
        TraceLine(DBG_WARN, "Distribution status refused: broken or of an unknown node");
      break;
    case QRMMsg::kNodeStatus:
      if (m_cache.ApplyNodeStatus(message, length, uid))
        OnNodeStatusChanged(uid);
      else
        TraceLine(DBG_WARN, "Node status refused: broken or of an unknown node");
      break;
    case QRMMsg::kLoginState:
      OnLoginState(message, length);
      break;
    default:
      break;
  }
}

void QRMAdmin::OnRegisterReply(const uint8_t* message, size_t length) {
  if (!m_waitingForLogin) return;
  CRegisterReplyMsg reply;
  if (!reply.ParseMessage(message, length)) {
    TraceLine(DBG_ERROR, "Login reply refused: shorter than its fields or broken");
    return;
  }
  m_waitingForLogin = false;
  m_lastReply.assign(message, message + length);
  const int32_t code = reply.GetResult();
  const int32_t subCode = reply.GetNewVersionFlag();
  switch (code) {
    // Sub code 1 means the login is not counted as accepted, so the RequestData below returns
    // false by itself. It must not wait here, as this already runs inside LoginAndWait's wait.
    case 1:
      m_login.result = subCode == 1 ? QRM_LOGIN_NEWER_VERSION : QRM_LOGIN_ACCEPTED;
      m_login.uid = reply.GetSessionCode();
      if (m_autoRequest) RequestData(false);
      break;
    case 2:
      m_login.result = QRM_LOGIN_REJECTED;
      m_login.reason = subCode == 3 ? 4 : 5;
      break;
    case 3: {
      m_login.result = QRM_LOGIN_REJECTED;
      m_login.reason = 6;
      std::string address;
      reply.GetCurrentlyLoggedIP(address);
      m_login.text = address.substr(0, 63);
      break;
    }
    // These codes leave the record as ResetLinkState set it, so OnLoginReply is told
    // QRM_LOGIN_NO_ANSWER.
    case 4:
    case 5:
    case 6:
    case 13:
      break;
    case 8:
      m_login.result = QRM_LOGIN_REJECTED;
      m_login.reason = 2;
      break;
    case 9:
    case 10:
    case 11:
    case 12:
      m_login.result = QRM_LOGIN_REJECTED;
      m_login.reason = 3;
      break;
    default:
      m_login.result = QRM_LOGIN_REJECTED;
      m_login.reason = 8;
      break;
  }
  OnLoginReply(m_login.result);
}

void QRMAdmin::OnLoginState(const uint8_t* message, size_t length) {
  // The last field starts at 38 and takes 4 bytes, hence 42. The claimed Length is tested as well
  // because OnReply does not shorten a message whose claim is below the header size.
  if (length < QRMMsg::kLoginStateLength ||
      HeaderInt(message, offsetof(MSG_HEADER, Length)) < int32_t(QRMMsg::kLoginStateLength)) {
    TraceLine(DBG_ERROR, "Login state refused: shorter than its 42 bytes");
    return;
  }
  m_login.result = HeaderInt(message, 30);
  m_login.reason = HeaderInt(message, 34);
  m_login.uid = HeaderInt(message, 38);
  // This message settles the login as well, so a register reply that follows it is ignored.
  m_waitingForLogin = false;
  if (m_login.result == QRM_LOGIN_ACCEPTED && m_autoRequest) RequestData(false);
  OnLoginReply(m_login.result);
}

void QRMAdmin::EndDataRequest(bool success) {
  if (!m_dataPending) return;
  // Cleared before the hook, so OnDataRequestFinished may start the next request.
  m_dataPending = false;
  OnDataRequestFinished(success);
}

bool QRMAdmin::FindNodeNumber(CDatabaseMsg& message, std::string& number) const {
  CBaseData* nodes = message.FindTableByName("NodeBase");
  if (nodes == nullptr) return false;
  int uidField = nodes->GetFieldIndex("UniqueID");
  int numberField = nodes->GetFieldIndex("Number");
  // ReadWire takes four bytes, so a narrower UniqueID field would be read past its end.
  if (uidField < 0 || numberField < 0 || nodes->GetFieldSizeByIndex(uidField) < 4) return false;
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    const uint8_t* record = nodes->GetRecord(i);
    if (ReadWire<int32_t>(record + nodes->GetFieldOffset(uidField)) != m_login.uid) continue;
    const char* text = reinterpret_cast<const char*>(record + nodes->GetFieldOffset(numberField));
    number.assign(text, FieldTextLength(reinterpret_cast<const uint8_t*>(text),
                                        nodes->GetFieldSizeByIndex(numberField)));
    return true;
  }
  return false;
}

void QRMAdmin::OnDatabase(const uint8_t* message, size_t length) {
  CDatabaseMsg received;
  if (!received.ParseWireMessage(message, length)) {
    TraceLine(DBG_ERROR, "Database message refused: it does not parse");
    EndDataRequest(false);
    return;
  }
  const int16_t action = received.GetAction();
  const int32_t remote = HeaderInt(message, offsetof(MSG_HEADER, lRemoteUniqueID));
  const bool answer = m_dataPending && remote == m_login.uid;
  // While data is awaited only additions for other nodes are dropped. With uid 12, an addition for
  // 40 is ignored, but an update for 40 is still merged.
  if (m_dataPending && action == DB_ADDNEW && remote != m_login.uid) {
    TraceLine(DBG_TRACE2, "Addition for another node ignored while the data is awaited");
    return;
  }
  const bool notify = !m_dataPending || m_dataNotify;
  if (action == DB_ADDNEW || action == DB_UPDATE)
    m_templates.Derive(received, [this, notify](int32_t kind) {
      if (notify) OnTemplateNumberChanged(kind);
    });
  // Nobody is told of a data request's own answer unless it asked: no change record then.
  std::unique_ptr<QRMChangeRecord> change;
  if (notify) {
    // Built against the cached values; after the merge no field would differ any more.
    change = m_cache.BuildChangeRecord(received);
    OnBeforeChange(*change);
  }
  // Read before the merge, which may move the message's tables into the cache.
  std::string number;
  const bool hasNumber = FindNodeNumber(received, number);
  std::string error;
  if (!m_cache.Merge(received, &error)) {
    TraceLine(DBG_ERROR, "Database message refused: " + error);
    // A refused change for another node leaves the request pending. OnAfterChange is not called on
    // this path, although OnBeforeChange may have been.
    if (answer) EndDataRequest(false);
    return;
  }
  // An addition sets the Number only while there is none, and an update replaces it only once
  // there is one. So "100" from the data stays through later additions and becomes "200" only by
  // an update of this node's row.
  if (hasNumber && ((action == DB_ADDNEW && m_nodeNumber.empty()) ||
                    (action == DB_UPDATE && !m_nodeNumber.empty())))
    m_nodeNumber = number;
  if (answer) EndDataRequest(true);
  if (notify) OnAfterChange(*change);
}

bool QRMAdmin::WriteTraceLog(int16_t severity, int32_t code, const std::string& text,
                             int32_t uniqueId) {
  if (m_login.result != QRM_LOGIN_ACCEPTED) return false;
  // The cached table serves as the row's layout, so nothing can be logged until the server's data
  // has brought TraceLog. Its rows are cleared before and after; the new row lives only until its
  // block is built.
  CBaseData* table = m_cache.FindTable("TraceLog");
  if (table == nullptr) return false;
  table->ClearRecords();
  if (table->AddRecord() == nullptr) return false;
  table->SetLong("UniqueID", uniqueId);
  table->SetInt64("AppType", GetNodeType());
  table->SetText("AppIP", GetLocalAddressText());
  table->SetShort("Severity", severity);
  table->SetLong("Time", int32_t(std::time(nullptr)));
  table->SetLong("Code", code);
  table->SetText("Info", text);
  table->BuildKeys(true);
  const uint8_t* block = table->BuildDataBlock(QRMMsg::kTraceLogMoreInfo, true, false, false);
  if (block == nullptr) return false;
  // The block belongs to the table and is freed next, so the bytes are copied first.
  std::vector<uint8_t> message(block, block + table->GetWireBlockLength());
  table->FreeWireBlock();
  table->ClearRecords();
  return SendNoWait(message) >= 0;
}
