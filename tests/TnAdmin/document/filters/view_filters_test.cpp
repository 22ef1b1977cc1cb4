// The six view filters: Passes and CollectChanges as tables of cases on one server built
// with the document fixture, with the two-calls case and a node that names itself as its
// parent.

#include "filters/CViewFilterBase.h"
#include "DocumentFixture.h"
#include "DocumentHints.h"

#include "CNodeSelection.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <tuple>

namespace {

using docfixture::CServerFixture;

constexpr ItemType kZoneItem = ITEM_ZONE;

// Builds a new filter on every call, with 6 and any other number falling to the last case. State
// that has to last between two checks, such as a running call, must therefore live in the server
// and not in the filter.
std::unique_ptr<CViewFilterBase> MakeFilter(uint32_t id) {
  switch (id) {
    case 1:
      return std::make_unique<CVFEntireSystem>();
    case 2:
      return std::make_unique<CVFSystemInCall>();
    case 3:
      return std::make_unique<CVFSystemLoggedOn>();
    case 4:
      return std::make_unique<CVFSystemNotLoggedOn>();
    case 5:
      return std::make_unique<CVFSystemOutdated>();
    default:
      return std::make_unique<CVFSystemNoBWGroup>();
  }
}

// Builds a status message for one node. The tests use these bits of nodeWord: 0x1 and 0x40000 log
// a node in, 0x2 and 0x80000 log it out, 0x100 begins a call and 0x400 ends one.
CDistributionStatusMsg Status(const std::string& number, uint32_t nodeWord, int32_t callId = 0) {
  CDistributionStatusMsg m;
  m.nodeNumber = number;
  m.nodeWord = nodeWord;
  m.callType = 1;
  m.callId = callId;
  return m;
}

class ViewFilters : public ::testing::Test {
 protected:
  void SetUp() override {
    CServerFixture f;
    f.Admin("9001", 3)
        .Node({.number = "9001", .description = "admin", .mask = 0x1})
        .Node({.number = "Desktop", .description = "Template"})
        .Node({.number = "2000", .description = "Logged in"})
        .Node({.number = "2001", .description = "In a call"})
        .Node({.number = "2002", .description = "Data connected"})
        .Node({.number = "Z", .description = "Zone", .mask = 0x4})
        .Node({.number = "2003", .description = "In the zone", .parent = "Z"})
        .Node({.number = "2005", .description = "Idle"});
    ASSERT_TRUE(f.Load(server, "9001"));
    // 2004 names itself as its parent.
    CBaseData* nodes = server.GetTable(kNodeBaseTableId);
    // Cyclic rows are written straight into the loaded table. With UniqueID and ParentUniqueID
    // both 500, a walk up the parents of 2004 comes back to 2004 at once.
    nodes->AddRecord();
    nodes->SetText("Number", "2004");
    nodes->SetText("Description", "Cycle");
    nodes->SetInt64("NodeTypeMask", 0x200);
    nodes->SetLong("UniqueID", 500);
    nodes->SetLong("ParentUniqueID", 500);
    nodes->BuildKeys(true);
    // 2006 and 2007 name each other.
    for (auto [number, uid, parent] :
         {std::tuple{"2006", 501, 502}, std::tuple{"2007", 502, 501}}) {
      // 2006 has UniqueID 501 and parent 502, 2007 the reverse, so a walk up from either returns
      // to its start after two steps and meets no row without a parent.
      nodes->AddRecord();
      nodes->SetText("Number", number);
      nodes->SetText("Description", "Loop");
      nodes->SetInt64("NodeTypeMask", 0x200);
      nodes->SetLong("UniqueID", uid);
      nodes->SetLong("ParentUniqueID", parent);
      nodes->BuildKeys(true);
    }
    // Gives the listed nodes a known base of zeros first. The calls after the loop then overwrite
    // single nodes, so they have to stay behind it.
    for (const char* number :
         {"9001", "Desktop", "2000", "2001", "2002", "Z", "2003", "2004", "2005"})
      SetNode(number, 0, 0, 0);
    // A BWGroup of -1 stands for no bandwidth group. Desktop and 9001 get it too, so that filter 6
    // has to turn them down for another reason than their group.
    SetNode("2000", -1, 5, 6);  // outdated: same application, older ZRT
    SetNode("2001", 3, 6, 0);   // newer application
    SetNode("Desktop", -1, 0, 0);
    SetNode("9001", -1, 0, 0);

    CApplicationVersionsData versions;
    // The one version row is number 10 with AppVer 5 and ZRTVer 7. Node 2000 at 5 and 6 is behind
    // it, node 2001 at 6 and 0 is ahead because the application number is compared first.
    versions.AddRecord();
    versions.SetLong("VersionID", 10);
    versions.SetLong("AppVer", 5);
    versions.SetLong("ZRTVer", 7);
    versions.BuildKeys(true);
    server.GetTables()->AddTableCopy(&versions);
    // The rows cover the ways a requirement can fail to count: 2002 requires 0, 2005 requires
    // version 11, which has no row, and "gone" has no node. The table stays in a member because
    // one test also places it in the last message.
    upgrades = std::make_unique<CAppUpgradeData>();
    for (auto [number, required] :
         std::initializer_list<std::pair<const char*, int>>{{"2000", 10},
                                                            {"2001", 10},
                                                            {"2002", 0},
                                                            {"2005", 11},
                                                            {"Desktop", 10},
                                                            {"9001", 10},
                                                            {"gone", 10}}) {
      upgrades->AddRecord();
      upgrades->SetText("Number", number);
      upgrades->SetLong("RequiredVersionID", required);
      upgrades->BuildKeys(true);
    }
    server.GetTables()->AddTableCopy(upgrades.get());

    // Leaves 2000 logged in, 2002 connected by data and 2001 logged in with call 7 running. The
    // status filters report on the status applied last, so tests that collect from them apply
    // their own first.
    server.ApplyDistributionStatus(Status("2000", 0x1), true);
    server.ApplyDistributionStatus(Status("2002", 0x40000), true);
    server.ApplyDistributionStatus(Status("2001", 0x1 | 0x100, 7), true);
  }

