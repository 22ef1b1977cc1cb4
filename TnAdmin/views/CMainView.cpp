/*
 * Joins the tree widget, its model and its drag helper to a document, and turns user input into
 * document commands. Document hints enter through OnUpdate, change m_tree and reach the widget as
 * model signals. Clicks and keys go the other way: ConfirmSelectionChange may hold them back, then
 * OnSelectionChanged gives m_tree the selected items in the order they were picked, and the
 * context menu and drops work on that selection. OnInitialUpdate has to come first, since OnUpdate
 * ignores hints until m_initialized is set. The destructor takes the parts down in a fixed order
 * because they call into one another.
 */
#include "CMainView.h"

#include "CMainTreeDelegate.h"
#include "CMainTreeModel.h"
#include "MainViewOptions.h"
#include "MainTreeDrag.h"
#include "CNodeSelection.h"

#include "CAdminDoc.h"
#include "CAdminDocCommands.h"
#include "CKernelData.h"
#include "ContextMenuModel.h"
#include "ContextMenus.h"
#include "DocumentHints.h"
#include "WaveSound.h"
#include "WindowMessageEvent.h"
#include "trace/PhaseMarks.h"
#include "util/StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// The model marks rows without children Qt::ItemNeverHasChildren, and the view lays such a
// row out as collapsed even while it keeps it expanded. When the row gets its first child,
// it is laid out again, as the view does for a row it shows expanded.
class CMainTreeView : public QTreeView {
 public:
  using QTreeView::QTreeView;

  // Asked before a click or a key changes the selection; false keeps it.
  std::function<bool()> confirmChange;
  // Enter on the tree.
  std::function<void()> onEnter;
  // setState is protected in QAbstractItemView; this opens it to the drag helper, which receives
  // it as a callback in the CMainView constructor.
  void ResetState() { setState(NoState); }
  // Every other key before the tree's own handling; true: consumed.
  std::function<bool(QKeyEvent*)> onKey;

 protected:
  void rowsInserted(const QModelIndex& parent, int start, int end) override {
    QTreeView::rowsInserted(parent, start, end);
    // The row count equals the inserted count only if the parent was empty before: rows 0 to 2 put
    // into an empty parent give 3 == 2 - 0 + 1, while row 1 added beside an existing row gives 2
    // against 1. Top-level inserts have no parent row to lay out again.
    if (!parent.isValid() || parent.column() != 0 || model()->rowCount(parent) != end - start + 1)
      return;
    // A collapsed row anywhere on the way up, the parent included, means the new rows are not
    // showing, so no new layout is needed.
    for (QModelIndex a = parent; a.isValid(); a = a.parent())
      if (!isExpanded(a)) return;
    // The layout is delayed, so a burst of inserts shares one pass instead of paying for one each.
    scheduleDelayedItemsLayout();
  }

  // QAbstractItemView asks here what an event does to the selection, and NoUpdate leaves it
  // untouched. The question comes last, after every case that changes nothing or is no press or
  // key, so the user is not asked without need. Calls without an event come from code and pass
  // unasked.
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override {
    const QItemSelectionModel::SelectionFlags flags = QTreeView::selectionCommand(index, event);
    if (!confirmChange || event == nullptr || flags == QItemSelectionModel::NoUpdate) return flags;
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::KeyPress)
      return flags;
    if (KeepsSelection(index, flags)) return flags;
    return confirmChange() ? flags : QItemSelectionModel::NoUpdate;
  }

  void keyPressEvent(QKeyEvent* event) override {
    // Returns without the base call, so QTreeView does not act on the same key as well.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier && onEnter) {
      onEnter();
      return;
    }
    if (onKey && onKey(event)) return;
    QTreeView::keyPressEvent(event);
  }

 private:
  // A click on the one selected row selects nothing new.
  bool KeepsSelection(const QModelIndex& index, QItemSelectionModel::SelectionFlags flags) const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    // A click beside the rows clears the selection, which changes nothing only if it was empty
    // already.
    if (!index.isValid()) return rows.isEmpty();
    // Toggling or deselecting changes the selection even on the one selected row, so this test
    // stands before the comparison below.
    if (flags & (QItemSelectionModel::Toggle | QItemSelectionModel::Deselect)) return false;
    // Row and parent are compared, not the indexes themselves: selectedRows() gives column 0,
    // while the click may have hit column 1 or 2.
    return rows.size() == 1 && rows[0].row() == index.row() && rows[0].parent() == index.parent();
  }
};

}  // namespace

