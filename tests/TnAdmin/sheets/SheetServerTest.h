#pragma once

// A console document against the stand-in server with the page table's sheets installed: log
// in, optionally attach the main view, and open one node's sheet at a page by its class name.
// A fixture picks its own loopback address in its constructor.

#include "AdminDocFixture.h"
#include "CMainView.h"
#include "CMultiPropertySheet.h"
#include "CPropertySheetHost.h"
#include "NodeItemTypes.h"
#include "PageTableSheets.h"

#include <QTest>

#include <memory>

namespace admindoc {

class SheetServerTest : public AdminDocServerTest {
 protected:
  void SetUp() override {
    StartServer({});
    sheets.Install();
  }
  void TearDown() override {
    // The view leaves the document however the test ended.
    if (mainView) mainViewDoc->RemoveView(mainView.get());
    mainView.reset();
    docs.clear();
    sheets.Remove();
    AdminDocServerTest::TearDown();
  }
  // Logs `doc` in to the stand-in: the one server, once logged in, else null.
  CKernelData* LogIn(CAdminDoc& doc) {
    prompt.Answer(Login());
    doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    if (doc.GetServerCount() != 1) return nullptr;
    CKernelData* server = doc.GetServers().back();
    return PumpUntil([&] { return LoggedIn(server); }) ? server : nullptr;
  }
  // The main view on `doc`, attached and initialised before the login.
  CMainView& AttachMainView(CAdminDoc& doc) {
    mainView = std::make_unique<CMainView>();
    mainViewDoc = &doc;
    doc.AddView(mainView.get());
    mainView->OnInitialUpdate();
    return *mainView;
  }
  // The sheet of node `number` shown at the page of class `Page`, created; null when any step
  // fails. The sheet stays in `sheet`.
  template <class Page>
  Page* OpenPage(CAdminDoc& doc, CKernelData* server, const char* number) {
    const uint8_t* row = server->FindRecord(number, kNodeBaseTableId);
    if (row == nullptr) return nullptr;
    CNodeSelection selection;
    selection.Add(NodeItemType(row, server), number, server);
    doc.ShowPropertySheet(selection, true, 0, Page::kClassName, true);
    sheet = CPropertySheetHost::SheetOf(doc);
    if (sheet == nullptr || !QTest::qWaitForWindowExposed(sheet)) return nullptr;
    auto* page = dynamic_cast<Page*>(sheet->FindPage(Page::kClassName));
    if (page) page->EnsureCreated();
    return page;
  }

  PageTableSheets sheets;
  CMultiPropertySheet* sheet = nullptr;
  std::unique_ptr<CMainView> mainView;
  CAdminDoc* mainViewDoc = nullptr;
};

}  // namespace admindoc
