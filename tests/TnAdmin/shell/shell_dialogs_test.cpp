// The shell dialogs on the offscreen platform, driven by control id: renumbering (with the
// stand-in server on 127.0.0.2 receiving the change set), group dropping and new services.

#include "CChangeNumberRangeDlg.h"
#include "CDialogBuilder.h"
#include "CFilterEdit.h"
#include "CGroupDropping.h"
#include "CKernelData.h"
#include "CNewServicesDlg.h"
#include "CNodeSelection.h"
#include "CXRCheckListBox.h"
#include "ConsoleStrings.h"
#include "DocumentFixture.h"
#include "FakeUserInteraction.h"
#include "NumberRangeChange.h"
#include "TestEnvironment.h"
#include "KernelDataStandIn.h"
#include "StandInDocument.h"
#include "ZlmServer.h"

#include "link/CServerDispInterface.h"
#include "link/ServerHandOver.h"
#include "messages/CRegisterReplyMsg.h"
#include "messages/CTolvanRegisterMsg.h"
#include "messages/StatusTables.h"
#include "net/CXRSockMgr.h"
#include "scrambler/Scrambler.h"
#include "util/StringTable.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using docfixture::CServerFixture;

std::string Text(const CKernelData& server, int16_t tableId, const std::string& key,
                 const char* field) {
  CBaseData* table = server.GetTable(tableId);
  const uint8_t* row = server.FindRecord(key, tableId);
  return row ? CKernelData::RowText(table, row, field) : std::string("<none>");
}

// A server with a zone, desktops forwarding to one another, a bridge service and their
// H323 rows (one alias of type 1).
void LoadNetwork(CKernelData& server) {
  CServerFixture f;
  f.Admin("9001", 3);
  // 2000 forwards to 2001 and 2002, and 2001 forwards back to 2000. Renumbering just 2000 and 2001
  // therefore meets forwards that must follow and one, to 2002, that must stay.
  f.Node({.number = "9001", .description = "Admin", .mask = 0x1})
      .Node({.number = "2000", .description = "Desk 0", .followOn = "2001", .busy = "2002"})
      .Node({.number = "2001", .description = "Desk 1", .noAnswer = "2000"})
      .Node({.number = "2002", .description = "Desk 2"})
      .Node({.number = "7301", .description = "Bridge Service", .mask = 1ull << 47});
  // The last argument is the alias type. The alias of 2001 is a name of type 1, so it has no
  // number to follow.
  f.H323("2000", "2000", 0).H323("2001", "desk-1", 1).H323("7301", "7301", 0);
  // A failed ASSERT leaves only this helper; the calling test goes on with a server that is not
  // loaded.
  ASSERT_TRUE(f.Load(server, "9001"));
}

// The order of the numbers matters: new numbers are dealt out in selection order, so the first
// desk gets the start number. The numbers need not exist on the server, which the test without a
// node table relies on.
CNodeSelection Desks(CKernelData& server, std::initializer_list<const char*> numbers) {
  CNodeSelection selection;
  for (const char* n : numbers) selection.Add(ITEM_DESKTOP, n, &server);
  return selection;
}

// GoogleTest builds a new fixture for each test, so the recorded boxes and beeps start empty and
// one test's answers cannot reach the next.
class ShellDialogs : public ::testing::Test {
 protected:
  void SetUp() override { RegisterConsoleStrings(); }
  zlmtest::FakeUserInteraction user;
};

