/*
 * Runs the console's main window: its bars, commands, workspaces, full screen, idle disconnection
 * and closing. OnCreate has to run before the window is used, since it builds the bars and the
 * workspace manager that the command handlers work on. Input seen by the application-wide
 * eventFilter restarts the idle timer; when that fires, OnTimer asks the user and the m_idleDocs
 * callbacks disconnect the servers. SaveWindows and RestoreWindows work on the same registry tree,
 * and SaveScreenMode and LoadScreenMode carry over the bar layouts that entering and leaving full
 * screen use.
 */
#include "CMainFrame.h"

#include "CAppMessageBox.h"
#include "CBaseChildFrame.h"
#include "CCmdUI.h"
#include "CDocManager.h"
#include "CDocTemplate.h"
#include "CDocument.h"
#include "CIdleTimeDisconnectionDlg.h"
#include "CLoadProgressPane.h"
#include "ConsoleIcons.h"
#include "CMenuBuilder.h"
#include "CQtPropertySheet.h"
#include "CTnAdminApp.h"
#include "CToolbarImages.h"
#include "CViewWidget.h"
#include "CWorkspaceOptionsTab.h"
#include "CMainViewOptionsTab.h"
#include "MainViewOptions.h"
#include "CustomizeDialog.h"
#include "FrameworkStrings.h"
#include "MainFrameTables.h"
#include "ResourceStrings.h"
#include "WindowMessageEvent.h"
#include "ShellTrace.h"
#include "trace/RegistryWatchThread.h"
#include "util/CXRRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWidgetAction>

namespace {

// A repeating QTimer behind the IIdleTimer interface. The frame is the context object of the
// connection, so Qt drops the connection when the frame is destroyed.
class CQtIdleTimer : public IIdleTimer {
 public:
  explicit CQtIdleTimer(CMainFrame* frame) {
    m_timer.setSingleShot(false);
    QObject::connect(&m_timer, &QTimer::timeout, frame,
                     [frame] { frame->OnTimer(CMainFrame::kIdleTimerId); });
  }
  bool Set(int ms) override {
    // QTimer would take 0 as "fire whenever the loop is idle", so such values are refused and the
    // caller learns that nothing was armed.
    if (ms <= 0) return false;
    m_timer.start(ms);
    return true;
  }
  void Kill() override { m_timer.stop(); }

 private:
  QTimer m_timer;
};

// The scrolling text over the status bar.
class CMarquee : public QLabel {
 public:
  explicit CMarquee(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("ctl_2"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(152, 152, 204));
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(pal);
    m_text = QStringLiteral("Tolvan ZLM Zudozerovozoz - administration console   ");
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
      // Moves the first character to the end on each tick, so "abc" becomes "bca" and the text
      // runs round without a gap.
      m_text = m_text.mid(1) + m_text.left(1);
      setText(m_text);
    });
    setText(m_text);
    m_timer.start(300);
  }

 private:
  QString m_text;
  QTimer m_timer;
};

// Reads a number from the application's key under the current user; a null or empty section means
// that key itself. The default comes back when there is no application object or the key cannot be
// opened.
uint32_t ProfileDword(const char* section, const char* name, uint32_t def) {
  CTnAdminApp* app = CTnAdminApp::Instance();
  if (!app) return def;
  CXRRegistry key;
  key.Connect(RegHive::CurrentUser);
  uint32_t v = def;
  const std::string path =
      section && *section ? app->GetProfileKey() + "\\" + section : app->GetProfileKey();
  if (key.Open(path)) key.ReadDword(name, v, def);
  return v;
}

RegValue Binary(const QByteArray& bytes) {
  RegValue v;
  v.type = RegValueType::Binary;
  v.bytes.assign(bytes.begin(), bytes.end());
  return v;
}

// A missing value and an empty one both give an empty array, which callers use as "nothing saved".
QByteArray ReadBinary(const CRegistryHive& hive, const std::string& path, const char* name) {
  const RegValue* v = hive.FindValue(path, name, RegValueType::Binary);
  if (!v) return {};
  return QByteArray(reinterpret_cast<const char*>(v->bytes.data()),
                    static_cast<qsizetype>(v->bytes.size()));
}

// Leaves out untouched when the value is missing, so a caller can preset its default and use the
// result to tell whether it was there.
bool ReadDword(const CRegistryHive& hive, const std::string& path, const char* name,
               uint32_t& out) {
  const RegValue* v = hive.FindValue(path, name, RegValueType::Dword);
  if (v) out = v->dword;
  return v != nullptr;
}

std::string ReadText(const CRegistryHive& hive, const std::string& path, const char* name) {
  const RegValue* v = hive.FindValue(path, name, RegValueType::String);
  return v ? v->text : std::string();
}

bool IsWorkspaceFile(const QString& path) {
  return path.endsWith(QLatin1String(CAdminWorkspaceManager::kExtension), Qt::CaseInsensitive);
}

}  // namespace

