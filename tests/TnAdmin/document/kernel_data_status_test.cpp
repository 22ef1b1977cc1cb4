/*
 * Checks in memory, with no server, how CKernelData sizes its node status map, keeps call and
 * multicast totals and finds mirror nodes. Hand-built status messages go in through
 * ApplyDistributionStatus, which updates the node's own entry and the totals of the whole server
 * together. Node tables are either passed to SizeNodeStatusMap or delivered as a change set after
 * ResetData. Sizing has to come before the first status entry, since a map in use keeps its size.
 * Each case makes its own CKernelData, so no totals carry over.
 */
#include "CKernelData.h"
#include "KernelDataFixtures.h"

#include "messages/CDistributionStatusMsg.h"
#include "messages/StatusTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kdtest::Node;

TEST(KernelDataStatus, StatusMapIsSizedFromStatusBearingNodes) {
  // The expected sizes follow the node count plus a fifth, rounded down and then raised to a
  // listed prime: 200 gives 240 and then 241, 1019 gives 1222 and then 1223. 1100 gives 1320,
  // which is used as it is.
  const struct {
    int nodes;
    unsigned buckets;
  } cases[] = {{0, 2}, {195, 239}, {200, 241}, {1019, 1223}, {1100, 1320}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nodes);
    CKernelData server;
    CNodeBaseData table;
    // Even rows have their kind bit in the upper half of the 64-bit mask and odd rows in the lower
    // half, so a count that looked at one half would come out about half as large.
    for (int i = 0; i < c.nodes; ++i)
      kdtest::AddNode(table, {std::to_string(1000 + i), "n", i % 2 ? 0x200 : (1ll << 32)});
    // Neither templates nor kinds without status count.
    kdtest::AddNode(table, {"DeskTop", "Template", 0x200});
    kdtest::AddNode(table, {"G", "group", 0x40000});
    server.SizeNodeStatusMap(table);
    EXPECT_EQ(server.GetNodeStatusHashSize(), c.buckets);
    EXPECT_TRUE(server.HasNodeStatusHashTable());
  }
  // The fifth is rounded down here too: 192 times 1.2 is 230.4, taken as 230.
  EXPECT_EQ(CKernelData::StatusHashSizeFor(192), 239u);  // v = 230 -> 239 (233 is not used)
}

TEST(KernelDataStatus, SizingHappensOnlyWhileTheMapIsEmpty) {
  CKernelData server;
  // Looking up a status this way creates the entry, so the map is no longer empty when sizing is
  // asked for and keeps its 17 buckets.
  server.NodeStatusAt("1");
  CNodeBaseData table;
  for (int i = 0; i < 200; ++i) kdtest::AddNode(table, {std::to_string(i), "n"});
  server.SizeNodeStatusMap(table);
  EXPECT_EQ(server.GetNodeStatusHashSize(), 17u);
}

// The node word comes before the state word, and both are uint32_t, so swapped arguments would
// compile unnoticed. Type 0 makes a PBX call and type 1 an endpoint call.
CDistributionStatusMsg Status(const char* number, uint32_t nodeWord, uint32_t state, int32_t callId,
                              uint64_t event, uint32_t type = 0, const char* text = "") {
  CDistributionStatusMsg m;
  m.nodeNumber = number;
  m.stateWord = state;
  m.nodeWord = nodeWord;
  m.callId = callId;
  m.callEvent = event;
  m.callType = type;
  m.text = text;
  return m;
}

