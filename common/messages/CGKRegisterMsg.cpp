/*
 * Adds the gatekeeper field block to a register message and gives typed access to it. The
 * constructor declares the fixed fields and keeps the block pointer; setters and getters name a
 * field and pass it to the shared helper for its type. One more field, GKIPAddress, is not
 * declared up front but added when it is first set. Parsing empties the block and then runs the
 * base class's parser.
 */
#include "messages/CGKRegisterMsg.h"

CGKRegisterMsg::CGKRegisterMsg(int64_t nodeType) : CRegisterMsg(nodeType) {
  // Each size agrees with its type: 4 for FT_INT32, 2 for FT_INT16, 1 for FT_BOOL. The accessors
  // find the fields by these exact names and must use the helper of the same type, which the
  // compiler cannot check.
  m_gkBlock = AddBlock("GKInfoFromRegisterMsgBaseData", 10010,
                       {{"SequenceNum", 4, FT_INT32, 0},
                        {"HRasTransaction", 4, FT_INT32, 0},
                        {"TimeToLive", 2, FT_INT16, 0},
                        {"RASPort", 2, FT_INT16, 0},
                        {"CSPort", 2, FT_INT16, 0},
                        {"H225ProtocolVersion", 4, FT_INT32, 0},
                        {"NoOfGeneralaliasInfo", 2, FT_INT16, 0},
                        {"NoOfGWorMCUAliasInfo", 2, FT_INT16, 0},
                        {"NoOfSupportedServicesAliasInfo", 2, FT_INT16, 0},
                        {"IsMC", 1, FT_BOOL, 0},
                        {"HasUnDefinedNode", 1, FT_BOOL, 0},
                        {"AliasAddress", 256, FT_TEXT, 1},
                        {"AliasType", 2, FT_INT16, 0},
                        {"IPAddress", 17, FT_TEXT, 0}});
}

bool CGKRegisterMsg::ParseMessage(const uint8_t* message, size_t available) {
  // Has to come before the base call: clearing afterwards would throw away what was just parsed
  // into the block.
  m_gkBlock->ClearRecords();
  return CRegisterMsg::ParseMessage(message, available);
}

bool CGKRegisterMsg::SetGKIPAddress(const std::string& value) {
  // The block holds its single record already: the new field grows that record.
  if (m_gkBlock->GetFieldIndex("GKIPAddress") < 0)
    m_gkBlock->AddField("GKIPAddress", 17, FT_TEXT, 0, 1);
  // From the second call on the field is found, so only its value changes and the block does not
  // gain a duplicate.
  return SetTextField(m_gkBlock, "GKIPAddress", value);
}

// Does not add the field as the setter does, so on a block without it the result is whatever
// GetTextField reports for an unknown name.
bool CGKRegisterMsg::GetGKIPAddress(std::string& value) const {
  return GetTextField(m_gkBlock, "GKIPAddress", value);
}