CMainFrame::CMainFrame(CDocManager* docs, QWidget* parent) : CMainFrameBase(parent), m_docs(docs) {
  setObjectName(QStringLiteral("TnAdminMainWnd"));
  setWindowTitle(ResString(401));
  setAcceptDrops(true);
  MdiArea()->setViewMode(QMdiArea::TabbedView);
  MdiArea()->setTabPosition(QTabWidget::South);
  MdiArea()->setDocumentMode(true);
  // Created but not armed; RestartIdleTimer arms it once a limit in minutes is set.
  m_idleTimer = std::make_unique<CQtIdleTimer>(this);
  // The countdown goes through a function object so that it can be replaced; by default the dialog
  // runs modally.
  m_runCountdown = [](CIdleTimeDisconnectionDlg& dialog) { return dialog.exec(); };
  // Installed on the application, the filter sees the events of the other windows and dialogs too.
  // The idle detection and the F1 help of dialogs depend on this.
  qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame() {
  // The options hold a bare pointer to the workspace manager that dies with this frame. It is
  // cleared only while it is still this frame's, so that one set by somebody else stays.
  if (CMainViewOptions::Workspace() == m_workspaces.get()) CMainViewOptions::SetWorkspace(nullptr);
  qApp->removeEventFilter(this);
  if (m_watcher) m_watcher->Stop();
}

// Sets the frame up in a fixed order. The command handlers are registered before the workspace
// manager exists, which is why those that need it test m_workspaces when they run.
bool CMainFrame::OnCreate(const std::string& profileKey, bool registryMode) {
  RegisterMainFrameTables();
  BuildStatusBar();
  RegisterFrameCommands();
  LoadFrame(IDR_MAINFRAME, IDR_MAINFRAME);
  // Menus and buttons share each command's action: its icon shows in both.
  for (const ConsoleIcons::Entry& entry : ConsoleIcons::CommandTable())
    Router().Action(entry.id)->setIcon(ConsoleIcons::CommandIcon(entry.id));
  // Has to follow the icons above: FillBar takes an icon from CToolbarImages just for actions that
  // still have none.
  BuildToolBars();
  m_workspaces = std::make_unique<CAdminWorkspaceManager>(profileKey, registryMode, this);
  // The main views keep their display options and find settings with the workspace.
  CMainViewOptions::SetWorkspace(m_workspaces.get());
  // The manager asks this before it replaces the open documents; OnClose takes it away for the
  // length of its own save.
  if (m_docs) m_workspaces->SetSaveAllModified([this] { return m_docs->SaveAllModified(); });
  StartRegistryWatcher();
  return true;
}

bool CMainFrame::StartRegistryWatcher() {
  // A second call keeps the running watcher and reports success.
  if (m_watcher) return true;
  m_watcher = std::make_unique<RegistryWatchThread>();
  QPointer<CMainFrame> self(this);
  return m_watcher->Start([self] {
    // Only a post: the frame re-reads on its own thread.
    if (self) PostWindowMessage(self.data(), TN_DBG_MSG_GET_REGISTRY_LEVEL);
  });
}

void CMainFrame::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("ctl_%1").arg(kStatusBarId));
  const char* texts[] = {"CAP", "NUM", "SCRL"};
  for (int i = 0; i < 3; ++i) {
    auto* pane = new QLabel(QString::fromLatin1(texts[i]), bar);
    pane->setObjectName(QStringLiteral("ctl_%1").arg(kIndicators[i]));
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    // Qt does not tell the lock states: the panes stay grey.
    pane->setEnabled(false);
    bar->addPermanentWidget(pane);
    m_indicators[kIndicators[i]] = pane;
  }
  // A server's database loading: what arrives, then the tree being built.
  bar->insertPermanentWidget(0, new CLoadProgressPane(bar));
  bar->installEventFilter(this);
}

// Null for an id that is not one of the indicators.
QLabel* CMainFrame::IndicatorPane(unsigned id) const {
  auto it = m_indicators.find(id);
  return it == m_indicators.end() ? nullptr : it->second;
}

// Rebuilds a bar from command ids, where 0 stands for a separator. The actions come from the
// router and are shared with the menus, so prompt, tip, text and icon are filled in only where
// still empty. Their order matters: the tip falls back to the prompt, and the text falls back to
// the tip.
void CMainFrame::FillBar(QToolBar* bar, const std::vector<unsigned>& buttons) {
  bar->clear();
  for (unsigned id : buttons) {
    if (id == 0) {
      bar->addSeparator();
      continue;
    }
    if (id == ID_VIEW_FILTER_COMBO) {
      // The combo is made once, by the first bar that lists it, and later fills reuse it.
      if (!m_filterCombo) {
        m_filterCombo = new QComboBox(bar);
        m_filterCombo->setObjectName(QStringLiteral("ctl_%1").arg(ID_VIEW_FILTER_COMBO));
        m_filterCombo->setProperty("commandId", ID_VIEW_FILTER_COMBO);
        m_filterCombo->setMinimumWidth(100);
        m_filterCombo->setFixedWidth(200);
        // Integer division: the list shows at most 9 entries before it scrolls.
        m_filterCombo->setMaxVisibleItems(150 / 16);
        m_filterCombo->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        m_filterCombo->setEnabled(false);
        connect(m_filterCombo, &QComboBox::activated, this, [this] {
          // The combo travels to the view as a pointer in lParam. A wParam of 1 reports a choice;
          // UpdateFilterCombo sends the same message with 0 to ask for the state.
          if (CView* view = GetActiveView())
            view->WindowProc(WM_VIEW_FILTER, 1, reinterpret_cast<intptr_t>(m_filterCombo.data()));
        });
        // One action of the frame's carries the combo from bar to bar: a bar's own action
        // would hide the combo when the bar is refilled and delete it with itself.
        m_filterAction = new QWidgetAction(this);
        m_filterAction->setDefaultWidget(m_filterCombo);
      }
      bar->addAction(m_filterAction);
      // Puts the combo among the commands updated when idle, which is how UpdateFilterCombo gets
      // called.
      Router().AddIdleCommand(ID_VIEW_FILTER_COMBO);
      continue;
    }
    QAction* action = Router().Action(id);
    if (action->statusTip().isEmpty()) CMenuBuilder::ApplyPrompt(action, id);
    // A prompt without its tool tip half: the button says its prompt.
    if (action->toolTip().isEmpty()) action->setToolTip(action->statusTip());
    if (action->text().isEmpty()) action->setText(action->toolTip());
    if (action->icon().isNull()) action->setIcon(CToolbarImages::Icon(id));
    bar->addAction(action);
    Router().AddIdleCommand(id);
  }
}