CMainView::CMainView(QWidget* parent) : CViewWidget(parent) {
  setObjectName(QStringLiteral("CMainView"));
  setProperty("contextHelpId", kContextHelpId);
  m_model = new CMainTreeModel(m_tree, this);
  m_view = new CMainTreeView(this);
  m_view->setObjectName(QStringLiteral("mainTree"));
  m_delegate = new CMainTreeDelegate(m_view);
  m_view->setItemDelegate(m_delegate);
  // The model has to be set before the header and selection code below: the header has no sections
  // to size without it, and setModel creates the selection model whose signal is connected further
  // down.
  m_view->setModel(m_model);
  m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_view->setUniformRowHeights(true);
  m_view->setContextMenuPolicy(Qt::CustomContextMenu);
  m_view->setAllColumnsShowFocus(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_view);

  // The tree takes the window's width; the two text columns keep theirs.
  QHeaderView* header = m_view->header();
  header->setStretchLastSection(false);
  header->setDefaultAlignment(Qt::AlignCenter);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  header->setSectionResizeMode(1, QHeaderView::Interactive);
  header->setSectionResizeMode(2, QHeaderView::Interactive);
  header->resizeSection(1, kNumberColumnWidth);
  header->resizeSection(2, kStateColumnWidth);

  // The tree asks its observer, the model, for the displayed rows; the model knows no view, so it
  // passes the request on through this callback.
  m_model->SetDisplayedItemsProvider(
      [this](std::vector<CTreeItem*>& items) { CollectDisplayed(items); });
  connect(m_model, &CMainTreeModel::ItemMadeVisible, this, [this](const QModelIndex& index) {
    // Opens the ancestors only; the item itself stays open or closed as it was.
    for (QModelIndex a = index.parent(); a.isValid(); a = a.parent()) m_view->expand(a);
    m_view->scrollTo(index);
  });
  connect(m_model, &CMainTreeModel::RefreshRequested, this,
          [this] { m_view->viewport()->update(); });
  connect(m_model, &QAbstractItemModel::headerDataChanged, this, [this] { ApplyHeading(); });
  connect(m_model, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& first, const QModelIndex& last) {
            // A server's summary (calls, bandwidth) grows as calls start: keep it whole.
            if (!first.parent().isValid()) WidenStateColumn(first.row(), last.row());
          });
  connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &CMainView::OnSelectionChanged);
  // A model reset clears Qt's selection without a selectionChanged signal, so the remembered item
  // pointers have to be dropped here or they would outlive their items.
  connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
    m_selectionOrder.clear();
    InvalidateSelection();
  });
  connect(m_view, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    if (CTreeItem* item = m_model->ItemOf(index)) {
      m_lastActivated = item->id;
      emit ItemActivated(item->id);
      OnDoubleClick(item);
    }
  });
  auto* treeView = static_cast<CMainTreeView*>(m_view);
  treeView->confirmChange = [this] { return ConfirmSelectionChange(); };
  treeView->onEnter = [this] { OnProperties(); };
  treeView->onKey = [this](QKeyEvent* event) {
    // Neither key is consumed: the handler returns false after acting, so QTreeView still gets the
    // event.
    if (event->key() == Qt::Key_Delete) OnTreeKeyDown(46);
    // The keypad's '/' folds what lies below the focused item; '*' is the tree's own.
    if (event->key() == Qt::Key_Slash && (event->modifiers() & Qt::KeypadModifier)) OnCollapseAll();
    return false;
  };
  m_drag = new CMainTreeDrag(*this);
  m_drag->SetTreeStateReset([treeView] { treeView->ResetState(); });
  // The drag asks the same question as clicks and keys before it changes the selection.
  m_drag->SetSelectionGuard([this] { return ConfirmSelectionChange(); });

  RegisterCommands();
  RegisterFindCommands();
  // Item sounds follow the kinds' styles in the display options.
  m_tree.SetItemSoundLookup([](ItemType type) -> const std::string& {
    // The style is looked up at each call, so changed display options hold from the next sound on.
    return CMainViewOptions::Instance().EffectiveStyle(type).sound;
  });
  RegisterKeyCommands();
  connect(m_view, &QWidget::customContextMenuRequested, this, &CMainView::ShowContextMenuAt);
}

