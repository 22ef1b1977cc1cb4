// End to end: the console document logged in to the stand-in server, a sheet over two demo
// nodes with the description page. Apply sends one update of table 76 under the nodes' keys;
// the rows the server pushes back refresh the page; with the stand-in broadcasting before its
// acknowledgement, the pushed rows are handled once the acknowledgement is in, within the
// apply.

#include "AdminDocFixture.h"
#include "CMultiPropertySheet.h"
#include "NodeItemTypes.h"
#include "SheetTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace admindoc;
using namespace sheettest;

// Sends through the server as the console does and notes what the document had merged when
// the send began and when it ended.
class WatchingSender : public IChangeSender {
 public:
  explicit WatchingSender(HintView& view) : m_view(view) {}
  bool SendDBMessage(CKernelData& server, CDatabaseMsg& set, int16_t action,
                     unsigned msgId) override {
    actions.push_back(action);
    mergesBefore = Merges();
    const bool acknowledged = m_real.SendDBMessage(server, set, action, msgId);
    mergesAfter = Merges();
    return acknowledged;
  }
  int Merges() const {
    int n = 0;
    for (const HintView::Hint& hint : m_view.hints) n += hint.hint == HINT_DB_AFTER;
    return n;
  }
  std::vector<int16_t> actions;
  int mergesBefore = -1;
  int mergesAfter = -1;

 private:
  HintView& m_view;
  CKernelDataChangeSender m_real;
};

class SheetEndToEnd : public AdminDocServerTest {
 protected:
  void SetUp() override {
    address = "127.0.0.15";
    StartServer({});
    RegisterTestPages();
  }
  std::string Description(CKernelData* server, const char* number) {
    return CKernelData::RowText(server->GetTable(kNodeBaseTableId),
                                server->FindRecord(number, kNodeBaseTableId), "Description");
  }
};

TEST_F(SheetEndToEnd, ApplySendsOneUpdateAndThePushedRowsRefreshThePage) {
  CAdminDoc& doc = NewDoc();
  prompt.Answer(Login());
  doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
  ASSERT_EQ(doc.GetServerCount(), 1);
  CKernelData* server = doc.GetServers().back();
  ASSERT_TRUE(PumpUntil([&] { return LoggedIn(server); }));

  CNodeSelection selection;
  for (const char* number : {"2000", "2001"}) {
    const uint8_t* row = server->FindRecord(number, kNodeBaseTableId);
    ASSERT_NE(row, nullptr) << number;
    selection.Add(NodeItemType(row, server), number, server);
  }
  TestPageSets pageSets;
  WatchingSender sender(ViewOf());
  CMultiPropertySheet sheet(&doc);
  doc.SetPropertySheet(&sheet);
  sheet.SetPageSets(&pageSets);
  sheet.SetChangeSender(&sender);
  sheet.LoadPages(selection, pageSets.GetPageSet(selection), kNoCategory, false);
  sheet.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  auto* page =
      dynamic_cast<CDescriptionTestPage*>(sheet.FindPage(CDescriptionTestPage::kClassName));
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->m_adminLevel, 3);
  auto* description = page->Control<QLineEdit>(kDescription);

  // The acknowledgement first: the rows come after it.
  ASSERT_EQ(zlm->Control("clear"), "OK");
  const int refreshes = page->refreshes;
  description->selectAll();
  QTest::keyClicks(description, "Board room");
  sheet.Button(CQtPropertySheet::kIdApply)->click();
  EXPECT_EQ(sender.actions, std::vector<int16_t>{DB_UPDATE});
  const std::string recorded = zlm->Control("recorded");
  EXPECT_NE(recorded.find("[change tables 76:2]"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("[change keys 76:2000,2001]"), std::string::npos) << recorded;
  EXPECT_EQ(recorded.find("[change 1 "), std::string::npos) << recorded;
  EXPECT_EQ(recorded.find("[change 3 "), std::string::npos) << recorded;
  ASSERT_TRUE(PumpUntil([&] {
    return Description(server, "2000") == "Board room" &&
           Description(server, "2001") == "Board room" && page->refreshes > refreshes;
  })) << Description(server, "2000")
      << "/" << Description(server, "2001") << " " << page->refreshes - refreshes;
  EXPECT_EQ(description->text(), "Board room");
  EXPECT_FALSE(sheet.HasUnappliedChanges());

  // Rows before the acknowledgement: held while the apply waits, handled once it is in.
  ASSERT_EQ(zlm->Control("order broadcast"), "OK");
  PumpFor(std::chrono::milliseconds(50));
  const int before = page->refreshes;
  description->selectAll();
  QTest::keyClicks(description, "Lab");
  ASSERT_TRUE(sheet.ApplyAll());
  EXPECT_EQ(sender.mergesAfter, sender.mergesBefore + 1);
  EXPECT_EQ(Description(server, "2000"), "Lab");
  EXPECT_EQ(Description(server, "2001"), "Lab");
  EXPECT_GT(page->refreshes, before);
  EXPECT_EQ(description->text(), "Lab");

  doc.SetPropertySheet(nullptr);
}

}  // namespace
