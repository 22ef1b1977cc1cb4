/*
 * Extends the register message into a reply: the outcome travels in header fields, and a block
 * adds two texts. Building runs the base first and then writes result, session code and version
 * flag into the finished buffer. Parsing reads those three values first, so they are kept even if
 * the base then refuses the tables.
 */
#include "messages/CRegisterReplyMsg.h"

#include "link/MsgHeader.h"

CRegisterReplyMsg::CRegisterReplyMsg(int64_t nodeType) : CGKRegisterMsg(nodeType) {
  m_replyBlock = AddBlock("RegisterReplyBaseData", 10006,
                          {{"E164", 33, FT_TEXT, 1}, {"CurrentlyLoggedIP", 17, FT_TEXT, 1}});
}

const uint8_t* CRegisterReplyMsg::BuildMessage(bool withDescriptors, uint8_t compress) {
  if (CGKRegisterMsg::BuildMessage(withDescriptors, compress) == nullptr) return nullptr;
  // The buffer the base has just built, in writable form. The base's build must come first because
  // it produces the header patched here.
  uint8_t* message = MutableMessage();
  WriteWire<int32_t>(message + offsetof(MSG_HEADER, MoreInfo), m_result);
  WriteWire<int32_t>(message + offsetof(MSG_HEADER, code), m_sessionCode);
  WriteWire<int32_t>(message + offsetof(MSG_HEADER, lCallID), m_newVersion);
  return message;
}

bool CRegisterReplyMsg::ParseMessage(const uint8_t* message, size_t available) {
  m_replyBlock->ClearRecords();
  // The header decides the login; what the blocks add is secondary.
  if (message != nullptr && available >= sizeof(MSG_HEADER)) {
    m_result = ReadWire<int32_t>(message + offsetof(MSG_HEADER, MoreInfo));
    m_sessionCode = ReadWire<int32_t>(message + offsetof(MSG_HEADER, code));
    m_newVersion = ReadWire<int32_t>(message + offsetof(MSG_HEADER, lCallID));
  }
  return CGKRegisterMsg::ParseMessage(message, available);
}

bool CRegisterReplyMsg::GetH323IDFields(std::string& value) const {
  // The constructor declares no field of this name, so the lookup finds nothing and the call
  // returns false.
  return GetTextField(m_replyBlock, "H323IDFields", value);
}

bool CRegisterReplyMsg::GetH323IDTypesFields(std::string& value) const {
  return GetTextField(m_replyBlock, "H323IDTypesFields", value);
}

bool CRegisterReplyMsg::SetE164(const std::string& value) {
  return SetTextField(m_replyBlock, "E164", value);
}
bool CRegisterReplyMsg::GetE164(std::string& value) const {
  return GetTextField(m_replyBlock, "E164", value);
}
bool CRegisterReplyMsg::SetCurrentlyLoggedIP(const std::string& value) {
  return SetTextField(m_replyBlock, "CurrentlyLoggedIP", value);
}
bool CRegisterReplyMsg::GetCurrentlyLoggedIP(std::string& value) const {
  return GetTextField(m_replyBlock, "CurrentlyLoggedIP", value);
}
