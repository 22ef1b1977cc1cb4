#include "CNodeSelection.h"
#include "CQuillControlApplicability.h"
#include "ConsoleStrings.h"
#include "DocumentHints.h"
#include "FakeRulePage.h"
#include "KernelDataFixtures.h"

#include "scrambler/Scrambler.h"

#include <gtest/gtest.h>

namespace {

using kdtest::Deliver;

constexpr int32_t kSession = 77;
constexpr int16_t kQuillGeneral = 39;

struct Device {
  const char* mac;
  bool inConversation;
  const char* station = "Room";
};

CBaseData* QuillTable(CDatabaseMsg& msg, std::initializer_list<Device> devices) {
  CQuillGeneralData table;
  for (const Device& d : devices) {
    table.AddRecord();
    table.SetText("HWUniqueID", d.mac);
    table.SetText("StationName", d.station);
    table.SetBool("InConversation", d.inConversation);
    table.BuildKeys(true);
  }
  return msg.AddTableCopy(&table);
}

// Three Quill endpoints; the first two are selected, the second is in a conversation.
class QuillRule : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    server.SetUserName("Admin");
    server.SetSessionCode(kSession);
    server.ResetData();
    server.SetFirstLoadPending(true);
    CDatabaseMsg load;
    kdtest::NodeTable(load, {{"9001", "admin", 1, kSession, -1, 0, "", ""},
                             {"3000", "Quill A", 0x8000, 21, -1, 0, "00-A0", ""},
                             {"3001", "Quill B", 0x8000, 22, -1, 0, "00-B0", ""},
                             {"3002", "Quill C", 0x8000, 23, -1, 0, "00-C0", ""}});
    kdtest::AddAdmin(load, "9001", "", 3);
    QuillTable(load, {{"00-A0", false}, {"00-B0", true}, {"00-C0", false}});
    ASSERT_TRUE(Deliver(server, load, DB_ADDNEW, kSession));
    selection.Add(ITEM_QUILL, "3000", &server);
    selection.Add(ITEM_QUILL, "3001", &server);
    page.server = &server;
    page.selection = &selection;
  }

  // Hint 6 with the update parsed but not merged, the merge, then hint 7: as the document
  // announces a database message.
  int Announce(std::initializer_list<Device> devices, int16_t action = DB_UPDATE) {
    CDatabaseMsg update;
    QuillTable(update, devices);
    std::vector<uint8_t> bytes = kdtest::Wire(update, action);
    EXPECT_TRUE(server.ParseDatabaseMessage(bytes.data(), bytes.size()));
    const int before = page.refreshes;
    // Registered for two controls, the rule hears each hint twice.
    for (int control = 0; control < 2; ++control) rule.OnNotify(page, HINT_DB_BEFORE, &server);
    EXPECT_EQ(page.refreshes, before);  // never before the merge
    server.ApplyLastMessage();
    for (int control = 0; control < 2; ++control) rule.OnNotify(page, HINT_DB_AFTER, &server);
    return page.refreshes - before;
  }

  CKernelData server;
  CNodeSelection selection;
  FakeRulePage page;
  CQuillControlApplicability rule;
};

TEST_F(QuillRule, ADeviceInAConversationMakesEveryControlReadOnly) {
  // Even for a level-3 administrator.
  EXPECT_EQ(rule.Apply(page, ControlKind::Edit, true), (ControlLook{{}, true, false}));
  EXPECT_EQ(rule.Apply(page, ControlKind::Other, true), (ControlLook{false, {}, {}}));
  EXPECT_EQ(rule.Apply(page, ControlKind::Link, true), (ControlLook{true, {}, {}}));
  // Without the busy device the page is editable.
  CNodeSelection others;
  others.Add(ITEM_QUILL, "3000", &server);
  others.Add(ITEM_QUILL, "3002", &server);
  page.selection = &others;
  EXPECT_EQ(rule.Apply(page, ControlKind::Edit, true), (ControlLook{{}, false, true}));
  page.canEdit = false;
  EXPECT_EQ(rule.Apply(page, ControlKind::Edit, true), (ControlLook{{}, true, false}));
}

TEST_F(QuillRule, ConversationChangeOfASelectedDeviceReloadsThePageOnceAfterTheMerge) {
  EXPECT_EQ(Announce({{"00-B0", false}}), 1);
  EXPECT_FALSE(rule.IsRefreshPending());
  EXPECT_EQ(rule.Apply(page, ControlKind::Edit, true), (ControlLook{{}, false, true}));
  EXPECT_EQ(Announce({{"00-A0", true}}), 1);
  EXPECT_EQ(rule.Apply(page, ControlKind::Edit, true), (ControlLook{{}, true, false}));
}

TEST_F(QuillRule, OtherChangesLeaveThePageAlone) {
  // Only the station name of a selected device changed.
  EXPECT_EQ(Announce({{"00-B0", true, "Renamed"}}), 0);
  // A device that is not selected entered a conversation.
  EXPECT_EQ(Announce({{"00-C0", true}}), 0);
  // New rows are not updates.
  EXPECT_EQ(Announce({{"00-D0", true}}, DB_ADDNEW), 0);
  // A hint about another server.
  CKernelData other;
  EXPECT_FALSE(rule.OnNotify(page, HINT_DB_BEFORE, &other));
  EXPECT_FALSE(rule.OnNotify(page, HINT_DB_BEFORE, nullptr));
  EXPECT_EQ(page.refreshes, 0);
}

}  // namespace
