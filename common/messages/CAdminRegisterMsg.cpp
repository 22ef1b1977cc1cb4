/*
 * Adds the administrator's field block to a register message and gives typed access to it. The
 * constructor declares the fields and keeps the block pointer; the setters and getters then reach
 * each field by its name through shared helpers. Parsing empties the block and leaves the reading
 * to the base class.
 */
#include "messages/CAdminRegisterMsg.h"

CAdminRegisterMsg::CAdminRegisterMsg(int64_t nodeType) : CH323RegisterMsg(nodeType) {
  // The accessors below repeat these names as strings, so a renamed field must be changed in both
  // places; the compiler does not notice a mismatch. The accessor's type must also fit the
  // declared one.
  m_adminBlock = AddBlock("AdminRegisterBaseData", 10002,
                          {{"LoginName", 33, FT_TEXT, 1},
                           {"Password", 256, FT_TEXT, 0},
                           {"AppVersion", 4, FT_INT32, 0},
                           {"BuildNumber", 33, FT_TEXT, 0},
                           {"Force", 1, FT_BOOL, 0},
                           {"UseSeparateDataSocket", 1, FT_BOOL, 0}});
}

bool CAdminRegisterMsg::ParseMessage(const uint8_t* message, size_t available) {
  // Emptied before the base class parses, so that values from an earlier use of this object do not
  // mix with the new message.
  m_adminBlock->ClearRecords();
  return CH323RegisterMsg::ParseMessage(message, available);
}

bool CAdminRegisterMsg::SetLoginName(const std::string& value) {
  return SetTextField(m_adminBlock, "LoginName", value);
}
bool CAdminRegisterMsg::GetLoginName(std::string& value) const {
  return GetTextField(m_adminBlock, "LoginName", value);
}
// Passes the text on as given; scrambling it is up to the caller.
bool CAdminRegisterMsg::SetPassword(const std::string& value) {
  return SetTextField(m_adminBlock, "Password", value);
}
bool CAdminRegisterMsg::GetPassword(std::string& value) const {
  return GetTextField(m_adminBlock, "Password", value);
}
bool CAdminRegisterMsg::SetAppVersion(int32_t value) {
  return SetInt32Field(m_adminBlock, "AppVersion", value);
}
bool CAdminRegisterMsg::GetAppVersion(int32_t& value) const {
  return GetInt32Field(m_adminBlock, "AppVersion", value);
}
bool CAdminRegisterMsg::SetBuildNumber(const std::string& value) {
  return SetTextField(m_adminBlock, "BuildNumber", value);
}
bool CAdminRegisterMsg::GetBuildNumber(std::string& value) const {
  return GetTextField(m_adminBlock, "BuildNumber", value);
}
bool CAdminRegisterMsg::SetForce(bool value) { return SetBoolField(m_adminBlock, "Force", value); }
bool CAdminRegisterMsg::GetForce(bool& value) const {
  return GetBoolField(m_adminBlock, "Force", value);
}
bool CAdminRegisterMsg::SetUseSeparateDataSocket(bool value) {
  return SetBoolField(m_adminBlock, "UseSeparateDataSocket", value);
}
bool CAdminRegisterMsg::GetUseSeparateDataSocket(bool& value) const {
  return GetBoolField(m_adminBlock, "UseSeparateDataSocket", value);
}
