#pragma once

// The user interaction of the GUI programs: Qt message boxes captioned with the
// application's title, the override cursor, the system beep and detached processes.
// Install it with SetUserInteraction once the QApplication exists.

#include "util/UserInteraction.h"

#include <QString>

class QtUserInteraction : public IUserInteraction {
 public:
  // Caption of boxes asked for without one; empty: the application's display name.
  explicit QtUserInteraction(QString applicationTitle = {});

  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  void Beep(unsigned kind) override;
  bool StartProcess(const std::vector<std::string>& argv,
                    const std::string& workingDirectory) override;

 private:
  QString m_title;
  int m_waitDepth = 0;
};
