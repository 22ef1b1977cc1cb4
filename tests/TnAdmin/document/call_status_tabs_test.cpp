// The administrator's node-status tabs and members as the call commands write them, over a
// loaded server whose sends are recorded (and acknowledged or refused by the test).
#include "CallStatusTabs.h"
#include "DocumentFixture.h"
#include "ServerTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using docfixture::CServerFixture;

// One row as handed to the sender, flattened so that tab rows (table 36) and member rows (table
// 35) can be compared alike. Rights stay 0 for a tab row.
struct SentRow {
  int16_t table;
  int16_t action;
  std::string parent;
  int16_t tab;
  std::string text;  // Name or MemberNumber
  int64_t rights;
};

// What callstatus has written is remembered outside the fixture, so it is forgotten before and
// after each test. Otherwise a tab acknowledged in one test would be found in the next.
class CallStatusTabs : public ::testing::Test {
 protected:
  void SetUp() override { callstatus::ForgetWritten(); }
  void TearDown() override { callstatus::ForgetWritten(); }

  void Load(CServerFixture& f) { ASSERT_TRUE(f.Load(server, "9001")); }

  // Stands in for the connection: it notes each row of the set in sent, counts the set once in
  // sends and returns acknowledge as it is at the time of the call. A test can therefore switch
  // from acceptance to refusal between two calls.
  callstatus::Sender Recorder() {
    return [this](CKernelData&, CDatabaseMsg& rows, int16_t action) {
      for (int t = 0; t < rows.GetTableCount(); ++t) {
        CBaseData* table = rows.GetTable(t);
        for (int i = 0; i < table->GetRecordCount(); ++i) {
          table->SetCursor(i);
          SentRow r{table->GetTableId(), action, table->GetText("ParentNumber"), -1, {}, 0};
          table->GetShort("TabIndex", r.tab);
          r.text =
              table->GetTableId() == 36 ? table->GetText("Name") : table->GetText("MemberNumber");
          if (table->GetTableId() == 35) {
            int64_t mask = 0;
            table->GetInt64("Permission", r.rights);
            table->GetInt64("Mask", mask);
            // Every right that is granted must also be named in the mask, and nothing more.
            EXPECT_EQ(mask, r.rights);
          }
          sent.push_back(r);
        }
      }
      ++sends;
      return acknowledge;
    };
  }

  CKernelData server;
  std::vector<SentRow> sent;
  int sends = 0;
  bool acknowledge = true;
};

// Administrator 9001 has tabs 4 and 1, with node 2000 as a member of tab 4. The rows of 9002 are
// there to be ignored.
CServerFixture WithTabs() {
  CServerFixture f;
  f.Admin("9001", 3).Node({.number = "9001", .mask = 0x1}).Node({.number = "2000"});
  f.AnyRow<CDistributionTabsData>({{"ParentNumber", "9001"}, {"Name", "Calls"}}, {{"TabIndex", 4}});
  f.AnyRow<CDistributionTabsData>({{"ParentNumber", "9001"}, {"Name", "Lab"}}, {{"TabIndex", 1}});
  // Another administrator's tabs: neither found by name nor counted for the next index.
  f.AnyRow<CDistributionTabsData>({{"ParentNumber", "9002"}, {"Name", "Mine"}}, {{"TabIndex", 9}});
  f.AnyRow<CDistributionGroupsData>(
      {{"ParentNumber", "9001"}, {"MemberNumber", "2000"}},
      {{"TabIndex", 4}, {"Permission", callstatus::kMemberRights}, {"Mask", 1}});
  f.AnyRow<CDistributionGroupsData>({{"ParentNumber", "9002"}, {"MemberNumber", "2001"}},
                                    {{"TabIndex", 4}, {"Permission", 1}, {"Mask", 1}});
  return f;
}

TEST_F(CallStatusTabs, ATabIsFoundByItsNameAmongTheAdministratorsOwn) {
  CServerFixture f = WithTabs();
  Load(f);
  // The next index is the highest own index plus one: 4 and 1 give 5, and the gaps at 0, 2 and 3
  // aren't filled. Counting the foreign tab 9 would give 10.
  const struct {
    const char* name;
    int16_t found;
    int16_t next;
  } cases[] = {
      {"Calls", 4, 0},
      {"calls", -1, 5},  // case-sensitive
      {"Mine", -1, 5},   // another administrator's
      {"New", -1, 5},
  };
  for (const auto& c : cases) {
    // A value no lookup returns, so an index that was left unset shows up in the comparison.
    int16_t next = -7;
    EXPECT_EQ(callstatus::FindTab(server, c.name, &next), c.found) << c.name;
    if (c.found == -1) EXPECT_EQ(next, c.next) << c.name;
  }

  EXPECT_EQ(callstatus::FindOrAddTab(server, "Calls", Recorder()), 4);
  EXPECT_EQ(sends, 0);
  EXPECT_EQ(callstatus::FindOrAddTab(server, "New", Recorder()), 5);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].table, 36);
  EXPECT_EQ(sent[0].action, DB_ADDNEW);
  EXPECT_EQ(sent[0].parent, "9001");
  EXPECT_EQ(sent[0].tab, 5);
  EXPECT_EQ(sent[0].text, "New");
  // Acknowledged, not yet sent back: asked again at once, the same tab, nothing sent.
  EXPECT_EQ(callstatus::FindOrAddTab(server, "New", Recorder()), 5);
  // The acknowledged tab 5 counts although the server hasn't sent it back, so the next one is 6
  // and the two can't collide.
  EXPECT_EQ(callstatus::FindOrAddTab(server, "Other", Recorder()), 6);
  EXPECT_EQ(sends, 2);
}

