/*
 * Starts and ends the console application and holds what lives as long as it does. init runs a
 * fixed sequence: instance check, document manager, sockets, templates, main frame, command line,
 * then a workspace or a document, and finally the tip and the login. Many collaborators are
 * reached through static slots of CAdminDoc, which are filled here during start-up and emptied by
 * ExitInstance and the destructor. Settings are read from and written to the current user's
 * registry under GetProfileKey. Commands posted while init runs are held back until it ends.
 */
#include "CTnAdminApp.h"

#include "CGuiTestServer.h"

#include "AppMessageBox.h"
#include "CAdminDoc.h"
#include "CConsoleSheetServices.h"
#include "CQtContextMenu.h"
#include "CQtFilterCombo.h"
#include "CBaseChildFrame.h"
#include "CDialogBuilder.h"
#include "CDocManager.h"
#include "CDocument.h"
#include "CKernelLoginDlg.h"
#include "CMainChildFrame.h"
#include "CMainFrame.h"
#include "CMainView.h"
#include "CModalHoldBack.h"
#include "CToolbarImages.h"
#include "CViewWidget.h"
#include "ConsoleBuildNumber.h"
#include "ConsoleDocTemplates.h"
#include "ConsoleIcons.h"
#include "DialogTemplate.h"
#include "InstanceActivation.h"
#include "RegistryHive.h"
#include "MainFrameTables.h"
#include "ModalDialogTracker.h"
#include "QtDocumentDialogs.h"
#include "CConsoleViewHost.h"
#include "CGatekeeperChildFrame.h"
#include "CIEFrame.h"
#include "TableViewMenus.h"
#include "WindowMessageEvent.h"
#include "TnTipOfDay.h"
#include "net/CXRSockMgr.h"
#include "ShellTrace.h"
#include "util/AdminUtilities.h"
#include "util/CXRRegistry.h"
#include "util/StringTable.h"
#include "util/XRInstanceManager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QComboBox>
#include <QMdiArea>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QUrl>

#include <cstdlib>

