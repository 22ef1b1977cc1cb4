// The call dialogs' "Call Status Display in Node Status View" group on the offscreen platform:
// its controls by id, the administrator's tabs in the combo, the tab name's checks, the
// stored show flag and the rows AddCallStatusTab writes.
#include "CDialogBuilder.h"
#include "CExchangeDialog.h"
#include "CP2PCall2NSV.h"
#include "ConsoleStrings.h"
#include "DocumentFixture.h"
#include "FakeUserInteraction.h"
#include "MemoryPageSettings.h"
#include "PageSettings.h"
#include "ServerTables.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <map>

namespace {

using docfixture::CServerFixture;

using MemorySettings = MemoryPageSettings;

// A dialog made of the group and OK, as a call dialog holds it.
class GroupDialog : public CExchangeDialog, public CP2PCall2NSV {
 public:
  // The stored show flag is loaded before Build, so it is known when the controls are first
  // filled; tests read the buttons right after construction. Virtual calls made from this body
  // reach the overrides below, but would not reach those of a class derived from this one.
  GroupDialog(CKernelData* server, bool sorted) : CP2PCall2NSV(server), m_sorted(sorted) {
    // Built once and shared by all dialogs, as nothing in it depends on the server or the sort
    // order. The template keeps a bare pointer into this vector, so the vector must live as long
    // and never be changed afterwards.
    static const std::vector<DlgItem> items = [] {
      std::vector<DlgItem> all = CP2PCall2NSV::GroupItems(4350);
      all.push_back({.id = 1, .kind = DlgKind::DefButton, .caption = "OK"});
      return all;
    }();
    static const DialogTemplate tpl = {.id = 1,
                                       .caption = "Group",
                                       .items = items.data(),
                                       .count = items.size(),
                                       .form = DlgForm::Layout};
    LoadSettings();
    Build(tpl);
  }
  // The trailing backslash is part of the prefix: joined with "Show NS" it gives the key the tests
  // set and read in the settings.
  std::string GetSettingsSection() const override { return "Test Call Setting\\"; }

 protected:
  // m_sorted comes from the initialiser list, so it already has its value even when this runs from
  // within Build, inside the constructor. The fixed call name is what the tests expect as the
  // first text of the combo.
  void OnInitDialog() override {
    InitCallStatus(this, "Call of Monday", m_sorted);
    CExchangeDialog::OnInitDialog();
  }
  void DoDataExchange(CDataExchange& dx) override { ExchangeCallStatus(dx); }

 private:
  bool m_sorted;
};

// Administrator 9001 has the tabs Alpha at index 2 and Zeta at index 0, with node 2000 in Alpha.
// The tab Theirs belongs to 9002 and must stay out of the combo.
class CallStatusGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    // This state lives outside the fixture, so it is cleared before and after each test to keep
    // one test's writes from changing what the next one sees.
    callstatus::ForgetWritten();
    // The settings object is a member of the fixture, so TearDown has to put the previous pointer
    // back; otherwise the global one would point to a destroyed object.
    previous = SetPageSettings(&settings);
    CServerFixture f;
    f.Admin("9001", 3).Node({.number = "9001", .mask = 0x1});
    f.AnyRow<CDistributionTabsData>({{"ParentNumber", "9001"}, {"Name", "Alpha"}},
                                    {{"TabIndex", 2}});
    f.AnyRow<CDistributionTabsData>({{"ParentNumber", "9002"}, {"Name", "Theirs"}},
                                    {{"TabIndex", 0}});
    f.AnyRow<CDistributionTabsData>({{"ParentNumber", "9001"}, {"Name", "Zeta"}},
                                    {{"TabIndex", 0}});
    // Puts node 2000 into tab 2, which is Alpha, so a later request to add it there has nothing to
    // write.
    f.AnyRow<CDistributionGroupsData>({{"ParentNumber", "9001"}, {"MemberNumber", "2000"}},
                                      {{"TabIndex", 2}});
    ASSERT_TRUE(f.Load(server, "9001"));
  }
  void TearDown() override {
    SetPageSettings(previous);
    callstatus::ForgetWritten();
  }

  // Lists the drop-down entries in their order; the text being edited is not among them.
  static std::vector<std::string> Items(QComboBox* combo) {
    std::vector<std::string> out;
    for (int i = 0; i < combo->count(); ++i) out.push_back(combo->itemText(i).toStdString());
    return out;
  }

  zlmtest::FakeUserInteraction user;
  MemorySettings settings;
  IPageSettings* previous = nullptr;
  CKernelData server;
};

