/*
 * Answers requests from a GUI test tool over a local socket by reading and driving the console's
 * live widgets. Start checks the directory, sets up the memory block and the agent that uses it,
 * and then listens. Each accepted connection has its own reader that cuts the byte stream into
 * requests, and Answer wraps the addressed tree or toolbar in a short-lived target and passes the
 * request code to the agent. The socket returns just a status, while the tool's parameters go
 * through the memory block.
 */
#include "CGuiTestServer.h"

#include "CGuiTestMemory.h"
#include "CMainFrame.h"
#include "CMainTreeDelegate.h"
#include "CMainTreeModel.h"
#include "CMainView.h"
#include "ShellTrace.h"

#include "CCommandRouter.h"
#include "CMenuBuilder.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QToolBar>
#include <QTreeView>
#include <QWidgetAction>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using guitest::Point;
using guitest::Rect;

// QRect::right() is left + width - 1: with left 10 and width 5 it gives 14, and the result holds
// 15.
Rect ToRect(const QRect& r) {
  // Windows rectangles end one past their last pixel.
  return Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// lstat does not follow a symbolic link, so a link to a directory is refused. Any group or other
// permission bit also refuses: 0700 passes, 0750 does not.
bool IsPrivateDirectory(const std::string& dir) {
  struct stat st {};
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 0077) == 0;
}

// The main tree view as the responder sees it: items by their ids, rows as the view shows
// them, rectangles in the viewport's coordinates.
class CTreeTarget : public guitest::IGuiTestTree {
 public:
  // Holds references only, so the view must outlive the target; Answer creates one for each tree
  // request.
  explicit CTreeTarget(CMainView& view)
      : m_view(view), m_tree(view.Tree()), m_model(view.Model()), m_tv(view.TreeView()) {}

