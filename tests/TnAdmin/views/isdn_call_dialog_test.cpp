// "Initiate ISDN Call" driven by control id on a small server: a Quill (six lines, its own
// ISDN numbers) and a KT 90 (two lines, its B-channel numbers), both logged on. What the
// dialog sends is read back from the node command it hands to the document.

#include "CAdminDoc.h"
#include "CDialogBuilder.h"
#include "CInitiateISDNCallDlg.h"
#include "ConsoleStrings.h"
#include "DocumentFixture.h"
#include "FakeUserInteraction.h"
#include "IComboHistory.h"
#include "MemoryPageSettings.h"
#include "NodeItemTypes.h"
#include "PageSettings.h"

#include "messages/CNodeCommand.h"
#include "util/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

using D = CInitiateISDNCallDlg;
using docfixture::CServerFixture;

// The ull suffix is needed: shifting a 32-bit int by 32 places is undefined, and this bit lies
// above the low 32.
constexpr uint64_t kQuillMask = 1ull << 32;
// Both bits are needed for an initiator to pass. With TEL_NODE_CONNECT_STATE alone the dialog
// refuses it with string 1677, as the "not logged on" case shows.
constexpr uint32_t kLoggedOn = TEL_DATA_CONNECT_STATE | TEL_NODE_CONNECT_STATE;

// Takes the place of the real sending: every message is copied into sent and the answer is
// sendResult. A message is recorded even when the answer is false, so a test that fails a send has
// to clear sent before it can expect it empty.
class SendingDoc : public CAdminDoc {
 public:
  bool SendWithoutWaiting(CKernelData*, std::vector<uint8_t>& message) override {
    sent.push_back(message);
    return sendResult;
  }
  std::vector<std::vector<uint8_t>> sent;
  bool sendResult = true;
};

// Records what goes into which history section.
class RecordingHistory : public IComboHistory {
 public:
  // Installs itself for its own lifetime and puts the previous history back at the end. Declare it
  // before the dialog, so that it is in place when the combos are attached and outlives them.
  RecordingHistory() { m_previous = Install(this); }
  ~RecordingHistory() override { Install(m_previous); }
  void Attach(QComboBox* combo, const std::string& section, int maxCount) override {
    EXPECT_EQ(maxCount, 5);
    sections[combo] = section;
    ++attached;
  }
  void AddToHistory(QComboBox* combo, const std::string& text) override {
    // Attach must have seen the combo first. For an unknown combo, operator[] would create an
    // empty section name, and the text would turn up under that key in added.
    added[sections[combo]].push_back(text);
  }
  std::map<QComboBox*, std::string> sections;
  std::map<std::string, std::vector<std::string>> added;
  int attached = 0;

 private:
  IComboHistory* m_previous = nullptr;
};

// The in-memory store, installed for the test's life.
class MemorySettings : public MemoryPageSettings {
 public:
  MemorySettings() { m_previous = SetPageSettings(this); }
  ~MemorySettings() override { SetPageSettings(m_previous); }

 private:
  IPageSettings* m_previous = nullptr;
};

// Returns a fresh fixture on each call, so a test can load the server again from the same rows.
// The nodes find their hardware rows through the MAC: QM1 for the Quill, KM1 for the KT 90. Both
// devices have gaps in their six numbers, which shows whether numbers keep their positions.
CServerFixture IsdnServer() {
  CServerFixture f;
  f.Admin("9001", 3).Node({.number = "9001", .description = "admin", .mask = 0x1});
  f.Node(
      {.number = "Q1", .description = "Quill", .mask = kQuillMask, .mac = "QM1", .build = "0001"});
  f.QuillISDN("QM1", true, true, {"101", "102", "", "104", "105", "106"}).Tolvan("Q1", 0, 1);
  f.Node({.number = "K1", .description = "KT", .mask = 0x2000, .mac = "KM1"});
  f.ZRTHWGeneral("KM1", 13).ZRTHWISDNGeneral("KM1", true, 2);
  f.ZRTHWBChannelNumbers("KM1", {"201", "202", "203", "", "", "206"});
  f.AnyRow<CDistributionTabsData>({{"ParentNumber", "9001"}, {"Name", "Watch"}}, {{"TabIndex", 0}});
  // Rows of administrator 9002, while the tests load the server as 9001. The tab "Other's" must
  // therefore stay out of the tab list.
  f.AnyRow<CDistributionTabsData>({{"ParentNumber", "9002"}, {"Name", "Other's"}},
                                  {{"TabIndex", 0}});
  f.AnyRow<CDistributionGroupsData>({{"ParentNumber", "9002"}, {"MemberNumber", "K1"}},
                                    {{"TabIndex", 0}});
  return f;
}

