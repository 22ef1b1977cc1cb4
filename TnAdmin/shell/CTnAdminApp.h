#pragma once

// The console's application object: the start-up sequence (init), the title and the
// per-user settings key, the message-box hook, help routing, the tip of the day, the
// document templates and the main frame, the item image lists, the application's commands
// and ExitInstance. One instance at a time; it registers itself. Services that tests
// replace (registry root, instance guard, help opener, idle timer, splash timer, the
// documents the templates make) come in through CTnAdminAppServices.

#include "CCmdTarget.h"
#include "CDocTemplate.h"
#include "CHelpService.h"
#include "CXRSplashWnd.h"

#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDisplayItemBitmap;
class CDocManager;
class CMainFrame;
class CXRInstanceManager;
class CXRSockMgr;
class IContextMenuTracker;
class QPrinter;
class IIdleTimer;
struct IdleDocumentAccess;
class ILoginPrompt;

// The command line as the console reads it (the program name left out).
struct CCommandLineInfo {
  enum Shell { FileNew, FileOpen, Help, Version, Bad };
  Shell shell = FileNew;
  std::string file;
  std::string error;
  // --gui-test: answer the GUI-test tool.
  bool guiTest = false;
  static CCommandLineInfo Parse(const QStringList& args);
  static const char* Usage();
};

struct CTnAdminAppServices {
  // Non-empty: the registry's hives live there (ZLM_REGISTRY_ROOT).
  std::string registryRoot;
  bool checkSingleInstance = true;
  // Null: the console's own guard named "TnAdminMainWnd".
  CXRInstanceManager* instanceGuard = nullptr;
  IHelpPageOpener* helpOpener = nullptr;
  // Null: a Qt timer.
  std::function<std::unique_ptr<IIdleTimer>()> idleTimer;
  bool showSplash = true;
  CXRSplashWnd::Scheduler splashScheduler;
  // Documents of the nine templates (null: the console document).
  CDocTemplate::DocumentFactory createDocument;
  // Initialise the socket manager (tests on machines without network may skip it).
  bool initSockets = true;
  // The login dialog of the console document (null: CKernelLoginDlg).
  ILoginPrompt* loginPrompt = nullptr;
};

class CTnAdminApp : public CCmdTarget {
 public:
  // String 57344, the caption of every message box.
  static constexpr unsigned kAppTitleId = 57344;
  // The registry key below "Software" and the version text of the profile name.
  static constexpr const char* kRegistryKey = "Tolvan";

  // programFolder: the program file's folder (a trailing "/" is added when missing).
  explicit CTnAdminApp(std::string programFolder);
  ~CTnAdminApp() override;
  CTnAdminApp(const CTnAdminApp&) = delete;
  CTnAdminApp& operator=(const CTnAdminApp&) = delete;

  // The live application object, or null.
  static CTnAdminApp* Instance();

  static constexpr const char* kInstanceName = "TnAdminMainWnd";
  static constexpr const char* kSocketKey = "SOFTWARE\\Tolvan\\Zudozerovozoz\\1.0";
  static constexpr unsigned ID_LOGIN_NEW = 32787;
  static constexpr int kMaxIdleMinutes = 1440;

  // The start-up sequence; false ends the program (second instance, no main frame, the
  // shell command failed).
  bool init(const QStringList& args, CTnAdminAppServices services = {});
  // Frees the image lists; the main frame and documents go first.
  int ExitInstance();

  CMainFrame* MainFrame() const { return m_mainFrame; }
  // The GUI-test responder, null unless the command line or the environment asked for it.
  class CGuiTestServer* GuiTestServer() const {
    return m_guiTest.get();
  }
  CDocManager& DocManager() { return *m_docManager; }
  const CCommandLineInfo& CommandLine() const { return m_cmdInfo; }
  // The steps of the last init, by name, in the order they ran (for tests and traces).
  const std::vector<std::string>& StartUpSteps() const { return m_steps; }
  // Milliseconds from the start of init to the end of each step.
  const std::vector<double>& StartUpStepTimes() const { return m_stepTimes; }
  // Commands posted to the main window (32787 after a new document).
  void PostCommand(unsigned id);
  const std::vector<unsigned>& PostedCommands() const { return m_posted; }

  int GetIdleDisconnectMinutes() const { return m_idleMinutes; }
  void SetIdleDisconnectMinutes(int minutes);
  bool IsClosingAfterWorkspaceSave() const { return m_closingAfterWorkspaceSave; }
  // While set the console document answers its save question with yes.
  void SetClosingAfterWorkspaceSave(bool on);
  // Writes "RegistryMode" and switches the workspace manager.
  void SetWorkspaceRegistryMode(bool registryMode);

  // What the main frame asks of console documents for idle disconnection.
  static IdleDocumentAccess ConsoleIdleAccess();

