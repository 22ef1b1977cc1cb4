#pragma once

// Register message level of an H.323 endpoint (block "H323RegisterBaseData", 10001).

#include "messages/CH323CSRegisterMsg.h"

constexpr const char* kDefaultBuildNumber = "00000.00000";

class CH323RegisterMsg : public CH323CSRegisterMsg {
 public:
  explicit CH323RegisterMsg(int64_t nodeType = 0);
  ~CH323RegisterMsg() override = default;

  bool ParseMessage(const uint8_t* message, size_t available) override;
  // The party's build number: "00000.00000" at this level, the "BuildNumber" field from the
  // administrator level on.
  virtual bool GetBuildNumber(std::string& value) const;

  bool SetAlias(const std::string& value);
  bool GetAlias(std::string& value) const;
  bool SetAliasType(int8_t value);
  bool GetAliasType(int32_t& value) const;
  bool SetPrevMAC(const std::string& value);
  bool GetPrevMAC(std::string& value) const;
  bool SetCurrMAC(const std::string& value);
  bool GetCurrMAC(std::string& value) const;
  bool SetIPAddress(const std::string& value);
  bool GetIPAddress(std::string& value) const;
  bool SetVendorID(const std::string& value);
  bool GetVendorID(std::string& value) const;
  bool SetProductID(const std::string& value);
  bool GetProductID(std::string& value) const;
  bool SetRegisterType(int16_t value);
  bool GetRegisterType(int32_t& value) const;
  bool SetVersionID(const std::string& value);
  bool GetVersionID(std::string& value) const;
  bool SetIsMC(bool value);
  bool GetIsMC(bool& value) const;
  bool SetHasUnDefinedNode(bool value);
  bool GetHasUnDefinedNode(bool& value) const;
  bool SetAdminAPIVer(int16_t value);
  bool GetAdminAPIVer(int32_t& value) const;
  bool SetAppName(const std::string& value);
  bool GetAppName(std::string& value) const;
  bool SetRequestedE164Alias(const std::string& value);
  bool GetRequestedE164Alias(std::string& value) const;

  // Adds a second "AliasType" field (1 byte) to the record; lookups by name still find the
  // first one.
  bool AddSecondAliasType();

 private:
  CFieldBlock* m_h323Block = nullptr;
};
