// The apply engine without a window: pages of the test's own, a recording sender, a server
// whose tables come from the document's fixture.

#include "CSheetChanges.h"
#include "ChangeRows.h"
#include "ConsoleStrings.h"
#include "DocumentFixture.h"
#include "FakeUserInteraction.h"
#include "SheetTestSupport.h"

#include "RegistryStore.h"
#include "util/CXRRegistry.h"
#include "util/StringTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using sheettest::RecordingSender;

// The page keeps a reference to its sheet and the sheet owns its pages, so the sheet is declared
// ahead and the two page methods that use it are defined after both classes.
class FakeSheet;

// A page steered by its public fields: a test sets what it answers through the results and
// callbacks, then reads the counters to see what the engine asked of it.
class FakePage : public ISheetPage {
 public:
  FakePage(FakeSheet& sheet, CKernelData& server) : m_sheet(sheet), m_server(server) {}
  bool IsPageCreated() const override { return created; }
  uint8_t GetPageAdminLevel() const override { return level; }
  // The call is counted before anything else, so `applies` also covers refused runs. The callback
  // that writes changes runs only for an Applied result; a page set to Invalid or Refused leaves
  // the sheet's sets as they were.
  PageApplyResult RunApply() override {
    ++applies;
    if (result == PageApplyResult::Applied && onOK) onOK();
    return result;
  }
  // A page without a callback agrees to the save, so a test sets one only where a refusal or a
  // warning matters.
  bool CanApply() override { return canApply ? canApply() : true; }
  void OnChangesSaved() override;
  CKernelData* GetServer(int) override { return &m_server; }
  bool CreateNewNodes(CDatabaseMsg& tables) override;

  bool created = true;
  uint8_t level = 3;
  PageApplyResult result = PageApplyResult::Applied;
  std::function<void()> onOK;
  std::function<bool()> canApply;
  int applies = 0;
  int saved = 0;

 private:
  FakeSheet& m_sheet;
  CKernelData& m_server;
};

// The real change engine with only the page list supplied. It owns the pages and hands out raw
// pointers, which are good only while the sheet lives.
class FakeSheet : public CSheetChanges {
 public:
  std::vector<ISheetPage*> GetSheetPages() const override {
    std::vector<ISheetPage*> pages;
    for (const auto& page : m_pages) pages.push_back(page.get());
    return pages;
  }
  // The returned reference stays valid when more pages are added: the vector may move its
  // unique_ptrs, but the pages themselves stay where they are on the heap.
  FakePage& AddPage(CKernelData& server) {
    m_pages.push_back(std::make_unique<FakePage>(*this, server));
    return *m_pages.back();
  }
  // The sheet's apply: every created page in turn, as the framework sends it.
  bool Apply() {
    // Pages run in the order they were added, and the first one that fails ends the loop, so later
    // pages are not run in that apply.
    for (ISheetPage* page : GetSheetPages())
      if (page->IsPageCreated() && !PageApply(*page)) return false;
    return true;
  }

 private:
  std::vector<std::unique_ptr<FakePage>> m_pages;
};

void FakePage::OnChangesSaved() {
  ++saved;
  // This runs once the save has succeeded, so a warning that no CanApply has shown by then appears
  // after the save and cannot stop it.
  m_sheet.ShowPendingWarnings();
}

bool FakePage::CreateNewNodes(CDatabaseMsg& tables) {
  // The creation goes through the sheet's own sender, so it is recorded beside the other sends,
  // and the sender's scripted answer decides whether the new-item save goes on.
  return m_sheet.ChangeSender().SendDBMessage(m_server, tables, DB_CREATENEW, 1041);
}

class ApplyEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    docfixture::CServerFixture f;
    f.Admin("9001", 3)
        .Node({.number = "9001", .description = "admin", .mask = 0x1})
        .Node({.number = "2000", .description = "Room 12"})
        .Node({.number = "2001", .description = "Room 14"})
        .Group("Sales", "500")
        .AdministrativeGroup("500", "2000");
    // A fatal failure here keeps the test body from running, so no test works on a half-loaded
    // server.
    ASSERT_TRUE(f.Load(server, "9001"));
    sheet.SetChangeSender(&sender);
    sheet.replayHeldMessages = [this] { ++replays; };
  }

  // Writes a change row of node `number` with a new description into the set.
  void ChangeDescription(CDatabaseMsg& set, const std::string& number, const std::string& text,
                         int16_t tableId = kNodeBaseTableId) {
    // The asserts in this helper end only the helper, not the test that called it. The number must
    // exist in the fixture's tables, because the change row is made from the server's row.
    CBaseData* table = GetChangeTable(set, tableId, &server);
    ASSERT_NE(table, nullptr);
    const uint8_t* row = server.FindRecord(number, tableId);
    ASSERT_NE(row, nullptr);
    const uint8_t* change = GetChangeRecord(*table, row, nullptr);
    const int index = table->GetFieldIndex("Description");
    // The length counts the terminating zero. A table without a Description field still gets its
    // change row, only with no new text in it.
    if (index >= 0) table->SetFieldOfRecord(change, index, text.c_str(), text.size() + 1);
  }

  // Declared before the sheet so that it is destroyed after it: the sheet's pages hold references
  // to this server.
  CKernelData server;
  FakeSheet sheet;
  RecordingSender sender;
  int replays = 0;
};

TEST_F(ApplyEngine, OnlyCreatedPagesCountAndALevelTwoPageWritesNothing) {
  FakePage& editor = sheet.AddPage(server);
  FakePage& viewer = sheet.AddPage(server);
  FakePage& neverShown = sheet.AddPage(server);
  // The callback fetches the update set when it runs, not when it is assigned, so the row lands in
  // whatever the sheet holds at that apply.
  editor.onOK = [&] { ChangeDescription(sheet.GetUpdates(), "2000", "Board room"); };
  viewer.level = 2;
  viewer.onOK = [&] { ChangeDescription(sheet.GetUpdates(), "2001", "written at level 2"); };
  neverShown.created = false;

  ASSERT_TRUE(sheet.Apply());
  EXPECT_EQ(viewer.applies, 0);      // counted, never asked to write
  EXPECT_EQ(neverShown.applies, 0);  // took part in nothing
  ASSERT_EQ(sender.sends.size(), 1u);
  EXPECT_EQ(sender.sends[0].action, DB_UPDATE);
  EXPECT_EQ(sender.sends[0].keys, std::vector<std::string>{"2000"});
  EXPECT_EQ(sender.msgIds[0], 1029u);
  // All pages hear of the save, one call each: the editor, the viewer that was not asked to write,
  // and the page that was never created.
  EXPECT_EQ(editor.saved + viewer.saved + neverShown.saved, 3);
  EXPECT_EQ(replays, 1);
  EXPECT_EQ(sheet.GetAppliedPages(), 0);
  EXPECT_EQ(sheet.GetUpdates().GetTableCount(), 0);
}

TEST_F(ApplyEngine, AValidationFailureStopsTheApplyAndTheNextCountsFromZero) {
  FakePage& first = sheet.AddPage(server);
  FakePage& second = sheet.AddPage(server);
  first.onOK = [&] { ChangeDescription(sheet.GetUpdates(), "2000", "Board room"); };
  // The failing page comes second on purpose: the first has already written its row when the apply
  // stops, which shows what becomes of the rows and of the page count.
  second.result = PageApplyResult::Invalid;

  EXPECT_FALSE(sheet.Apply());
  EXPECT_EQ(sheet.GetAppliedPages(), 0);
  EXPECT_TRUE(sender.sends.empty());
  EXPECT_EQ(first.saved, 0);
  // What the first page wrote waits for the next apply.
  EXPECT_EQ(sheet.GetUpdates().GetTableCount(), 1);

  second.result = PageApplyResult::Applied;
  ASSERT_TRUE(sheet.Apply());
  // The first page has now written node 2000 in both applies, yet a single send with a single
  // table entry goes out, because the second write joins the row that was waiting.
  ASSERT_EQ(sender.sends.size(), 1u);
  EXPECT_EQ(sender.sends[0].tables, std::vector<std::string>{"76:1"});

  // A page that refuses without a message stops the apply the same way.
  second.result = PageApplyResult::Refused;
  EXPECT_FALSE(sheet.Apply());
  EXPECT_EQ(sheet.GetAppliedPages(), 0);
}

