#pragma once

// The console's main window: MDI windows as tabs at the bottom (workbook mode), the
// status bar with the message pane and the three lock panes, the seven toolbars (object
// name = bar id), the view-filter combo 34021, menus 401/402 and accelerators 401, the
// idle-disconnection timer 555 with its countdown, the trace-level re-read on 1224, full
// screen with its two bar layouts, dropped files, the workspace manager and closing with
// the workspace save. Timers and dialogs are injectable so tests drive them.

#include "CAdminWorkspaceManager.h"
#include "CMainFrameBase.h"

#include <QByteArray>
#include <QComboBox>
#include <QPointer>
#include <QWidgetAction>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CDocManager;
class CDocument;
class CIdleTimeDisconnectionDlg;
class QLabel;
class QToolBar;
class RegistryWatchThread;

// Timer 555 as the frame sees it; tests replace it with a fake and call OnTimer.
class IIdleTimer {
 public:
  virtual ~IIdleTimer() = default;
  virtual bool Set(int milliseconds) = 0;
  virtual void Kill() = 0;
};

// What the frame needs of the console document for idle disconnection.
struct IdleDocumentAccess {
  // Null for documents that are not console documents.
  std::function<bool(CDocument&)> isConsoleDocument;
  std::function<bool(CDocument&)> hasIdleDisconnectableServer;
  std::function<void(CDocument&)> disconnectIdleServers;
};

class CMainFrame : public CMainFrameBase, public IWorkspaceFrame {
  Q_OBJECT

 public:
  static constexpr unsigned kIdleTimerId = 555;
  static constexpr int kStatusBarId = 59393;
  static constexpr unsigned kIndicators[3] = {59137, 59138, 59139};

  // docs: the application's document manager (templates and documents).
  explicit CMainFrame(CDocManager* docs, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // OnCreate: bars, status bar, menus, workspace manager, registry watcher. False when a
  // step fails.
  bool OnCreate(const std::string& profileKey, bool registryMode);

  QToolBar* ToolBar(unsigned barId) const;
  QComboBox* FilterCombo() const { return m_filterCombo; }
  QLabel* IndicatorPane(unsigned id) const;
  CAdminWorkspaceManager* WorkspaceManager() const { return m_workspaces.get(); }

  // Idle disconnection.
  void SetIdleTimer(std::unique_ptr<IIdleTimer> timer);
  void SetIdleDocumentAccess(IdleDocumentAccess access) { m_idleDocs = std::move(access); }
  // Runs the countdown dialog modally; returns its result (QDialog::Accepted = OK).
  void SetCountdownRunner(std::function<int(CIdleTimeDisconnectionDlg&)> runner) {
    m_runCountdown = std::move(runner);
  }
  // An input message (or any message: the minutes may have changed); restarts the timer.
  void OnIdleFilter(bool isInput);
  void RestartIdleTimer();
  void StopIdleTimer();
  bool IsIdleTimerArmed() const { return m_idleArmed; }
  void OnTimer(unsigned id);
  void PromptIdleDisconnect();

  // Full screen (32850) and the bar layouts.
  void OnViewFullScreen();
  bool IsFullScreen() const { return m_fullScreen; }

  // Dropped files: workspaces by their extension, every other file as a document.
  void OnDropFiles(const QStringList& paths);

  // Number of trace-level re-reads (message 1224) handled.
  int TraceLevelReloads() const { return m_traceReloads; }
  bool StartRegistryWatcher();

  // Hook for the Options sheet's pages that come before the workspace page.
  void SetOptionsPagesHook(std::function<void(class CQtPropertySheet&)> hook) {
    m_optionsPages = std::move(hook);
  }
  void ShowOptions();
  // The workspace dialogs (open: help id 92, save as: 93): a file in file mode, a name in
  // registry mode; empty when cancelled. Tests replace them.
  using WorkspaceChooser = std::function<std::string(bool saveAs)>;
  void SetWorkspaceChooser(WorkspaceChooser chooser) { m_chooseWorkspace = std::move(chooser); }
  std::string ChooseWorkspace(bool saveAs);
  void ShowCustomize();
  // Customised buttons of each bar (ids, 0 = separator).
  std::vector<unsigned> BarButtons(unsigned barId) const;
  void SetBarButtons(unsigned barId, const std::vector<unsigned>& buttons);

  intptr_t WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) override;

  // IWorkspaceFrame
  void SaveWindows(CRegistryHive& hive, const std::string& root) override;
  void RestoreWindows(const CRegistryHive& hive, const std::string& root,
                      std::string& pendingServerAddress) override;
  bool WorkbookMode() const override;
  bool ShowIcons() const override { return m_showIcons; }
  void SetWorkbookMode(bool on) override;
  void SetShowIcons(bool on) override;
  void SaveScreenMode(CRegistryHive& hive, const std::string& section) override;
  void LoadScreenMode(const CRegistryHive& hive, const std::string& section) override;
  void SendToDescendants(unsigned message) override;
  void AfterPlacementRestored() override;

  // The marquee over the status bar (Ctrl+click on it).
  void ToggleMarquee();
  bool IsMarqueeRunning() const { return m_marquee != nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildToolBars();
  void BuildStatusBar();
  void RegisterFrameCommands();
  void UpdateFilterCombo(class CCmdUI& ui);
  void UpdateRecentWorkspace(class CCmdUI& ui);
  void FillBar(QToolBar* bar, const std::vector<unsigned>& buttons);
  // Templates' documents as the idle walk sees them.
  std::vector<CDocument*> ConsoleDocuments() const;
  void EnterFullScreen();
  void LeaveFullScreen();
  bool OnClose();

  CDocManager* m_docs;
  std::unique_ptr<CAdminWorkspaceManager> m_workspaces;
  std::unique_ptr<RegistryWatchThread> m_watcher;
  std::unique_ptr<IIdleTimer> m_idleTimer;
  IdleDocumentAccess m_idleDocs;
  std::function<int(CIdleTimeDisconnectionDlg&)> m_runCountdown;
  std::function<void(CQtPropertySheet&)> m_optionsPages;
  WorkspaceChooser m_chooseWorkspace;
  std::map<unsigned, QToolBar*> m_bars;
  std::map<unsigned, std::vector<unsigned>> m_barButtons;
  std::map<unsigned, QLabel*> m_indicators;
  QPointer<QComboBox> m_filterCombo;
  QPointer<QWidgetAction> m_filterAction;
  QWidget* m_marquee = nullptr;
  bool m_idleArmed = false;
  int m_idleMinutesSeen = 0;
  bool m_fullScreen = false;
  bool m_showIcons = true;
  bool m_inPrompt = false;
  QByteArray m_normalPlacement;
  QByteArray m_normalBars;
  QByteArray m_fullScreenBars;
  int m_traceReloads = 0;
  bool m_closing = false;
};
