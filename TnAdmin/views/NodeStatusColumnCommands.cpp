// The node-status view's column commands: Hide, Show All Columns, Show of one hidden column,
// the Show/Hide Columns dialog, and the menu of the column headings that offers them.

#include "CNodeStatusView.h"

#include "CAdminDoc.h"
#include "CCoolTabWnd.h"
#include "CNSVParam.h"
#include "CShowHideColumnsDlg.h"
#include "ContextMenuModel.h"
#include "MenuTables.h"
#include "ModalDialogTracker.h"

#include <QItemSelectionModel>
#include <QMenu>

#include <algorithm>
#include <set>

namespace {

// The outer popup is only a container: BuildColumnMenu takes its children and never shows its
// title. The separator that ends "&Show" divides Show All Columns from the hidden columns' entries
// appended at run time.
constexpr MenuEntry kColumnMenu[] = {
    MenuPopup("NSV Show Hide Column"),
    MenuItem(CNodeStatusView::ID_HIDE_COLUMNS, "&Hide"),
    MenuPopup("&Show"),
    MenuItem(CNodeStatusView::ID_SHOW_ALL_COLUMNS, "Show All Columns"),
    MenuSeparator(),
    MenuEnd(),
    MenuSeparator(),
    MenuItem(CNodeStatusView::ID_SHOW_HIDE_COLUMNS, "Show/&Hide Columns..."),
    MenuEnd(),
};

bool Contains(const std::vector<uint32_t>& list, uint32_t column) {
  return std::find(list.begin(), list.end(), column) != list.end();
}

}  // namespace

// Hide is offered while at least one unfrozen column is still visible. The main grid's headings
// are watched from here, those of later panes from OnPaneAdded.
void CNodeStatusView::InitColumnCommands() {
  OnCommand(ID_SHOW_HIDE_COLUMNS, [this] { ShowHideColumns(); });
  OnCommand(ID_HIDE_COLUMNS, [this] { HideColumns(); });
  OnUpdateCommand(ID_HIDE_COLUMNS, [this](CCmdUI& ui) {
    bool anyShown = false;
    for (int column = FirstUnfrozenColumn(); column <= CNodeStatusModel::kColumns; ++column)
      anyShown = anyShown || !IsColumnHidden(column);
    ui.Enable(anyShown);
  });
  OnCommand(ID_SHOW_ALL_COLUMNS, [this] { ShowAllColumns(); });
  // The distance from ID_SHOW_ALL_COLUMNS is used as a 1-based position among the hidden columns,
  // so the first id of the range has to be the one right after it.
  OnCommandRange(ID_SHOW_COLUMN_FIRST, ID_SHOW_COLUMN_LAST,
                 [this](unsigned id) { ShowHiddenColumn(int(id - ID_SHOW_ALL_COLUMNS)); });
  WatchColumnHeadings(Grid());
}

void CNodeStatusView::OnPaneAdded(CGridTableView& pane) { WatchColumnHeadings(pane); }

// Qt counts header sections from 0 while this view counts columns from 1, hence the + 1. A click
// beyond the last heading gives section -1 and opens no menu.
void CNodeStatusView::WatchColumnHeadings(CGridTableView& pane) {
  QHeaderView* header = pane.horizontalHeader();
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& at) {
    const int section = header->logicalIndexAt(at);
    if (section < 0) return;
    std::unique_ptr<QMenu> menu(BuildColumnMenu(section + 1));
    // Qt reports the position in viewport coordinates for a scroll area such as the header, so it
    // is the viewport that maps it to the screen.
    if (menu) menu->exec(header->viewport()->mapToGlobal(at));
  });
}

// Columns count from 1, so with 2 frozen columns the answer is 3. With all of them frozen it is
// kColumns + 1, which makes the loops over unfrozen columns run zero times. Without parameters
// nothing counts as frozen.
int CNodeStatusView::FirstUnfrozenColumn() const {
  const CGXSharedBrowseParam* param = Param();
  const int frozen =
      param ? std::clamp(int(param->Layout().frozenColumns), 0, int(CNodeStatusModel::kColumns))
            : 0;
  return frozen + 1;
}

QString CNodeStatusView::ColumnHeading(int column) const {
  return m_model->headerData(column - 1, Qt::Horizontal, Qt::DisplayRole).toString();
}

// Ascending by column number. The menu numbers its entries by position in this list and
// ShowHiddenColumn looks them up in a fresh one, so the order must stay the same for both.
std::vector<int> CNodeStatusView::HiddenColumns() const {
  std::vector<int> hidden;
  for (int column = FirstUnfrozenColumn(); column <= CNodeStatusModel::kColumns; ++column)
    if (IsColumnHidden(column)) hidden.push_back(column);
  return hidden;
}

