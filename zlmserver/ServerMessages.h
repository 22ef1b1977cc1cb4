#pragma once

// The messages the stand-in server writes. Each result is a whole message, ready to send.

#include "CDatabaseMsg.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZlmMsg {
constexpr uint8_t kKeepAlive = 1;
constexpr uint8_t kReload = 5;
constexpr uint8_t kRegister = 8;
constexpr uint8_t kDbAck = 16;
constexpr uint8_t kDatabase = 18;
constexpr uint8_t kDistributionStatus = 24;
constexpr uint8_t kDbError = 43;
constexpr uint8_t kHangUp = 69;
constexpr uint8_t kNodeStatus = 76;
constexpr int32_t kBackupMoreInfo = 8;
}  // namespace ZlmMsg

// Login result codes the console handles.
enum ZlmLoginResult : int32_t {
  kLoginOk = 1,
  kLoginIncompatible = 2,
  kLoginElsewhere = 3,
  kLoginTakenOver = 4,
  kLoginFailed = 5,
  kLoginChangeLevelTaken = 7,
};

struct DistributionStatus {
  std::string number;
  uint32_t stateWord = 0;
  uint32_t nodeWord = 0;
  uint64_t callEvent = 0;
  std::string text;
  int32_t callType = 1;
  int32_t callId = 0;
  int32_t oldCallId = 0;
};

class CServerMessages {
 public:
  // A database message with field descriptors, LZO-compressed, with the relation entries
  // behind the blocks (inside the compressed body).
  static std::vector<uint8_t> Database(CDatabaseMsg& tables, int16_t action,
                                       const std::vector<DB_RELATION_ENTRY>& relations,
                                       int32_t code, int32_t remoteUniqueId);
  static std::vector<uint8_t> HeaderOnly(uint8_t msgId, int32_t code, int32_t moreInfo,
                                         uint8_t ackNumber);
  static std::vector<uint8_t> DbAck(uint8_t ackNumber, int32_t code);
  // The error text is NUL-terminated at offset 30.
  static std::vector<uint8_t> DbError(uint8_t ackNumber, int32_t code, const std::string& text);
  static std::vector<uint8_t> LoginReply(int32_t result, int32_t sessionCode, int32_t newVersion,
                                         const std::string& e164, const std::string& loggedIp);
  static std::vector<uint8_t> Distribution(const DistributionStatus& status);
  // A node-status message with one conversation row (or none when convId < 0).
  static std::vector<uint8_t> NodeStatus(const std::string& number, int32_t key, int32_t convId,
                                         uint8_t convState, int32_t bandwidth);
};
