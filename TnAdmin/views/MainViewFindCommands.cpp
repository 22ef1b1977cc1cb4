// The main view's Find (57636) and Find Again (57640, F3): the box over the view and the walk
// from the selected item to the next match.

#include "CMainView.h"

#include "CCmdUI.h"
#include "CMainTreeModel.h"
#include "CMainViewFindDlg.h"
#include "MainViewFind.h"

#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QItemSelectionModel>

namespace {
constexpr unsigned IDS_FINISHED_SEARCHING = 33079;
}

void CMainView::RegisterFindCommands() {
  OnCommand(CMainViewFindDlg::ID_EDIT_FIND, [this] { OnEditFind(); });
  OnUpdateCommand(CMainViewFindDlg::ID_EDIT_FIND,
                  [this](CCmdUI& ui) { ui.Enable(CMainViewFindDlg::CanOpen(*this)); });
  OnCommand(CMainViewFindDlg::ID_EDIT_REPEAT, [this] { OnEditFindNext(); });
  OnUpdateCommand(CMainViewFindDlg::ID_EDIT_REPEAT, [this](CCmdUI& ui) {
    ui.Enable(!m_tree.Root()->children.empty() && !CMainViewFindContenst::Instance().text.empty());
  });
}

void CMainView::OnEditFind() {
  if (CMainViewFindDlg::CanOpen(*this)) CMainViewFindDlg::Open(*this);
}

void CMainView::OnEditFindNext() {
  if (m_tree.Root()->children.empty()) return;
  OnSelectionChanged({}, {});
  const std::vector<CTreeItem*>& selection = m_tree.Selection();
  CTreeItem* selected = selection.empty() ? nullptr : selection.front();
  CTreeItem* found = mainviewfind::FindNext(m_tree, selected, CMainViewFindContenst::Instance());
  if (found == nullptr) {
    UserInteraction().MessageBox(LoadResString(IDS_FINISHED_SEARCHING), std::string(), MB_OK);
    return;
  }
  // The match alone is selected, has the focus and is in view.
  const QModelIndex index = m_model->IndexOf(found);
  for (QModelIndex a = index.parent(); a.isValid(); a = a.parent()) m_view->expand(a);
  QItemSelectionModel* model = m_view->selectionModel();
  model->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  m_view->scrollTo(index);
}