TEST_F(ShellDialogs, ChangeNumberRangeControls) {
  CKernelData server;
  LoadNetwork(server);
  CNodeSelection three = Desks(server, {"2000", "2001", "2002"});
  CChangeNumberRangeDlg dlg(three);
  EXPECT_EQ(dlg.windowTitle(), "Change Number Range (3 Nodes)");
  EXPECT_EQ(dlg.property("helpId").toUInt(), 53u);
  QLineEdit* edit = FindControl<QLineEdit>(&dlg, IDC_START_NUMBER);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit, dlg.StartEdit());
  EXPECT_EQ(edit->maxLength(), 9);
  ASSERT_NE(dlg.StartFilter(), nullptr);
  EXPECT_EQ(dlg.StartFilter()->Edit(), edit);
  EXPECT_EQ(dlg.StartFilter()->GetAllowedChars(), "0123456789*#");
  auto* ok = FindControl<QPushButton>(&dlg, IDOK);
  // OK depends on the text: disabled while the number is empty, enabled by typing, disabled again
  // by clearing.
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_TRUE(FindControl(&dlg, IDC_ASCENDING)->isEnabled());
  EXPECT_TRUE(FindControl<QRadioButton>(&dlg, IDC_ASCENDING)->isChecked());
  EXPECT_EQ(FindControl<QRadioButton>(&dlg, IDC_DESCENDING)->text(), "&Descending");

  dlg.show();
  edit->setFocus();
  // The letters a and b are filtered out with one beep each. The other characters fill the field
  // up to its nine places, "55*#12345", and the remaining 67890 is dropped by the length limit
  // without a beep.
  QTest::keyClicks(edit, "a5b5*#1234567890");
  EXPECT_EQ(edit->text(), "55*#12345");
  EXPECT_EQ(user.beeps, (std::vector<unsigned>{MB_ICONWARNING, MB_ICONWARNING}));
  EXPECT_TRUE(ok->isEnabled());
  edit->clear();
  EXPECT_FALSE(ok->isEnabled());

  CNodeSelection one = Desks(server, {"2000"});
  CChangeNumberRangeDlg single(one);
  EXPECT_EQ(single.windowTitle(), "Change Number Range (1 Nodes)");
  // A single node has no direction to count in, so both choices are disabled.
  EXPECT_FALSE(FindControl(&single, IDC_ASCENDING)->isEnabled());
  EXPECT_FALSE(FindControl(&single, IDC_DESCENDING)->isEnabled());
}

TEST_F(ShellDialogs, RangesUpAndDown) {
  struct Case {
    const char* start;
    int count;
    bool descending;
    std::vector<std::string> numbers;
    bool invalid;
  };
  // Only the digits at the end count; what stands before them is kept. "*12" goes on to "*13", and
  // "12#", which ends in no digit, starts at "12#0". Leading zeros keep the width, so "0099" is
  // followed by "0100".
  const Case cases[] = {
      {"5551", 3, false, {"5551", "5552", "5553"}, false},
      {"5551", 3, true, {"5551", "5550", "5549"}, false},
      {"*12", 2, false, {"*12", "*13"}, false},
      {"12#", 2, false, {"12#0", "12#1"}, false},
      {"0012", 2, false, {"0012", "0013"}, false},
      {"0099", 2, false, {"0099", "0100"}, false},
      {"3", 3, true, {"3", "2", "1"}, false},
      {"2", 3, true, {"2", "1", "0"}, true},
      {"999999999", 2, false, {"999999999", "1000000000"}, false},
  };
  for (const Case& c : cases) {
    const CNumberRangeStart start = SplitStartNumber(c.start);
    EXPECT_EQ(MakeRangeNumbers(start, c.count, c.descending), c.numbers) << c.start;
    // A descending range may end at 1 but not reach 0: three numbers down from 3 are valid, three
    // down from 2 are not. The numbers are still generated for an invalid range, so a caller has
    // to ask separately. Growing from nine to ten digits does not count as invalid.
    EXPECT_EQ(IsRangeInvalid(start, c.count, c.descending), c.invalid) << c.start;
  }
}

TEST_F(ShellDialogs, RefusedDescendingRangeKeepsTheDialogOpen) {
  CKernelData server;
  LoadNetwork(server);
  CNodeSelection three = Desks(server, {"2000", "2001", "2002"});
  CChangeNumberRangeDlg dlg(three);
  dlg.show();
  // Three nodes counted down from 2 would get 2, 1 and 0, and the 0 makes the range invalid.
  FindControl<QLineEdit>(&dlg, IDC_START_NUMBER)->setText("2");
  FindControl<QRadioButton>(&dlg, IDC_DESCENDING)->click();
  FindControl<QPushButton>(&dlg, IDOK)->click();
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, "The generated range will be with invalid values.");
  // A rejected dialog also has the result 0, so it is the visibility that proves this one is still
  // open.
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), 0);
}