// Returns null for a frozen or unknown column and when the menu resource cannot be loaded.
// Otherwise the caller takes the menu and has to delete it; the parent would keep it only as long
// as the view lives.
QMenu* CNodeStatusView::BuildColumnMenu(int column) {
  if (column < FirstUnfrozenColumn() || column > CNodeStatusModel::kColumns) return nullptr;
  if (!CMenuTables::HasMenu(IDR_COLUMN_MENU))
    CMenuTables::RegisterMenu(IDR_COLUMN_MENU, kColumnMenu);
  CMenuModel resource;
  if (!LoadMenuResource(IDR_COLUMN_MENU, resource) || resource.items.empty()) return nullptr;

  // One entry per hidden column goes into "&Show"; without hidden columns it goes.
  const std::vector<int> hidden = HiddenColumns();
  auto* menu = new QMenu(this);
  // Each entry's enabled state comes from the command's own update handler, asked once while the
  // menu is built; a command that gives no answer is enabled.
  auto addCommand = [this, column](QMenu* to, unsigned id, const QString& text) {
    QAction* action = to->addAction(text);
    action->setData(id);
    CCmdUI ui(id);
    OnUpdateCmdMsg(ui);
    action->setEnabled(ui.m_enabled.value_or(true));
    // Hide from a heading's menu hides that heading's column.
    connect(action, &QAction::triggered, this, [this, id, column] {
      if (id == ID_HIDE_COLUMNS)
        HideColumns(column);
      else
        OnCmdMsg(id);
    });
  };
  for (const CMenuModel& item : resource.items.front().items) {
    switch (item.kind) {
      case CMenuModel::Kind::Separator:
        menu->addSeparator();
        break;
      case CMenuModel::Kind::Command:
        addCommand(menu, item.id, QString::fromStdString(item.text));
        break;
      case CMenuModel::Kind::Popup: {
        if (hidden.empty()) break;
        QMenu* show = menu->addMenu(QString::fromStdString(item.text));
        for (const CMenuModel& sub : item.items) {
          if (sub.kind == CMenuModel::Kind::Separator)
            show->addSeparator();
          else if (sub.kind == CMenuModel::Kind::Command)
            addCommand(show, sub.id, QString::fromStdString(sub.text));
        }
        // Ids are handed out in list order. With columns 4, 7 and 9 hidden, column 7 gets the
        // second id, which ShowHiddenColumn receives as 2 and resolves to the list's element 1,
        // column 7 again.
        unsigned id = ID_SHOW_COLUMN_FIRST;
        for (int c : hidden) {
          // Hidden columns beyond the id range get no entry of their own; Show All Columns still
          // brings them back.
          if (id > ID_SHOW_COLUMN_LAST) break;
          // In a Qt menu text a bare ampersand marks a shortcut letter, so headings are escaped
          // first.
          addCommand(show, id++,
                     QString::fromStdString(EscapeMenuText(ColumnHeading(c).toStdString())));
        }
        break;
      }
    }
  }
  return menu;
}

void CNodeStatusView::MarkDocumentModified() {
  if (CAdminDoc* doc = m_window.AdminDocument()) doc->SetModifiedFlag();
}

// A positive column hides just that one. Otherwise the selected columns are taken, or the current
// cell's column when nothing is selected. The set merges overlapping ranges: model columns 1 to 2
// and 2 to 3 give columns 2, 3 and 4 once each.
void CNodeStatusView::HideColumns(int column) {
  std::set<int> columns;
  if (column > 0) {
    columns.insert(column);
  } else if (QItemSelectionModel* model = Grid().selectionModel()) {
    for (const QItemSelectionRange& range : model->selection())
      for (int c = range.left(); c <= range.right(); ++c) columns.insert(c + 1);
    if (columns.empty() && model->currentIndex().isValid())
      columns.insert(model->currentIndex().column() + 1);
  }
  // A frozen column stays: nothing would offer it to be shown again.
  bool any = false;
  for (int c : columns) {
    if (c < FirstUnfrozenColumn() || c > CNodeStatusModel::kColumns) continue;
    SetColumnHidden(c, true, true);
    any = true;
  }
  // A request that named only frozen or unknown columns leaves the document unmodified.
  if (any) MarkDocumentModified();
}

void CNodeStatusView::ShowAllColumns() {
  const std::vector<int> hidden = HiddenColumns();
  for (int c : hidden) SetColumnHidden(c, false, true);
  if (!hidden.empty()) MarkDocumentModified();
}

void CNodeStatusView::ShowHiddenColumn(int k) {
  const std::vector<int> hidden = HiddenColumns();
  // A position past the list, as when fewer columns are hidden than the id range covers, does
  // nothing.
  if (k < 1 || size_t(k) > hidden.size()) return;
  SetColumnHidden(hidden[size_t(k - 1)], false, true);
  MarkDocumentModified();
}

// The choices are read from the dialog only after it was accepted; any other ending changes
// nothing.
void CNodeStatusView::ShowHideColumns() {
  CShowHideCols dialog(*this);
  if (CModalDialogTracker::RunModal(dialog) != QDialog::Accepted) return;
  ApplyColumnChoices(dialog.FlipColumns(), dialog.AutoColumns());
}

// Returns whether anything changed. Without view parameters only the flips are carried out, as
// there is no list to hold the user's choices.
bool CNodeStatusView::ApplyColumnChoices(const std::vector<uint32_t>& flip,
                                         const std::vector<uint32_t>& automatic) {
  CNSVParam* param = NsvParam();
  // A copy, because the list itself is edited in place below and compared with this state at the
  // end.
  const std::vector<uint32_t> before = param ? param->UserColumns() : std::vector<uint32_t>();
  // In the loop below the call stands before "|| changed"; the other way round, the first success
  // would short-circuit and the remaining columns would not be flipped.
  bool changed = false;
  // Flipped columns are fixed in their new state.
  for (uint32_t column : flip)
    changed = SetColumnHidden(int(column), !IsColumnHidden(int(column)), true) || changed;
  if (param) {
    // With automatically hidden columns 3, 5 and 8 and only 5 left to automatic hiding, 5 is
    // removed from the user's list and 3 and 8 are added unless already there.
    std::vector<uint32_t>& user = param->UserColumns();
    // Columns given back to automatic hiding.
    std::erase_if(user, [&](uint32_t column) { return Contains(automatic, column); });
    // The other automatic columns keep what they show now as the user's choice.
    for (uint32_t column : m_autoColumns)
      if (!Contains(automatic, column) && !Contains(user, column)) user.push_back(column);
    changed = changed || user != before;
  }
  // Accepting the dialog without a real change neither refreshes the view nor marks the document
  // modified.
  if (!changed) return false;
  RefreshAll();
  MarkDocumentModified();
  return true;
}
