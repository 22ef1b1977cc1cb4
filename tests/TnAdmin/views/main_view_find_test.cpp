// Searching the main tree: one table of cases on a small tree (whole word, exact phrase,
// columns, case, both directions with their wrap-around), the Find Again sequence with its
// message, a start item removed under the search, the find box's controls and its closing,
// and the settings' round trip through a workspace.

#include "CAdminWorkspaceManager.h"
#include "CDialogBuilder.h"
#include "CMainTreeModel.h"
#include "CMainView.h"
#include "CMainViewFindDlg.h"
#include "FakeUserInteraction.h"
#include "MainViewFind.h"
#include "MainViewFindScan.h"
#include "MainViewOptions.h"
#include "TestEnvironment.h"
#include "TreeFixture.h"
#include "CTreeItem.h"
#include "WindowMessages.h"

#include "CCmdUI.h"
#include "util/CXRRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using treetest::CFakeDocument;

constexpr const char* kFinished = "Finished searching the tree.";

// Server A
//   Gateways
//     IP Gateway        10.0.0.1          Logged in
//     SIP Proxy         10.0.0.2          In Call
//   SIP IP Phone        2000 (10.0.0.3)   Not Logged In
//   Gateway             7000              In Call
//   Busy In Call Desk   2001              In Call
//   Desk X IP           2002
// Server B              127.0.0.3
//   Lab
//     Phone IP          3000              Logged in
class MainViewFind : public ::testing::Test {
 protected:
  void SetUp() override {
    CMainViewFindContenst::Instance().Reset();
    m_view.SetTreeDocument(&m_document);
    m_view.resize(700, 500);
    m_view.OnInitialUpdate();
    CTreeItem* a = Add(nullptr, "Server A", "127.0.0.2", "No Calls", ITEM_SERVER);
    CTreeItem* gateways = Add(a, "Gateways", "", "", ITEM_GROUP_FLAG | ITEM_GATEWAY);
    Add(gateways, "IP Gateway", "10.0.0.1", "Logged in");
    Add(gateways, "SIP Proxy", "10.0.0.2", "In Call");
    Add(a, "SIP IP Phone", "2000 (10.0.0.3)", "Not Logged In");
    Add(a, "Gateway", "7000", "In Call");
    Add(a, "Busy In Call Desk", "2001", "In Call");
    Add(a, "Desk X IP", "2002", "");
    CTreeItem* b = Add(nullptr, "Server B", "127.0.0.3", "", ITEM_SERVER);
    CTreeItem* lab = Add(b, "Lab", "", "", ITEM_GROUP_FLAG | ITEM_DESKTOP);
    Add(lab, "Phone IP", "3000", "Logged in");
  }
  void TearDown() override { CMainViewFindContenst::Instance().Reset(); }