// The test framework builds a new fixture for each test, so doc.sent and user.boxes start empty.
// Within one test they keep growing until the test clears them.
class IsdnCallDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The strings come first, because the tests compare message boxes with LoadResString results.
    // The session code set below is the one the sent command must carry. A test that loads the
    // server again also sets the node words it needs again.
    RegisterConsoleStrings();
    ASSERT_TRUE(IsdnServer().Load(server, "9001"));
    server.SetSessionCode(4711);
    docfixture::SetNodeWord(server, "Q1", kLoggedOn);
    docfixture::SetNodeWord(server, "K1", kLoggedOn);
  }
  // The order counts: the first number becomes the initiator the dialog opens with, and the other
  // endpoint is the one called. Numbers must have a node row, since the item type is looked up
  // from it.
  CNodeSelection Select(std::initializer_list<const char*> numbers) {
    CNodeSelection s;
    for (const char* n : numbers) s.Add(NodeItemTypeByNumber(&server, n), n, &server);
    return s;
  }
  // A missing control is reported with its id but does not stop the test. Callers use the pointer
  // at once, so the id in the output tells which lookup failed if the test then crashes.
  template <class T = QWidget>
  static T* Control(D& dialog, int id) {
    T* control = FindControl<T>(&dialog, id);
    EXPECT_NE(control, nullptr) << id;
    return control;
  }
  // Boxes count from 0 here and their ids run on from IDC_NUMBER1, so box 0 is the dialog's box 1.
  static QLineEdit* Number(D& dialog, int box) {
    return Control<QComboBox>(dialog, D::IDC_NUMBER1 + box)->lineEdit();
  }
  static std::vector<std::string> Numbers(D& dialog) {
    std::vector<std::string> out;
    for (int box = 0; box < D::kNumberBoxes; ++box)
      out.push_back(Number(dialog, box)->text().toStdString());
    return out;
  }
  // QLineEdit::setText emits textChanged but not textEdited, which Qt keeps for the user's typing.
  // Emitting it by hand lets the dialog react as to a keystroke; tests that call setText directly
  // reach just the textChanged path.
  static void Type(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    emit edit->textEdited(text);
  }
  // The one node command sent, read back.
  CNodeCommandMessage Sent() {
    // Expects exactly one message in doc.sent and leaves it there, so it may be called repeatedly.
    // With nothing sent it reports the failure and returns an unfilled message instead of reading
    // back() of an empty vector.
    CNodeCommandMessage parsed;
    EXPECT_EQ(doc.sent.size(), 1u);
    if (!doc.sent.empty()) {
      EXPECT_TRUE(parsed.Parse(doc.sent.back().data(), doc.sent.back().size()));
    }
    return parsed;
  }
  int32_t UniqueIdOf(const std::string& number) {
    return int32_t(
        CKernelData::RowInt(server.GetTable(76), server.FindRecord(number, 76), "UniqueID"));
  }

  CKernelData server;
  SendingDoc doc;
  zlmtest::FakeUserInteraction user;
};