CMainView::~CMainView() {
  // Done first, so that the options no longer reach a view that is being taken apart.
  CMainViewOptions::Instance().Unregister(this);
  // The drag filters the tree's events: it goes before the tree, which still sends events
  // while the widgets below this view are destroyed.
  delete m_drag;
  // ShowContextMenuAt tests this pointer, and a late menu request must find it null.
  m_drag = nullptr;
  // The model goes first: it detaches from the tree.
  m_view->setModel(nullptr);
  // Left to QObject's child cleanup, the model would be deleted after this class's members, yet
  // its destructor still calls SetObserver on m_tree.
  delete m_model;
  m_model = nullptr;
}

// A bare "ding.wav" becomes that name inside the program's folder, whatever the current directory
// is; an absolute path comes back unchanged. Whether the file exists is not checked here.
QString CMainView::ItemSoundPath(const std::string& file) {
  const QString name = QString::fromStdString(file);
  if (QDir::isAbsolutePath(name)) return name;
  return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// A document set here stays in use unless the first OnInitialUpdate finds a CAdminDoc, which puts
// m_link in its place.
void CMainView::SetTreeDocument(IMainTreeDocument* document) { m_tree.SetDocument(document); }

void CMainView::OnInitialUpdate() {
  if (!m_link) {
    m_link = std::make_unique<CAdminDocTreeLink>(dynamic_cast<CAdminDoc*>(GetDocument()));
    // Item sounds play without an error box; a bare name lies in the program's folder.
    m_link->SetSoundPlayer(
        [this](const std::string& file) { PlayWaveFile(this, ItemSoundPath(file), false); });
    if (dynamic_cast<CAdminDoc*>(GetDocument()) != nullptr) m_tree.SetDocument(m_link.get());
  }
  // The options are applied before Fill, and only on the first call; a repeated initial update
  // fills the tree again but does not register the view twice.
  if (!m_initialized) {
    CMainViewOptions::Instance().Register(this);
    mainviewoptions::ApplyOptions(*this, false);
  }
  m_initialized = true;
  CreateStateImageLists();
  InvalidateSelection();
  m_tree.Fill();
  ApplyHeading();
}

void CMainView::OnUpdate(CView*, int hint, CObject* hintObject) {
  if (!m_initialized) return;
  InvalidateSelection();
  // The cast gives null when the hint carries no object or one of another class, and the tree
  // receives that null.
  m_tree.OnUpdate(hint, dynamic_cast<CKernelData*>(hintObject));
  if (hint == HINT_REFRESH_ALL) ApplyHeading();
  if (hint == HINT_DB_AFTER) {
    // Fitting happens once, at the first filled server, so widths the user sets afterwards are not
    // overridden by later hints.
    if (!m_columnsFitted && HasFilledServer()) {
      m_columnsFitted = true;
      FitColumns();
      phase::Mark("tree-filled");
    }
    MaybeSaveScreenshot();
  }
}

// One child is not enough: a server counts as filled from its second child on.
bool CMainView::HasFilledServer() {
  for (const auto& server : m_tree.Root()->children)
    if (server->children.size() > 1) return true;
  return false;
}

void CMainView::FitColumns() {
  QHeaderView* header = m_view->header();
  const int minimum[3] = {0, kNumberColumnWidth, kStateColumnWidth};
  // Column 0 is left out because it stretches over the remaining width. The other two fit their
  // contents but never end up below their minimum.
  for (int column = 1; column <= 2; ++column) {
    m_view->resizeColumnToContents(column);
    if (header->sectionSize(column) < minimum[column])
      header->resizeSection(column, minimum[column]);
  }
  WidenStateColumn(0, m_model->rowCount() - 1);
}

// Only ever widens, so the column does not jump as texts get shorter. With a 100 pixel text and an
// average character of 7, the wanted width is 100 + 3 * 7 = 121: a 110 pixel column grows to 121,
// a 150 pixel one stays. An empty range, such as 0 to -1, changes nothing.
void CMainView::WidenStateColumn(int firstRow, int lastRow) {
  QHeaderView* header = m_view->header();
  QFont font = m_view->font();
  font.setBold(true);  // server rows are drawn bold
  const QFontMetrics metrics(font);
  int wanted = header->sectionSize(2);
  for (int row = std::max(firstRow, 0); row <= lastRow && row < m_model->rowCount(); ++row) {
    const QString text = m_model->index(row, 2).data().toString();
    wanted = std::max(wanted, metrics.horizontalAdvance(text) + 3 * metrics.averageCharWidth());
  }
  if (wanted > header->sectionSize(2)) header->resizeSection(2, wanted);
}

// The run command's picture: with ZLM_TREE_SCREENSHOT set, the main window is saved there
// once, shortly after a server's nodes first fill the tree.
void CMainView::MaybeSaveScreenshot() {
  // Static, so all views of the process share it and one picture is taken in total.
  static bool done = false;
  const QString path = qEnvironmentVariable("ZLM_TREE_SCREENSHOT");
  if (done || path.isEmpty()) return;
  if (!HasFilledServer()) return;
  done = true;
  // Opens two levels, the servers and their direct children; deeper rows stay as they are.
  for (const auto& server : m_tree.Root()->children) {
    m_view->expand(m_model->IndexOf(server.get()));
    for (const auto& child : server->children) m_view->expand(m_model->IndexOf(child.get()));
  }
  // The tree fills the main window for the picture.
  for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) sub->showMaximized();
  if (window()->width() < 1000) window()->resize(1100, 800);
  // The delay gives the expanded and resized windows time to be laid out and painted. With this as
  // context, the timer is dropped if the view is destroyed first.
  QTimer::singleShot(1500, this, [this, path] {
    // Saved under a temporary name and then renamed, so whoever waits for the path never sees half
    // a picture. The format is named because ".part" does not tell it. QFile::rename does not
    // overwrite, so an existing file stays and no message is printed.
    const QString partial = path + ".part";
    if (window()->grab().save(partial, "PNG") && QFile::rename(partial, path))
      std::fprintf(stderr, "TnAdmin: screenshot of the main tree written to %s\n",
                   path.toLocal8Bit().constData());
  });
}

