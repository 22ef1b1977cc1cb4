#pragma once

// The node-status message, msg_id 76: the MSG_HEADER (code = the message key), the node's
// Number with its NUL, the change mask in bit-array wire form, then the node's status
// tables as one complete, uncompressed database message (action 0, with descriptors).

#include "link/CBaseNetMsg.h"
#include "messages/CBitArray.h"
#include "data/CDatabaseMsg.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

constexpr uint8_t kStatusNetMsgId = 76;

class CStatusNetMsg : public CBaseNetMsg {
 public:
  CStatusNetMsg() = default;
  // Mask and tables are borrowed and must outlive the message.
  CStatusNetMsg(CBitArray* mask, CDatabaseMsg* tables, int32_t key, const std::string& nodeName);
  ~CStatusNetMsg() override;

  // name length + mask wire size + tables' wire size + 31.
  size_t GetSize() const override;
  // The whole message in the buffer (GetBuffer, GetBufferSize); null without mask or
  // tables or when it cannot be framed.
  uint8_t* Build();
  // Reads a received message of at most `available` bytes: key, node name, mask and,
  // unless maskOnly, the tables (added to those held). Refused (false, nothing changed)
  // when the Length does not fit, the name has no terminator inside the message, the mask
  // runs past it or the database message does not fit in what remains.
  bool Parse(const uint8_t* message, size_t available, bool maskOnly = false);

  CBitArray* GetMask() const { return m_mask; }
  CDatabaseMsg* GetTables() const { return m_tables; }
  int32_t GetKey() const { return m_key; }
  const std::string& GetNodeName() const { return m_nodeName; }

 private:
  void ReleaseMask();
  void ReleaseTables();

  CBitArray* m_mask = nullptr;
  CDatabaseMsg* m_tables = nullptr;
  mutable size_t m_tablesSize = 0;
  bool m_ownsMask = false;
  bool m_ownsTables = false;
  int32_t m_key = 0;
  std::string m_nodeName;
};
