// The node commands against the stand-in server on 127.0.0.2: the new-item sheet is played
// by the test (it sends the rows as the sheet does), questions are answered by script, and
// what reaches the server is read from its record of change sets.
#include "AdminDocFixture.h"
#include "NodeCommandFixtures.h"
#include "NodeItemTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace admindoc;
using namespace nodefix;

// Kind bits of the 64-bit NodeTypeMask. The second lies above bit 31, hence the ull constants.
constexpr uint64_t kAdminGroup = 1ull << 18;
constexpr uint64_t kBandwidthGroup = 1ull << 53;

class NodeCommandsE2E : public AdminDocServerTest {
 protected:
  void SetUp() override {
    AdminDocServerTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so the failure has to be asked
    // for here before the login is tried.
    if (HasFatalFailure()) return;
    server = LogInNewDoc(doc);
    ASSERT_NE(server, nullptr);
    // The demo's number plan holds the kinds numbered by prefix; a group name that holds the
    // gateway template's Number is added (a new gateway must not take it along).
    for (const char* kind : {"H.323 Gateway", "Administrative Group", "BWGroup", "Hunting Group"}) {
      std::string prefix;
      EXPECT_TRUE(server->GetGroupNumber(kind, prefix)) << kind;
    }
    CDatabaseMsg groups;
    CGroupsData rows;
    rows.AddRecord();
    rows.SetText("Name", "Gateway names");
    rows.SetText("Number", "H.323 Gateway");
    // The key is built once both fields are set, and the table is copied into the message after
    // that, so the copy holds the finished row.
    rows.BuildKeys(true);
    groups.AddTableCopy(&rows);
    ASSERT_TRUE(server->SendDBMessage(groups, DB_ADDNEW, 1041));
    // The acknowledgement alone does not put the group into the console's tables; the tests need
    // it there before their first command.
    ASSERT_TRUE(PumpUntil([&] {
      std::string number;
      return server->GetGroupNumber("Gateway names", number);
    }));
    // The sheet: sends what it was given as a new node, and says OK when the server took it.
    dialogs.onSheet = [this](CAdminDoc&, CKernelData* s, CDatabaseMsg& changes) {
      // A refused send is played as Cancel, so the command then takes the same path as when the
      // user backs out.
      return s->SendDBMessage(changes, DB_CREATENEW, 1041) ? IDOK : IDCANCEL;
    };
    // Takes the added group out of the server's record, so that each test counts only its own
    // change sets.
    zlm->Control("clear");
  }

  CNodeSelection Select(const std::string& number) {
    CNodeSelection s;
    s.Add(NodeItemTypeByNumber(server, number), number, server);
    return s;
  }
  // Selects the server itself, with no node number, for items that are created without picking a
  // node.
  CNodeSelection ServerSelection() {
    CNodeSelection s;
    s.Add(ITEM_SERVER, "", server);
    return s;
  }
  int64_t NodeInt(const std::string& number, const char* field) {
    return CKernelData::RowInt(server->GetTable(76), server->FindRecord(number, 76), field);
  }
  std::string Field(int16_t table, const std::string& number, const char* field) {
    return CKernelData::RowText(server->GetTable(table), server->FindRecord(number, table), field);
  }
  // The Number of the node the last sheet showed.
  std::string LastSheetNumber() {
    // Reads the rows given to the sheet and not the server's table, so the number is known before
    // the server's message is in. It is empty if no sheet was shown, which the tests catch by
    // asserting that it is not.
    if (dialogs.sheets.empty()) return {};
    const CBaseData* nodes = dialogs.sheets.back().rows->FindTableById(76);
    return nodes ? CKernelData::RowText(nodes, nodes->GetRecord(0), "Number") : "";
  }

  CAdminDoc* doc = nullptr;
  CKernelData* server = nullptr;
  FakeNodeDialogs dialogs;
  zlmtest::FakeUserInteraction user;
};

