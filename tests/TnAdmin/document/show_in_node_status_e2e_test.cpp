// "Show in Node Status View" against the stand-in on 127.0.0.2: the tab named by the time
// and its member rows reach the server; the same selection shown again within the second
// reuses the tab and adds nothing, whether or not the server sent the rows back yet.
#include "AdminDocFixture.h"
#include "CallStatusTabs.h"
#include "NodeItemTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace admindoc;

class ShowInNodeStatusE2E : public AdminDocServerTest {
 protected:
  void SetUp() override {
    AdminDocServerTest::SetUp();
    if (HasFatalFailure()) return;
    callstatus::ForgetWritten();
    callstatus::SetClock([] { return std::time_t(1800000000); });
    server = LogInNewDoc(doc);
    ASSERT_NE(server, nullptr);
  }
  void TearDown() override {
    callstatus::SetClock(nullptr);
    callstatus::ForgetWritten();
    AdminDocServerTest::TearDown();
  }

  CNodeSelection Select(std::initializer_list<const char*> numbers) {
    CNodeSelection s;
    for (const char* n : numbers) s.Add(NodeItemTypeByNumber(server, n), n, server);
    return s;
  }
  std::vector<std::string> Changes() {
    std::string all = zlm->Control("recorded");
    std::vector<std::string> out;
    for (size_t at = all.find('['); at != std::string::npos; at = all.find('[', at + 1)) {
      std::string r = all.substr(at + 1, all.find(']', at) - at - 1);
      if (r.rfind("change tables", 0) == 0) out.push_back(r);
    }
    return out;
  }
  // The administrator's tabs of that name and the members of the first, as the console holds
  // them.
  int TabsNamed(const std::string& name, int16_t* index) {
    int count = 0;
    const CBaseData* tabs = server->GetTable(callstatus::kTabsTableId);
    for (int i = 0; tabs && i < tabs->GetRecordCount(); ++i) {
      const uint8_t* row = tabs->GetRecord(i);
      if (CKernelData::RowText(tabs, row, "Name") != name ||
          CKernelData::RowText(tabs, row, "ParentNumber") != server->GetAdminNodeNumber())
        continue;
      if (count++ == 0) *index = int16_t(CKernelData::RowInt(tabs, row, "TabIndex"));
    }
    return count;
  }
  std::vector<std::string> Members(int16_t index) {
    std::vector<std::string> out;
    const CBaseData* members = server->GetTable(callstatus::kMembersTableId);
    for (int i = 0; members && i < members->GetRecordCount(); ++i) {
      const uint8_t* row = members->GetRecord(i);
      if (int16_t(CKernelData::RowInt(members, row, "TabIndex")) == index &&
          CKernelData::RowText(members, row, "ParentNumber") == server->GetAdminNodeNumber())
        out.push_back(CKernelData::RowText(members, row, "MemberNumber"));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  CAdminDoc* doc = nullptr;
  CKernelData* server = nullptr;
};

TEST_F(ShowInNodeStatusE2E, TheSameSelectionTwiceWithinASecondReusesTheTab) {
  const std::string name = callstatus::TabNameNow();
  // The server acknowledges before it sends the rows back (the stand-in's default) and the
  // second command comes at once; then once more after the rows are in.
  for (const bool wait : {false, true}) {
    SCOPED_TRACE(wait ? "rows sent back" : "rows not yet sent back");
    zlm->Control("clear");
    doc->ShowInNodeStatusView(Select({"2006", "2007"}));
    doc->ShowInNodeStatusView(Select({"2006", "2007"}));
    if (wait) {
      // Nothing new: neither a tab nor a member is sent.
      EXPECT_TRUE(Changes().empty()) << zlm->Control("recorded");
      continue;
    }
    EXPECT_EQ(Changes(), (std::vector<std::string>{"change tables 36:1", "change tables 35:2"}));
    int16_t index = -1;
    ASSERT_TRUE(
        PumpUntil([&] { return TabsNamed(name, &index) == 1 && Members(index).size() == 2; }));
    EXPECT_EQ(Members(index), (std::vector<std::string>{"2006", "2007"}));
  }
  // A node more: only it is added, to the same tab.
  zlm->Control("clear");
  doc->ShowInNodeStatusView(Select({"2006", "2008"}));
  EXPECT_EQ(Changes(), (std::vector<std::string>{"change tables 35:1"}));
  int16_t index = -1;
  ASSERT_TRUE(
      PumpUntil([&] { return TabsNamed(name, &index) == 1 && Members(index).size() == 3; }));
  EXPECT_EQ(Members(index), (std::vector<std::string>{"2006", "2007", "2008"}));
}

}  // namespace