// The hook has the first say, then the view's own handlers, then the base class; the first to
// claim the message ends the search, and its result is returned.
intptr_t CMainView::WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) {
  intptr_t result = 0;
  if (m_messageHook && m_messageHook(message, wParam, lParam, result)) {
    // A filter now in force shows in the first column's heading.
    if (message == WM_VIEW_FILTER && result != 0) m_model->HeadingChanged();
    return result;
  }
  if (OnViewMessage(message, wParam, lParam, result)) return result;
  return CViewWidget::WindowProc(message, wParam, lParam);
}

void CMainView::ApplyHeading() {
  bool bold = false;
  // Only the bold flag is wanted here; the text itself reaches the header through the model's
  // headerData.
  m_tree.HeadingText(&bold);
  QFont font = m_view->header()->font();
  font.setBold(bold);
  m_view->header()->setFont(font);
  m_view->header()->viewport()->update();
}

void CMainView::OnDoubleClick(CTreeItem* item) {
  // An item with children opens or closes; the tree does that itself.
  if (item == nullptr || !item->children.empty()) return;
  IMainTreeDocument* doc = m_tree.Document();
  if (doc == nullptr) return;
  if (item->Type() == ITEM_SERVER) {
    // Built from the clicked item, not from the tree's selection, so other selected servers are
    // not connected along with it. If ConnectServers returns false, the properties open instead.
    CNodeSelection server;
    server.Add(ITEM_SERVER, std::string(), item->Server());
    if (doc->ConnectServers(server)) return;
  }
  OnProperties();
}

bool CMainView::ConfirmSelectionChange() {
  IMainTreeDocument* doc = m_tree.Document();
  // Without a document, while the selection is being restored by code, or when another view is
  // active, there is nothing to ask and the change goes ahead.
  if (doc == nullptr || m_restoringSelection || !IsActiveViewOfFrame()) return true;
  return doc->ConfirmPendingSheetChanges();
}

