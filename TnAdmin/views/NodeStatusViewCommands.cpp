// The node-status view's node commands: the same document operations and enabling rules as
// the main tree's, on the nodes selected in the grid; its context menus; Remove from view and
// the node clipboard. A handler builds its selection, hands it to the document and drops
// it; an update handler builds the same selection and changes nothing. Only Refresh, Hang up
// and the context menu take call and line entries.

#include "CNodeStatusView.h"

#include "CAdminDoc.h"
#include "CAdminDocCommands.h"
#include "CCoolTabWnd.h"
#include "CKernelData.h"
#include "CNodeSelection.h"
#include "CNodeStatusDB.h"
#include "ContextMenuModel.h"
#include "NodeCommandTables.h"
#include "NodeItemTypes.h"
#include "NodeStatusClipboard.h"
#include "SelectionRules.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>

namespace {

// Node kinds are 64-bit values that the document's calls take as two 32-bit halves. The conversion
// in Lo drops the upper half and Hi shifts it down, so 0x100000002 gives Lo 2 and Hi 1.
uint32_t Lo(uint64_t v) { return uint32_t(v); }
uint32_t Hi(uint64_t v) { return uint32_t(v >> 32); }

using nodecommands::kBandwidthGroupKind;
using nodecommands::Kind;
using nodecommands::kNewNodes;
using nodecommands::kNewServices;

constexpr unsigned ID_BACKUP = 33022;
constexpr unsigned ID_HANG_UP = 33082;
constexpr unsigned ID_REFRESH = 32791;
constexpr int kNoPageCategory = 21;

// The kind a New command's enabling test asks about: New Orbis Pro is allowed where an Orbis
// may be added.
uint64_t TestedKind(const nodecommands::NewNode& c) {
  // Only the test is redirected. The handler still passes the entry's own kind to AddNode, so the
  // node created is not an Orbis.
  constexpr uint64_t kOrbisKind = Kind(0, 0x1000);
  return c.id == nodecommands::ID_NEW_ORBIS_PRO ? kOrbisKind : c.kind;
}

// Shared by the handler and the enabling rule of a New service command, so both decide alike. The
// count is tested first because entry 0 is read next; the entry's type must share a bit with the
// service's parents mask, and its key becomes the parent's. The upper half of the kind is passed
// as 0.
bool ServiceRule(const nodecommands::NewService& c, const CNodeSelection& s) {
  if (s.GetCount() != 1) return false;
  const ItemType type = s.GetType(0);
  if ((type & c.parents) == 0) return false;
  return CanAddChildNode(Lo(c.kind), 0, s.GetKey(0), s);
}

// The type is a bit mask, so an entry with either bit counts.
bool IsCallOrLine(ItemType type) { return (type & (ITEM_CALL | ITEM_LINE)) != 0; }

// The entries that stand for member rows of a tab: nodes (a server entry names none).
CNodeSelection TabMembers(const CNodeSelection& selection) {
  // Copies the qualifying entries in their order and leaves the source alone. With a server, a
  // call and two nodes selected, the result holds the two nodes; with the server alone it is
  // empty.
  CNodeSelection members;
  for (int i = 0; i < selection.GetCount(); ++i)
    if (!selection.GetKey(i).empty() && !IsCallOrLine(selection.GetType(i)))
      members.Add(selection.GetType(i), selection.GetKey(i), selection.GetServer(i));
  return members;
}

// The grid's context-menu events: a right click (or the menu key) on a cell, and on the row
// header, go to the view's menus.
class ContextMenuFilter : public QObject {
 public:
  // The view is the filter's QObject parent and so deletes it, which keeps the reference valid for
  // the filter's lifetime.
  ContextMenuFilter(CNodeStatusView& view) : QObject(&view), m_view(view) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returning false lets an event go on to its widget; returning true ends it here, so the grid
    // does not handle the same request a second time.
    if (event->type() != QEvent::ContextMenu) return false;
    auto* menu = static_cast<QContextMenuEvent*>(event);
    // Handled before the test on the watched widget, so the menu key works whichever of the two
    // filtered widgets gets it. The position -1, -1 tells ShowContextMenu to place the menu by the
    // selection.
    if (menu->reason() == QContextMenuEvent::Keyboard) {
      m_view.ShowContextMenu(-1, -1);
      return true;
    }
    // A click that reaches the grid itself comes from a heading or a scroll bar, which have
    // menus of their own or none.
    if (watched != m_view.Grid().viewport()) return false;
    m_view.ShowContextMenu(menu->globalPos().x(), menu->globalPos().y());
    return true;
  }