bool CGKRegisterMsg::SetSequenceNum(int32_t value) {
  return SetInt32Field(m_gkBlock, "SequenceNum", value);
}
bool CGKRegisterMsg::GetSequenceNum(int32_t& value) const {
  return GetInt32Field(m_gkBlock, "SequenceNum", value);
}
bool CGKRegisterMsg::SetHRasTransaction(int32_t value) {
  return SetInt32Field(m_gkBlock, "HRasTransaction", value);
}
bool CGKRegisterMsg::GetHRasTransaction(int32_t& value) const {
  return GetInt32Field(m_gkBlock, "HRasTransaction", value);
}
bool CGKRegisterMsg::SetTimeToLive(int16_t value) {
  return SetInt16Field(m_gkBlock, "TimeToLive", value);
}
// The 16-bit fields are read through an int32_t, although their setters take an int16_t; a caller
// cannot pass the same variable to both by reference.
bool CGKRegisterMsg::GetTimeToLive(int32_t& value) const {
  return GetInt16Field(m_gkBlock, "TimeToLive", value);
}
// The parameter is signed, so a port above 32767 has to be passed as its 16-bit pattern: 50000
// becomes 50000 - 65536 = -15536. The same goes for CSPort.
bool CGKRegisterMsg::SetRASPort(int16_t value) {
  return SetInt16Field(m_gkBlock, "RASPort", value);
}
bool CGKRegisterMsg::GetRASPort(int32_t& value) const {
  return GetInt16Field(m_gkBlock, "RASPort", value);
}
bool CGKRegisterMsg::SetCSPort(int16_t value) { return SetInt16Field(m_gkBlock, "CSPort", value); }
bool CGKRegisterMsg::GetCSPort(int32_t& value) const {
  return GetInt16Field(m_gkBlock, "CSPort", value);
}
bool CGKRegisterMsg::SetH225ProtocolVersion(int32_t value) {
  return SetInt32Field(m_gkBlock, "H225ProtocolVersion", value);
}
bool CGKRegisterMsg::GetH225ProtocolVersion(int32_t& value) const {
  return GetInt32Field(m_gkBlock, "H225ProtocolVersion", value);
}
// This and the next two counts are plain numbers: setting one neither adds alias entries nor is
// compared with the alias fields.
bool CGKRegisterMsg::SetNoOfGeneralaliasInfo(int16_t value) {
  return SetInt16Field(m_gkBlock, "NoOfGeneralaliasInfo", value);
}
bool CGKRegisterMsg::GetNoOfGeneralaliasInfo(int32_t& value) const {
  return GetInt16Field(m_gkBlock, "NoOfGeneralaliasInfo", value);
}
bool CGKRegisterMsg::SetNoOfGWorMCUAliasInfo(int16_t value) {
  return SetInt16Field(m_gkBlock, "NoOfGWorMCUAliasInfo", value);
}
bool CGKRegisterMsg::GetNoOfGWorMCUAliasInfo(int32_t& value) const {
  return GetInt16Field(m_gkBlock, "NoOfGWorMCUAliasInfo", value);
}
bool CGKRegisterMsg::SetNoOfSupportedServicesAliasInfo(int16_t value) {
  return SetInt16Field(m_gkBlock, "NoOfSupportedServicesAliasInfo", value);
}
bool CGKRegisterMsg::GetNoOfSupportedServicesAliasInfo(int32_t& value) const {
  return GetInt16Field(m_gkBlock, "NoOfSupportedServicesAliasInfo", value);
}
bool CGKRegisterMsg::SetIsMC(bool value) { return SetBoolField(m_gkBlock, "IsMC", value); }
bool CGKRegisterMsg::GetIsMC(bool& value) const { return GetBoolField(m_gkBlock, "IsMC", value); }
bool CGKRegisterMsg::SetHasUnDefinedNode(bool value) {
  return SetBoolField(m_gkBlock, "HasUnDefinedNode", value);
}
bool CGKRegisterMsg::GetHasUnDefinedNode(bool& value) const {
  return GetBoolField(m_gkBlock, "HasUnDefinedNode", value);
}
// AliasAddress and AliasType are set separately, and nothing here keeps them in step; a caller
// changing one sets the other too where needed.
bool CGKRegisterMsg::SetAliasAddress(const std::string& value) {
  return SetTextField(m_gkBlock, "AliasAddress", value);
}
bool CGKRegisterMsg::GetAliasAddress(std::string& value) const {
  return GetTextField(m_gkBlock, "AliasAddress", value);
}
bool CGKRegisterMsg::SetAliasType(int16_t value) {
  return SetInt16Field(m_gkBlock, "AliasType", value);
}
bool CGKRegisterMsg::GetAliasType(int32_t& value) const {
  return GetInt16Field(m_gkBlock, "AliasType", value);
}
bool CGKRegisterMsg::SetIPAddress(const std::string& value) {
  return SetTextField(m_gkBlock, "IPAddress", value);
}
bool CGKRegisterMsg::GetIPAddress(std::string& value) const {
  return GetTextField(m_gkBlock, "IPAddress", value);
}
