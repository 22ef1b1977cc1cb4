// The main view's display options offscreen: a fresh workspace's values, the page's two tabs
// and its list of kinds, what OK writes into the workspace, the default attributes over
// stored ones, column widths, re-applying to every registered view, the delegate's pixels,
// item sounds through the player, and pictures of the page, the styled tree and the find box.

#include "CAdminWorkspaceManager.h"
#include "CDialogBuilder.h"
#include "CMainTreeDelegate.h"
#include "CMainTreeModel.h"
#include "CMainView.h"
#include "CMainViewFindDlg.h"
#include "CMainViewOptionsTab.h"
#include "CQtPropertySheet.h"
#include "GoldenFixture.h"
#include "MainViewFind.h"
#include "MainViewOptions.h"
#include "TestEnvironment.h"
#include "WaveSound.h"
#include "WindowMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace treetest;
using T = CMainViewOptionsTab;

// A folder kind is the plain kind plus the folder flag. The login request is 0x20 and the flag is
// the top bit, so this one is 8000000000000020 in hex, as its workspace key shows.
constexpr ItemType kLoginFolder = ITEM_GROUP_FLAG | ITEM_LOGIN_REQUEST;

// The options are one object for the whole process, so each test attaches its own workspace,
// resets them and detaches again. Without that, styles set in one test would show up in the next.
class MainViewOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The workspace is attached before the view is initialised, so what the view reads on start
    // comes from this test's workspace.
    CMainViewOptions::SetWorkspace(&m_workspace);
    CMainViewOptions::Instance().Reset();
    BuildGoldenTables(m_tables);
    ASSERT_TRUE(m_tables.Load(m_server, "9001"));
    ApplyGoldenStatus(m_server);
    m_document.servers = {&m_server};
    m_view.SetTreeDocument(&m_document);
    m_view.resize(800, 600);
    m_view.OnInitialUpdate();
  }
  // The choosers are static and would outlive the test with whatever they captured. The workspace
  // is detached here, while `m_workspace` still exists, so the shared options keep no pointer to a
  // destroyed object.
  void TearDown() override {
    CMainViewOptionsTab::SetColorChooser({});
    CMainViewOptionsTab::SetSoundChooser({});
    CMainViewOptions::SetWorkspace(nullptr);
    CMainViewOptions::Instance().Reset();
  }
  // A key that was never written fails with its name, but the test goes on and returns a string to
  // compare.
  std::string Property(const std::string& key) {
    std::string value;
    EXPECT_TRUE(m_workspace.GetStringProperty(key, value, "<missing>")) << key;
    return value;
  }
  CTreeItem* ServerItem() { return m_view.Tree().FindServerItem(&m_server); }
  CTreeItem* First(const std::string& key) {
    return m_view.Tree().FindItem(ServerItem(), key.c_str(), 0, &m_server, -1, true);
  }
  // Draws one cell straight through the delegate, so the result does not depend on scrolling or on
  // the row being visible. The image starts white, so a pixel that stays white was not painted
  // over. The widget is passed along, which lets the delegate see whether the tree has the focus.
  QImage Paint(const QModelIndex& index, bool selected) {
    QImage image(300, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 300, 24);
    option.font = m_view.font();
    option.fontMetrics = QFontMetrics(option.font);
    option.palette = m_view.palette();
    option.widget = &m_view.TreeView();
    if (selected) option.state |= QStyle::State_Selected;
    m_view.Delegate().paint(&painter, option, index);
    return image;
  }
  // Counts exact matches only. Smoothed edges of letters have mixed colours and are not counted,
  // which is why the tests ask for more than a few pixels and not for a fixed number.
  static int Count(const QImage& image, QRgb wanted) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == wanted ? 1 : 0;
    return n;
  }

  // The workspace comes first and the view last: destruction runs in reverse, so the view goes
  // while its document, server and workspace still exist.
  CAdminWorkspaceManager m_workspace{"Software\\RLX\\TnAdmin Options Test", true, nullptr};
  CKernelData m_server;
  CTables m_tables;
  CFakeDocument m_document;
  CMainView m_view;
};

