#include "CConsoleUserInteraction.h"

#include "AppMessageBox.h"
#include "CAppMessageBox.h"
#include "CTnAdminApp.h"

CConsoleUserInteraction::CConsoleUserInteraction() { m_previous = SetUserInteraction(this); }

CConsoleUserInteraction::~CConsoleUserInteraction() {
  if (&UserInteraction() == this) SetUserInteraction(m_previous);
}

int CConsoleUserInteraction::MessageBox(const std::string& text, const std::string& caption,
                                        unsigned flags) {
  if (caption.empty()) {
    if (CTnAdminApp* app = CTnAdminApp::Instance()) return app->DoMessageBox(text, flags, 0);
  }
  return AppMessageBoxWithCaption(text, QString::fromStdString(caption), flags, 0, nullptr,
                                  RegHive::CurrentUser, 0, nullptr);
}

int CConsoleUserInteraction::MessageBoxWithHelp(const std::string& text, const std::string& caption,
                                                unsigned flags, unsigned helpId) {
  if (caption.empty()) {
    if (CTnAdminApp* app = CTnAdminApp::Instance())
      return app->DoMessageBox(text, flags | MB_HELP, helpId);
  }
  return AppMessageBoxWithCaption(text, QString::fromStdString(caption), flags | MB_HELP, helpId,
                                  nullptr, RegHive::CurrentUser, 0, nullptr);
}
