/*
 * Routes message boxes without a caption to the application object and captioned ones straight to
 * AppMessageBoxWithCaption, while the object stands in as the current user interaction.
 */
#include "CConsoleUserInteraction.h"

#include "AppMessageBox.h"
#include "CAppMessageBox.h"
#include "CTnAdminApp.h"

namespace {

int ShowBox(const std::string& text, const std::string& caption, unsigned flags, unsigned helpId) {
  if (caption.empty()) {
    // Without an application object the call falls through, and the empty caption then stands for
    // the application's title.
    if (CTnAdminApp* app = CTnAdminApp::Instance()) return app->DoMessageBox(text, flags, helpId);
  }
  return AppMessageBoxWithCaption(text, QString::fromStdString(caption), flags, helpId, nullptr,
                                  RegHive::CurrentUser, 0, nullptr);
}

}  // namespace

CConsoleUserInteraction::CConsoleUserInteraction() { m_previous = SetUserInteraction(this); }

CConsoleUserInteraction::~CConsoleUserInteraction() {
  // Restores the previous handler only while this one is current; otherwise a handler installed
  // later would be dropped.
  if (&UserInteraction() == this) SetUserInteraction(m_previous);
}

int CConsoleUserInteraction::MessageBox(const std::string& text, const std::string& caption,
                                        unsigned flags) {
  return ShowBox(text, caption, flags, 0);
}

int CConsoleUserInteraction::MessageBoxWithHelp(const std::string& text, const std::string& caption,
                                                unsigned flags, unsigned helpId) {
  return ShowBox(text, caption, flags | MB_HELP, helpId);
}