// The flag is read in the constructor, so each of the four combinations of stored flag and sort
// order needs a new dialog.
TEST_F(CallStatusGroup, ControlsListTheAdministratorsTabsAndFollowTheStoredFlag) {
  for (const bool stored : {false, true}) {
    settings.values["Test Call Setting\\Show NS"] = stored ? 1 : 0;
    for (const bool sorted : {false, true}) {
      GroupDialog dlg(&server, sorted);
      EXPECT_EQ(FindControl(&dlg, 4350)->property("title").toString().toStdString() +
                    FindControl<QRadioButton>(&dlg, IDC_NSV_SHOW)->text().toStdString(),
                "Call Status Display in Node Status View&Show Call Status in tab:");
      EXPECT_EQ(FindControl<QRadioButton>(&dlg, IDC_NSV_SHOW)->isChecked(), stored);
      EXPECT_EQ(FindControl<QRadioButton>(&dlg, IDC_NSV_DONT_SHOW)->isChecked(), !stored);
      QComboBox* combo = FindControl<QComboBox>(&dlg, IDC_NSV_TAB);
      ASSERT_EQ(combo, dlg.TabCombo());
      // The last row first, or sorted; another administrator's tab is not offered.
      EXPECT_EQ(Items(combo), sorted ? (std::vector<std::string>{"Alpha", "Zeta"})
                                     : (std::vector<std::string>{"Zeta", "Alpha"}));
      EXPECT_EQ(combo->currentText(), "Call of Monday");
      EXPECT_EQ(combo->lineEdit()->maxLength(), 32);
      // The call name is followed up to what a tab name holds.
      dlg.SetTabNameText(std::string(40, 'n'));
      EXPECT_EQ(combo->currentText().toStdString(), std::string(32, 'n'));
    }
  }
}

// The name is checked only while the show button is chosen. UpdateData(true) returns false when a
// check fails, and each failure adds one box to the list, which is not cleared in between; hence
// the counts 1 and then 2.
TEST_F(CallStatusGroup, TheTabNameIsRequiredOnlyWhenShown) {
  GroupDialog dlg(&server, false);
  dlg.show();
  FindControl<QComboBox>(&dlg, IDC_NSV_TAB)->setEditText("");
  FindControl<QRadioButton>(&dlg, IDC_NSV_DONT_SHOW)->setChecked(true);
  EXPECT_TRUE(dlg.UpdateData(true));
  EXPECT_FALSE(dlg.IsShowChecked());
  EXPECT_TRUE(user.boxes.empty());

  FindControl<QRadioButton>(&dlg, IDC_NSV_SHOW)->setChecked(true);
  EXPECT_FALSE(dlg.UpdateData(true));
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, "Please type a value in the Tab Name field.");
  // A name of 32 characters but more bytes would be cut by the row: refused.
  std::string wide;
  // Each pass adds one character of two UTF-8 bytes. Sixteen passes and the final x make 17
  // characters but 33 bytes, so the combo's limit of 32 characters lets the text through and the
  // byte check has to refuse it.
  for (int i = 0; i < 16; ++i) wide += "\xC3\xA9";
  FindControl<QComboBox>(&dlg, IDC_NSV_TAB)->setEditText(QString::fromStdString(wide + "x"));
  EXPECT_FALSE(dlg.UpdateData(true));
  ASSERT_EQ(user.boxes.size(), 2u);
  EXPECT_EQ(user.boxes[1].text, "Please enter no more than 32 characters.");
  FindControl<QComboBox>(&dlg, IDC_NSV_TAB)->setEditText("Alpha");
  EXPECT_TRUE(dlg.UpdateData(true));
  EXPECT_TRUE(dlg.IsShowChecked());
  EXPECT_EQ(dlg.GetTabName(), "Alpha");

  dlg.SetShowFlag(true);
  dlg.SaveSettings();
  EXPECT_EQ(settings.values["Test Call Setting\\Show NS"], 1);
}

