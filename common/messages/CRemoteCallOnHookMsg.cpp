/*
 * Builds and reads the hang-up request around a single field block of id pairs. Pairs enter
 * through AddCall or from a received message parsed in the constructor, are walked with First,
 * GetCall and Next on the block's own cursor, and leave through BuildMessage. SessionCode has to
 * be set before building, also after parsing, because the parsing constructor leaves it at -1.
 */
#include "messages/CRemoteCallOnHookMsg.h"

#include "link/MsgHeader.h"

#include <cstring>

CRemoteCallOnHookMsg::CRemoteCallOnHookMsg() { Init(); }

CRemoteCallOnHookMsg::CRemoteCallOnHookMsg(const uint8_t* message, size_t available) {
  Init();
  Tables->ParseWireMessage(message, available);
}

CRemoteCallOnHookMsg::~CRemoteCallOnHookMsg() = default;

void CRemoteCallOnHookMsg::Init() {
  SessionCode = -1;
  Tables = std::make_unique<CDatabaseMsg>();
  // The two 4-byte fields make up the 8-byte record that AddCall writes and GetCall copies by
  // fixed offsets, so a change here must be made there too.
  Block = new CFieldBlock("RemoteCallOnHookBaseData", kRemoteCallOnHookTableId);
  Block->AddField("UniqueID", 4, FT_INT32, 1, 0);
  Block->AddField("CallID", 4, FT_INT32, 1, 0);
  // Unlike the login blocks, it starts without a record.
  Tables->AddTable(Block);
}

bool CRemoteCallOnHookMsg::AddCall(int32_t uniqueId, int32_t callId) {
  uint8_t record[8];
  WriteWire<int32_t>(record, uniqueId);
  WriteWire<int32_t>(record + 4, callId);
  return Block->AddRecord(record, nullptr) != nullptr;
}

bool CRemoteCallOnHookMsg::First() {
  if (Block->GetRecordCount() == 0) return false;
  return Block->MoveFirst();
}

bool CRemoteCallOnHookMsg::Next() {
  if (Block->IsEOF()) return false;
  return Block->MoveNext();
}

bool CRemoteCallOnHookMsg::GetCall(void* destination) {
  if (destination == nullptr || Block->IsEOF()) return false;
  std::memcpy(destination, Block->GetCurrentRecord(), 8);
  return true;
}

// At the end of the records both outputs keep their old values.
bool CRemoteCallOnHookMsg::GetCall(int32_t& uniqueId, int32_t& callId) {
  uint8_t record[8];
  if (!GetCall(record)) return false;
  uniqueId = ReadWire<int32_t>(record);
  callId = ReadWire<int32_t>(record + 4);
  return true;
}

bool CRemoteCallOnHookMsg::DeleteCall(const void* keyImage) { return Block->DeleteByKey(keyImage); }

uint16_t CRemoteCallOnHookMsg::GetCount() const { return Block ? Block->GetRecordCount() : 0; }

const uint8_t* CRemoteCallOnHookMsg::FindCall(const void* keyImage) {
  return Block->FindByKey(keyImage);
}

const uint8_t* CRemoteCallOnHookMsg::BuildMessage() {
  if (SessionCode == -1 || Block->GetRecordCount() == 0) return nullptr;
  // The buffer belongs to Tables and is writable; the request patches its header in place.
  auto* message = const_cast<uint8_t*>(Tables->BuildWireMessageAlt(DB_UPDATE, 1, true));
  if (message == nullptr) return nullptr;
  // The header fields are patched after the build because the builder frames the message itself;
  // patching earlier would have no buffer to write to.
  message[0] = kRemoteCallOnHookMsgId;
  WriteWire<int32_t>(message + offsetof(MSG_HEADER, code), SessionCode);
  message[offsetof(MSG_HEADER, AckNumber)] = 0;
  return message;
}
