// The point-to-point call dialog on the offscreen platform, driven by control id over a loaded
// server: its checks in their order with their messages, the questions before a call, the
// message it sends, a failed send that keeps it open, the watch tab and its stored settings.
#include "CDialogBuilder.h"
#include "CInitiateP2PCallDlg.h"
#include "CKernelData.h"
#include "CNodeSelection.h"
#include "ConsoleStrings.h"
#include "DocumentFixture.h"
#include "FakeUserInteraction.h"
#include "IComboHistory.h"
#include "MemoryPageSettings.h"
#include "NodeItemTypes.h"
#include "PageSettings.h"
#include "ServerTables.h"

#include "link/MsgHeader.h"
#include "messages/CRemoteCallInitiation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

using docfixture::CServerFixture;

using MemorySettings = MemoryPageSettings;

// Takes the place of the real combo history. Attach notes the section and limit as one string,
// such as "Initiate P2P Call Part1:5", and puts one known number into the list, so a test can tell
// that the dialog filled its combo through this interface.
struct RecordingHistory : IComboHistory {
  void Attach(QComboBox* combo, const std::string& section, int maxCount) override {
    attached.push_back(section + ":" + std::to_string(maxCount));
    combo->addItem("5550199");
  }
  void AddToHistory(QComboBox*, const std::string& text) override { added.push_back(text); }
  std::vector<std::string> attached, added;
};

const char* kDialable =
    "Please type a dialable address in this field.\nA dialable address can be:\n* A known node "
    "address in this Zone.\n* An external ISDN number; e.g. 9+ISDN1,ISDN2,ISDN3.\n* An "
    "Inter-Zone number; e.g. Zone Number+Dial String.\n* A network address of a Non-Registered "
    "Device.";