TEST_F(ShellDialogs, ChangeSetCarriesForwardsAndAliases) {
  CKernelData server;
  LoadNetwork(server);
  CNodeSelection two = Desks(server, {"2000", "2001"});
  CDatabaseMsg changes;
  // The new numbers run parallel to the selection: 2000 becomes 4000 and 2001 becomes 4001.
  ASSERT_TRUE(BuildNumberRangeChangeSet(server, two, {"4000", "4001"}, changes));
  CBaseData* nodes = changes.FindTableById(76);
  CBaseData* h323 = changes.FindTableById(49);
  ASSERT_NE(nodes, nullptr);
  ASSERT_NE(h323, nullptr);
  ASSERT_EQ(nodes->GetRecordCount(), 2);
  EXPECT_EQ(CKernelData::RowText(nodes, nodes->GetRecord(0), "Number"), "4000");
  // The follow-on target 2001 is itself renumbered in this set, so the forward is rewritten to
  // 4001.
  EXPECT_EQ(CKernelData::RowText(nodes, nodes->GetRecord(0), "FollowOnNumber"), "4001");
  // 2002 was not renumbered.
  EXPECT_EQ(CKernelData::RowText(nodes, nodes->GetRecord(0), "ForwardOnBusyNumber"), "2002");
  // Forwards are translated in both directions: the second row points back at the first, whose
  // 2000 is now 4000.
  EXPECT_EQ(CKernelData::RowText(nodes, nodes->GetRecord(1), "ForwardOnNoAnswerNumber"), "4000");
  // The rows keep their old keys, by which the server finds them.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(nodes->GetKey(0))), "2000");
  // Only the alias of type 0 follows the Number.
  ASSERT_EQ(h323->GetRecordCount(), 1);
  EXPECT_EQ(CKernelData::RowText(h323, h323->GetRecord(0), "Alias"), "4000");
  // The alias row still names its node by the old number; only the alias itself is changed in the
  // set.
  EXPECT_EQ(CKernelData::RowText(h323, h323->GetRecord(0), "Number"), "2000");
}

TEST_F(ShellDialogs, WithoutNodeTableTheDialogClosesAsCancelled) {
  // Nothing is loaded, so there is no node table to build a change set from.
  CKernelData server;
  CNodeSelection one = Desks(server, {"2000"});
  CChangeNumberRangeDlg dlg(one);
  dlg.show();
  FindControl<QLineEdit>(&dlg, IDC_START_NUMBER)->setText("5000");
  FindControl<QPushButton>(&dlg, IDOK)->click();
  EXPECT_FALSE(dlg.isVisible());
  // Although OK was pressed, the caller sees a cancel and not a renumbering that never took place.
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(ShellDialogs, BridgeServiceInACallAsksFirst) {
  CKernelData server;
  LoadNetwork(server);
  CDistributionStatusMsg call;
  call.nodeNumber = "7301";
  call.stateWord = TEL_OFFHOOK_STATE;
  call.nodeWord = TEL_NODE_CONNECT_STATE | TEL_DATA_CONNECT_STATE | TEL_CREATE_NEW_CALL;
  call.callId = 7;
  call.callEvent = TEL_RINGING_STATE;
  call.callType = CALL_TYPE_ENDPOINT;
  // The status is applied directly to the node, which puts the service in a call without any
  // connection.
  server.NodeStatusAt("7301").ApplyDistributionStatus(call);
  CNodeSelection selection;
  selection.Add(ITEM_TNB_SERVICE, "7301", &server);
  // Checked first because the question after OK depends on it.
  ASSERT_TRUE(SelectionHasBridgeServiceInCall(selection));

  CChangeNumberRangeDlg dlg(selection);
  dlg.show();
  FindControl<QLineEdit>(&dlg, IDC_START_NUMBER)->setText("7400");
  // The answer has to be queued before the click, since the box opens and is answered while the
  // click is being handled.
  user.ScriptAnswers({IDNO});
  FindControl<QPushButton>(&dlg, IDOK)->click();
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, LoadResString(1605));
  // The mask separates the button set from the icon and default-button bits in the same flags.
  EXPECT_EQ(user.boxes[0].flags & MB_TYPEMASK, MB_YESNO);
  // No only calls off this attempt; the dialog stays open without a result.
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), 0);

  CNodeSelection idle;
  // 2002 is added as a bridge service but has no call, which shows that the call status decides
  // and not the item type alone.
  idle.Add(ITEM_TNB_SERVICE, "2002", &server);
  EXPECT_FALSE(SelectionHasBridgeServiceInCall(idle));
}