namespace {

// Set by the constructor and cleared by the destructor, so Instance returns null outside the
// application object's lifetime.
CTnAdminApp* g_app = nullptr;

// File names are appended directly to the folder, so it has to end in a slash. "/opt/console"
// becomes "/opt/console/", and a folder that already ends in one is unchanged.
std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

CTnAdminApp::CTnAdminApp(std::string programFolder)
    : m_programFolder(WithSlash(std::move(programFolder))), m_help(m_programFolder) {
  g_app = this;
}

// Takes things down in reverse dependency order. The test server works on the main frame and goes
// first, and the frame is deleted while the document manager it points to still exists. The closer
// callback captures this object, so it's removed before the frame goes.
CTnAdminApp::~CTnAdminApp() {
  m_guiTest.reset();
  CAdminDoc::SetApplicationCloser({});
  delete m_mainFrame;
  m_mainFrame = nullptr;
  if (m_docManager) m_docManager->CloseAllDocuments();
  m_docManager.reset();
  // The socket manager goes last.
  if (CAdminDoc::GetSocketManager() == m_sockets.get()) CAdminDoc::SetSocketManager(nullptr);
  // The slot may hold either the application's own prompt or the one passed in through the
  // services; a prompt set by somebody else is left.
  if (CAdminDoc::GetLoginPrompt() == m_loginPrompt.get() ||
      CAdminDoc::GetLoginPrompt() == m_services.loginPrompt)
    CAdminDoc::SetLoginPrompt(nullptr);
  m_sockets.reset();
  if (g_app == this) g_app = nullptr;
}

CTnAdminApp* CTnAdminApp::Instance() { return g_app; }

std::string CTnAdminApp::GetAppTitle() const { return LoadResString(kAppTitleId); }

// The name is part of the registry key, so a changed title string or version text moves all
// profile settings to another key.
std::string CTnAdminApp::GetProfileName() const {
  return GetAppTitle() + " " + FormatVersionText(3, 0, false);
}

std::string CTnAdminApp::GetProfileKey() const {
  return std::string("Software\\") + kRegistryKey + "\\" + GetProfileName();
}

std::string CTnAdminApp::GetMessageBoxesKey() const { return GetProfileKey() + "\\Message Boxes"; }

int CTnAdminApp::DoMessageBox(const std::string& text, unsigned style, unsigned helpPrompt) {
  return AppMessageBoxCore(text, style, helpPrompt, nullptr, RegHive::CurrentUser, 0);
}

void CTnAdminApp::WinHelp(uint32_t data, unsigned command) { m_help.WinHelp(data, command); }

bool CTnAdminApp::CheckHelpAvailable() {
  if (m_help.IsAvailable()) return true;
  constexpr unsigned kHelpMissing = 2065;
  ShowAppMessage(kHelpMissing, MB_OK | MB_ICONEXCLAMATION, MessageBoxValue{"Help Condrol"});
  return false;
}

// Shows the next tip and stores where the user stopped. At start-up the index and the show flag
// are read from the profile, and the flag can suppress the dialog. When called from the menu the
// values already in memory are used and the dialog is shown regardless of the flag.
void CTnAdminApp::ShowTipOfDay(bool atStartUp) {
  CXRRegistry profile;
  profile.Connect(RegHive::CurrentUser);
  const bool open = profile.Open(GetProfileKey());
  if (atStartUp) {
    uint32_t index = 0;
    uint32_t show = 1;
    if (open) {
      profile.ReadDword("CurrentTipOfDay", index, 0);
      profile.ReadDword("ShowAtStartupTipOfDay", show, 1);
    }
    // Stored even when no tip is shown. It also moves m_tipIndex away from -1, the value by which
    // init recognises that the start-up tip hasn't been handled yet.
    m_tipIndex = static_cast<int>(index);
    m_showTipsAtStartUp = show != 0 ? 1 : 0;
    if (m_showTipsAtStartUp == 0) return;
  }
  const std::string path = m_programFolder + TnTipOfDay::kFileName;
  // Without a tip file (or without tips in it) there is nothing to show.
  std::vector<std::string> tips;
  if (!TnTipOfDay::LoadTips(path, tips) || tips.empty()) return;
  // Steps on before showing: with 4 stored, the dialog opens at 5. The index saved afterwards is
  // the one the user last looked at, so the next run continues from there.
  ++m_tipIndex;
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(QFontInfo(QApplication::font()).pixelSize());
  font.setWeight(QFont::Normal);
  TnTipOfDay dialog(tips, m_tipIndex, m_showTipsAtStartUp != 0, font);
  ++m_tipsShown;
  dialog.Run();
  m_tipIndex = dialog.GetCurrentIndex();
  m_showTipsAtStartUp = dialog.GetShowAtStartUp() ? 1 : 0;
  // Create is used for writing because on a first run the key may not exist, in which case the
  // Open above fails and the defaults apply.
  if (profile.Create(RegHive::CurrentUser, GetProfileKey())) {
    profile.WriteDword("CurrentTipOfDay", static_cast<uint32_t>(m_tipIndex));
    profile.WriteDword("ShowAtStartupTipOfDay", static_cast<uint32_t>(m_showTipsAtStartUp));
  }
}

// Command line ----------------------------------------------------------------------------

const char* CCommandLineInfo::Usage() {
  return "Usage: TnAdmin [FILE]\n"
         "The ZLM administration console.\n"
         "  FILE         a configuration (.tna) to open, or a workspace (.tnw) to restore\n"
         "  --gui-test   answer the GUI-test tool (also ZLM_GUI_TEST=1)\n"
         "  --help       show this text and exit\n"
         "  --version    show the version and exit\n";
}

// Reads the arguments in two passes. The first looks only for help and version, so these win
// wherever they stand: "--bogus --help" gives Help, not an error. The second collects the test
// switch and at most one file, and stops at the first mistake with Bad and an error text. With no
// file, shell keeps its default.
CCommandLineInfo CCommandLineInfo::Parse(const QStringList& args) {
  CCommandLineInfo info;
  for (const QString& arg : args) {
    if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
      info.shell = Help;
      return info;
    }
    if (arg == QLatin1String("--version")) {
      info.shell = Version;
      return info;
    }
  }
  for (const QString& arg : args) {
    if (arg == QLatin1String(CGuiTestServer::kSwitch)) {
      info.guiTest = true;
      continue;
    }
    // A single "-" is too short to be an option and is taken as a file name.
    if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
      info.shell = Bad;
      info.error = "unknown option " + arg.toStdString();
      return info;
    }
    if (!info.file.empty()) {
      info.shell = Bad;
      info.error = "only one file can be opened";
      return info;
    }
    info.file = arg.toStdString();
    info.shell = FileOpen;
  }
  return info;
}

// Start-up --------------------------------------------------------------------------------

