/*
 * Puts a one-record block with the call signalling address on top of CGKRegisterMsg and reads or
 * writes its single text field.
 */
#include "messages/CH323CSRegisterMsg.h"

CH323CSRegisterMsg::CH323CSRegisterMsg(int64_t nodeType) : CGKRegisterMsg(nodeType) {
  m_csBlock =
      AddBlock("H323CallSignalRegisterBaseData", 10014, {{"CallSignalIPAddress", 17, FT_TEXT, 0}});
}

bool CH323CSRegisterMsg::ParseMessage(const uint8_t* message, size_t available) {
  // Emptied before the base parse fills it, so a message lacking this block leaves no earlier
  // address behind.
  m_csBlock->ClearRecords();
  return CGKRegisterMsg::ParseMessage(message, available);
}

bool CH323CSRegisterMsg::SetCallSignalIPAddress(const std::string& value) {
  if (m_csBlock->GetRecordCount() == 0) {
    m_csBlock->SetRecordCount(1);
    m_csBlock->MoveFirst();
  }
  return SetTextField(m_csBlock, "CallSignalIPAddress", value);
}

bool CH323CSRegisterMsg::GetCallSignalIPAddress(std::string& value) const {
  return GetTextField(m_csBlock, "CallSignalIPAddress", value);
}
