// The frame's Options sheet (33012) opens with the main view's page first, before the
// workspace page, and its OK keeps the options with the frame's workspace and re-applies them
// to the running console's main view.

#include "CMainView.h"
#include "CMainViewOptionsTab.h"
#include "CQtPropertySheet.h"
#include "ConsoleStartUp.h"
#include "MainViewOptions.h"
#include "ShellTestSupport.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QMdiArea>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

class MainViewOptionsSheet : public shelltest::ConsoleTest {};

TEST_F(MainViewOptionsSheet, PageComesFirstAndOkReachesTheRunningView) {
  ASSERT_TRUE(StartActive());
  auto* view = Frame().MdiArea()->findChild<CMainView*>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(CMainViewOptions::Workspace(), Frame().WorkspaceManager());
  EXPECT_FALSE(view->TreeView().header()->isHidden());
  QStringList titles;
  shelltest::WhenShown<CQtPropertySheet>([&](CQtPropertySheet& sheet) {
    for (int i = 0; i < sheet.PageCount(); ++i) titles << sheet.Page(i)->Title();
    auto* page = qobject_cast<CMainViewOptionsTab*>(sheet.Page(0));
    ASSERT_NE(page, nullptr);
    page->EnsureCreated();
    page->Control<QCheckBox>(CMainViewOptionsTab::IDC_COLUMN_HEADERS)->setChecked(false);
    sheet.Button(CQtPropertySheet::kIdOk)->click();
  });
  Frame().Router().Execute(33012);
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Main View"), QStringLiteral("Workspaces")}));
  int headers = -1;
  EXPECT_TRUE(
      Frame().WorkspaceManager()->GetIntProperty("Main View Options\\Column Headers", headers, -1));
  EXPECT_EQ(headers, 0);
  EXPECT_TRUE(view->TreeView().header()->isHidden());
  CMainViewOptions::Instance().Reset();
}

}  // namespace
