// End to end: the console document logged in to the stand-in on 127.0.0.2 whose event log
// holds 120 events, 60 of them in one second. The event log's first page comes after the
// login; Prior and Next walk every event once across a page edge inside that second; the
// administrator ticks Handled into the stand-in's row, the viewer cannot; "Events for" a
// node shows that node's events alone. Local time is pinned.

#include "AdminDocFixture.h"
#include "CRecordTableModel.h"
#include "CSystemLoggingFrame.h"
#include "CSystemLoggingView.h"
#include "CSystemLoggingFilterDlg.h"
#include "CTraceLogFilter.h"
#include "ConsoleViewHostFixture.h"
#include "FakeUserInteraction.h"
#include "NodeItemTypes.h"
#include "QtTestHelpers.h"

#include "data/CBaseData.h"

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QPointer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

using namespace admindoc;

// The events' times are offsets from this base, in seconds. The event built at position i shows up
// in the grid with TraceIndex i + 1, so the expected pages below can be written as plain index
// ranges.
constexpr int32_t kStart = 1781000000;
constexpr int kEvents = 120;

class SystemLoggingEndToEnd : public AdminDocServerTest {
 protected:
  void SetUp() override {
    // tzset makes the C library take up the new TZ. It comes before the server and the views
    // exist, so that none of them works with the machine's own zone.
    setenv("TZ", "America/New_York", 1);
    tzset();
    ZlmServerOptions options;
    // Oldest first: 30 a second apart, then 60 in one second, then 30 more.
    for (int i = 0; i < kEvents; ++i)
      options.eventTimes.push_back(i < 30 ? kStart + i : i < 90 ? kStart + 100 : kStart + 200 + i);
    // TraceIndex 1 to 30 get kStart to kStart + 29, 31 to 90 share kStart + 100, and 91 to 120 get
    // kStart + 290 to kStart + 319.
    StartServer(options);
  }
  // The windows go first, before the base fixture takes down its own side. The zone is released
  // last.
  void TearDown() override {
    views.CloseAll();
    AdminDocServerTest::TearDown();
    unsetenv("TZ");
    tzset();
  }

  // The answer is queued before the command, so that it is ready when the command asks for it. The
  // command must have added the server by the time it returns, as the last entry is taken at once.
  // A login that times out is recorded as a failure, but the server is still returned.
  CKernelData* LogIn(CAdminDoc& doc, const std::string& user) {
    prompt.Answer(Login(user, user));
    doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    CKernelData* server = doc.GetServers().back();
    EXPECT_TRUE(PumpUntil([&] { return LoggedIn(server); }));
    return server;
  }

  // Opens the event log and waits for its first full page; null when either fails.
  CSystemLoggingView* OpenLog(CAdminDoc& doc, CKernelData* server) {
    if (!server || !views.OpenServerView(doc, server, "System Logging")) return nullptr;
    auto* frame = dynamic_cast<CSystemLoggingFrame*>(views.area.activeSubWindow());
    auto* view = frame ? dynamic_cast<CSystemLoggingView*>(frame->View()) : nullptr;
    // Exactly 50 rows are awaited, the page size of the default filter, so this helper suits logs
    // that hold at least 50 matching events.
    if (!view || !PumpUntil([&] { return view->Model()->Browser().RecordRowCount() == 50; }))
      return nullptr;
    return view;
  }

  int Queries() {
    const std::string all = zlm->Control("recorded");
    int n = 0;
    for (size_t at = all.find("[event query "); at != std::string::npos;
         at = all.find("[event query ", at + 1))
      ++n;
    return n;
  }

