// The row model of the node-status data layer against a plain recount: after every edit of a
// fixed pseudo-random sequence (members added and removed, nodes expanded and collapsed,
// calls made and ended, lines reported, multicast roles that flip the single-row rule) each
// tab's first row of every entry, its row count and the entry of every row must equal what
// counting every entry's rows afresh, in tab order, gives.

#include "CNodeStatusDB.h"
#include "ConsoleStrings.h"
#include "DocumentHints.h"
#include "NodeStatusFakes.h"

#include "messages/CBitArray.h"
#include "messages/CStatusNetMsg.h"
#include "messages/StatusTables.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace nstest;

constexpr uint32_t kOn = TEL_NODE_CONNECT_STATE | TEL_DATA_CONNECT_STATE;

// Rows of one entry counted from the server's state, with none of the layer's caches.
long FreshRows(CNodeStatusEntry& entry) {
  CKernelData& server = *entry.server;
  CNodeStatus& status = server.NodeStatusAt(entry.number);
  const uint8_t* row = server.FindRecord(entry.number, kNodeBaseTableId);
  const uint32_t word = status.GetNodeWord();
  bool single = false;
  if (row != nullptr) {
    const int64_t calls =
        CKernelData::RowInt(server.GetTable(kNodeBaseTableId), row, "MaxNumberOfCalls");
    single = (calls == 1 && !(word & TEL_MULTICAST_MASTER)) ||
             (calls != 1 && (word & TEL_MULTICAST_SLAVE));
  }
  long count = single ? 1 : 1 + long(status.GetPBXCalls().size());
  if (CBaseData* lines = StatusTableOf(status, STATUS_TABLE_LINES))
    count += lines->GetRecordCount();
  return entry.collapsed ? 1 : count;
}

// A node with two calls that becomes a multicast slave is single row from then on: its call
// rows go, so the whole tab is redrawn and the next node's rows move up.
TEST(NodeStatusRows, AMulticastRoleThatTurnsTheSingleRowRuleRedrawsTheTab) {
  RegisterConsoleStrings();
  FakeDocument document;
  FakeTabHost host;
  CNodeStatusDB db(document, host);
  auto server = MakeServer("127.0.0.2", "ZLM", {{"2000", "A", 0x200, 4}, {"2001", "B", 0x200, 4}},
                           {{"9001", 0, "Tab 1"}}, {{"9001", 0, "2000"}, {"9001", 0, "2001"}});
  document.servers = {server.get()};
  db.LoadAllServers();
  RecordingView* tab = host.Find("Tab 1");
  for (int32_t id : {1, 2})
    server->ApplyDistributionStatus(
        Status("2000", 0, kOn | TEL_CREATE_NEW_CALL, id, TEL_STATE_TALKING, "X"), true);
  db.OnHint(tab, HINT_DISTRIBUTION_STATUS, server.get());
  ASSERT_EQ(db.GetRowCount(tab), 4);
  CNodeStatusEntry* second = db.EntriesOf(tab)[1];
  ASSERT_EQ(db.FirstRowOf(tab, second), 3);

  tab->calls.clear();
  server->ApplyDistributionStatus(Status("2000", 1, kOn | TEL_MULTICAST_SLAVE, 0), true);
  db.OnHint(tab, HINT_DISTRIBUTION_STATUS, server.get());
  EXPECT_EQ(tab->calls, std::vector<std::string>{"all"});
  EXPECT_EQ(db.GetRowCount(tab), 2);
  EXPECT_EQ(db.FirstRowOf(tab, second), 1);
}