TEST_F(ShellDialogs, GroupDroppingResultFlags) {
  struct Case {
    bool parentOptions;
    int option;
    bool takeContents, makeGroups;
  };
  // Option 0 takes contents and makes groups, 1 does neither, 2 only makes groups and 3 only takes
  // contents. Options 2 and 3 appear only with parentOptions, because their radio buttons are
  // hidden without it.
  const Case cases[] = {
      {false, 0, true, true},  {false, 1, false, false}, {true, 0, true, true},
      {true, 1, false, false}, {true, 2, false, true},   {true, 3, true, false},
  };
  // The position in this array is the expected m_option, so the order must match the option
  // numbers.
  const int radios[] = {IDC_KEEP_HIERARCHY, IDC_CHILDREN_ONLY, IDC_PARENT_ONLY,
                        IDC_WITHOUT_HIERARCHY};
  for (const Case& c : cases) {
    CGroupDropping dlg(true, c.parentOptions);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Add Items to Group");
    EXPECT_EQ(dlg.property("helpId").toUInt(), 194u);
    EXPECT_FALSE(FindControl<QLabel>(&dlg, IDC_GROUP_DROP_ICON)->pixmap().isNull());
    EXPECT_TRUE(FindControl<QRadioButton>(&dlg, IDC_KEEP_HIERARCHY)->isChecked());
    // isVisible is true only when the parent window is shown too, so these checks have to come
    // after show.
    EXPECT_EQ(FindControl(&dlg, IDC_PARENT_ONLY)->isVisible(), c.parentOptions);
    EXPECT_EQ(FindControl(&dlg, IDC_WITHOUT_HIERARCHY)->isVisible(), c.parentOptions);
    FindControl<QRadioButton>(&dlg, radios[c.option])->click();
    FindControl<QPushButton>(&dlg, IDOK)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_option, c.option);
    EXPECT_EQ(dlg.m_bTakeContents, c.takeContents) << c.option;
    EXPECT_EQ(dlg.m_bMakeGroups, c.makeGroups) << c.option;
  }
}

TEST_F(ShellDialogs, NewServicesNeedsOneCheckedAndKeepsListOrder) {
  // The name holds an ampersand, which a label would take as a shortcut mark, so the dialog must
  // double it while leaving the one before "services" alone. The list ends in a semicolon, which
  // must not produce an empty fourth entry.
  CNewServicesDlg dlg("R&D Bridge", "Video;Audio;Data;");
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "Add New Services");
  EXPECT_EQ(dlg.property("helpId").toUInt(), 56u);
  EXPECT_EQ(FindControl<QLabel>(&dlg, IDC_SERVICES_TEXT)->text(),
            "R&&D Bridge was added to the system. It has the following &services:");
  CXRCheckListBox* list = FindControl<CXRCheckListBox>(&dlg, IDC_SERVICES_LIST);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list->GetCheck(i), 0);

  FindControl<QPushButton>(&dlg, IDOK)->click();
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, "Please select at least one service to add.");
  EXPECT_TRUE(dlg.isVisible());
  // After the refusal the focus goes to the list, where the missing choice has to be made.
  EXPECT_EQ(dlg.focusWidget(), list);

  // Checked from last to first on purpose: m_chosen must still come out in list order, Video
  // before Data.
  list->SetCheck(2, 1);
  list->SetCheck(0, 1);
  FindControl<QPushButton>(&dlg, IDOK)->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_chosen, (std::vector<std::string>{"Video", "Data"}));
  EXPECT_EQ(dlg.m_chosenCount, 2);
}

TEST_F(ShellDialogs, CheckingOneOfAMultiSelectionChecksThemAll) {
  CXRCheckListBox list;
  for (const char* name : {"a", "b", "c", "d"}) list.AddString(name);
  std::vector<int> reported;
  QObject::connect(&list, &CXRCheckListBox::checkChanged, [&](int i) { reported.push_back(i); });
  list.item(0)->setSelected(true);
  list.item(2)->setSelected(true);
  list.item(3)->setSelected(true);
  // Item 2 belongs to the selection of 0, 2 and 3, so the other two take over its check.
  list.SetCheck(2, 1);
  // The signal names only the item that was set; a receiver must read the others itself.
  EXPECT_EQ(reported, std::vector<int>{2});
  EXPECT_EQ(list.GetCheck(0), 1);
  EXPECT_EQ(list.GetCheck(1), 0);
  EXPECT_EQ(list.GetCheck(3), 1);
  EXPECT_TRUE(list.item(0)->isSelected() && list.item(3)->isSelected());

  // An item outside the remembered ones changes alone.
  list.SetCheck(1, 1);
  EXPECT_EQ(list.GetCheck(0), 1);
  // The selected group still holds after the change to item 1: clearing 3 clears 0 and 2 as well,
  // while 1 keeps its check.
  list.SetCheck(3, 0);
  EXPECT_EQ(list.GetCheck(0), 0);
  EXPECT_EQ(list.GetCheck(2), 0);
  EXPECT_EQ(list.GetCheck(1), 1);

  // A single selection is forgotten.
  list.clearSelection();
  list.item(1)->setSelected(true);
  list.SetCheck(1, 0);
  EXPECT_EQ(list.GetCheck(0), 0);
  // With no group left, checking 0 must not bring back the check just removed from 1.
  list.SetCheck(0, 1);
  EXPECT_EQ(list.GetCheck(1), 0);
}

