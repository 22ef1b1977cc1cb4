#pragma once

// The register reply (block "RegisterReplyBaseData", 10006; message type 10002). The
// header carries the result code (MoreInfo), the session code (code), the remote unique id
// and the new-version flag (lCallID).

#include "messages/CGKRegisterMsg.h"

// Result of a reply object that has parsed nothing yet.
constexpr int32_t kRegisterResultNone = 13;

class CRegisterReplyMsg : public CGKRegisterMsg {
 public:
  explicit CRegisterReplyMsg(int64_t nodeType = 0);
  ~CRegisterReplyMsg() override = default;

  // The base's build, then the header fields of the reply.
  const uint8_t* BuildMessage(bool withDescriptors, uint8_t compress) override;
  // Result, remote unique id, session code and new-version flag from any complete header,
  // then the base's parse: a block of another layout is left out, the rest still read, so
  // a reply with an odd block still logs in. A message shorter than a header changes
  // nothing.
  bool ParseMessage(const uint8_t* message, size_t available) override;
  int16_t GetMessageType() const override { return kRegisterReplyMessageType; }

  int32_t GetResult() const { return m_result; }
  void SetResult(int32_t result) { m_result = result; }
  int32_t GetSessionCode() const { return m_sessionCode; }
  void SetSessionCode(int32_t code) { m_sessionCode = code; }
  int32_t GetNewVersionFlag() const { return m_newVersion; }
  void SetNewVersionFlag(int32_t flag) { m_newVersion = flag; }

  bool SetE164(const std::string& value);
  bool GetE164(std::string& value) const;
  bool SetCurrentlyLoggedIP(const std::string& value);
  bool GetCurrentlyLoggedIP(std::string& value) const;

  // Fields the reply block does not declare: always false.
  bool GetH323IDFields(std::string& value) const;
  bool GetH323IDTypesFields(std::string& value) const;

 private:
  CFieldBlock* m_replyBlock = nullptr;
  int32_t m_result = kRegisterResultNone;
  int32_t m_sessionCode = 0;
  int32_t m_newVersion = 0;
};