 private:
  CNodeStatusView& m_view;
};

}  // namespace

// A document set in m_commandDoc takes precedence. Otherwise an adapter around the window's
// document is made on first need and reused by later calls. The result is null while neither
// exists, so callers must test it.
IMainViewDocument* CNodeStatusView::CommandDocument() {
  if (m_commandDoc != nullptr) return m_commandDoc;
  if (!m_ownCommands && m_window.AdminDocument() != nullptr)
    m_ownCommands = std::make_unique<CAdminDocCommands>(m_window.AdminDocument());
  return m_ownCommands.get();
}

// Builds a new selection on each call, for handlers that need their own copy of the state at the
// moment of the command. Update handlers go through UpdateSelection instead, which caches.
CNodeSelection CNodeStatusView::CommandSelection(bool withCalls) {
  CNodeSelection selection;
  BuildSelection(selection, withCalls);
  return selection;
}

// A Qt view can be given another selection model at run time, so UpdateSelection calls this each
// time before it trusts its cache. The same model costs one comparison.
void CNodeStatusView::WatchSelectionModel() {
  QItemSelectionModel* model = Grid().selectionModel();
  if (model == m_watchedSelection) return;
  if (m_watchedSelection) disconnect(m_watchedSelection, nullptr, this, nullptr);
  m_watchedSelection = model;
  // A new model makes both cached selections stale at once, even before it sends a signal, and
  // also when it is null.
  ++m_selectionGeneration;
  if (model == nullptr) return;
  // One click can send both signals and add two to the counter. That does no harm, as the cache
  // only compares for inequality.
  auto changed = [this] { ++m_selectionGeneration; };
  connect(model, &QItemSelectionModel::selectionChanged, this, changed);
  connect(model, &QItemSelectionModel::currentChanged, this, changed);
}

// Many rules ask for the selection while one menu is updated, so it is built once per generation
// and per withCalls value. If the counter goes from 7 to 8, each of the two slots is rebuilt at
// its next use. The returned reference points into the cache: use it at once and do not keep it,
// since a later call may replace the object.
const CNodeSelection& CNodeStatusView::UpdateSelection(bool withCalls) {
  WatchSelectionModel();
  SelectionCache& cache = m_updateSelection[withCalls ? 1 : 0];
  if (!cache.selection || cache.generation != m_selectionGeneration) {
    cache.selection = std::make_unique<CNodeSelection>(CommandSelection(withCalls));
    cache.generation = m_selectionGeneration;
  }
  return *cache.selection;
}