void CMainView::OnSelectionChanged(const QItemSelection& selected,
                                   const QItemSelection& deselected) {
  const std::vector<CTreeItem*> before = m_selectionOrder;
  for (const QModelIndex& index : deselected.indexes()) {
    // The selection covers whole rows, so each row appears once per column; counting column 0
    // alone takes each item once.
    if (index.column() != 0) continue;
    CTreeItem* item = m_model->ItemOf(index);
    m_selectionOrder.erase(std::remove(m_selectionOrder.begin(), m_selectionOrder.end(), item),
                           m_selectionOrder.end());
  }
  // New items go to the end, which keeps the order of picking: A and B selected, then C added,
  // gives A, B, C; dropping A leaves B, C.
  for (const QModelIndex& index : selected.indexes())
    if (index.column() == 0)
      if (CTreeItem* item = m_model->ItemOf(index)) m_selectionOrder.push_back(item);
  // Items gone with their rows are not kept.
  std::vector<CTreeItem*> live;
  for (CTreeItem* item : m_selectionOrder)
    if (m_tree.ItemById(item->id) == item) live.push_back(item);
  m_selectionOrder = live;
  // The tree must have the new selection before BuildSelection below reads it. An emptied
  // selection still gets here, but leaves an open sheet as it is.
  m_tree.SetSelection(m_selectionOrder);
  // An open sheet follows the selection.
  if (m_selectionOrder != before && !m_selectionOrder.empty() && !m_restoringSelection &&
      IsActiveViewOfFrame())
    if (IMainTreeDocument* doc = m_tree.Document()) {
      CNodeSelection selection;
      m_tree.BuildSelection(selection, false, false);
      doc->RefreshPropertySheet(selection);
    }
}

// Starts at the row under the top left corner and follows indexBelow to the last expanded row,
// without stopping at the lower edge. In an empty tree the first index is invalid and nothing is
// added.
void CMainView::CollectDisplayed(std::vector<CTreeItem*>& items) {
  QModelIndex index = m_view->indexAt(QPoint(1, 1));
  for (; index.isValid(); index = m_view->indexBelow(index))
    if (CTreeItem* item = m_model->ItemOf(index)) items.push_back(item);
}

void CMainView::ShowContextMenuAt(const QPoint& viewportPos) {
  // No menu opens in the middle of a drag.
  if (m_drag == nullptr || m_drag->Running()) return;
  // The selection as the tree knows it (the model's order may lag one event).
  OnSelectionChanged({}, {});
  if (!m_tree.Selection().empty()) {
    const QPoint global = m_view->viewport()->mapToGlobal(viewportPos);
    // The menu's tracker hands the chosen command to the command router itself.
    m_tree.ShowContextMenu(global.x(), global.y());
    return;
  }
  // popup() returns at once, so the menu cannot be a local object; it is kept in a member and
  // replaced at the next request.
  delete m_emptyMenu;
  m_emptyMenu = new QMenu(this);
  m_emptyMenu->setObjectName(QStringLiteral("menu510"));
  QAction* login = m_emptyMenu->addAction(QStringLiteral("Login To &New ZLM..."));
  login->setData(ID_LOGIN_NEW_ZLM);
  connect(login, &QAction::triggered, this, [this] {
    QWidget* top = window();
    if (top != nullptr && top != this) PostWindowMessage(top, WM_COMMAND, ID_LOGIN_NEW_ZLM);
  });
  m_emptyMenu->popup(m_view->viewport()->mapToGlobal(viewportPos));
}

// --- Drops ---

namespace {

// Not owned. Read at each group drop, for views that have no question of their own.
maindrop::IGroupDropQuestion* g_defaultGroupQuestion = nullptr;

// Without a group-drop dialog every question that needs one is cancelled.
class CNoGroupDropQuestion : public maindrop::IGroupDropQuestion {
 public:
  bool Ask(bool, bool, bool&, bool&) override { return false; }
};

// A menu resource's first pop-up at a screen point: the chosen command, 0 for none, -1 when
// the resource cannot be loaded.
class CQtDropMenu : public maindrop::IDropMenu {
 public:
  explicit CQtDropMenu(QWidget* parent) : m_parent(parent) {}
  // exec() waits for the choice, so the menu can live on the stack. Only separators and commands
  // of the first pop-up are taken over; items of other kinds are left out. An empty resource also
  // gives -1, and closing the menu without a choice gives 0.
  int Track(unsigned id, int x, int y) override {
    RegisterContextMenus();
    CMenuModel resource;
    if (!LoadMenuResource(id, resource) || resource.items.empty()) return -1;
    QMenu menu(m_parent);
    for (const CMenuModel& item : resource.items.front().items) {
      if (item.kind == CMenuModel::Kind::Separator)
        menu.addSeparator();
      else if (item.kind == CMenuModel::Kind::Command)
        menu.addAction(QString::fromStdString(item.text))->setData(item.id);
    }
    QAction* chosen = menu.exec(QPoint(x, y));
    return chosen ? chosen->data().toInt() : 0;
  }

