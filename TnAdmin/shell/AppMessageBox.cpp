/*
 * Runs a message box from request to answer. The ShowAppMessage overloads settle text, help id and
 * registry path and pass them down to AppMessageBoxWithCaption, which returns a kept answer if
 * there is one and otherwise finds an owner, has the layout built and runs a CAppMessageBox. A box
 * with a help id replaces the application's help prompt while it is up; the earlier prompt is put
 * back afterwards.
 */
#include "AppMessageBox.h"

#include "CAppMessageBox.h"
#include "CMainFrame.h"
#include "CTnAdminApp.h"
#include "ModalDialogTracker.h"
#include "util/CXRRegistry.h"
#include "util/StringTable.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

namespace {

constexpr unsigned kDontShowAgainId = 32746;

// Tries the tracker's owner first, then a visible main window, and for task-modal boxes a visible
// parentless top-level window that may own dialogs. Null is a valid result: the box is then sized
// by the screen and not centred over anything.
QWidget* DefaultOwner(unsigned style) {
  if (QWidget* safe = CModalDialogTracker::SafeOwner()) return safe;
  // Otherwise the main window, as long as it is up.
  if (CTnAdminApp* app = CTnAdminApp::Instance()) {
    QWidget* main = app->MainFrame();
    if (main && main->isVisible()) return main;
  }
  if (style & MB_TASKMODAL) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->isVisible() && top->parentWidget() == nullptr &&
          CModalDialogTracker::CanOwnDialogs(top))
        return top;
    }
  }
  return nullptr;
}

QString DefaultCaption() {
  if (CTnAdminApp* app = CTnAdminApp::Instance()) return QString::fromStdString(app->GetAppTitle());
  return QFileInfo(QApplication::applicationFilePath()).fileName();
}

}  // namespace

bool SplitMessageBoxPath(const std::string& path, std::string& key, std::string& value) {
  key.clear();
  value.clear();
  if (path.size() <= 2 || path.front() == '\\' || path.back() == '\\') return false;
  // The last backslash parts key and value: A\B\C gives key A\B and value C.
  const size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return false;
  key = path.substr(0, slash);
  value = path.substr(slash + 1);
  return true;
}

int AppMessageBoxWithCaption(const std::string& text, const QString& caption, unsigned style,
                             unsigned helpId, const char* registryPath, RegHive root,
                             unsigned checkCaptionId, QWidget* owner) {
  // A style whose type has no button set would leave a box nobody could answer.
  if (MessageBoxButtons(style).empty()) return 0;
  std::string key;
  std::string value;
  const bool withCheck = registryPath && SplitMessageBoxPath(registryPath, key, value);
  if (withCheck) {
    // A kept answer ends the box before anyone sees it; a missing key or value shows it.
    CXRRegistry registry;
    registry.Connect(root);
    uint32_t stored = 0;
    // Zero counts as no answer: it is what the box writes when the check was ticked and cleared
    // again.
    if (registry.Open(key) && registry.ReadDword(value, stored) && stored != 0)
      return static_cast<int>(stored);
  }

  CTnAdminApp* app = CTnAdminApp::Instance();
  unsigned ownPrompt = 0;
  // Without an application object a local stands in, so the code below needs no second path.
  unsigned* prompt = app ? app->HelpPromptAddress() : &ownPrompt;
  const unsigned previousPrompt = *prompt;
  // Help id 500 becomes prompt 0x201F4. With id 0 the prompt already in force stays and serves
  // this box too.
  if (helpId != 0) *prompt = helpId + kHelpIdOffset;
  const unsigned boxPrompt = *prompt;

  QString checkCaption;
  if (withCheck) {
    checkCaption = QString::fromStdString(LoadResString(checkCaptionId));
    if (checkCaptionId == 0 || checkCaption.isEmpty())
      checkCaption = QString::fromStdString(LoadResString(kDontShowAgainId));
  }
  if (owner == nullptr) owner = DefaultOwner(style);
  const MessageBoxTemplate tpl = BuildMessageBoxTemplate(
      QString::fromStdString(text), caption.isEmpty() ? DefaultCaption() : caption, style,
      checkCaption, owner);
  int answer = 0;
  {
    // An empty value name tells the box to leave out the check box and write nothing.
    CAppMessageBox box(tpl, key, withCheck ? value : std::string(), root, boxPrompt, owner);
    answer = box.Run();
  }
  *prompt = previousPrompt;
  return answer;
}

int AppMessageBoxCore(const std::string& text, unsigned style, unsigned helpId,
                      const char* registryPath, RegHive root, unsigned checkCaptionId,
                      QWidget* owner) {
  return AppMessageBoxWithCaption(text, {}, style, helpId, registryPath, root, checkCaptionId,
                                  owner);
}

int ShowAppMessage(unsigned stringId, unsigned style, const char* registryPath, RegHive root,
                   unsigned checkCaptionId, int helpId) {
  const unsigned help = helpId == -1 ? stringId : static_cast<unsigned>(helpId);
  return AppMessageBoxCore(LoadResString(stringId), style, help, registryPath, root,
                           checkCaptionId);
}

int ShowAppMessage(const std::string& text, unsigned style, const char* registryPath, RegHive root,
                   unsigned checkCaptionId, int helpId) {
  const unsigned help = helpId < 0 ? 0u : static_cast<unsigned>(helpId);
  return AppMessageBoxCore(text, style, help, registryPath, root, checkCaptionId);
}

// An empty result means there is no place to keep the answer; the callers turn it into a null path
// and the box appears without a check box.
std::string MessageBoxValuePath(const MessageBoxValue& value) {
  std::string name = value.name;
  while (!name.empty() && name.front() == '\\') name.erase(0, 1);
  if (name.empty()) return {};
  CTnAdminApp* app = CTnAdminApp::Instance();
  if (app == nullptr) return {};
  return app->GetMessageBoxesKey() + "\\" + name;
}

int ShowAppMessage(unsigned stringId, unsigned style, const MessageBoxValue& value, int helpId) {
  const std::string path = MessageBoxValuePath(value);
  return ShowAppMessage(stringId, style, path.empty() ? nullptr : path.c_str(),
                        RegHive::CurrentUser, 0, helpId);
}

int ShowAppMessage(const std::string& text, unsigned style, const MessageBoxValue& value,
                   int helpId) {
  const std::string path = MessageBoxValuePath(value);
  return ShowAppMessage(text, style, path.empty() ? nullptr : path.c_str(), RegHive::CurrentUser, 0,
                        helpId);
}