// Binds each command to a handler and, through the helpers below, to its enabling test. It needs
// m_model and the grid in place, because it connects to their signals, and it is meant to run
// once: a second run would add another event filter and a second set of connections.
void CNodeStatusView::RegisterNodeCommands() {
  using Operation = void (IMainViewDocument::*)(const CNodeSelection&);
  using Test = std::function<bool(IMainViewDocument&, const CNodeSelection&)>;
  // Runs a document operation on a fresh selection and does nothing without a document. It does
  // not repeat the command's rule; handlers that must test again, such as New service, Hang up and
  // Paste, are written out in full.
  auto command = [this](unsigned id, Operation operation, bool withCalls = false) {
    OnCommand(id, [this, operation, withCalls] {
      if (IMainViewDocument* doc = CommandDocument())
        (doc->*operation)(CommandSelection(withCalls));
    });
  };
  // Without a document the command is disabled and the && stops there, so the test never sees a
  // null document and no selection is built.
  auto rule = [this](unsigned id, Test test, bool withCalls = false) {
    OnUpdateCommand(id, [this, test = std::move(test), withCalls](CCmdUI& ui) {
      IMainViewDocument* doc = CommandDocument();
      ui.Enable(doc != nullptr && test(*doc, UpdateSelection(withCalls)));
    });
  };
  // Adapts a test that needs only the selection to the two-argument form that rule takes.
  auto plain = [](bool (*test)(const CNodeSelection&)) {
    return [test](IMainViewDocument&, const CNodeSelection& s) { return test(s); };
  };
  auto single = [](IMainViewDocument&, const CNodeSelection& s) { return s.GetCount() == 1; };

  // --- New nodes ---
  for (const nodecommands::NewNode& c : kNewNodes) {
    // The two kinds are kept apart and captured by value: created goes to AddNode, tested to
    // CanAddNode. They differ only for New Orbis Pro.
    const uint64_t created = c.kind;
    const uint64_t tested = TestedKind(c);
    OnCommand(c.id, [this, created] {
      if (IMainViewDocument* doc = CommandDocument())
        doc->AddNode(Lo(created), Hi(created), CommandSelection(false));
    });
    rule(c.id, [tested](IMainViewDocument&, const CNodeSelection& s) {
      return CanAddNode(Lo(tested), Hi(tested), s);
    });
  }
  OnCommand(32799, [this] {
    IMainViewDocument* doc = CommandDocument();
    if (doc == nullptr) return;
    const CNodeSelection s = CommandSelection(false);
    // Exactly one selected bandwidth group passes its key as the first argument; anything else,
    // such as two groups or a node of another type, passes an empty string. The whole selection
    // goes along either way.
    const bool inGroup = s.GetCount() == 1 && s.GetType(0) == ITEM_BANDWIDTH_GROUP;
    doc->AddBandwidthGroup(inGroup ? s.GetKey(0) : std::string(), s);
  });
  rule(32799, [](IMainViewDocument&, const CNodeSelection& s) {
    return CanAddNode(Lo(kBandwidthGroupKind), Hi(kBandwidthGroupKind), s);
  });
  command(33091, &IMainViewDocument::AddAccordMeetingRoom);
  rule(33091, plain(&CanAddAccordMeetingRoom));
  command(33094, &IMainViewDocument::AddMitelPhone);
  rule(33094, plain(&CanAddMitelPhone));
  for (const nodecommands::NewService& c : kNewServices) {
    const nodecommands::NewService service = c;
    OnCommand(c.id, [this, service] {
      IMainViewDocument* doc = CommandDocument();
      const CNodeSelection s = CommandSelection(false);
      // The rule is tested again on the selection just built, which also guarantees that entry 0
      // exists when its key is read.
      if (doc != nullptr && ServiceRule(service, s))
        doc->AddChildNode(Lo(service.kind), 0, s.GetKey(0), s);
    });
    rule(c.id, [service](IMainViewDocument&, const CNodeSelection& s) {
      return ServiceRule(service, s);
    });
  }

  // --- Servers and their views ---
  command(32789, &IMainViewDocument::DisconnectServers);
  rule(32789,
       [](IMainViewDocument& d, const CNodeSelection& s) { return d.CanDisconnectServers(s); });
  command(32790, &IMainViewDocument::ConnectServers);
  rule(32790, [](IMainViewDocument& d, const CNodeSelection& s) { return d.CanConnectServers(s); });
  // Handler and rule both pass true for withCalls. The two must agree, or the command would be
  // enabled for one set of entries and run on another.
  command(ID_REFRESH, &IMainViewDocument::RefreshServers, true);
  rule(
      ID_REFRESH,
      [](IMainViewDocument& d, const CNodeSelection& s) { return d.CanRefreshServers(s); }, true);
  command(32793, &IMainViewDocument::RemoveServers);
  rule(32793, [](IMainViewDocument& d, const CNodeSelection& s) { return d.CanRemoveServers(s); });
  command(32844, &IMainViewDocument::OpenLoginStatusView);
  command(32845, &IMainViewDocument::OpenSystemLoggingView);
  command(33069, &IMainViewDocument::OpenLDAPServersView);
  for (unsigned id : {32844u, 32845u, 33069u}) rule(id, plain(&CanOpenServerTableView));
  command(33126, &IMainViewDocument::OpenPBXViews);
  rule(33126, [](IMainViewDocument& d, const CNodeSelection& s) {
    return CanOpenMitelPBXView(s, d.Servers());
  });
  command(33123, &IMainViewDocument::RunSoftwareUpdateWizard);
  rule(33123, plain(&CanRunSoftwareUpdateWizard));
  // The database backup is not offered here.
  OnCommand(ID_BACKUP, [] {});
  OnUpdateCommand(ID_BACKUP, [](CCmdUI& ui) { ui.Enable(false); });

  // --- Node editing ---
  OnCommand(ID_PROPERTIES, [this] {
    // Pending sheet changes are settled before the selection is read, so the sheet opens on the
    // selection as it stands afterwards. If the confirmation returns false, nothing opens.
    IMainViewDocument* doc = CommandDocument();
    if (doc == nullptr || !doc->ConfirmPendingSheetChanges()) return;
    const CNodeSelection s = CommandSelection(false);
    if (!s.IsEmpty()) doc->ShowPropertySheet(s, true, kNoPageCategory, std::string(), true);
  });
  rule(ID_PROPERTIES, [](IMainViewDocument&, const CNodeSelection& s) { return !s.IsEmpty(); });
  // The command id carries the category and the page: the offset from ID_FIRST_PAGE is divided by
  // kPagesPerCategory, and the remainder is the page. The id ID_FIRST_PAGE + kPagesPerCategory + 1
  // thus gives category 1, page 1. Changing the constant moves every page id in the range.
  OnCommandRange(ID_FIRST_PAGE, ID_LAST_PAGE, [this](unsigned id) {
    IMainViewDocument* doc = CommandDocument();
    if (doc == nullptr || !doc->ConfirmPendingSheetChanges()) return;
    doc->ShowPropertiesAtPage(CommandSelection(false),
                              int((id - ID_FIRST_PAGE) / kPagesPerCategory),
                              int((id - ID_FIRST_PAGE) % kPagesPerCategory));
  });
  command(32798, &IMainViewDocument::DeleteNodes);
  rule(32798, plain(&CanDeleteNodes));
  command(32811, &IMainViewDocument::ChangeNumbers);
  rule(32811, plain(&CanChangeNumbers));
  command(33087, &IMainViewDocument::ViewNodeEvents);
  rule(33087, plain(&CanViewNodeEvents));

  // --- Node actions ---
  OnCommand(ID_HANG_UP, [this] {
    IMainViewDocument* doc = CommandDocument();
    // Calls and lines must be included here as in the rule below, because they are entries this
    // command can act on.
    const CNodeSelection s = CommandSelection(true);
    if (doc != nullptr && CanHangUpCalls(s)) doc->HangUpCalls(s, true);
  });
  rule(ID_HANG_UP, plain(&CanHangUpCalls), true);
  command(33085, &IMainViewDocument::InitiateP2PCall);
  rule(33085, plain(&CanInitiateP2PCall));
  command(33095, &IMainViewDocument::InitiateISDNCall);
  rule(33095, plain(&CanInitiateISDNCall));
  command(33125, &IMainViewDocument::TestLCRRules);
  rule(33125, plain(&CanTestLCRRules));
  command(33121, &IMainViewDocument::RebootNode);
  rule(33121, plain(&CanRebootNode));
  command(33074, &IMainViewDocument::OpenDeviceWebPage);
  command(33077, &IMainViewDocument::OpenDeviceWebPageExternal);
  for (unsigned id : {33074u, 33077u})
    rule(id, [](IMainViewDocument& d, const CNodeSelection& s) {
      // The document's answer is passed as a function, not a value, so it is asked only if
      // CanOpenDeviceWebPage calls it.
      return CanOpenDeviceWebPage(s, [&] { return d.SupportsWebManagement(s); });
    });
  command(33139, &IMainViewDocument::PingNode);
  // One entry of any type enables Ping and Launch; none or several disable them.
  rule(33139, single);
  command(33141, &IMainViewDocument::LaunchApplication);
  rule(33141, single);
  command(33083, &IMainViewDocument::RunQuillUpgradeUtility);
  rule(33083, plain(&CanRunQuillUpgradeUtility));
  command(33146, &IMainViewDocument::RunKTUpgradeUtility);
  rule(33146, plain(&CanRunKTUpgradeUtility));
  command(33150, &IMainViewDocument::RunDataUtility);
  rule(33150, plain(&CanRunDataUtility));
  command(33152, &IMainViewDocument::RunXQBUtility);
  rule(33152, plain(&CanRunXQBUtility));
  command(33153, &IMainViewDocument::RunTelnet);
  rule(33153, plain(&CanRunTelnet));
  command(33133, &IMainViewDocument::UpdateEndpointSoftware);
  rule(33133, plain(&CanUpdateEndpointSoftware));

  // --- The tab's own ---
  OnCommand(ID_REMOVE_FROM_VIEW, [this] {
    const CNodeSelection members = TabMembers(CommandSelection(false));
    if (!members.IsEmpty()) RemoveNodesFromTab(members);
  });
  OnUpdateCommand(ID_REMOVE_FROM_VIEW,
                  [this](CCmdUI& ui) { ui.Enable(!TabMembers(UpdateSelection(false)).IsEmpty()); });
  OnCommand(ID_EDIT_COPY, [this] {
    // The cells' texts go first; the nodes join them.
    Copy();
    // Without a document the copy ends with the texts.
    if (CAdminDoc* doc = m_window.AdminDocument()) nodeclipboard::CopyNodes(*this, *doc);
  });
  OnCommand(ID_EDIT_CUT, [this] {
    if (CAdminDoc* doc = m_window.AdminDocument()) nodeclipboard::CutNodes(*this, *doc);
  });
  OnCommand(ID_EDIT_PASTE, [this] {
    CAdminDoc* doc = m_window.AdminDocument();
    // Asked again at the time of the command, since the state may have changed after the last
    // update.
    if (doc != nullptr && nodeclipboard::CanPasteNodes(*doc))
      nodeclipboard::PasteNodes(*this, *doc);
  });
  for (unsigned id : {ID_EDIT_COPY, ID_EDIT_CUT})
    OnUpdateCommand(id, [this](CCmdUI& ui) {
      ui.Enable(m_window.AdminDocument() != nullptr && !UpdateSelection(false).IsEmpty());
    });
  OnUpdateCommand(ID_EDIT_PASTE, [this](CCmdUI& ui) {
    const CAdminDoc* doc = m_window.AdminDocument();
    ui.Enable(doc != nullptr && nodeclipboard::CanPasteNodes(*doc));
  });

  // Rows that change (types, calls, servers) change what the selected cells stand for.
  auto rowsChanged = [this] { ++m_selectionGeneration; };
  connect(m_model, &QAbstractItemModel::dataChanged, this, rowsChanged);
  connect(m_model, &QAbstractItemModel::rowsInserted, this, rowsChanged);
  connect(m_model, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
  connect(m_model, &QAbstractItemModel::modelReset, this, rowsChanged);
  connect(m_model, &QAbstractItemModel::layoutChanged, this, rowsChanged);

  // --- Context menus ---
  auto* filter = new ContextMenuFilter(*this);
  Grid().installEventFilter(filter);
  Grid().viewport()->installEventFilter(filter);
  // The row header is a separate widget that the filter does not watch, so it reports through its
  // own signal.
  QHeaderView* rows = Grid().verticalHeader();
  rows->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(rows, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& position) { OnRowHeaderMenu(position); });
}

