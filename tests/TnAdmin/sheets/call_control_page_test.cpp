// The Call Control, Gateway Services and MCU Services pages on the offscreen platform, over
// a server loaded from the document's fixture. Checks and questions show their boxes through
// the user interaction, which the tests script.

#include "CCallRedirectionPage.h"
#include "CGWServicesPage.h"
#include "CMCUServicesPage.h"
#include "CMultiPropertySheet.h"
#include "CPlaceholderPage.h"
#include "ConsoleStrings.h"
#include "DocumentHints.h"
#include "DocumentFixture.h"
#include "FakeUserInteraction.h"
#include "NodeItemTypes.h"
#include "RedirectionServicePages.h"
#include "SheetTestSupport.h"

#include "data/CBaseData.h"
#include "util/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sheettest;
using CC = CCallRedirectionPage;
using GW = CGWServicesPage;
using MCU = CMCUServicesPage;

// Table ids under which the tests search the recorded sends: gateway rule rows here, dedications
// of MCU services below.
constexpr int16_t kRules = 45;
constexpr int16_t kDedicated = 24;
// Mask bit that nodes 50 and 51 carry. A page opened on 51 reports ShortDial().
constexpr uint64_t kShortDial = 0x10;
constexpr uint64_t kGwServiceGroup = 0x200000000ull;

// SetUp only describes rows; the server is filled by the first Open or by an explicit Load. A test
// then drives one page with real clicks and keys, calls ApplyNow on the sheet, and reads the
// result from the table copies the sender kept, not from the server. Message boxes land in the
// scripted user interaction.
class ServicePagesTest : public ::testing::Test {
 protected:
  // The rows hold the relations the tests need: 200 and 300 follow on to each other, short dial 50
  // leads to 100 and 51 to 400, service 702 is dedicated to 400, and service 701 belongs to the ad
  // hoc group 810. Changing one of them changes the outcome of several tests.
  void SetUp() override {
    RegisterConsoleStrings();
    RegisterRedirectionServicePages();
    RegisterPlaceholderPages();
    f.Admin("9001", 3)
        .Node({.number = "9001", .description = "admin", .mask = 0x1})
        .Node({.number = "100", .description = "Desk 100"})
        .Node({.number = "101", .description = "Desk 101"})
        .Node({.number = "200", .description = "Desk 200", .followOn = "300", .fon = true})
        .Node({.number = "300", .description = "Desk 300", .followOn = "200", .fon = true})
        .Node({.number = "400", .description = "Desk 400"})
        .Node({.number = "401", .description = "A rather long description of a d"})
        .Node({.number = "50",
               .description = "Short",
               .mask = kShortDial,
               .followOn = "100",
               .fon = true})
        .Node({.number = "51",
               .description = "Short 2",
               .mask = kShortDial,
               .followOn = "400",
               .fon = true})
        .Node({.number = "700", .description = "MCU", .mask = 0x40000000})
        .Node({.number = "701", .description = "Ad hoc service", .mask = 0x100, .parent = "700"})
        .Node({.number = "702", .description = "Booked service", .mask = 0x100, .parent = "700"})
        .Node({.number = "800", .description = "Video HG", .mask = kGwServiceGroup})
        .Node({.number = "810", .description = "Ad hoc HG", .mask = 0x20000})
        .AnyRow<CNumberManipulationGroupsData>({{"Description", "Local"}}, {{"GroupNumber", 1}})
        .AnyRow<CNumberManipulationGroupsData>({{"Description", "Trunk"}}, {{"GroupNumber", 2}})
        .AnyRow<CMCUServiceData>({{"Number", "701"}}, {{"IsAdHoc", 1}})
        .AnyRow<CMCUServiceData>({{"Number", "702"}}, {{"IsAdHoc", 1}})
        .AnyRow<CDedicatedMCUServiceGroupsData>({{"OwnerNumber", "400"}, {"MemberNumber", "702"}})
        .AnyRow<CHuntingGroupsData>({{"HuntingGroupNumber", "810"}, {"MemberNumber", "701"}})
        .HuntingGroupDir("810", 8);
    // Node 400 is left without a rules row on purpose; the test of a missing rules row depends on
    // it. The values mean rule 0 with the higher limit at 64 and the lower limit at -1, which is
    // an unchecked limit.
    for (const char* n : {"100", "101", "200", "300"}) Rules(n, 0, 64, -1);
  }
  // The sheet was given the addresses of pageSets and sender, so it is destroyed while both still
  // exist.
  void TearDown() override { sheet.reset(); }