TEST_F(CallStatusGroup, AddCallStatusTabWritesTheTabAndItsNewMembers) {
  // One row as the sender saw it, taken out of the change set, which need not outlive the call.
  struct Sent {
    int16_t table;
    int16_t tab;
    std::string text;
  };
  std::vector<Sent> sent;
  bool ack = true;
  GroupDialog dlg(&server, false);
  // Takes the place of the server: flattens the rows of the first table into sent and answers with
  // ack. It captures both by reference, which works because they are declared before the dialog
  // and so outlive it.
  dlg.SetSender([&](CKernelData&, CDatabaseMsg& rows, int16_t action) {
    EXPECT_EQ(action, DB_ADDNEW);
    CBaseData* t = rows.GetTable(0);
    for (int i = 0; i < t->GetRecordCount(); ++i) {
      // GetText and GetShort read the row under the cursor, so it must be moved before each read.
      t->SetCursor(i);
      // Table 36 holds the tabs and gives their Name; the other table used here, 35, gives the
      // member's number. The tab starts at -1 so that a row without an index cannot pass for index
      // 0.
      Sent s{t->GetTableId(), -1, t->GetText(t->GetTableId() == 36 ? "Name" : "MemberNumber")};
      t->GetShort("TabIndex", s.tab);
      sent.push_back(s);
    }
    return ack;
  });
  // AddCallStatusTab works with the name that UpdateData has taken from the controls, so typing
  // alone would not be enough. A failed ASSERT_TRUE leaves only this lambda, and the test goes on.
  auto setName = [&](const char* name) {
    FindControl<QComboBox>(&dlg, IDC_NSV_TAB)->setEditText(name);
    FindControl<QRadioButton>(&dlg, IDC_NSV_SHOW)->setChecked(true);
    ASSERT_TRUE(dlg.UpdateData(true));
  };
  // An existing tab: 2000 is there already, the same node twice is one member.
  setName("Alpha");
  EXPECT_TRUE(dlg.AddCallStatusTab("2000", "2001"));
  EXPECT_TRUE(dlg.AddCallStatusTab("2002", "2002"));
  // One row from each call: the first drops 2000, the second merges its two equal numbers. Alpha
  // exists, so no row for table 36 is sent.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].table, 35);
  EXPECT_EQ(sent[0].tab, 2);
  EXPECT_EQ(sent[0].text, "2001");
  EXPECT_EQ(sent[1].text, "2002");
  // A new tab takes the next index; only node 1 when node 2 has none.
  sent.clear();
  // With 0 and 2 in use the new tab gets 3; the gap at 1 is not filled. The tab's row must go out
  // before the member row that refers to its index.
  setName("Watch");
  EXPECT_TRUE(dlg.AddCallStatusTab("2003", ""));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].table, 36);
  EXPECT_EQ(sent[0].tab, 3);
  EXPECT_EQ(sent[0].text, "Watch");
  EXPECT_EQ(sent[1].table, 35);
  EXPECT_EQ(sent[1].tab, 3);
  EXPECT_EQ(sent[1].text, "2003");
  // A tab the server refuses: false, no members sent; a refused member set still counts.
  sent.clear();
  // The refused tab row ends the first call after a single row. Alpha needs no tab row, so there
  // only the member row is refused, and that does not change the result.
  ack = false;
  setName("Refused");
  EXPECT_FALSE(dlg.AddCallStatusTab("2004", ""));
  EXPECT_EQ(sent.size(), 1u);
  setName("Alpha");
  EXPECT_TRUE(dlg.AddCallStatusTab("2005", ""));
}

}  // namespace