namespace {

// The value starts out as the default, so the caller gets the default when the key can't be
// opened.
uint32_t ReadProfile(const std::string& key, const char* name, uint32_t def) {
  CXRRegistry reg;
  reg.Connect(RegHive::CurrentUser);
  uint32_t v = def;
  if (reg.Open(key)) reg.ReadDword(name, v, def);
  return v;
}

void WriteProfile(const std::string& key, const char* name, uint32_t value) {
  CXRRegistry reg;
  if (reg.Create(RegHive::CurrentUser, key)) reg.WriteDword(name, value);
}

// Hands a frame's filter combo (0x6F4) to the console document; mainTree: the main tree's.
intptr_t HandFilterCombo(CViewWidget& view, bool mainTree, uintptr_t wParam, intptr_t lParam) {
  // The adapter lives only for this call, so the document must not keep a reference to it.
  CQtFilterCombo adapter(reinterpret_cast<QComboBox*>(lParam), mainTree);
  if (auto* doc = dynamic_cast<CAdminDoc*>(view.GetDocument()))
    return doc->OnFilterComboChange(adapter, wParam == 1) ? 1 : 0;
  // A view whose document isn't a console document has nothing to filter by, so the combo box is
  // emptied and 0 returned.
  adapter.ResetContent();
  return 0;
}

// The window of the document-wide views that have no class of their own yet.
class CFilterPlaceholderView : public CViewWidget {
 public:
  explicit CFilterPlaceholderView(const QString& name) {
    auto* label = new QLabel(name, this);
    label->setObjectName(QStringLiteral("placeholder"));
    label->move(8, 8);
  }
  intptr_t WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) override {
    // Without a combo box in lParam there is nothing to hand over, and the message goes to the
    // base class like any other.
    if (message == WM_VIEW_FILTER && lParam) return HandFilterCombo(*this, false, wParam, lParam);
    return CViewWidget::WindowProc(message, wParam, lParam);
  }
};

// Compares the end of the path with the workspace extension, ignoring case in the path only, so
// the constant itself has to be lower case. If it is ".tnw", then "Lab.TNW" matches. Paths shorter
// than the extension are rejected before substr, whose start position would otherwise wrap around.
bool IsWorkspacePath(const std::string& path) {
  const std::string ext = CAdminWorkspaceManager::kExtension;
  if (path.size() < ext.size()) return false;
  std::string tail = path.substr(path.size() - ext.size());
  // The cast to unsigned char is required: tolower is undefined for negative values, which the
  // bytes of non-ASCII names can have.
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ext;
}

}  // namespace

// Supplies the main frame with three callbacks, so that it can handle idle servers knowing only
// CDocument: whether a document is a console document, whether it has a server to disconnect, and
// the disconnecting itself. The casts make the last two harmless for other document types.
IdleDocumentAccess CTnAdminApp::ConsoleIdleAccess() {
  return {[](CDocument& doc) { return dynamic_cast<CAdminDoc*>(&doc) != nullptr; },
          [](CDocument& doc) {
            auto* admin = dynamic_cast<CAdminDoc*>(&doc);
            return admin && admin->HasIdleDisconnectableServer();
          },
          [](CDocument& doc) {
            if (auto* admin = dynamic_cast<CAdminDoc*>(&doc)) admin->DisconnectIdleServers();
          }};
}

// Records a finished start-up stage. Names and times stay parallel, and each time is in
// milliseconds since init began, so the length of one stage is the difference from the entry
// before it.
void CTnAdminApp::Step(const char* name) {
  m_steps.emplace_back(name);
  m_stepTimes.push_back(
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_initStart)
          .count());
}

// Values outside the range are clamped, not rejected: -5 becomes 0, and anything above the limit
// becomes the limit.
void CTnAdminApp::SetIdleDisconnectMinutes(int minutes) {
  m_idleMinutes = std::clamp(minutes, 0, kMaxIdleMinutes);
}

void CTnAdminApp::SetClosingAfterWorkspaceSave(bool on) {
  m_closingAfterWorkspaceSave = on;
  CAdminDoc::SetAppClosing(on);
}

// Writes the setting for the next start and also switches the running workspace manager, if there
// is one, so that the two agree.
void CTnAdminApp::SetWorkspaceRegistryMode(bool registryMode) {
  WriteProfile(GetProfileKey() + "\\Workspaces", "RegistryMode", registryMode ? 1 : 0);
  if (m_mainFrame && m_mainFrame->WorkspaceManager())
    m_mainFrame->WorkspaceManager()->SetRegistryMode(registryMode);
}

