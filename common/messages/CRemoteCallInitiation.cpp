/*
 * Carries a list of calls between pairs of nodes, plus a global record with two flags. A sender
 * uses AddCall and the flag setters and then builds the message; a receiver parses it and reads
 * calls by index. Both tables belong to m_tables, and m_call and m_global are plain pointers into
 * it. A parse replaces the tables and nulls these pointers, so adding and setting then fail, while
 * reading and building go through the table ids.
 */
#include "messages/CRemoteCallInitiation.h"

#include "data/CFieldBlock.h"
#include "link/MsgHeader.h"

#include <cstring>

namespace {

constexpr size_t kNameChars = 32;

// A field of the record read by its declared type and size; false when the record lacks it.
bool ReadInt(const CBaseData& table, const char* name, int64_t& value) {
  const int index = table.GetFieldIndex(name);
  if (index < 0) return false;
  const uint16_t size = table.GetFieldSizeByIndex(index);
  const int32_t type = table.GetFieldType(index);
  // The copy below goes into 8 bytes, so wider fields are turned away; a size of 0 would make
  // raw[size - 1] read outside the array.
  if (type == FT_TEXT || size == 0 || size > 8) return false;
  const uint8_t* at = table.GetFieldPtrByIndex(index);
  if (at == nullptr) return false;
  uint8_t raw[8] = {};
  std::memcpy(raw, at, size);
  // Sign-extended from its width, little-endian.
  uint64_t bits = 0;
  for (int i = int(size) - 1; i >= 0; --i) bits = (bits << 8) | raw[i];
  // Bytes FE FF in a 2-byte field first give 0xFFFE; the top bit of FF is set, so all bits from 16
  // up are filled and the result is -2. At 8 bytes there is nothing to fill, and a shift by 64
  // would be undefined.
  if (size < 8 && (raw[size - 1] & 0x80) != 0) bits |= ~uint64_t(0) << (size * 8);
  value = int64_t(bits);
  return true;
}

bool ReadBool(const CBaseData& table, const char* name, bool& value) {
  int64_t raw = 0;
  if (!ReadInt(table, name, raw)) return false;
  value = raw != 0;
  return true;
}

bool ReadText(const CBaseData& table, const char* name, std::string& value) {
  const int index = table.GetFieldIndex(name);
  if (index < 0 || table.GetFieldType(index) != FT_TEXT) return false;
  const uint8_t* at = table.GetFieldPtrByIndex(index);
  if (at == nullptr) return false;
  const size_t size = table.GetFieldSizeByIndex(index);
  value.assign(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), size));
  return true;
}

// The per-node flag, else the older common one, else false.
bool ReadNodeFlag(const CBaseData& table, const char* name, const char* common) {
  bool value = false;
  // ReadBool leaves value alone when it fails, so false remains if neither field can be read. A
  // per-node field that is present wins even when it is false.
  if (!ReadBool(table, name, value)) ReadBool(table, common, value);
  return value;
}

}  // namespace

CRemoteCallInitiation::CRemoteCallInitiation() : m_tables(std::make_unique<CDatabaseMsg>()) {
  m_call = new CFieldBlock(kRemoteCallInitiationTable, kRemoteCallInitiationTableId);
  // AddCall and GetCall look these names up again, so a spelling changed here alone would make
  // those lookups fail. No record is added yet: the table starts empty and AddCall appends one per
  // call.
  m_call->AddField("CallName", 65, FT_TEXT, 1, 0);
  m_call->AddField("NodeA", 33, FT_TEXT, 1, 0);
  m_call->AddField("NodeB", 33, FT_TEXT, 1, 0);
  m_call->AddField("lBW", 4, FT_INT32, 1, 0);
  m_call->AddField("NodeInitator", 33, FT_TEXT, 1, 0);
  m_call->AddField("IsAdHocReason", 1, FT_BOOL, 1, 0);
  m_call->AddField("CallType", 4, FT_INT32, 1, 0);
  m_call->AddField("IgnoreBandwithLimits", 1, FT_BOOL, 1, 0);
  m_call->AddField("DoNotForceAutoAnswerForNodeA", 1, FT_BOOL, 1, 0);
  m_call->AddField("DoNotForceAutoAnswerForNodeB", 1, FT_BOOL, 1, 0);
  m_call->AddField("AudioMuteForNodeA", 1, FT_BOOL, 1, 0);
  m_call->AddField("VideoMuteForNodeA", 1, FT_BOOL, 1, 0);
  m_call->AddField("AudioMuteForNodeB", 1, FT_BOOL, 1, 0);
  m_call->AddField("VideoMuteForNodeB", 1, FT_BOOL, 1, 0);
  m_call->AddField("ConferenceDescription", 65, FT_TEXT, 1, 0);
  m_tables->AddTable(m_call);

  m_global = new CFieldBlock(kGlobalRemoteCallInitiationTable, kGlobalRemoteCallInitiationTableId);
  m_global->AddField("ForceConf", 1, FT_BOOL, 0, 0);
  m_global->AddField("Encryption", 1, FT_BOOL, 0, 0);
  // One record from the start, so the flags can be set at once and go out even if no setter is
  // called.
  m_global->SetRecordCount(1);
  m_tables->AddTable(m_global);
}

