#pragma once

// The data of one main-tree item, owned by the item. A login-request item carries the key
// of its LoginStatus row as well.

#include "CItemText.h"
#include "util/ItemTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CKernelData;

class CTreeItemParam {
 public:
  CTreeItemParam() = default;
  CTreeItemParam(ItemType type, CKernelData* server) : m_type(type), m_server(server) {}
  virtual ~CTreeItemParam() = default;

  ItemType m_type = 0;  // bit 63: folder item
  CKernelData* m_server = nullptr;
  std::string m_key;          // the node's Number; empty for server and folder items
  CItemText m_numberText;     // column 1
  std::string m_stateText;    // column 2
  int32_t m_uniqueId = -1;    // the row's UniqueID, -1 for items made without one
  uint16_t m_lineStates = 0;  // three 2-bit line states, line 1 in bits 0-1

  int LineState(int line) const { return (m_lineStates >> (2 * (line - 1))) & 3; }

  // Every item carries one: they come from where the items come from (TreeMemory.cpp).
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);
};

// A login request: the LoginStatus row's key and its address.
class CLSTreeItemParam : public CTreeItemParam {
 public:
  CLSTreeItemParam(CKernelData* server, uint64_t nodeTypeMask, const std::string& loginName,
                   const std::string& macAddress, const std::string& ipAddress)
      : CTreeItemParam(ITEM_LOGIN_REQUEST, server),
        m_nodeTypeMask(nodeTypeMask),
        m_loginName(loginName.substr(0, 32)),
        m_macAddress(macAddress.substr(0, 64)),
        m_ipAddress(ipAddress) {}

  uint64_t m_nodeTypeMask = 0;
  std::string m_loginName;   // up to 32 characters
  std::string m_macAddress;  // up to 64 characters
  std::string m_ipAddress;
};