// Queues a command for the main window instead of running it at once. Every id is noted in
// m_posted; during start-up it also goes to m_deferred, which init sends on at its end. After
// start-up, a command without a main frame is only noted.
void CTnAdminApp::PostCommand(unsigned id) {
  m_posted.push_back(id);
  // Posted during start-up, a command waits for its end: the tip's own loop must not
  // run the login under it.
  if (m_starting) {
    m_deferred.push_back(id);
    return;
  }
  if (m_mainFrame) PostWindowMessage(m_mainFrame, WM_COMMAND, id);
}

void CTnAdminApp::RegisterCommands() {
  // The manager's file commands first; New is replaced by the console's own.
  m_docManager->RegisterCommands(*this);
  OnCommand(57600, [this] {
    // The login is posted, so it runs after this command has returned, and only if a new document
    // was really created.
    if (m_docManager->OnFileNew()) PostCommand(ID_LOGIN_NEW);
  });
  OnCommand(57606, [this] { ShowPrintSetup(); });
  OnCommand(33076, [this] { ShowTipOfDay(false); });
  OnCommand(57664, [this] { ShowAboutBox(); });
  OnCommand(33005, [this] {
    const std::string address = WebAddress();
    if (!address.empty()) QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
  });
  // The address is read from the registry at each update, so a changed setting enables or disables
  // the item without a restart.
  OnUpdateCommand(33005, [this](CCmdUI& ui) { ui.Enable(!WebAddress().empty()); });
  OnCommand(57667, [this] { WinHelp(0, CHelpService::HELP_FINDER); });
  OnCommand(57666, [this] { WinHelp(0, CHelpService::HELP_INDEX); });
  // F1: the page of the window that has the focus (a view's context id), else the contents.
  OnCommand(57670, [this] {
    const unsigned context = FocusHelpContext();
    if (context != 0)
      WinHelp(context + CHelpService::kContextBase, CHelpService::HELP_CONTEXT);
    else
      WinHelp(0, CHelpService::HELP_FINDER);
  });
  OnCommand(57671, [this] { WinHelp(0, CHelpService::HELP_FINDER); });
}

void CTnAdminApp::ShowPrintSetup() {
  // One printer for the session: its paper and margins are kept between two setups.
  if (!m_printer) m_printer = std::make_unique<QPrinter>();
  QPageSetupDialog dialog(m_printer.get(), m_mainFrame);
  CModalDialogTracker::RunModal(dialog);
}

// Finds the help page for F1. The search goes from the focused widget up through its parents and
// takes the first id that isn't 0; a 0 counts as no id and the search goes on. If that finds
// nothing, the active view is asked, and a final 0 makes the caller open the contents.
unsigned CTnAdminApp::FocusHelpContext() const {
  auto idOf = [](const QWidget* w) {
    const QVariant id = w->property("contextHelpId");
    return id.isValid() ? id.toUInt() : 0u;
  };
  for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget())
    if (const unsigned id = idOf(w)) return id;
  if (m_mainFrame)
    if (auto* view = dynamic_cast<QWidget*>(m_mainFrame->GetActiveView())) return idOf(view);
  return 0;
}

// Returns the configured address, or an empty string if it's absent or has another scheme. The
// menu command and its enabling both depend on this result, so an address refused here can't be
// opened from the menu.
std::string CTnAdminApp::WebAddress() const {
  CXRRegistry reg;
  reg.Connect(RegHive::CurrentUser);
  std::string address;
  if (reg.Open(GetProfileKey())) reg.ReadString("WebAddress", address, "");
  // Only web addresses are opened.
  if (address.rfind("https://", 0) != 0 && address.rfind("http://", 0) != 0) return {};
  return address;
}