  // Adds the row to the fixture, not to a loaded server, so it counts only from the next Load.
  // Both search orders start at 0, which lets a test see when the page itself writes a 1.
  void Rules(const std::string& number, int rule, int higher, int lower) {
    f.AnyRow<CGateWayServiceListRulesData>({{"Number", number}}, {{"BWSearchRule", rule},
                                                                  {"LowerBWSearchOrder", 0},
                                                                  {"HigherBWSearchOrder", 0},
                                                                  {"HigherBWDeltaLimit", higher},
                                                                  {"LowerBWDeltaLimit", lower}});
  }
  // Changes a loaded server in place, so it must come after a Load. No notice goes out, so an open
  // page keeps its old value until it is notified. An unknown number changes nothing.
  void SetInt(const std::string& number, const char* field, int64_t value) {
    CBaseData* t = server.GetTable(kNodeBaseTableId);
    for (int r = 0; r < t->GetRecordCount(); ++r)
      if (CKernelData::RowText(t, t->GetRecord(r), "Number") == number) {
        const int index = t->GetFieldIndex(field);
        // The size passed is the field's own, not that of the 64-bit value. A narrower field
        // therefore gets the leading bytes, which are the low ones on a little-endian machine.
        t->SetFieldAt(r, index, &value, t->GetFieldSizeByIndex(index));
      }
  }
  // Opens a sheet holding just the named page over the given nodes. The result is null when the
  // page is missing or is not a T, so each caller asserts on it first. Failures inside are EXPECTs
  // because the fatal assertions of gtest need a function returning void.
  template <class T>
  T* Open(std::initializer_list<const char*> numbers, const char* pageClass) {
    // Loads only once, so values a test wrote with SetInt before this call survive. Rows added to
    // the fixture after the first load need an explicit Load by the test.
    if (server.GetTables() == nullptr) EXPECT_TRUE(f.Load(server, "9001"));
    CNodeSelection selection;
    for (const char* number : numbers) {
      const uint8_t* row = server.FindRecord(number, kNodeBaseTableId);
      EXPECT_NE(row, nullptr) << number;
      selection.Add(NodeItemType(row, &server), number, &server);
    }
    // The old sheet goes before the page classes it was built from are changed. Page pointers from
    // an earlier Open are invalid from here on.
    sheet.reset();
    pageSets.classes = {pageClass};
    sheet = std::make_unique<CMultiPropertySheet>(nullptr);
    sheet->SetPageSets(&pageSets);
    sheet->SetChangeSender(&sender);
    sheet->replayHeldMessages = [] {};
    sheet->LoadPages(selection, pageSets.GetPageSet(selection), kNoCategory, false);
    // The window has to be really shown: focus, key clicks and the isVisible checks depend on it,
    // since a Qt child counts as visible only when its ancestors are.
    sheet->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    auto* page = dynamic_cast<T*>(sheet->FindPage(pageClass));
    EXPECT_NE(page, nullptr);
    // Tests reach for the controls right after Open, so the page is made complete before it is
    // handed out.
    if (page) page->EnsureCreated();
    return page;
  }
  // Types into a combo's edit as the user does.
  static void TypeNumber(CItemPropertyPage* page, int id, const QString& text) {
    // With everything selected the first key replaces the old text. An empty text would send no
    // key at all and leave the old one, hence the Delete key for that case.
    QLineEdit* edit = page->Control<QComboBox>(id)->lineEdit();
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
      QTest::keyClick(edit, Qt::Key_Delete);
    else
      QTest::keyClicks(edit, text);
  }
  // Real keys are used instead of setText so that the edit's input limits and its signals for user
  // edits take part.
  static void TypeEdit(CItemPropertyPage* page, int id, const QString& text) {
    auto* edit = page->Control<QLineEdit>(id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    if (!text.isEmpty()) QTest::keyClicks(edit, text);
  }
  // Edits are made read only, other controls disabled.
  static bool Editable(QWidget* w) {
    // A read-only line edit still reports isEnabled() as true, so both states are asked. For other
    // widgets the cast gives null and only the enabled state counts.
    auto* edit = qobject_cast<QLineEdit*>(w);
    return w->isEnabled() && !(edit && edit->isReadOnly());
  }
  static void Click(CItemPropertyPage* page, int id) {
    QTest::mouseClick(page->Control<QAbstractButton>(id), Qt::LeftButton);
  }
  // The text must match a whole item. The assertion leaves only this helper, not the calling test,
  // so after a failed pick the test goes on with the old choice.
  static void Pick(CItemPropertyPage* page, int id, const QString& text) {
    auto* combo = page->Control<QComboBox>(id);
    const int index = combo->findText(text);
    QStringList near;
    for (int i = 0; i < combo->count(); ++i)
      if (combo->itemText(i).startsWith(text.left(3))) near << combo->itemText(i);
    // On a failure the message also lists the items that share the first three characters, which
    // shows a changed description at once.
    ASSERT_GE(index, 0) << text.toStdString() << " | " << near.join("|").toStdString();
    combo->setCurrentIndex(index);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand for the page to see a pick.
    emit combo->activated(index);
  }
  // Gives an empty text when no box was shown, so it can be streamed into any failure message.
  std::string LastBox() const { return user.boxes.empty() ? "" : user.boxes.back().text; }
  // Reads the first node update sent since the copies were last cleared. The result -999 means
  // that no such table was sent or that it has no row for the number, which keeps a missing row
  // apart from a stored 0 or -1.
  int64_t Stored(const char* number, const char* field) {
    const CBaseData* t = recorder.Table(DB_UPDATE, kNodeBaseTableId);
    for (int r = 0; t && r < t->GetRecordCount(); ++r)
      if (CKernelData::RowText(t, t->GetRecord(r), "Number") == number)
        return CKernelData::RowInt(t, t->GetRecord(r), field);
    return -999;
  }

  // Keeps a copy of every table sent, by action.
  class CopyingSender : public RecordingSender {
   public:
    // The set belongs to the caller, so its tables are copied before the call is passed on. Each
    // copy sits alone in its own message, which is why the lookup below reads table 0.
    bool SendDBMessage(CKernelData& server, CDatabaseMsg& set, int16_t action,
                       unsigned msgId) override {
      for (int t = 0; t < set.GetTableCount(); ++t) {
        auto copy = std::make_unique<CDatabaseMsg>();
        copy->AddTableCopy(set.GetTable(t));
        tables.push_back({action, std::move(copy)});
      }
      return RecordingSender::SendDBMessage(server, set, action, msgId);
    }
    // Returns the oldest match. After a second apply with the same action and table, the first one
    // is still found unless the test clears the list in between.
    const CBaseData* Table(int16_t action, int16_t id) const {
      for (const auto& [a, copy] : tables)
        if (a == action && copy->GetTable(0)->GetTableId() == id) return copy->GetTable(0);
      return nullptr;
    }
    // The messages are held by pointer so that a table returned earlier stays valid while the list
    // grows; clearing the list ends its life.
    std::vector<std::pair<int16_t, std::unique_ptr<CDatabaseMsg>>> tables;
  };

  zlmtest::FakeUserInteraction user;
  docfixture::CServerFixture f;
  CKernelData server;
  TestPageSets pageSets;
  CopyingSender sender;
  // A second name for the same object. It keeps two separate lists: clearing sends does not clear
  // the copied tables.
  CopyingSender& recorder = sender;
  // Declared last, so it is also the first member destroyed, ahead of the server and the sender it
  // uses.
  std::unique_ptr<CMultiPropertySheet> sheet;
};

// ---------------------------------------------------------------------------------------
// Call Control

TEST_F(ServicePagesTest, ForwardNumberChecksAsATableOfCases) {
  struct Case {
    const char* typed;
    bool checked;
    bool accepted;
    unsigned message;  // 0: none
  };
  const Case cases[] = {
      {"", false, true, 0},                                // an unchecked box checks nothing
      {"", true, false, 1031},                             // empty
      {"N/A", true, true, 0},                              // differing numbers left alone
      {"*", true, true, 0},                                // any number
      {"400 - Desk 400", true, true, 0},                   // an item
      {"400", true, true, 0},                              // an item's number part
      {"401 - A rather long description", true, true, 0},  // an item cut to 32 characters
      {"100", true, false, 1043},                          // the node itself
      {"50", true, false, 1043},                           // the node itself through a short dial
      {"999", true, false, 1015},                          // nothing dialable
  };
  auto* page = Open<CC>({"100"}, CC::kClassName);
  ASSERT_NE(page, nullptr);
  QComboBox* busy = page->Control<QComboBox>(CC::IDC_BUSY);
  for (const Case& c : cases) {
    // Boxes pile up, so they are cleared for each case; otherwise an accepted case would see the
    // box of the refused one before it.
    user.boxes.clear();
    EXPECT_EQ(page->ValidateForwardNumber(c.typed, busy, c.checked ? 1 : 0), c.accepted) << c.typed;
    if (c.message == 0)
      EXPECT_TRUE(user.boxes.empty()) << c.typed << ": " << LastBox();
    else
      EXPECT_EQ(LastBox(), LoadResString(c.message)) << c.typed;
  }
  // A picked item longer than typing may go keeps its text and passes; typing stops at 32.
  user.boxes.clear();
  Click(page, CC::IDC_BUSY_CHECK);
  // The item is 38 characters long, 6 for the number and dash and 32 for the description, so it
  // exceeds what typing allows.
  Pick(page, CC::IDC_BUSY, "401 - A rather long description of a d");
  EXPECT_EQ(busy->currentText(), "401 - A rather long description of a d");
  EXPECT_TRUE(page->UpdateData(true)) << LastBox();
  // Of 40 typed digits only the first kNumberLength stay.
  TypeNumber(page, CC::IDC_BUSY, QString(40, QLatin1Char('7')));
  EXPECT_EQ(busy->currentText(), QString(CC::kNumberLength, QLatin1Char('7')));
}

TEST_F(ServicePagesTest, ALoopThroughFollowOnsIsRefusedWithItsPathOnce) {
  auto* page = Open<CC>({"100"}, CC::kClassName);
  ASSERT_NE(page, nullptr);
  // The walk goes from 100 to 200, on to 300, and back to 200. The loop does not pass through 100
  // at all and is still refused; the path ends with the first repeated number.
  EXPECT_FALSE(page->ValidateUnconditionalForward("200", 1));
  EXPECT_EQ(LastBox(), FormatResString(1020, {"100->200->300->200"}));
  // A chain that ends at a node without follow-on is no loop; one back to the node is.
  user.boxes.clear();
  EXPECT_TRUE(page->ValidateUnconditionalForward("400", 1));
  EXPECT_TRUE(user.boxes.empty()) << LastBox();
  // Makes 400 part of a loop: its follow-on is switched on here and pointed at short dial 51
  // below, and 51 leads back to 400.
  SetInt("400", "FONEnabled", 1);
  {
    // The length 3 given for the number is its two digits and the closing zero.
    CBaseData* t = server.GetTable(kNodeBaseTableId);
    for (int r = 0; r < t->GetRecordCount(); ++r)
      if (CKernelData::RowText(t, t->GetRecord(r), "Number") == "400")
        t->SetFieldAt(r, t->GetFieldIndex("FollowOnNumber"), "51", 3);
  }
  // 400 -> short dial 51 -> 400: the short dial is resolved, not listed.
  EXPECT_FALSE(page->ValidateUnconditionalForward("400", 1));
  EXPECT_EQ(LastBox(), FormatResString(1020, {"100->400->400"}));

  // Several selected, a long way: three steps shown, then "...".
  EXPECT_EQ(CC::FormatForwardLoopPath({"100", "101", "1", "2", "3", "4", "5", "2"}, 2),
            "100;101->1->2->3->...->2");
  // The second argument says how many leading numbers are the selection. With 2, the numbers 100
  // and 101 are joined by a semicolon, steps 1, 2 and 3 follow, 4 and 5 become dots, and the
  // closing 2 stays. With 1 and a short path nothing is left out.
  EXPECT_EQ(CC::FormatForwardLoopPath({"100", "200", "100"}, 1), "100->200->100");
}

TEST_F(ServicePagesTest, UnconditionalForwardDisablesBusyAndNoAnswerAndTheRingTimeIsBounded) {
  auto* page = Open<CC>({"100"}, CC::kClassName);
  ASSERT_NE(page, nullptr);
  // The number combos offer "*" and the callable nodes outside the selection.
  QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
  sheet->grab().save(QStringLiteral(SCREENSHOT_DIR) + "/call_control_endpoint.png");
  QComboBox* unconditional = page->Control<QComboBox>(CC::IDC_UNCONDITIONAL);
  EXPECT_EQ(unconditional->itemText(0), "*");
  EXPECT_GE(unconditional->findText("400 - Desk 400"), 0);
  // A selected node is not offered as its own target.
  EXPECT_LT(unconditional->findText("100 - Desk 100"), 0);
  EXPECT_EQ(page->Control<QLineEdit>(CC::IDC_RING_TIME)->text(), "0");

  // The first click must lock the busy and no-answer boxes and the ring time, the second must free
  // them again. The unconditional combo goes the opposite way, as it is usable only while its box
  // is checked.
  Click(page, CC::IDC_UNCONDITIONAL_CHECK);
  for (int id : {CC::IDC_BUSY_CHECK, CC::IDC_NO_ANSWER_CHECK, CC::IDC_RING_TIME})
    EXPECT_FALSE(Editable(page->control(id))) << id;
  EXPECT_TRUE(unconditional->isEnabled());
  Click(page, CC::IDC_UNCONDITIONAL_CHECK);
  for (int id : {CC::IDC_BUSY_CHECK, CC::IDC_NO_ANSWER_CHECK, CC::IDC_RING_TIME})
    EXPECT_TRUE(Editable(page->control(id))) << id;
  EXPECT_FALSE(unconditional->isEnabled());

  struct Ring {
    const char* typed;
    bool accepted;
  };
  // The accepted range is 1 to 500, tried at both ends and one step beyond. The eleven-digit entry
  // does not fit 32 bits, so it must be refused rather than wrap to some accepted number. Keep 500
  // last: it stays in the edit and is the value stored below.
  for (const Ring& r : {Ring{"0", false}, Ring{"501", false}, Ring{"99999999999", false},
                        Ring{"1", true}, Ring{"500", true}}) {
    TypeEdit(page, CC::IDC_RING_TIME, r.typed);
    EXPECT_EQ(page->UpdateData(true), r.accepted) << r.typed;
  }
  sender.sends.clear();
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  EXPECT_EQ(recorder.Table(DB_UPDATE, kNodeBaseTableId) != nullptr, true);
  EXPECT_EQ(Stored("100", "NoAnswerTimeout"), 500);
}

TEST_F(ServicePagesTest, AnUnconditionalForwardAndAGroupAreStoredAndPushedRowsRefresh) {
  auto* page = Open<CC>({"100"}, CC::kClassName);
  ASSERT_NE(page, nullptr);
  Click(page, CC::IDC_UNCONDITIONAL_CHECK);
  Pick(page, CC::IDC_UNCONDITIONAL, "400 - Desk 400");
  // The group is picked by its description but stored by its number, so Trunk arrives as 2.
  Pick(page, CC::IDC_GROUP, "Trunk");
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  EXPECT_EQ(Stored("100", "FONEnabled"), 1);
  EXPECT_EQ(Stored("100", "NumberManipulationRuleTable"), 2);
  const CBaseData* sent = recorder.Table(DB_UPDATE, kNodeBaseTableId);
  ASSERT_NE(sent, nullptr);
  // Only the number part of the picked item is stored, without the description.
  EXPECT_EQ(CKernelData::RowText(sent, sent->GetRecord(0), "FollowOnNumber"), "400");

  // Node rows of the server's last message refresh the page; other notices do not.
  SetInt("100", "NoAnswerTimeout", 45);
  // The server already holds 45 here, yet the edit must still show 0: a hint the page does not
  // handle returns false and reads nothing.
  EXPECT_FALSE(page->OnServerNotify(HINT_SERVER_DISCONNECTED, &server));
  EXPECT_EQ(page->Control<QLineEdit>(CC::IDC_RING_TIME)->text(), "0");
  EXPECT_TRUE(page->OnServerNotify(HINT_DB_AFTER, &server));
  EXPECT_EQ(page->Control<QLineEdit>(CC::IDC_RING_TIME)->text(), "45");
}

TEST_F(ServicePagesTest, AShortDialShowsOnlyItsUnconditionalGroup) {
  auto* page = Open<CC>({"51"}, CC::kClassName);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->ShortDial());
  EXPECT_EQ(page->m_nIDHelp, 131);
  // These checks would also pass if the whole page were hidden; the visible unconditional combo
  // checked next rules that out.
  for (int id : {CC::IDC_BUSY, CC::IDC_NO_ANSWER, CC::IDC_GROUP, CC::IDC_RING_TIME,
                 CC::IDC_BUSY_GROUP, CC::IDC_NO_ANSWER_GROUP, CC::IDC_GROUP_BOX})
    EXPECT_FALSE(page->control(id)->isVisible()) << id;
  EXPECT_TRUE(page->control(CC::IDC_UNCONDITIONAL)->isVisible());
  EXPECT_TRUE(page->Control<QCheckBox>(CC::IDC_UNCONDITIONAL_CHECK)->isChecked());
  // The stored follow-on is shown as the bare number, not as the item with its description.
  EXPECT_EQ(page->Control<QComboBox>(CC::IDC_UNCONDITIONAL)->currentText(), "400");
  // A picture of the page: build/screenshots/call_control_short_dial.png.
  QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
  sheet->grab().save(QStringLiteral(SCREENSHOT_DIR) + "/call_control_short_dial.png");
}