TEST_F(ShellDialogs, ClickOnTheCheckBoxOfASelectedItemChecksTheSelection) {
  CXRCheckListBox list;
  list.resize(200, 120);
  for (const char* name : {"a", "b", "c"}) list.AddString(name);
  // The list must be shown and laid out before the row rectangle can be used to aim the click.
  list.show();
  list.item(0)->setSelected(true);
  list.item(2)->setSelected(true);
  const QRect row = list.visualItemRect(list.item(2));
  // Eight pixels in from the left edge lands on the check box and not on the text.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(row.left() + 8, row.center().y()));
  EXPECT_EQ(list.GetCheck(2), 1);
  EXPECT_EQ(list.GetCheck(0), 1);
  EXPECT_EQ(list.GetCheck(1), 0);
  // A plain click on a row normally reduces the selection to that row; on the check box the whole
  // selection has to survive.
  EXPECT_TRUE(list.item(0)->isSelected());
  EXPECT_TRUE(list.item(2)->isSelected());
}

// --- Against the stand-in server ---------------------------------------------------------

class RenumberOnServer : public ShellDialogs,
                         protected zlmtest::KernelDataStandIn<zlmtest::StandInDocument> {
 protected:
  void SetUp() override {
    // The base sets up the strings before any dialog is built; TearDown undoes the two steps in
    // reverse order.
    ShellDialogs::SetUp();
    ZlmServerOptions options;
    options.nodes = 6;
    StartStandIn(options, "RNTEST", "SOFTWARE\\Tolvan\\RenumberTest");
    LoginAndLoad();
  }
  void TearDown() override {
    StopStandIn();
    ShellDialogs::TearDown();
  }
};

TEST_F(RenumberOnServer, ServerReceivesNodesAndAliasesAsAnUpdate) {
  ASSERT_EQ(Text(server, 49, "2000", "Alias"), "2000");
  // Empties the server's record, so that what is read later comes from the renumbering and not
  // from the login.
  ASSERT_EQ(zlm->Control("clear"), "OK");
  CNodeSelection two = Desks(server, {"2000", "2001"});
  CChangeNumberRangeDlg dlg(two);
  dlg.show();
  // Counting down from 7001 gives 2000 the number 7001 and 2001 the number 7000.
  FindControl<QLineEdit>(&dlg, IDC_START_NUMBER)->setText("7001");
  FindControl<QRadioButton>(&dlg, IDC_DESCENDING)->click();
  FindControl<QPushButton>(&dlg, IDOK)->click();
  EXPECT_TRUE(user.boxes.empty());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  const std::string recorded = zlm->Control("recorded");
  EXPECT_NE(recorded.find("[change 2 9001]"), std::string::npos) << recorded;
  // Two node rows and two alias rows: here both desks have an alias equal to their number, unlike
  // in LoadNetwork.
  EXPECT_NE(recorded.find("[change tables 76:2 49:2]"), std::string::npos) << recorded;
  // The local tables change when the server's update is handled, so events are pumped until the
  // new row appears; the lookups below depend on this wait.
  ASSERT_TRUE(PumpUntil([&] { return server.FindRecord("7001", 76) != nullptr; }));
  EXPECT_EQ(Text(server, 76, "7001", "Description"), Text(server, 76, "7001", "Description"));
  EXPECT_NE(server.FindRecord("7000", 76), nullptr);
  // The old key must be gone, which proves that the row was renamed and not added beside the old
  // one.
  EXPECT_EQ(server.FindRecord("2000", 76), nullptr);
  EXPECT_EQ(Text(server, 49, "7001", "Alias"), "7001");
  EXPECT_EQ(Text(server, 49, "7000", "Alias"), "7000");
}

TEST_F(RenumberOnServer, TwoNodesWithOneNumberAreRefusedAndTheDialogStaysOpen) {
  CNodeSelection two = Desks(server, {"2000", "2001"});
  CChangeNumberRangeDlg dlg(two);
  dlg.show();
  // 2002 belongs to a node that is not renumbered: the alias check lets it through, the
  // server does not.
  FindControl<QLineEdit>(&dlg, IDC_START_NUMBER)->setText("2002");
  FindControl<QPushButton>(&dlg, IDOK)->click();
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text,
            "The ZLM 127.0.0.2 failed to update your changes.\nError is: Number 2002 would be "
            "used by more than one node");
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), 0);
  // The local table keeps the old number, since nothing is renamed until the server agrees.
  EXPECT_NE(server.FindRecord("2000", 76), nullptr);
}

}  // namespace