  // Finds the node by a scan over the Number column and sets its three values. A number without a
  // row changes nothing and gives no error, so a misspelt one goes unnoticed here.
  void SetNode(const std::string& number, int32_t bwGroup, int32_t app, int32_t zrt) {
    CBaseData* nodes = server.GetTable(kNodeBaseTableId);
    for (int i = 0; i < nodes->GetRecordCount(); ++i) {
      if (CKernelData::RowText(nodes, nodes->GetRecord(i), "Number") != number) continue;
      // The setters write to the row under the cursor, so it must be moved before them.
      nodes->SetCursor(i);
      nodes->SetLong("BWGroup", bwGroup);
      nodes->SetLong("AppVersion", app);
      nodes->SetLong("ZRTVersion", zrt);
    }
  }

  // Makes a selection of one item bound to the fixture's server. The type is taken as given and
  // not checked against the node row, which lets a case pair a plain node with a foreign item
  // type.
  CNodeSelection One(const std::string& number, ItemType type = ITEM_DESKTOP) {
    CNodeSelection selection;
    selection.Add(type, number, &server);
    return selection;
  }

  // Starts from an empty list each time, so results from an earlier hint cannot mix with those of
  // this one.
  FilterResultList Collect(uint32_t id, int hint) {
    FilterResultList results;
    MakeFilter(id)->CollectChanges(&server, results, hint);
    return results;
  }