TEST_F(ServicePagesTest, SeveralNodesShowDifferingValuesAsNAAndKeepThemUnlessEdited) {
  // Node 102 differs from 100 in its busy forward. The new row needs the explicit Load, and SetInt
  // needs loaded tables, so the order here is add, load, set, then open.
  f.Node({.number = "102", .description = "Desk 102", .busy = "400", .fob = true});
  Rules("102", 0, -1, -1);
  ASSERT_TRUE(f.Load(server, "9001"));
  SetInt("102", "NoAnswerTimeout", 30);
  SetInt("100", "NoAnswerTimeout", 20);
  SetInt("102", "NumberManipulationRuleTable", 2);
  SetInt("100", "NumberManipulationRuleTable", 1);
  auto* page = Open<CC>({"100", "102"}, CC::kClassName);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Control<QLineEdit>(CC::IDC_RING_TIME)->text(), "N/A");
  EXPECT_EQ(page->Control<QComboBox>(CC::IDC_GROUP)->currentText(), "N/A");
  EXPECT_EQ(page->Control<QComboBox>(CC::IDC_BUSY)->currentText(), "N/A");
  EXPECT_EQ(page->Control<QCheckBox>(CC::IDC_BUSY_CHECK)->checkState(), Qt::PartiallyChecked);
  // An edit elsewhere saves: the differing values stay as they are on each node.
  Click(page, CC::IDC_NO_ANSWER_CHECK);
  // Only the no-answer forward is edited. The apply must accept the N/A texts left in the other
  // controls and must not store them as values.
  TypeNumber(page, CC::IDC_NO_ANSWER, "400");
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  EXPECT_EQ(Stored("100", "NoAnswerTimeout"), 20);
  EXPECT_EQ(Stored("102", "NoAnswerTimeout"), 30);
  EXPECT_EQ(Stored("100", "NumberManipulationRuleTable"), 1);
  EXPECT_EQ(Stored("102", "NumberManipulationRuleTable"), 2);
  // The partly checked box is not flattened to one state: 100 keeps 0 and 102 keeps 1.
  EXPECT_EQ(Stored("100", "FOBEnabled"), 0);
  EXPECT_EQ(Stored("102", "FOBEnabled"), 1);
  EXPECT_EQ(Stored("100", "FONAEnabled"), 1);
}

