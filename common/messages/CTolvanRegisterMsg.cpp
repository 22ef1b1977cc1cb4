/*
 * Extends the administrator's register request by one block with a version and a board type,
 * leaving the other blocks to the base class.
 */
#include "messages/CTolvanRegisterMsg.h"

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
// Halves 1 and 0 give 1.
CTolvanRegisterMsg::CTolvanRegisterMsg(uint32_t nodeTypeLow, uint32_t nodeTypeHigh)
    : CAdminRegisterMsg(static_cast<int64_t>((uint64_t(nodeTypeHigh) << 32) | nodeTypeLow)) {
  m_tolvanBlock = AddBlock("TolvanRegisterBaseData", 10003,
                           {{"ZRTVersion", 4, FT_INT32, 1}, {"BoardType", 2, FT_INT16, 0}});
}

bool CTolvanRegisterMsg::ParseMessage(const uint8_t* message, size_t available) {
  // Records of an earlier request are dropped first, even if parsing then fails.
  m_tolvanBlock->ClearRecords();
  return CAdminRegisterMsg::ParseMessage(message, available);
}

bool CTolvanRegisterMsg::SetZRTVersion(int32_t value) {
  return SetInt32Field(m_tolvanBlock, "ZRTVersion", value);
}
bool CTolvanRegisterMsg::GetZRTVersion(int32_t& value) const {
  return GetInt32Field(m_tolvanBlock, "ZRTVersion", value);
}
bool CTolvanRegisterMsg::SetBoardType(int16_t value) {
  return SetInt16Field(m_tolvanBlock, "BoardType", value);
}
bool CTolvanRegisterMsg::GetBoardType(int32_t& value) const {
  return GetInt16Field(m_tolvanBlock, "BoardType", value);
}
