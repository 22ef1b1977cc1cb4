// The embedded web view over a scripted engine: the address list keeps each visited address
// once, the title follows the page, the text sizes are checked as the engine reports them,
// Print and Page Setup wait for the load to end, Escape stops and F5 reloads, and the bar's
// Enter and list choice navigate.

#include "CBusyAnimation.h"
#include "CIEFrame.h"
#include "CIEView.h"
#include "ConsoleStrings.h"
#include "ConsoleViewHostFixture.h"
#include "MenuTables.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Lists compared as one readable text.
std::string Joined(const QStringList& texts) {
  // Turned into std::string because gtest prints that as plain text, so a failure shows both lists
  // whole: "a" and "b" become "a | b".
  return texts.join(QStringLiteral(" | ")).toStdString();
}

// Records the view's requests in calls and takes the place of an engine. It needs no Q_OBJECT
// because the signals it emits are those of IWebBackend.
class FakeBackend : public IWebBackend {
 public:
  QWidget* Widget() override { return &widget; }
  void Navigate(const QString& url) override { calls << "navigate " + url; }
  void Stop() override { calls << "stop"; }
  void Refresh() override { calls << "refresh"; }
  void SetZoom(int level) override {
    // A level out of range leaves the last zoom standing, so a wrong level shows up in a test as
    // an unchanged value.
    if (level >= kSmallest && level <= kLargest) zoom = level;
  }
  int GetZoom() const override { return zoom; }
  void Print(QWidget*) override { calls << "print"; }
  void PageSetup(QWidget*) override { calls << "page setup"; }
  bool IsLoading() const override { return loading; }

  // A page as the engine reports it.
  void Load(const QString& url, const QString& title) {
    // The flag changes before each download signal, so a slot that asks IsLoading() during
    // DownloadBegin gets true and during DownloadComplete gets false.
    loading = true;
    emit DownloadBegin();
    emit NavigateComplete(url);
    emit TitleChange(title);
    loading = false;
    emit DownloadComplete();
    emit DocumentComplete(url);
  }

  // A member rather than a heap object: it dies with the fake, and a Qt parent must not delete it
  // first.
  QWidget widget;
  QStringList calls;
  int zoom = kMedium;
  bool loading = false;
};

class WebView : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    RegisterWebBrowserTables();
    doc.SetTitle("Console");
    // The factory must be in place before the view is opened. It keeps a raw pointer to the fake
    // and hands the ownership over.
    CIEView::SetBackendFactory([this] {
      auto fake = std::make_unique<FakeBackend>();
      backend = fake.get();
      return fake;
    });
    doc.OpenDocumentView("Web Browser");
    frame = qobject_cast<CIEFrame*>(views.area.activeSubWindow());
    // A failed ASSERT here skips the test body, so the tests use frame and view without checking
    // them again. TearDown still runs.
    ASSERT_NE(frame, nullptr);
    view = frame->WebView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Backend(), backend);
  }
  void TearDown() override {
    views.CloseAll();
    // The factory captures this fixture and is set through a static call, so it is cleared before
    // the fixture goes away.
    CIEView::SetBackendFactory({});
  }

  // Starts from a fresh CCmdUI, so no state carries over between queries. EXPECT is used since
  // ASSERT cannot return from a function with a result.
  CCmdUI Update(unsigned id) {
    CCmdUI ui(id);
    EXPECT_TRUE(view->OnUpdateCmdMsg(ui)) << id;
    return ui;
  }
  QStringList Addresses() const {
    QStringList out;
    for (int i = 0; i < frame->AddressBox()->count(); ++i) out << frame->AddressBox()->itemText(i);
    return out;
  }

  viewhost::ConsoleViewHostFixture views;
  CAdminDoc doc;
  // Not owned; valid only until the view's window closes.
  FakeBackend* backend = nullptr;
  CIEFrame* frame = nullptr;
  CIEView* view = nullptr;
};

TEST_F(WebView, TheFrameHasItsBarAndOpensOncePerDocument) {
  EXPECT_EQ(frame->GetFrameKind(), 407u);
  EXPECT_EQ(frame->windowTitle().toStdString(), "Console - Web Browser");
  auto* label = frame->AddressBar()->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Address");
  EXPECT_TRUE(frame->AddressBox()->isEditable());
  EXPECT_FALSE(frame->Animation()->IsPlaying());
  // The view loads nothing by itself.
  EXPECT_TRUE(backend->calls.isEmpty());
  doc.OpenDocumentView("Web Browser");
  EXPECT_EQ(views.area.subWindowList().size(), 1);
  // Menu 407 carries the browser's own entries.
  std::vector<unsigned> ids;
  for (const MenuEntry& entry : CMenuTables::Menu(407))
    if (entry.kind == MenuEntryKind::Item) ids.push_back(entry.id);
  for (unsigned id : {32778u, 32847u, 32819u, 32782u, 32786u, 57607u, 57605u})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
}

TEST_F(WebView, AnAddressVisitedTwiceIsListedOnceAndTheTitleFollowsThePage) {
  backend->Load("http://127.0.0.24/", "Device Home");
  backend->Load("http://127.0.0.24/status", "Status");
  // The third load matches the first entry and adds nothing, so four loads leave three entries in
  // order of first visit.
  backend->Load("http://127.0.0.24/", "Device Home");
  backend->Load("HTTP://127.0.0.24/", "Device Home");  // another text: another entry
  EXPECT_EQ(Joined(Addresses()),
            Joined({"http://127.0.0.24/", "http://127.0.0.24/status", "HTTP://127.0.0.24/"}));
  EXPECT_EQ(frame->AddressBox()->currentText().toStdString(), "HTTP://127.0.0.24/");
  EXPECT_EQ(frame->windowTitle().toStdString(), "Console - Web Browser - Device Home");
  // The new page title replaces the last one after the fixed "Console - Web Browser" part; it is
  // not appended.
  emit backend->TitleChange("Renamed");
  EXPECT_EQ(frame->windowTitle().toStdString(), "Console - Web Browser - Renamed");
}

