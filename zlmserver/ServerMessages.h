#pragma once

// The messages the stand-in server writes that the console never builds itself. Each result
// is a whole message, ready to send. Status pushes (24, 76, ServerCalls) and the requests it reads
// (8, 69) go through the same common/ message classes as the console.

#include "data/CDatabaseMsg.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZlmMsg {
constexpr uint8_t kKeepAlive = 1;
constexpr uint8_t kReload = 5;
constexpr uint8_t kRegister = 8;
constexpr uint8_t kDbAck = 16;
constexpr uint8_t kDatabase = 18;
constexpr uint8_t kDbError = 43;
constexpr int32_t kBackupMoreInfo = 8;
constexpr int32_t kTraceLogQueryMoreInfo = 77;
}  // namespace ZlmMsg

// Login result codes the console handles.
enum ZlmLoginResult : int32_t {
  kLoginOk = 1,
  kLoginIncompatible = 2,
  kLoginElsewhere = 3,
  kLoginTakenOver = 4,
  kLoginFailed = 5,
  kLoginChangeLevelTaken = 7,
  // Credentials not taken: the console forgets the password it sent and asks again.
  kLoginUnknownUser = 9,
  kLoginWrongPassword = 10,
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
};
