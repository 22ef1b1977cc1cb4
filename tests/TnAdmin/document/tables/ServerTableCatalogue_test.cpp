/*
 * Compares three descriptions of the server tables: the hand-kept rows in Expected(), the entries
 * that ServerTables.def yields under different TABLE and FIELD macros, and what the factory
 * functions return at run time. ClassesById() and the FieldConstant lists each include the .def
 * with their own macros, so a changed table or field reaches them without edits here, while
 * Expected() and the literal totals have to be updated by hand. The tests go from whole tables to
 * field totals by type, then to the typed offset constants, and finally to ids and names that
 * match no table. The row order of Expected() matters, because rows are matched to the catalogue
 * by position.
 */
#include "ServerTableFactory.h"
#include "ServerTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

// The catalogue as published with the table list, kept apart from ServerTables.def so that
// the two check each other.
namespace {

// One row per table. The lengths are in bytes and count packed fields, so recordLength is the
// plain sum of the field sizes and keyLength the sum over the key fields alone. LDAPEntries, for
// example, has the 33-byte Number and a 4-byte LDAPServerID as its key, which gives 37.
struct ExpectedTable {
  int id;
  const char* name;
  const char* className;
  int fieldCount;
  uint32_t recordLength;
  // An empty string means that the table has no key, and keyLength is then 0, as in the TextSize
  // row. The names have to stand in the order in which the table declares the fields, since the
  // layout walk below collects them in that order.
  const char* keyFields;  // comma-separated, in key order
  uint32_t keyLength;
};

// Plain text rather than string vectors in the big table: the compiler takes minutes
// over thousands of std::string initialisers.
std::vector<std::string> SplitNames(const char* list) {
  std::vector<std::string> names;
  std::string current;
  for (const char* p = list; *p; ++p) {
    if (*p == ',') {
      names.push_back(current);
      current.clear();
    } else {
      current += *p;
    }
  }
  // The last name has no comma after it and is added here. The test for empty makes "" give an
  // empty list rather than a list with one empty name, which is what a table without a key has to
  // compare equal to. "IP,Port" gives "IP" at the comma and "Port" here.
  if (!current.empty()) names.push_back(current);
  return names;
}

const std::vector<ExpectedTable>& Expected() {
  // Built once, on the first call, and handed out by reference afterwards. A new row has to go
  // where the catalogue has its table, not simply at the end, because the comparison runs through
  // both lists in step.
  static const std::vector<ExpectedTable> rows = {
      {1, "AccordGW", "CAccordGWData", 2, 66, "Number", 33},
      {2, "AccordMeetingRoom", "CAccordMeetingRoomData", 2, 66, "Number", 33},
      {3, "Admin", "CAdminData", 3, 163, "AdminName", 33},
      {4, "AdministrativeGroups", "CAdministrativeGroupsData", 2, 66,
       "AdministrativeGroupNumber,MemberNumber", 66},
      {5, "ALGMulticastDistribution", "CALGMulticastDistributionData", 2, 50, "Number,StrIPAddress",
       50},
      {6, "ApplicationVersions", "CApplicationVersionsData", 15, 1434, "VersionID", 4},
      {7, "AppUpgrade", "CAppUpgradeData", 19, 2400, "Number", 33},
      {8, "KeldBind", "CKeldBindData", 5, 266, "ServerID,BindID", 8},
      {9, "KeldHabilitation", "CKeldHabilitationData", 9, 1423, "ServerID", 4},
      {10, "KeldPopulation", "CKeldPopulationData", 11, 1553, "ServerID,SearchID", 8},
      {11, "KeldResult", "CKeldResultData", 12, 2500, "NodeTypeMask,LoginName,StrMACAddress", 106},
      {12, "KeldSearch", "CKeldSearchData", 6, 657, "ServerID,SearchID", 8},
      {13, "KeldSearchField", "CKeldSearchFieldData", 7, 405, "ServerID,SearchID,SearchFieldID",
       12},
      {14, "KeldServers", "CKeldServersData", 12, 1624, "ServerID", 4},
      {15, "Billing", "CBillingData", 21, 2592, "CallIndex", 4},
      {16, "BWGroup", "CBWGroupData", 11, 67, "Number", 33},
      {17, "BWGroupMasks", "CBWGroupMasksData", 3, 67, "Number,Mask,strIPAddress", 67},
      {18, "CCService", "CCCServiceData", 2, 37, "TnBNumber", 33},
      {19, "CCView", "CCCViewData", 13, 351, "ConferenceID,MemberID,ViewID", 12},
      {20, "CCViewMembers", "CCCViewMembersData", 3, 261, "ViewID,Member", 260},
      {21, "Conference", "CConferenceData", 26, 3382, "ConferenceID", 4},
      {22, "ConferenceMember", "CConferenceMemberData", 18, 1409, "ConferenceID,MemberID", 8},
      {23, "ConferenceMemberStatus", "CConferenceMemberStatusData", 15, 1160,
       "ConferenceID,MemberID", 8},
      {24, "DedicatedMCUServiceGroups", "CDedicatedMCUServiceGroupsData", 2, 66,
       "OwnerNumber,MemberNumber", 66},
      {25, "DeskTopAddressBook", "CDeskTopAddressBookData", 3, 35, "Number", 33},
      {26, "DeskTopCallManagement", "CDeskTopCallManagementData", 7, 40, "Number", 33},
      {27, "DeskTopCamera", "CDeskTopCameraData", 2, 34, "Number", 33},
      {28, "DeskTopData", "CDeskTopDataData", 5, 37, "Number", 33},
      {29, "DeskTopIPTV", "CDeskTopIPTVData", 3, 35, "Number", 33},
      {30, "DeskTopLANCall", "CDeskTopLANCallData", 3, 35, "Number", 33},
      {31, "DeskTopLDAPDirectories", "CDeskTopLDAPDirectoriesData", 3, 35, "Number", 33},
      {32, "DeskTopMultiCast", "CDeskTopMultiCastData", 3, 35, "Number", 33},
      {33, "DeskTopUserData", "CDeskTopUserDataData", 24, 1971, "Number", 33},
      {34, "DeskTopVideo", "CDeskTopVideoData", 3, 35, "Number", 33},
      {35, "DistributionGroups", "CDistributionGroupsData", 5, 84,
       "ParentNumber,TabIndex,MemberNumber", 68},
      {36, "DistributionTabs", "CDistributionTabsData", 3, 68, "ParentNumber,TabIndex", 35},
      {37, "QuillAudio", "CQuillAudioData", 7, 71, "HWUniqueID", 65},
      {38, "QuillData", "CQuillDataData", 3, 67, "HWUniqueID", 65},
      {39, "QuillGeneral", "CQuillGeneralData", 7, 163, "HWUniqueID", 65},
      {40, "QuillISDN", "CQuillISDNData", 16, 440, "HWUniqueID", 65},
      {41, "QuillLAN", "CQuillLANData", 9, 226, "HWUniqueID", 65},
      {42, "QuillUser", "CQuillUserData", 18, 834, "Number", 33},
      {43, "QuillVideo", "CQuillVideoData", 2, 66, "HWUniqueID", 65},
      {44, "ParapetServers", "CParapetServersData", 7, 2216, "IP,Port", 19},
      {45, "GateWayServiceListRules", "CGateWayServiceListRulesData", 6, 47, "Number", 33},
      {46, "GenericBox", "CGenericBoxData", 2, 289, "Number", 33},
      {47, "GKRelay", "CGKRelayData", 28, 290, "Number", 33},
      {48, "Groups", "CGroupsData", 2, 66, "Name", 33},
      {49, "H323", "CH323Data", 17, 1087, "Number", 33},
      {50, "H323EndPoint", "CH323EndPointData", 1, 33, "Number", 33},
      {51, "H323Gateway", "CH323GatewayData", 5, 88, "Number", 33},
      {52, "H323GatewayService", "CH323GatewayServiceData", 2, 34, "Number", 33},
      {53, "H323PhysicalDevice", "CH323PhysicalDeviceData", 10, 489, "Number", 33},
      {54, "H323Registration", "CH323RegistrationData", 21, 1305, "ProductIndex", 2},
      {56, "KT90Properties", "CKT90PropertiesData", 28, 2339, "Number", 33},
      {57, "KTProperties", "CKTPropertiesData", 46, 2099, "Number", 33},
      {58, "HuntingGroups", "CHuntingGroupsData", 3, 68, "HuntingGroupNumber,MemberNumber,HGOrder",
       68},
      {59, "HuntingGroupsDir", "CHuntingGroupsDirData", 4, 44, "HuntingGroupNumber", 33},
      {60, "Lattix", "CLattixData", 12, 1198, "Number", 33},
      {61, "Layouts", "CLayoutsData", 3, 75, "LayoutIndex", 2},
      {62, "LayoutTransitions", "CLayoutTransitionsData", 4, 197, "TransitionSchema", 2},
      {63, "LDAPEntries", "CLDAPEntriesData", 5, 1064, "Number,LDAPServerID", 37},
      {64, "LDAPFieldMsg", "CLDAPFieldMsgData", 3, 293, "LoginName,FieldMapID", 37},
      {65, "LDAPLogin", "CLDAPLoginData", 11, 972, "ServerID", 4},
      {66, "LDAPMap", "CLDAPMapData", 6, 523, "FieldMapID", 4},
      {67, "LDAPObjectClasses", "CLDAPObjectClassesData", 3, 73, "ServerID,ObjectClassID", 8},
      {68, "LDAPServers", "CLDAPServersData", 54, 2906, "ServerID", 4},
      {71, "LoginStatus", "CLoginStatusData", 25, 6904, "NodeTypeMask,LoginName,StrMACAddress",
       106},
      {72, "MCUService", "CMCUServiceData", 10, 115, "Number", 33},
      {73, "MitelPBX", "CMitelPBXData", 7, 76, "IPAddress", 17},
      {74, "MitelPhone", "CMitelPhoneData", 12, 88, "Number", 33},
      {75, "NeighboringGatekeepers", "CNeighboringGatekeepersData", 15, 334, "Number", 33},
      {76, "NodeBase", "CNodeBaseData", 49, 5160, "Number", 33},
      {77, "NonRegisteredEndPoint", "CNonRegisteredEndPointData", 3, 163, "Number", 33},
      {78, "NumberManipulationGroups", "CNumberManipulationGroupsData", 3, 291, "GroupNumber", 2},
      {79, "NumberManipulationMembers", "CNumberManipulationMembersData", 3, 6,
       "GroupNumber,RuleTable", 4},
      {80, "NumberManipulationRules", "CNumberManipulationRulesData", 7, 169, "RuleTable,RuleIndex",
       4},
      {81, "NumberManipulationTable", "CNumberManipulationTableData", 2, 35, "RuleTable", 2},
      {82, "PendingLDAPProxyMessages", "CPendingLDAPProxyMessagesData", 50, 5152, "RecordUniqueID",
       4},
      {83, "PickupGroups", "CPickupGroupsData", 2, 66, "OwnerNumber,MemberNumber", 66},
      {84, "ProductTemplate", "CProductTemplateData", 5, 79, "ProductIndex", 2},
      {85, "ReportFiles", "CReportFilesData", 3, 261, "ReportID,URL", 260},
      {86, "Reports", "CReportsData", 3, 311, "ReportID", 4},
      {87, "RoutingBlockRules", "CRoutingBlockRulesData", 5, 72,
       "RoutingLocationUniqueID,CountryCode,AreaCode,Mask", 71},
      {88, "RoutingData", "CRoutingDataData", 5, 63, "RoutingLocationUniqueID,CountryCode,AreaCode",
       38},
      {89, "RoutingLocations", "CRoutingLocationsData", 5, 327, "RoutingLocationUniqueID", 4},
      {90, "RoutingPrefixes", "CRoutingPrefixesData", 2, 21, "Prefix,PrefixType", 21},
      {91, "RunTimeStatMsg", "CRunTimeStatMsgData", 6, 329, "SessionNumber,Number", 66},
      {92, "RunTimeStats", "CRunTimeStatsData", 36, 422, "Number", 33},
      {93, "SDPSessions", "CSDPSessionsData", 43, 9746, "Origin,SessionName,SessionInformation",
       768},
      {94, "SecondaryAliases", "CSecondaryAliasesData", 3, 290, "Number,Alias,AliasType", 290},
      {95, "Servers", "CServersData", 2, 35, "OwnerNumber,Server", 35},
      {96, "SIPua", "CSIPuaData", 1, 33, "Number", 33},
      {97, "System", "CSystemData", 64, 1034, "SysHoldTimeOut", 2},
      {98, "SystemServers", "CSystemServersData", 6, 59, "ServerIndex", 2},
      {99, "TextSize", "CTextSizeData", 5, 114, "", 0},
      {100, "TraceLog", "CTraceLogData", 10, 333, "TraceIndex", 4},
      {101, "TnBridgeMCU", "CTnBridgeMCUData", 11, 122, "Number", 33},
      {102, "TnBridgeService", "CTnBridgeServiceData", 69, 1603, "Number", 33},
      {103, "Tolvan", "CTolvanData", 27, 1686, "Number", 33},
      {104, "TolvanHWSkiffAudio", "CTolvanHWSkiffAudioData", 2, 66, "HWUniqueID", 65},
      {105, "TolvanHWGeneral", "CTolvanHWGeneralData", 4, 323, "HWUniqueID", 65},
      {106, "TolvanHWPylAudio", "CTolvanHWPylAudioData", 2, 66, "HWUniqueID", 65},
      {107, "TolvanHWRing", "CTolvanHWRingData", 4, 578, "HWUniqueID", 65},
      {108, "TolvanHWMiroAudio", "CTolvanHWMiroAudioData", 2, 67, "HWUniqueID", 65},
      {109, "ZRTDeskTopAdvancedAudio", "CZRTDeskTopAdvancedAudioData", 14, 46, "Number", 33},
      {110, "ZRTDeskTopAdvancedVideo", "CZRTDeskTopAdvancedVideoData", 43, 93, "Number", 33},
      {111, "ZRTDeskTopAudio", "CZRTDeskTopAudioData", 6, 41, "Number", 33},
      {112, "ZRTDeskTopCamera", "CZRTDeskTopCameraData", 2, 34, "Number", 33},
      {113, "ZRTDeskTopSkiffAudio", "CZRTDeskTopSkiffAudioData", 2, 34, "Number", 33},
      {114, "ZRTDeskTopData", "CZRTDeskTopDataData", 3, 35, "Number", 33},
      {115, "ZRTDeskTopIPTV", "CZRTDeskTopIPTVData", 2, 37, "Number", 33},
      {116, "ZRTDeskTopLANCall", "CZRTDeskTopLANCallData", 4, 36, "Number", 33},
      {117, "ZRTDeskTopPylAudio", "CZRTDeskTopPylAudioData", 5, 37, "Number", 33},
      {118, "ZRTDeskTopMultiCast", "CZRTDeskTopMultiCastData", 11, 138, "Number", 33},
      {119, "ZRTDeskTopQOS", "CZRTDeskTopQOSData", 4, 36, "Number", 33},
      {120, "ZRTDeskTopUserData", "CZRTDeskTopUserDataData", 5, 229, "Number", 33},
      {121, "ZRTDeskTopVideo", "CZRTDeskTopVideoData", 6, 38, "Number", 33},
      {122, "ZRTHWBChannelNumbers", "CZRTHWBChannelNumbersData", 7, 263, "HWUniqueID", 65},
      {123, "ZRTHWCamera", "CZRTHWCameraData", 5, 69, "HWUniqueID", 65},
      {124, "ZRTHWSkiffAudio", "CZRTHWSkiffAudioData", 5, 643, "HWUniqueID", 65},
      {125, "ZRTHWDialing", "CZRTHWDialingData", 6, 137, "HWUniqueID", 65},
      {126, "ZRTHWGeneral", "CZRTHWGeneralData", 11, 241, "HWUniqueID", 65},
      {127, "ZRTHWISDNGeneral", "CZRTHWISDNGeneralData", 10, 107, "HWUniqueID", 65},
      {128, "ZRTHWPylAudio", "CZRTHWPylAudioData", 4, 68, "HWUniqueID", 65},
      {129, "ZRTHWMSNNumbers", "CZRTHWMSNNumbersData", 11, 395, "HWUniqueID", 65},
      {130, "ZRTHWSPIDNumbers", "CZRTHWSPIDNumbersData", 8, 264, "HWUniqueID", 65},
      {131, "ZRTHWMiroAudio", "CZRTHWMiroAudioData", 5, 69, "HWUniqueID", 65},
      {132, "SluiceCodec", "CSluiceCodecData", 6, 38, "Number", 33},
      {133, "SluiceISDN", "CSluiceISDNData", 13, 801, "Number", 33},
      {134, "SluiceLAN", "CSluiceLANData", 10, 248, "Number", 33},
      {135, "ZPXAudioDelay", "CZPXAudioDelayData", 5, 11, "TxNodeType,RxNodeType,CallBW,RecordType",
       9},
  };
  return rows;
}

// recordSize and keySize are the compiler's sizeof of the nested Record and Key structs, not
// numbers copied from the .def, so they show padding or a wrong member that the declared lengths
// would hide.
struct ClassEntry {
  const char* className;
  // A type_info object lives until the program ends, so keeping its address is valid. The
  // pointed-to objects are compared with ==, not the pointers, as equal types need not share one
  // address.
  const std::type_info* type;
  uint32_t recordSize;
  uint32_t keySize;
};

// What the record classes themselves say, per table id.
std::map<int, ClassEntry> ClassesById() {
  std::map<int, ClassEntry> classes;
// The included .def becomes a run of assignments inside this function, one per TABLE line. The
// stringised cls gives the class name as spelled there. An id used twice would overwrite the
// earlier entry and leave the map one short, which the size check in the test catches.
#define TABLE(id, name, cls, fieldCount, recordBytes, keyBytes) \
  classes[id] = {#cls, &typeid(cls), sizeof(cls::Record), sizeof(cls::Key)};
// FIELD and END_TABLE expand to nothing, since only the table headers matter here. They still have
// to be defined for the include to compile, and the #undef lines after it let the later expansions
// define the same names differently.
#define FIELD(name, size, type, key)
#define END_TABLE()
#include "ServerTables.def"
#undef TABLE
#undef FIELD
#undef END_TABLE
  return classes;
}

TEST(ServerTableCatalogueTest, EveryTableMatchesTheCatalogue) {
  const auto& rows = Expected();
  // The literal count guards the hand-kept list itself: a table dropped from both the rows and the
  // catalogue would still pass the comparison of their sizes.
  ASSERT_EQ(rows.size(), 132u);
  const auto classes = ClassesById();
  // Fatal on purpose, because the loop indexes the catalogue with a counter that is bounded only
  // by the number of rows.
  ASSERT_EQ(GetServerTableCatalogue().size(), rows.size());
  ASSERT_EQ(classes.size(), rows.size());
  size_t i = 0;
  for (const ExpectedTable& row : rows) {
    SCOPED_TRACE(row.name);
    const ServerTableInfo& info = GetServerTableCatalogue()[i++];
    EXPECT_EQ(info.id, row.id);
    EXPECT_STREQ(info.name, row.name);
    EXPECT_STREQ(info.className, row.className);
    // Compares addresses, not contents: both lookups have to return the catalogue's own entry, so
    // a copy with equal values would fail.
    EXPECT_EQ(FindServerTable(row.id), &info);
    EXPECT_EQ(FindServerTable(row.name), &info);

    // Stops the test before at() below would throw for an id that the .def lacks.
    ASSERT_EQ(classes.count(row.id), 1u);
    const ClassEntry& cls = classes.at(row.id);
    EXPECT_STREQ(cls.className, row.className);
    // Equal only if the struct has no padding. The same holds for the key: for LDAPEntries 33 + 4
    // has to stay 37, where ordinary 4-byte alignment would round it up to 40.
    EXPECT_EQ(cls.recordSize, row.recordLength);
    // Skipped for a table without a key, because sizeof of a C++ struct is at least 1 even when it
    // has no members and could never equal the 0 in the row.
    if (row.keyLength) {
      EXPECT_EQ(cls.keySize, row.keyLength);
    }

    std::unique_ptr<CBaseData> table = CreateServerTable(row.id);
    // Has to be fatal, as the following lines dereference the pointer.
    ASSERT_TRUE(table);
    // typeid on a dereferenced pointer to a polymorphic class gives the dynamic type, so this
    // tells the table's own class from a plain CBaseData.
    EXPECT_TRUE(typeid(*table) == *cls.type);
    // The temporary table lives until the end of the full expression, long enough for the
    // comparison.
    EXPECT_TRUE(typeid(*CreateServerTable(row.name)) == *cls.type);
    EXPECT_EQ(table->GetTableId(), row.id);
    EXPECT_STREQ(table->GetTableName(), row.name);
    EXPECT_EQ(table->GetFieldCount(), row.fieldCount);
    EXPECT_EQ(table->GetRecordLength(), row.recordLength);
    EXPECT_EQ(table->GetKeyLength(), row.keyLength);
    EXPECT_EQ(table->GetKeyFields(), SplitNames(row.keyFields));
    // A new table starts with no records and has no buffer yet, although its fields are already
    // declared.
    EXPECT_EQ(table->GetRecordCount(), 0);
    EXPECT_EQ(table->GetRecordBuffer(), nullptr);

    // Layout: packed in declaration order; key entries are the key fields in that order.
    uint32_t offset = 0, keyLength = 0;
    std::vector<std::string> keys;
    for (int f = 0; f < table->GetFieldCount(); ++f) {
      // The running sum before field f is the offset it must have, so a gap, an overlap or a
      // swapped field shows at the first field it affects. In NodeBase, UniqueID is at 195 and
      // takes 4 bytes, which puts MACAddress at 199.
      EXPECT_EQ(table->GetFieldOffset(f), offset);
      offset += table->GetFieldSizeByIndex(f);
      const char* name = table->GetFieldName(f);
      // A negative index marks a field outside the key. Rebuilding the key this way checks the
      // per-field lookup against the list from GetKeyFields(), which was compared with the row
      // above.
      if (table->GetKeyFieldIndex(name) >= 0) {
        keys.push_back(name);
        keyLength += table->GetFieldSizeByIndex(f);
      }
    }
    // After the last field the sum has passed over the whole record, so it also shows bytes left
    // over at the end, which the offsets alone would not.
    EXPECT_EQ(offset, row.recordLength);
    EXPECT_EQ(keyLength, row.keyLength);
    EXPECT_EQ(keys, SplitNames(row.keyFields));
  }
}

TEST(ServerTableCatalogueTest, IdsAreTheCataloguesNotAlphabeticalPositions) {
  // Sets drop duplicates, so the sizes below reach 132 only if no id and no name occurs twice.
  std::set<int> ids;
  std::set<std::string> names;
  for (const ServerTableInfo& info : GetServerTableCatalogue()) {
    ids.insert(info.id);
    names.insert(info.name);
  }
  EXPECT_EQ(ids.size(), 132u);
  EXPECT_EQ(names.size(), 132u);
  // A std::set is ordered, so begin() is the lowest id and rbegin() the highest. The range 1 to
  // 135 less the three gaps checked below leaves 132 ids.
  EXPECT_EQ(*ids.begin(), 1);
  EXPECT_EQ(*ids.rbegin(), 135);
  for (int missing : {55, 69, 70}) {
    EXPECT_EQ(ids.count(missing), 0u) << missing;
  }
  // With the gaps, an id differs from the position in the list: NodeBase is the 73rd entry but has
  // id 76, because 55, 69 and 70 come before it. Code that numbered the tables by counting would
  // fail here.
  EXPECT_EQ(FindServerTable("NodeBase")->id, 76);
  EXPECT_EQ(FindServerTable("System")->id, 97);
  EXPECT_EQ(FindServerTable("KeldBind")->id, 8);
  EXPECT_EQ(FindServerTable("ZPXAudioDelay")->id, 135);
}

TEST(ServerTableCatalogueTest, FieldTotalsByType) {
  // Counts fields by type over the whole catalogue, so changing one field's type shifts two of the
  // totals below even when its size stays the same, as between FT_BOOL and FT_INT8.
  std::map<int32_t, int> byType;
  std::set<int> textSizes;
  int total = 0;
  for (const ServerTableInfo& info : GetServerTableCatalogue()) {
    auto table = CreateServerTable(info.id);
    for (const FIELD_DESCRIPTION& field : table->GetFields()) {
      ++byType[field.type];
      ++total;
      // Only text sizes are gathered, as they are the ones that differ from field to field.
      if (field.type == FT_TEXT) textSizes.insert(field.size);
      // These name checks hold a shared field to one width in whichever table it appears. Number
      // is the key of many tables, so a different width in one of them would also change that
      // table's key length.
      if (field.name == "Number") {
        EXPECT_EQ(field.size, 33) << info.name;
      }
      if (field.name == "UniqueID") {
        EXPECT_EQ(field.type, FT_INT32) << info.name;
      }
      if (field.name == "HWUniqueID" || field.name == "MACAddress") {
        EXPECT_EQ(field.size, 65) << info.name;
      }
      // Fixed-width types have their natural width.
      const std::map<int32_t, int> widths = {{FT_BOOL, 1},  {FT_INT8, 1},  {FT_INT16, 2},
                                             {FT_INT32, 4}, {FT_INT64, 8}, {FT_TIME, 4}};
      if (field.type != FT_TEXT) {
        // at() throws for a type that the map does not list, so a new field type fails the test
        // here until its width is added.
        EXPECT_EQ(field.size, widths.at(field.type)) << field.name;
      }
    }
  }
  // The seven counts below add up to this total: 601 + 271 + 202 + 128 + 118 + 19 + 17 = 1356.
  // Adding a field to the .def means raising the total, the count for its type and, for a text
  // size not seen before, the set of sizes.
  EXPECT_EQ(total, 1356);
  EXPECT_EQ(byType[FT_TEXT], 601);
  EXPECT_EQ(byType[FT_BOOL], 271);
  EXPECT_EQ(byType[FT_INT32], 202);
  EXPECT_EQ(byType[FT_INT16], 128);
  EXPECT_EQ(byType[FT_INT8], 118);
  EXPECT_EQ(byType[FT_INT64], 19);
  EXPECT_EQ(byType[FT_TIME], 17);
  // Reading byType with [] above adds a missing type with count 0, so by now the seven types are
  // present in any case. What this line can still catch is an eighth.
  EXPECT_EQ(byType.size(), 7u);
  EXPECT_EQ(textSizes, (std::set<int>{9, 17, 20, 31, 33, 51, 65, 72, 81, 101, 129, 256, 257, 289,
                                      385, 481, 1024, 1025, 2049}));
}

// The typed field constants agree with the declared fields, field for field. The constants
// are gathered into plain tables first: one assertion block per field in a single function
// takes the optimiser minutes.
struct FieldConstant {
  // Repeated in each element so that a list alone is enough to find its table: the test reads it
  // from the first element.
  int16_t tableId;
  const char* field;
  size_t offset;
  size_t size;
};

// TABLE opens a namespace and an array that the FIELD lines fill and END_TABLE closes. FIELD is
// not given the table's name, so the alias ThisFields_ carries it, and the separate namespaces
// keep the alias, kTableId and list of one table from clashing with the next. For NodeBase this
// gives NodeBaseCheck::list with elements such as {76, "Number", 0, 33}.
#define TABLE(id, name, cls, fieldCount, recordBytes, keyBytes) \
  namespace name##Check {                                       \
    namespace ThisFields_ = ::name##Field;                      \
    constexpr int16_t kTableId = (id);                          \
    const FieldConstant list[] = {
#define FIELD(fname, fsize, ftype, fkey) \
  {kTableId, #fname, ThisFields_::fname.offset, ThisFields_::fname.size},
#define END_TABLE() \
  }                 \
  ;                 \
  }
#include "ServerTables.def"
#undef TABLE
#undef FIELD
#undef END_TABLE

// Gives the arrays, which differ in length and thus in type, one common shape to loop over. It
// only points at them, which is enough because they have static storage duration.
struct FieldConstantList {
  const FieldConstant* begin;
  size_t count;
};
// Has to come after the expansion above, whose arrays it names. FIELD is empty this time, so each
// table adds a single element holding its array and length.
const FieldConstantList kFieldConstantLists[] = {
#define TABLE(id, name, cls, fieldCount, recordBytes, keyBytes) \
  {name##Check::list, std::size(name##Check::list)},
#define FIELD(fname, fsize, ftype, fkey)
#define END_TABLE()
#include "ServerTables.def"
#undef TABLE
#undef FIELD
#undef END_TABLE
};

TEST(ServerTableCatalogueTest, FieldConstantsMatchTheDeclaredOffsets) {
  int checked = 0;
  for (const FieldConstantList& list : kFieldConstantLists) {
    // Reading element 0 needs a list that is not empty. The smallest tables in the catalogue,
    // H323EndPoint and SIPua, have one field each.
    std::unique_ptr<CBaseData> table = CreateServerTable(list.begin[0].tableId);
    for (size_t i = 0; i < list.count; ++i) {
      const FieldConstant& constant = list.begin[i];
      const int index = table->GetFieldIndex(constant.field);
      // A constant whose name the table does not know gives a negative index. The check is fatal
      // so that this index is not passed on to the lookups below.
      ASSERT_GE(index, 0) << table->GetTableName() << "." << constant.field;
      EXPECT_EQ(constant.offset, size_t(table->GetFieldOffset(index))) << constant.field;
      EXPECT_EQ(constant.size, size_t(table->GetFieldSizeByIndex(index))) << constant.field;
      ++checked;
    }
  }
  // The same total as in FieldTotalsByType. It shows that the loop reached the full set of
  // constants and did not pass by skipping some.
  EXPECT_EQ(checked, 1356);
  // Checked by the compiler, so these constants have to stay usable in constant expressions. They
  // also pin NodeBase to literal offsets: the comparison above would still pass if a field were
  // inserted and both sides moved together, whereas these would not.
  static_assert(NodeBaseField::Number.offset == 0);
  static_assert(NodeBaseField::Description.offset == 33);
  static_assert(NodeBaseField::NodeTypeMask.offset == 185);
  static_assert(NodeBaseField::UniqueID.offset == 195);
  static_assert(NodeBaseField::MACAddress.offset == 199);
  static_assert(NodeBaseField::ParentUniqueID.offset == 349);
}

TEST(ServerTableFactoryTest, UnknownTablesArePlainTables) {
  // Covers zero, the three gaps in the numbering, the first id past the last table, a negative id
  // and one far out of range.
  for (int id : {0, 55, 69, 70, 136, -1, 1000}) {
    auto table = CreateServerTable(id);
    // An unknown id still gives a table object, a plain CBaseData without fields, while
    // FindServerTable gives null. A caller that needs to know whether a table exists therefore has
    // to ask FindServerTable, not test the created pointer.
    ASSERT_TRUE(table);
    EXPECT_TRUE(typeid(*table) == typeid(CBaseData)) << id;
    EXPECT_EQ(table->GetFieldCount(), 0);
    EXPECT_EQ(FindServerTable(id), nullptr);
  }
  // Names match exactly: another case or a trailing space makes a known name unknown.
  for (const char* name : {"nodebase", "NODEBASE", "NodeBase ", "", "Unknown"}) {
    auto table = CreateServerTable(name);
    EXPECT_TRUE(typeid(*table) == typeid(CBaseData)) << name;
    EXPECT_EQ(FindServerTable(name), nullptr) << name;
  }
  // The cast selects the overload that takes a name, and a null name is treated like an unknown
  // one.
  EXPECT_TRUE(typeid(*CreateServerTable(static_cast<const char*>(nullptr))) == typeid(CBaseData));
  // A class name is C, the table name and Data, even where the table name already begins with C or
  // ends in Data. DeskTopData thus becomes CDeskTopDataData, and CCService, id 18, becomes
  // CCCServiceData.
  EXPECT_TRUE(typeid(*CreateServerTable("DeskTopData")) == typeid(CDeskTopDataData));
  EXPECT_TRUE(typeid(*CreateServerTable(18)) == typeid(CCCServiceData));
}

}  // namespace
