/*
 * Turns plain values into table rows, packs the tables into a CDatabaseMsg and feeds it to a
 * CKernelData as bytes, so tests go through the server's own parsing and merging. Tables are added
 * to the message first; Deliver then builds the bytes, parses and applies them, and Text reads
 * single fields back from the result.
 */
#pragma once

// Building server tables and received database messages for the CKernelData tests.

#include "CKernelData.h"
#include "ServerTables.h"

#include "data/CDatabaseMsg.h"
#include "link/MsgHeader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kdtest {

struct Node {
  std::string number;
  std::string description;
  int64_t mask = 0x200;  // a desktop
  int32_t uniqueId = 0;
  int32_t parent = -1;
  int32_t bwGroup = 0;
  std::string mac;
  std::string oldNumber;  // key the row is sent under; empty: its own Number
};

// The key is built while Number still holds the old number, and is not rebuilt after the new one
// is set. With oldNumber "2000" and number "2001" the row is keyed from 2000 but carries 2001,
// which expresses a renumbering.
inline void AddNode(CBaseData& table, const Node& n) {
  table.AddRecord();
  table.SetText("Number", n.oldNumber.empty() ? n.number : n.oldNumber);
  table.BuildKeys(true);
  table.SetText("Number", n.number);
  table.SetText("Description", n.description);
  table.SetInt64("NodeTypeMask", n.mask);
  table.SetLong("UniqueID", n.uniqueId);
  table.SetLong("ParentUniqueID", n.parent);
  table.SetLong("BWGroup", n.bwGroup);
  table.SetText("MACAddress", n.mac);
}

// The result is what AddTableCopy returns, not the local table, which ends with this call.
inline CBaseData* NodeTable(CDatabaseMsg& msg, const std::vector<Node>& nodes) {
  CNodeBaseData table;
  for (const Node& n : nodes) AddNode(table, n);
  return msg.AddTableCopy(&table);
}

inline void AddAdmin(CDatabaseMsg& msg, const std::string& name, const std::string& scrambled,
                     int8_t level) {
  CAdminData table;
  table.AddRecord();
  table.SetText("AdminName", name);
  table.SetText("AdminPassword", scrambled);
  // The cast keeps the bits, so a level of -1 is stored as 255.
  table.SetByte("AdminLevel", uint8_t(level));
  table.BuildKeys(true);
  msg.AddTableCopy(&table);
}

inline void AddSystem(CDatabaseMsg& msg, const std::string& sysName) {
  CSystemData table;
  table.AddRecord();
  table.SetText("SysName", sysName);
  table.BuildKeys(true);
  msg.AddTableCopy(&table);
}

inline void AddGroup(CDatabaseMsg& msg, const std::string& name, const std::string& number) {
  CGroupsData table;
  table.AddRecord();
  table.SetText("Name", name);
  table.SetText("Number", number);
  table.BuildKeys(true);
  msg.AddTableCopy(&table);
}

// The message as the server sends it.
inline std::vector<uint8_t> Wire(CDatabaseMsg& msg, int16_t action, int32_t remoteId = 0) {
  const uint8_t* built = msg.BuildWireMessage(action, 1, true);
  EXPECT_NE(built, nullptr);
  std::vector<uint8_t> bytes(built, built + msg.GetWireLength());
  // The id overwrites four bytes, 17 to 20, of the finished copy, because BuildWireMessage is not
  // given it.
  WriteWire<int32_t>(bytes.data() + 17, remoteId);
  return bytes;
}

// Parses and merges; false when the message was refused or not applied.
inline bool Deliver(CKernelData& server, CDatabaseMsg& msg, int16_t action, int32_t remoteId = 0) {
  std::vector<uint8_t> bytes = Wire(msg, action, remoteId);
  // A message that fails to parse is never applied.
  return server.ParseDatabaseMessage(bytes.data(), bytes.size()) && server.ApplyLastMessage();
}

inline std::string Text(const CKernelData& server, const std::string& key, int16_t table,
                        const char* field) {
  return CKernelData::RowText(server.GetTable(table), server.FindRecord(key, table), field);
}

}  // namespace kdtest