TEST_F(WebView, TheAnimationPlaysWhileAPageDownloads) {
  // Only the signal is sent and loading stays false, so the animation has to follow the signals
  // and not IsLoading().
  emit backend->DownloadBegin();
  EXPECT_TRUE(frame->Animation()->IsPlaying());
  emit backend->DownloadComplete();
  EXPECT_FALSE(frame->Animation()->IsPlaying());
  EXPECT_EQ(frame->Animation()->CurrentFrame(), 0);
  view->SetFrameAnimation(CBusyAnimation::kDevicePagesClip);
  EXPECT_EQ(frame->Animation()->Clip(), 199);
}

TEST_F(WebView, TheFontSizesAreCheckedAsTheEngineReportsThem) {
  EXPECT_EQ(Update(32784).m_checked, 1);  // Medium at first
  // The ids run against the zoom: level = 32786 - id, so 32782 gives 4, 32784 gives 2 and 32786
  // gives 0.
  ASSERT_TRUE(view->OnCmdMsg(32782));
  EXPECT_EQ(backend->zoom, 4);
  ASSERT_TRUE(view->OnCmdMsg(32784));
  EXPECT_EQ(backend->zoom, 2);
  for (unsigned id = 32782; id <= 32786; ++id)
    EXPECT_EQ(Update(id).m_checked, id == 32784 ? 1 : 0) << id;
  ASSERT_TRUE(view->OnCmdMsg(32786));
  EXPECT_EQ(backend->zoom, 0);
  EXPECT_EQ(Update(32786).m_checked, 1);
}

TEST_F(WebView, PrintAndPageSetupWaitForTheLoadToEnd) {
  // The flag is set without any signal, so the enabled state has to be read from the engine at
  // each update.
  backend->loading = true;
  EXPECT_EQ(Update(57607).m_enabled, false);
  EXPECT_EQ(Update(57605).m_enabled, false);
  backend->loading = false;
  EXPECT_EQ(Update(57607).m_enabled, true);
  EXPECT_EQ(Update(57605).m_enabled, true);
  view->OnCmdMsg(57607);
  view->OnCmdMsg(57605);
  EXPECT_EQ(Joined(backend->calls), Joined(QStringList{"print", "page setup"}));
}

TEST_F(WebView, EscapeStopsAndF5Reloads) {
  frame->AddressBox()->setFocus();
  // The keys go to the line edit inside the box, so they must work while an address is being
  // typed. The last F5 goes to the view itself.
  QTest::keyClick(frame->AddressBox()->lineEdit(), Qt::Key_Escape);
  QTest::keyClick(frame->AddressBox()->lineEdit(), Qt::Key_F5);
  view->setFocus();
  QTest::keyClick(view, Qt::Key_F5);
  EXPECT_EQ(Joined(backend->calls), Joined(QStringList{"stop", "refresh", "refresh"}));
}

TEST_F(WebView, EnterAndAChoiceFromTheListNavigate) {
  backend->Load("http://127.0.0.24/a", "A");
  backend->Load("http://127.0.0.24/b", "B");
  // Drops whatever was recorded during the loads, so the comparison below sees just the two
  // navigations.
  backend->calls.clear();
  QLineEdit* edit = frame->AddressBox()->lineEdit();
  edit->setText("127.0.0.24/typed");
  // The text reaches the engine as typed, with no scheme added. An editable QComboBox by default
  // inserts the text on Enter, which would make the count below 3.
  QTest::keyClick(edit, Qt::Key_Return);
  // Index 0 is the first page visited, "/a", although "/b" was loaded last.
  emit frame->AddressBox()->activated(0);
  EXPECT_EQ(Joined(backend->calls),
            Joined(QStringList{"navigate 127.0.0.24/typed", "navigate http://127.0.0.24/a"}));
  // Typing adds nothing to the list; only a visit does.
  EXPECT_EQ(frame->AddressBox()->count(), 2);
  // The bar hides and shows with its command, checked while shown.
  CCmdUI notTheViews(32819);
  EXPECT_FALSE(view->OnUpdateCmdMsg(notTheViews));  // a command of the frame
  CCmdUI bar(32819);
  ASSERT_TRUE(frame->OnUpdateCmdMsg(bar));
  EXPECT_EQ(bar.m_checked, 1);
  frame->OnCmdMsg(32819);
  CCmdUI hidden(32819);
  frame->OnUpdateCmdMsg(hidden);
  EXPECT_EQ(hidden.m_checked, 0);
}

TEST_F(WebView, AViewWithoutEngineDoesNothing) {
  CIEView bare(nullptr);
  // The command still counts as handled with no engine behind it.
  EXPECT_TRUE(bare.OnCmdMsg(32778));
  bare.Navigate("http://127.0.0.24/");
  CCmdUI print(57607);
  // True with m_enabled false means the view answers for Print but greys it; false would mean the
  // command is not its own.
  ASSERT_TRUE(bare.OnUpdateCmdMsg(print));
  EXPECT_EQ(print.m_enabled, false);
}

}  // namespace
