// The main view's keys, view messages and state images: the Delete key, Expand All and
// Collapse All, the view's activation, the workspace messages and the two state lists.

#include "CMainView.h"

#include "CMainTreeModel.h"
#include "CMainViewFindDlg.h"
#include "MainTreeImages.h"
#include "MainViewOptions.h"
#include "MainViewLinks.h"

#include "CKernelData.h"
#include "CNodeSelection.h"
#include "WaveSound.h"
#include "WindowMessages.h"
#include "util/UserInteraction.h"

#include <QPainter>

MainViewLinks& MainViewLinksOfAllViews() {
  static MainViewLinks links;
  return links;
}

void CMainView::RegisterKeyCommands() {
  OnCommand(ID_EXPAND_ALL, [this] { OnExpandAll(); });
  OnCommand(ID_COLLAPSE_ALL, [this] { OnCollapseAll(); });
  OnCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
  OnUpdateCommand(ID_EDIT_COPY, [this](CCmdUI& ui) { ui.Enable(CanEditCopy()); });
  OnCommand(ID_EDIT_PASTE, [this] { OnEditPaste(); });
  OnUpdateCommand(ID_EDIT_PASTE, [this](CCmdUI& ui) { ui.Enable(CanEditPaste()); });
}

bool CMainView::IsActiveViewOfFrame() const {
  const IDocFrame* frame = GetParentFrame();
  // A view without a frame (tests, the view alone) is its own active view.
  return frame == nullptr || frame->GetActiveView() == this;
}

void CMainView::OnTreeKeyDown(int key) {
  if (key != 46) return;
  IMainViewDocument* doc = CommandDocument();
  if (doc == nullptr) return;
  OnSelectionChanged({}, {});
  int groupState = 0;
  const CNodeSelection selection = CommandSelection(&groupState);
  // Servers only: the document asks and removes them.
  if (doc->CanRemoveServers(selection)) {
    doc->RemoveServers(selection);
    return;
  }
  if (groupState == 1) {
    doc->DeleteNodes(selection);
    return;
  }
  // Under administrative groups the nodes only leave their groups; a mixed selection
  // does nothing.
  if (groupState == -1 && !selection.IsEmpty() && selection.GetServer(0) != nullptr &&
      selection.GetServer(0)->GetAdminLevel() >= 3)
    doc->RemoveFromGroups(m_tree.Selection());
}

namespace {

void SetExpandedBelow(QTreeView& view, const QModelIndex& index, bool expand) {
  const QAbstractItemModel* model = view.model();
  for (int row = 0; row < model->rowCount(index); ++row)
    SetExpandedBelow(view, model->index(row, 0, index), expand);
  view.setExpanded(index, expand);
}

void SetExpandedBelowFocused(QTreeView& view, bool expand) {
  const QModelIndex focused = view.currentIndex().siblingAtColumn(0);
  if (!focused.isValid()) return;
  CWaitCursor wait;
  SetExpandedBelow(view, focused, expand);
}

}  // namespace

void CMainView::OnExpandAll() { SetExpandedBelowFocused(*m_view, true); }

void CMainView::OnCollapseAll() { SetExpandedBelowFocused(*m_view, false); }

void CMainView::OnActivateView(bool activate, CView* activated, CView* deactivated) {
  CViewWidget::OnActivateView(activate, activated, deactivated);
  if (const auto& link = MainViewLinksOfAllViews().activation)
    link(*this, activate);
  else
    CMainViewFindDlg::OnMainViewActivation(*this, activate);
}

bool CMainView::OnViewMessage(unsigned message, uintptr_t, intptr_t, intptr_t& result) {
  const MainViewLinks& links = MainViewLinksOfAllViews();
  switch (message) {
    case WM_WORKSPACE_LOADED:
      if (links.workspaceLoaded)
        links.workspaceLoaded(*this);
      else
        mainviewoptions::OnWorkspaceLoaded(*this);
      m_view->doItemsLayout();
      m_view->viewport()->update();
      result = 0;
      return true;
    case WM_WORKSPACE_SAVING:
      if (links.workspaceSaving)
        links.workspaceSaving(*this);
      else
        mainviewoptions::OnWorkspaceSaving(*this);
      result = 0;
      return true;
    default:
      return false;
  }
}

bool CMainView::event(QEvent* event) {
  if (event->type() == WaveNotifyEvent::EventType()) {
    // The player has ended with the sound; whoever keeps track of it is told.
    if (const auto& link = MainViewLinksOfAllViews().soundEnded) link(*this);
    return true;
  }
  return CViewWidget::event(event);
}

void CMainView::CreateStateImageLists() {
  if (!m_stateSmall.empty()) return;
  // Four pictures each, drawn on white; white is the mask, so it shows as transparent.
  for (const int size : {16, 32}) {
    std::vector<QPixmap>& list = size == 16 ? m_stateSmall : m_stateLarge;
    for (int image = 0; image < 4; ++image) {
      QImage picture(size, size, QImage::Format_ARGB32);
      picture.fill(Qt::white);
      if (image > 0) {
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, MainTreeImages::State(image, size));
      }
      for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size; ++x)
          if (line[x] == qRgb(255, 255, 255)) line[x] = qRgba(0, 0, 0, 0);
      }
      const QPixmap masked = QPixmap::fromImage(picture);
      list.push_back(masked);
    }
  }
}