TEST_F(IsdnCallDialog, OpensWithTheOtherEndpointsNumbersInTheBoxesItsLinesAllow) {
  D dialog(doc, Select({"Q1", "K1"}));
  auto* initiator = Control<QComboBox>(dialog, D::IDC_INITIATOR);
  EXPECT_EQ(initiator->count(), 2);
  EXPECT_EQ(initiator->currentText(), "Q1");
  EXPECT_TRUE(initiator->isEnabled());
  // The KT 90 is called; it has two lines, so only two boxes are in use.
  EXPECT_EQ(Numbers(dialog), (std::vector<std::string>{"201", "202", "203", "", "", "206"}));
  // Disabled boxes keep their text: boxes 3 and 6 still show 203 and 206 although the called
  // endpoint has two lines. These numbers are also sent, as the sending test shows.
  for (int box = 0; box < D::kNumberBoxes; ++box)
    EXPECT_EQ(Control(dialog, D::IDC_NUMBER1 + box)->isEnabled(), box < 2) << box;
  // The other way round the Quill's own numbers are called.
  initiator->setCurrentIndex(1);
  EXPECT_EQ(Numbers(dialog), (std::vector<std::string>{"101", "102", "", "104", "105", "106"}));
  // Bandwidth row hidden, 384 kbps; the call name is the tab name too.
  EXPECT_TRUE(Control(dialog, D::IDC_BANDWIDTH)->isHidden());
  EXPECT_EQ(Control<QLineEdit>(dialog, D::IDC_BANDWIDTH)->text(), "384");
  auto* tab = Control<QComboBox>(dialog, D::IDC_TAB);
  EXPECT_EQ(tab->currentText(), Control<QLineEdit>(dialog, D::IDC_CALL_NAME)->text());
  EXPECT_FALSE(tab->currentText().isEmpty());
  // Only the administrator's own tabs are offered.
  ASSERT_EQ(tab->count(), 1);
  EXPECT_EQ(tab->itemText(0), "Watch");
  Type(Control<QLineEdit>(dialog, D::IDC_CALL_NAME), "Board");
  EXPECT_EQ(tab->currentText(), "Board");
  // Edits take no more than their fields hold.
  EXPECT_EQ(Control<QLineEdit>(dialog, D::IDC_CALL_NAME)->maxLength(), 63);
  EXPECT_EQ(Number(dialog, 0)->maxLength(), 31);
}

TEST_F(IsdnCallDialog, OneEndpointCallsNothingUntilTypedAndLoopbackFillsItsOwnNumbers) {
  // With one endpoint there is no other side to take numbers from: the boxes open blank, the
  // initiator cannot be changed and OK is off.
  D dialog(doc, Select({"Q1"}));
  EXPECT_FALSE(Control(dialog, D::IDC_INITIATOR)->isEnabled());
  EXPECT_EQ(Numbers(dialog), std::vector<std::string>(6));
  EXPECT_FALSE(Control(dialog, IDOK)->isEnabled());
  // One filled box is enough for OK, and it need not be the first; this is box 5.
  Type(Number(dialog, 4), "77");
  EXPECT_TRUE(Control(dialog, IDOK)->isEnabled());
  Control<QPushButton>(dialog, D::IDC_LOOPBACK)->click();
  // Loopback takes the second, fourth and sixth of the Quill's own numbers and packs them into
  // boxes 1 to 3. From 101, 102, blank, 104, 105, 106 that gives 102, 104, 106. The blank third
  // number does not shift the choice.
  EXPECT_EQ(Numbers(dialog), (std::vector<std::string>{"102", "104", "106", "", "", ""}));
  EXPECT_TRUE(Control(dialog, IDOK)->isEnabled());
}