TEST_F(MainViewOptions, FreshWorkspaceShowsTheDefaults) {
  CMainViewOptions& options = CMainViewOptions::Instance();
  // Nothing has been stored yet, so reading must leave each option at its built-in value.
  options.Read();
  EXPECT_EQ(options.columnHeaders, 1);
  EXPECT_EQ(options.hilightSubItems, 1);
  EXPECT_EQ(options.linesBetweenColumns, 1);
  EXPECT_EQ(options.linesBetweenItems, 0);
  EXPECT_EQ(options.wordWrap + options.largeImages + options.animate, 0);
  EXPECT_EQ(options.maxAnimate, 5);
  EXPECT_EQ(options.styles.size(), 93u);
  // The built-in styles: bold servers, the login-request folder inverse with its sound.
  EXPECT_TRUE(options.EffectiveStyle(ITEM_SERVER).bold);
  EXPECT_TRUE(options.EffectiveStyle(kLoginFolder).inverseBackground);
  // Colours are kept with red in the lowest byte: 0x0000FF is red, 0x00FF00 green, and this
  // 0xFF0000 blue.
  EXPECT_EQ(options.EffectiveStyle(kLoginFolder).color, 0xFF0000u);
  EXPECT_EQ(options.EffectiveStyle(kLoginFolder).sound, "LoginRequestsWaiting.wav");
  EXPECT_EQ(options.EffectiveStyle(ITEM_LOGIN_REQUEST).sound, "NewLoginRequest.wav");
  // The last part of the key is the kind in hex without leading zeros. A change in this format
  // would cut users off from the attributes they have already stored.
  EXPECT_EQ(CMainViewOptions::KindKey(kLoginFolder),
            "Main View Options\\Item Attributes\\8000000000000020");
  EXPECT_EQ(CMainViewOptions::KindKey(ITEM_SERVER), "Main View Options\\Item Attributes\\1");

  QTreeView& tree = m_view.TreeView();
  EXPECT_FALSE(tree.header()->isHidden());
  EXPECT_TRUE(tree.allColumnsShowFocus());
  EXPECT_TRUE(m_view.Delegate().RowHighlight());
  EXPECT_FALSE(tree.isAnimated());
  EXPECT_FALSE(tree.wordWrap());
  EXPECT_FALSE(m_view.Delegate().LargeImages());

  T page;
  // Builds the controls without showing the page, which is enough to read their values and enabled
  // state.
  page.EnsureCreated();
  const std::pair<int, bool> boxes[] = {{T::IDC_COLUMN_HEADERS, true}, {T::IDC_ROW_HIGHLIGHT, true},
                                        {T::IDC_COLUMN_LINES, true},   {T::IDC_ITEM_LINES, false},
                                        {T::IDC_WORD_WRAP, false},     {T::IDC_LARGE_IMAGES, false},
                                        {T::IDC_ANIMATE, false}};
  for (const auto& [id, checked] : boxes)
    EXPECT_EQ(page.Control<QCheckBox>(id)->isChecked(), checked) << id;
  auto* speed = page.Control<QSlider>(T::IDC_SPEED);
  ASSERT_NE(speed, nullptr);
  EXPECT_EQ(speed->value(), 5);
  EXPECT_EQ(speed->minimum(), 1);
  EXPECT_FALSE(speed->isEnabled());  // animation off
  // Ticking the box from code enables the slider but does not mark the page as modified. Tests
  // that expect IsModified therefore use real clicks.
  page.Control<QCheckBox>(T::IDC_ANIMATE)->setChecked(true);
  EXPECT_TRUE(speed->isEnabled());
  EXPECT_FALSE(page.IsModified());
}

