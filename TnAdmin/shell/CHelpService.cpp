/*
 * Turns a help command and its data value into a local HTML page and shows it. WinHelp gets the
 * path from PageFor and passes it to the caller's opener, or to the built-in window opener when
 * none is set. That opener reuses its window and moves it under the current owner first. Qt may
 * delete the window along with its owner, hence the guarded pointers.
 */
#include "CHelpService.h"

#include "CHelpWindow.h"
#include "CTnAdminApp.h"
#include "CMainFrame.h"
#include "ResourceStrings.h"

#include <QApplication>
#include <QEvent>
#include <QString>

#include <sys/stat.h>

namespace {

constexpr unsigned IDS_HELP_PAGE_MISSING = 61705;

bool IsFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Hands the help window back to the main window when the modal dialog that owned it goes,
// so that the window outlives the dialog.
class COwnerWatch : public QObject {
 public:
  // As a child of the owner, the watch cannot outlive it.
  COwnerWatch(QWidget* owner, CHelpWindow* window) : QObject(owner), m_window(window) {
    owner->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    // Visibility is read first because setParent hides the window. The watch is still inside its
    // own filter, so it goes through deleteLater.
    if (event->type() == QEvent::Hide && m_window) {
      const bool visible = m_window->isVisible();
      CMainFrame* frame = CTnAdminApp::Instance() ? CTnAdminApp::Instance()->MainFrame() : nullptr;
      m_window->setParent(frame, Qt::Window);
      if (visible) m_window->show();
      deleteLater();
    }
    return false;
  }

 private:
  QPointer<CHelpWindow> m_window;
};

}  // namespace

CHelpWindowOpener::~CHelpWindowOpener() { delete m_window.data(); }

CHelpWindow* CHelpWindowOpener::Window() const { return m_window.data(); }

// contentsPath matters only when a window is made. Reparenting leaves an existing window hidden
// until ShowPage shows it again.
CHelpWindow* CHelpWindowOpener::Ensure(const std::string& contentsPath) {
  QWidget* owner = QApplication::activeModalWidget();
  if (owner == nullptr && CTnAdminApp::Instance()) owner = CTnAdminApp::Instance()->MainFrame();
  if (!m_window) m_window = new CHelpWindow(QString::fromStdString(contentsPath), owner);
  if (m_window->parentWidget() != owner) {
    const QRect geometry = m_window->geometry();
    m_window->setParent(owner, Qt::Window);
    m_window->setGeometry(geometry);
    delete m_ownerWatch.data();
    if (owner && owner == QApplication::activeModalWidget())
      m_ownerWatch = new COwnerWatch(owner, m_window);
  }
  return m_window;
}

bool CHelpWindowOpener::OpenPage(const std::string& path) {
  // "/a/help/5.html" gives "/a/help/"; without a slash, npos + 1 wraps to 0 and the folder is
  // empty.
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  Ensure(folder + "contents.html")->ShowPage(QString::fromStdString(path));
  return true;
}

bool CHelpWindowOpener::OpenMissingPage(const std::string& contentsPath, uint32_t context) {
  Ensure(contentsPath)
      ->ShowPage(QString::fromStdString(contentsPath),
                 ResString(IDS_HELP_PAGE_MISSING).arg(context));
  return true;
}

void CHelpWindowOpener::CloseAll() {
  if (m_window) m_window->close();
}

CHelpService::CHelpService(std::string programFolder) : m_programFolder(std::move(programFolder)) {}

std::string CHelpService::PageFor(uint32_t data, unsigned command) const {
  const std::string contents = HelpFolder() + "contents.html";
  switch (command) {
    case HELP_CONTEXT: {
      if (data < kFirstContext || data > kLastContext) return {};
      // 0x20005 gives 5.html; 0x20000 and 0x27FFF are out of range and open nothing.
      const std::string page = HelpFolder() + std::to_string(data - kContextBase) + ".html";
      return IsFile(page) ? page : contents;
    }
    case HELP_INDEX:
      return HelpFolder() + "index.html";
    case HELP_HELPONHELP:
    case HELP_FINDER:
      return contents;
    default:
      return {};
  }
}

bool CHelpService::IsAvailable() const { return IsFile(HelpFolder() + "contents.html"); }

bool CHelpService::WinHelp(uint32_t data, unsigned command) {
  IHelpPageOpener& opener = m_opener ? *m_opener : m_window;
  // Comes before the availability check, so the window closes even when the pages are gone.
  if (command == HELP_QUIT) {
    opener.CloseAll();
    return false;
  }
  if (!IsAvailable()) return false;
  const std::string page = PageFor(data, command);
  if (page.empty()) return false;
  const std::string contents = HelpFolder() + "contents.html";
  // A numbered page is never named contents.html, so equality means that PageFor fell back.
  if (command == HELP_CONTEXT && page == contents)
    return opener.OpenMissingPage(contents, data - kContextBase);
  return opener.OpenPage(page);
}