TEST_F(ApplyEngine, ARefusingCanApplyEmptiesTheThreeSets) {
  FakePage& page = sheet.AddPage(server);
  FakePage& other = sheet.AddPage(server);
  page.onOK = [&] {
    ChangeDescription(sheet.GetUpdates(), "2000", "Board room");
    ChangeDescription(sheet.GetAdditions(), "2001", "added");
    ChangeDescription(sheet.GetDeletions(), "2000", "gone");
  };
  // A CanApply refusal differs from a validation failure: an Invalid page leaves earlier rows
  // waiting for the next apply, while this drops all that was collected. It comes before the first
  // send, so the server has seen nothing.
  other.canApply = [] { return false; };
  EXPECT_FALSE(sheet.Apply());
  EXPECT_TRUE(sender.sends.empty());
  EXPECT_EQ(sheet.GetUpdates().GetTableCount(), 0);
  EXPECT_EQ(sheet.GetAdditions().GetTableCount(), 0);
  EXPECT_EQ(sheet.GetDeletions().GetTableCount(), 0);
  EXPECT_EQ(page.saved, 0);
}

// The order of the sends is fixed, and a set counts as empty by its rows, not its tables. In
// "additions and updates" the deletions set holds a table with no rows, so the first action is
// DB_ADDNEW. With nothing to send the apply still succeeds.
TEST_F(ApplyEngine, SetsGoOutAsDeletionsAdditionsUpdatesAndEmptyOnesStayHome) {
  struct Case {
    const char* name;
    bool deletions, additions, updates;
    std::vector<int16_t> actions;
  } cases[] = {
      {"only deletions", true, false, false, {DB_DELETE}},
      {"all three", true, true, true, {DB_DELETE, DB_ADDNEW, DB_UPDATE}},
      {"additions and updates", false, true, true, {DB_ADDNEW, DB_UPDATE}},
      {"nothing", false, false, false, {}},
  };
  for (const Case& c : cases) {
    // Each case has its own sheet and recorder, so neither rows nor recorded sends carry over from
    // the case before.
    FakeSheet fresh;
    RecordingSender recorder;
    fresh.SetChangeSender(&recorder);
    FakePage& page = fresh.AddPage(server);
    page.onOK = [&] {
      // Each set gets a table; only those asked for get a row.
      GetChangeTable(fresh.GetDeletions(), kNodeBaseTableId, &server);
      GetChangeTable(fresh.GetAdditions(), kNodeBaseTableId, &server);
      GetChangeTable(fresh.GetUpdates(), kNodeBaseTableId, &server);
      if (c.deletions) ChangeDescription(fresh.GetDeletions(), "2001", "gone");
      if (c.additions) ChangeDescription(fresh.GetAdditions(), "2000", "added");
      if (c.updates) ChangeDescription(fresh.GetUpdates(), "2000", "Board room");
    };
    EXPECT_TRUE(fresh.Apply()) << c.name;
    EXPECT_EQ(recorder.Actions(), c.actions) << c.name;
  }
}