// Runs start-up once and returns false if the console shouldn't go on: another instance is
// running, the main frame can't be created, or the command line can't be carried out. The order
// matters: templates need the document manager and sockets, the test server needs the main frame,
// and the login comes after workspace loading because it depends on whether a document is open.
// The Step calls mark the finished stages.
bool CTnAdminApp::init(const QStringList& args, CTnAdminAppServices services) {
  m_services = std::move(services);
  m_steps.clear();
  m_stepTimes.clear();
  m_starting = true;
  m_initStart = std::chrono::steady_clock::now();
  // Set before anything below reads the registry, so that the whole start-up sees the same root.
  if (!m_services.registryRoot.empty())
    setenv("ZLM_REGISTRY_ROOT", m_services.registryRoot.c_str(), 1);
  if (m_services.helpOpener) m_help.SetOpener(m_services.helpOpener);

  ShellTraceMain(8, "In InitInstance\n");
  Step("trace");
  CXRInstanceManager* guard = ClaimSingleInstance();
  if (!guard) return false;
  Step("instance");
  // The profile below the registry key "Tolvan", with four recent files.
  m_docManager = std::make_unique<CDocManager>(4);
  Step("profile");
  CreateSocketManager();
  Step("sockets");
  AddDocumentTemplates();
  Step("templates");
  // Start-up goes on while the splash shows.
  if (m_services.showSplash)
    CXRSplashWnd::ShowStartUp(QString::fromStdString(ConsoleBuildText()),
                              m_services.splashScheduler);
  Step("splash");
  LoadItemImages();
  Step("images");
  if (!CreateMainFrame(*guard)) return false;
  Step("mainframe");
  ShellReloadTraceLevels();
  RegisterFileTypes(QCoreApplication::applicationFilePath().toStdString());
  Step("filetypes");
  m_cmdInfo = CCommandLineInfo::Parse(args);
  if (m_cmdInfo.guiTest || CGuiTestServer::EnabledByEnvironment()) {
    m_guiTest = std::make_unique<CGuiTestServer>(m_mainFrame);
    // A test server that can't start is dropped and the console runs on without it.
    if (!m_guiTest->Start()) m_guiTest.reset();
  }
  Step("cmdline");
  // The result is ignored on purpose of the flow: missing help gives a message but doesn't stop
  // start-up.
  CheckHelpAvailable();
  Step("help");
  const bool opened = OpenLastOrNamedWorkspace();
  Step(opened ? "workspace" : "shell");
  if (!opened) {
    // Shown first, so that the new document's window becomes the active one.
    m_mainFrame->show();
    if (!ProcessShellCommand()) return false;
  }
  // Not again when the workspace load showed it.
  if (m_tipIndex == -1) ShowTipOfDay(true);
  Step("tip");
  // The limit is applied while the value is still unsigned. A stored 4294967295 becomes
  // kMaxIdleMinutes; cast to int first, it would turn into -1 and be clamped to 0.
  SetIdleDisconnectMinutes(static_cast<int>(std::min<uint32_t>(
      ReadProfile(GetProfileKey(), "MaxIdleDisconnectTime", 15), kMaxIdleMinutes)));
  Step("idle");
  // The login dialog is the first thing the user meets.
  if (m_docManager->GetOpenDocumentCount() == 0) {
    if (m_docManager->OnFileNew()) PostCommand(ID_LOGIN_NEW);
  }
  Step("login");
  // Cleared before the held commands are sent, so that new ones posted from now on go straight to
  // the window. The exchange empties the list while it's being walked.
  m_starting = false;
  for (unsigned id : std::exchange(m_deferred, {}))
    if (m_mainFrame) PostWindowMessage(m_mainFrame, WM_COMMAND, id);
  return true;
}

// Returns the guard to use, or null if this process should end. A guard from the services takes
// precedence; otherwise one is created and kept as a member, so that it lasts as long as the
// application.
CXRInstanceManager* CTnAdminApp::ClaimSingleInstance() {
  CXRInstanceManager* guard = m_services.instanceGuard;
  if (!guard) {
    m_ownGuard = std::make_unique<CXRInstanceManager>("TnAdmin");
    guard = m_ownGuard.get();
  }
  // One console per user session.
  if (!guard->IsFirstInstance(kInstanceName, !m_services.checkSingleInstance)) return nullptr;
  ShellTraceMain(8, "App Instance doesn't exist, starting...\n");
  return guard;
}

void CTnAdminApp::CreateSocketManager() {
  ShellTraceMain(8, "Initializing socket manager\n");
  m_sockets = std::make_unique<CXRSockMgr>(6 /* "Network" */, "TNADMIN", E_APP_ID_TNADMIN);
  // Init can be left out through the services; the manager object exists all the same, and
  // documents can be given its pointer.
  if (m_services.initSockets) m_sockets->Init(30, 5, kSocketKey);
  m_sockets->SetDbgId(6 /* "Network" */);
  ShellTraceMain(8, "Socket manager init complete\n");
}

// Makes documents and their windows creatable. The socket manager and login prompt are put into
// their static slots here, before the first document is made, and a prompt from the services is
// preferred to the application's own.
void CTnAdminApp::AddDocumentTemplates() {
  CDocTemplate::DocumentFactory create = m_services.createDocument;
  if (!create) create = [] { return std::make_unique<CAdminDoc>(); };
  CAdminDoc::SetSocketManager(m_sockets.get());
  if (!m_loginPrompt) m_loginPrompt = std::make_unique<CKernelLoginPrompt>();
  CAdminDoc::SetLoginPrompt(m_services.loginPrompt ? m_services.loginPrompt : m_loginPrompt.get());
  // For each frame id this returns a factory that remembers the id by value. The factories run
  // later, when a document opens, and end up in OpenChildFrame.
  AddConsoleDocTemplates(*m_docManager, create, [this](unsigned id) -> CDocTemplate::FrameFactory {
    return [this, id](CDocTemplate& tpl, CDocument& doc) { return OpenChildFrame(id, tpl, doc); };
  });
  // The per-server table windows and the web view are made from their templates, with their
  // own menus.
  RegisterTableViewMenus();
  RegisterWebBrowserTables();
}