  CKernelData server;
  std::unique_ptr<CAppUpgradeData> upgrades;
};

TEST_F(ViewFilters, IdsAndNames) {
  const char* names[] = {"Entire System",
                         "Systems In Call",
                         "Systems Logged In",
                         "Systems Not Logged In",
                         "Systems with an outdated version",
                         "Systems without Bandwidth group"};
  for (uint32_t id = 1; id <= 6; ++id) {
    EXPECT_EQ(MakeFilter(id)->GetId(), id);
    EXPECT_STREQ(MakeFilter(id)->GetName(), names[id - 1]);
  }
}

struct PassCase {
  uint32_t filter;
  const char* number;
  ItemType type;
  bool passes;
};

TEST_F(ViewFilters, Passes) {
  // For filter 6 the group decides first: 2000 with -1 passes and 2001 with 3 does not. Desktop
  // and 9001 also have -1 but fail as the template and by their kind. Filter 1 accepts even a
  // number without a node row.
  const PassCase cases[] = {
      {1, "2005", ITEM_DESKTOP, true},
      {1, "nothing", ITEM_DESKTOP, true},
      {2, "2001", ITEM_DESKTOP, true},
      {2, "2000", ITEM_DESKTOP, false},
      {2, "unknown", ITEM_DESKTOP, false},
      {3, "2000", ITEM_DESKTOP, true},
      {3, "2002", ITEM_DESKTOP, true},  // data connected counts as logged in
      {3, "2005", ITEM_DESKTOP, false},
      {4, "2005", ITEM_DESKTOP, true},
      {4, "2000", ITEM_DESKTOP, false},        // logged in
      {4, "2002", ITEM_DESKTOP, false},        // logged in by data
      {4, "none", ITEM_DESKTOP, false},        // no node row
      {4, "2005", ITEM_SERVER, false},         // item type outside the set
      {4, "Desktop", ITEM_TEMPLATE, false},    // template
      {4, "Z", kZoneItem, false},              // a zone
      {4, "2003", ITEM_DESKTOP, false},        // inside a zone
      {4, "2004", ITEM_DESKTOP, true},         // its own parent: the walk ends
      {5, "2000", ITEM_DESKTOP, true},         // same AppVersion, ZRT one lower
      {5, "2001", ITEM_DESKTOP, false},        // newer application, whatever ZRT
      {5, "2002", ITEM_DESKTOP, false},        // required version 0
      {5, "2005", ITEM_DESKTOP, false},        // no version row
      {5, "2003", ITEM_DESKTOP, false},        // no upgrade row
      {5, "Desktop", ITEM_TEMPLATE, false},    // template
      {5, "9001", ITEM_ZUDOZEROVOZOZ, false},  // bit 0 of the kind
      {5, "none", ITEM_DESKTOP, false},
      {6, "2000", ITEM_DESKTOP, true},
      {6, "2001", ITEM_DESKTOP, false},
      {6, "Desktop", ITEM_TEMPLATE, false},
      {6, "9001", ITEM_ZUDOZEROVOZOZ, false},
      {6, "none", ITEM_DESKTOP, false},
  };
  for (const PassCase& c : cases)
    EXPECT_EQ(MakeFilter(c.filter)->Passes(One(c.number, c.type)), c.passes)
        << "filter " << c.filter << " node " << c.number;
}

TEST_F(ViewFilters, EmptySelectionOrNoServerPassesEveryFilter) {
  CNodeSelection empty;
  CNodeSelection serverless;
  // With a server, node 2000 fails filters 2 and 4. Passing all six here shows that the missing
  // server settles the answer before the node is looked at.
  serverless.Add(ITEM_DESKTOP, "2000", nullptr);
  for (uint32_t id = 1; id <= 6; ++id) {
    EXPECT_TRUE(MakeFilter(id)->Passes(empty)) << id;
    EXPECT_TRUE(MakeFilter(id)->Passes(serverless)) << id;
  }
}

TEST_F(ViewFilters, NoTableSetFailsFiveAndSix) {
  // A server that was never loaded has no tables. Unlike a missing server, which lets everything
  // pass, this makes filters 5 and 6 refuse.
  CKernelData bare;
  CNodeSelection selection;
  selection.Add(ITEM_DESKTOP, "2000", &bare);
  EXPECT_FALSE(MakeFilter(5)->Passes(selection));
  EXPECT_FALSE(MakeFilter(6)->Passes(selection));
  FilterResultList results;
  // HINT_DB_AFTER is the hint both filters react to, so the empty result comes from the missing
  // tables and not from an ignored hint.
  MakeFilter(6)->CollectChanges(&bare, results, HINT_DB_AFTER);
  MakeFilter(5)->CollectChanges(&bare, results, HINT_DB_AFTER);
  EXPECT_TRUE(results.empty());
}

TEST_F(ViewFilters, InCallReportsFirstCallAndLastCallEnd) {
  struct Step {
    uint32_t nodeWord;
    int32_t callId;
    int expected;  // 0: nothing
  };
  // The steps build on each other and cannot be reordered. Calls 1 and 2 begin, so the end of call
  // 1 leaves one running and reports nothing; the end of call 2 leaves none and the node goes out.
  const Step steps[] = {
      {0x1 | 0x100, 1, FILTER_ENTERS},  // first call
      {0x1 | 0x100, 2, FILTER_ENTERS},  // a second one: the tree keeps the node it shows
      {0x1, 0, 0},                      // no call event
      {0x1 | 0x400, 1, 0},              // one call left
      {0x1 | 0x400, 2, FILTER_LEAVES},  // the last one ended
  };
  for (const Step& s : steps) {
    server.ApplyDistributionStatus(Status("2005", s.nodeWord, s.callId), true);
    // Both status hints must give the same answer for one status. The second pass also shows that
    // collecting does not use the status up.
    for (int hint : {HINT_DISTRIBUTION_STATUS, HINT_ENDPOINT_STATUS}) {
      FilterResultList results = Collect(2, hint);
      if (s.expected == 0) {
        EXPECT_TRUE(results.empty()) << s.callId;
        continue;
      }
      // Must be fatal, since the next lines index the first element.
      ASSERT_EQ(results.size(), 1u) << s.callId;
      EXPECT_EQ(results[0].key, "2005");
      EXPECT_EQ(results[0].code, s.expected) << s.callId;
    }
    EXPECT_TRUE(Collect(2, HINT_DB_AFTER).empty());
  }
}

TEST_F(ViewFilters, LoggedInAndNotLoggedInFollowTheStatusNode) {
  struct Case {
    const char* number;
    uint32_t nodeWord;
    int loggedIn;     // filter 3
    int notLoggedIn;  // filter 4; 0: nothing
  };
  // The two filters mirror each other as long as the node has a row. For "ghost" filter 3 still
  // reports a leave, while filter 4 stays silent. Node 2003 enters filter 4 here although Passes
  // refuses it for lying in a zone.
  const Case cases[] = {
      {"2005", 0x1, FILTER_ENTERS, FILTER_LEAVES},
      {"2005", 0x2, FILTER_LEAVES, FILTER_ENTERS},
      {"2003", 0x40000, FILTER_ENTERS, FILTER_LEAVES},
      {"2003", 0x80000, FILTER_LEAVES, FILTER_ENTERS},  // zone not applied here
      {"ghost", 0x2, FILTER_LEAVES, 0},                 // no node row
  };
  for (const Case& c : cases) {
    server.ApplyDistributionStatus(Status(c.number, c.nodeWord), true);
    FilterResultList three = Collect(3, HINT_ENDPOINT_STATUS);
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(three[0].key, c.number);
    EXPECT_EQ(three[0].code, c.loggedIn) << c.number;
    FilterResultList four = Collect(4, HINT_DISTRIBUTION_STATUS);
    if (c.notLoggedIn == 0) {
      EXPECT_TRUE(four.empty());
    } else {
      ASSERT_EQ(four.size(), 1u);
      EXPECT_EQ(four[0].code, c.notLoggedIn) << c.number;
    }
    // Hints outside the two status ones must yield nothing, even though a fresh status is waiting
    // in the server.
    EXPECT_TRUE(Collect(3, HINT_DB_AFTER).empty());
    EXPECT_TRUE(Collect(4, HINT_SERVER_DATA_CHANGED).empty());
  }
  FilterResultList none;
  MakeFilter(3)->CollectChanges(nullptr, none, HINT_ENDPOINT_STATUS);
  EXPECT_TRUE(none.empty());
}

TEST_F(ViewFilters, OutdatedReportsTheMergedUpgradeRows) {
  // Filter 5 takes its candidates from the last merged message, while versions and nodes come from
  // the server's tables. Without this copy there would be no upgrade rows to report.
  server.GetLastMessage().AddTableCopy(upgrades.get());
  FilterResultList results = Collect(5, HINT_DB_AFTER);
  // Seven upgrade rows give six results, because "gone" has no node row. A row that does not make
  // its node outdated is reported as leaving, not left out. Results follow the order in which the
  // rows were added.
  const std::vector<std::pair<std::string, int>> expected = {
      {"2000", FILTER_ENTERS}, {"2001", FILTER_LEAVES},    {"2002", FILTER_LEAVES},
      {"2005", FILTER_LEAVES}, {"Desktop", FILTER_LEAVES}, {"9001", FILTER_LEAVES}};
  ASSERT_EQ(results.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(results[i].key, expected[i].first);
    EXPECT_EQ(results[i].code, expected[i].second) << results[i].key;
  }
  EXPECT_TRUE(Collect(5, HINT_ENDPOINT_STATUS).empty());
}

TEST_F(ViewFilters, NoBandwidthGroupReportsEveryNode) {
  FilterResultList results = Collect(6, HINT_DB_AFTER);
  CBaseData* nodes = server.GetTable(kNodeBaseTableId);
  // One result per node row is required, including the cyclic rows added by the fixture, so
  // collecting must also get through those.
  ASSERT_EQ(results.size(), size_t(nodes->GetRecordCount()));
  for (const FILTER_RESULT& r : results) {
    const int expected = r.key == "2000" ? FILTER_ENTERS : FILTER_LEAVES;
    EXPECT_EQ(r.code, expected) << r.key;
  }
  EXPECT_TRUE(Collect(6, HINT_DISTRIBUTION_STATUS).empty());
}

TEST_F(ViewFilters, NoBandwidthGroupExcludesOnlyTheExactTemplateDescription) {
  CBaseData* nodes = server.GetTable(kNodeBaseTableId);
  // The near misses differ by one letter more, one less, case, emptiness or a longer text, so a
  // prefix match or a comparison that ignores case would fail.
  const std::map<std::string, std::string> descriptions = {
      {"3000", "Templates"}, {"3001", "Templat"}, {"3002", "template"},
      {"3003", "Template"},  {"3004", ""},        {"3005", "Template and more"}};
  for (const auto& [number, description] : descriptions) {
    nodes->AddRecord();
    nodes->SetText("Number", number);
    nodes->SetText("Description", description);
    // All six rows lack a group, which leaves the description as the deciding value.
    nodes->SetLong("BWGroup", -1);
    nodes->BuildKeys(true);
  }
  std::map<std::string, int> codes;
  // The list also holds the fixture's nodes, so results are looked up by number. A node without a
  // result would read as 0 and fail the comparison.
  for (const FILTER_RESULT& r : Collect(6, HINT_DB_AFTER)) codes[r.key] = r.code;
  for (const auto& [number, description] : descriptions)
    EXPECT_EQ(codes[number], description == "Template" ? FILTER_LEAVES : FILTER_ENTERS)
        << description;
  // Passes and CollectChanges must apply the same rule; if they differed, a node could be shown by
  // one and removed by the other.
  for (const auto& [number, description] : descriptions)
    EXPECT_EQ(MakeFilter(6)->Passes(One(number)), description != "Template") << description;
}

TEST_F(ViewFilters, EntireSystemReportsNothing) {
  // Filter 1 accepts every node, so no event can change what belongs to it, whichever hint from 0
  // to 12 arrives.
  for (int hint = 0; hint <= 12; ++hint) EXPECT_TRUE(Collect(1, hint).empty());
}

}  // namespace