void CMainFrame::BuildToolBars() {
  bool first = true;
  for (const ToolBarDef& def : MainToolBars()) {
    auto* bar = new QToolBar(ResString(def.titleId), this);
    // QMainWindow's saveState and restoreState find the bars by object name, so the name must be
    // unique and the same in the next session.
    bar->setObjectName(QString::number(def.barId));
    bar->setAllowedAreas(Qt::AllToolBarAreas);
    bar->setIconSize(QSize(16, 16));
    // A bar with dockNextTo 0 starts a new row, any other continues the current one. The first bar
    // needs no break before it.
    if (!first && def.dockNextTo == 0) addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, bar);
    first = false;
    // This list, not the bar's actions, is what BarButtons returns and SaveWindows writes.
    m_barButtons[def.barId] = def.buttons;
    FillBar(bar, def.buttons);
    bar->setVisible(def.visible);
    m_bars[def.barId] = bar;
  }
}

QToolBar* CMainFrame::ToolBar(unsigned barId) const {
  auto it = m_bars.find(barId);
  return it == m_bars.end() ? nullptr : it->second;
}

std::vector<unsigned> CMainFrame::BarButtons(unsigned barId) const {
  auto it = m_barButtons.find(barId);
  return it == m_barButtons.end() ? std::vector<unsigned>{} : it->second;
}

// An unknown bar is ignored, so m_barButtons keeps entries just for bars that exist. The list and
// the visible buttons change together.
void CMainFrame::SetBarButtons(unsigned barId, const std::vector<unsigned>& buttons) {
  QToolBar* bar = ToolBar(barId);
  if (!bar) return;
  m_barButtons[barId] = buttons;
  FillBar(bar, buttons);
}