TEST_F(ApplyEngine, AFailedAdditionsSendKeepsTheUpdatesForTheNextApply) {
  FakePage& page = sheet.AddPage(server);
  bool write = true;
  page.onOK = [&] {
    // On the second apply the page writes nothing, so whatever is sent then must be left over from
    // the first.
    if (!write) return;
    ChangeDescription(sheet.GetDeletions(), "2001", "gone");
    ChangeDescription(sheet.GetAdditions(), "2000", "added");
    ChangeDescription(sheet.GetUpdates(), "2000", "Board room");
  };
  sender.script = {true, false};  // deletions acknowledged, additions refused (or timed out)
  EXPECT_FALSE(sheet.Apply());
  EXPECT_EQ(sender.Actions(), (std::vector<int16_t>{DB_DELETE, DB_ADDNEW}));
  // A set is emptied once its send was tried, whatever the answer: the acknowledged deletions and
  // the refused additions are both gone. The updates were never tried, so they stay.
  EXPECT_EQ(sheet.GetDeletions().GetTableCount(), 0);
  EXPECT_EQ(sheet.GetAdditions().GetTableCount(), 0);
  EXPECT_EQ(sheet.GetUpdates().GetTableCount(), 1);
  EXPECT_EQ(page.saved, 0);
  EXPECT_EQ(replays, 0);  // held messages wait for a save that succeeds

  write = false;
  ASSERT_TRUE(sheet.Apply());
  // Two sends from the failed apply plus one now. The script held two answers, and a send beyond
  // its end succeeds.
  ASSERT_EQ(sender.sends.size(), 3u);
  EXPECT_EQ(sender.sends[2].action, DB_UPDATE);
  EXPECT_EQ(sender.sends[2].keys, std::vector<std::string>{"2000"});
}

TEST_F(ApplyEngine, NewItemModeCreatesFirstAndSendsNoDuplicateAfterAKeyChange) {
  // The new node as the document makes it from its template; its group membership too.
  CDatabaseMsg newItems;
  CNodeBaseData nodes;
  kdtest::AddNode(nodes, {.number = "3000", .description = "New desktop"});
  newItems.AddTableCopy(&nodes);
  CAdministrativeGroupsData members;
  members.AddRecord();
  members.SetText("AdministrativeGroupNumber", "500");
  members.SetText("MemberNumber", "3000");
  // The keys are built after the fields are filled in, since they are made from the field values.
  members.BuildKeys(true);
  newItems.AddTableCopy(&members);

  sheet.SetNewItems(&newItems);
  ASSERT_TRUE(sheet.IsNewItemMode());
  // In new-item mode the update set has the new node's table from the start, so pages edit the new
  // row in place instead of making a change row from the server, which does not know node 3000
  // yet.
  ASSERT_NE(sheet.GetUpdates().FindTableById(kNodeBaseTableId), nullptr);

  FakePage& page = sheet.AddPage(server);
  page.onOK = [&] {
    // The page renames the new node and describes it: the key entry keeps "3000".
    CBaseData* table = sheet.GetUpdates().FindTableById(kNodeBaseTableId);
    // SetText writes to the row under the cursor, so the cursor is put on the new node first.
    table->SetCursor(0);
    table->SetText("Number", "3005");
    table->SetText("Description", "Board room");
  };
  // The two halves of an apply are called by hand here: the page writes its edits, then the sheet
  // saves with that page, whose CreateNewNodes makes the send.
  ASSERT_EQ(page.RunApply(), PageApplyResult::Applied);
  ASSERT_TRUE(sheet.SaveChangesToServer(page));

  ASSERT_EQ(sender.sends.size(), 1u) << "the created rows are not sent again";
  EXPECT_EQ(sender.sends[0].action, DB_CREATENEW);
  EXPECT_EQ(sender.msgIds[0], 1041u);
  // The send carries the renamed number 3005 although the row was still filed under 3000. Matching
  // by the new number alone would miss the created row and send it a second time as an update.
  EXPECT_EQ(sender.sends[0].keys.front(), "3005");
  CBaseData* created = newItems.FindTableById(kNodeBaseTableId);
  created->SetCursor(0);
  // The page's edits were merged into the caller's own new-item set, which is what the creation
  // sent.
  EXPECT_EQ(created->GetText("Description"), "Board room");
  EXPECT_EQ(sheet.GetUpdates().GetTableCount(), 0);

  // A refused creation sends nothing else.
  FakeSheet refused;
  RecordingSender recorder;
  recorder.script = {false};
  refused.SetChangeSender(&recorder);
  CDatabaseMsg again;
  again.AddTableCopy(&nodes);
  refused.SetNewItems(&again);
  FakePage& other = refused.AddPage(server);
  // The deletion gives the sheet something to send after the creation, so the single recorded
  // action shows that the refusal stopped it.
  other.onOK = [&] { ChangeDescription(refused.GetDeletions(), "2001", "gone"); };
  EXPECT_FALSE(refused.Apply());
  EXPECT_EQ(recorder.Actions(), std::vector<int16_t>{DB_CREATENEW});
}