TEST_F(ServicePagesTest, ASheetClosedWhileANumberIsBeingTypedGoesQuietly) {
  // The focus leaving an editable combo box reports a pick while the sheet goes.
  auto* page = Open<CC>({"100"}, CC::kClassName);
  ASSERT_NE(page, nullptr);
  Click(page, CC::IDC_BUSY_CHECK);
  TypeNumber(page, CC::IDC_BUSY, "400 - Desk 400");
  // The focus is the precondition of this test; without it, closing the sheet would not go through
  // the path being tested.
  ASSERT_TRUE(page->Control<QComboBox>(CC::IDC_BUSY)->lineEdit()->hasFocus());
  sheet.reset();
  // No event loop runs here, so objects waiting for deleteLater are deleted by hand, while the
  // test can still notice trouble.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Nothing is compared: getting this far without a crash is the result.
  SUCCEED();
}

// ---------------------------------------------------------------------------------------
// Gateway Services

TEST_F(ServicePagesTest, GatewayRulesLimitsAndTheirStoredForms) {
  auto* page = Open<GW>({"100"}, GW::kClassName);
  ASSERT_NE(page, nullptr);
  QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
  sheet->grab().save(QStringLiteral(SCREENSHOT_DIR) + "/gateway_services.png");
  // Rule 0: only the higher side.
  EXPECT_TRUE(page->Control<QRadioButton>(GW::IDC_HIGHER)->isChecked());
  EXPECT_FALSE(page->control(GW::IDC_LOWER_CHECK)->isEnabled());
  EXPECT_TRUE(page->Control<QCheckBox>(GW::IDC_HIGHER_CHECK)->isChecked());
  EXPECT_EQ(page->Control<QLineEdit>(GW::IDC_HIGHER_LIMIT)->text(), "64");

  struct RuleCase {
    int radio;
    int16_t rule;
  };
  // The stored numbers do not follow the order of the buttons, as Exact is 4 while Higher is 0, so
  // each pair is listed.
  for (const RuleCase& c :
       {RuleCase{GW::IDC_EXACT, 4}, RuleCase{GW::IDC_HIGHER, 0}, RuleCase{GW::IDC_LOWER, 1},
        RuleCase{GW::IDC_HIGHER_THEN_LOWER, 2}, RuleCase{GW::IDC_LOWER_THEN_HIGHER, 3}})
    EXPECT_EQ(GW::RuleOfRadio(c.radio), c.rule);

  Click(page, GW::IDC_HIGHER_THEN_LOWER);
  EXPECT_TRUE(page->control(GW::IDC_LOWER_CHECK)->isEnabled());
  Click(page, GW::IDC_LOWER_CHECK);
  // The stored lower limit was -1, yet checking the box puts 64 into the edit rather than showing
  // the -1.
  EXPECT_EQ(page->Control<QLineEdit>(GW::IDC_LOWER_LIMIT)->text(), "64");
  // 1536 is the highest limit accepted, so 1537 fails by one. The twelve-digit entry after it
  // exceeds 32 bits and must be refused too.
  TypeEdit(page, GW::IDC_LOWER_LIMIT, "1537");
  EXPECT_FALSE(page->UpdateData(true));
  TypeEdit(page, GW::IDC_LOWER_LIMIT, "123456789012");
  EXPECT_FALSE(page->UpdateData(true));
  TypeEdit(page, GW::IDC_LOWER_LIMIT, "1536");
  Click(page, GW::IDC_HIGHER_CHECK);  // unchecked: stored as -1
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  const CBaseData* rules = recorder.Table(DB_UPDATE, kRules);
  ASSERT_NE(rules, nullptr);
  ASSERT_EQ(rules->GetRecordCount(), 1);
  const uint8_t* row = rules->GetRecord(0);
  EXPECT_EQ(CKernelData::RowInt(rules, row, "BWSearchRule"), 2);
  EXPECT_EQ(CKernelData::RowInt(rules, row, "LowerBWDeltaLimit"), 1536);
  EXPECT_EQ(CKernelData::RowInt(rules, row, "HigherBWDeltaLimit"), -1);
  EXPECT_EQ(CKernelData::RowInt(rules, row, "HigherBWSearchOrder"), 0);
  // Rule 2 searches higher first and lower second, so the orders are 0 and 1. The fixture wrote 0
  // for both, so this 1 comes from the page.
  EXPECT_EQ(CKernelData::RowInt(rules, row, "LowerBWSearchOrder"), 1);
}