TEST_F(IsdnCallDialog, EachRefusedValueShowsItsMessageAndSendsNothing) {
  // Builds the expected text from the same string resource, with the step as its number. 200 kbps
  // is refused with both steps: it lies between 192 and 256 in steps of 64, and between 168 and
  // 224 in steps of 56.
  auto steps = [](int step) {
    char text[128];
    std::snprintf(text, sizeof text, LoadResString(1028).c_str(), step);
    return std::string(text);
  };
  struct Case {
    const char* what;
    std::function<void(D&)> edit;
    std::string message;  // empty: refused without a message
    int focus;
  };
  const Case cases[] = {
      {"a plus sign", [](D& d) { Number(d, 1)->setText("9+123"); }, LoadResString(2105),
       D::IDC_NUMBER1 + 1},
      {"no number at all",
       [](D& d) {
         // All six must be cleared, the disabled ones included, since they hold numbers too. With
         // no number left, the call to accept() below goes past the OK button, so the dialog has
         // to refuse by itself.
         for (int b = 0; b < 6; ++b) Number(d, b)->clear();
       },
       "", D::IDC_NUMBER1},
      {"no call name", [](D& d) { Control<QLineEdit>(d, D::IDC_CALL_NAME)->clear(); },
       LoadResString(1572), D::IDC_CALL_NAME},
      {"bonded 200 kbps",
       [](D& d) {
         Control<QCheckBox>(d, D::IDC_BONDING)->setChecked(true);
         Control<QLineEdit>(d, D::IDC_BANDWIDTH)->setText("200");
       },
       steps(64), D::IDC_BANDWIDTH},
      {"bonded restricted 200 kbps",
       [](D& d) {
         // Restricted is set before the bandwidth because toggling it converts the value shown. In
         // the other order the 200 would be converted and the case would test another number.
         Control<QCheckBox>(d, D::IDC_BONDING)->setChecked(true);
         Control<QCheckBox>(d, D::IDC_RESTRICTED)->setChecked(true);
         Control<QLineEdit>(d, D::IDC_BANDWIDTH)->setText("200");
       },
       steps(56), D::IDC_BANDWIDTH},
      {"show without a tab name",
       [](D& d) {
         Control<QRadioButton>(d, D::IDC_SHOW)->setChecked(true);
         Control<QComboBox>(d, D::IDC_TAB)->setEditText("");
       },
       LoadResString(1577), D::IDC_TAB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    D dialog(doc, Select({"Q1", "K1"}));
    c.edit(dialog);
    // Cleared after the edit, so that the count below covers just the boxes that accept() raises.
    user.boxes.clear();
    // A dialog that was never shown is not visible anyway, so without this the isVisible check
    // could not tell a refusal from a close.
    dialog.show();
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.isVisible());
    if (c.message.empty()) {
      EXPECT_TRUE(user.boxes.empty());
    } else {
      ASSERT_EQ(user.boxes.size(), 1u);
      EXPECT_EQ(user.boxes[0].text, c.message);
    }
    QWidget* expected = FindControl(&dialog, c.focus);
    QWidget* focus = dialog.focusWidget();
    // In an editable combo the focus may sit on the inner line edit, so a descendant of the
    // expected control counts as well.
    EXPECT_TRUE(focus == expected || (expected && expected->isAncestorOf(focus))) << c.focus;
    EXPECT_TRUE(doc.sent.empty());
  }
}