TEST_F(MainViewOptions, PageShowsTwoTabsAndTheKindsWithTheirFolders) {
  T page;
  page.resize(400, 300);
  // QWidget::isVisible is false for a child of a hidden page, so the page must be shown before the
  // two tabs can be told apart.
  page.show();
  page.EnsureCreated();
  auto* tabs = page.Control<QTabBar>(T::IDC_TABS);
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Tree Styles"));
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("Item Attributes"));
  EXPECT_EQ(page.CurrentTab(), 0);
  EXPECT_TRUE(page.control(T::IDC_COLUMN_HEADERS)->isVisible());
  EXPECT_FALSE(page.control(T::IDC_ITEM)->isVisible());
  // Each caption is checked on its own tab, where it stays hidden too.
  EXPECT_FALSE(page.control(T::IDC_TREE_STYLES_CAPTION)->isVisible());
  EXPECT_EQ(page.property("helpId").toUInt(), T::kTreeStylesHelpId);
  tabs->setCurrentIndex(1);
  EXPECT_FALSE(page.control(T::IDC_COLUMN_HEADERS)->isVisible());
  EXPECT_TRUE(page.control(T::IDC_ITEM)->isVisible());
  EXPECT_FALSE(page.control(T::IDC_ITEM_ATTRIBUTES_CAPTION)->isVisible());
  EXPECT_EQ(page.property("helpId").toUInt(), T::kItemAttributesHelpId);
  // Both tabs use the same area.
  EXPECT_NEAR(page.control(T::IDC_ITEM)->y(), page.control(T::IDC_COLUMN_HEADERS)->y(), 8);

  // Every listed kind with a name, once; a folder just before its plain kind, indented.
  const auto& entries = page.Entries();
  // The combo box and Entries run in parallel, so an index from `at` below can be used on either
  // of them.
  auto* combo = page.Control<QComboBox>(T::IDC_ITEM);
  EXPECT_EQ(combo->count(), int(entries.size()));
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_GT(entries.size(), 60u);
  std::set<ItemType> seen;
  for (size_t i = 0; i < entries.size(); ++i) {
    // The insert reports false for a kind that is already in the set, which catches duplicates
    // without a second loop.
    EXPECT_TRUE(seen.insert(entries[i].type).second);
    EXPECT_FALSE(CMainViewOptions::DisplayName(entries[i].type).empty());
  }
  auto at = [&](ItemType type) {
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].type == type) return int(i);
    return -1;
  };
  for (ItemType plain : {ITEM_ZUDOZEROVOZOZ, ITEM_GATEWAY, ITEM_LOGIN_REQUEST, ITEM_TNB}) {
    const int folder = at(plain | ITEM_GROUP_FLAG);
    // A missing folder has to stop the test here: `at` would give -1, and a plain kind at index 0
    // would then wrongly pass the next check as -1 + 1.
    ASSERT_GE(folder, 0) << std::hex << plain;
    EXPECT_EQ(at(plain), folder + 1) << std::hex << plain;
    EXPECT_EQ(entries[size_t(folder)].level, 0);
    EXPECT_EQ(entries[size_t(folder) + 1].level, 1);
  }
  EXPECT_EQ(combo->itemText(at(kLoginFolder)), QStringLiteral("Login Requests"));
  EXPECT_FALSE(combo->itemIcon(at(ITEM_GATEWAY)).isNull());
}