TEST_F(ServicePagesTest, EachRuleButtonStoresItsRule) {
  struct RuleCase {
    int radio;
    int16_t rule;
  };
  for (const RuleCase& c : {RuleCase{GW::IDC_EXACT, 4}, RuleCase{GW::IDC_LOWER, 1},
                            RuleCase{GW::IDC_HIGHER_THEN_LOWER, 2},
                            RuleCase{GW::IDC_LOWER_THEN_HIGHER, 3}, RuleCase{GW::IDC_HIGHER, 0}}) {
    // Each round opens a new sheet over the server loaded in the first round.
    auto* page = Open<GW>({"101"}, GW::kClassName);
    ASSERT_NE(page, nullptr);
    if (c.rule == 0) Click(page, GW::IDC_EXACT);  // away from the stored rule and back
    Click(page, c.radio);
    // The lookup returns the oldest match, so without this every round would read the rule of the
    // first one.
    recorder.tables.clear();
    ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
    const CBaseData* rules = recorder.Table(DB_UPDATE, kRules);
    // The stored rule 0 with its orders already 0 and 1 would change nothing but the orders.
    ASSERT_NE(rules, nullptr) << c.rule;
    EXPECT_EQ(CKernelData::RowInt(rules, rules->GetRecord(0), "BWSearchRule"), c.rule);
  }
}

