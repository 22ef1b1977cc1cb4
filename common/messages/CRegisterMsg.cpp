/*
 * Builds and parses register messages as a set of named one-record blocks, and supplies the field
 * helpers that derived classes use. Constructors along the class chain call AddBlock; the blocks
 * stay owned by m_tables, while the classes keep plain pointers to them. A build stores the
 * message type, rebuilds the keys, serialises the tables and then patches the header. A parse
 * empties the block, lets the tables fill it by name and remembers the received type.
 */
#include "messages/CRegisterMsg.h"

#include "link/MsgHeader.h"

CRegisterMsg::CRegisterMsg(int64_t nodeType) : m_tables(std::make_unique<CDatabaseMsg>()) {
  m_block = AddBlock("RegisterBaseData", 10000,
                     {{"NodeType", 8, FT_INT64, 1},
                      {"MessageType", 2, FT_INT16, 0},
                      {"NonSTDDataVersion", 4, FT_INT32, 0}});
  // Needs the record that AddBlock has just created; without one the setter returns false and the
  // node type is not stored.
  SetNodeType(nodeType);
}

CRegisterMsg::~CRegisterMsg() = default;

CFieldBlock* CRegisterMsg::AddBlock(const char* name, int16_t id,
                                    std::initializer_list<FieldSpec> fields) {
  auto* block = new CFieldBlock(name, id);
  // Fields come before the record, so the record is created at its full size. AddTable then takes
  // ownership, so callers must not delete the returned pointer.
  for (const FieldSpec& f : fields) block->AddField(f.name, f.size, f.type, f.isKey, 0);
  block->SetRecordCount(1);
  block->MoveFirst();
  m_tables->AddTable(block);
  return block;
}

const uint8_t* CRegisterMsg::BuildMessage(bool withDescriptors, uint8_t compress) {
  // The type comes from a virtual method, so a reply stores 10002 here where the base stores
  // 10000. It has to be in the record before the tables are serialised.
  SetInt16Field(m_block, "MessageType", GetMessageType());
  // Key entries follow the records (see the header).
  for (int i = 0; i < m_tables->GetTableCount(); ++i) m_tables->GetTable(i)->BuildKeys();
  // The database message owns the buffer, which is writable memory; it hands it out
  // read-only, and the register classes patch their own header fields in place.
  auto* message =
      const_cast<uint8_t*>(m_tables->BuildWireMessage(DB_UPDATE, compress, withDescriptors));
  // Stored even when null, so that no pointer to an earlier buffer survives a failed build.
  m_message = message;
  if (message == nullptr) return nullptr;
  message[0] = kRegisterMsgId;
  WriteWire<int32_t>(message + offsetof(MSG_HEADER, lRemoteUniqueID), m_remoteUniqueId);
  message[offsetof(MSG_HEADER, AckNumber)] = 0;
  return message;
}

bool CRegisterMsg::ParseMessage(const uint8_t* message, size_t available) {
  m_block->ClearRecords();
  // Taken before the tables are parsed, so the id is updated even when the message is refused
  // below.
  if (message != nullptr && available >= sizeof(MSG_HEADER))
    m_remoteUniqueId = ReadWire<int32_t>(message + offsetof(MSG_HEADER, lRemoteUniqueID));
  if (!m_tables->ParseWireMessage(message, available, CDatabaseMsg::OddBlocks::LeaveOut))
    return false;
  int32_t type = 0;
  // A missing field gives 0; after a refused message this line is not reached and the earlier type
  // stays.
  m_receivedMessageType = GetInt16Field(m_block, "MessageType", type) ? type : 0;
  return true;
}

size_t CRegisterMsg::GetMessageLength() const { return m_tables->GetWireLength(); }

size_t CRegisterMsg::GetWireSize() const { return m_tables ? m_tables->GetWireSize(true) : 0; }

uint8_t* CRegisterMsg::MutableMessage() {
  return m_tables->GetWireLength() >= kDatabaseHeaderSize ? m_message : nullptr;
}

bool CRegisterMsg::GetNodeType(int64_t& value) const {
  return GetInt64Field(m_block, "NodeType", value);
}
bool CRegisterMsg::SetNodeType(int64_t value) { return SetInt64Field(m_block, "NodeType", value); }
bool CRegisterMsg::GetNonSTDDataVersion(int32_t& value) const {
  return GetInt32Field(m_block, "NonSTDDataVersion", value);
}
bool CRegisterMsg::SetNonSTDDataVersion(int32_t value) {
  return SetInt32Field(m_block, "NonSTDDataVersion", value);
}

// ---------------------------------------------------------------------------------------
// Field access

bool CRegisterMsg::SetTextField(CBaseData* block, const char* name, const std::string& value) {
  // Setters test for a record first, as a parse can leave a block empty; getters leave that to the
  // block's own read.
  return block != nullptr && block->GetRecordCount() > 0 && block->SetText(name, value);
}
bool CRegisterMsg::GetTextField(const CBaseData* block, const char* name, std::string& value) {
  return block != nullptr && block->GetText(name, value);
}
bool CRegisterMsg::SetBoolField(CBaseData* block, const char* name, bool value) {
  return block != nullptr && block->GetRecordCount() > 0 && block->SetBool(name, value);
}
bool CRegisterMsg::GetBoolField(const CBaseData* block, const char* name, bool& value) {
  return block != nullptr && block->GetBool(name, value);
}
bool CRegisterMsg::SetInt8Field(CBaseData* block, const char* name, int8_t value) {
  return block != nullptr && block->GetRecordCount() > 0 &&
         block->SetChar(name, static_cast<char>(value));
}
bool CRegisterMsg::GetInt8Field(const CBaseData* block, const char* name, int32_t& value) {
  char raw = 0;
  if (block == nullptr || !block->GetChar(name, raw)) return false;
  // Plain char is unsigned on some platforms; the cast makes byte 0xFF come out as -1 on those
  // too.
  value = static_cast<int8_t>(raw);
  return true;
}
bool CRegisterMsg::SetInt16Field(CBaseData* block, const char* name, int16_t value) {
  return block != nullptr && block->GetRecordCount() > 0 && block->SetShort(name, value);
}
bool CRegisterMsg::GetInt16Field(const CBaseData* block, const char* name, int32_t& value) {
  int16_t raw = 0;
  if (block == nullptr || !block->GetShort(name, raw)) return false;
  value = raw;
  return true;
}
bool CRegisterMsg::SetInt32Field(CBaseData* block, const char* name, int32_t value) {
  return block != nullptr && block->GetRecordCount() > 0 && block->SetLong(name, value);
}
bool CRegisterMsg::GetInt32Field(const CBaseData* block, const char* name, int32_t& value) {
  return block != nullptr && block->GetLong(name, value);
}
bool CRegisterMsg::SetInt64Field(CBaseData* block, const char* name, int64_t value) {
  return block != nullptr && block->GetRecordCount() > 0 && block->SetInt64(name, value);
}
bool CRegisterMsg::GetInt64Field(const CBaseData* block, const char* name, int64_t& value) {
  return block != nullptr && block->GetInt64(name, value);
}
