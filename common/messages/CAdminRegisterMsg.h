/*
 * Extends the CH323RegisterMsg level with login data held in a field block, not in members of its
 * own.
 */
#pragma once

// Register message level of an administrator (block "AdminRegisterBaseData", 10002). The
// password goes in scrambled text form only.

#include "messages/CH323RegisterMsg.h"

class CAdminRegisterMsg : public CH323RegisterMsg {
 public:
  explicit CAdminRegisterMsg(int64_t nodeType = 0);
  ~CAdminRegisterMsg() override = default;

  bool ParseMessage(const uint8_t* message, size_t available) override;

  bool SetLoginName(const std::string& value);
  bool GetLoginName(std::string& value) const;
  bool SetPassword(const std::string& value);
  bool GetPassword(std::string& value) const;
  bool SetAppVersion(int32_t value);
  bool GetAppVersion(int32_t& value) const;
  bool SetBuildNumber(const std::string& value);
  // Overrides a virtual of the base, so a call through a base reference also reads this level's
  // block.
  bool GetBuildNumber(std::string& value) const override;
  bool SetForce(bool value);
  bool GetForce(bool& value) const;
  bool SetUseSeparateDataSocket(bool value);
  bool GetUseSeparateDataSocket(bool& value) const;

 private:
  // Set once by the constructor and used unchecked by the accessors; this class does not free it.
  CFieldBlock* m_adminBlock = nullptr;
};
