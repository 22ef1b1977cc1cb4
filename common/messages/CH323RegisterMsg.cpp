/*
 * Adds the endpoint's own block to the register message and gives typed access to its fields. The
 * constructor declares the layout, and the inherited AddBlock gives the block one record, so the
 * setters work at once. The accessors pass a field name to the helpers of CRegisterMsg, which
 * return false when the field or the record is missing. Parsing clears this block and then hands
 * the message up the class chain.
 */
#include "messages/CH323RegisterMsg.h"

CH323RegisterMsg::CH323RegisterMsg(int64_t nodeType) : CH323CSRegisterMsg(nodeType) {
  // The names must match the strings in the accessors below exactly, since lookup is by name and a
  // mismatch shows only as a false result. Alias is the one key field. Sizes and types are part of
  // the wire layout: a received block of this name with another layout is left out by the parse.
  m_h323Block = AddBlock("H323RegisterBaseData", 10001,
                         {{"Alias", 256, FT_TEXT, 1},
                          {"AliasType", 1, FT_INT8, 0},
                          {"PrevMAC", 65, FT_TEXT, 0},
                          {"CurrMAC", 65, FT_TEXT, 0},
                          {"IPAddress", 17, FT_TEXT, 0},
                          {"VendorID", 256, FT_TEXT, 0},
                          {"ProductID", 256, FT_TEXT, 0},
                          {"RegisterType", 2, FT_INT16, 0},
                          {"VersionID", 256, FT_TEXT, 0},
                          {"IsMC", 1, FT_BOOL, 0},
                          {"HasUnDefinedNode", 1, FT_BOOL, 0},
                          {"AdminAPIVer", 2, FT_INT16, 0},
                          {"AppName", 256, FT_TEXT, 0},
                          {"RequestedE164Alias", 33, FT_TEXT, 0}});
}

bool CH323RegisterMsg::ParseMessage(const uint8_t* message, size_t available) {
  // Cleared before the parent is called, so no record from an earlier parse is left at this level
  // when the tables are read.
  m_h323Block->ClearRecords();
  return CH323CSRegisterMsg::ParseMessage(message, available);
}

bool CH323RegisterMsg::GetBuildNumber(std::string& value) const {
  // Succeeds with a fixed text, as this level's block has no field for it.
  value = kDefaultBuildNumber;
  return true;
}

bool CH323RegisterMsg::AddSecondAliasType() {
  // SetAliasType and GetAliasType look the field up by name, so they stay on the first one; this
  // class offers no accessor for the second.
  return m_h323Block->AddField("AliasType", 1, FT_INT8, 0, 1);
}

bool CH323RegisterMsg::SetAlias(const std::string& value) {
  // Returns false after parsing a message without this block, since no record is put back here,
  // unlike SetCallSignalIPAddress in the parent class.
  return SetTextField(m_h323Block, "Alias", value);
}
bool CH323RegisterMsg::GetAlias(std::string& value) const {
  return GetTextField(m_h323Block, "Alias", value);
}
bool CH323RegisterMsg::SetAliasType(int8_t value) {
  return SetInt8Field(m_h323Block, "AliasType", value);
}
bool CH323RegisterMsg::GetAliasType(int32_t& value) const {
  // Widened with its sign: a stored byte 0xFE comes back as -2, not 254.
  return GetInt8Field(m_h323Block, "AliasType", value);
}
bool CH323RegisterMsg::SetPrevMAC(const std::string& value) {
  return SetTextField(m_h323Block, "PrevMAC", value);
}
bool CH323RegisterMsg::GetPrevMAC(std::string& value) const {
  return GetTextField(m_h323Block, "PrevMAC", value);
}
bool CH323RegisterMsg::SetCurrMAC(const std::string& value) {
  return SetTextField(m_h323Block, "CurrMAC", value);
}
bool CH323RegisterMsg::GetCurrMAC(std::string& value) const {
  return GetTextField(m_h323Block, "CurrMAC", value);
}
bool CH323RegisterMsg::SetIPAddress(const std::string& value) {
  return SetTextField(m_h323Block, "IPAddress", value);
}
bool CH323RegisterMsg::GetIPAddress(std::string& value) const {
  return GetTextField(m_h323Block, "IPAddress", value);
}
bool CH323RegisterMsg::SetVendorID(const std::string& value) {
  return SetTextField(m_h323Block, "VendorID", value);
}
bool CH323RegisterMsg::GetVendorID(std::string& value) const {
  return GetTextField(m_h323Block, "VendorID", value);
}
bool CH323RegisterMsg::SetProductID(const std::string& value) {
  return SetTextField(m_h323Block, "ProductID", value);
}
bool CH323RegisterMsg::GetProductID(std::string& value) const {
  return GetTextField(m_h323Block, "ProductID", value);
}
bool CH323RegisterMsg::SetRegisterType(int16_t value) {
  return SetInt16Field(m_h323Block, "RegisterType", value);
}
bool CH323RegisterMsg::GetRegisterType(int32_t& value) const {
  return GetInt16Field(m_h323Block, "RegisterType", value);
}
bool CH323RegisterMsg::SetVersionID(const std::string& value) {
  return SetTextField(m_h323Block, "VersionID", value);
}
bool CH323RegisterMsg::GetVersionID(std::string& value) const {
  return GetTextField(m_h323Block, "VersionID", value);
}
bool CH323RegisterMsg::SetIsMC(bool value) { return SetBoolField(m_h323Block, "IsMC", value); }
bool CH323RegisterMsg::GetIsMC(bool& value) const {
  return GetBoolField(m_h323Block, "IsMC", value);
}
bool CH323RegisterMsg::SetHasUnDefinedNode(bool value) {
  return SetBoolField(m_h323Block, "HasUnDefinedNode", value);
}
bool CH323RegisterMsg::GetHasUnDefinedNode(bool& value) const {
  return GetBoolField(m_h323Block, "HasUnDefinedNode", value);
}
bool CH323RegisterMsg::SetAdminAPIVer(int16_t value) {
  return SetInt16Field(m_h323Block, "AdminAPIVer", value);
}
bool CH323RegisterMsg::GetAdminAPIVer(int32_t& value) const {
  return GetInt16Field(m_h323Block, "AdminAPIVer", value);
}
bool CH323RegisterMsg::SetAppName(const std::string& value) {
  return SetTextField(m_h323Block, "AppName", value);
}
bool CH323RegisterMsg::GetAppName(std::string& value) const {
  return GetTextField(m_h323Block, "AppName", value);
}
bool CH323RegisterMsg::SetRequestedE164Alias(const std::string& value) {
  return SetTextField(m_h323Block, "RequestedE164Alias", value);
}
bool CH323RegisterMsg::GetRequestedE164Alias(std::string& value) const {
  return GetTextField(m_h323Block, "RequestedE164Alias", value);
}
