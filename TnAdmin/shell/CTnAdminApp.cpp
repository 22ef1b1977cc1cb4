#include "CTnAdminApp.h"

#include "AppMessageBox.h"
#include "TnTipOfDay.h"
#include "util/AdminUtilities.h"
#include "util/CXRRegistry.h"
#include "util/StringTable.h"

#include <QApplication>
#include <QFont>

namespace {

CTnAdminApp* g_app = nullptr;

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

CTnAdminApp::CTnAdminApp(std::string programFolder)
    : m_programFolder(WithSlash(std::move(programFolder))), m_help(m_programFolder) {
  g_app = this;
}

CTnAdminApp::~CTnAdminApp() {
  if (g_app == this) g_app = nullptr;
}

CTnAdminApp* CTnAdminApp::Instance() { return g_app; }

std::string CTnAdminApp::GetAppTitle() const { return LoadResString(kAppTitleId); }

std::string CTnAdminApp::GetProfileName() const {
  return GetAppTitle() + " " + FormatVersionText(3, 0, false);
}

std::string CTnAdminApp::GetProfileKey() const {
  return std::string("Software\\") + kRegistryKey + "\\" + GetProfileName();
}

std::string CTnAdminApp::GetMessageBoxesKey() const { return GetProfileKey() + "\\Message Boxes"; }

int CTnAdminApp::DoMessageBox(const std::string& text, unsigned style, unsigned helpPrompt) {
  return AppMessageBoxCore(text, style, helpPrompt, nullptr, RegHive::CurrentUser, 0);
}

void CTnAdminApp::WinHelp(uint32_t data, unsigned command) { m_help.WinHelp(data, command); }

bool CTnAdminApp::CheckHelpAvailable() {
  if (m_help.IsAvailable()) return true;
  constexpr unsigned kHelpMissing = 2065;
  ShowAppMessage(kHelpMissing, MB_OK | MB_ICONEXCLAMATION, MessageBoxValue{"Help Condrol"});
  return false;
}

void CTnAdminApp::ShowTipOfDay(bool atStartUp) {
  CXRRegistry profile;
  profile.Connect(RegHive::CurrentUser);
  const bool open = profile.Open(GetProfileKey());
  if (atStartUp) {
    uint32_t index = 0;
    uint32_t show = 1;
    if (open) {
      profile.ReadDword("CurrentTipOfDay", index, 0);
      profile.ReadDword("ShowAtStartupTipOfDay", show, 1);
    }
    m_tipIndex = static_cast<int>(index);
    m_showTipsAtStartUp = show != 0 ? 1 : 0;
    if (m_showTipsAtStartUp == 0) return;
  }
  const std::string path = m_programFolder + TnTipOfDay::kFileName;
  // Without a tip file (or without tips in it) there is nothing to show.
  std::vector<std::string> tips;
  if (!TnTipOfDay::LoadTips(path, tips) || tips.empty()) return;
  ++m_tipIndex;
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(QFontInfo(QApplication::font()).pixelSize());
  font.setWeight(QFont::Normal);
  TnTipOfDay dialog(tips, m_tipIndex, m_showTipsAtStartUp != 0, font);
  dialog.Run();
  m_tipIndex = dialog.GetCurrentIndex();
  m_showTipsAtStartUp = dialog.GetShowAtStartUp() ? 1 : 0;
  if (profile.Create(RegHive::CurrentUser, GetProfileKey())) {
    profile.WriteDword("CurrentTipOfDay", static_cast<uint32_t>(m_tipIndex));
    profile.WriteDword("ShowAtStartupTipOfDay", static_cast<uint32_t>(m_showTipsAtStartUp));
  }
}
