#pragma once

// The console's user interaction: message boxes are the console's own box (captioned with
// the application's title unless the caller names a caption); the rest is the shared Qt
// implementation.

#include "QtUserInteraction.h"

class CConsoleUserInteraction : public QtUserInteraction {
 public:
  // Installs itself for its lifetime.
  CConsoleUserInteraction();
  ~CConsoleUserInteraction() override;
  CConsoleUserInteraction(const CConsoleUserInteraction&) = delete;
  CConsoleUserInteraction& operator=(const CConsoleUserInteraction&) = delete;

  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  int MessageBoxWithHelp(const std::string& text, const std::string& caption, unsigned flags,
                         unsigned helpId) override;

 private:
  IUserInteraction* m_previous = nullptr;
};
