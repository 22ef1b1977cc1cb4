// End to end: the console document logged in to two stand-in servers (two ports of one
// loopback address), sheets opened through the document's entry points over the page table.
// Node pages refuse a selection across servers, so such a sheet has nothing to show; a sheet
// of one server's nodes closes when that server leaves the document.

#include "AdminDocFixture.h"
#include "CMultiPropertySheet.h"
#include "PageTableSheets.h"
#include "CPropertySheetHost.h"
#include "FakeUserInteraction.h"
#include "NodeItemTypes.h"
#include "PageCategories.h"

#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace admindoc;

class PageSheetsEndToEnd : public AdminDocServerTest {
 protected:
  void SetUp() override {
    address = "127.0.0.2";
    StartServer({});
    ZlmServerOptions options;
    options.address = address;
    options.port = 0;
    options.nodes = 12;
    second = std::make_unique<zlmtest::RunningServer>(options);
    ASSERT_TRUE(second->started) << second->error;
    sheets.Install();
  }
  void TearDown() override {
    docs.clear();
    sheets.Remove();
    AdminDocServerTest::TearDown();
    second.reset();
  }
  CKernelData* LogIn(CAdminDoc& doc, int port) {
    CLoginPromptResult login = Login();
    login.port = port;
    prompt.Answer(login);
    doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    CKernelData* server = doc.GetServers().back();
    return PumpUntil([&] { return LoggedIn(server); }) ? server : nullptr;
  }
  static void AddNode(CNodeSelection& selection, CKernelData* server, const char* number) {
    const uint8_t* row = server->FindRecord(number, kNodeBaseTableId);
    ASSERT_NE(row, nullptr) << number;
    selection.Add(NodeItemType(row, server), number, server);
  }

  std::unique_ptr<zlmtest::RunningServer> second;
  PageTableSheets sheets;
};

TEST_F(PageSheetsEndToEnd, ASheetAcrossServersHasNothingAndOneOfAGoneServerCloses) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* first = LogIn(doc, zlm->Port());
  ASSERT_NE(first, nullptr);
  CKernelData* other = LogIn(doc, second->Port());
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(doc.GetServerCount(), 2);
  ASSERT_GE(first->GetAdminLevel(), 2);

  // Nodes of both servers: every node page refuses, the sheet says why.
  CNodeSelection both;
  AddNode(both, first, "2000");
  AddNode(both, other, "2000");
  doc.ShowPropertySheet(both, true, PAGECAT_NONE, {}, true);
  CMultiPropertySheet* sheet = CPropertySheetHost::SheetOf(doc);
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  EXPECT_EQ(sheet->PageCount(), 1);
  EXPECT_EQ(sheet->NoPagesText(), LoadResString(1011));

  // Nodes of the first server only: its pages.
  CNodeSelection mine;
  AddNode(mine, first, "2000");
  AddNode(mine, first, "2001");
  doc.RefreshPropertySheet(mine);
  EXPECT_EQ(CPropertySheetHost::SheetOf(doc), sheet);
  EXPECT_GT(sheet->PageCount(), 1);
  EXPECT_EQ(sheet->NoPagesText(), "");

  // The other server goes: the sheet stays. Its own server goes: the sheet closes.
  CNodeSelection otherItem;
  otherItem.Add(ITEM_SERVER, "", other);
  user.ScriptAnswers({IDYES});
  ASSERT_EQ(doc.RemoveServers(otherItem), 1);
  EXPECT_EQ(CPropertySheetHost::SheetOf(doc), sheet);
  CNodeSelection firstItem;
  firstItem.Add(ITEM_SERVER, "", first);
  user.ScriptAnswers({IDYES});
  ASSERT_EQ(doc.RemoveServers(firstItem), 1);
  EXPECT_EQ(doc.GetPropertySheet(), nullptr);
  EXPECT_EQ(doc.GetServerCount(), 0);
}

}  // namespace