// OK: the eight values and every kind's five values go into the workspace, with the page's
// working copies; the default attributes switch the attribute controls off.
TEST_F(MainViewOptions, OkWritesTheWorkspaceKeys) {
  // The chooser answers red at once, so no colour dialog opens and blocks the test.
  CMainViewOptionsTab::SetColorChooser([](uint32_t) { return std::optional<uint32_t>(0x0000FF); });
  T page;
  page.EnsureCreated();
  ASSERT_TRUE(page.SelectKind(kLoginFolder));
  EXPECT_EQ(page.Control<QLineEdit>(T::IDC_SOUND)->text(),
            QStringLiteral("LoginRequestsWaiting.wav"));
  // The default attributes lock the colour and the style boxes but not the sound, so the play
  // button stays enabled.
  EXPECT_TRUE(page.Control<QCheckBox>(T::IDC_USE_DEFAULT)->isChecked());
  EXPECT_FALSE(page.control(T::IDC_COLOR)->isEnabled());
  EXPECT_FALSE(page.control(T::IDC_BOLD)->isEnabled());
  EXPECT_TRUE(page.control(T::IDC_PLAY)->isEnabled());

  ASSERT_TRUE(page.SelectKind(ITEM_SERVER));
  EXPECT_TRUE(page.Control<QCheckBox>(T::IDC_BOLD)->isChecked());
  // Unticking this box unlocks the colour button, so the step has to come before the click on it.
  QTest::mouseClick(page.Control<QCheckBox>(T::IDC_USE_DEFAULT), Qt::LeftButton);
  EXPECT_TRUE(page.control(T::IDC_COLOR)->isEnabled());
  QTest::mouseClick(page.Control<QPushButton>(T::IDC_COLOR), Qt::LeftButton);
  EXPECT_EQ(page.CurrentColor(), 0x0000FFu);
  EXPECT_TRUE(page.IsModified());
  // Another kind: the server's edits stay in a working copy until OK.
  ASSERT_TRUE(page.SelectKind(ITEM_GATEWAY));
  // The login folder was only looked at and the server was edited, so one working copy is expected
  // and not two.
  EXPECT_EQ(page.WorkingCopies(), 1u);
  QTest::mouseClick(page.Control<QPushButton>(T::IDC_CLEAR_SOUND), Qt::LeftButton);
  EXPECT_FALSE(page.control(T::IDC_PLAY)->isEnabled());
  page.Control<QCheckBox>(T::IDC_ITEM_LINES)->setChecked(true);
  std::string none;
  // Nothing may reach the workspace before OK, not even the options of the first tab.
  EXPECT_FALSE(m_workspace.GetStringProperty("Main View Options\\Column Headers", none, {}));

  ASSERT_TRUE(page.OnApply());
  EXPECT_EQ(page.WorkingCopies(), 0u);
  // The kind in the key is hex, but the values are decimal text: the folder's colour 0xFF0000 is
  // stored as 16711680 and the server's red as 255.
  EXPECT_EQ(Property("Main View Options\\Item Attributes\\8000000000000020\\Item Sound"),
            "LoginRequestsWaiting.wav");
  EXPECT_EQ(Property("Main View Options\\Item Attributes\\8000000000000020\\Item Color"),
            std::to_string(0xFF0000));
  EXPECT_EQ(Property("Main View Options\\Item Attributes\\1\\Item Bold"), "1");
  EXPECT_EQ(Property("Main View Options\\Item Attributes\\1\\Item Default"), "0");
  EXPECT_EQ(Property("Main View Options\\Item Attributes\\1\\Item Color"), "255");
  EXPECT_EQ(Property("Main View Options\\Item Attributes\\20\\Item Sound"), "NewLoginRequest.wav");
  EXPECT_EQ(Property("Main View Options\\Column Headers"), "1");
  EXPECT_EQ(Property("Main View Options\\Lines Between Items"), "1");
  EXPECT_EQ(Property("Main View Options\\MaxAnimate"), "5");
  // The shared options already hold the new colour without another Read, so views can be redrawn
  // from them at once.
  EXPECT_EQ(CMainViewOptions::Instance().EffectiveStyle(ITEM_SERVER).color, 0x0000FFu);

  // Cancel drops the working copies.
  T other;
  other.EnsureCreated();
  ASSERT_TRUE(other.SelectKind(ITEM_SERVER));
  // This edit would turn Item Bold into 0 if it were written, so the stored 1 at the end shows
  // that Cancel dropped it.
  other.Control<QCheckBox>(T::IDC_BOLD)->setChecked(false);
  ASSERT_TRUE(other.SelectKind(ITEM_GATEWAY));
  EXPECT_EQ(other.WorkingCopies(), 1u);
  other.OnCancel();
  EXPECT_EQ(other.WorkingCopies(), 0u);
  EXPECT_EQ(Property("Main View Options\\Item Attributes\\1\\Item Bold"), "1");
}

TEST_F(MainViewOptions, DefaultAttributesOverrideStoredOnes) {
  // The values are written directly into the workspace and then read, so this covers loading
  // without the page. Style gives what is stored, while EffectiveStyle puts the built-in values in
  // its place as long as Item Default is 1.
  const std::string key = CMainViewOptions::KindKey(ITEM_DESKTOP);
  m_workspace.SetIntProperty(key + "\\Item Color", 0x00FF00);
  m_workspace.SetIntProperty(key + "\\Item Bold", 1);
  m_workspace.SetIntProperty(key + "\\Item Background", 1);
  m_workspace.SetIntProperty(key + "\\Item Default", 1);
  CMainViewOptions& options = CMainViewOptions::Instance();
  options.Read();
  EXPECT_EQ(options.Style(ITEM_DESKTOP).color, 0x00FF00u);  // stored, not drawn
  EXPECT_EQ(options.EffectiveStyle(ITEM_DESKTOP).color, 0u);
  EXPECT_FALSE(options.EffectiveStyle(ITEM_DESKTOP).bold);
  const QModelIndex desk = m_view.Model().IndexOf(First("2000"));
  EXPECT_EQ(desk.data(CMainTreeModel::StyleColorRole).value<QColor>(), QColor(Qt::black));
  // An invalid font role means that the item is drawn in the view's own font.
  EXPECT_FALSE(desk.data(Qt::FontRole).isValid());
  // Only this flag changes. The stored green and bold come into effect unchanged, so switching the
  // defaults on had not erased them. The same model index now answers differently because the
  // model looks the style up on each request.
  m_workspace.SetIntProperty(key + "\\Item Default", 0);
  options.Read();
  EXPECT_EQ(options.EffectiveStyle(ITEM_DESKTOP).color, 0x00FF00u);
  EXPECT_EQ(desk.data(CMainTreeModel::StyleColorRole).value<QColor>(), QColor(0, 255, 0));
  EXPECT_TRUE(desk.data(Qt::FontRole).value<QFont>().bold());
}

