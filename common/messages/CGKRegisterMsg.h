/*
 * Extends CRegisterMsg with typed accessors over one field block; the values live in that block,
 * not in members here. The setters and getters return bool, so callers can tell whether the access
 * worked.
 */
#pragma once

// Register message level with the gatekeeper registration data (block
// "GKInfoFromRegisterMsgBaseData", 10010). The console leaves all of it zero.

#include "messages/CRegisterMsg.h"

class CGKRegisterMsg : public CRegisterMsg {
 public:
  explicit CGKRegisterMsg(int64_t nodeType = 0);
  ~CGKRegisterMsg() override = default;

  // Empties this level's block before the base class parses, so values set earlier on the object
  // are gone even if parsing then fails.
  bool ParseMessage(const uint8_t* message, size_t available) override;

  bool SetSequenceNum(int32_t value);
  bool GetSequenceNum(int32_t& value) const;
  bool SetHRasTransaction(int32_t value);
  bool GetHRasTransaction(int32_t& value) const;
  // The 16-bit setters take int16_t while their getters fill an int32_t.
  bool SetTimeToLive(int16_t value);
  bool GetTimeToLive(int32_t& value) const;
  bool SetRASPort(int16_t value);
  bool GetRASPort(int32_t& value) const;
  bool SetCSPort(int16_t value);
  bool GetCSPort(int32_t& value) const;
  bool SetH225ProtocolVersion(int32_t value);
  bool GetH225ProtocolVersion(int32_t& value) const;
  bool SetNoOfGeneralaliasInfo(int16_t value);
  bool GetNoOfGeneralaliasInfo(int32_t& value) const;
  bool SetNoOfGWorMCUAliasInfo(int16_t value);
  bool GetNoOfGWorMCUAliasInfo(int32_t& value) const;
  bool SetNoOfSupportedServicesAliasInfo(int16_t value);
  bool GetNoOfSupportedServicesAliasInfo(int32_t& value) const;
  bool SetIsMC(bool value);
  bool GetIsMC(bool& value) const;
  bool SetHasUnDefinedNode(bool value);
  bool GetHasUnDefinedNode(bool& value) const;
  bool SetAliasAddress(const std::string& value);
  bool GetAliasAddress(std::string& value) const;
  bool SetAliasType(int16_t value);
  bool GetAliasType(int32_t& value) const;
  bool SetIPAddress(const std::string& value);
  bool GetIPAddress(std::string& value) const;

  // Adds the field "GKIPAddress" (17 bytes) to the block's record on first use, then sets it.
  bool SetGKIPAddress(const std::string& value);
  // Only reads: it does not add the field when the block lacks it.
  bool GetGKIPAddress(std::string& value) const;

 private:
  // Comes from AddBlock in the constructor and is used without a null check; this class does not
  // free it.
  CFieldBlock* m_gkBlock = nullptr;
};