  bool IsTreeControl() const override { return false; }
  bool Exists(uint32_t item) const override { return item != 0 && Item(item) != nullptr; }
  // The hidden root is never given out: a top-level item reports parent 0, and Children(0) in turn
  // lists the top level.
  uint32_t Parent(uint32_t item) const override {
    CTreeItem* i = Item(item);
    return i && i->parent && i->parent != m_tree.Root() ? i->parent->id : 0;
  }
  std::vector<uint32_t> Children(uint32_t item) const override {
    std::vector<uint32_t> out;
    CTreeItem* i = item == 0 ? m_tree.Root() : Item(item);
    if (!i) return out;
    out.reserve(i->children.size());
    for (const auto& child : i->children) out.push_back(child->id);
    return out;
  }
  std::string Text(uint32_t item) const override {
    CTreeItem* i = Item(item);
    return i ? i->caption : std::string();
  }
  bool EnsureVisible(uint32_t item) override {
    const QModelIndex index = Index(item);
    if (!index.isValid()) return false;
    // A row under a collapsed ancestor has no rectangle, so the whole chain of parents is expanded
    // before scrolling.
    for (QModelIndex a = index.parent(); a.isValid(); a = a.parent()) m_tv.expand(a);
    m_tv.scrollTo(index);
    // Lays the rows out now instead of at a later event, so that rectangles asked for next match
    // the expanded tree.
    m_tv.doItemsLayout();
    return true;
  }
  bool LabelRect(uint32_t item, Rect& rect) const override {
    return AreaOf(item, rect, &CMainTreeDelegate::CellAreas::label);
  }
  bool IconRect(uint32_t item, Rect& rect) const override {
    return AreaOf(item, rect, &CMainTreeDelegate::CellAreas::image);
  }
  bool FullRect(uint32_t item, Rect& rect) const override {
    // An invalid index yields an empty rectangle, which the next test turns into false.
    const QRect cell = m_tv.visualRect(Index(item));
    if (!cell.isValid()) return false;
    // Covers the row across the viewport's full width, not just the first column's cell.
    rect = ToRect(QRect(0, cell.top(), m_tv.viewport()->width(), cell.height()));
    return true;
  }
  bool Expand(uint32_t item) override {
    const QModelIndex index = Index(item);
    // A leaf is refused, but an item that is already expanded still counts as success.
    if (!index.isValid() || !m_model.hasChildren(index)) return false;
    m_tv.expand(index);
    return true;
  }
  bool Collapse(uint32_t item) override {
    const QModelIndex index = Index(item);
    if (!index.isValid() || !m_model.hasChildren(index)) return false;
    m_tv.collapse(index);
    return true;
  }
  bool Select(uint32_t item) override {
    const QModelIndex index = Index(item);
    if (!index.isValid()) return false;
    // Replaces any earlier selection with this one row and makes it current as well.
    m_tv.selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
  }
  uint32_t HitTest(Point point, bool* onStateIcon) const override {
    if (onStateIcon) *onStateIcon = false;
    const QPoint p(point.x, point.y);
    const QModelIndex at = m_tv.indexAt(p);
    if (!at.isValid()) return 0;
    // A hit in any column counts for the row's item, whose index and state image are taken from
    // column 0.
    const QModelIndex first = at.siblingAtColumn(0);
    CTreeItem* item = m_model.ItemOf(first);
    if (!item) return 0;
    if (onStateIcon) {
      const QRect state = m_view.Delegate().Layout(m_tv.visualRect(first), first).state;
      *onStateIcon = !state.isNull() && state.contains(p);
    }
    return item->id;
  }
  bool IsRowSelected(uint32_t item) const override {
    const QModelIndex index = Index(item);
    return index.isValid() && m_tv.selectionModel()->isRowSelected(index.row(), index.parent());
  }
  bool IsExpanded(uint32_t item) const override {
    const QModelIndex index = Index(item);
    return index.isValid() && m_tv.isExpanded(index);
  }
  std::vector<uint32_t> Rows() const override {
    std::vector<uint32_t> rows;
    AddRows(m_tree.Root(), rows, true);
    return rows;
  }
  std::vector<uint32_t> SelectedItems() const override {
    // Top to bottom: the selected items in the tree's order.
    std::vector<uint32_t> all;
    // Walks collapsed branches too, so a selected item that is not shown is still reported.
    AddRows(m_tree.Root(), all, false);
    std::vector<uint32_t> selected;
    for (uint32_t id : all)
      if (IsRowSelected(id)) selected.push_back(id);
    return selected;
  }
  int StateImage(uint32_t item) const override {
    CTreeItem* i = Item(item);
    return i ? i->stateImage : 0;
  }

 private:
  CTreeItem* Item(uint32_t id) const { return id == 0 ? nullptr : m_tree.ItemById(id); }
  QModelIndex Index(uint32_t id) const {
    CTreeItem* item = Item(id);
    return item ? m_model.IndexOf(item, 0) : QModelIndex();
  }
  // The member pointer picks one rectangle of the delegate's layout, which lets label and icon
  // share the same checks. A part the item doesn't have is null and gives false.
  bool AreaOf(uint32_t item, Rect& rect, QRect CMainTreeDelegate::CellAreas::*which) const {
    const QModelIndex index = Index(item);
    const QRect cell = m_tv.visualRect(index);
    if (!index.isValid() || !cell.isValid()) return false;
    const QRect part = m_view.Delegate().Layout(cell, index).*which;
    if (part.isNull()) return false;
    rect = ToRect(part);
    return true;
  }
  // Pre-order; shownOnly descends into expanded items only.
  void AddRows(CTreeItem* parent, std::vector<uint32_t>& rows, bool shownOnly) const {
    for (const auto& child : parent->children) {
      rows.push_back(child->id);
      if (child->children.empty()) continue;
      // For A (expanded) with the children B and C, where C is collapsed over D, shownOnly gives
      // A, B, C; without it D follows.
      if (!shownOnly || m_tv.isExpanded(m_model.IndexOf(child.get(), 0)))
        AddRows(child.get(), rows, shownOnly);
    }
  }