TEST_F(ApplyEngine, WarningsMoveFromNotCheckedToPendingToShownWithKeptAnswers) {
  zlmtest::FakeUserInteraction user;
  const std::string key = "Software\\Tolvan\\SheetTest\\Message Boxes";
  CSheetPrompts::SetMessageBoxesKey(key);
  CXRRegistry boxes;
  ASSERT_TRUE(boxes.Create(RegHive::CurrentUser, key));
  // A stored answer for one warning stands for a user who chose not to be asked again; ShowWarning
  // then returns that answer without a box.
  ASSERT_TRUE(boxes.WriteDword("MP Without HW", IDOK));

  FakePage& page = sheet.AddPage(server);
  for (int i = 0; i < WARN_COUNT; ++i) EXPECT_EQ(sheet.GetWarning(i), kWarningNotChecked);
  page.onOK = [&] {
    ChangeDescription(sheet.GetUpdates(), "2000", "Board room");
    sheet.SetWarning(WARN_NO_MACHINE, kWarningPending);
    sheet.SetWarning(WARN_SOME_NO_MACHINE, kWarningPending);
    sheet.SetWarning(WARN_NEXT_CALL, kWarningPending);
  };
  page.canApply = [&] {
    // Only two of the three pending warnings are asked here. The third, WARN_NEXT_CALL, is still
    // pending when the save ends and is shown from OnChangesSaved.
    return sheet.ShowWarning(WARN_NO_MACHINE) && sheet.ShowWarning(WARN_SOME_NO_MACHINE);
  };
  ASSERT_TRUE(sheet.Apply());
  EXPECT_EQ(sheet.GetWarning(WARN_NO_MACHINE), kWarningShown);
  EXPECT_EQ(sheet.GetWarning(WARN_SOME_NO_MACHINE), kWarningShown);
  EXPECT_EQ(sheet.GetWarning(WARN_NEXT_CALL), kWarningShown);
  EXPECT_EQ(sheet.GetWarning(WARN_REBOOT), kWarningNotChecked);
  // The kept answer of warning 0 showed nothing; warning 1 (no kept answer) before the save,
  // warning 7 after it.
  ASSERT_EQ(user.boxes.size(), 2u);
  EXPECT_EQ(user.boxes[0].text, LoadResString(1540));
  EXPECT_EQ(user.boxes[1].text, LoadResString(1707));

  // A Yes/No warning answered No cancels the save and empties the sets.
  sheet.ResetWarnings();
  EXPECT_EQ(sheet.GetWarning(WARN_NO_MACHINE), kWarningNotChecked);
  page.onOK = [&] {
    ChangeDescription(sheet.GetUpdates(), "2000", "Board room");
    sheet.SetWarning(WARN_ALG_RESTART, kWarningPending);
  };
  page.canApply = [&] { return sheet.ShowWarning(WARN_ALG_RESTART); };
  // The No makes ShowWarning return false, CanApply passes that on, and the engine drops the
  // collected update before any send. The send count therefore stays at the one from the first
  // apply.
  user.ScriptAnswers({IDNO});
  EXPECT_FALSE(sheet.Apply());
  EXPECT_EQ(sheet.GetUpdates().GetTableCount(), 0);
  EXPECT_EQ(user.boxes.back().text, LoadResString(2515));
  // The mask keeps only the button bits, so icon or default-button flags do not affect the
  // comparison.
  EXPECT_EQ(user.boxes.back().flags & MB_TYPEMASK, MB_YESNO);
  EXPECT_EQ(sender.sends.size(), 1u);
  // The key is static and outlives this test, so it is set back to keep later tests from reading
  // the answers stored here.
  CSheetPrompts::SetMessageBoxesKey({});
}

}  // namespace
