#pragma once

// The console's register request (block "TolvanRegisterBaseData", 10003; message type
// 10001): the whole chain of six blocks.

#include "messages/CAdminRegisterMsg.h"

constexpr int32_t kConsoleZRTVersion = 50000;

class CTolvanRegisterMsg : public CAdminRegisterMsg {
 public:
  // The node type as its low and high 32-bit halves; the console passes 1.
  CTolvanRegisterMsg(uint32_t nodeTypeLow, uint32_t nodeTypeHigh);
  ~CTolvanRegisterMsg() override = default;

  bool ParseMessage(const uint8_t* message, size_t available) override;
  int16_t GetMessageType() const override { return kTolvanRegisterMessageType; }

  bool SetZRTVersion(int32_t value);
  bool GetZRTVersion(int32_t& value) const;
  bool SetBoardType(int16_t value);
  bool GetBoardType(int32_t& value) const;

 private:
  CFieldBlock* m_tolvanBlock = nullptr;
};