// One loaded server serves the whole test, while settings, history, clock and callstatus state
// live outside the fixture and must be put back. The callbacks set in Open capture the fixture, so
// a dialog must not outlive the test body that opened it.
class P2PCallDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    callstatus::ForgetWritten();
    // The default call name is checked against callstatus::TabNameNow(), so the time stands still;
    // a running clock could give the dialog and the check two different names.
    callstatus::SetClock([] { return std::time_t(1800000000); });
    // Settings and history are installed before any dialog is opened, because the dialog attaches
    // its combos and reads its stored choices while opening. The earlier pointers are kept for
    // TearDown.
    previousSettings = SetPageSettings(&settings);
    previousHistory = IComboHistory::Install(&history);
    CServerFixture f;
    f.Admin("9001", 3).Node({.number = "9001", .description = "Admin", .mask = 0x1});
    f.Node({.number = "2000", .description = "Desk A"});
    f.Node({.number = "2001", .description = "Desk B"});
    // Follows on to 2001.
    f.Node({.number = "2002", .description = "Desk C", .followOn = "2001", .fon = true});
    // The external line: "9" and a number after it.
    f.Node({.number = "9", .description = "ISDN", .mask = 0x10000000});
    // Another administrator's tab: the administrator has none yet.
    f.AnyRow<CDistributionTabsData>({{"ParentNumber", "9002"}, {"Name", "Theirs"}},
                                    {{"TabIndex", 0}});
    f.AnyRow<CDistributionGroupsData>({{"ParentNumber", "9002"}, {"MemberNumber", "2000"}},
                                      {{"TabIndex", 0}});
    // A failure here skips the test body, but TearDown still runs; the pointers it restores have
    // been saved by this point.
    ASSERT_TRUE(f.Load(server, "9001"));
    // This code has to turn up again in the header and in the body of the message sent.
    server.SetSessionCode(4711);
  }
  // The installed objects are members and die with the fixture, so the earlier ones go back first;
  // otherwise the next user would reach destroyed objects.
  void TearDown() override {
    SetPageSettings(previousSettings);
    IComboHistory::Install(previousHistory);
    callstatus::SetClock(nullptr);
    callstatus::ForgetWritten();
  }

  // Order counts: the first number becomes party 1 and the initiating entity, the second becomes
  // party 2. With a single number party 2 stays empty.
  CNodeSelection Select(std::initializer_list<const char*> numbers) {
    CNodeSelection s;
    for (const char* n : numbers) s.Add(ITEM_DESKTOP, n, &server);
    return s;
  }

  // A dialog over the selection whose sends and rows are recorded.
  std::unique_ptr<CInitiateP2PCallDlg> Open(const CNodeSelection& selection) {
    auto dlg = std::make_unique<CInitiateP2PCallDlg>(selection);
    // The callback gets no size, so the length is read from the message itself, and the bytes are
    // copied for reading after the click. sendResult is read at each send, not when the dialog
    // opens, so a test can change the outcome in between.
    dlg->SetMessageSender([this](CKernelData&, uint8_t* message) {
      sent.emplace_back(message, message + ReadWire<int32_t>(message + kMsgLengthOffset));
      return sendResult;
    });
    // Writes each row of the first table as "table id:text": a row of table 36 gives its name, as
    // in "36:Weekly", and a row of another table its member number, as in "35:2000". The cursor
    // has to move before GetText, which reads the current row.
    dlg->SetSender([this](CKernelData&, CDatabaseMsg& rows, int16_t) {
      CBaseData* t = rows.GetTable(0);
      for (int i = 0; i < t->GetRecordCount(); ++i) {
        t->SetCursor(i);
        rowsSent.push_back(std::to_string(t->GetTableId()) + ":" +
                           t->GetText(t->GetTableId() == 36 ? "Name" : "MemberNumber"));
      }
      return true;
    });
    // Shown without a modal loop, so the test goes on at once and can check visibility and focus
    // after a click.
    dlg->show();
    return dlg;
  }
  // Looks for a combo first and falls back to a line edit, so one table of ids can fill both
  // kinds. Setting text this way is not typing: QLineEdit emits no textEdited for it, so tests
  // that depend on typing send key clicks instead.
  static void Set(CInitiateP2PCallDlg& dlg, int id, const std::string& text) {
    if (auto* combo = FindControl<QComboBox>(&dlg, id))
      combo->setEditText(QString::fromStdString(text));
    else
      FindControl<QLineEdit>(&dlg, id)->setText(QString::fromStdString(text));
  }
  // click() runs the connected slots before it returns, so boxes, sent messages and the dialog's
  // result can be read on the next line.
  static void Ok(CInitiateP2PCallDlg& dlg) { FindControl<QPushButton>(&dlg, IDOK)->click(); }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const auto& b : user.boxes) out.push_back(b.text);
    return out;
  }
  // Parses the latest message into the caller's request, which also keeps the session and
  // encryption for further checks. Fatal assertions need a void function, so an empty list is
  // reported and then left by the early return, before back() would be undefined.
  RemoteCallDescription SentCall(CRemoteCallInitiation& request) {
    RemoteCallDescription call;
    EXPECT_FALSE(sent.empty());
    if (sent.empty()) return call;
    EXPECT_TRUE(request.ParseMessage(sent.back().data(), sent.back().size()));
    EXPECT_EQ(request.GetCallCount(), 1);
    request.GetCall(0, call);
    return call;
  }

  zlmtest::FakeUserInteraction user;
  MemorySettings settings;
  RecordingHistory history;
  IPageSettings* previousSettings = nullptr;
  IComboHistory* previousHistory = nullptr;
  CKernelData server;
  std::vector<std::vector<uint8_t>> sent;
  std::vector<std::string> rowsSent;
  // Results of 100 and 200 count as sent in these tests, -1 as a failure.
  int sendResult = 100;
};