  CTreeItem* Add(CTreeItem* parent, const char* caption, const char* number, const char* state,
                 ItemType type = ITEM_DESKTOP) {
    auto param = std::make_unique<CTreeItemParam>(type, nullptr);
    CTreeItem* item =
        m_view.Tree().InsertItem(parent, type, nullptr, nullptr, std::move(param), false);
    item->caption = caption;
    item->param->m_numberText = std::string(number);
    item->param->m_stateText = state;
    return item;
  }
  CTreeItem* Item(const std::string& caption) {
    std::vector<CTreeItem*> stack{m_view.Tree().Root()};
    while (!stack.empty()) {
      CTreeItem* item = stack.back();
      stack.pop_back();
      if (item->caption == caption) return item;
      for (auto& child : item->children) stack.push_back(child.get());
    }
    return nullptr;
  }
  void Select(const std::string& caption) {
    QItemSelectionModel* model = m_view.TreeView().selectionModel();
    if (caption.empty()) {
      model->clearSelection();
      return;
    }
    CTreeItem* item = Item(caption);
    ASSERT_NE(item, nullptr) << caption;
    model->setCurrentIndex(m_view.Model().IndexOf(item),
                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  std::string Selected() {
    const QModelIndexList rows = m_view.TreeView().selectionModel()->selectedRows();
    if (rows.size() != 1) return "<" + std::to_string(rows.size()) + " selected>";
    return m_view.Model().ItemOf(rows[0])->caption;
  }
  // One F3: the caption selected afterwards, or the message.
  std::string F3() {
    const size_t boxes = m_user.boxes.size();
    m_view.OnCmdMsg(CMainViewFindDlg::ID_EDIT_REPEAT);
    if (m_user.boxes.size() > boxes) {
      EXPECT_EQ(m_user.boxes.back().flags & MB_TYPEMASK, MB_OK);
      return m_user.boxes.back().text;
    }
    return Selected();
  }

  zlmtest::FakeUserInteraction m_user;
  CFakeDocument m_document;
  CMainView m_view;
};

struct FindCase {
  const char* name;
  const char* text;
  int criterions;  // CMainViewFindContenst bits
  int columns;
  const char* selected;  // "" none
  const char* expected;  // a caption, or the message
};

TEST_F(MainViewFind, TableOfCases) {
  using F = CMainViewFindContenst;
  const FindCase cases[] = {
      {"word at the start", "IP", F::kWholeWord, 7, "", "IP Gateway"},
      {"SIP is no word IP", "IP", F::kWholeWord, 7, "IP Gateway", "SIP IP Phone"},
      {"word at a column's end", "IP", F::kWholeWord, 7, "Busy In Call Desk", "Desk X IP"},
      {"one white space after", "Phone", F::kWholeWord, 7, "", "SIP IP Phone"},
      {"no word inside another", "Gate", F::kWholeWord, 7, "", kFinished},
      {"plain text inside a word", "Gate", 0, 7, "Server A", "Gateways"},
      {"exact phrase", "Gateway", F::kExactPhrase, 7, "", "Gateway"},
      {"exact phrase behind a longer text", "In Call", F::kExactPhrase, 1 | 4, "Gateway",
       "Busy In Call Desk"},
      {"exact phrase in column 1 only", "7000", F::kExactPhrase, 2, "", "Gateway"},
      {"item texts off", "Gateway", 0, 2 | 4, "", kFinished},
      {"state column", "Not Logged In", 0, 4, "", "SIP IP Phone"},
      {"case folded", "sip proxy", 0, 1, "", "SIP Proxy"},
      {"case kept", "sip proxy", F::kMatchCase, 1, "", kFinished},
      {"forward wraps to the first root", "Server A", 0, 1, "Phone IP", "Server A"},
      {"backwards from the first root wraps", "Phone IP", F::kBackwards, 1, "Server A", "Phone IP"},
      {"backwards to the parent", "Lab", F::kBackwards, 1, "Phone IP", "Lab"},
      {"backwards without selection tests the last item", "Phone IP", F::kBackwards, 1, "",
       "Phone IP"},
      {"nowhere", "Quux", 0, 7, "", kFinished},
  };
  for (const FindCase& c : cases) {
    CMainViewFindContenst& settings = CMainViewFindContenst::Instance();
    settings.Reset();
    settings.text = c.text;
    settings.SetCriterions(c.criterions);
    settings.columns = c.columns;
    Select(c.selected);
    EXPECT_EQ(F3(), c.expected) << c.name;
  }
}

// The columns searched one by one (the quick way) answer as the composed text does, for any
// texts, non-ASCII and line feeds included.
TEST(MainViewFindMatcher, ColumnByColumnAnswersAsTheComposedText) {
  const char* fragments[] = {"a",  "A",  "b",        "I",        "P",  "ip", " ",
                             "\n", "\t", "\xc3\xa9", "\xc3\x9f", "SS", "x"};
  // A fixed pseudo-random sequence, so a failure repeats.
  uint32_t state = 12345;
  auto next = [&state](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  auto text = [&](uint32_t most) {
    std::string t;
    for (uint32_t i = next(most + 1); i > 0; --i) t += fragments[next(std::size(fragments))];
    return t;
  };
  CMainViewFindContenst& settings = CMainViewFindContenst::Instance();
  int matched = 0;
  // The two builds of the case-folded scan side by side, with an acceptance that turns some
  // occurrences down; each answer (found, not found, Unicode path) must come up.
  const mainviewfind::ScanAccept someOccurrences = [](const void* context, std::string_view,
                                                      size_t at) {
    return (at + size_t(*static_cast<const int*>(context))) % 3 != 0;
  };
  int answers[3] = {};
  for (int round = 0; round < 20000; ++round) {
    settings.Reset();
    settings.text = text(3);
    if (settings.text.empty()) settings.text = "ip";
    settings.SetCriterions(int(next(16)));
    settings.columns = int(next(8));
    CTreeItem item;
    item.caption = text(12);
    item.param = std::make_unique<CTreeItemParam>(ITEM_DESKTOP, nullptr);
    item.param->m_numberText = text(12);
    item.param->m_stateText = text(6);
    std::string composed = (settings.columns & 1) ? item.caption : std::string();
    composed += '\n';
    if (settings.columns & 2) composed += std::string(item.param->m_numberText.View());
    composed += '\n';
    if (settings.columns & 4) composed += item.param->m_stateText;
    mainviewfind::CItemMatcher quick(settings), plain(settings);
    const bool expected = plain.MatchesText(composed);
    matched += expected;
    ASSERT_EQ(quick.Matches(item), expected)
        << "round " << round << " text [" << settings.text << "] criterions "
        << settings.Criterions() << " columns " << settings.columns << " composed [" << composed
        << "]";
    std::string needle = settings.text;
    bool ascii = true;
    for (char& c : needle) {
      ascii &= static_cast<unsigned char>(c) < 0x80;
      c = mainviewfind::UpperAscii(static_cast<unsigned char>(c));
    }
    if (!ascii) continue;
    for (std::string_view column :
         {std::string_view(item.caption), item.param->m_numberText.View(),
          std::string_view(item.param->m_stateText), std::string_view(composed)}) {
      const int words = mainviewfind::FoldedScanWords(column, needle, someOccurrences, &round);
      ASSERT_EQ(words, mainviewfind::FoldedScanBytes(column, needle, someOccurrences, &round))
          << "round " << round << " needle [" << needle << "] text [" << column << "]";
      ++answers[words + 1];
    }
  }
  EXPECT_GT(matched, 1000);
  for (int count : answers) EXPECT_GT(count, 1000);
  settings.Reset();
}

// One match, F3 again and again from another item: found, then the message each time,
// later passes starting at the match without testing it.
TEST_F(MainViewFind, OneMatchSequence) {
  CMainViewFindContenst& settings = CMainViewFindContenst::Instance();
  settings.text = "Phone IP";
  Select("Gateway");
  EXPECT_EQ(F3(), "Phone IP");
  EXPECT_EQ(F3(), kFinished);
  EXPECT_EQ(Selected(), "Phone IP");
  EXPECT_EQ(settings.lastFound, 0u);
  EXPECT_EQ(F3(), kFinished);
  EXPECT_EQ(F3(), kFinished);
  EXPECT_EQ(Selected(), "Phone IP");
  EXPECT_EQ(m_user.boxes.size(), 3u);
}

// The item a pass began at goes away (a rebuild): the next run begins a new pass instead of
// walking for ever.
TEST_F(MainViewFind, StartItemRemovedUnderTheSearch) {
  CMainViewFindContenst& settings = CMainViewFindContenst::Instance();
  settings.text = "Phone IP";
  Select("Desk X IP");
  EXPECT_EQ(F3(), "Phone IP");
  m_view.Tree().RemoveItem(Item("Desk X IP"), false);
  EXPECT_EQ(F3(), kFinished);
  EXPECT_EQ(F3(), kFinished);
  EXPECT_EQ(Selected(), "Phone IP");
}

TEST_F(MainViewFind, FindDisabledOnEmptyTreeAndBoxClosesThere) {
  auto enabled = [this](unsigned id) {
    CCmdUI ui(id);
    EXPECT_TRUE(m_view.OnUpdateCmdMsg(ui));
    return ui.m_enabled.value_or(true);
  };
  EXPECT_TRUE(enabled(CMainViewFindDlg::ID_EDIT_FIND));
  m_view.OnCmdMsg(CMainViewFindDlg::ID_EDIT_FIND);
  QPointer<CMainViewFindDlg> box = CMainViewFindDlg::Instance();
  ASSERT_FALSE(box.isNull());
  EXPECT_TRUE(box->isVisible());
  EXPECT_FALSE(enabled(CMainViewFindDlg::ID_EDIT_FIND));  // one box at a time

  // Deactivated with another kind of view active: 1619 closes the box; with a main view
  // active again it stays.
  CMainViewFindDlg::SetActiveMainViewQuery([] { return true; });
  CMainViewFindDlg::OnMainViewActivation(m_view, false);
  QCoreApplication::processEvents();
  EXPECT_FALSE(box.isNull());
  CMainViewFindDlg::SetActiveMainViewQuery([] { return false; });
  CMainViewFindDlg::OnMainViewActivation(m_view, false);
  for (int i = 0; i < 50 && !box.isNull(); ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(box.isNull());
  CMainViewFindDlg::SetActiveMainViewQuery({});

  // Activated on an empty tree: closed; Find and Find Again are off there.
  m_view.OnCmdMsg(CMainViewFindDlg::ID_EDIT_FIND);
  box = CMainViewFindDlg::Instance();
  ASSERT_FALSE(box.isNull());
  m_view.Tree().DeleteAllItems();
  CMainViewFindDlg::OnMainViewActivation(m_view, true);
  for (int i = 0; i < 50 && !box.isNull(); ++i)
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(box.isNull());
  EXPECT_FALSE(enabled(CMainViewFindDlg::ID_EDIT_FIND));
  CMainViewFindContenst::Instance().text = "x";
  EXPECT_FALSE(enabled(CMainViewFindDlg::ID_EDIT_REPEAT));
  const size_t boxes = m_user.boxes.size();
  m_view.OnCmdMsg(CMainViewFindDlg::ID_EDIT_REPEAT);
  EXPECT_EQ(m_user.boxes.size(), boxes);  // nothing happens on an empty tree
}

TEST_F(MainViewFind, BoxEditsTheSettingsAndRunsFindAgain) {
  CMainViewFindContenst& settings = CMainViewFindContenst::Instance();
  settings.columns = 1 | 4;
  settings.wholeWord = true;
  CMainViewFindDlg* box = CMainViewFindDlg::Open(m_view);
  ASSERT_NE(box, nullptr);
  auto* what = FindControl<QLineEdit>(box, CMainViewFindDlg::IDC_WHAT);
  auto* next = FindControl<QPushButton>(box, CMainViewFindDlg::IDC_FIND_NEXT);
  auto check = [box](int id) { return FindControl<QCheckBox>(box, id); };
  // Shown as stored, the columns under their headings.
  EXPECT_TRUE(check(CMainViewFindDlg::IDC_WHOLE_WORD)->isChecked());
  EXPECT_TRUE(check(CMainViewFindDlg::IDC_COLUMN0)->isChecked());
  EXPECT_FALSE(check(CMainViewFindDlg::IDC_COLUMN1)->isChecked());
  EXPECT_TRUE(check(CMainViewFindDlg::IDC_COLUMN2)->isChecked());
  EXPECT_EQ(check(CMainViewFindDlg::IDC_COLUMN1)->text(), QStringLiteral("Number/Address"));
  EXPECT_EQ(check(CMainViewFindDlg::IDC_COLUMN2)->text(), QStringLiteral("Connection State"));
  // Find Next needs a text and a column.
  EXPECT_FALSE(next->isEnabled());
  QTest::keyClicks(what, "ip");
  EXPECT_TRUE(next->isEnabled());
  for (int id : {CMainViewFindDlg::IDC_COLUMN0, CMainViewFindDlg::IDC_COLUMN2})
    check(id)->setChecked(false);
  EXPECT_FALSE(next->isEnabled());
  check(CMainViewFindDlg::IDC_COLUMN0)->setChecked(true);
  check(CMainViewFindDlg::IDC_BACKWARDS)->setChecked(true);
  Select("Server B");
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_EQ(settings.text, "ip");
  EXPECT_EQ(settings.columns, 1);
  EXPECT_TRUE(settings.backwards);
  EXPECT_EQ(Selected(), "Desk X IP");  // backwards from Server B, whole word, any case
  // Closing loses nothing.
  QPointer<CMainViewFindDlg> guard(box);
  QTest::mouseClick(FindControl<QPushButton>(box, CMainViewFindDlg::IDC_CANCEL), Qt::LeftButton);
  for (int i = 0; i < 50 && !guard.isNull(); ++i)
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
  EXPECT_EQ(settings.text, "ip");
}

// The workspace side: the frame sends 0x65E before a save and 0x65D after a load to the view.
class ViewFrame : public IWorkspaceFrame {
 public:
  explicit ViewFrame(CMainView& view) : m_view(view) {}
  bool writes = true;
  void SaveWindows(CRegistryHive&, const std::string&) override {}
  void RestoreWindows(const CRegistryHive&, const std::string&, std::string&) override {}
  bool WorkbookMode() const override { return false; }
  bool ShowIcons() const override { return false; }
  void SetWorkbookMode(bool) override {}
  void SetShowIcons(bool) override {}
  void SaveScreenMode(CRegistryHive&, const std::string&) override {}
  void LoadScreenMode(const CRegistryHive&, const std::string&) override {}
  void SendToDescendants(unsigned message) override {
    if (message == WM_WORKSPACE_SAVING && writes) mainviewoptions::OnWorkspaceSaving(m_view);
    if (message == WM_WORKSPACE_LOADED) mainviewoptions::OnWorkspaceLoaded(m_view);
  }

 private:
  CMainView& m_view;
};

TEST_F(MainViewFind, SettingsRoundTripThroughWorkspaceAndAreReadOnce) {
  const std::string folder = zlmtest::MakeTempDir("mainviewfind");
  const std::string profile = "Software\\RLX\\TnAdmin Find Test";
  ViewFrame frame(m_view);
  CAdminWorkspaceManager out(profile, false, &frame);
  CMainViewOptions::SetWorkspace(&out);
  CMainViewFindContenst& settings = CMainViewFindContenst::Instance();
  settings.text = "SIP IP Phone";
  settings.SetCriterions(CMainViewFindContenst::kExactPhrase | CMainViewFindContenst::kMatchCase);
  settings.columns = 4;
  ASSERT_TRUE(out.SaveWorkspace(folder + "/find.tnw"));
  std::string stored;
  EXPECT_TRUE(out.GetStringProperty("Main View Find\\WhatFind", stored, {}));
  EXPECT_EQ(stored, "SIP IP Phone");

  // A workspace without the three leaves the settings as they are.
  settings.Reset();
  settings.text = "kept";
  ViewFrame silent(m_view);
  silent.writes = false;
  CAdminWorkspaceManager bare(profile, false, &silent);
  bare.SetIntProperty("Main View Find\\Criterions", 2);  // one of three is not enough
  CMainViewOptions::SetWorkspace(&bare);
  ASSERT_TRUE(bare.SaveWorkspace(folder + "/bare.tnw"));
  settings.Reset();
  settings.text = "kept";
  ASSERT_TRUE(bare.OpenWorkspace(folder + "/bare.tnw"));
  EXPECT_EQ(settings.text, "kept");
  EXPECT_FALSE(settings.loaded);

  CAdminWorkspaceManager in(profile, false, &frame);
  CMainViewOptions::SetWorkspace(&in);
  ASSERT_TRUE(in.OpenWorkspace(folder + "/find.tnw"));
  EXPECT_TRUE(settings.loaded);
  EXPECT_EQ(settings.text, "SIP IP Phone");
  EXPECT_TRUE(settings.exactPhrase);
  EXPECT_TRUE(settings.matchCase);
  EXPECT_FALSE(settings.wholeWord);
  EXPECT_EQ(settings.columns, 4);

  // Loaded once: a later workspace's values do not replace what the user has now.
  settings.text = "typed since";
  in.SetStringProperty("Main View Find\\WhatFind", "from another workspace");
  ASSERT_TRUE(in.SaveWorkspace(folder + "/other.tnw"));
  ASSERT_TRUE(in.OpenWorkspace(folder + "/find.tnw"));
  EXPECT_EQ(settings.text, "typed since");
  CMainViewOptions::SetWorkspace(nullptr);
  CMainViewOptions::Instance().Reset();
}

}  // namespace
