// A node added through its new-item sheet shows in the main tree once the sheet is closed,
// whether the stand-in acknowledges the sheet's change set before it broadcasts the new rows
// or after.

#include "AdminDocServer.h"
#include "NodeCommandFixtures.h"
#include "NodeItemTypes.h"

#include "CAdminDocTreeLink.h"
#include "CMainTree.h"
#include "CView.h"

#include <gtest/gtest.h>

namespace {

using namespace admindoc;

// Passes the document's update hints on to a real tree. The link is declared before the tree
// because members are built in that order and the tree's constructor takes the link's address.
class TreeOfDocument : public CView {
 public:
  explicit TreeOfDocument(CAdminDoc& doc) : link(&doc), tree(&link) { doc.AddView(this); }
  void OnUpdate(CView*, int hint, CObject* object) override {
    // An object that is null or of another class reaches the tree as null.
    tree.OnUpdate(hint, dynamic_cast<CKernelData*>(object));
  }
  CAdminDocTreeLink link;
  CMainTree tree;
};

class NewNodeInTree : public AdminDocServerBase {
 protected:
  void TearDown() override {
    // The base tears down first, while the view still exists, because AddView gave the document a
    // raw pointer to it.
    AdminDocServerBase::TearDown();
    view.reset();
  }
  nodefix::FakeNodeDialogs dialogs;
  std::unique_ptr<TreeOfDocument> view;
};

TEST_F(NewNodeInTree, AnEndPointInAZoneShowsBelowItsZone) {
  CAdminDoc& doc = NewDocument();
  view = std::make_unique<TreeOfDocument>(doc);
  prompt.Answer(Login());
  doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
  ASSERT_EQ(doc.GetServerCount(), 1);
  CKernelData* server = doc.GetServers().back();
  ASSERT_TRUE(PumpUntil([&] { return LoggedIn(server); }));
  dialogs.onSheet = [](CAdminDoc&, CKernelData* s, CDatabaseMsg& changes) {
    return s->SendDBMessage(changes, DB_CREATENEW, 1041) ? IDOK : IDCANCEL;
  };
  // Both passes share one login and one tree, so the second adds its end point beside the first.
  for (const char* order : {"ack", "broadcast"}) {
    SCOPED_TRACE(order);
    ASSERT_EQ(zlm->Control(std::string("order ") + order), "OK");
    CNodeSelection zone;
    zone.Add(NodeItemTypeByNumber(server, "8100"), "8100", server);
    // Sheets pile up across the passes, so the check is relative: 0 to 1, then 1 to 2.
    const size_t sheets = dialogs.sheets.size();
    doc.AddNode(uint32_t(nodefix::kEndpoint), 0, zone);
    ASSERT_EQ(dialogs.sheets.size(), sheets + 1);
    const CBaseData* rows = dialogs.sheets.back().rows->FindTableById(76);
    // The number comes from the sheet's own row, so each pass looks for the node it just added.
    const std::string number = CKernelData::RowText(rows, rows->GetRecord(0), "Number");
    CTreeItem* item = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
          item = view->tree.FindItem(nullptr, number.c_str(), 0, server, -1, true);
          return item != nullptr;
        },
        std::chrono::seconds(60)))
        << view->tree.Dump();
    bool belowZone = false;
    // Climbs through every ancestor, so levels between the zone and the end point do not matter.
    for (CTreeItem* up = item->parent; up; up = up->parent)
      belowZone |= up->Type() == ITEM_ZONE && up->Key() == "8100";
    EXPECT_TRUE(belowZone) << view->tree.Dump();
    EXPECT_EQ(item->Type(), ITEM_H323_ENDPOINT);
    // Once, and as the server made it.
    std::vector<CTreeItem*> all;
    // Given a vector, the same search gathers its matches, so a duplicate item would make the size
    // 2.
    view->tree.FindItem(nullptr, number.c_str(), 0, server, -1, true, &all);
    EXPECT_EQ(all.size(), 1u) << view->tree.Dump();
    EXPECT_GE(item->param->m_uniqueId, 0);
  }
}

}  // namespace