bool CTnAdminApp::OpenChildFrame(unsigned id, CDocTemplate& tpl, CDocument& doc) {
  auto* admin = dynamic_cast<CAdminDoc*>(&doc);
  // Templates are registered before the main frame and view host exist, so a window request that
  // comes too early is refused here.
  if (!m_mainFrame || !m_viewHost || !admin) return false;
  IConsoleFrame* frame = m_viewHost->CreateNewFrame(tpl, *admin, id == IDR_FRAME_SONORA ? 1 : 0);
  if (!frame) return false;
  // A per-server window that a workspace restores finds its server by the saved address.
  if (CGatekeeperChildFrame::TitleIdOf(id) != 0)
    CGatekeeperChildTemplate::InitialUpdateFrame(*frame, *admin, true);
  else
    frame->InitialUpdateFrame(true);
  return true;
}

// Builds the frame and view for one window id on behalf of the view host. IDR_MAINVIEW gets the
// main tree with its filter hook; an id that is passed here and is not the main view gets a
// placeholder that displays the template's window title.
CConsoleChildFrame* CTnAdminApp::MakeDocumentFrame(unsigned id, CDocTemplate* tpl, CDocument& doc) {
  if (id != IDR_MAINVIEW) {
    auto* frame = new CConsoleChildFrame(tpl, &doc, id);
    const std::string name = tpl ? tpl->GetDocString(CDocTemplate::windowTitle) : std::string();
    frame->SetView(new CFilterPlaceholderView(QString::fromStdString(name)));
    return frame;
  }
  // The main tree; it hands the filter combo to the console document.
  auto* frame = new CMainChildFrame(tpl, &doc);
  auto* mainView = new CMainView;
  // Returning true tells the view that the message was handled and that result is valid. Other
  // messages, and a filter message without a combo box, return false and take their normal way.
  mainView->SetMessageHook(
      [mainView](unsigned message, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
        if (message != WM_VIEW_FILTER || !lParam) return false;
        result = HandFilterCombo(*mainView, true, wParam, lParam);
        return true;
      });
  frame->SetView(mainView);
  return frame;
}

void CTnAdminApp::LoadItemImages() {
  // From the icon theme, Breeze where the desktop's lacks one.
  ConsoleIcons::InstallFallbackTheme();
  m_largeImages = std::make_unique<CDisplayItemBitmap>();
  m_largeImages->Load(CDisplayItemBitmap::kLargeBitmap);
  m_smallImages = std::make_unique<CDisplayItemBitmap>();
  m_smallImages->Load(CDisplayItemBitmap::kSmallBitmap);
}

