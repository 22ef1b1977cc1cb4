#pragma once

// Dialog 102: the agent's progress while it copies the installer.

#include "SUCourierProgress.h"

#include <QDialog>

class QProgressBar;

class SUCourierDlg : public QDialog, public ISUCourierProgress {
 public:
  static constexpr int kId = 102;
  static constexpr int kProgressId = 1000;
  static constexpr int kAboutCommand = 16;

  explicit SUCourierDlg(QWidget* parent = nullptr);

  void Show() override;
  void SetPosition(int percentage) override;
  void Hide() override;
  bool CancelRequested() override { return m_cancel; }
  void Pump() override;

  // The about entry of the window's menu (command 16).
  void OnSysCommand(int command);

  // Esc and the close command stop the copy rather than close the window.
  void reject() override;

 private:
  QProgressBar* m_progress = nullptr;
  bool m_cancel = false;
};