TEST_F(P2PCallDialog, OpensOverTheSelectionWithItsControls) {
  auto dlg = Open(Select({"2000", "2001"}));
  EXPECT_EQ(dlg->windowTitle(), "Initiate Point to Point Call");
  EXPECT_EQ(dlg->property("helpId").toUInt(), 104u);
  EXPECT_EQ(FindControl<QLineEdit>(dlg.get(), IDC_P2P_CALL_NAME)->text().toStdString(),
            callstatus::TabNameNow());
  EXPECT_EQ(FindControl<QLineEdit>(dlg.get(), IDC_P2P_CALL_NAME)->maxLength(), 64);
  for (int id : {IDC_P2P_PARTY1, IDC_P2P_PARTY2, IDC_P2P_INITIATOR})
    EXPECT_EQ(FindControl<QComboBox>(dlg.get(), id)->lineEdit()->maxLength(), 32) << id;
  EXPECT_EQ(FindControl<QComboBox>(dlg.get(), IDC_P2P_PARTY1)->currentText(), "2000");
  EXPECT_EQ(FindControl<QComboBox>(dlg.get(), IDC_P2P_PARTY2)->currentText(), "2001");
  EXPECT_EQ(FindControl<QComboBox>(dlg.get(), IDC_P2P_INITIATOR)->currentText(), "2000");
  EXPECT_EQ(history.attached,
            (std::vector<std::string>{"Initiate P2P Call Part1:5", "Initiate P2P Call Part2:5"}));
  EXPECT_EQ(FindControl<QComboBox>(dlg.get(), IDC_P2P_PARTY1)->itemText(0), "5550199");
  EXPECT_EQ(FindControl<QLineEdit>(dlg.get(), IDC_P2P_BANDWIDTH)->text(), "384");
  QSpinBox* spin = FindControl<QSpinBox>(dlg.get(), IDC_P2P_SPIN);
  EXPECT_EQ(spin->minimum(), 64);
  EXPECT_EQ(spin->maximum(), 4096);
  // One step is 64, so 384 becomes 448.
  spin->stepUp();
  EXPECT_EQ(FindControl<QLineEdit>(dlg.get(), IDC_P2P_BANDWIDTH)->text(), "448");
  EXPECT_FALSE(FindControl<QCheckBox>(dlg.get(), IDC_P2P_ENCRYPTED)->isChecked());
  EXPECT_TRUE(FindControl<QRadioButton>(dlg.get(), IDC_NSV_DONT_SHOW)->isChecked());
  // The tab follows the call name; the initiating entity offers the parties as typed.
  QLineEdit* name = FindControl<QLineEdit>(dlg.get(), IDC_P2P_CALL_NAME);
  // Selecting everything first makes the typed text replace the default name instead of adding to
  // it.
  name->selectAll();
  QTest::keyClicks(name, "Board");
  EXPECT_EQ(FindControl<QComboBox>(dlg.get(), IDC_NSV_TAB)->currentText(), "Board");
  Set(*dlg, IDC_P2P_PARTY2, "10.0.0.7");
  QComboBox* initiator = FindControl<QComboBox>(dlg.get(), IDC_P2P_INITIATOR);
  // The new party 2 replaces 2001 in the list instead of joining it, so the count stays at two,
  // and the entity already chosen is kept.
  ASSERT_EQ(initiator->count(), 2);
  EXPECT_EQ(initiator->itemText(1), "10.0.0.7");
  EXPECT_EQ(initiator->currentText(), "2000");

  // Saving an image does not create missing folders, so the path is made first.
  QDir().mkpath(SCREENSHOT_DIR);
  EXPECT_TRUE(dlg->grab().save(QString(SCREENSHOT_DIR) + "/p2p_call_dialog.png"));
}