// Connects command ids with their handlers. The update handlers supply the enabled and checked
// state from the frame's current state, so a handler that changes that state need not touch the
// menus itself.
void CMainFrame::RegisterFrameCommands() {
  OnCommand(33006, [this] { ShowCustomize(); });
  OnCommand(33012, [this] { ShowOptions(); });
  OnCommand(ID_VIEW_FULLSCREEN, [this] { OnViewFullScreen(); });
  OnUpdateCommand(ID_VIEW_FULLSCREEN, [this](CCmdUI& ui) {
    ui.Enable(true);
    ui.SetCheck(m_fullScreen ? 1 : 0);
  });
  // Command 33015 has a handler that does nothing and stays disabled.
  OnCommand(33015, [] {});
  OnUpdateCommand(33015, [](CCmdUI& ui) { ui.Enable(false); });
  OnCommand(59393, [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
  OnUpdateCommand(59393, [this](CCmdUI& ui) {
    ui.Enable(true);
    ui.SetCheck(statusBar()->isVisible() ? 1 : 0);
  });
  OnCommand(33008, [this] { SetWorkbookMode(!WorkbookMode()); });
  OnUpdateCommand(33008, [this](CCmdUI& ui) {
    ui.Enable(true);
    ui.SetCheck(WorkbookMode() ? 1 : 0);
  });
  OnCommand(33009, [this] { SetShowIcons(!m_showIcons); });
  OnUpdateCommand(33009, [this](CCmdUI& ui) {
    ui.Enable(true);
    ui.SetCheck(m_showIcons ? 1 : 0);
  });
  OnCommand(57650, [this] { MdiArea()->cascadeSubWindows(); });
  OnCommand(57651, [this] { MdiArea()->tileSubWindows(); });
  OnCommand(57665, [this] { close(); });
  OnUpdateCommand(ID_VIEW_FILTER_COMBO, [this](CCmdUI& ui) { UpdateFilterCombo(ui); });
  // Workspaces.
  OnCommand(43009, [this] {
    // The handler can be bound before OnCreate has made the manager.
    if (!m_workspaces) return;
    std::string name = m_workspaces->CurrentWorkspace();
    // A workspace without a name: "My Workspace" in the registry, a file asked for.
    if (name.empty())
      name = m_workspaces->IsRegistryMode() ? "My Workspace" : ChooseWorkspace(true);
    // An empty name means that the user cancelled the choice, and nothing is saved.
    if (!name.empty()) m_workspaces->SaveWorkspace(name);
  });
  OnCommand(43008, [this] {
    const std::string name = ChooseWorkspace(false);
    if (!name.empty() && m_workspaces) m_workspaces->OpenWorkspace(name);
  });
  OnCommand(43013, [this] {
    const std::string name = ChooseWorkspace(true);
    if (!name.empty() && m_workspaces) m_workspaces->SaveWorkspace(name);
  });
  // The recent workspaces, one menu item each (the first stands for the empty list).
  Router().SetCommandList(ID_FIRST_RECENT_WORKSPACE, kRecentWorkspaceCount);
  // Both ends belong to the range, hence the 1 added.
  Router().SetCommandList(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4 - ID_FILE_MRU_FILE1 + 1);
  OnUpdateCommandRange(ID_FIRST_RECENT_WORKSPACE,
                       ID_FIRST_RECENT_WORKSPACE + kRecentWorkspaceCount - 1,
                       [this](CCmdUI& ui) { UpdateRecentWorkspace(ui); });
  OnCommand(43012, [this] {
    if (m_workspaces) m_workspaces->CloseWorkspace();
  });
  OnCommandRange(ID_FIRST_RECENT_WORKSPACE, ID_FIRST_RECENT_WORKSPACE + kRecentWorkspaceCount - 1,
                 [this](unsigned id) {
                   if (!m_workspaces) return;
                   // The list is read again at the click. An item whose place in it no longer
                   // exists does nothing.
                   const auto recent = m_workspaces->RecentWorkspaces();
                   const size_t index = id - ID_FIRST_RECENT_WORKSPACE;
                   if (index < recent.size()) m_workspaces->OpenWorkspace(recent[index]);
                 });
}

// Gives a recent-workspace item its text and state from its position in the list. Positions past
// the end are disabled and keep their text, except the first, which then shows the placeholder for
// the empty list.
void CMainFrame::UpdateRecentWorkspace(CCmdUI& ui) {
  const auto recent = m_workspaces ? m_workspaces->RecentWorkspaces() : std::vector<std::string>{};
  const size_t index = ui.m_nID - ID_FIRST_RECENT_WORKSPACE;
  ui.Enable(index < recent.size());
  if (index >= recent.size()) {
    if (index == 0) ui.SetText("Recent Workspace");
    return;
  }
  // A file by its name, as the recent files show it; '&' is shown, not a mnemonic.
  const std::string& entry = recent[index];
  // The number is the mnemonic: the first entry "/work/R&D.tnw" becomes "&1 R&&D.tnw". A registry
  // name without a slash is shown whole, because find_last_of then returns npos and adding 1 wraps
  // to 0.
  std::string text = "&" + std::to_string(index + 1) + " ";
  for (char c : entry.substr(entry.find_last_of('/') + 1))
    text += c == '&' ? "&&" : std::string(1, c);
  ui.SetText(text);
}

// Lets the active view decide: it gets the combo with wParam 0, and a nonzero answer enables it.
// Without an active view the combo is disabled.
void CMainFrame::UpdateFilterCombo(CCmdUI& ui) {
  CView* view = GetActiveView();
  bool enable = false;
  if (view && m_filterCombo)
    enable =
        view->WindowProc(WM_VIEW_FILTER, 0, reinterpret_cast<intptr_t>(m_filterCombo.data())) != 0;
  if (m_filterCombo) m_filterCombo->setEnabled(enable);
  ui.Enable(enable);
}

// Idle disconnection -------------------------------------------------------------------

void CMainFrame::SetIdleTimer(std::unique_ptr<IIdleTimer> timer) {
  // The old timer is stopped before it is replaced. The new one starts unarmed, whatever the old
  // one was doing, until RestartIdleTimer runs.
  if (m_idleTimer && m_idleArmed) m_idleTimer->Kill();
  m_idleArmed = false;
  m_idleTimer = std::move(timer);
}

void CMainFrame::StopIdleTimer() {
  if (m_idleArmed && m_idleTimer) m_idleTimer->Kill();
  m_idleArmed = false;
}

// Starts the idle period again from zero with the limit as it is now. The limit is noted before
// the early return, because OnIdleFilter compares against it to notice a changed setting.
void CMainFrame::RestartIdleTimer() {
  CTnAdminApp* app = CTnAdminApp::Instance();
  const int minutes = app ? app->GetIdleDisconnectMinutes() : 0;
  m_idleMinutesSeen = minutes;
  StopIdleTimer();
  if (minutes <= 0 || !m_idleTimer) return;
  // Minutes to milliseconds: 5 become 300000. The product fits an int up to 35791 minutes.
  if (m_idleTimer->Set(minutes * 60000)) {
    m_idleArmed = true;
  } else {
    ShellTraceMain(1, "Failed to set idle disconnection timer %d\n", kIdleTimerId);
  }
}

// Called for user input, and with false for a check without input. Input restarts the period;
// without it the timer is restarted only when the limit has changed. A limit of 0 switches the
// timer off.
void CMainFrame::OnIdleFilter(bool isInput) {
  CTnAdminApp* app = CTnAdminApp::Instance();
  const int minutes = app ? app->GetIdleDisconnectMinutes() : 0;
  if (minutes == 0) {
    StopIdleTimer();
    m_idleMinutesSeen = 0;
    return;
  }
  if (isInput || minutes != m_idleMinutesSeen) RestartIdleTimer();
}

// Collects the documents the idle check applies to, template by template. Without an
// isConsoleDocument callback, every open document counts.
std::vector<CDocument*> CMainFrame::ConsoleDocuments() const {
  std::vector<CDocument*> out;
  if (!m_docs) return out;
  for (CDocTemplate* tpl : m_docs->GetTemplates()) {
    for (CDocument* doc : tpl->GetDocuments()) {
      // Within a template the walk ends at the first document of another kind.
      if (m_idleDocs.isConsoleDocument && !m_idleDocs.isConsoleDocument(*doc)) break;
      out.push_back(doc);
    }
  }
  return out;
}

void CMainFrame::OnTimer(unsigned id) {
  if (id != kIdleTimerId) return;
  // The countdown runs its own event loop, in which this timer can fire again; m_inPrompt keeps a
  // second prompt from opening on top of the first.
  if (!m_inPrompt && m_idleDocs.hasIdleDisconnectableServer) {
    for (CDocument* doc : ConsoleDocuments()) {
      if (m_idleDocs.hasIdleDisconnectableServer(*doc)) {
        // One document with a server to disconnect is reason enough to ask. The prompt covers all
        // console documents, so the search ends here.
        PromptIdleDisconnect();
        break;
      }
    }
  }
  // Starts the next period after the prompt has closed, so the time spent in it does not count.
  RestartIdleTimer();
}

// Shows the countdown and, when it ends accepted, has the idle servers of each console document
// disconnected. Any other result leaves the servers connected.
void CMainFrame::PromptIdleDisconnect() {
  CTnAdminApp* app = CTnAdminApp::Instance();
  m_inPrompt = true;
  int result;
  {
    // The inner block destroys the dialog before any server is disconnected.
    CIdleTimeDisconnectionDlg dialog(app ? app->GetIdleDisconnectMinutes() : 0, true, this);
    result = m_runCountdown(dialog);
  }
  m_inPrompt = false;
  if (result != QDialog::Accepted || !m_idleDocs.disconnectIdleServers) return;
  // The documents are collected again, since some may have been opened or closed while the dialog
  // ran.
  for (CDocument* doc : ConsoleDocuments()) m_idleDocs.disconnectIdleServers(*doc);
}

// Sees the application's events before their receivers do. Mouse and keyboard input counts as
// activity, F1 may open a dialog's help, and Ctrl with a left click on the status bar toggles the
// marquee. Returning true consumes the event; the rest goes on to the base class.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick: {
      // The console's own message boxes run their own loop: input there is no activity.
      auto* widget = qobject_cast<QWidget*>(watched);
      const bool inOwnBox = widget && qobject_cast<CAppMessageBox*>(widget->window());
      // Qt delivers input to a QWindow first and then to the widget. Counting just the widget's
      // share leaves out the first delivery.
      if (!inOwnBox && widget) OnIdleFilter(true);
      if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && widget) {
          // F1 in a dialog asks help for the dialog's help id.
          QWidget* top = widget->window();
          const QVariant help = top ? top->property("helpId") : QVariant();
          // The main window is excluded, and a dialog without a help id lets F1 go on as an
          // ordinary key.
          if (top != this && help.isValid() && help.toUInt() != 0) {
            if (CTnAdminApp* app = CTnAdminApp::Instance())
              app->WinHelp(help.toUInt() + CHelpService::kContextBase, CHelpService::HELP_CONTEXT);
            return true;
          }
        }
      }
      if (event->type() == QEvent::MouseButtonPress && watched == statusBar()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier)) {
          ToggleMarquee();
          return true;
        }
      }
      break;
    }
    default:
      break;
  }
  return CMainFrameBase::eventFilter(watched, event);
}

