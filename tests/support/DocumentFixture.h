#pragma once

// Builds a server's tables row by row and loads them into a CKernelData as its first
// database message, for the tests of the console document. Every row goes through the
// record classes, so the layouts are those the server declares.
//
//   docfixture::CServerFixture f;
//   f.Admin("9001", 3).Node({.number = "9001", .mask = 0x1})
//    .Node({.number = "2000", .description = "Desk", .mac = "M1"}).ZRTHWGeneral("M1", 5);
//   CKernelData server;
//   f.Load(server, "9001");

#include "CKernelData.h"
#include "KernelDataFixtures.h"
#include "ServerTables.h"

#include "data/CDatabaseMsg.h"
#include "messages/CDistributionStatusMsg.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace docfixture {

struct NodeFields {
  std::string number;
  std::string description;
  uint64_t mask = 0x200;  // a desktop
  std::string parent;     // the parent's Number (must be added first); empty: none
  std::string mac;
  std::string build;
  std::string ip;
  int16_t maxCalls = -1;
  std::string followOn;
  bool fon = false;
  std::string noAnswer;
  bool fona = false;
  std::string busy;
  bool fob = false;
  std::string hotLine;
  int32_t parentUniqueId = -1;  // used when `parent` is empty
};

class CServerFixture {
 public:
  CServerFixture& Node(const NodeFields& n) {
    CBaseData& t = Table<CNodeBaseData>();
    t.AddRecord();
    t.SetText("Number", n.number);
    t.SetText("Description", n.description);
    t.SetInt64("NodeTypeMask", int64_t(n.mask));
    const int32_t uid = m_nextUid++;
    m_uids[n.number] = uid;
    t.SetLong("UniqueID", uid);
    int32_t parent = n.parentUniqueId;
    if (!n.parent.empty()) parent = m_uids.count(n.parent) ? m_uids[n.parent] : -1;
    t.SetLong("ParentUniqueID", parent);
    t.SetText("MACAddress", n.mac);
    t.SetText("BuildNumber", n.build);
    t.SetText("StrIPAddress", n.ip);
    t.SetShort("MaxNumberOfCalls", n.maxCalls);
    t.SetText("FollowOnNumber", n.followOn);
    t.SetBool("FONEnabled", n.fon);
    t.SetText("ForwardOnNoAnswerNumber", n.noAnswer);
    t.SetBool("FONAEnabled", n.fona);
    t.SetText("ForwardOnBusyNumber", n.busy);
    t.SetBool("FOBEnabled", n.fob);
    t.SetText("HotLineOffHookDial", n.hotLine);
    t.BuildKeys(true);
    return *this;
  }
  int32_t UniqueIdOf(const std::string& number) const {
    auto it = m_uids.find(number);
    return it == m_uids.end() ? -1 : it->second;
  }

  CServerFixture& Group(const std::string& name, const std::string& number) {
    return Row<CGroupsData>({{"Name", name}, {"Number", number}});
  }
  CServerFixture& H323(const std::string& number, const std::string& alias, uint8_t type) {
    CBaseData& t = Table<CH323Data>();
    t.AddRecord();
    t.SetText("Number", number);
    t.SetText("Alias", alias);
    t.SetByte("AliasType", type);
    t.BuildKeys(true);
    return *this;
  }
  CServerFixture& SecondaryAlias(const std::string& number, const std::string& alias,
                                 uint8_t type) {
    CBaseData& t = Table<CSecondaryAliasesData>();
    t.AddRecord();
    t.SetText("Number", number);
    t.SetText("Alias", alias);
    t.SetByte("AliasType", type);
    t.BuildKeys(true);
    return *this;
  }
  CServerFixture& HuntingGroupDir(const std::string& number, uint8_t type) {
    CBaseData& t = Table<CHuntingGroupsDirData>();
    t.AddRecord();
    t.SetText("HuntingGroupNumber", number);
    t.SetByte("HuntingGroupType", type);
    t.BuildKeys(true);
    return *this;
  }
  CServerFixture& AdministrativeGroup(const std::string& group, const std::string& member) {
    return Row<CAdministrativeGroupsData>(
        {{"AdministrativeGroupNumber", group}, {"MemberNumber", member}});
  }
  CServerFixture& Admin(const std::string& name, uint8_t level) {
    CBaseData& t = Table<CAdminData>();
    t.AddRecord();
    t.SetText("AdminName", name);
    t.SetByte("AdminLevel", level);
    t.BuildKeys(true);
    return *this;
  }
  CServerFixture& System(const std::string& firstNumber, const std::string& sysName = "Zlm") {
    CBaseData& t = Table<CSystemData>();
    t.AddRecord();
    t.SetText("SysName", sysName);
    t.SetText("SysFirstNumberInNumberingPlan", firstNumber);
    t.BuildKeys(true);
    return *this;
  }
  CServerFixture& Tolvan(const std::string& number, int32_t zrtVersion, int16_t securityMode) {
    CBaseData& t = Table<CTolvanData>();
    t.AddRecord();
    t.SetText("Number", number);
    t.SetLong("ZRTVersion", zrtVersion);
    t.SetShort("SecurityMode", securityMode);
    t.BuildKeys(true);
    return *this;
  }
  // The product name a node's Tolvan row gives ("%s Systems" folders).
  CServerFixture& TolvanApp(const std::string& number, const std::string& appName) {
    return Row<CTolvanData>({{"Number", number}, {"AppName", appName}});
  }
  // The user of a desktop-client node.
  CServerFixture& DeskTopUser(const std::string& number, const std::string& first,
                              const std::string& last) {
    return Row<CZRTDeskTopUserDataData>(
        {{"Number", number}, {"FirstName", first}, {"LastName", last}});
  }
  CServerFixture& RoutingLocation(int32_t id, const std::string& name) {
    CBaseData& t = Table<CRoutingLocationsData>();
    t.AddRecord();
    t.SetLong("RoutingLocationUniqueID", id);
    t.SetText("Name", name);
    t.BuildKeys(true);
    return *this;
  }
  CServerFixture& QuillISDN(const std::string& hw, bool support, bool bri,
                            const std::array<std::string, 6>& numbers = {}) {
    CBaseData& t = Table<CQuillISDNData>();
    t.AddRecord();
    t.SetText("HWUniqueID", hw);
    t.SetBool("ISDNsupport", support);
    t.SetBool("BRINumbers", bri);
    for (int i = 0; i < 6; ++i)
      t.SetText(("ISDNLocalNumber" + std::to_string(i + 1)).c_str(), numbers[size_t(i)]);
    t.BuildKeys(true);
    return *this;
  }
  CServerFixture& ZRTHWGeneral(const std::string& hw, int16_t board) {
    CBaseData& t = Table<CZRTHWGeneralData>();
    t.AddRecord();
    t.SetText("HWUniqueID", hw);
    t.SetShort("BoardType", board);
    t.BuildKeys(true);
    return *this;
  }
  CServerFixture& ZRTHWISDNGeneral(const std::string& hw, bool enabled, int8_t channels) {
    CBaseData& t = Table<CZRTHWISDNGeneralData>();
    t.AddRecord();
    t.SetText("HWUniqueID", hw);
    t.SetBool("ISDNEnabled", enabled);
    t.SetByte("NumberOfUsedBChannels", uint8_t(channels));
    t.BuildKeys(true);
    return *this;
  }
  CServerFixture& ZRTHWBChannelNumbers(const std::string& hw,
                                       const std::array<std::string, 6>& numbers) {
    CBaseData& t = Table<CZRTHWBChannelNumbersData>();
    t.AddRecord();
    t.SetText("HWUniqueID", hw);
    for (int i = 0; i < 6; ++i)
      t.SetText(("BChannel" + std::to_string(i + 1) + "Number").c_str(), numbers[size_t(i)]);
    t.BuildKeys(true);
    return *this;
  }