TEST_F(MainViewOptions, StoredColumnWidthOfZeroKeepsTheDefault) {
  QHeaderView* header = m_view.TreeView().header();
  // The default width is measured and not assumed, as it may depend on the platform's font and
  // style.
  const int before = header->sectionSize(1);
  m_workspace.SetIntProperty("Main View Options\\Column Width 0", 0);
  m_workspace.SetIntProperty("Main View Options\\Column Width 1", 0);
  m_workspace.SetIntProperty("Main View Options\\Column Width 2", 250);
  // Zero counts as no stored width, since taking it literally would make the column vanish.
  // Columns 0 and 1 therefore keep their widths and only column 2 becomes 250.
  mainviewoptions::ReadColumnWidths(m_view);
  EXPECT_EQ(header->sectionSize(1), before);
  EXPECT_EQ(header->sectionSize(2), 250);
  m_workspace.SetIntProperty("Main View Options\\Column Width 0", 300);
  mainviewoptions::ReadColumnWidths(m_view);
  EXPECT_EQ(header->sectionSize(0), 300);
  header->resizeSection(1, 140);
  // Writing takes the widths from the header, so a column resized by hand replaces its stored
  // zero.
  mainviewoptions::WriteColumnWidths(m_view);
  EXPECT_EQ(Property("Main View Options\\Column Width 1"), "140");
  EXPECT_EQ(Property("Main View Options\\Column Width 2"), "250");
}

TEST_F(MainViewOptions, OkReappliesToEveryRegisteredView) {
  CFakeDocument emptyDocument;
  // This view has a document without servers, so the options must also reach a view whose tree is
  // empty.
  CMainView second;
  second.SetTreeDocument(&emptyDocument);
  second.OnInitialUpdate();
  {
    // A view that is gone is not asked.
    CMainView gone;
    gone.SetTreeDocument(&emptyDocument);
    gone.OnInitialUpdate();
  }
  // The two are the fixture's view and `second`. The view from the block above has to leave the
  // list when it is destroyed, or OK would call into a dead object.
  ASSERT_EQ(CMainViewOptions::Instance().Views().size(), 2u);
  T page;
  page.EnsureCreated();
  page.Control<QCheckBox>(T::IDC_COLUMN_HEADERS)->setChecked(false);
  page.Control<QCheckBox>(T::IDC_ROW_HIGHLIGHT)->setChecked(false);
  page.Control<QCheckBox>(T::IDC_LARGE_IMAGES)->setChecked(true);
  page.Control<QCheckBox>(T::IDC_ANIMATE)->setChecked(true);
  page.Control<QSlider>(T::IDC_SPEED)->setValue(9);
  page.Control<QCheckBox>(T::IDC_WORD_WRAP)->setChecked(true);
  ASSERT_TRUE(page.OnApply());
  for (CMainView* view : {&m_view, &second}) {
    EXPECT_TRUE(view->TreeView().header()->isHidden());
    EXPECT_FALSE(view->TreeView().allColumnsShowFocus());
    EXPECT_FALSE(view->Delegate().RowHighlight());
    EXPECT_TRUE(view->Delegate().LargeImages());
    // Large images bring a font of their own, so both the pictures and the text have to change
    // with this option.
    EXPECT_EQ(view->TreeView().font().family(), QStringLiteral("Arial"));
    EXPECT_TRUE(view->TreeView().isAnimated());
    EXPECT_TRUE(view->TreeView().wordWrap());
  }
  // The speed is kept and shown again; Qt animates at its own pace.
  EXPECT_EQ(Property("Main View Options\\MaxAnimate"), "9");
  T again;
  again.EnsureCreated();
  EXPECT_EQ(again.Control<QSlider>(T::IDC_SPEED)->value(), 9);

  // Back to small images: the view's own font again.
  m_workspace.SetIntProperty("Main View Options\\Large Images", 0);
  // The option was changed in the workspace only, so the call has to read it again; the true asks
  // for that.
  mainviewoptions::ApplyOptions(m_view, true);
  EXPECT_FALSE(m_view.Delegate().LargeImages());
  EXPECT_NE(m_view.TreeView().font().family(), QStringLiteral("Arial"));
}