  CMainView& m_view;
  CMainTree& m_tree;
  CMainTreeModel& m_model;
  QTreeView& m_tv;
};

// Presents a toolbar by raw index, the position in QToolBar::actions() with separators counted.
// Entries, ButtonRect and SelectedRawIndex must keep to that numbering, or an index from one would
// name another button in the next.
class CToolBarTarget : public guitest::IGuiTestToolBar {
 public:
  explicit CToolBarTarget(QToolBar& bar) : m_bar(bar) {}

  std::vector<guitest::ToolBarEntry> Entries() const override {
    std::vector<guitest::ToolBarEntry> entries;
    for (QAction* action : m_bar.actions()) {
      guitest::ToolBarEntry entry;
      if (action->isSeparator()) {
        entry.style = guitest::ToolBarEntry::kSeparator;
      } else if (auto* control = qobject_cast<QWidgetAction*>(action)) {
        // The filter combo sits in a separator's place.
        entry.style = guitest::ToolBarEntry::kSeparator | guitest::ToolBarEntry::kControl;
        // A widget without the commandId property yields 0 here.
        if (QWidget* widget = control->defaultWidget())
          entry.commandId = widget->property("commandId").toUInt();
      } else {
        entry.commandId = CCommandRouter::CommandId(action);
      }
      entries.push_back(entry);
    }
    return entries;
  }
  bool ButtonRect(size_t rawIndex, Rect& rect) const override {
    const QList<QAction*> actions = m_bar.actions();
    if (rawIndex >= size_t(actions.size())) return false;
    QWidget* widget = m_bar.widgetForAction(actions[qsizetype(rawIndex)]);
    if (!widget) return false;
    // The geometry is relative to the button's parent widget, not to the screen.
    rect = ToRect(widget->geometry());
    return true;
  }
  int32_t SelectedRawIndex() const override {
    // The button that holds the keyboard focus, if any.
    const QList<QAction*> actions = m_bar.actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
      QWidget* widget = m_bar.widgetForAction(actions[i]);
      if (widget && widget->hasFocus()) return int32_t(i);
    }
    return -1;
  }
  std::string CommandString(uint32_t commandId) const override {
    return commandId == 0 ? std::string() : CMenuBuilder::PromptText(commandId).toStdString();
  }

 private:
  QToolBar& m_bar;
};

}  // namespace

// Unset, empty and "0" mean off; any other text turns the responder on, even "false".
bool CGuiTestServer::EnabledByEnvironment() {
  const char* value = std::getenv(kEnvironment);
  return value && *value && std::string(value) != "0";
}

// Prefers XDG_RUNTIME_DIR when it is an absolute path to a private directory, else uses a per-user
// directory under /tmp. An empty result means neither will do, and Start then refuses to run.
std::string CGuiTestServer::Directory() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg == '/' && IsPrivateDirectory(xdg)) return xdg;
  const std::string dir = "/tmp/zlm-" + std::to_string(getuid());
  // An existing directory is no error here, because the check below decides whether its owner and
  // mode are acceptable.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateDirectory(dir) ? dir : std::string();
}

CGuiTestServer::CGuiTestServer(CMainFrame* frame, QObject* parent)
    : QObject(parent), m_frame(frame), m_allowedUid(getuid()) {}

CGuiTestServer::~CGuiTestServer() {
  if (m_server) m_server->close();
  if (m_memory) m_memory->Remove();
}

std::string CGuiTestServer::MemoryPath() const {
  return m_memory ? m_memory->Path() : std::string();
}