TEST_F(IsdnCallDialog, AnInitiatorNotLoggedOnOrBusyIsRefusedBeforeAnythingIsSent) {
  struct Case {
    const char* what;
    std::function<void()> state;
    unsigned message;
  };
  const Case cases[] = {
      {"not logged on", [&] { docfixture::SetNodeWord(server, "Q1", TEL_NODE_CONNECT_STATE); },
       1677},
      {"in an endpoint call", [&] { docfixture::AddCall(server, "Q1", 1, 5); }, 1678},
      {"in a PBX call", [&] { docfixture::AddCall(server, "Q1", 0, 6); }, 1678},
      {"an open multicast master",
       [&] { docfixture::SetNodeWord(server, "Q1", kLoggedOn | TEL_MULTICAST_MASTER); }, 1678},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case begins with a reload and a logged-on Q1, then applies its one state. The dialog is
    // built after that, so it sees the state from the start.
    ASSERT_TRUE(IsdnServer().Load(server, "9001"));
    docfixture::SetNodeWord(server, "Q1", kLoggedOn);
    c.state();
    D dialog(doc, Select({"Q1", "K1"}));
    user.boxes.clear();
    dialog.show();
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(user.boxes.size(), 1u);
    // The message names the initiator, here Q1, and not the endpoint being called.
    EXPECT_EQ(user.boxes[0].text, FormatResString(c.message, {"Q1"}));
    EXPECT_TRUE(doc.sent.empty());
  }
  // A multicast master whose session ended is free.
  ASSERT_TRUE(IsdnServer().Load(server, "9001"));
  docfixture::SetNodeWord(server, "Q1", kLoggedOn | TEL_MULTICAST_MASTER | TEL_MULTICAST_END);
  D dialog(doc, Select({"Q1", "K1"}));
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(IsdnCallDialog, SendsTheCallAsANodeCommandToTheInitiator) {
  D dialog(doc, Select({"Q1", "K1"}));
  Type(Control<QLineEdit>(dialog, D::IDC_CALL_NAME), "Weekly");
  Number(dialog, 1)->setText("9,123");  // a comma is a dialling pause
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const CNodeCommandMessage sent = Sent();
  EXPECT_EQ(sent.commandType, NODE_COMMAND_ISDN_CALL);
  EXPECT_EQ(sent.sessionCode, 4711);
  // The command is addressed to the calling endpoint; the called one appears in it just through
  // its numbers.
  EXPECT_EQ(sent.targetUniqueId, UniqueIdOf("Q1"));
  EXPECT_EQ(sent.callName, "Weekly");
  // The field holds kbps and the command bps, at 1000 to one: 384 becomes 384000.
  EXPECT_EQ(sent.bandwidthBps, 384000);
  EXPECT_EQ(sent.callType, kISDNCallSingle);
  EXPECT_FALSE(sent.restricted);
  // Numbers keep their box positions, blanks included, and 203 and 206 go along although their
  // boxes are disabled.
  EXPECT_EQ(sent.numbers, (std::array<std::string, 6>{"201", "9,123", "203", "", "", "206"}));
  EXPECT_TRUE(user.boxes.empty());
  EXPECT_FALSE(dialog.ShowsCallStatus());
}

TEST_F(IsdnCallDialog, BondingHidesTheUnusedBoxesThroughTheLayoutAndSendsTheBandwidth) {
  D dialog(doc, Select({"K1", "Q1"}));
  dialog.show();
  const int height = dialog.height();
  auto* bonding = Control<QCheckBox>(dialog, D::IDC_BONDING);
  bonding->setChecked(true);
  // Starts at 1 because box 1 stays in use for a bonded call. The labels below start at 0, since
  // the label of box 1 is hidden too.
  for (int box = 1; box < D::kNumberBoxes; ++box)
    EXPECT_TRUE(Control(dialog, D::IDC_NUMBER1 + box)->isHidden()) << box;
  for (int label = 0; label < D::kNumberBoxes; ++label)
    EXPECT_TRUE(Control(dialog, D::IDC_LABEL1 + label)->isHidden()) << label;
  EXPECT_TRUE(Control(dialog, D::IDC_LOOPBACK)->isHidden());
  EXPECT_FALSE(Control(dialog, D::IDC_NUMBER1)->isHidden());
  for (int id : {D::IDC_BANDWIDTH_LABEL, D::IDC_BANDWIDTH, D::IDC_BANDWIDTH_SPIN})
    EXPECT_FALSE(Control(dialog, id)->isHidden()) << id;
  EXPECT_LT(dialog.height(), height);
  // Saving a picture does not create missing folders, so the path has to exist first.
  QDir().mkpath(SCREENSHOT_DIR);
  EXPECT_TRUE(dialog.grab().save(QString(SCREENSHOT_DIR) + "/isdn_call_dialog_bonded.png"));

  // Only box 1 counts for the OK button now.
  Number(dialog, 0)->clear();
  // Boxes 2, 4, 5 and 6 still hold the Quill's numbers here, yet OK goes off: hidden numbers do
  // not count.
  EXPECT_FALSE(Control(dialog, IDOK)->isEnabled());
  Number(dialog, 0)->setText("5551");
  EXPECT_TRUE(Control(dialog, IDOK)->isEnabled());
  Control<QLineEdit>(dialog, D::IDC_BANDWIDTH)->setText("256");
  dialog.accept();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  const CNodeCommandMessage sent = Sent();
  EXPECT_EQ(sent.targetUniqueId, UniqueIdOf("K1"));
  EXPECT_EQ(sent.callType, kISDNCallBonded);
  EXPECT_EQ(sent.bandwidthBps, 256000);
  // Boxes 2 to 6 go as they stand.
  EXPECT_EQ(sent.numbers, (std::array<std::string, 6>{"5551", "102", "", "104", "105", "106"}));

  // Unbonding brings the boxes back and the dialog to its height.
  D again(doc, Select({"K1", "Q1"}));
  again.show();
  const int before = again.height();
  Control<QCheckBox>(again, D::IDC_BONDING)->setChecked(true);
  Control<QCheckBox>(again, D::IDC_BONDING)->setChecked(false);
  for (int box = 0; box < D::kNumberBoxes; ++box)
    EXPECT_FALSE(Control(again, D::IDC_NUMBER1 + box)->isHidden()) << box;
  EXPECT_TRUE(Control(again, D::IDC_BANDWIDTH)->isHidden());
  EXPECT_EQ(again.height(), before);
}

TEST_F(IsdnCallDialog, RestrictedLinesConvertTheBandwidthBothWaysAndStepBy56) {
  D dialog(doc, Select({"Q1"}));
  auto* restricted = Control<QCheckBox>(dialog, D::IDC_RESTRICTED);
  auto* edit = Control<QLineEdit>(dialog, D::IDC_BANDWIDTH);
  auto* spin = Control<QSpinBox>(dialog, D::IDC_BANDWIDTH_SPIN);
  // The conversion keeps the number of steps and changes their size: 384 is 6 x 64 and becomes 6 x
  // 56 = 336, while 192 is 3 x 64 and becomes 3 x 56 = 168. Because of that, clearing the box
  // gives back the exact value.
  const struct {
    const char* from;
    const char* restrictedValue;
  } cases[] = {{"384", "336"}, {"256", "224"}, {"128", "112"}, {"192", "168"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    edit->setText(c.from);
    restricted->setChecked(true);
    EXPECT_EQ(edit->text(), c.restrictedValue);
    // The range is two to six steps in both modes: 112 to 336 by 56, and 128 to 384 by 64.
    EXPECT_EQ(spin->minimum(), 112);
    EXPECT_EQ(spin->maximum(), 336);
    EXPECT_EQ(spin->singleStep(), 56);
    restricted->setChecked(false);
    EXPECT_EQ(edit->text(), c.from);
    EXPECT_EQ(spin->minimum(), 128);
    EXPECT_EQ(spin->maximum(), 384);
    EXPECT_EQ(spin->singleStep(), 64);
  }
  // The arrows step from what is shown.
  restricted->setChecked(true);
  // Checking the box has just turned the 192 of the last case into 168. A step from that would
  // give 224, so the 280 below shows that the spin box starts from the edited text.
  edit->setText("224");
  spin->stepUp();
  EXPECT_EQ(edit->text(), "280");
  // A single endpoint opens with blank boxes, and accept() refuses a call without a number.
  Number(dialog, 0)->setText("1");
  dialog.accept();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(Sent().restricted);
  EXPECT_EQ(Sent().bandwidthBps, 280000);
}

TEST_F(IsdnCallDialog, NoNodeRowCancelsAndASendFailureKeepsTheDialogOpen) {
  {
    // The failed send must leave the dialog usable: the same dialog is accepted again below, once
    // sending works.
    doc.sendResult = false;
    D dialog(doc, Select({"Q1"}));
    Number(dialog, 0)->setText("1");
    dialog.show();
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_EQ(user.boxes[0].text, LoadResString(1580));
    doc.sendResult = true;
    user.boxes.clear();
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(user.boxes.empty());
  }
  // Both attempts were recorded, the failed one included, so the list is emptied before the last
  // check expects nothing sent.
  doc.sent.clear();
  // A logged-on node whose row went from the server's tables.
  docfixture::SetNodeWord(server, "Gone", kLoggedOn);
  CNodeSelection gone;
  // The type is given by hand because there is no row for Select to look it up from. The node word
  // set above gets the node past the logged-on check, so the missing row is what stops the call.
  gone.Add(ITEM_QUILL, "Gone", &server);
  D dialog(doc, gone);
  Number(dialog, 0)->setText("1");
  user.boxes.clear();
  dialog.show();
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // This is the check that tells a cancel from a refusal, because a dialog still open also reports
  // Rejected as its result.
  EXPECT_FALSE(dialog.isVisible());
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, LoadResString(1580));
  EXPECT_TRUE(doc.sent.empty());
}

TEST_F(IsdnCallDialog, TheShowChoiceIsKeptAndTheNumbersGoIntoTheirHistories) {
  // The settings and the history are in place before the dialog is built, since it takes its Show
  // choice from the stored value when it opens.
  MemorySettings settings;
  settings.values["ISDN RCI Setting\\Show NS"] = 1;
  RecordingHistory histories;
  D dialog(doc, Select({"Q1", "K1"}));
  std::vector<std::string> sentTables;
  // Collects the table ids of all rows the dialog sends for the tab and reports success, so these
  // rows stay apart from the node command in doc.sent.
  dialog.SetSender([&sentTables](CKernelData&, CDatabaseMsg& rows, int16_t) {
    for (int t = 0; t < rows.GetTableCount(); ++t)
      sentTables.push_back(std::to_string(rows.GetTable(t)->GetTableId()));
    return true;
  });
  EXPECT_TRUE(Control<QRadioButton>(dialog, D::IDC_SHOW)->isChecked());
  Control<QComboBox>(dialog, D::IDC_TAB)->setEditText("Watch");
  dialog.accept();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.ShowsCallStatus());
  EXPECT_EQ(dialog.TabName(), "Watch");
  // The tab exists: only the two nodes are added to it.
  EXPECT_EQ(sentTables, std::vector<std::string>{"35"});
  const std::map<std::string, std::vector<std::string>> expected = {
      {"Initiate ISDN Call1", {"201"}},
      {"Initiate ISDN Call2", {"202"}},
      {"Initiate ISDN Call3", {"203"}},
      {"Initiate ISDN Call6", {"206"}}};
  // Filled boxes go into the section with their own number, so the blank boxes 4 and 5 leave no
  // entry, while 3 and 6 are kept although disabled. Both history checks stand before the second
  // dialog, which would add to them.
  EXPECT_EQ(histories.added, expected);
  EXPECT_EQ(histories.attached, 6);

  D quiet(doc, Select({"Q1", "K1"}));
  Control<QRadioButton>(quiet, D::IDC_DONT_SHOW)->setChecked(true);
  quiet.accept();
  ASSERT_EQ(quiet.result(), QDialog::Accepted);
  EXPECT_FALSE(quiet.ShowsCallStatus());
  // The stored value started at 1, so the 0 shows that accepting writes the new choice back.
  EXPECT_EQ(settings.values["ISDN RCI Setting\\Show NS"], 0);
}

// Pictures for a person to look at: build/screenshots/isdn_call_dialog.png (the bonded one is
// written by the bonding test).
TEST_F(IsdnCallDialog, SavesAScreenshot) {
  D dialog(doc, Select({"Q1", "K1"}));
  dialog.show();
  QDir().mkpath(SCREENSHOT_DIR);
  // Checks just that the picture could be written; its content is not compared with anything.
  EXPECT_TRUE(dialog.grab().save(QString(SCREENSHOT_DIR) + "/isdn_call_dialog.png"));
}

}  // namespace
