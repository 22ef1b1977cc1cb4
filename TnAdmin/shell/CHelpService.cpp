#include "CHelpService.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <sys/stat.h>

namespace {

bool IsFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool CDesktopHelpOpener::OpenPage(const std::string& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

CHelpService::CHelpService(std::string programFolder) : m_programFolder(std::move(programFolder)) {}

std::string CHelpService::PageFor(uint32_t data, unsigned command) const {
  const std::string contents = HelpFolder() + "contents.html";
  switch (command) {
    case HELP_CONTEXT: {
      if (data < kFirstContext || data > kLastContext) return {};
      const std::string page = HelpFolder() + std::to_string(data - kContextBase) + ".html";
      return IsFile(page) ? page : contents;
    }
    case HELP_INDEX:
      return HelpFolder() + "index.html";
    case HELP_HELPONHELP:
    case HELP_FINDER:
      return contents;
    default:  // quit: the pages live in the browser, nothing of ours to close
      return {};
  }
}

bool CHelpService::IsAvailable() const { return IsFile(HelpFolder() + "contents.html"); }

bool CHelpService::WinHelp(uint32_t data, unsigned command) {
  if (!IsAvailable()) return false;
  const std::string page = PageFor(data, command);
  if (page.empty()) return false;
  IHelpPageOpener& opener = m_opener ? *m_opener : m_desktop;
  return opener.OpenPage(page);
}