TEST_F(CallStatusTabs, TheFirstTabIsIndexZeroAndARefusedTabIsNone) {
  CServerFixture f;
  f.Admin("9001", 3).Node({.number = "9001", .mask = 0x1});
  // This foreign tab 3 would make the first index 4 if it were counted.
  f.AnyRow<CDistributionTabsData>({{"ParentNumber", "9002"}, {"Name", "X"}}, {{"TabIndex", 3}});
  Load(f);
  acknowledge = false;
  EXPECT_EQ(callstatus::FindOrAddTab(server, "Watch", Recorder()), -1);
  // An empty name is turned down before the sender is called, so sends stays at 1.
  EXPECT_EQ(callstatus::FindOrAddTab(server, "", Recorder()), -1);
  EXPECT_EQ(sends, 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tab, 0);
  // Nothing was written: asked again, it is sent again.
  acknowledge = true;
  EXPECT_EQ(callstatus::FindOrAddTab(server, "Watch", Recorder()), 0);
  EXPECT_EQ(sends, 2);
}

TEST_F(CallStatusTabs, MembersTheTabLacksAreSentOnceInOneSet) {
  CServerFixture f = WithTabs();
  Load(f);
  // 2000 is in tab 4 already; 2001 only for another administrator; "" and repeats are left out.
  EXPECT_TRUE(callstatus::AddMembers(server, 4, {"2001", "2000", "", "2002", "2001"}, Recorder()));
  EXPECT_EQ(sends, 1);
  ASSERT_EQ(sent.size(), 2u);
  // The new members keep the order in which they were first named.
  EXPECT_EQ(sent[0].text, "2001");
  EXPECT_EQ(sent[1].text, "2002");
  for (const SentRow& r : sent) {
    EXPECT_EQ(r.table, 35);
    EXPECT_EQ(r.action, DB_ADDNEW);
    EXPECT_EQ(r.parent, "9001");
    EXPECT_EQ(r.tab, 4);
    // Spelled out here rather than taken from callstatus::kMemberRights, so the value sent is
    // pinned on its own.
    EXPECT_EQ(r.rights, 0x01FF878787878787LL);
  }
  // Sent and acknowledged: the same members again send nothing, a new one alone is sent.
  EXPECT_TRUE(callstatus::AddMembers(server, 4, {"2002", "2001"}, Recorder()));
  EXPECT_EQ(sends, 1);
  // 2002 is remembered from the first set, which leaves 2003 as the only row of the second.
  EXPECT_TRUE(callstatus::AddMembers(server, 4, {"2002", "2003"}, Recorder()));
  EXPECT_EQ(sends, 2);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].text, "2003");
  acknowledge = false;
  // Membership counts per tab: 2000 is in tab 4 but not in tab 1, so a row is sent, and its
  // refusal becomes the result.
  EXPECT_FALSE(callstatus::AddMembers(server, 1, {"2000"}, Recorder()));
}

// The name field takes 32 bytes, so names are cut before they are stored or compared. In the
// second case 31 letters and a two-byte character make 33 bytes; cutting at 32 would leave half a
// character, so 31 remain.
TEST_F(CallStatusTabs, NamesAreKeptAsTheNameFieldHoldsThem) {
  EXPECT_EQ(callstatus::StoredTabName("short"), "short");
  EXPECT_EQ(callstatus::StoredTabName(std::string(40, 'a')), std::string(32, 'a'));
  // A two-byte character across the 32nd byte goes whole.
  const std::string name = std::string(31, 'a') + "\xC3\xA9" + "b";
  EXPECT_EQ(callstatus::StoredTabName(name), std::string(31, 'a'));
  // A fixed clock keeps the two calls below from falling on different times. The second clock is
  // exactly one day later, and the name has to change with it.
  callstatus::SetClock([] { return std::time_t(0); });
  const std::string first = callstatus::TabNameNow();
  EXPECT_EQ(callstatus::TabNameNow(), first);
  callstatus::SetClock([] { return std::time_t(86400); });
  EXPECT_NE(callstatus::TabNameNow(), first);
  // The clock is shared by the whole process, so it must not stay replaced for later tests.
  callstatus::SetClock(nullptr);
}

}  // namespace
