// The golden database through a long repeatable run of updates, deletions and additions of node
// rows and filter changes, as messages arrive: each step keeps every item where its parent
// says it is (run under the address sanitizer, a removed item read again shows as well).

#include "GoldenFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace treetest;

TEST(MainTreeChurn, RepeatableUpdatesKeepTheTreeWhole) {
  CKernelData server;
  ASSERT_TRUE(LoadGoldenServer(server));
  CFakeDocument document;
  document.servers = {&server};
  CMainTree tree(&document);
  tree.Fill();
  std::mt19937 random(20261217);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  const std::vector<std::string> bw = {"-1", "500", "501"};
  const std::vector<std::string> parents = {"-1", "600", "700", "710", "720", "999"};
  int fresh = 0;
  for (int step = 0; step < 400; ++step) {
    const CBaseData* nodes = server.GetTable(kNodeBaseTableId);
    ASSERT_NE(nodes, nullptr);
    const int count = nodes->GetRecordCount();
    const int op = pick(6);
    if (op <= 2 && count > 0) {
      // Update one row: one field or two at random.
      const uint8_t* stored = nodes->GetRecord(pick(count));
      CTables change;
      CBaseData& out = change.Table(kNodeBaseTableId);
      out.AddRecord(stored);
      out.BuildKeys(true);
      for (int k = 0; k < 1 + pick(2); ++k) {
        switch (pick(6)) {
          case 0:
            SetField(out, "MACAddress", "00:AA:" + std::to_string(pick(50)));
            break;
          case 1:
            SetField(out, "StrIPAddress",
                     pick(2) ? "0.0.0.0" : "10.1.1." + std::to_string(pick(9)));
            break;
          case 2:
            SetField(out, "BWGroup", bw[size_t(pick(int(bw.size())))]);
            break;
          case 3:
            SetField(out, "ParentUniqueID", parents[size_t(pick(int(parents.size())))]);
            break;
          case 4:
            SetField(out, "Description", "Renamed " + std::to_string(pick(20)));
            break;
          default:
            SetField(out, "Number", "R" + std::to_string(step));
            break;
        }
      }
      ASSERT_TRUE(Deliver(server, tree, change.Message(), 2)) << step;
    } else if (op == 3 && count > 1) {
      CTables del;
      CBaseData& out = del.Table(kNodeBaseTableId);
      out.AddRecord(nodes->GetRecord(pick(count)));
      out.BuildKeys(true);
      ASSERT_TRUE(Deliver(server, tree, del.Message(), 3)) << step;
    } else if (op == 4) {
      const uint64_t masks[] = {0x200, 0x20, 0x4, 0x80000000, 0x20000000, 1ull << 53, 0x40000};
      CTables add;
      const std::string number = "N" + std::to_string(fresh++);
      add.Node(number, "Fresh " + number, masks[pick(7)],
               {{"UniqueID", std::to_string(2000 + fresh)},
                {"ParentUniqueID", parents[size_t(pick(int(parents.size())))]},
                {"BWGroup", bw[size_t(pick(int(bw.size())))]},
                {"StrIPAddress", "10.2.0." + std::to_string(pick(9))}});
      ASSERT_TRUE(Deliver(server, tree, add.Message(), 1)) << step;
    } else if (count > 0) {
      // The filter lets a node out or in again.
      const std::string key = CKernelData::RowText(nodes, nodes->GetRecord(pick(count)), "Number");
      document.changes = {{key, 1 + pick(2)}};
      tree.OnUpdate(10, &server);
      document.changes.clear();
    }
    ASSERT_EQ(MisplacedItems(tree.Root()), 0u) << step;
  }
}

}  // namespace