// Each workspace carries its own options: the view follows the one opened.
class LoadingFrame : public IWorkspaceFrame {
 public:
  explicit LoadingFrame(CMainView& view) : m_view(view) {}
  void SaveWindows(CRegistryHive&, const std::string&) override {}
  void RestoreWindows(const CRegistryHive&, const std::string&, std::string&) override {}
  bool WorkbookMode() const override { return false; }
  bool ShowIcons() const override { return false; }
  void SetWorkbookMode(bool) override {}
  void SetShowIcons(bool) override {}
  void SaveScreenMode(CRegistryHive&, const std::string&) override {}
  void LoadScreenMode(const CRegistryHive&, const std::string&) override {}
  // Passes the saving and loading messages straight to one view, as a frame window would to its
  // children. The window and screen parts of the interface do nothing here, since no windows are
  // stored in this test.
  void SendToDescendants(unsigned message) override {
    if (message == WM_WORKSPACE_SAVING) mainviewoptions::OnWorkspaceSaving(m_view);
    if (message == WM_WORKSPACE_LOADED) mainviewoptions::OnWorkspaceLoaded(m_view);
  }

 private:
  CMainView& m_view;
};

TEST_F(MainViewOptions, EachWorkspaceKeepsItsOwnOptions) {
  const std::string folder = zlmtest::MakeTempDir("mvoptions");
  LoadingFrame frame(m_view);
  CAdminWorkspaceManager workspaces("Software\\RLX\\TnAdmin Options Test", false, &frame);
  // The options now read from and write to the local manager, which reaches the view through
  // `frame`.
  CMainViewOptions::SetWorkspace(&workspaces);
  CMainViewOptions& options = CMainViewOptions::Instance();
  options.columnHeaders = 0;
  options.Style(ITEM_GATEWAY).SetSound("first.wav");
  // Save puts the options into the open workspace, and SaveWorkspace then writes that to a file.
  // Both steps are needed, and the order matters: the other way round the file would hold the
  // earlier values.
  options.Save();
  ASSERT_TRUE(workspaces.SaveWorkspace(folder + "/first.tnw"));
  options.columnHeaders = 1;
  options.Style(ITEM_GATEWAY).SetSound("second.wav");
  options.Save();
  ASSERT_TRUE(workspaces.SaveWorkspace(folder + "/second.tnw"));

  // No Read or ApplyOptions follows here: the loaded message alone has to bring both the header
  // and the sound up to date. The options still hold the second set, so opening the first file
  // must really change them.
  ASSERT_TRUE(workspaces.OpenWorkspace(folder + "/first.tnw"));
  EXPECT_TRUE(m_view.TreeView().header()->isHidden());
  EXPECT_EQ(options.EffectiveStyle(ITEM_GATEWAY).sound, "first.wav");
  ASSERT_TRUE(workspaces.OpenWorkspace(folder + "/second.tnw"));
  EXPECT_FALSE(m_view.TreeView().header()->isHidden());
  EXPECT_EQ(options.EffectiveStyle(ITEM_GATEWAY).sound, "second.wav");
  // The local manager is destroyed at the end of this test, before TearDown runs, so the shared
  // options go back to the fixture's workspace first.
  CMainViewOptions::SetWorkspace(&m_workspace);
}