CRemoteCallInitiation::~CRemoteCallInitiation() = default;

bool CRemoteCallInitiation::AddCall(const RemoteCallDescription& call) {
  if (m_call == nullptr || m_call->AddRecord() == nullptr) return false;
  // The setters write to the record under the cursor, so it is put on the one just added, which is
  // the last.
  m_call->SetCursor(m_call->GetRecordCount() - 1);
  m_call->SetText("CallName", call.callName);
  m_call->SetText("NodeA", call.nodeA);
  m_call->SetText("NodeB", call.nodeB);
  m_call->SetLong("lBW", call.bandwidth);
  m_call->SetText("NodeInitator", call.initiator);
  m_call->SetBool("IsAdHocReason", call.isAdHocReason);
  m_call->SetLong("CallType", call.callType);
  m_call->SetBool("IgnoreBandwithLimits", call.ignoreBandwidthLimits);
  m_call->SetBool("DoNotForceAutoAnswerForNodeA", call.doNotForceAutoAnswerA);
  m_call->SetBool("DoNotForceAutoAnswerForNodeB", call.doNotForceAutoAnswerB);
  m_call->SetBool("AudioMuteForNodeA", call.audioMuteA);
  m_call->SetBool("VideoMuteForNodeA", call.videoMuteA);
  m_call->SetBool("AudioMuteForNodeB", call.audioMuteB);
  m_call->SetBool("VideoMuteForNodeB", call.videoMuteB);
  m_call->SetText("ConferenceDescription", call.conferenceDescription);
  // All fields of this table are keys, so the keys can be built only once the whole record is
  // filled.
  m_call->BuildKeys(true);
  return true;
}

bool CRemoteCallInitiation::SetForceConf(bool value) {
  if (m_global == nullptr) return false;
  m_global->SetCursor(0);
  return m_global->SetBool("ForceConf", value);
}

bool CRemoteCallInitiation::SetEncryption(bool value) {
  if (m_global == nullptr) return false;
  m_global->SetCursor(0);
  return m_global->SetBool("Encryption", value);
}

const uint8_t* CRemoteCallInitiation::BuildMessage(bool withDescriptors, bool compressed) {
  // Looked up by id rather than through m_call, which is null after a parse, so a received message
  // can be built again. Without a call there is nothing to send and the result is null.
  CBaseData* calls = CallTable();
  if (calls == nullptr || calls->GetRecordCount() == 0) return nullptr;
  // The buffer belongs to the record set and is writable; the header is patched in place.
  auto* message = const_cast<uint8_t*>(
      m_tables->BuildWireMessage(DB_UPDATE, compressed ? 1 : 0, withDescriptors));
  if (message == nullptr) return nullptr;
  message[offsetof(MSG_HEADER, msg_id)] = kRemoteCallInitiationMsgId;
  WriteWire<int32_t>(message + offsetof(MSG_HEADER, code), SessionId);
  WriteWire<int32_t>(message + offsetof(MSG_HEADER, MoreInfo), 0);
  WriteWire<int32_t>(message + offsetof(MSG_HEADER, lRemoteUniqueID), SessionId);
  message[offsetof(MSG_HEADER, AckNumber)] = 0;
  return message;
}

size_t CRemoteCallInitiation::GetMessageLength() const { return m_tables->GetWireLength(); }