// Swaps the indicator panes for the scrolling text and back.
void CMainFrame::ToggleMarquee() {
  QStatusBar* bar = statusBar();
  if (m_marquee) {
    // Deleting the label ends its timer as well, since the timer is its member.
    delete m_marquee;
    m_marquee = nullptr;
    for (const auto& [id, pane] : m_indicators) pane->show();
    return;
  }
  for (const auto& [id, pane] : m_indicators) pane->hide();
  m_marquee = new CMarquee(bar);
  // The text is laid over the bar outside its layout, at the size the bar has at this moment.
  m_marquee->setGeometry(bar->rect());
  m_marquee->show();
}

// Messages -------------------------------------------------------------------------------

intptr_t CMainFrame::WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case TN_DBG_MSG_GET_REGISTRY_LEVEL:
      // The watcher's callback only posts this message, so the trace levels are re-read here, on
      // the frame's thread.
      ShellReloadTraceLevels();
      ++m_traceReloads;
      return 0;
    case WM_FULLSCREEN_ENTERED:
      // Without a saved full-screen layout, just the full-screen bar stays visible. After the
      // first time, the layout the user left behind comes back.
      if (m_fullScreenBars.isEmpty()) {
        for (auto& [id, bar] : m_bars) bar->setVisible(id == ID_FULLSCREEN_BAR);
      } else {
        restoreState(m_fullScreenBars);
      }
      return 1;
    case WM_FULLSCREEN_LEFT:
      // Has to be taken while the full-screen bars are still in place, which is why
      // LeaveFullScreen sends this message first.
      m_fullScreenBars = saveState();
      return 1;
    case WM_FULLSCREEN_LAYOUT:
      // 1 applies the full-screen layout; any other value brings back the normal bars and then the
      // window's geometry. Layouts that were not saved are skipped.
      if (wParam == 1) {
        if (!m_fullScreenBars.isEmpty()) restoreState(m_fullScreenBars);
      } else {
        if (!m_normalBars.isEmpty()) restoreState(m_normalBars);
        if (!m_normalPlacement.isEmpty()) restoreGeometry(m_normalPlacement);
      }
      return 1;
    default:
      return CMainFrameBase::WindowProc(message, wParam, lParam);
  }
}

// Full screen ------------------------------------------------------------------------------

void CMainFrame::OnViewFullScreen() {
  if (m_fullScreen)
    LeaveFullScreen();
  else
    EnterFullScreen();
}

void CMainFrame::EnterFullScreen() {
  // Both are saved before showFullScreen: afterwards they would describe the full-screen window,
  // and there would be nothing to return to.
  m_normalPlacement = saveGeometry();
  m_normalBars = saveState();
  m_fullScreen = true;
  showFullScreen();
  WindowProc(WM_FULLSCREEN_ENTERED, 0, 0);
}

void CMainFrame::LeaveFullScreen() {
  // The reverse of EnterFullScreen: keep the full-screen bars, leave the state, then restore the
  // normal layout. The geometry can be applied only after showNormal has ended the full-screen
  // state.
  WindowProc(WM_FULLSCREEN_LEFT, 0, 0);
  m_fullScreen = false;
  showNormal();
  WindowProc(WM_FULLSCREEN_LAYOUT, 0, 0);
}

