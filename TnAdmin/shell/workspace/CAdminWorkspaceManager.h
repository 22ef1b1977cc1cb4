#pragma once

// Workspaces: the saved arrangement of the console's windows, bars, screen mode, sheet
// positions and the custom properties that views keep there. A workspace is a tree of
// sections and values (the registry store's hive engine) below the root section
// "WorkState_v1_1": in registry mode it lives below the profile key, in file mode it is a
// ".tnw" file holding the same tree in the hive's text form. Workspaces of other programs
// are not read. The frame side (windows, bars, screen mode, messages to the views) comes
// through IWorkspaceFrame so that the manager is tested without a window.

#include "RegistryHive.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class IWorkspaceFrame {
 public:
  virtual ~IWorkspaceFrame() = default;
  // The windows and the main window's placement and bars (below "MainFrame" and
  // "Windows" of the root); restore them from a loaded tree.
  virtual void SaveWindows(CRegistryHive& hive, const std::string& root) = 0;
  virtual void RestoreWindows(const CRegistryHive& hive, const std::string& root,
                              std::string& pendingServerAddress) = 0;
  virtual bool IsWorkbook() const { return true; }
  virtual bool WorkbookMode() const = 0;
  virtual bool ShowIcons() const = 0;
  virtual void SetWorkbookMode(bool on) = 0;
  virtual void SetShowIcons(bool on) = 0;
  // "Screen Mode Settings"
  virtual void SaveScreenMode(CRegistryHive& hive, const std::string& section) = 0;
  virtual void LoadScreenMode(const CRegistryHive& hive, const std::string& section) = 0;
  // 0x65D or 0x65E to every descendant of the main window.
  virtual void SendToDescendants(unsigned message) = 0;
  // After the placement was restored: restore from minimised, then the tip of the day.
  virtual void AfterPlacementRestored() {}
};

class CAdminWorkspaceManager {
 public:
  static constexpr const char* kRoot = "WorkState_v1_1";
  static constexpr const char* kStoreKey = "Workspace Store";
  static constexpr const char* kRecentKey = "Recent Workspace List";
  static constexpr const char* kExtension = ".tnw";
  // Bounds of what a workspace may hold; larger files, names and texts are not read.
  static constexpr size_t kMaxFileSize = 4u << 20;
  static constexpr size_t kMaxNameLength = 255;
  static constexpr size_t kMaxValueLength = 64u << 10;
  static constexpr size_t kMaxWindows = 256;

  // profileKey: the console's profile key in the current user's hive.
  CAdminWorkspaceManager(std::string profileKey, bool registryMode, IWorkspaceFrame* frame);

  bool IsRegistryMode() const { return m_registryMode; }
  void SetRegistryMode(bool registryMode);
  const std::string& CurrentWorkspace() const { return m_current; }
  void SetFilePattern(std::string pattern) { m_filePattern = std::move(pattern); }
  const std::string& FilePattern() const { return m_filePattern; }

  // Asked before a save; false (the user refused) cancels it. None: always yes.
  void SetSaveAllModified(std::function<bool()> ask) { m_saveAllModified = std::move(ask); }

  // Saves the current arrangement under the name (a workspace name in registry mode, a
  // file path in file mode). False when refused or when it cannot be written.
  bool SaveWorkspace(const std::string& name);
  // Opens the named workspace. False when it does not exist or cannot be read.
  bool OpenWorkspace(const std::string& name);
  // Reopens the most recent workspace of the current mode.
  bool OpenLastWorkspace();
  void CloseWorkspace() { m_current.clear(); }

  // Recent workspaces, newest first (at most 4), of the current mode.
  std::vector<std::string> RecentWorkspaces() const;
  // Names of the workspaces kept in the registry.
  std::vector<std::string> RegistryWorkspaces() const;

  // The tree of a workspace as written and read.
  void BuildTree(CRegistryHive& hive);
  void ApplyTree(const CRegistryHive& hive);
  // Text form of a tree; reading refuses texts over the size bound and trees without root.
  static std::string TreeToText(const CRegistryHive& hive);
  static bool TreeFromText(const std::string& text, CRegistryHive& hive);

  // Custom properties.
  void SetIntProperty(const std::string& key, int value);
  void SetStringProperty(const std::string& key, const std::string& value);
  bool GetIntProperty(const std::string& key, int& value, int defaultValue) const;
  bool GetStringProperty(const std::string& key, std::string& value,
                         const std::string& defaultValue) const;
  const std::map<std::string, std::string>& CustomProperties() const { return m_custom; }

  // Property sheets' positions by sheet name, and the hooks of the open sheets.
  std::map<std::string, std::pair<int, int>>& SheetPositions() { return m_sheetPositions; }
  void SetSheetHooks(std::function<void()> savePlacements,
                     std::function<void()> restorePlacements) {
    m_savePlacements = std::move(savePlacements);
    m_restorePlacements = std::move(restorePlacements);
  }

  const std::string& PendingServerAddress() const { return m_pendingServerAddress; }

  // Help ids of the open and save-as dialogs.
  static constexpr unsigned kOpenDialogHelpId = 92;
  static constexpr unsigned kSaveAsDialogHelpId = 93;

 private:
  void SaveSettings(CRegistryHive& hive);
  void LoadSettings(const CRegistryHive& hive);
  bool WriteRegistry(const std::string& name, const CRegistryHive& hive);
  bool ReadRegistry(const std::string& name, CRegistryHive& hive) const;
  void AddRecent(const std::string& name);
  std::string RecentKey() const;

  std::string m_profileKey;
  bool m_registryMode;
  IWorkspaceFrame* m_frame;
  std::string m_current;
  std::string m_filePattern = "*.tnw";
  std::string m_pendingServerAddress;
  std::map<std::string, std::string> m_custom;
  std::map<std::string, std::pair<int, int>> m_sheetPositions;
  std::function<bool()> m_saveAllModified;
  std::function<void()> m_savePlacements, m_restorePlacements;
};
