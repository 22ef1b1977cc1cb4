#pragma once

// Dialog 100: the agent's about box.

#include <QDialog>

class SUAboutDlg : public QDialog {
 public:
  static constexpr int kId = 100;
  explicit SUAboutDlg(QWidget* parent = nullptr);
};