// Creates the main window and then everything that refers to it. The code after OnCreate relies on
// its router, document area and workspace manager, so a failed OnCreate deletes the frame and ends
// here. The tracker and view host are handed to CAdminDoc as raw pointers, which ExitInstance
// takes back before it destroys them.
bool CTnAdminApp::CreateMainFrame(CXRInstanceManager& guard) {
  RegisterCommands();
  m_mainFrame = new CMainFrame(m_docManager.get());
  m_mainFrame->SetApplicationTarget(this);
  // A server's self-upgrade may start only the agent installed beside the console, and
  // closes the console once it runs.
  CAdminDoc::SetUpdateAgentPath(m_programFolder + "SUCourier");
  // Posted as a message, so the window closes after the calling document code has returned and not
  // underneath it.
  CAdminDoc::SetApplicationCloser([this] {
    if (m_mainFrame) PostWindowMessage(m_mainFrame, WM_COMMAND, 57665);
  });
  if (m_services.idleTimer) m_mainFrame->SetIdleTimer(m_services.idleTimer());
  m_mainFrame->SetIdleDocumentAccess(ConsoleIdleAccess());
  const std::string profile = GetProfileKey();
  // With no stored value the registry mode is on.
  const bool registryMode = ReadProfile(profile + "\\Workspaces", "RegistryMode", 1) != 0;
  if (!m_mainFrame->OnCreate(profile, registryMode)) {
    delete m_mainFrame;
    m_mainFrame = nullptr;
    return false;
  }
  // Selection menus run over the main window and route their command through its router.
  m_contextMenuTracker =
      std::make_unique<CQtContextMenuTracker>(m_mainFrame->Router(), m_mainFrame);
  CAdminDoc::SetContextMenuTracker(m_contextMenuTracker.get());
  // The document's windows open in the main window's area.
  m_viewHost =
      std::make_unique<CConsoleViewHost>(m_docManager.get(), m_mainFrame->MdiArea(), m_mainFrame);
  m_viewHost->SetFrameMaker([this](unsigned id, CDocTemplate* tpl, CDocument& doc) {
    return MakeDocumentFrame(id, tpl, doc);
  });
  CAdminDoc::SetViewHost(m_viewHost.get());
  // The frame is looked up at each call, not captured, so the callback gives an empty address when
  // there is no frame or workspace manager.
  CGatekeeperChildTemplate::SetRestoreAddress([this] {
    CAdminWorkspaceManager* ws = m_mainFrame ? m_mainFrame->WorkspaceManager() : nullptr;
    return ws ? ws->PendingServerAddress() : std::string();
  });
  // Sheet warnings through the console's message box, page settings in the workspace.
  m_sheetServices = std::make_unique<CConsoleSheetServices>(m_mainFrame);
  // Server messages wait while any modal dialog blocks the main window.
  new CModalHoldBack(m_mainFrame);
  RegisterWindowClass(guard, m_mainFrame, ConsoleIcons::WindowIcon(IDR_MAINFRAME));
  InstallInstanceActivation(guard, m_mainFrame);
  return true;
}

// Tries to start with a workspace; false makes init fall back to ProcessShellCommand. Without a
// file argument the last workspace is opened, unless LoadOnStart is 0. With a workspace file that
// one is opened, and other files are left to the fallback.
bool CTnAdminApp::OpenLastOrNamedWorkspace() {
  CAdminWorkspaceManager* ws = m_mainFrame->WorkspaceManager();
  if (!ws) return false;
  ws->SetFilePattern(std::string("*") + CAdminWorkspaceManager::kExtension);
  if (m_cmdInfo.shell == CCommandLineInfo::FileNew) {
    if (ReadProfile(GetProfileKey() + "\\Workspaces", "LoadOnStart", 1) == 0) return false;
    m_mainFrame->show();
    return ws->OpenLastWorkspace();
  }
  if (m_cmdInfo.shell == CCommandLineInfo::FileOpen && IsWorkspacePath(m_cmdInfo.file))
    return OpenWorkspaceFromCommandLine();
  return false;
}

// Opens a workspace file named on the command line. A file can be opened only outside registry
// mode, so that mode is switched off first, both in the profile and in the manager. On success it
// stays off; on failure it's switched back on, but only if it was on before.
bool CTnAdminApp::OpenWorkspaceFromCommandLine() {
  CAdminWorkspaceManager* ws = m_mainFrame->WorkspaceManager();
  const std::string key = GetProfileKey() + "\\Workspaces";
  const bool wasRegistry = ReadProfile(key, "RegistryMode", 1) != 0;
  if (wasRegistry) {
    WriteProfile(key, "RegistryMode", 0);
    ws->SetRegistryMode(false);
  }
  m_mainFrame->show();
  if (ws->OpenWorkspace(CDocManager::FullPath(m_cmdInfo.file))) return true;
  if (wasRegistry) {
    WriteProfile(key, "RegistryMode", 1);
    ws->SetRegistryMode(true);
  }
  return false;
}

// Runs when no workspace was opened. A new document is followed by the login, while a named file
// must yield a document. Help, Version and Bad reach the default branch and make init fail, so
// they have to be dealt with before init is called.
bool CTnAdminApp::ProcessShellCommand() {
  switch (m_cmdInfo.shell) {
    case CCommandLineInfo::FileNew:
      if (!m_docManager->OnFileNew()) return false;
      PostCommand(ID_LOGIN_NEW);
      return true;
    case CCommandLineInfo::FileOpen:
      return m_docManager->OpenDocumentFile(m_cmdInfo.file) != nullptr;
    default:
      return false;
  }
}

// Empties the static slots before the objects behind them are destroyed, so that documents still
// open never see a dangling pointer. The menu tracker keeps a reference to the main frame's
// router, so this has to run before the destructor, which deletes the frame.
int CTnAdminApp::ExitInstance() {
  if (CAdminDoc::GetContextMenuTracker() == m_contextMenuTracker.get())
    CAdminDoc::SetContextMenuTracker(nullptr);
  if (CAdminDoc::GetViewHost() == m_viewHost.get()) CAdminDoc::SetViewHost(nullptr);
  CGatekeeperChildTemplate::SetRestoreAddress({});
  m_guiTest.reset();
  m_viewHost.reset();
  m_contextMenuTracker.reset();
  m_sheetServices.reset();
  m_largeImages.reset();
  m_smallImages.reset();
  return 0;
}