  // Sends a command and waits for its answer; the rows' TraceIndex in grid order.
  std::vector<int> Page(CSystemLoggingView* view, unsigned command) {
    // Taken before the command, since the query may be recorded while the command is still being
    // handled. The wait is for exactly one more: a command that sends none, or two at once, fails
    // here.
    const int before = Queries();
    view->OnCmdMsg(command);
    EXPECT_TRUE(PumpUntil([&] { return Queries() == before + 1; }));
    Settle();
    return Shown(view);
  }
  void Settle() {
    PumpFor(std::chrono::milliseconds(200));
    QApplication::processEvents();
  }
  // Reads through the table's cursor, so the cursor is left on the last row's record. Grid row and
  // record number can differ; RecordOfRow translates between them.
  std::vector<int> Shown(CSystemLoggingView* view) {
    std::vector<int> out;
    CBaseData* table = view->GetServer()->GetTable(100);
    const CTableBrowser& rows = view->Model()->Browser();
    for (int row = 0; row < rows.RecordRowCount(); ++row) {
      table->SetCursor(rows.RecordOfRow(row));
      int32_t index = 0;
      table->GetLong("TraceIndex", index);
      out.push_back(index);
    }
    return out;
  }
  static bool Enabled(CSystemLoggingView* view, unsigned id) {
    CCmdUI ui(id);
    view->OnUpdateCmdMsg(ui);
    // A handler that leaves the state unset counts as disabled here.
    return ui.m_enabled.value_or(false);
  }
  static bool Handled(CRecordTableModel* model, int row) {
    return model->data(model->index(row, 0), Qt::CheckStateRole).toInt() == Qt::Checked;
  }
  // Both ends are included, newest first: Range(70, 21) holds 50 numbers. It is empty when newest
  // is below oldest.
  static std::vector<int> Range(int newest, int oldest) {
    std::vector<int> out;
    for (int i = newest; i >= oldest; --i) out.push_back(i);
    return out;
  }

  // Being a member of the derived class, it is destroyed before the base fixture's members.
  viewhost::ConsoleViewHostFixture views;
};

// Pages of 50, 50 and 20 cover the 120 events. The first edge, between 71 and 70, has the same
// time on both sides, so time alone cannot place it: going on from an earlier time would lose 70
// to 31, and including the same time would repeat 90 to 71.
TEST_F(SystemLoggingEndToEnd, PriorAndNextWalkEveryEventOnceAcrossASharedSecond) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* server = LogIn(doc, "admin");
  ASSERT_TRUE(server);
  CSystemLoggingView* view = OpenLog(doc, server);
  ASSERT_NE(view, nullptr);
  Settle();
  // The newest 50: the page edge falls inside the second that holds events 31 to 90.
  EXPECT_EQ(Shown(view), Range(120, 71));
  EXPECT_EQ(view->Model()->data(view->Model()->index(0, 1)).toString(), "Conference Bridge");
  EXPECT_FALSE(Enabled(view, CSystemLoggingView::ID_NEXT_EVENTS));
  EXPECT_TRUE(Enabled(view, CSystemLoggingView::ID_PRIOR_EVENTS));

  // insert reports false for an index already there, which catches a repeat. The final size of 120
  // catches a gap.
  std::set<int> seen;
  for (int i : Shown(view)) seen.insert(i);
  EXPECT_EQ(Page(view, CSystemLoggingView::ID_PRIOR_EVENTS), Range(70, 21));
  for (int i : Shown(view)) EXPECT_TRUE(seen.insert(i).second) << i;
  EXPECT_TRUE(Enabled(view, CSystemLoggingView::ID_NEXT_EVENTS));
  EXPECT_EQ(Page(view, CSystemLoggingView::ID_PRIOR_EVENTS), Range(20, 1));
  for (int i : Shown(view)) EXPECT_TRUE(seen.insert(i).second) << i;
  EXPECT_EQ(seen.size(), size_t(kEvents));
  EXPECT_FALSE(Enabled(view, CSystemLoggingView::ID_PRIOR_EVENTS));  // a short page

  // Next must bring the 50 events nearest above 20, not the newest 50, which would be 120 to 71.
  // They are still shown newest first.
  EXPECT_EQ(Page(view, CSystemLoggingView::ID_NEXT_EVENTS), Range(70, 21));
  EXPECT_EQ(Page(view, CSystemLoggingView::ID_NEXT_EVENTS), Range(120, 71));
  EXPECT_FALSE(Enabled(view, CSystemLoggingView::ID_NEXT_EVENTS));
  EXPECT_TRUE(user.boxes.empty());
}