TEST(NodeStatusRows, IndexAgreesWithAPlainRecountThroughEdits) {
  RegisterConsoleStrings();
  FakeDocument document;
  FakeTabHost host;
  CNodeStatusDB db(document, host);
  std::vector<NodeRow> nodes;
  std::vector<std::string> numbers;
  for (int i = 0; i < 10; ++i) {
    const std::string number = std::to_string(2000 + i);
    // Every third node takes one call only: single row unless a multicast master.
    nodes.push_back({number, "Node " + number, 0x200, int16_t(i % 3 == 0 ? 1 : 4)});
    numbers.push_back(number);
  }
  auto server = MakeServer("127.0.0.2", "ZLM", nodes, {{"9001", 0, "Tab 1"}, {"9001", 1, "Tab 2"}},
                           {{"9001", 0, "2000"}, {"9001", 1, "2001"}});
  document.servers = {server.get()};
  db.LoadAllServers();
  std::vector<INodeStatusView*> tabs = {host.Find("Tab 1"), host.Find("Tab 2")};
  ASSERT_NE(tabs[0], nullptr);
  ASSERT_NE(tabs[1], nullptr);

  auto hintAll = [&](int hint) {
    for (INodeStatusView* tab : tabs) db.OnHint(tab, hint, server.get());
  };
  std::string edit;  // the last edit, for the failure's trace
  auto check = [&](int step) {
    for (INodeStatusView* tab : tabs) {
      SCOPED_TRACE("step " + std::to_string(step) + " after " + edit + ", " + tab->GetTabName());
      const std::vector<CNodeStatusEntry*> entries = db.EntriesOf(tab);
      std::vector<long> firsts;
      long total = 0;
      for (CNodeStatusEntry* entry : entries) {
        firsts.push_back(total);
        total += FreshRows(*entry);
      }
      ASSERT_EQ(db.GetRowCount(tab), total);
      for (size_t i = 0; i < entries.size(); ++i)
        ASSERT_EQ(db.FirstRowOf(tab, entries[i]), firsts[i]) << entries[i]->number;
      for (long row = 0, i = -1; row < total; ++row) {
        if (i + 1 < long(entries.size()) && firsts[size_t(i + 1)] == row) ++i;
        int offset = -1;
        ASSERT_EQ(db.EntryOfRow(tab, row, &offset), entries[size_t(i)]) << row;
        ASSERT_EQ(offset, row - firsts[size_t(i)]);
      }
      // An entry of the other tab only has no row here.
      for (INodeStatusView* other : tabs)
        for (CNodeStatusEntry* entry : db.EntriesOf(other))
          if (std::find(entries.begin(), entries.end(), entry) == entries.end())
            ASSERT_EQ(db.FirstRowOf(tab, entry), -1);
    }
  };

  std::mt19937 random(44);
  auto pick = [&](size_t n) { return size_t(random() % n); };
  int32_t nextCall = 1, nextLine = 1;
  std::map<std::string, std::vector<int32_t>> calls;
  for (int step = 0; step < 600; ++step) {
    INodeStatusView* tab = tabs[pick(2)];
    const std::string& number = numbers[pick(numbers.size())];
    const size_t kind = pick(8);
    const char* kinds[] = {"add", "remove", "expand", "call", "call", "hang-up", "role", "lines"};
    edit = std::string(kinds[kind]) + " " + number + " in " + tab->GetTabName();
    switch (kind) {
      case 0:
        db.AddMember(tab, *server, number);
        break;
      case 1: {
        const size_t count = db.EntriesOf(tab).size();
        if (count > 0) db.RemoveEntry(int(pick(count)), tab);
        break;
      }
      case 2: {
        const long rows = db.GetRowCount(tab);
        if (rows > 0) db.ToggleExpand(tab, long(pick(size_t(rows))), int(pick(3)));
        break;
      }
      case 3:
      case 4: {
        const int32_t id = nextCall++;
        calls[number].push_back(id);
        server->ApplyDistributionStatus(
            Status(number, 0, kOn | TEL_CREATE_NEW_CALL, id, TEL_STATE_TALKING, "X"), true);
        hintAll(HINT_DISTRIBUTION_STATUS);
        break;
      }
      case 5: {
        std::vector<int32_t>& held = calls[number];
        if (held.empty()) break;
        const size_t at = pick(held.size());
        server->ApplyDistributionStatus(Status(number, 0, kOn | TEL_DESTROY_CALL, held[at]), true);
        held.erase(held.begin() + long(at));
        hintAll(HINT_DISTRIBUTION_STATUS);
        break;
      }
      case 6: {
        // A multicast role (or none): flips the single-row rule of the node.
        const uint32_t roles[] = {0, TEL_MULTICAST_MASTER, TEL_MULTICAST_SLAVE};
        server->ApplyDistributionStatus(Status(number, 1, kOn | roles[pick(3)], 0), true);
        hintAll(HINT_DISTRIBUTION_STATUS);
        break;
      }
      case 7: {
        CDatabaseMsg tables;
        CBitArray bits{uint16_t(3 * kStatusMaskBitsPerTable)};
        CBaseData* lines = tables.AddTable(NewStatusTable(STATUS_TABLE_LINES).release());
        CStatusChangeMask(&bits).SetTableChanged(STATUS_TABLE_LINES, true);
        for (size_t n = 1 + pick(2); n > 0; --n) {
          lines->AddRecord();
          lines->SetLong("LineID", nextLine++);
          lines->SetText("F_LINES_PHONE", "100");
          lines->SetByte("F_LINES_STATE", 2);
          lines->BuildKeys(true);
        }
        CStatusNetMsg report(&bits, &tables, 1, number);
        server->ApplyEndpointStatusReport(report);
        hintAll(HINT_ENDPOINT_STATUS);
        break;
      }
    }
    check(step);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
