#pragma once

// Register message level with the call signalling address (block
// "H323CallSignalRegisterBaseData", 10014; the block has no key field).

#include "messages/CGKRegisterMsg.h"

class CH323CSRegisterMsg : public CGKRegisterMsg {
 public:
  explicit CH323CSRegisterMsg(int64_t nodeType = 0);
  ~CH323CSRegisterMsg() override = default;

  bool ParseMessage(const uint8_t* message, size_t available) override;

  // Gives the block its record first when it has none (after parsing a message without it).
  bool SetCallSignalIPAddress(const std::string& value);
  bool GetCallSignalIPAddress(std::string& value) const;

 private:
  CFieldBlock* m_csBlock = nullptr;
};