  // A row of any table: texts, then integers of any width, by field name.
  template <typename T>
  CServerFixture& AnyRow(std::initializer_list<std::pair<const char*, std::string>> texts,
                         std::initializer_list<std::pair<const char*, int64_t>> numbers = {}) {
    CBaseData& t = Table<T>();
    t.AddRecord();
    for (const auto& [field, value] : texts) t.SetText(field, value);
    for (const auto& [field, value] : numbers) t.SetInt64(field, value);
    t.BuildKeys(true);
    return *this;
  }
  // A relation entry: rows of `related` whose `relatedField` holds a value of `field` of
  // `table` belong to that row.
  CServerFixture& Relation(int table, const char* field, int related, const char* relatedField) {
    DB_RELATION_ENTRY r{};
    r.tableId = table;
    std::snprintf(r.fieldName, sizeof r.fieldName, "%s", field);
    r.relatedTableId = related;
    std::snprintf(r.relatedFieldName, sizeof r.relatedFieldName, "%s", relatedField);
    m_relations.push_back(r);
    return *this;
  }

  // Replaces the server's tables with the fixture's (as a first load) and logs the given
  // administrator in. True when the server took the message.
  bool Load(CKernelData& server, const std::string& adminNumber = {}) {
    server.ResetData();
    server.SetAdminNodeNumber(adminNumber);
    CDatabaseMsg load;
    for (auto& table : m_tables) load.AddTableCopy(table.get());
    if (!kdtest::Deliver(server, load, DB_ADDNEW)) return false;
    // The console sends no relations, so the wire form built here has none: they are given
    // to the server's table set as a received message would have.
    if (!m_relations.empty())
      server.GetTables()->SetRelations(m_relations.data(), int(m_relations.size()));
    return true;
  }

 private:
  template <typename T>
  CBaseData& Table() {
    for (auto& table : m_tables)
      if (table->GetTableId() == T::kTableId) return *table;
    m_tables.push_back(std::make_unique<T>());
    return *m_tables.back();
  }
  template <typename T>
  CServerFixture& Row(std::initializer_list<std::pair<const char*, std::string>> texts) {
    CBaseData& t = Table<T>();
    t.AddRecord();
    for (const auto& [field, value] : texts) t.SetText(field, value);
    t.BuildKeys(true);
    return *this;
  }

  std::vector<std::unique_ptr<CBaseData>> m_tables;
  std::vector<DB_RELATION_ENTRY> m_relations;
  std::map<std::string, int32_t> m_uids;
  int32_t m_nextUid = 100;
};

// Live status: the node word of a node, and calls added to it (type 0 PBX, 1 endpoint).
inline void SetNodeWord(CKernelData& server, const std::string& number, uint32_t nodeWord) {
  CDistributionStatusMsg m;
  m.nodeNumber = number;
  m.nodeWord = nodeWord;
  server.NodeStatusAt(number).ApplyDistributionStatus(m);
}
inline void AddCall(CKernelData& server, const std::string& number, uint32_t callType,
                    int32_t callId) {
  CNodeStatus& status = server.NodeStatusAt(number);
  CDistributionStatusMsg m;
  m.nodeNumber = number;
  m.nodeWord = status.GetNodeWord() | TEL_CREATE_NEW_CALL;
  m.callType = callType;
  m.callId = callId;
  status.ApplyDistributionStatus(m);
}

}  // namespace docfixture
