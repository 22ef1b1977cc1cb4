#pragma once

// Options page 652 "Workspaces" (help id 8): reload the last workspace at start-up, save
// it on exit, where workspaces live (file or registry) and the idle minutes (0-1440).

#include "CQtPropertyPage.h"

class CDataExchange;

class CWorkspaceOptionsTab : public CQtPropertyPage {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 652;
  static constexpr unsigned kHelpId = 8;
  static constexpr int IDC_SAVE_ON_EXIT = 2004;
  static constexpr int IDC_LOAD_ON_START = 2005;
  static constexpr int IDC_TO_FILE = 2048;
  static constexpr int IDC_TO_REGISTRY = 2049;
  static constexpr int IDC_MINUTES = 2086;
  static constexpr int IDC_MINUTES_SPIN = 2087;
  static constexpr int kMaxMinutes = 1440;

  explicit CWorkspaceOptionsTab(QWidget* parent = nullptr);

  int m_loadOnStart = 1;
  int m_saveOnExit = 1;
  int m_persistence = 1;  // 0 file, 1 registry
  int m_minutes = 15;

  void OnInitDialog() override;
  bool OnApply() override;
  // Controls to fields with the checks; false (message shown, control focused) on failure.
  bool Save();

 private:
  void DoDataExchange(CDataExchange& dx);
};