TEST_F(SystemLoggingEndToEnd, TheAdministratorTicksHandledAndTheViewerCannot) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* server = LogIn(doc, "admin");
  ASSERT_TRUE(server);
  CSystemLoggingView* view = OpenLog(doc, server);
  ASSERT_NE(view, nullptr);
  CRecordTableModel* model = view->Model();
  EXPECT_FALSE(Handled(model, 0));
  ASSERT_TRUE(view->EditCell(model->index(0, 0), "1"));
  ASSERT_TRUE(view->FlushRecord());
  // The model's tick alone could be a local change, so the recorded table change and the refreshed
  // page are checked as well.
  ASSERT_TRUE(PumpUntil([&] { return Handled(model, 0); }));
  EXPECT_NE(zlm->Control("recorded").find("change tables 100:1"), std::string::npos);
  // The stand-in's own row: a fresh page shows it handled.
  Page(view, CSystemLoggingView::ID_REFRESH_VIEW);
  EXPECT_TRUE(Handled(model, 0));
  EXPECT_TRUE(user.boxes.empty());

  CAdminDoc& viewerDoc = NewDoc();
  CKernelData* viewerServer = LogIn(viewerDoc, "viewer");
  ASSERT_TRUE(viewerServer);
  CSystemLoggingView* viewerLog = OpenLog(viewerDoc, viewerServer);
  ASSERT_NE(viewerLog, nullptr);
  EXPECT_TRUE(viewerLog->IsReadOnly());
  // Read-only concerns the records; choosing what to see stays open to the viewer.
  EXPECT_TRUE(Enabled(viewerLog, CSystemLoggingView::ID_FILTER));
  CRecordTableModel* viewerModel = viewerLog->Model();
  // Row 1, because row 0 is already ticked by the administrator and could not show whether the
  // edit was refused.
  EXPECT_FALSE(viewerLog->EditCell(viewerModel->index(1, 0), "1"));
  EXPECT_FALSE(Handled(viewerModel, 1));
}

TEST_F(SystemLoggingEndToEnd, EventsForANodeShowThatNodeAlone) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* server = LogIn(doc, "admin");
  ASSERT_TRUE(server);
  CNodeSelection node;
  node.Add(NodeItemTypeByNumber(server, "7100"), "7100", server);
  // Counted before ViewNodeEvents, and later compared with "greater than", so the test holds
  // whether or not opening the view sends a query of its own.
  const int before = Queries();
  doc.ViewNodeEvents(node);
  auto* frame = dynamic_cast<CSystemLoggingFrame*>(views.area.activeSubWindow());
  ASSERT_NE(frame, nullptr);
  auto* view = dynamic_cast<CSystemLoggingView*>(frame->View());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Filters()->GetCurrentFilterName(), "Events for Gateway ISDN");
  // The document asks the main window to refresh; the view's own Refresh does it here.
  view->OnCmdMsg(CSystemLoggingView::ID_REFRESH_VIEW);
  ASSERT_TRUE(PumpUntil([&] { return Queries() > before; }));
  Settle();
  const std::vector<int> shown = Shown(view);
  // 120 / 6 = 20 events, fewer than a page of 50, so one page shows them all: 1, 7, 13 and so on
  // up to 115.
  ASSERT_EQ(shown.size(), size_t(kEvents / 6));
  for (int index : shown) EXPECT_EQ((index - 1) % 6, 0) << index;  // every sixth is 7100's
  EXPECT_EQ(frame->FilterBox()->currentText(), "Events for Gateway ISDN");
  EXPECT_GE(frame->FilterBox()->count(), 2);
}