 private:
  QWidget* m_parent;
};

}  // namespace

void CMainView::SetDefaultGroupDropQuestion(maindrop::IGroupDropQuestion* question) {
  g_defaultGroupQuestion = question;
}

unsigned CMainView::GetDragFlags(CKernelData** dragServer) const {
  return maindrop::GetDragFlags(m_tree.Selection(), dragServer);
}

maindrop::HoverResult CMainView::HoverFeedback(maindrop::DropWindow window, CTreeItem* item,
                                               unsigned flags,
                                               const CKernelData* dragServer) const {
  return maindrop::HoverFeedback(window, item, flags, dragServer);
}

// A target set on this view wins; otherwise the first view of the document that implements the
// interface is taken, and null means there is none.
maindrop::INodeStatusDropTarget* CMainView::NodeStatusDropTarget() const {
  if (m_dropTarget != nullptr) return m_dropTarget;
  CDocument* doc = GetDocument();
  if (doc == nullptr) return nullptr;
  for (CView* view : doc->GetViews())
    if (auto* target = dynamic_cast<maindrop::INodeStatusDropTarget*>(view)) return target;
  return nullptr;
}

QWidget* CMainView::NodeStatusWindow() const {
  // A cross cast from the interface to the widget: null both when there is no target and when the
  // target is no widget.
  return dynamic_cast<QWidget*>(NodeStatusDropTarget());
}

void CMainView::TrackDragToNodeStatusMenu(int x, int y) {
  maindrop::INodeStatusDropTarget* target = NodeStatusDropTarget();
  if (target == nullptr) return;
  // Stands by for the case that no m_dropMenu is set, and lives until the call below has returned.
  CQtDropMenu qtMenu(this);
  maindrop::TrackDragToNodeStatusMenu(m_tree, m_dropped, m_droppedWithChildren,
                                      m_dropMenu ? *m_dropMenu : qtMenu, *target, x, y);
}

void CMainView::DropOnGroup(CTreeItem* target, const std::vector<CTreeItem*>* source) {
  auto* doc = dynamic_cast<CAdminDoc*>(GetDocument());
  if (doc == nullptr) return;
  CNoGroupDropQuestion none;
  // The view's own question comes first, then the shared default, and last the one that cancels.
  maindrop::IGroupDropQuestion* question =
      m_groupQuestion ? m_groupQuestion : g_defaultGroupQuestion;
  // Without an explicit source the tree's current selection is dropped; the zone and bandwidth
  // group drops below follow the same rule.
  maindrop::DropOnGroup(*doc, target, source ? *source : m_tree.Selection(),
                        question ? *question : none);
}

void CMainView::CopyToZone(CTreeItem* target, const std::vector<CTreeItem*>* source) {
  if (auto* doc = dynamic_cast<CAdminDoc*>(GetDocument()))
    maindrop::CopyToZone(*doc, target, source ? *source : m_tree.Selection());
}

void CMainView::DropOnBandwidthGroup(CTreeItem* target, const std::vector<CTreeItem*>* source) {
  if (auto* doc = dynamic_cast<CAdminDoc*>(GetDocument()))
    maindrop::DropOnBandwidthGroup(*doc, target, source ? *source : m_tree.Selection());
}

void CMainView::PinIntoBandwidthGroup(CKernelData* server, int32_t groupUid,
                                      const std::vector<std::string>& keys) {
  if (auto* doc = dynamic_cast<CAdminDoc*>(GetDocument()))
    maindrop::PinIntoBandwidthGroup(*doc, server, groupUid, keys);
}

void CMainView::RemoveFromGroups() {
  if (auto* doc = dynamic_cast<CAdminDoc*>(GetDocument()))
    maindrop::RemoveFromGroups(*doc, m_tree.Selection());
}