// "Bar Layout" holds the bars of the mode that is not current: the normal ones while in full
// screen, the full-screen ones otherwise. The bars on screen are written by SaveWindows as "Bar
// State".
void CMainFrame::SaveScreenMode(CRegistryHive& hive, const std::string& section) {
  CRegistryHive::Key* key = hive.Create(section);
  CRegistryHive::SetDword(*key, "Full Screen Mode", m_fullScreen ? 1 : 0);
  if (m_fullScreen) {
    CRegistryHive::SetValue(*key, "Normal Mode Window Position", Binary(m_normalPlacement));
    CRegistryHive::SetValue(*key, "Bar Layout", Binary(m_normalBars));
  } else {
    CRegistryHive::SetValue(*key, "Bar Layout", Binary(m_fullScreenBars));
  }
}

void CMainFrame::LoadScreenMode(const CRegistryHive& hive, const std::string& section) {
  uint32_t mode = 0;
  // Without a saved mode nothing changes, neither the layouts nor the current state.
  if (!ReadDword(hive, section, "Full Screen Mode", mode)) return;
  if (mode == 0) {
    m_fullScreenBars = ReadBinary(hive, section, "Bar Layout");
    // The layout just loaded is overwritten here when the frame is in full screen, as leaving it
    // saves the bars then on screen.
    if (m_fullScreen) LeaveFullScreen();
    return;
  }
  m_normalBars = ReadBinary(hive, section, "Bar Layout");
  const QByteArray placement = ReadBinary(hive, section, "Normal Mode Window Position");
  // The placement known so far stays when none was saved.
  if (!placement.isEmpty()) m_normalPlacement = placement;
  // Takes the bars as they stand for the full-screen layout, so the WM_FULLSCREEN_ENTERED below
  // restores them instead of hiding all but one.
  m_fullScreenBars = saveState();
  if (!m_fullScreen) {
    m_fullScreen = true;
    showFullScreen();
    WindowProc(WM_FULLSCREEN_ENTERED, 0, 0);
  }
}

// Workbook ----------------------------------------------------------------------------

bool CMainFrame::WorkbookMode() const { return MdiArea()->viewMode() == QMdiArea::TabbedView; }