TEST_F(NodeCommandsE2E, NewNodesReachTheServerAsNewWithTheirDependentRows) {
  // The commands are lambdas so that the loops below can run each one afresh, once per server
  // answer order.
  const struct {
    const char* name;
    std::function<void()> command;
    uint64_t kind;
    std::string parent;  // the node whose UniqueID the new one names, or empty
  } cases[] = {
      {"a gateway",
       [&] { doc->AddNode(uint32_t(kGateway), uint32_t(kGateway >> 32), ServerSelection()); },
       kGateway, ""},
      {"an end point in a zone", [&] { doc->AddNode(uint32_t(kEndpoint), 0, Select("8100")); },
       kEndpoint, "8100"},
      {"a bandwidth group under a group",
       [&] {
         const std::string parent = "6300";
         doc->AddBandwidthGroup(&parent, ServerSelection());
       },
       kBandwidthGroup, "6300"},
      {"an administrative group in another",
       [&] {
         // The enclosing group is not a parent by UniqueID, so this case leaves parent empty; the
         // membership is a row of its own in table 4, checked at the end of the loop.
         const std::string enclosing = "6200";
         doc->AddAdministrativeGroup(&enclosing, ServerSelection());
       },
       kAdminGroup, ""},
  };
  // The server's message with the new node may come after the acknowledgement or before it, and
  // the console must end up with the same rows both ways.
  for (const char* order : {"ack", "broadcast"}) {
    ASSERT_EQ(zlm->Control(std::string("order ") + order), "OK");
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", server answers " + order + " first");
      // Cleared for each case, so the three entries counted below belong to one change set.
      zlm->Control("clear");
      const size_t sheets = dialogs.sheets.size();
      c.command();
      ASSERT_EQ(dialogs.sheets.size(), sheets + 1);
      EXPECT_TRUE(dialogs.sheets.back().rowsInServer);
      const std::string number = LastSheetNumber();
      ASSERT_FALSE(number.empty());
      const std::vector<std::string> changes = RecordedEntries("change ");
      // A change set is recorded as three entries: the action with the administrator's number, the
      // tables with their row counts, and the rows it names.
      ASSERT_EQ(changes.size(), 3u) << zlm->Control("recorded");
      EXPECT_EQ(changes[0], "change 5 9001");
      // Reads as one row in table 76. The leading space keeps a table such as 176 from matching.
      EXPECT_NE(changes[1].find(" 76:1"), std::string::npos) << changes[1];
      EXPECT_EQ(changes[1].find(" 48:"), std::string::npos) << "group names stay: " << changes[1];
      EXPECT_NE(changes[2].find(number), std::string::npos) << changes[2];
      // The node is in the console's tables once the sheet is closed and the server's
      // message is in, as the server made it.
      ASSERT_TRUE(PumpUntil([&] { return server->FindRecord(number, 76) != nullptr; }))
          << "the new node went from the console again";
      EXPECT_GE(NodeInt(number, "UniqueID"), 0);
      // The whole mask is compared, so a bit left over from the template would fail as well.
      EXPECT_EQ(NodeInt(number, "NodeTypeMask"), int64_t(c.kind));
      if (!c.parent.empty())
        EXPECT_EQ(NodeInt(number, "ParentUniqueID"), NodeInt(c.parent, "UniqueID"));
      if (c.kind == kGateway) {
        // Its Number lies in its kind's number range, so it is no free E.164 number: the
        // alias keeps the template's and turns to type 1.
        EXPECT_EQ(
            CKernelData::RowInt(server->GetTable(49), server->FindRecord(number, 49), "AliasType"),
            1);
        EXPECT_NE(server->FindRecord(number, 51), nullptr);
      }
      if (c.kind == kAdminGroup) {
        // Both columns have to match in the same row. A missing table 4 leaves member false and
        // fails the check.
        bool member = false;
        const CBaseData* links = server->GetTable(4);
        for (int i = 0; links && i < links->GetRecordCount(); ++i)
          member |= CKernelData::RowText(links, links->GetRecord(i), "AdministrativeGroupNumber") ==
                        "6200" &&
                    CKernelData::RowText(links, links->GetRecord(i), "MemberNumber") == number;
        EXPECT_TRUE(member);
      }
    }
  }
}