bool CGuiTestServer::Start(const std::string& where) {
  const std::string dir = where.empty() ? Directory() : where;
  // A directory named by the caller has to pass the same test as the default one.
  if (dir.empty() || !IsPrivateDirectory(dir)) {
    ShellTraceMain(1, "GUI-test responder: no private runtime directory\n");
    return false;
  }
  m_socketPath = dir + "/" + guitest::kSocketName;
  m_memory = std::make_unique<guitest::CGuiTestMemory>(dir + "/" + guitest::kMemoryName);
  // The agent asks for the block through the callback instead of keeping a pointer from this
  // moment. The callback captures this, so the agent must not be used after the server object is
  // gone.
  m_agent = std::make_unique<guitest::CWRAgentSvc>([this] { return m_memory->Block(); },
                                                   [] { return guitest::ReadWrunSeparator(); });
  m_server = new QLocalServer(this);
  // Socket options take effect only if set before listen.
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  // One console per user session: a socket left here is a crashed console's.
  QLocalServer::removeServer(QString::fromStdString(m_socketPath));
  if (!m_server->listen(QString::fromStdString(m_socketPath))) {
    ShellTraceMain(1, "GUI-test responder: cannot listen on %s\n", m_socketPath.c_str());
    return false;
  }
  chmod(m_socketPath.c_str(), 0600);
  // The block is there before the first request, so the tool can write its parameters.
  m_memory->Block();
  // Clients that arrived since listen are announced from the event loop, so connecting this late
  // misses none.
  connect(m_server, &QLocalServer::newConnection, this, &CGuiTestServer::OnNewConnection);
  return true;
}

void CGuiTestServer::OnNewConnection() {
  // One signal may stand for several waiting clients, so the queue is emptied each time.
  while (QLocalSocket* socket = m_server->nextPendingConnection()) {
    ucred peer{};
    socklen_t length = sizeof peer;
    // The kernel supplies the peer's user id, so the client cannot choose it. A failed query is
    // treated like a foreign user.
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        peer.uid != m_allowedUid) {
      ++m_refused;
      ShellTraceMain(1, "GUI-test responder: a process of user %u refused\n", unsigned(peer.uid));
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // Bounds what Qt buffers for a client to 16 requests; the rest waits in the socket until it is
    // read.
    socket->setReadBufferSize(qint64(16 * guitest::kRequestSize));
    // The handler shares ownership of the reader, so a request split over two readyRead signals is
    // completed by the second. Each connection has its own, which keeps the bytes of two clients
    // apart.
    auto reader = std::make_shared<guitest::RequestReader>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader] {
      char buffer[16 * guitest::kRequestSize];
      qint64 n;
      // Reads until nothing is left, since readyRead is not repeated for data that is already
      // buffered.
      while ((n = socket->read(buffer, sizeof buffer)) > 0) {
        reader->Feed(reinterpret_cast<const uint8_t*>(buffer), size_t(n),
                     [&](const guitest::Request& request) {
                       const auto reply = guitest::EncodeStatus(Answer(request));
                       socket->write(reinterpret_cast<const char*>(reply.data()), reply.size());
                     });
      }
      // Sends the collected replies now instead of waiting for the event loop.
      socket->flush();
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  }
}

int32_t CGuiTestServer::Answer(const guitest::Request& request) {
  // Counts every request, including those answered with 0 below.
  ++m_requests;
  if (!m_agent || !m_frame) return 0;
  if (request.window == guitest::kTreeWindow) {
    CMainView* view = nullptr;
    // The active document window comes first; if there is none, or it holds no main view, the
    // first view found in the frame is used.
    if (QMdiSubWindow* active = m_frame->MdiArea()->activeSubWindow())
      view = active->findChild<CMainView*>();
    if (!view) {
      const QList<CMainView*> views = m_frame->findChildren<CMainView*>();
      if (!views.isEmpty()) view = views.front();
    }
    if (!view) return 0;
    CTreeTarget tree(*view);
    return m_agent->TreeRequest(tree, request.code);
  }
  // Any other negative number must stop here, because the cast to unsigned below would turn it
  // into a huge toolbar id.
  if (request.window < 0) return 0;
  QToolBar* bar = m_frame->ToolBar(unsigned(request.window));
  if (!bar) return 0;
  CToolBarTarget target(*bar);
  return m_agent->ToolBarRequest(target, request.code);
}