// Registers both file types for the current user. All keys are first collected in an in-memory
// tree and then handed over in one call, whose result is returned. The program path is quoted for
// the configuration commands, so that a path with spaces remains one argument.
bool CTnAdminApp::RegisterFileTypes(const std::string& programPath) {
  CRegistryHive tree;
  auto set = [&](const std::string& key, const std::string& value) {
    RegValue v;
    v.text = value;
    CRegistryHive::SetValue(*tree.Create(key), "", v);
  };
  const std::string quoted = "\"" + programPath + "\"";
  // ".tna" from template 402, with the print commands.
  const std::string tna = "TnAdmin.CfgDoc";
  set(tna, "Tolvan Zudozerovozoz Configuration File");
  set(tna + "\\DefaultIcon", programPath + ",1");
  set(tna + "\\shell\\open\\command", quoted + " \"%1\"");
  set(tna + "\\shell\\print\\command", quoted + " /p \"%1\"");
  set(tna + "\\shell\\printto\\command", quoted + " /pt \"%1\" \"%2\" \"%3\" \"%4\"");
  set(".tna", tna);
  // ".tnw".
  const std::string tnw = "TnAdmin.Workspace";
  set(tnw, LoadResString(1068));
  // The workspace icon number follows from the number of templates: nine templates give ",10".
  // Without a document manager nine is assumed.
  const size_t templates = m_docManager ? m_docManager->GetTemplates().size() : 9;
  set(tnw + "\\DefaultIcon", programPath + "," + std::to_string(templates + 1));
  set(tnw + "\\shell\\open\\command", programPath + " \"%1\"");
  set(".tnw", tnw);
  // One change of the store; when everything is already in place nothing is written.
  return RegWriteTree(RegHive::CurrentUser, kClassesRoot, tree, false);
}

// About box -------------------------------------------------------------------------------

namespace {

// The build line contains a "%s" and item 2091 is empty; ShowAboutBox finds both by id and fills
// them in, so the ids here and there must match.
const DlgItem kAboutItems[] = {
    {IDC_STATIC, DlgKind::Static, "Tolvan ZLM Zudozerovozoz Administration Console", 40, 10, 190,
     10},
    {IDC_STATIC, DlgKind::Static, "Version 3.00", 40, 22, 190, 10},
    {2002, DlgKind::Static, "Copyright Tolvan. Build: %s", 40, 34, 190, 10},
    {2091, DlgKind::Static, "", 40, 46, 190, 10},
    {1, DlgKind::DefButton, "OK", 180, 64, 50, 14},
};
const DialogTemplate kAboutTemplate = {651, "About Zudozerovozoz", "MS Sans Serif",       8, 240,
                                       86,  kAboutItems,           std::size(kAboutItems)};

}  // namespace

// Builds the box from its template on a plain QDialog and fills in the local address and the build
// text. Missing labels are skipped.
void CTnAdminApp::ShowAboutBox() {
  QDialog dialog(m_mainFrame);
  dialog.setWindowTitle(QString::fromUtf8(kAboutTemplate.caption));
  dialog.setProperty("dialogId", 651);
  CDialogBuilder::Build(&dialog, kAboutTemplate);
  std::string address = m_sockets ? m_sockets->GetLocalIPAddress(false) : std::string();
  // An unspecified or loopback address says nothing about the network and is shown as "localhost".
  // An empty one, which is also what a missing socket manager gives, is replaced by a string
  // resource.
  if (address == "0.0.0.0" || address == "127.0.0.1") address = "localhost";
  if (address.empty()) address = LoadResString(25513);
  if (auto* label = FindControl<QLabel>(&dialog, 2091))
    label->setText(QString::fromStdString(LoadResString(25512))
                       .replace(QStringLiteral("%s"), QString::fromStdString(address)));
  if (auto* build = FindControl<QLabel>(&dialog, 2002))
    build->setText(
        build->text().replace(QStringLiteral("%s"), QString::fromStdString(ConsoleBuildText())));
  // The plain QDialog has no class of its own to handle the button, so OK is connected to accept
  // here.
  if (auto* ok = FindControl<QPushButton>(&dialog, 1))
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  dialog.exec();
}