TEST_F(NodeCommandsE2E, AServiceUnderTheBridgeIsABridgeServiceWithTheBridgesCodecs) {
  // The values are chosen to overlap in one bit: 12 is 1100 and 10 is 1010 in binary, so the
  // codecs common to the bridge and the service template are 1000, the 8 expected at the end.
  ASSERT_EQ(zlm->Control("update TnBridgeMCU 7300 SupportedCodecs=12"), "OK");
  ASSERT_EQ(zlm->Control("update TnBridgeService TnBService SupportedCodecs=10"), "OK");
  // The new service is made from the console's tables, so both updates have to be in before the
  // command runs. The Number is compared first to make sure the bridge's row is there.
  ASSERT_TRUE(PumpUntil([&] {
    return Field(101, "7300", "Number") == "7300" &&
           CKernelData::RowInt(server->GetTable(101), server->FindRecord("7300", 101),
                               "SupportedCodecs") == 12 &&
           CKernelData::RowInt(server->GetTable(102), server->FindRecord("TnBService", 102),
                               "SupportedCodecs") == 10;
  }));
  // Asks for a gateway service under 7300; the kind checked below is the bridge service, because
  // the parent is a bridge.
  doc->AddChildNode(uint32_t(kGatewayService), 0, "7300", Select("7300"));
  const std::string number = LastSheetNumber();
  ASSERT_FALSE(number.empty());
  ASSERT_TRUE(PumpUntil([&] { return server->FindRecord(number, 102) != nullptr; }));
  EXPECT_EQ(NodeInt(number, "NodeTypeMask"), int64_t(kBridgeService));
  EXPECT_EQ(NodeInt(number, "ParentUniqueID"), NodeInt("7300", "UniqueID"));
  EXPECT_EQ(CKernelData::RowInt(server->GetTable(102), server->FindRecord(number, 102),
                                "SupportedCodecs"),
            8);
}

TEST_F(NodeCommandsE2E, AMeetingRoomSendsItsHiddenGroupFirstAndDeletesItWhenCancelled) {
  // The user takes a while in the sheet, as the server's messages come in; then cancels.
  dialogs.onSheet = [this](CAdminDoc&, CKernelData* s, CDatabaseMsg& changes) {
    // The room's row names its hidden group. Without the row the name is empty and the wait below
    // fails.
    const CBaseData* room = changes.FindTableById(2);
    const std::string group =
        room ? CKernelData::RowText(room, room->GetRecord(0), "HuntingGroup") : "";
    // Waiting inside the sheet proves that the group was sent before the sheet opened, while the
    // room itself was still being edited.
    EXPECT_TRUE(PumpUntil([&] { return s->FindRecord(group, 76) != nullptr; }));
    return IDCANCEL;
  };
  // Taken before the command, so the last check can show that the cancelled room left no node
  // behind.
  const size_t nodes = server->GetTable(76)->GetRecordCount();
  doc->AddAccordMeetingRoom(ServerSelection());
  const std::vector<std::string> changes = RecordedEntries("change ");
  // Two change sets of three entries each: the group's creation at 0 to 2 and its deletion at 3 to
  // 5. The cancelled room is not sent in a set of its own.
  ASSERT_EQ(changes.size(), 6u) << zlm->Control("recorded");
  EXPECT_EQ(changes[0], "change 5 9001");
  EXPECT_NE(changes[1].find("59:1"), std::string::npos) << changes[1];
  EXPECT_EQ(changes[3], "change 3 9001");
  ASSERT_EQ(dialogs.sheets.size(), 1u);
  const CBaseData* room = dialogs.sheets[0].rows->FindTableById(2);
  ASSERT_NE(room, nullptr);
  const std::string hidden = CKernelData::RowText(room, room->GetRecord(0), "HuntingGroup");
  // The deletion has to name the very group that the sheet's room row pointed to.
  EXPECT_NE(changes[5].find(hidden), std::string::npos) << changes[5];
  ASSERT_TRUE(PumpUntil([&] { return server->FindRecord(hidden, 76) == nullptr; }));
  EXPECT_EQ(server->GetTable(76)->GetRecordCount(), nodes);
}

