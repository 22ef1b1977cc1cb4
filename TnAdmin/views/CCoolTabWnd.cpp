/*
 * Builds the tabbed window around a row of CNodeStatusView pages and keeps the tabs, the four
 * buttons and the stored layouts in step. Layouts live in m_params under the tab's name, so a
 * rename has to move the entry as well as change the label. A button click goes through OnCommand,
 * which applies the same IsCommandEnabled test that greys the buttons. Closing a tab takes its
 * page out at once but deletes the view later, and m_closing remembers such views for the
 * destructor. Reloads are also deferred: PostReload notes a tab name and OnRefreshTab looks it up
 * after the servers are loaded.
 */
#include "CCoolTabWnd.h"

#include "CNSVParam.h"
#include "CNodeStatusDB.h"
#include "CNodeStatusView.h"
#include "GridLayoutResources.h"
#include "INodeStatusDocument.h"

#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// String id of the yes/no question asked before a tab that still holds servers is removed.
constexpr unsigned kRemoveStoredQuestion = 1161;

// QTabWidget::setTabBar is protected, so a subclass is needed to install our own strip. Qt
// requires this before the first tab is added, hence the call in the constructor.
class CNodeStatusTabWidget : public QTabWidget {
 public:
  CNodeStatusTabWidget(QTabBar* bar, QWidget* parent) : QTabWidget(parent) { setTabBar(bar); }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The strip

CNodeStatusTabBar::CNodeStatusTabBar(QWidget* parent) : QTabBar(parent) {
  setAcceptDrops(true);
  setObjectName("nodeStatusTabBar");
}

// Lays a line edit over the tab and reports the typed text through LabelEdited. The label itself
// is left alone here; the receiver decides what becomes of the text.
void CNodeStatusTabBar::EditLabel(int index) {
  if (index < 0 || index >= count()) return;
  auto* editor = new QLineEdit(tabText(index), this);
  editor->setObjectName("tabLabelEditor");
  editor->setGeometry(tabRect(index));
  editor->selectAll();
  editor->show();
  editor->setFocus();
  // editingFinished can fire twice, for Return and again when the editor loses focus. The shared
  // flag lets the first call win, so one edit gives one LabelEdited.
  auto done = std::make_shared<bool>(false);
  auto finish = [this, editor, index, done] {
    if (*done) return;
    *done = true;
    const QString text = editor->text();
    // The slot runs inside the editor's own signal, so the editor may not be deleted directly. Its
    // text has been read by now.
    editor->deleteLater();
    emit LabelEdited(index, text);
  };
  connect(editor, &QLineEdit::editingFinished, this, finish);
}

void CNodeStatusTabBar::mouseDoubleClickEvent(QMouseEvent* event) {
  const int index = tabAt(event->position().toPoint());
  if (index >= 0) return EditLabel(index);
  QTabBar::mouseDoubleClickEvent(event);
}

// A drag must be accepted on entry or Qt sends no move events. QDragEnterEvent derives from
// QDragMoveEvent, so one handler serves both.
void CNodeStatusTabBar::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void CNodeStatusTabBar::dragMoveEvent(QDragMoveEvent* event) {
  event->acceptProposedAction();
  // Over the empty part of the strip tabAt gives -1, and the current tab stays as it is.
  const int index = tabAt(event->position().toPoint());
  if (index >= 0 && index != currentIndex()) setCurrentIndex(index);
}

// ---------------------------------------------------------------------------------------
// The tab window

CCoolTabWnd::CCoolTabWnd(INodeStatusDocument& document, const std::vector<std::string>& names,
                         QWidget* parent, std::map<std::string, std::unique_ptr<CNSVParam>> params)
    : QWidget(parent),
      m_document(document),
      m_db(std::make_unique<CNodeStatusDB>(document, *this)),
      m_bar(new CNodeStatusTabBar(this)),
      m_tabs(new CNodeStatusTabWidget(m_bar, this)),
      m_params(std::move(params)) {
  setObjectName("nodeStatusTabs");
  m_tabs->setTabPosition(QTabWidget::South);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_tabs);
  auto* corner = new QWidget(m_tabs);
  auto* row = new QHBoxLayout(corner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The order here is the order of the buttons from left to right.
  const std::pair<unsigned, const char*> buttons[] = {{ID_TAB_ADD, "list-add"},
                                                      {ID_TAB_REMOVE, "list-remove"},
                                                      {ID_TAB_RIGHT, "go-next"},
                                                      {ID_TAB_LEFT, "go-previous"}};
  for (const auto& [id, icon] : buttons) {
    auto* button = new QPushButton(corner);
    button->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
    button->setObjectName(QStringLiteral("tabButton%1").arg(id));
    // A click on a button leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    const std::string tip = LoadResString(id);
    // The resource string may hold two texts split by a line break, and the tip is the second:
    // "Adds a new tab\nAdd" shows "Add". Without a break the whole string is shown.
    const size_t nl = tip.find('\n');
    button->setToolTip(QString::fromStdString(nl == std::string::npos ? tip : tip.substr(nl + 1)));
    // The id is copied into the lambda, because the array it comes from ends with the constructor.
    connect(button, &QPushButton::clicked, this, [this, id = id] { OnCommand(id); });
    row->addWidget(button);
    m_buttons[id] = button;
  }
  m_tabs->setCornerWidget(corner, Qt::BottomLeftCorner);
  // The new text goes to the view, not straight to the tab; a label change comes back through
  // SetLabel.
  connect(m_bar, &CNodeStatusTabBar::LabelEdited, this, [this](int index, const QString& text) {
    if (CNodeStatusView* view = View(index)) view->OnTabRenamed(text.toStdString());
  });
  connect(m_tabs, &QTabWidget::currentChanged, this, [this](int) { UpdateButtons(); });

  std::vector<std::string> first = names;
  // Tabs made without saved layouts give way to layouts the document reads later.
  m_syncArmed = names.empty();
  if (first.empty()) first.push_back("Tab 1");
  // Missing tabs are filled up with free automatic names: the single name "Tab 2" gives "Tab 2",
  // "Tab 1", "Tab 3".
  for (const std::string& name : first) CreateTab(name);
  while (GetTabCount() < 3) CreateTab();
  m_tabs->setCurrentIndex(0);
  UpdateButtons();
}

CCoolTabWnd::~CCoolTabWnd() {
  // Views unregister from the data layer while it still exists.
  while (m_tabs->count() > 0) {
    // removeTab does not delete the page, so that is done by hand. Left to QWidget's destructor,
    // the views would outlive m_db, which is a member and goes earlier.
    QWidget* page = m_tabs->widget(0);
    m_tabs->removeTab(0);
    delete page;
  }
  // The QPointer is null for a view whose deferred deletion has already run, and deleting null
  // does nothing.
  for (const QPointer<CNodeStatusView>& view : m_closing) delete view.data();
}

// Null for an index out of range, including the -1 that stands for no current tab.
CNodeStatusView* CCoolTabWnd::View(int index) const {
  return dynamic_cast<CNodeStatusView*>(m_tabs->widget(index));
}

CNodeStatusView* CCoolTabWnd::CurrentView() const { return View(m_tabs->currentIndex()); }

CNodeStatusView* CCoolTabWnd::CutSource() const {
  // A closed tab's view may wait for its deletion a little: it no longer counts.
  CNodeStatusView* view = m_cutSource.data();
  return view && m_tabs->indexOf(view) >= 0 ? view : nullptr;
}

// Uses find rather than operator[], which would insert a null button for an unknown id that
// UpdateButtons would then dereference.
QPushButton* CCoolTabWnd::Button(unsigned id) const {
  auto it = m_buttons.find(id);
  return it == m_buttons.end() ? nullptr : it->second;
}

// An empty name takes the first free "Tab n": with "Tab 1" and "Tab 3" open the new one is "Tab
// 2". A given name is used without looking for a duplicate, and kMaxTabs is not checked either;
// both are up to the caller.
CNodeStatusView* CCoolTabWnd::CreateTab(const std::string& name) {
  std::string label = name;
  for (int n = 1; label.empty(); ++n) {
    const std::string candidate = "Tab " + std::to_string(n);
    if (FindTab(candidate) < 0) label = candidate;
  }
  auto* view = new CNodeStatusView(*this, label);
  m_tabs->addTab(view, QString::fromStdString(label));
  // Runs after addTab, so the view is already a page and can be found by SetLabel or View.
  view->OnInitialUpdate();
  UpdateButtons();
  return view;
}

int CCoolTabWnd::FindTab(const std::string& name) const {
  for (int i = 0; i < m_tabs->count(); ++i)
    if (m_tabs->tabText(i).toStdString() == name) return i;
  return -1;
}

void CCoolTabWnd::CloseTabAt(int index, bool deleteLayout) {
  CNodeStatusView* view = View(index);
  if (view == nullptr) return;
  // Read before the removal, which can change the current index by itself.
  const int current = m_tabs->currentIndex();
  m_tabs->removeTab(index);
  // A tab the user removed loses its layout however it closes.
  if (deleteLayout || view->IsMarkedDeleted()) m_params.erase(view->GetTabName());
  // Closed later: the call may come from the view's own hint handling.
  view->hide();
  // Should the window be destroyed before the deferred deletion runs, the destructor deletes the
  // view from this list while m_db still exists.
  m_closing.emplace_back(view);
  view->deleteLater();
  // Clamped to the tabs left: closing the last of four while it is current turns 3 into 2.
  if (m_tabs->count() > 0) m_tabs->setCurrentIndex(std::min(current, m_tabs->count() - 1));
  UpdateButtons();
}

// Changes the visible text only; the layout's key is moved by RenameParam. A view that is no
// longer a page is ignored.
void CCoolTabWnd::SetLabel(CNodeStatusView* view, const std::string& label) {
  const int index = m_tabs->indexOf(view);
  if (index >= 0) m_tabs->setTabText(index, QString::fromStdString(label));
}

CNSVParam& CCoolTabWnd::ParamOf(const std::string& name) {
  // The lookup inserts an empty slot for an unknown name, so a null slot means that the layout has
  // yet to be made.
  auto& slot = m_params[name];
  if (!slot) {
    slot = std::make_unique<CNSVParam>(CNodeStatusView::kLayoutVersion);
    // A new tab starts with the first tab's columns.
    CNodeStatusView* first = View(0);
    // The slot is already in the map and filled. When the first tab asks for its own layout, this
    // search finds that same slot, and the name test below stops it from being copied onto itself.
    auto model = first ? m_params.find(first->GetTabName()) : m_params.end();
    if (model != m_params.end() && model->second && model->first != name) {
      // The user's columns come along.
      slot->CopyFrom(*model->second);
    } else {
      LoadGridLayoutResource(CNSVParam::kLayoutResource, slot->Layout());
    }
    // Set after the layout is filled, so it carries this tab's name whichever source was used.
    slot->Layout().name = name;
  }
  return *slot;
}

// Does nothing when the old name has no layout. A layout already stored under the new name is
// replaced and destroyed.
void CCoolTabWnd::RenameParam(const std::string& from, const std::string& to) {
  auto it = m_params.find(from);
  if (it == m_params.end() || from == to) return;
  auto param = std::move(it->second);
  m_params.erase(it);
  param->Layout().name = to;
  m_params[to] = std::move(param);
}

bool CCoolTabWnd::IsCommandEnabled(unsigned id) const {
  const int count = m_tabs->count();
  const int current = m_tabs->currentIndex();
  switch (id) {
    case ID_TAB_ADD:
      return count < kMaxTabs;
    case ID_TAB_REMOVE: {
      CNodeStatusView* view = CurrentView();
      // With three tabs or fewer, only a tab that holds servers can be removed; an empty one stays
      // to keep the minimum.
      return count > 3 || (view && m_db->GetServerCount(view) > 0);
    }
    case ID_TAB_RIGHT:
      return current >= 0 && current < count - 1;
    case ID_TAB_LEFT:
      return current > 0;
    default:
      return false;
  }
}

void CCoolTabWnd::OnCommand(unsigned id) {
  // Tested again because this is public and can be reached without an enabled button.
  if (!IsCommandEnabled(id)) return;
  switch (id) {
    case ID_TAB_ADD:
      m_tabs->setCurrentWidget(CreateTab());
      break;
    case ID_TAB_REMOVE:
      RemoveCurrentTab();
      break;
    case ID_TAB_RIGHT:
      MoveCurrent(1);
      break;
    case ID_TAB_LEFT:
      MoveCurrent(-1);
      break;
    default:
      break;
  }
  UpdateButtons();
}

void CCoolTabWnd::RemoveCurrentTab() {
  CNodeStatusView* view = CurrentView();
  if (view == nullptr) return;
  // An empty tab has nothing to wait for, so it closes at once, without a question and with its
  // layout.
  if (m_db->GetServerCount(view) == 0) {
    CloseTabAt(m_tabs->currentIndex(), true);
    return;
  }
  if (ShowMessageBox(LoadResString(kRemoveStoredQuestion), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // The tab closes when the servers' deletions come back; its layout goes with it.
  view->MarkDeleted();
  for (CKernelData* server : m_document.Servers()) {
    // Servers that have no place in this tab are passed over.
    if (server == nullptr || m_db->GetTabIndex(view, *server) == -1) continue;
    if (!view->RemoveTabFromServer(*server)) {
      // The tab stays: it keeps its layout whenever it closes later.
      view->ClearDeletedMark();
      m_db->PostRefresh(view);
      return;
    }
  }
}

void CCoolTabWnd::MoveCurrent(int by) {
  const int from = m_tabs->currentIndex();
  const int to = from + by;
  if (from < 0 || to < 0 || to >= m_tabs->count()) return;
  // QTabWidget follows the strip's move with its page, so label and view stay together.
  m_bar->moveTab(from, to);
  m_tabs->setCurrentIndex(to);
}

void CCoolTabWnd::UpdateButtons() {
  for (auto& [id, button] : m_buttons) button->setEnabled(IsCommandEnabled(id));
}

int CCoolTabWnd::GetTabCount() const { return m_tabs->count(); }

INodeStatusView* CCoolTabWnd::GetTab(int index) const { return View(index); }

INodeStatusView* CCoolTabWnd::FindOrCreateTab(const std::string& name) {
  const int index = FindTab(name);
  if (index >= 0) return View(index);
  // Tested after the search, so an existing tab is still found when the window is full. Callers
  // must expect null at the limit.
  if (GetTabCount() >= kMaxTabs) return nullptr;
  return CreateTab(name);
}

INodeStatusView* CCoolTabWnd::AddAutoNamedTab() {
  if (GetTabCount() >= kMaxTabs) return nullptr;
  return CreateTab();
}

// The flag is inverted on the way to CloseTabAt. A view marked deleted loses its layout even when
// keepLayout is true.
void CCoolTabWnd::CloseTab(INodeStatusView* view, bool keepLayout) {
  const int index = m_tabs->indexOf(dynamic_cast<CNodeStatusView*>(view));
  if (index >= 0) CloseTabAt(index, !keepLayout);
}

void CCoolTabWnd::PostReload(const std::string& activate) {
  m_reactivate = activate;
  // Runs once control is back in the event loop, and not at all if the window is gone by then.
  // With two posts before that, the later name wins.
  QTimer::singleShot(0, this, [this] { OnRefreshTab(); });
}

void CCoolTabWnd::OnRefreshTab() {
  m_db->LoadAllServers();
  // Searched by name after loading, since positions may have changed. If the name is gone, the
  // current tab is left alone.
  const int index = FindTab(m_reactivate);
  if (index >= 0) m_tabs->setCurrentIndex(index);
  UpdateButtons();
}

void CCoolTabWnd::ActivateTab(int index) {
  if (index >= 0 && index < m_tabs->count() && index != m_tabs->currentIndex())
    m_tabs->setCurrentIndex(index);
  UpdateButtons();
}

bool CCoolTabWnd::SyncWithLoadedLayouts(const std::vector<std::string>& names,
                                        std::map<std::string, std::unique_ptr<CNSVParam>> params) {
  // An empty list leaves the sync armed, so a later call can still replace the tabs.
  if (!m_syncArmed || names.empty()) return false;
  m_syncArmed = false;
  // The window's own tabs go first, with their layouts, so that a loaded layout of the same
  // name is not taken for one of them.
  while (m_tabs->count() > 0) CloseTabAt(m_tabs->count() - 1, true);
  // Stored before the tabs are made, so that ParamOf finds the loaded layout instead of copying
  // the first tab's. Null entries are skipped.
  for (auto& [name, param] : params)
    if (param) m_params[name] = std::move(param);
  for (const std::string& name : names)
    if (FindTab(name) < 0) CreateTab(name);
  while (GetTabCount() < 3) CreateTab();
  m_tabs->setCurrentIndex(0);
  m_db->LoadAllServers();
  UpdateButtons();
  return true;
}

// The new layout must not be null. The old one is destroyed here, so references to it from ParamOf
// are dead afterwards.
CNSVParam& CCoolTabWnd::ReplaceStoredParam(const std::string& name,
                                           std::unique_ptr<CNSVParam> fresh) {
  // Layouts are kept by name, so the new one simply takes the old one's slot.
  fresh->Layout().name = name;
  std::unique_ptr<CNSVParam>& slot = m_params[name];
  slot = std::move(fresh);
  return *slot;
}