  CDisplayItemBitmap* LargeImages() const { return m_largeImages.get(); }
  CDisplayItemBitmap* SmallImages() const { return m_smallImages.get(); }
  CXRSockMgr* SocketManager() const { return m_sockets.get(); }

  // The file types: ".tna" (template 402) and ".tnw", below HKEY_CURRENT_USER
  // "Software\Classes" (our stand-in for the classes root). Stops at the first failure.
  bool RegisterFileTypes(const std::string& programPath);
  static constexpr const char* kClassesRoot = "Software\\Classes";

  // The about box (dialog 651) and "Tolvan on the &Web...".
  void ShowAboutBox();
  // "P&rint Setup...": the page setup of the session's printer.
  void ShowPrintSetup();
  // The address that 33005 opens: "WebAddress" of the profile (empty by default).
  std::string WebAddress() const;
  // Number of tip-of-the-day dialogs shown.
  int TipsShown() const { return m_tipsShown; }

  std::string GetAppTitle() const;
  // The title, a blank and the version text 3.00.
  std::string GetProfileName() const;
  // "Software\Tolvan\" + the profile name (in the current user's hive).
  std::string GetProfileKey() const;
  // The profile key + "\Message Boxes": where kept message-box answers live.
  std::string GetMessageBoxesKey() const;
  const std::string& GetProgramFolder() const { return m_programFolder; }

  // The framework's message-box hook: the console's box without check box.
  virtual int DoMessageBox(const std::string& text, unsigned style, unsigned helpPrompt);

  // Help requests (command 1 context, 2 quit, 3 index, 4 help on help, 11 finder).
  virtual void WinHelp(uint32_t data, unsigned command);
  CHelpService& Help() { return m_help; }
  // The context help id of the focused window or of the active view (0: none).
  unsigned FocusHelpContext() const;
  // At start-up: tells the user once (message 2065, which its check box can silence) that
  // help is missing. True when help is available.
  bool CheckHelpAvailable();

  // The help prompt id that the next help request without context uses; message boxes
  // replace it while they are up.
  unsigned* HelpPromptAddress() { return &m_helpPrompt; }

  // Shows the tip of the day; with atStartUp the settings are read first and a cleared
  // "show at start-up" flag stops it.
  void ShowTipOfDay(bool atStartUp);
  int GetTipIndex() const { return m_tipIndex; }
  int GetShowTipsAtStartUp() const { return m_showTipsAtStartUp; }

 private:
  // The steps of init, in their order.
  CXRInstanceManager* ClaimSingleInstance();  // null: another console runs
  void CreateSocketManager();
  void AddDocumentTemplates();
  bool OpenChildFrame(unsigned id, CDocTemplate& tpl, CDocument& doc);
  // The frame of a document-wide window: the main tree, or a placeholder for the others.
  class CConsoleChildFrame* MakeDocumentFrame(unsigned id, CDocTemplate* tpl, CDocument& doc);
  void LoadItemImages();
  bool CreateMainFrame(CXRInstanceManager& guard);
  bool OpenLastOrNamedWorkspace();

  void RegisterCommands();
  void Step(const char* name);
  bool OpenWorkspaceFromCommandLine();
  bool ProcessShellCommand();

  std::string m_programFolder;
  CTnAdminAppServices m_services;
  std::unique_ptr<CXRInstanceManager> m_ownGuard;
  std::unique_ptr<CXRSockMgr> m_sockets;
  std::unique_ptr<ILoginPrompt> m_loginPrompt;
  std::unique_ptr<CDocManager> m_docManager;
  std::unique_ptr<CDisplayItemBitmap> m_largeImages;
  std::unique_ptr<CDisplayItemBitmap> m_smallImages;
  CMainFrame* m_mainFrame = nullptr;
  std::unique_ptr<IContextMenuTracker> m_contextMenuTracker;
  std::unique_ptr<class CConsoleViewHost> m_viewHost;
  std::unique_ptr<class CConsoleSheetServices> m_sheetServices;
  std::unique_ptr<QPrinter> m_printer;
  std::unique_ptr<class CGuiTestServer> m_guiTest;
  CCommandLineInfo m_cmdInfo;
  std::vector<std::string> m_steps;
  std::vector<double> m_stepTimes;
  std::chrono::steady_clock::time_point m_initStart;
  std::vector<unsigned> m_posted;
  std::vector<unsigned> m_deferred;
  bool m_starting = false;
  int m_idleMinutes = 0;
  bool m_closingAfterWorkspaceSave = false;
  int m_tipsShown = 0;
  CHelpService m_help;
  unsigned m_helpPrompt = 0;
  int m_tipIndex = -1;
  int m_showTipsAtStartUp = 1;
};