// The template room names a group with members: each new room's hidden group gets copies of
// them, and the template keeps its own for the next room.
TEST_F(NodeCommandsE2E, MeetingRoomsInARowEachGetTheTemplatesMembers) {
  // The members are sorted, so two groups compare equal whatever their row order. Duplicates are
  // kept, so members copied twice would show as a difference.
  auto members = [&](const std::string& group) {
    std::vector<std::string> out;
    const CBaseData* rows = server->GetTable(58);
    for (int i = 0; rows && i < rows->GetRecordCount(); ++i)
      if (CKernelData::RowText(rows, rows->GetRecord(i), "HuntingGroupNumber") == group)
        out.push_back(CKernelData::RowText(rows, rows->GetRecord(i), "MemberNumber"));
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> sales = members("6100");
  // With an empty list the comparisons below would hold even if nothing was copied.
  ASSERT_FALSE(sales.empty());
  const CBaseData* rooms = server->GetTable(2);
  ASSERT_NE(rooms, nullptr);
  int at = 0;
  // Searches by index because both the record and its key are needed for the update; reaching the
  // row count means that the template was not found.
  while (at < rooms->GetRecordCount() &&
         CKernelData::RowText(rooms, rooms->GetRecord(at), "Number") != "Accord Meeting Room")
    ++at;
  ASSERT_LT(at, rooms->GetRecordCount());
  CDatabaseMsg update;
  CBaseData* room = update.AddEmptyTableCopy(rooms);
  // The template's full row goes into the update with its key, and only HuntingGroup is changed in
  // it.
  room->AddRecord(rooms->GetRecord(at), rooms->GetKey(at));
  room->SetCursor(0);
  room->SetText("HuntingGroup", "6100");
  ASSERT_TRUE(server->SendDBMessage(update, DB_UPDATE, 1029));
  // The command copies from the console's template row, so that row must name 6100 before the
  // first room is made.
  ASSERT_TRUE(PumpUntil([&] { return Field(2, "Accord Meeting Room", "HuntingGroup") == "6100"; }));

  std::vector<std::string> groups;
  // The second round is the real test: had the first room taken the template's members instead of
  // copying them, the second group would stay empty.
  for (int i = 0; i < 2; ++i) {
    doc->AddAccordMeetingRoom(ServerSelection());
    const std::string number = LastSheetNumber();
    ASSERT_FALSE(number.empty());
    ASSERT_TRUE(PumpUntil([&] { return server->FindRecord(number, 2) != nullptr; }));
    groups.push_back(Field(2, number, "HuntingGroup"));
    // The members can arrive after the room itself, so they are waited for separately.
    ASSERT_TRUE(PumpUntil([&] { return members(groups.back()) == sales; })) << groups.back();
  }
  EXPECT_NE(groups[0], groups[1]);
  EXPECT_EQ(members("6100"), sales);
  // One change set with action 1 for each of the two rooms.
  const std::vector<std::string> added = RecordedEntries("change 1 ");
  EXPECT_EQ(added.size(), 2u) << zlm->Control("recorded");
}

TEST_F(NodeCommandsE2E, AGrantedLoginTakesItsAliasAsNumber) {
  const CBaseData* logins = server->GetTable(71);
  ASSERT_NE(logins, nullptr);
  const uint8_t* jdoe = nullptr;
  // jdoe points into the logins table, so it is used right away, before any messages are pumped
  // that could change the table.
  for (int i = 0; i < logins->GetRecordCount(); ++i)
    if (CKernelData::RowText(logins, logins->GetRecord(i), "LoginName") == "jdoe")
      jdoe = logins->GetRecord(i);
  ASSERT_NE(jdoe, nullptr);
  // Queued before the call, since the question comes up inside GrantLoginPermission.
  user.ScriptAnswers({IDOK});
  EXPECT_TRUE(doc->GrantLoginPermission(server, jdoe));
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text.rfind("Would you like to add Desktop jdoe (Address: 10.0.9.1, "
                                     "Alias: 3001) to the ZLM system now?",
                                     0),
            0u)
      << user.boxes[0].text;
  // The alias 3001 named in the question becomes the node's Number, and the login name becomes its
  // Description.
  ASSERT_TRUE(PumpUntil([&] { return server->FindRecord("3001", 76) != nullptr; }));
  EXPECT_EQ(Field(76, "3001", "Description"), "jdoe");
  EXPECT_EQ(Field(76, "3001", "MACAddress"), "00-10-5A-FF-00-01");
  EXPECT_EQ(dialogs.sheets.back().flag, 1);
}