TEST_F(SystemLoggingEndToEnd, TheFilterBoxChoosesASchemeAndRefreshesAtOnce) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* server = LogIn(doc, "admin");
  ASSERT_TRUE(server);
  CSystemLoggingView* view = OpenLog(doc, server);
  ASSERT_NE(view, nullptr);
  auto* frame = dynamic_cast<CSystemLoggingFrame*>(views.area.activeSubWindow());
  QComboBox* box = frame->FilterBox();
  ASSERT_EQ(box->count(), 1);
  EXPECT_EQ(box->currentText(), "Default Filter");

  auto alarms = std::make_unique<CTraceLogFilter>("Alarms", -1);
  alarms->m_severityMask = 8;
  view->Filters()->Add(std::move(alarms));
  frame->FillFilterBox(*view->Filters());
  // Cleared after the scheme is added, so that the modified flag seen below comes from the choice
  // in the box.
  doc.CDocument::SetModifiedFlag(false);
  const int before = Queries();
  const int at = box->findText("Alarms");
  ASSERT_GE(at, 0);
  box->setCurrentIndex(at);
  // Qt emits activated for a user's choice, not for setCurrentIndex, so the test emits it to stand
  // for the click.
  emit box->activated(at);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(view->Filters()->GetCurrentFilterName(), "Alarms");
  // The refresh is posted to the view.
  ASSERT_TRUE(PumpUntil([&] {
    // Runs the posted refresh; without it the query might not be sent while the loop waits.
    QApplication::processEvents();
    return Queries() == before + 1;
  }));
  Settle();
  const std::vector<int> shown = Shown(view);
  // 120 / 4 = 30 events fit one page: 4, 8, 12 and so on up to 120.
  ASSERT_EQ(shown.size(), size_t(kEvents / 4));
  for (int index : shown) EXPECT_EQ((index - 1) % 4, 3) << index;  // every fourth is an alarm

  // Pictures of the window in its severity styles and of the filter dialog.
  view->Filters()->SelectFilter("Default Filter");
  view->OnCmdMsg(CSystemLoggingView::ID_REFRESH_VIEW);
  ASSERT_TRUE(PumpUntil([&] { return Queries() == before + 2; }));
  Settle();
  views.area.resize(1200, 520);
  frame->showMaximized();
  Settle();
  EXPECT_FALSE(zlmtest::SaveScreenshot(frame, "event_log_view").isEmpty());
  CSystemLoggingFilterDlg dialog(*view->Filters());
  dialog.show();
  Settle();
  EXPECT_FALSE(zlmtest::SaveScreenshot(&dialog, "filter_records_dialog").isEmpty());
}

// The test leaves the newest page first; otherwise a filter change that kept its place could not
// be told from one that starts over.
TEST_F(SystemLoggingEndToEnd, OkInTheFilterDialogStartsOverWithTheNewFilter) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* server = LogIn(doc, "admin");
  ASSERT_TRUE(server);
  CSystemLoggingView* view = OpenLog(doc, server);
  ASSERT_NE(view, nullptr);
  Settle();
  Page(view, CSystemLoggingView::ID_PRIOR_EVENTS);
  ASSERT_EQ(Shown(view), Range(70, 21));

  // The dialog's OK: a new scheme of ten warnings a page.
  int opened = 0;
  // The replacement is static and holds a reference to the local counter, so it has to be removed
  // before the test ends.
  CSystemLoggingView::SetFilterDialog([&](QWidget*, CTraceLogFilterArr& filters) {
    ++opened;
    // A copy of the current filter, so whatever is not set below stays as in the default.
    auto warnings = std::make_unique<CTraceLogFilter>(*filters.GetCurrentFilter());
    warnings->m_name = "Warnings";
    warnings->m_severityMask = 2;
    warnings->m_recordCount = 10;
    filters.Add(std::move(warnings));
    filters.SelectFilter("Warnings");
    return true;
  });
  doc.CDocument::SetModifiedFlag(false);
  // Severity repeats every four events and warnings are those with (index - 1) % 4 == 1. Starting
  // from the newest, 118 is the first, and ten steps of four end at 82.
  EXPECT_EQ(Page(view, CSystemLoggingView::ID_FILTER),
            (std::vector<int>{118, 114, 110, 106, 102, 98, 94, 90, 86, 82}));
  CSystemLoggingView::SetFilterDialog(nullptr);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(view->Filters()->GetCurrentFilterName(), "Warnings");
  EXPECT_EQ(view->Filters()->GetSize(), 2);
  EXPECT_TRUE(view->Paging().newestFirst);
  EXPECT_FALSE(Enabled(view, CSystemLoggingView::ID_NEXT_EVENTS));  // the newest again
}

}  // namespace