void CNodeStatusView::OnRowHeaderMenu(const QPoint& position) {
  QHeaderView* rows = Grid().verticalHeader();
  // Gives -1 below the last row, where no menu is shown.
  const int row = rows->logicalIndexAt(position);
  if (row < 0 || m_model == nullptr) return;
  QItemSelectionModel* selection = Grid().selectionModel();
  if (selection == nullptr) return;
  // One selected cell is enough for the row to count as selected, which keeps a multiple selection
  // intact. With rows 2 to 5 selected, a click on 4 keeps all four, while a click on 9 selects row
  // 9 alone.
  bool selected = false;
  for (const QModelIndex& index : selection->selectedIndexes()) selected |= index.row() == row;
  // A row not selected yet becomes the selection, by the cell that names its node.
  if (!selected)
    selection->setCurrentIndex(m_model->index(row, NSC_DESCRIPTION - 1),
                               QItemSelectionModel::ClearAndSelect);
  const QPoint global = rows->viewport()->mapToGlobal(position);
  // Column 0 stands for the row header, which counts as frozen whenever FirstUnfrozenColumn is
  // above 0.
  ShowContextMenu(global.x(), global.y(), 0);
}

// Columns count from 1 here, with 0 for the row header, while the model counts from 0. A negative
// column means the current cell's: model column 3 becomes 4, and no current cell gives 0.
void CNodeStatusView::ShowContextMenu(int x, int y, int column) {
  // Built directly rather than taken from the cache, and before LastVisitedCell is asked, because
  // that reports where a build last looked.
  const CNodeSelection selection = CommandSelection(true);
  if (column < 0) {
    const QModelIndex current = Grid().currentIndex();
    column = current.isValid() ? current.column() + 1 : 0;
  }
  if (selection.IsEmpty()) return;  // the column headings have a menu of their own
  if (x < 0) {
    // From the keyboard: at the bottom right of the last cell the selection looked at.
    const auto [row, cell] = LastVisitedCell();
    // Turns the 1-based cell back into a model column; 0 and 1 both give model column 0.
    const QRect rect = Grid().visualRect(m_model->index(row, std::max(0, cell - 1)));
    const QPoint corner = Grid().viewport()->mapToGlobal(rect.bottomRight());
    x = corner.x();
    y = corner.y();
  }
  // Right of the frozen columns the document shows its own node menu, and it gets the call and
  // line entries too.
  if (column >= FirstUnfrozenColumn()) {
    if (IMainViewDocument* doc = CommandDocument()) doc->ShowContextMenu(selection, x, y);
    return;
  }
  // The frozen columns: Remove from view, when a node or server is among the selected.
  bool rows = false;
  // One node or server among several calls is enough; calls and lines alone give no pop-up.
  for (int i = 0; i < selection.GetCount(); ++i) rows |= !IsCallOrLine(selection.GetType(i));
  IContextMenuTracker* tracker = CAdminDoc::GetContextMenuTracker();
  if (!rows || tracker == nullptr) return;
  CMenuModel menu = CMenuModel::Popup("Remove NSV Record");
  menu.items.push_back(CMenuModel::Command(ID_REMOVE_FROM_VIEW, "&Remove from view"));
  tracker->TrackPopupMenu(menu, x, y);
}
