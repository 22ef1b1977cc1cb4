#pragma once

// The database of the golden dump: every placement row the demo kinds reach, zones,
// parent devices with and without their row, the Accord-gateway rule, hidden nodes,
// administrative groups with their three path errors, bandwidth groups, login requests and
// live status.

#include "TreeFixture.h"

namespace treetest {

inline void BuildGoldenTables(CTables& t) {
  t.Row(97, {{"SysName", "Zlm Golden"}});
  t.Row(3, {{"AdminName", "9001"}, {"AdminLevel", "3"}});
  t.Node("9001", "admin", 0x1, {{"StrIPAddress", "0.0.0.0"}});
  t.Node("9002", "Zudozerovozoz 2", 0x1, {{"StrIPAddress", "10.0.0.9"}});
  // Templates: shown for kinds whose templates are visible.
  t.Node("DeskTop", "Template", 0x200);
  t.Node("H.323 Gateway", "Template", 0x80000000);
  // Endpoints of several families.
  t.Node("2000", "Desk Anna", 0x200, {{"StrIPAddress", "10.0.1.1"}});
  t.Node("2001", "Desk Bert", 0x200, {{"StrIPAddress", "10.0.1.2"}});
  t.Node("2002", "Desk Cleo", 0x200, {{"StrIPAddress", "10.0.1.3"}, {"BWGroup", "500"}});
  t.Node("2100", "Orbis One", 0x1000, {{"StrIPAddress", "10.0.2.1"}});
  t.Node("2200", "KT90 One", 0x2000, {{"StrIPAddress", "10.0.2.2"}});
  t.Node("2300", "KT70 One", 0x10000, {{"StrIPAddress", "10.0.2.3"}});
  t.Node("2400", "Quill One", 0x100000000, {{"StrIPAddress", "10.0.2.4"}});
  t.Node("2500", "Castor Twelve", 0x400, {{"StrIPAddress", "10.0.2.5"}});
  t.Node("2600", "H323 Point", 0x1000000, {{"StrIPAddress", "10.0.2.6"}});
  t.Node("2700", "SIP Agent", 0x80000000000, {{"StrIPAddress", "10.0.2.7"}});
  t.Node("2800", "Orbis Pro", 0x8000000000000, {{"StrIPAddress", "10.0.2.8"}});
  t.Node("2900", "Sonora Phone", 0x80, {{"StrIPAddress", "0.0.0.0"}});
  t.Node("3000", "Short Dial", 0x10, {{"StrIPAddress", "10.0.3.0"}});
  t.Node("3100", "Meeting Room", 0x4000000000);
  t.Node("3200", "Permanent NR", 0x40, {{"StrIPAddress", "10.0.3.2"}});
  t.Node("3300", "NonReg Shown", 0x20, {{"StrIPAddress", "10.0.3.3"}});
  t.Node("3301", "NonReg Hidden", 0x20, {{"StrIPAddress", "0.0.0.0"}});
  // Hunting groups: plain, default names, hidden by description and by directory type.
  t.Node("4000", "Sales", 0x20000);
  t.Node("4001", "No Group", 0x20000);
  t.Node("4002", "Attendant", 0x20000);
  t.Node("4003", "Hidden MR HG", 0x20000);
  t.Node("4004", "Conference HG", 0x20000);
  t.Row(59, {{"HuntingGroupNumber", "4004"}, {"HuntingGroupType", "7"}});
  // A gatekeeper (shown twice) and servers of the system.
  t.Node("5000", "Gatekeeper", 0x8000000, {{"StrIPAddress", "10.0.5.0"}});
  t.Node("5100", "LDAP Proxy", 0x400000000, {{"StrIPAddress", "10.0.5.1"}});
  // A zone with a desktop of its own.
  t.Node("6000", "Zone East", 0x4, {{"UniqueID", "600"}, {"StrIPAddress", "10.0.6.0"}});
  t.Node("6001", "Desk East", 0x200, {{"ParentUniqueID", "600"}, {"StrIPAddress", "10.0.6.1"}});
  t.Node("6002", "Gateway East", 0x80000000,
         {{"UniqueID", "602"}, {"ParentUniqueID", "600"}, {"StrIPAddress", "10.0.6.2"}});
  // Gateways and services: a service listed before its gateway, a service without its
  // gateway's row, and a service of an Accord gateway.
  t.Node("7001", "Service Early", 0x20000000, {{"ParentUniqueID", "700"}});
  t.Node("7000", "Gateway West", 0x80000000, {{"UniqueID", "700"}, {"StrIPAddress", "10.0.7.0"}});
  t.Node("7002", "Service Late", 0x20000000, {{"ParentUniqueID", "700"}});
  t.Node("7003", "Service Orphan", 0x20000000, {{"ParentUniqueID", "999"}});
  t.Node("7100", "Accord Gateway", 0x8000000000,
         {{"UniqueID", "710"}, {"StrIPAddress", "10.0.7.10"}});
  t.Node("7101", "Accord Service", 0x20000000, {{"ParentUniqueID", "710"}});
  // An MCU with a service that is also pinned into a bandwidth group.
  t.Node("7200", "MCU North", 0x40000000, {{"UniqueID", "720"}, {"StrIPAddress", "10.0.7.20"}});
  t.Node("7201", "MCU Service", 0x100, {{"ParentUniqueID", "720"}, {"BWGroup", "501"}});
  // Administrative groups: G1 holds G2 and a desktop; G2 a desktop; then the three errors.
  t.Node("8000", "Group One", 0x40000);
  t.Node("8001", "Group Two", 0x40000);
  t.Node("8002", "Group Without Directory", 0x40000);
  t.Node("8003", "Group Of Other Type", 0x40000);
  t.Node("8004", "Loop A", 0x40000);
  t.Node("8005", "Loop B", 0x40000);
  t.Row(59, {{"HuntingGroupNumber", "8000"}, {"HuntingGroupType", "3"}});
  t.Row(59, {{"HuntingGroupNumber", "8001"}, {"HuntingGroupType", "3"}});
  t.Row(59, {{"HuntingGroupNumber", "8003"}, {"HuntingGroupType", "1"}});
  t.Row(59, {{"HuntingGroupNumber", "8004"}, {"HuntingGroupType", "3"}});
  t.Row(59, {{"HuntingGroupNumber", "8005"}, {"HuntingGroupType", "3"}});
  t.Row(4, {{"AdministrativeGroupNumber", "8000"}, {"MemberNumber", "8001"}});
  t.Row(4, {{"AdministrativeGroupNumber", "8000"}, {"MemberNumber", "2000"}});
  t.Row(4, {{"AdministrativeGroupNumber", "8001"}, {"MemberNumber", "2001"}});
  t.Row(4, {{"AdministrativeGroupNumber", "8004"}, {"MemberNumber", "8005"}});
  t.Row(4, {{"AdministrativeGroupNumber", "8005"}, {"MemberNumber", "8004"}});
  // Bandwidth groups: BW Main holds BW Inner.
  t.Node("9500", "BW Main", 1ull << 53, {{"UniqueID", "500"}});
  t.Node("9501", "BW Inner", 1ull << 53, {{"UniqueID", "501"}, {"ParentUniqueID", "500"}});
  t.Row(16, {{"Number", "9500"},
             {"UsedInternalRXBW", "384"},
             {"UsedInternalTXBW", "256"},
             {"UsedExternalRXBW", "128"},
             {"UsedExternalTXBW", "64"}});
  // Login requests: two waiting, one already handled.
  t.Row(71, {{"NodeTypeMask", "512"},
             {"LoginName", "newdesk"},
             {"StrMACAddress", "00:11"},
             {"StrIPAddress", "10.9.0.1"},
             {"Status", "2"}});
  t.Row(71, {{"NodeTypeMask", "4096"},
             {"LoginName", ""},
             {"StrMACAddress", "00:12"},
             {"StrIPAddress", ""},
             {"Status", "2"}});
  t.Row(71, {{"NodeTypeMask", "512"},
             {"LoginName", "done"},
             {"StrMACAddress", "00:13"},
             {"StrIPAddress", "10.9.0.3"},
             {"Status", "1"}});
}

// Live status of the golden server: logged-in nodes, calls, multicast and ISDN.
inline void ApplyGoldenStatus(CKernelData& server) {
  auto word = [&](const std::string& number, uint32_t nodeWord) {
    CDistributionStatusMsg m;
    m.nodeNumber = number;
    m.nodeWord = nodeWord;
    server.ApplyDistributionStatus(m, true);
  };
  auto call = [&](const std::string& number, uint32_t nodeWord, uint32_t type, int32_t id) {
    CDistributionStatusMsg m;
    m.nodeNumber = number;
    m.nodeWord = nodeWord | TEL_CREATE_NEW_CALL;
    m.callType = type;
    m.callId = id;
    server.ApplyDistributionStatus(m, true);
  };
  word("2000", TEL_NODE_CONNECT_STATE);
  call("2001", TEL_NODE_CONNECT_STATE, 0, 1);
  call("2100", TEL_NODE_CONNECT_STATE | TEL_DATA_CONNECT_STATE, 1, 2);
  word("2200", TEL_NODE_CONNECT_STATE | TEL_MULTICAST_MASTER);
  word("2300", TEL_NODE_CONNECT_STATE | TEL_MULTICAST_SLAVE);
  call("2400", TEL_NODE_CONNECT_STATE, 0, 3);
  call("2400", TEL_NODE_CONNECT_STATE, 1, 4);
  word("7000", TEL_NODE_DISCONNECT_STATE);
}

// The golden server as the tree tests start from it: its tables loaded, its live status on.
inline bool LoadGoldenServer(CKernelData& server) {
  CTables tables;
  BuildGoldenTables(tables);
  if (!tables.Load(server, "9001")) return false;
  ApplyGoldenStatus(server);
  return true;
}

}  // namespace treetest
