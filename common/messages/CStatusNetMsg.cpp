/*
 * Frames a node's status as header, node name, change mask and database message, and takes such a
 * message apart again. Build works from a mask and tables that are usually borrowed, while Parse
 * fills those already held or creates its own, and the two ownership flags record which of them
 * the destructor has to delete.
 */
#include "messages/CStatusNetMsg.h"

#include <cstring>

CStatusNetMsg::CStatusNetMsg(CBitArray* mask, CDatabaseMsg* tables, int32_t key,
                             const std::string& nodeName)
    : m_mask(mask), m_tables(tables), m_key(key), m_nodeName(nodeName) {}

CStatusNetMsg::~CStatusNetMsg() {
  ReleaseMask();
  ReleaseTables();
}

void CStatusNetMsg::ReleaseMask() {
  if (m_ownsMask) delete m_mask;
  m_mask = nullptr;
  m_ownsMask = false;
}

void CStatusNetMsg::ReleaseTables() {
  if (m_ownsTables) delete m_tables;
  m_tables = nullptr;
  m_ownsTables = false;
}

size_t CStatusNetMsg::GetSize() const {
  // Zero means the size is not known yet. It is measured once and kept until Build stores the real
  // length or Parse resets it.
  if (m_tablesSize == 0 && m_tables != nullptr) m_tablesSize = m_tables->GetWireSize(true);
  return m_nodeName.size() + (m_mask ? m_mask->GetSize() : 2) + m_tablesSize + 31;
}

uint8_t* CStatusNetMsg::Build() {
  if (m_mask == nullptr || m_tables == nullptr) return nullptr;
  const uint8_t* tables = m_tables->BuildWireMessage(0, 0, true);
  if (tables == nullptr) return nullptr;
  // The exact tables' size is stored before the buffer is allocated, because GetSize depends on
  // it.
  m_tablesSize = m_tables->GetWireLength();
  uint8_t* message = AllocateHeader();
  if (message == nullptr) return nullptr;
  message[0] = kStatusNetMsgId;
  WriteWire<int32_t>(message + 1, m_key);
  size_t at = kMsgHeaderSize;
  std::memcpy(message + at, m_nodeName.c_str(), m_nodeName.size() + 1);
  at += m_nodeName.size() + 1;
  m_mask->Write(message + at);
  at += m_mask->GetSize();
  std::memcpy(message + at, tables, m_tablesSize);
  return message;
}

bool CStatusNetMsg::Parse(const uint8_t* message, size_t available, bool maskOnly) {
  if (message == nullptr || available < kMsgHeaderSize) return false;
  const int32_t length = ReadWire<int32_t>(message + kMsgLengthOffset);
  // The signed comparison comes first, so a negative length is refused before the cast could turn
  // it into a huge size.
  if (length < int32_t(kMsgHeaderSize) || size_t(length) > available) return false;
  const size_t end = size_t(length);

  size_t at = kMsgHeaderSize;
  const void* nul = std::memchr(message + at, 0, end - at);
  if (nul == nullptr) return false;
  const size_t nameLength = static_cast<const uint8_t*>(nul) - (message + at);
  at += nameLength + 1;

  // Read into a local mask, so that a failure further on leaves the held one unchanged.
  CBitArray mask;
  if (!mask.ReadFrom(message + at, end - at)) return false;
  at += mask.GetSize();

  if (!maskOnly) {
    CDatabaseMsg* tables = m_tables;
    // Owns a newly made table set until parsing succeeds; on failure it is freed and m_tables
    // stays null.
    std::unique_ptr<CDatabaseMsg> created;
    if (tables == nullptr) {
      created = std::make_unique<CDatabaseMsg>();
      tables = created.get();
    }
    if (!tables->ParseWireMessage(message + at, end - at)) return false;
    if (created) {
      m_tables = created.release();
      m_ownsTables = true;
    }
    m_tablesSize = 0;
  }

  // Reached only when every part was read. A borrowed mask is overwritten in place, so the
  // caller's array receives the new bits.
  if (m_mask == nullptr) {
    m_mask = new CBitArray();
    m_ownsMask = true;
  }
  *m_mask = mask;
  m_key = ReadWire<int32_t>(message + 1);
  m_nodeName.assign(reinterpret_cast<const char*>(message + kMsgHeaderSize), nameLength);
  return true;
}