TEST_F(P2PCallDialog, ChecksInTheirOrderEachKeepingTheDialogOpen) {
  // Each case changes one field of a dialog that would otherwise be accepted, so the box shown
  // belongs to that field's check. The bandwidths part the two rules: 100 is in range but no
  // multiple of 64, while 4160 is 65 times 64 and fails only the upper limit.
  const struct {
    const char* name;
    std::map<int, std::string> fields;
    bool show;
    std::vector<int> answers;
    std::vector<std::string> boxes;
    int focus;  // the control a refusal focuses; 0: accepted
  } cases[] = {
      {"empty call name",
       {{IDC_P2P_CALL_NAME, ""}},
       false,
       {},
       {"Please type a value in the the Call Name Field."},
       IDC_P2P_CALL_NAME},
      {"empty party 1",
       {{IDC_P2P_PARTY1, ""}},
       false,
       {},
       {"Please type a value in the Party field."},
       IDC_P2P_PARTY1},
      {"party 2 names nothing", {{IDC_P2P_PARTY2, "abc"}}, false, {}, {kDialable}, IDC_P2P_PARTY2},
      {"party 2 an address of no node", {{IDC_P2P_PARTY2, "10.0.0.7"}}, false, {}, {}, 0},
      {"party 2 an external number", {{IDC_P2P_PARTY2, "9+5550100"}}, false, {}, {}, 0},
      {"empty initiating entity",
       {{IDC_P2P_INITIATOR, ""}},
       false,
       {},
       {"Please type a value in the Initiating Entity Field."},
       IDC_P2P_INITIATOR},
      {"bandwidth off the steps",
       {{IDC_P2P_BANDWIDTH, "100"}},
       false,
       {},
       {"Please type a value in 64 unit steps."},
       IDC_P2P_BANDWIDTH},
      {"bandwidth too high",
       {{IDC_P2P_BANDWIDTH, "4160"}},
       false,
       {},
       {"Please enter an integer between 64 and 4096."},
       IDC_P2P_BANDWIDTH},
      {"bandwidth 128", {{IDC_P2P_BANDWIDTH, "128"}}, false, {}, {}, 0},
      {"no tab name while shown",
       {{IDC_NSV_TAB, ""}},
       true,
       {},
       {"Please type a value in the Tab Name field."},
       IDC_NSV_TAB},
      {"a call name of 65 bytes",
       {{IDC_P2P_CALL_NAME, std::string(32, 'a') + "\xC3\xA9" + std::string(31, 'b')}},
       false,
       {},
       {"Please enter no more than 64 characters."},
       IDC_P2P_CALL_NAME},
      {"redirected party refused",
       {{IDC_P2P_PARTY1, "2002"}},
       false,
       {IDNO},
       {"You are trying to call party 2002.\nHowever, because of current node state and call "
        "forwarding options, the call will be redirected to node Desk B - 2001.\nWould you "
        "like to initiate the call?"},
       IDC_P2P_PARTY1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    user.boxes.clear();
    sent.clear();
    // A fresh dialog for each case, but the settings carry over: once the case with bandwidth 128
    // is accepted, later dialogs open with 128, which is valid too and so does not disturb them.
    auto dlg = Open(Select({"2000", "2001"}));
    // The long call name is 32 + 1 + 31 = 64 characters, which the field's own limit lets through,
    // but its accented letter takes two bytes in UTF-8. That makes 65 bytes, and the dialog's
    // check refuses it.
    for (const auto& [id, text] : c.fields) Set(*dlg, id, text);
    if (c.show) FindControl<QRadioButton>(dlg.get(), IDC_NSV_SHOW)->setChecked(true);
    user.ScriptAnswers(std::initializer_list<int>());
    for (int answer : c.answers) user.ScriptAnswers({answer});
    Ok(*dlg);
    EXPECT_EQ(Texts(), c.boxes);
    if (c.focus == 0) {
      EXPECT_EQ(sent.size(), 1u);
      EXPECT_EQ(dlg->result(), QDialog::Accepted);
    } else {
      EXPECT_TRUE(sent.empty());
      EXPECT_TRUE(dlg->isVisible());
      QWidget* control = FindControl(dlg.get(), c.focus);
      // focusWidget() gives the control chosen within the dialog even when the window is not
      // active. The focus may rest on the control itself or on a child, such as the edit field of
      // a combo.
      QWidget* focus = dlg->focusWidget();
      EXPECT_TRUE(focus == control || (focus && control->isAncestorOf(focus)))
          << (focus ? focus->objectName().toStdString() : "no focus");
    }
  }
}

TEST_F(P2PCallDialog, TheMessageSentForTheCall) {
  auto dlg = Open(Select({"2000", "2001"}));
  Set(*dlg, IDC_P2P_CALL_NAME, "Weekly");
  Set(*dlg, IDC_P2P_BANDWIDTH, "128");
  Set(*dlg, IDC_P2P_INITIATOR, "2001");
  FindControl<QCheckBox>(dlg.get(), IDC_P2P_ENCRYPTED)->setChecked(true);
  Ok(*dlg);
  EXPECT_TRUE(user.boxes.empty());
  ASSERT_EQ(sent.size(), 1u);
  // The first byte carries the message number.
  EXPECT_EQ(sent[0][0], 64);
  CRemoteCallInitiation request;
  const RemoteCallDescription call = SentCall(request);
  EXPECT_EQ(request.SessionId, 4711);
  EXPECT_EQ(ReadWire<int32_t>(sent[0].data() + offsetof(MSG_HEADER, lRemoteUniqueID)), 4711);
  EXPECT_EQ(call.callName, "Weekly");
  EXPECT_EQ(call.conferenceDescription, "Weekly");
  EXPECT_EQ(call.nodeA, "2000");
  EXPECT_EQ(call.nodeB, "2001");
  EXPECT_EQ(call.initiator, "2001");
  // The field takes 128 and the message carries 128000; the setting stored below is again 128.
  EXPECT_EQ(call.bandwidth, 128000);
  EXPECT_TRUE(call.ignoreBandwidthLimits);
  EXPECT_TRUE(request.GetEncryption());
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_EQ(dlg->WatchTab(), "");
  EXPECT_TRUE(rowsSent.empty());
  // Only the two parties enter the history, party 1 first; the initiating entity adds no entry of
  // its own.
  EXPECT_EQ(history.added, (std::vector<std::string>{"2000", "2001"}));
  // The choices are kept for the next dialog.
  EXPECT_EQ(settings.values["P2P Call Setting\\Bandwidth"], 128);
  EXPECT_EQ(settings.values["P2P Call Setting\\Encryption"], 1);
  EXPECT_EQ(settings.values["P2P Call Setting\\Show NS"], 0);
  // Opened over one node, so the empty party 2 shows that the parties come from the selection and
  // not from the last call.
  auto next = Open(Select({"2000"}));
  EXPECT_EQ(FindControl<QLineEdit>(next.get(), IDC_P2P_BANDWIDTH)->text(), "128");
  EXPECT_TRUE(FindControl<QCheckBox>(next.get(), IDC_P2P_ENCRYPTED)->isChecked());
  EXPECT_EQ(FindControl<QComboBox>(next.get(), IDC_P2P_PARTY2)->currentText(), "");
}

TEST_F(P2PCallDialog, SamePartiesAreAskedAbout) {
  // Parties are compared by the node they reach, not just by text: 20001 is taken as node 2000,
  // and 2002 follows on to 2001, so the redirect question comes first and the same-party question
  // second. Numbers that reach no node, or go out over 9, are not asked about when their texts
  // differ.
  const struct {
    const char* name;
    const char* party1;
    const char* party2;
    std::vector<int> answers;
    size_t boxes;  // the questions asked
    bool sent;
  } cases[] = {
      {"the same text, no", "2000", "2000", {IDNO}, 1, false},
      {"the same text, yes", "2000", "2000", {IDYES}, 1, true},
      {"two texts of the same node", "2000", "20001", {IDNO}, 1, false},
      {"one redirected to the other", "2002", "2001", {IDYES, IDNO}, 2, false},
      {"two addresses of no node", "10.0.0.7", "10.0.0.8", {}, 0, true},
      {"two external numbers", "9+5550100", "9+5550101", {}, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    user.boxes.clear();
    sent.clear();
    auto dlg = Open(Select({"2000"}));
    Set(*dlg, IDC_P2P_PARTY1, c.party1);
    Set(*dlg, IDC_P2P_PARTY2, c.party2);
    // An initializer list cannot be built from a vector, so the answers go in one at a time, in
    // the order the questions will come.
    for (int answer : c.answers) user.ScriptAnswers({answer});
    Ok(*dlg);
    // Fatal, because back() below needs the box to be there; a wrong count therefore ends the
    // remaining cases as well.
    ASSERT_EQ(user.boxes.size(), c.boxes);
    if (c.boxes > 0)
      EXPECT_EQ(user.boxes.back().text,
                "You have chosen to initiate a call between same parties.\nAre you sure you "
                "want to initiate this call?");
    EXPECT_EQ(sent.size(), c.sent ? 1u : 0u);
    EXPECT_EQ(dlg->isVisible(), !c.sent);
  }
}

TEST_F(P2PCallDialog, WatchingPutsTheWatchablePartiesIntoTheTab) {
  // The expected rows list the tab first and then its members. A party that cannot be monitored is
  // left out after a yes; after a no neither rows nor message go out.
  const struct {
    const char* name;
    const char* party2;
    int answer;
    const char* question;  // "" none
    std::vector<std::string> rows;
    bool sent;
  } cases[] = {
      {"both nodes", "2001", 0, "", {"36:Weekly", "35:2000", "35:2001"}, true},
      {"party 2 outside, yes",
       "9+5550100",
       IDYES,
       "The Call Status of Party 9+5550100 cannot be monitored. Would you like to initiate the "
       "call?",
       {"36:Weekly", "35:2000"},
       true},
      {"party 2 outside, no",
       "9+5550100",
       IDNO,
       "The Call Status of Party 9+5550100 cannot be monitored. Would you like to initiate the "
       "call?",
       {},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share the tab name Weekly, and each accepted one expects its tab row to be
    // written, so what callstatus remembers from the case before is dropped.
    callstatus::ForgetWritten();
    user.boxes.clear();
    sent.clear();
    rowsSent.clear();
    auto dlg = Open(Select({"2000"}));
    Set(*dlg, IDC_P2P_CALL_NAME, "Weekly");
    Set(*dlg, IDC_P2P_PARTY2, c.party2);
    // Typing the call name names the tab after it.
    QLineEdit* name = FindControl<QLineEdit>(dlg.get(), IDC_P2P_CALL_NAME);
    name->selectAll();
    QTest::keyClicks(name, "Weekly");
    FindControl<QRadioButton>(dlg.get(), IDC_NSV_SHOW)->setChecked(true);
    // An answer of 0 means that no question is expected, so none is scripted.
    if (c.answer) user.ScriptAnswers({c.answer});
    Ok(*dlg);
    EXPECT_EQ(Texts(),
              *c.question ? std::vector<std::string>{c.question} : std::vector<std::string>{});
    EXPECT_EQ(sent.size(), c.sent ? 1u : 0u);
    EXPECT_EQ(rowsSent, c.rows);
    // Checked only after a call, since the settings are not cleared between cases and a refused
    // one would still show the value stored earlier.
    if (c.sent) {
      EXPECT_EQ(dlg->WatchTab(), "Weekly");
      EXPECT_EQ(settings.values["P2P Call Setting\\Show NS"], 1);
    }
  }
  // Neither party watchable: both are named, and the call is not watched.
  user.boxes.clear();
  rowsSent.clear();
  auto dlg = Open(Select({"2000"}));
  Set(*dlg, IDC_P2P_PARTY1, "10.0.0.7");
  Set(*dlg, IDC_P2P_PARTY2, "9+5550100");
  FindControl<QRadioButton>(dlg.get(), IDC_NSV_SHOW)->setChecked(true);
  user.ScriptAnswers({IDYES});
  Ok(*dlg);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"The Call Status of Party 10.0.0.7 and Party "
                                               "9+5550100 cannot be monitored. Would you like "
                                               "to initiate the call?"}));
  EXPECT_TRUE(rowsSent.empty());
  EXPECT_EQ(dlg->WatchTab(), "");
  // The cases above left 1 here, so the 0 shows that this call stored it anew, although the option
  // to show was chosen.
  EXPECT_EQ(settings.values["P2P Call Setting\\Show NS"], 0);
}

TEST_F(P2PCallDialog, AFailedSendKeepsTheDialogOpenForAnotherTry) {
  auto dlg = Open(Select({"2000", "2001"}));
  // Set after opening, which works because the callback reads the member at the moment of sending.
  sendResult = -1;
  Ok(*dlg);
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Failed to send remote call initiation message to server.\nPlease check "
                         "your network connection to the server."}));
  EXPECT_TRUE(dlg->isVisible());
  // Neither history nor settings change until a send succeeds, so a failed try leaves no trace in
  // the next dialog.
  EXPECT_TRUE(history.added.empty());
  EXPECT_TRUE(settings.values.empty());
  sendResult = 200;
  Ok(*dlg);
  // Both tries count, as the callback records the message before it returns the result.
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  // Without a connection the send fails the same way.
  CInitiateP2PCallDlg plain(Select({"2000", "2001"}));
  // No recording sender is set on this dialog, so it takes its own way to a server that was loaded
  // without a connection.
  plain.show();
  // The box from the first failure is still recorded and would be counted along.
  user.boxes.clear();
  Ok(plain);
  EXPECT_EQ(user.boxes.size(), 1u);
  EXPECT_TRUE(plain.isVisible());
}

}  // namespace
