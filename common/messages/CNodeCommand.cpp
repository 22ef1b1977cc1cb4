/*
 * Builds and reads commands addressed to one node, each a field block with a single record. A
 * command object declares its fields, adds the record, fills it and builds the keys; BuildMessage
 * then serialises the block and patches the header in the same buffer. CNodeCommandMessage goes
 * the other way, checking the layout before it copies call values out. DeclareISDNFields serves
 * both sides, so sender and receiver agree on the ISDN layout.
 */
#include "messages/CNodeCommand.h"

#include "link/MsgHeader.h"

#include <cstddef>

namespace {

constexpr const char* kCommandType = "CommandType";
constexpr const char* kNumberFields[CISDNRCICommand::kNumberCount] = {
    "ISDNNumber1", "ISDNNumber2", "ISDNNumber3", "ISDNNumber4", "ISDNNumber5", "ISDNNumber6"};
constexpr uint16_t kCallNameSize = 64;
constexpr uint16_t kNumberSize = 32;

// Appended after CommandType, which both callers have declared first. Together the record has 11
// fields, whose sizes add up to 4 + 64 + 4 + 4 + 1 + 6 * 32 = 269 bytes.
void DeclareISDNFields(CAdditionalData& block) {
  block.AddField("CallName", kCallNameSize, FT_TEXT, 1, 0);
  block.AddField("lBW", 4, FT_INT32, 1, 0);
  block.AddField("CallType", 4, FT_INT32, 1, 0);
  block.AddField("Restricted", 1, FT_BOOL, 0, 0);
  for (const char* name : kNumberFields) block.AddField(name, kNumberSize, FT_TEXT, 0, 0);
}

// The same fields, sizes, types and keys, in the same order.
bool SameLayout(const CBaseData& a, const CBaseData& b) {
  // Equal counts are checked first, which keeps the index within both field lists below.
  if (a.GetFieldCount() != b.GetFieldCount() || a.GetKeyFields() != b.GetKeyFields()) return false;
  for (int i = 0; i < a.GetFieldCount(); ++i) {
    const FIELD_DESCRIPTION& x = a.GetFields()[size_t(i)];
    const FIELD_DESCRIPTION& y = b.GetFields()[size_t(i)];
    if (x.name != y.name || x.size != y.size || x.type != y.type) return false;
  }
  return true;
}

}  // namespace

CNodeCommand::CNodeCommand() : m_block(std::make_unique<CAdditionalData>()) {
  m_block->AddField(kCommandType, 4, FT_INT32, 1, 0);
}

CNodeCommand::CNodeCommand(int32_t commandType) : CNodeCommand() {
  m_block->AddRecord();
  // The value must be in the record before BuildKeys, as CommandType is a key field.
  m_block->SetLong(kCommandType, commandType);
  m_block->BuildKeys(true);
}

CNodeCommand::~CNodeCommand() = default;

int32_t CNodeCommand::GetCommandType() const {
  int32_t type = -1;
  if (m_block->GetRecordCount() == 0 || !m_block->GetLong(kCommandType, type)) return -1;
  return type;
}

const uint8_t* CNodeCommand::BuildMessage(int32_t sessionId, int32_t targetUniqueId) {
  if (m_block->GetRecordCount() == 0) return nullptr;
  // The block's buffer is the command's own; its header becomes the message header.
  auto* message = const_cast<uint8_t*>(m_block->BuildDataBlock(0, false, true, false));
  if (message == nullptr) return nullptr;
  message[0] = kNodeCommandMsgId;
  WriteWire<int32_t>(message + offsetof(MSG_HEADER, code), sessionId);
  WriteWire<int32_t>(message + offsetof(MSG_HEADER, lRemoteUniqueID), targetUniqueId);
  message[offsetof(MSG_HEADER, AckNumber)] = 0;
  return message;
}

size_t CNodeCommand::GetMessageLength() const { return m_block->GetWireBlockLength(); }

CISDNRCICommand::CISDNRCICommand(const std::string& callName, int32_t bandwidthBps,
                                 int32_t callType, bool restricted,
                                 const std::array<std::string, kNumberCount>& numbers) {
  // The default base constructor ran, so the block has CommandType but no record yet; the
  // remaining fields are declared before the record is added.
  CAdditionalData& block = MutableBlock();
  DeclareISDNFields(block);
  block.AddRecord();
  block.SetLong(kCommandType, NODE_COMMAND_ISDN_CALL);
  block.SetText("CallName", callName);
  block.SetLong("lBW", bandwidthBps);
  block.SetLong("CallType", callType);
  block.SetBool("Restricted", restricted);
  for (int i = 0; i < kNumberCount; ++i) block.SetText(kNumberFields[i], numbers[size_t(i)]);
  block.BuildKeys(true);
}

bool CNodeCommandMessage::Parse(const uint8_t* message, size_t available) {
  if (message == nullptr || available < kBlockHeaderSize || message[0] != kNodeCommandMsgId)
    return false;
  // Descriptors give the layout; a block without them names no field.
  if (message[42] != 1) return false;
  CAdditionalData block;
  if (!block.ParseDataBlock(message, available) || block.GetRecordCount() != 1) return false;
  const CBaseData::FieldLocation type = block.LocateField(kCommandType);
  if (type.index != 0 || type.size != 4 || type.type != FT_INT32) return false;
  block.MoveFirst();
  sessionCode = ReadWire<int32_t>(message + offsetof(MSG_HEADER, code));
  targetUniqueId = ReadWire<int32_t>(message + offsetof(MSG_HEADER, lRemoteUniqueID));
  if (!block.GetLong(kCommandType, commandType)) return false;
  // Other types, such as 2 for a reboot, are accepted here without a look at further fields, and
  // the call members keep their earlier values.
  if (commandType != NODE_COMMAND_ISDN_CALL) return true;

  CAdditionalData isdn;
  // A reference block with the expected layout and no record. Once the received block matches it,
  // the fields read below are known to exist with the right types.
  isdn.AddField(kCommandType, 4, FT_INT32, 1, 0);
  DeclareISDNFields(isdn);
  if (!SameLayout(block, isdn)) return false;
  callName = block.GetText("CallName");
  block.GetLong("lBW", bandwidthBps);
  block.GetLong("CallType", callType);
  uint8_t flag = 0;
  block.GetByte("Restricted", flag);
  // Any nonzero byte counts as restricted.
  restricted = flag != 0;
  for (int i = 0; i < CISDNRCICommand::kNumberCount; ++i)
    numbers[size_t(i)] = block.GetText(kNumberFields[i]);
  return true;
}