// Switches between tabs and free windows. QMdiArea makes a new tab bar for the tabbed view, so the
// tab position and the icon size have to be applied again.
void CMainFrame::SetWorkbookMode(bool on) {
  MdiArea()->setViewMode(on ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
  if (on) MdiArea()->setTabPosition(QTabWidget::South);
  SetShowIcons(m_showIcons);
}

void CMainFrame::SetShowIcons(bool on) {
  // Remembered even when there is no tab bar, as in the free-window view; SetWorkbookMode applies
  // it later.
  m_showIcons = on;
  if (QTabBar* tabs = MdiArea()->findChild<QTabBar*>())
    tabs->setIconSize(on ? QSize(16, 16) : QSize(0, 0));
}

// Workspace: windows -------------------------------------------------------------------

void CMainFrame::SaveWindows(CRegistryHive& hive, const std::string& root) {
  // Writes the frame, the buttons of each bar and one key per child window below root.
  // RestoreWindows reads the same names, so the two have to change together.
  CRegistryHive::Key* main = hive.Create(root + "\\MainFrame");
  // In full screen the current geometry is that of the screen, so the remembered normal placement
  // is saved instead.
  CRegistryHive::SetValue(*main, "Placement",
                          Binary(m_fullScreen ? m_normalPlacement : saveGeometry()));
  CRegistryHive::SetValue(*main, "Bar State", Binary(saveState()));
  CRegistryHive::Key* buttons = hive.Create(root + "\\MainFrame\\Buttons");
  for (const auto& [id, list] : m_barButtons) {
    std::string text;
    // Joins the ids with commas, separators included: 33006, 0 and 33012 become "33006,0,33012".
    for (unsigned b : list) text += (text.empty() ? "" : ",") + std::to_string(b);
    CRegistryHive::SetText(*buttons, std::to_string(id).c_str(), text);
  }
  CRegistryHive::Key* windows = hive.Create(root + "\\Windows");
  // Creation order, so that restoring opens the windows in the same sequence.
  const QList<QMdiSubWindow*> list = MdiArea()->subWindowList(QMdiArea::CreationOrder);
  uint32_t count = 0;
  for (QMdiSubWindow* sub : list) {
    auto* frame = qobject_cast<CBaseChildFrame*>(sub);
    // Windows without a template could not be created again. The count advances only for windows
    // that are written, so the keys run on without a gap, and RestoreWindows relies on that.
    if (!frame || !frame->GetDocTemplate()) continue;
    CRegistryHive::Key* w = hive.Create(root + "\\Windows\\Window" + std::to_string(count));
    CRegistryHive::SetDword(*w, "Template", frame->GetDocTemplate()->GetResourceId());
    CRegistryHive::SetText(*w, "Document",
                           frame->GetDocument() ? frame->GetDocument()->GetPathName() : "");
    const QRect g = frame->geometry();
    CRegistryHive::SetText(*w, "Geometry",
                           QStringLiteral("%1,%2,%3,%4")
                               .arg(g.x())
                               .arg(g.y())
                               .arg(g.width())
                               .arg(g.height())
                               .toStdString());
    CRegistryHive::SetDword(*w, "Maximized", frame->isMaximized() ? 1 : 0);
    CRegistryHive::SetDword(*w, "Active", MdiArea()->currentSubWindow() == sub ? 1 : 0);
    // Tells apart the windows of one kind that belong to different servers.
    const QVariant server = frame->property("serverAddress");
    if (server.isValid() && !server.toString().isEmpty())
      CRegistryHive::SetText(*w, "Server Address", server.toString().toStdString());
    ++count;
  }
  CRegistryHive::SetDword(*windows, "Count", count);
}

// Rebuilds bars and child windows from what SaveWindows wrote, skipping entries it cannot use.
// pendingServerAddress belongs to the caller: it holds the address of the window in hand while its
// document and frame are made, and keeps the last one read afterwards.
void CMainFrame::RestoreWindows(const CRegistryHive& hive, const std::string& root,
                                std::string& pendingServerAddress) {
  const QByteArray placement = ReadBinary(hive, root + "\\MainFrame", "Placement");
  if (!placement.isEmpty() && !m_fullScreen) restoreGeometry(placement);
  if (const CRegistryHive::Key* buttons = hive.Find(root + "\\MainFrame\\Buttons")) {
    for (const auto& [name, value] : buttons->values) {
      // Limits what stored data can cause: values over 4096 characters are skipped, and a bar gets
      // at most 128 buttons. A part that is no number reads as 0 and becomes a separator.
      if (value.type != RegValueType::String || value.text.size() > 4096) continue;
      const unsigned barId = QString::fromStdString(name).toUInt();
      if (!ToolBar(barId)) continue;
      std::vector<unsigned> list;
      for (const QString& part : QString::fromStdString(value.text).split(',', Qt::SkipEmptyParts))
        if (list.size() < 128) list.push_back(part.toUInt());
      SetBarButtons(barId, list);
    }
  }
  // Comes after the buttons, so that the bars have their contents when their positions are
  // restored.
  const QByteArray bars = ReadBinary(hive, root + "\\MainFrame", "Bar State");
  if (!bars.isEmpty()) restoreState(bars);
  if (!m_docs) return;
  QMdiSubWindow* active = nullptr;
  for (size_t i = 0; i < CAdminWorkspaceManager::kMaxWindows; ++i) {
    const std::string path = root + "\\Windows\\Window" + std::to_string(i);
    // The first missing number ends the list.
    if (!hive.Find(path)) break;
    pendingServerAddress = ReadText(hive, path, "Server Address");
    uint32_t templateId = 0;
    if (!ReadDword(hive, path, "Template", templateId)) continue;
    CDocTemplate* tpl = m_docs->FindTemplate(templateId);
    if (!tpl) continue;  // unknown kinds of window are skipped
    const std::string document = ReadText(hive, path, "Document");
    CDocument* doc = nullptr;
    if (!document.empty()) {
      doc = m_docs->OpenDocumentFile(document);
    } else {
      // A window without a path takes the first untitled document of any template, and a new one
      // is made only when there is none. Several such windows thus share one document.
      for (CDocTemplate* t : m_docs->GetTemplates())
        for (CDocument* d : t->GetDocuments())
          if (!doc && d->GetPathName().empty()) doc = d;
      if (!doc) doc = tpl->OpenDocumentFile("");
    }
    if (!doc) continue;
    // A per-server window is that of its server: windows of one kind on two servers are two.
    auto shows = [&](const CBaseChildFrame* f) {
      return f && f->GetDocument() == doc && f->GetDocTemplate() == tpl &&
             (pendingServerAddress.empty() ||
              f->property("serverAddress").toString().toStdString() == pendingServerAddress);
    };
    CBaseChildFrame* frame = nullptr;
    // Taken before CreateNewFrame, whose result is used only as a sign of success: the new frame
    // is then the matching one that is not in this list.
    const QList<QMdiSubWindow*> before = MdiArea()->subWindowList();
    // A matching frame that is already open is used again, so a restored window is not doubled. If
    // several match, the last in the list is taken.
    for (QMdiSubWindow* sub : before)
      if (auto* f = qobject_cast<CBaseChildFrame*>(sub); shows(f)) frame = f;
    if (!frame && tpl->CreateNewFrame(*doc)) {
      for (QMdiSubWindow* sub : MdiArea()->subWindowList()) {
        auto* f = qobject_cast<CBaseChildFrame*>(sub);
        if (f && !before.contains(sub) && f->GetDocument() == doc && f->GetDocTemplate() == tpl)
          frame = f;
      }
    }
    if (!frame) continue;
    // A new frame needs the address for the next save and for the comparison with windows still to
    // come in this loop.
    if (!pendingServerAddress.empty())
      frame->setProperty("serverAddress", QString::fromStdString(pendingServerAddress));
    const QStringList g = QString::fromStdString(ReadText(hive, path, "Geometry")).split(',');
    // Used only with exactly four parts. Out-of-range numbers are pulled to the limits:
    // "-40000,10,800,600" puts the window at x = -32768, and text that is no number counts as 0.
    if (g.size() == 4) {
      const int w = std::clamp(g[2].toInt(), 0, 32767), h = std::clamp(g[3].toInt(), 0, 32767);
      frame->setGeometry(std::clamp(g[0].toInt(), -32768, 32767),
                         std::clamp(g[1].toInt(), -32768, 32767), w, h);
    }
    uint32_t flag = 0;
    if (ReadDword(hive, path, "Maximized", flag) && flag) frame->showMaximized();
    // Only noted here, as windows created later in the loop may take the activation; it is applied
    // once they all exist.
    if (ReadDword(hive, path, "Active", flag) && flag) active = frame;
  }
  if (active) MdiArea()->setActiveSubWindow(active);
}

void CMainFrame::AfterPlacementRestored() {
  // A placement saved while minimized would otherwise bring the console up as an icon.
  if (isMinimized()) showNormal();
  if (CTnAdminApp* app = CTnAdminApp::Instance()) app->ShowTipOfDay(true);
}

void CMainFrame::SendToDescendants(unsigned message) {
  const QList<QWidget*> all = findChildren<QWidget*>();
  for (QWidget* w : all) SendWindowMessage(w, message);
}

// Closing --------------------------------------------------------------------------------

bool CMainFrame::OnClose() {
  // 1. May every document close?
  if (m_docs && !m_docs->SaveAllModified()) return false;
  // 2. The workspace.
  CTnAdminApp* app = CTnAdminApp::Instance();
  // Notes that the flag was set here. One that was already set belongs to somebody else and is not
  // cleared below.
  bool setFlag = false;
  // Without a stored setting the workspace is saved.
  if (m_workspaces && ProfileDword("Workspaces", "SaveOnExit", 1) != 0) {
    std::string name = m_workspaces->CurrentWorkspace();
    if (name.empty()) {
      if (m_workspaces->IsRegistryMode()) {
        name = "My Workspace";
      } else {
        // Without a current folder the home folder: the user can always close.
        QString folder = QDir::currentPath();
        if (folder.isEmpty() || !QFileInfo(folder).isWritable()) folder = QDir::homePath();
        name = (folder + QStringLiteral("/My Workspace") +
                QLatin1String(CAdminWorkspaceManager::kExtension))
                   .toStdString();
      }
    }
    // Every document answered in step 1 (a "No" leaves it modified): the workspace save
    // must not ask the same question again.
    m_workspaces->SetSaveAllModified({});
    const bool saved = m_workspaces->SaveWorkspace(name);
    // Put back before the result is looked at, so that a failed save leaves the frame working as
    // before.
    if (m_docs) m_workspaces->SetSaveAllModified([this] { return m_docs->SaveAllModified(); });
    // A failed save calls off the close while the documents are still open and the idle timer
    // still runs.
    if (!saved) return false;
    if (app && !app->IsClosingAfterWorkspaceSave()) {
      app->SetClosingAfterWorkspaceSave(true);
      setFlag = true;
    }
  }
  // 3. The idle timer.
  StopIdleTimer();
  // 4. Documents and windows.
  if (m_docs) m_docs->CloseAllDocuments();
  // 5.
  if (setFlag) app->SetClosingAfterWorkspaceSave(false);
  return true;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // Once the sequence has succeeded, a further close event is accepted without asking or saving a
  // second time.
  if (m_closing) {
    event->accept();
    return;
  }
  // An ignored event keeps the window open, for instance when the user cancels the saving of a
  // document.
  if (!OnClose()) {
    event->ignore();
    return;
  }
  m_closing = true;
  if (m_watcher) m_watcher->Stop();
  event->accept();
}

// Dropped files ----------------------------------------------------------------------------

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  // Anything with URLs is let in here; dropEvent keeps just those that are local files.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  event->acceptProposedAction();
  OnDropFiles(paths);
}