// Pixels: a selected item in a focused view in the complement of its colour, an inverse
// background in the complement, over every cell only with row highlight.
TEST_F(MainViewOptions, DelegateDrawsTheChosenStyles) {
  CMainViewOptions& options = CMainViewOptions::Instance();
  MVItemStyleTag& server = options.Style(ITEM_SERVER);
  // With useDefault still 1 the colour would be stored but not drawn.
  server.useDefault = 0;
  server.color = 0x0000FF;  // red
  MVItemStyleTag& desk = options.Style(ITEM_DESKTOP);
  desk.useDefault = 0;
  desk.color = 0x00FF00;  // green
  desk.inverseBackground = 1;
  options.Save();

  m_view.show();
  m_view.activateWindow();
  m_view.TreeView().setFocus();
  // The selection colours tested below apply to a focused view, so the window must be active and
  // the tree must hold the focus before painting.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&m_view));
  ASSERT_TRUE(m_view.TreeView().hasFocus());
  // The flag is cleared so that the drawn colour rests on the style and not on the item's state.
  ServerItem()->disabled = false;
  const QModelIndex serverIndex = m_view.Model().IndexOf(ServerItem());
  const QImage unselected = Paint(serverIndex, false);
  const QImage selected = Paint(serverIndex, true);
  EXPECT_GT(Count(unselected, qRgb(255, 0, 0)), 5);
  // The complement is taken per channel: red (255, 0, 0) becomes (0, 255, 255), so no pure red may
  // be left in the selected cell.
  EXPECT_EQ(Count(selected, qRgb(255, 0, 0)), 0);
  EXPECT_GT(Count(selected, qRgb(0, 255, 255)), 5);  // the complement of red

  const QModelIndex deskName = m_view.Model().IndexOf(First("2000"), 0);
  const QModelIndex deskNumber = m_view.Model().IndexOf(First("2000"), 1);
  const QRgb magenta = qRgb(255, 0, 255);  // the complement of green
  // The point lies near the right end and the top of the 300 by 24 cell, away from the text, so it
  // shows the background. With row highlight on, the number column has it as well.
  EXPECT_EQ(Paint(deskName, false).pixel(290, 2), magenta);
  EXPECT_EQ(Paint(deskNumber, false).pixel(290, 2), magenta);
  EXPECT_GT(Count(Paint(deskName, false), qRgb(0, 255, 0)), 5);
  m_workspace.SetIntProperty("Main View Options\\Hilight Sub Items", 0);
  // The option was written to the workspace directly, so it is read again here. Afterwards the
  // name cell keeps its magenta, while the number cell stays as white as the image it was painted
  // on.
  mainviewoptions::ApplyOptions(m_view, true);
  EXPECT_EQ(Paint(deskName, false).pixel(290, 2), magenta);
  EXPECT_EQ(Paint(deskNumber, false).pixel(290, 2), qRgb(255, 255, 255));
  // Without row highlight a selection shows in the first cell only.
  EXPECT_EQ(Count(Paint(serverIndex.siblingAtColumn(2), true), qRgb(0, 255, 255)), 0);
  EXPECT_GT(Count(Paint(serverIndex, true), qRgb(0, 255, 255)), 5);
}

// A kind's chosen sound plays when such an item is made; a cleared one plays nothing.
TEST_F(MainViewOptions, ItemSoundsFollowTheStyles) {
  CMainViewOptions& options = CMainViewOptions::Instance();
  options.Style(ITEM_DESKTOP).SetSound("desk.wav");
  // The folder's sound is cleared too, so that a folder made along with the new item could not add
  // a second entry.
  options.Style(ITEM_GROUP_FLAG | ITEM_DESKTOP).SetSound("");
  options.Save();
  // Forgets the sounds noted so far, so that only the delivery below counts.
  m_document.sounds.clear();
  CTables add;
  add.Node("2050", "Desk New", 0x200, {{"StrIPAddress", "10.0.1.50"}});
  ASSERT_TRUE(Deliver(m_server, m_view.Tree(), add.Message(), 1));
  // The whole list is compared, so one new desktop must give exactly one sound.
  EXPECT_EQ(m_document.sounds, std::vector<std::string>{"desk.wav"});
}