TEST_F(ServicePagesTest, GatewayServicesStoresNothingWhenANodeLacksItsRulesRow) {
  // Node 100 has a rules row and 400 has none. The apply still reports success but sends nothing,
  // not even the group, which would go into the node table.
  auto* page = Open<GW>({"100", "400"}, GW::kClassName);
  ASSERT_NE(page, nullptr);
  Click(page, GW::IDC_EXACT);
  Pick(page, GW::IDC_GROUP, "Video HG");
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  EXPECT_TRUE(sender.sends.empty());
  // With both rows there the group goes into NodeBase and the rule into table 45.
  Rules("400", 1, -1, 128);
  // The sheet is closed before the server is loaded again, so no page is left working on the old
  // tables.
  sheet.reset();
  ASSERT_TRUE(f.Load(server, "9001"));
  page = Open<GW>({"100", "400"}, GW::kClassName);
  ASSERT_NE(page, nullptr);
  // The higher limit is 64 on 100 and -1 on 400, so the box is on for one node and off for the
  // other.
  EXPECT_EQ(page->Control<QCheckBox>(GW::IDC_HIGHER_CHECK)->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(page->Control<QLineEdit>(GW::IDC_HIGHER_LIMIT)->text(), "N/A");
  Click(page, GW::IDC_EXACT);
  Pick(page, GW::IDC_GROUP, "Video HG");
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  const CBaseData* rules = recorder.Table(DB_UPDATE, kRules);
  ASSERT_NE(rules, nullptr);
  EXPECT_EQ(rules->GetRecordCount(), 2);
  for (int r = 0; r < rules->GetRecordCount(); ++r) {
    EXPECT_EQ(CKernelData::RowInt(rules, rules->GetRecord(r), "BWSearchRule"), 4);
    // The limits were not edited: each node keeps its own.
    const std::string n = CKernelData::RowText(rules, rules->GetRecord(r), "Number");
    EXPECT_EQ(CKernelData::RowInt(rules, rules->GetRecord(r), "HigherBWDeltaLimit"),
              n == "100" ? 64 : -1);
  }
  EXPECT_EQ(recorder.Table(DB_UPDATE, kNodeBaseTableId)->GetRecordCount(), 2);
}

// ---------------------------------------------------------------------------------------
// MCU Services

TEST_F(ServicePagesTest, DedicatingAServiceOfAnotherEndpointAsks2112AndNoCancelsTheApply) {
  auto* page = Open<MCU>({"100"}, MCU::kClassName);
  ASSERT_NE(page, nullptr);
  QComboBox* services = page->Control<QComboBox>(MCU::IDC_SERVICE);
  EXPECT_EQ(services->currentText(), "No Service");
  // The entry for no service plus the two services, 701 and 702.
  ASSERT_EQ(services->count(), 3);
  Pick(page, MCU::IDC_SERVICE, "Booked service");
  user.ScriptAnswers({IDNO});
  // The result is not looked at; what matters is the box and that nothing was sent.
  sheet->ApplyNow();
  std::string expected = LoadResString(2112);
  // The question names the present owner, so its placeholder is filled with 400 before comparing.
  expected.replace(expected.find("%s"), 2, "400");
  EXPECT_EQ(LastBox(), expected);
  EXPECT_TRUE(sender.sends.empty());

  // No new pick is needed: the refused choice is still pending in the page, so a second apply asks
  // again.
  user.ScriptAnswers({IDYES});
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  // A service has one owner at a time, so moving 702 takes two sends: the row of 400 is deleted
  // and one for 100 is added.
  const CBaseData* gone = recorder.Table(DB_DELETE, kDedicated);
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(CKernelData::RowText(gone, gone->GetRecord(0), "OwnerNumber"), "400");
  const CBaseData* added = recorder.Table(DB_ADDNEW, kDedicated);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(CKernelData::RowText(added, added->GetRecord(0), "OwnerNumber"), "100");
  EXPECT_EQ(CKernelData::RowText(added, added->GetRecord(0), "MemberNumber"), "702");
}

TEST_F(ServicePagesTest, AnAdHocGroupsServiceAsks2114AndNoServiceDeletesTheDedication) {
  auto* page = Open<MCU>({"100"}, MCU::kClassName);
  ASSERT_NE(page, nullptr);
  Pick(page, MCU::IDC_SERVICE, "Ad hoc service");
  user.ScriptAnswers({IDNO});
  sheet->ApplyNow();
  // Service 701 is a member of the ad hoc group 810, which leads to this question instead of the
  // one about another owner.
  EXPECT_EQ(LastBox(), LoadResString(2114));
  EXPECT_TRUE(sender.sends.empty());

  // Opening a second sheet discards the first together with its refused change, so only the
  // removal for 400 can be sent below.
  auto* owner = Open<MCU>({"400"}, MCU::kClassName);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->Control<QComboBox>(MCU::IDC_SERVICE)->currentText(), "Booked service");
  Pick(owner, MCU::IDC_SERVICE, "No Service");
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  const CBaseData* gone = recorder.Table(DB_DELETE, kDedicated);
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(CKernelData::RowText(gone, gone->GetRecord(0), "OwnerNumber"), "400");
  EXPECT_EQ(CKernelData::RowText(gone, gone->GetRecord(0), "MemberNumber"), "702");
}