TEST(KernelDataStatus, TotalsFollowCallsAndMulticastMasters) {
  CKernelData server;
  const uint32_t on = TEL_NODE_CONNECT_STATE | TEL_DATA_CONNECT_STATE;
  // A talking PBX call with bandwidth 384, counted only with the flag.
  server.ApplyDistributionStatus(Status("2000", on | TEL_CREATE_NEW_CALL, 0, 5, TEL_STATE_TALKING),
                                 true);
  // Same node and call id 5 as before, so this adds bandwidth to the existing call; the figure
  // travels as text.
  server.ApplyDistributionStatus(Status("2000", 0, on, 5, kCallEventBandwidth, 0, "384"), true);
  EXPECT_EQ(server.GetLastStatusNode(), "2000");
  const int16_t talking = server.GetTalkingCalls();
  EXPECT_EQ(talking, 1);
  EXPECT_EQ(server.GetTalkingBandwidth(), 384);
  // Only one node has calls so far, so the server's totals must equal that node's own.
  EXPECT_EQ(talking, server.FindNodeStatus("2000")->GetTalkingCalls());
  EXPECT_EQ(server.GetTalkingBandwidth(), server.FindNodeStatus("2000")->GetTalkingBandwidth());
  server.ApplyDistributionStatus(Status("2001", on | TEL_CREATE_NEW_CALL, 0, 6, TEL_STATE_TALKING),
                                 false);
  EXPECT_EQ(server.GetTalkingCalls(), talking);  // not counted

  // An endpoint call always counts.
  server.ApplyDistributionStatus(Status("2002", on | TEL_CREATE_NEW_CALL, 0, 7, 0, 1), false);
  EXPECT_EQ(server.GetEndpointCalls(), 1);

  // A node becomes multicast master, then the multicast ends.
  server.ApplyDistributionStatus(Status("3000", TEL_MULTICAST_MASTER, on, 0, 0), false);
  EXPECT_EQ(server.GetMulticastMasters(), 1);
  // The end bit wins over the master bit sent with it, and the total goes from 1 back to 0.
  server.ApplyDistributionStatus(Status("3000", TEL_MULTICAST_MASTER | TEL_MULTICAST_END, on, 0, 0),
                                 false);
  EXPECT_EQ(server.GetMulticastMasters(), 0);
  EXPECT_EQ(server.GetTalkingCalls(), talking);
}

TEST(KernelDataStatus, MirrorNodeByBandwidthGroupOrParent) {
  // A small table is searched row by row, a large one through its value index: the same
  // answers either way.
  for (int filler : {0, 40}) {
    SCOPED_TRACE(filler);
    CKernelData server;
    server.ResetData();
    CDatabaseMsg load;
    // The last two values are the parent's UniqueID and the bandwidth group's: 2000 names group
    // 50, which is BW, while 2001 names 99, which no row has. T1 and T2 share parent 60, and
    // 0x200000 in the high word is the same bit as 1ll << 53.
    std::vector<kdtest::Node> rows = {{"BW", "group", 1ll << 53, 50},
                                      {"2000", "desk", 0x200, 51, -1, 50},
                                      {"P1", "parent", 0x4, 60},
                                      {"T1", "bridge service", 1ll << 53 | 0, 61, 60},
                                      {"T2", "service", int64_t(0x200000) << 32, 62, 60},
                                      {"2001", "desk", 0x200, 63, -1, 99}};
    // The filler's numbers and UniqueIDs stay clear of those above, so it changes the table's size
    // but not the answers.
    for (int i = 0; i < filler; ++i)
      rows.push_back({std::to_string(5000 + i), "desk", 0x200, 1000 + i, -1, 0});
    kdtest::NodeTable(load, rows);
    ASSERT_TRUE(kdtest::Deliver(server, load, DB_ADDNEW));
    CBaseData* nodes = server.GetTable(kNodeBaseTableId);
    EXPECT_EQ(CKernelData::RowText(nodes, server.GetMirrorNode("2000"), "Number"), "BW");
    // High-word bit 0x200000: the last node with the same parent, possibly itself.
    EXPECT_EQ(CKernelData::RowText(nodes, server.GetMirrorNode("T2"), "Number"), "T2");
    EXPECT_EQ(server.GetMirrorNode("2001"), nullptr);
    EXPECT_EQ(server.GetMirrorNode("none"), nullptr);
  }
}

TEST(KernelDataStatus, ResetAndDropClearStatusAndTotals) {
  CKernelData server;
  server.ResetData();
  // Leaves one status entry and one multicast master behind, without which the zeros below would
  // prove nothing.
  server.ApplyDistributionStatus(Status("3000", TEL_MULTICAST_MASTER, 1, 0, 0), false);
  server.DropData();
  EXPECT_EQ(server.GetTables(), nullptr);
  EXPECT_EQ(server.GetNodeStatusCount(), 0u);
  EXPECT_EQ(server.GetMulticastMasters(), 0);
  EXPECT_EQ(server.FindRecord("3000", kNodeBaseTableId), nullptr);
  EXPECT_EQ(server.GetAdminLevel(), 0);
  EXPECT_EQ(server.GetStewardURL(), "");
}

}  // namespace