TEST_F(NodeCommandsE2E, APermanentDeviceFromANonRegisteredOne) {
  CDatabaseMsg device;
  std::string nrd = "2991";
  // Builds the device's rows in the change set without a sheet. The number 2991 is handed in by
  // pointer and used again below to find the node.
  ASSERT_TRUE(
      doc->CreateNodeFromTemplate(uint32_t(kNonRegistered), 0, device, server, &nrd, -1, false));
  CBaseData* rows = device.FindTableById(76);
  rows->SetCursor(0);
  // A recognisable address, which must turn up again on the permanent device at the end.
  rows->SetText("StrIPAddress", "10.9.8.7");
  ASSERT_TRUE(server->SendDBMessage(device, DB_CREATENEW, 1041));
  ASSERT_TRUE(PumpUntil([&] { return server->FindRecord(nrd, 76) != nullptr; }));
  // Removes the device's own creation from the record, so the first change read below comes from
  // MakePermanent.
  zlm->Control("clear");
  doc->MakePermanent(Select(nrd));
  const std::string number = LastSheetNumber();
  ASSERT_FALSE(number.empty());
  EXPECT_EQ(RecordedEntries("change ").front(), "change 5 9001");
  ASSERT_TRUE(PumpUntil([&] { return server->FindRecord(number, 76) != nullptr; }));
  // The new node's mask is bit 6 alone, so nothing of the non-registered kind is left in it.
  EXPECT_EQ(NodeInt(number, "NodeTypeMask"), int64_t(1) << 6);
  EXPECT_EQ(Field(76, number, "StrIPAddress"), "10.9.8.7");
}

TEST_F(NodeCommandsE2E, DeletionByAnswers) {
  // A Non-Registered Device made for the test, a gateway kept by No and an end point.
  CDatabaseMsg device;
  std::string nrd = "2990";
  ASSERT_TRUE(
      doc->CreateNodeFromTemplate(uint32_t(kNonRegistered), 0, device, server, &nrd, -1, false));
  ASSERT_TRUE(server->SendDBMessage(device, DB_CREATENEW, 1041));
  ASSERT_TRUE(PumpUntil([&] { return server->FindRecord(nrd, 76) != nullptr; }));
  // Read before the deletion, as the hang-up is recorded under the UniqueID.
  const int64_t nrdUid = NodeInt(nrd, "UniqueID");
  const std::string endpoint = "2002";
  ASSERT_NE(server->FindRecord(endpoint, 76), nullptr);
  zlm->Control("clear");

  CNodeSelection selection = Select("7100");
  selection.Add(NodeItemTypeByNumber(server, nrd), nrd, server);
  selection.Add(NodeItemTypeByNumber(server, endpoint), endpoint, server);
  // The first answer keeps the gateway, whose question comes first as it was selected first; the
  // rest are all Yes.
  user.ScriptAnswers({IDNO, IDYES, IDYES, IDYES, IDYES});
  doc->DeleteNodes(selection);
  EXPECT_EQ(user.boxes.front().text.rfind("The Gateway Gateway ISDN (10.0.1.10) contains", 0), 0u);
  const std::vector<std::string> recorded = RecordedEntries();
  std::vector<std::string> changes = RecordedEntries("change ");
  // Two change sets of three entries: action 3 deletes the end point, and action 2 updates the
  // Non-Registered Device, which is not deleted.
  ASSERT_EQ(changes.size(), 6u) << zlm->Control("recorded");
  EXPECT_EQ(changes[0], "change 3 9001");
  EXPECT_NE(changes[2].find(endpoint), std::string::npos);
  // The deletion may name neither the gateway kept by No nor the device, which goes its own way in
  // the second set.
  EXPECT_EQ(changes[2].find("7100"), std::string::npos);
  EXPECT_EQ(changes[2].find(nrd), std::string::npos);
  EXPECT_EQ(changes[3], "change 2 9001");
  EXPECT_NE(changes[5].find(nrd), std::string::npos);
  // Looked up in the full record, because the hang-up is not a change entry.
  EXPECT_NE(std::find(recorded.begin(), recorded.end(), "hangup " + std::to_string(nrdUid) + " -1"),
            recorded.end())
      << zlm->Control("recorded");
  ASSERT_TRUE(PumpUntil([&] { return server->FindRecord(endpoint, 76) == nullptr; }));
  EXPECT_NE(server->FindRecord("7100", 76), nullptr);
  // 7101 must stay along with the gateway 7100.
  EXPECT_NE(server->FindRecord("7101", 76), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Field(76, nrd, "StrIPAddress") == "0.0.0.0"; }));
}

}  // namespace