// The play button hands the named file to the player as one argument, never to a shell.
TEST_F(MainViewOptions, PlayButtonUsesThePlayerOnly) {
  const QString folder = QString::fromStdString(zlmtest::MakeTempDir("mvsound"));
  // The name holds a space, a semicolon and a command substitution. It arrives unchanged only if
  // it is passed as a single argument; a shell that parsed it would split it and run touch.
  const QString wave = folder + "/a b;touch $(echo pwned).wav";
  {
    QFile f(wave);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is given because the data contains zero bytes; without it QByteArray would stop
    // at the first one.
    f.write(QByteArray("RIFF\0\0\0\0WAVEfmt ", 16));
  }
  const QString script = folder + "/record.sh";
  {
    std::ofstream out(script.toStdString());
    // The script writes its first argument to a file beside itself. printf with %s adds no line
    // break, so the content can be compared with the name exactly.
    out << "printf '%s' \"$1\" > \"$(dirname \"$0\")/played\"\n";
  }
  // The shell runs only the fixed script here. The wave file is added after it and so becomes the
  // script's first argument.
  SetWavePlayer(QStringLiteral("/bin/sh"), {script});
  T page;
  page.EnsureCreated();
  page.SelectKind(ITEM_GATEWAY);
  page.Control<QLineEdit>(T::IDC_SOUND)->setText(wave);
  ASSERT_TRUE(page.control(T::IDC_PLAY)->isEnabled());
  QTest::mouseClick(page.Control<QPushButton>(T::IDC_PLAY), Qt::LeftButton);
  QFile played(folder + "/played");
  // Waits up to about five seconds for the file and then as long again for the process to go away.
  // The file exists as soon as the script opens it, maybe still empty, so the second wait is what
  // makes its content complete.
  for (int i = 0; i < 500 && !played.exists(); ++i) QTest::qWait(10);
  for (int i = 0; i < 500 && !page.findChildren<QProcess*>().isEmpty(); ++i) QTest::qWait(10);
  ASSERT_TRUE(played.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(played.readAll()), wave);
  // Looks beside the wave file and in the current directory, since a relative touch would land
  // wherever the process was started.
  EXPECT_FALSE(QFile::exists(folder + "/pwned"));
  EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));
  // The player setting is static, so it is put back for the tests that follow.
  SetWavePlayer(QString(), {});
}

TEST_F(MainViewOptions, SavesScreenshots) {
  // Saving a picture does not create missing folders, so the path is made first.
  QDir().mkpath(SCREENSHOT_DIR);
  CQtPropertySheet sheet(QStringLiteral("Options"));
  auto* page = new T;
  sheet.AddPage(page);
  sheet.resize(460, 380);
  sheet.show();
  page->EnsureCreated();
  // Lets pending layout and paint events run, so the picture shows the finished page. The checks
  // cover only that a file was saved; the look is for a person to judge.
  QTest::qWait(20);
  EXPECT_TRUE(sheet.grab().save(QString(SCREENSHOT_DIR) + "/main_view_options_tree_styles.png"));
  page->ShowTab(1);
  page->SelectKind(kLoginFolder);
  QTest::qWait(20);
  EXPECT_TRUE(
      sheet.grab().save(QString(SCREENSHOT_DIR) + "/main_view_options_item_attributes.png"));
  sheet.close();

  // The tree with chosen styles: servers red and bold, desktops green on magenta, lines
  // between items.
  CMainViewOptions& options = CMainViewOptions::Instance();
  MVItemStyleTag& server = options.Style(ITEM_SERVER);
  server.useDefault = 0;
  server.color = 0x0000C0;
  server.bold = 1;
  MVItemStyleTag& desk = options.Style(ITEM_DESKTOP);
  desk.useDefault = 0;
  desk.color = 0x008000;
  desk.inverseBackground = 1;
  options.linesBetweenItems = 1;
  // The page is not involved here, so Save has to carry the changed styles into the workspace.
  options.Save();
  m_view.TreeView().expandAll();
  m_view.resize(700, 700);
  EXPECT_TRUE(m_view.grab().save(QString(SCREENSHOT_DIR) + "/main_view_styled_tree.png"));

  // The box takes its text and settings from this shared object, so they are filled in before it
  // opens. The Reset at the end keeps them from showing up in a later search.
  CMainViewFindContenst::Instance().text = "SIP IP Phone";
  CMainViewFindContenst::Instance().wholeWord = true;
  CMainViewFindDlg* box = CMainViewFindDlg::Open(m_view);
  ASSERT_NE(box, nullptr);
  QTest::qWait(20);
  EXPECT_TRUE(box->grab().save(QString(SCREENSHOT_DIR) + "/main_view_find_box.png"));
  box->close();
  CMainViewFindContenst::Instance().Reset();
}

}  // namespace