// Opens dropped files in order: workspace files through the workspace manager, the others as
// documents. Either kind is skipped when its manager is absent.
void CMainFrame::OnDropFiles(const QStringList& paths) {
  activateWindow();
  for (const QString& path : paths) {
    if (IsWorkspaceFile(path)) {
      if (ProfileDword("Workspaces", "RegistryMode", 1) != 0)
        if (CTnAdminApp* app = CTnAdminApp::Instance()) app->SetWorkspaceRegistryMode(false);
      if (m_workspaces) {
        // The mode has to change before the opening, because in registry mode the manager would
        // not take the path as a file.
        m_workspaces->SetRegistryMode(false);
        m_workspaces->OpenWorkspace(path.toStdString());
      }
    } else if (m_docs) {
      m_docs->OpenDocumentFile(path.toStdString());
    }
  }
}

// Options and customise ---------------------------------------------------------------

void CMainFrame::ShowOptions() {
  // The pages supplied through m_optionsPages stand between the main view page and the workspace
  // page.
  CQtPropertySheet sheet(ResString(1010), this);
  sheet.AddPage(new CMainViewOptionsTab);
  if (m_optionsPages) m_optionsPages(sheet);
  sheet.AddPage(new CWorkspaceOptionsTab);
  sheet.exec();
}

// Asks which workspace to open or save and returns a file path in file mode or a name in registry
// mode. An empty result means cancelled, and the command handlers then do nothing. A chooser set
// in m_chooseWorkspace replaces both dialogs.
std::string CMainFrame::ChooseWorkspace(bool saveAs) {
  if (m_chooseWorkspace) return m_chooseWorkspace(saveAs);
  if (!m_workspaces) return {};
  const unsigned helpId = saveAs ? CAdminWorkspaceManager::kSaveAsDialogHelpId
                                 : CAdminWorkspaceManager::kOpenDialogHelpId;
  if (!m_workspaces->IsRegistryMode()) {
    QFileDialog dialog(
        this, saveAs ? QStringLiteral("Save Workspace As") : QStringLiteral("Open Workspace"));
    // The eventFilter reads this property when F1 is pressed in the dialog.
    dialog.setProperty("helpId", helpId);
    dialog.setNameFilter(ResString(1068) + QStringLiteral(" (*.tnw *.TNW)"));
    dialog.setAcceptMode(saveAs ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saveAs ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("tnw"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
  }
  QInputDialog dialog(this);
  dialog.setProperty("helpId", helpId);
  dialog.setWindowTitle(saveAs ? QStringLiteral("Save Workspace As")
                               : QStringLiteral("Open Workspace"));
  dialog.setLabelText(QStringLiteral("&Workspace:"));
  QStringList names;
  for (const std::string& n : m_workspaces->RegistryWorkspaces())
    names << QString::fromStdString(n);
  dialog.setComboBoxItems(names);
  // A new name can be typed only when saving; opening is limited to the workspaces that exist.
  dialog.setComboBoxEditable(saveAs);
  if (dialog.exec() != QDialog::Accepted) return {};
  // A name of blanks alone is trimmed to nothing and so counts as cancelled.
  return dialog.textValue().trimmed().toStdString();
}

void CMainFrame::ShowCustomize() {
  CustomizeDialog dialog(*this);
  dialog.exec();
}