bool CRemoteCallInitiation::ParseMessage(const uint8_t* message, size_t available) {
  auto received = std::make_unique<CDatabaseMsg>();
  if (message == nullptr || available < kDatabaseHeaderSize ||
      message[offsetof(MSG_HEADER, msg_id)] != kRemoteCallInitiationMsgId ||
      !received->ParseWireMessage(message, available) ||
      received->FindTableById(kRemoteCallInitiationTableId) == nullptr) {
    // A failed parse drops the earlier calls too: the count becomes 0 and both flags read false,
    // while SessionId stays as it was.
    m_tables = std::make_unique<CDatabaseMsg>();
    m_call = m_global = nullptr;
    return false;
  }
  m_tables = std::move(received);
  m_call = m_global = nullptr;
  SessionId = ReadWire<int32_t>(message + offsetof(MSG_HEADER, code));
  return true;
}

// By id: the wire keeps 32 characters of a name, and the global block's name is longer.
CBaseData* CRemoteCallInitiation::CallTable() const {
  return m_tables->FindTableById(kRemoteCallInitiationTableId);
}

CBaseData* CRemoteCallInitiation::GlobalTable() const {
  return m_tables->FindTableById(kGlobalRemoteCallInitiationTableId);
}

int CRemoteCallInitiation::GetCallCount() const {
  const CBaseData* calls = CallTable();
  return calls ? calls->GetRecordCount() : 0;
}

bool CRemoteCallInitiation::GetCall(int index, RemoteCallDescription& call) const {
  CBaseData* calls = CallTable();
  if (calls == nullptr || index < 0 || index >= calls->GetRecordCount()) return false;
  // Moves the cursor of the shared table although the method is const, so code that relies on the
  // cursor must place it again afterwards.
  calls->SetCursor(index);
  // Reset first, because a field absent from the received table leaves its member untouched.
  call = RemoteCallDescription();
  ReadText(*calls, "CallName", call.callName);
  ReadText(*calls, "NodeA", call.nodeA);
  ReadText(*calls, "NodeB", call.nodeB);
  int64_t value = 0;
  if (ReadInt(*calls, "lBW", value)) call.bandwidth = int32_t(value);
  ReadText(*calls, "NodeInitator", call.initiator);
  ReadBool(*calls, "IsAdHocReason", call.isAdHocReason);
  if (ReadInt(*calls, "CallType", value)) call.callType = int32_t(value);
  ReadBool(*calls, "IgnoreBandwithLimits", call.ignoreBandwidthLimits);
  call.doNotForceAutoAnswerA =
      ReadNodeFlag(*calls, "DoNotForceAutoAnswerForNodeA", "DoNotForceAutoAnswer");
  call.doNotForceAutoAnswerB =
      ReadNodeFlag(*calls, "DoNotForceAutoAnswerForNodeB", "DoNotForceAutoAnswer");
  call.audioMuteA = ReadNodeFlag(*calls, "AudioMuteForNodeA", "AudioMute");
  call.audioMuteB = ReadNodeFlag(*calls, "AudioMuteForNodeB", "AudioMute");
  call.videoMuteA = ReadNodeFlag(*calls, "VideoMuteForNodeA", "VideoMute");
  call.videoMuteB = ReadNodeFlag(*calls, "VideoMuteForNodeB", "VideoMute");
  ReadText(*calls, "ConferenceDescription", call.conferenceDescription);
  return true;
}

int CRemoteCallInitiation::FindCall(const std::string& nodeA, const std::string& nodeB) const {
  // Names are compared on their first 32 characters, the most a 33-byte node field holds beside
  // its terminating zero, so a 40-character name still finds its call. The order counts: a call
  // stored as X and Y is not found as Y and X.
  const std::string a = nodeA.substr(0, kNameChars), b = nodeB.substr(0, kNameChars);
  RemoteCallDescription call;
  for (int i = 0; i < GetCallCount(); ++i)
    if (GetCall(i, call) && call.nodeA.substr(0, kNameChars) == a &&
        call.nodeB.substr(0, kNameChars) == b)
      return i;
  return -1;
}

bool CRemoteCallInitiation::GetForceConf() const {
  CBaseData* global = GlobalTable();
  bool value = false;
  if (global == nullptr || global->GetRecordCount() == 0) return false;
  global->SetCursor(0);
  // A field that cannot be read and a stored zero both give false.
  return ReadBool(*global, "ForceConf", value) && value;
}

bool CRemoteCallInitiation::GetEncryption() const {
  CBaseData* global = GlobalTable();
  bool value = false;
  if (global == nullptr || global->GetRecordCount() == 0) return false;
  global->SetCursor(0);
  return ReadBool(*global, "Encryption", value) && value;
}
