#pragma once

// A command for one node that the server passes on to it, msg_id 79: one field block of one
// record (table id 0, no table name) whose first field is CommandType, sent uncompressed with
// its field descriptors and the target node's UniqueID in lRemoteUniqueID. Sent without
// waiting; the server sends no answer.
//
// CommandType 0 is an ISDN call the endpoint makes itself (CISDNRCICommand), 2 a reboot.

#include "data/CAdditionalData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr uint8_t kNodeCommandMsgId = 79;

enum NodeCommandType : int32_t {
  NODE_COMMAND_ISDN_CALL = 0,
  NODE_COMMAND_REBOOT = 2,
};

class CNodeCommand {
 public:
  // Declares CommandType only, without a record (a derived command adds its fields).
  CNodeCommand();
  // Declares CommandType and adds the one record with that type.
  explicit CNodeCommand(int32_t commandType);
  virtual ~CNodeCommand();
  CNodeCommand(const CNodeCommand&) = delete;
  CNodeCommand& operator=(const CNodeCommand&) = delete;

  // The wire message for the node: owned by the command until the next build; null when
  // the command has no record. Its length is GetMessageLength().
  const uint8_t* BuildMessage(int32_t sessionId, int32_t targetUniqueId);
  size_t GetMessageLength() const;

  // -1 when the command has no record.
  int32_t GetCommandType() const;
  const CAdditionalData& Block() const { return *m_block; }

 protected:
  CAdditionalData& MutableBlock() { return *m_block; }

 private:
  std::unique_ptr<CAdditionalData> m_block;
};

// An ISDN call to up to six numbers, made by the endpoint the command is sent to.
class CISDNRCICommand : public CNodeCommand {
 public:
  static constexpr int kNumberCount = 6;
  // Texts longer than their fields (63 bytes for the name, 31 for a number) are cut.
  CISDNRCICommand(const std::string& callName, int32_t bandwidthBps, int32_t callType,
                  bool restricted, const std::array<std::string, kNumberCount>& numbers);
};

// CallType values of an ISDN call.
constexpr int32_t kISDNCallSingle = 1;
constexpr int32_t kISDNCallBonded = 2;

// A received node command, read from the outside: nothing in it is trusted. The block must
// carry its descriptors, exactly one record and a CommandType field of 4 bytes; an ISDN
// call's record must have the ISDN layout.
struct CNodeCommandMessage {
  int32_t sessionCode = 0;
  int32_t targetUniqueId = 0;
  int32_t commandType = -1;
  // ISDN calls only.
  std::string callName;
  int32_t bandwidthBps = 0;
  int32_t callType = 0;
  bool restricted = false;
  std::array<std::string, CISDNRCICommand::kNumberCount> numbers;

  // False, leaving the fields undefined, for a message that is not a well-formed command.
  bool Parse(const uint8_t* message, size_t available);
};