TEST_F(ServicePagesTest, DifferingPermissionGroupsShowNAAndKeepTheirGroups) {
  f.Node({.number = "G1", .description = "Gold", .mask = 0x1000000000ull})
      .Node({.number = "G2", .description = "Silver", .mask = 0x1000000000ull})
      .Node({.number = "A1", .description = "Ad hoc users", .mask = 0x400000000000ull});
  ASSERT_TRUE(f.Load(server, "9001"));
  // The two nodes get different groups directly in the loaded table, after the Load and before the
  // page opens and reads them.
  CBaseData* nodes = server.GetTable(kNodeBaseTableId);
  for (int r = 0; r < nodes->GetRecordCount(); ++r) {
    const std::string n = CKernelData::RowText(nodes, nodes->GetRecord(r), "Number");
    if (n == "100" || n == "101")
      nodes->SetFieldAt(r, nodes->GetFieldIndex("MCUPermissionGroup"), n == "100" ? "G1" : "G2", 3);
  }
  auto* page = Open<MCU>({"100", "101"}, MCU::kClassName);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Control<QComboBox>(MCU::IDC_MCU_GROUP)->currentText(), "N/A");
  // Several nodes share no dedicated service.
  EXPECT_FALSE(page->control(MCU::IDC_SERVICE)->isEnabled());
  EXPECT_EQ(page->Control<QComboBox>(MCU::IDC_SERVICE)->currentText(), "No Service");
  // Only the ad hoc group is edited, so it must reach both nodes.
  Pick(page, MCU::IDC_ADHOC_GROUP, "Ad hoc users");
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  const CBaseData* sent = recorder.Table(DB_UPDATE, kNodeBaseTableId);
  ASSERT_NE(sent, nullptr);
  ASSERT_EQ(sent->GetRecordCount(), 2);
  for (int r = 0; r < 2; ++r) {
    const uint8_t* row = sent->GetRecord(r);
    const std::string n = CKernelData::RowText(sent, row, "Number");
    // The N/A of the untouched combo must not be written: each row sent still holds its own group,
    // G1 for 100 and G2 for 101.
    EXPECT_EQ(CKernelData::RowText(sent, row, "MCUPermissionGroup"), n == "100" ? "G1" : "G2");
    EXPECT_EQ(CKernelData::RowText(sent, row, "ADHOCPermissionGroup"), "A1");
  }
}

}  // namespace
