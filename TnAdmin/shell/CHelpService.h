#pragma once

// Help without a compiled help file: requests open local HTML pages of the program folder's
// "help" folder through an opener (the console's own help window, a fake in tests).
//   contents.html  the table of contents
//   index.html     the index
//   <n>.html       the page of context number n (the contents with a note when it is missing)
// Without the contents page help counts as missing and requests open nothing.

#include <QPointer>

#include <cstdint>
#include <string>

class CHelpWindow;
class QObject;
class QWidget;

class IHelpPageOpener {
 public:
  virtual ~IHelpPageOpener() = default;
  // Opens the local file; false when it could not be opened.
  virtual bool OpenPage(const std::string& path) = 0;
  // The page of a context number is missing: opens the contents, saying so.
  virtual bool OpenMissingPage(const std::string& contentsPath, uint32_t /*context*/) {
    return OpenPage(contentsPath);
  }
  // Closes what the opener shows (HELP_QUIT).
  virtual void CloseAll() {}
};

// Opens pages in the console's help window: one window, made at the first request, owned by
// the main window (or, while a modal dialog is up, by that dialog so that it stays usable).
class CHelpWindowOpener : public IHelpPageOpener {
 public:
  CHelpWindowOpener() = default;
  ~CHelpWindowOpener() override;
  CHelpWindowOpener(const CHelpWindowOpener&) = delete;
  CHelpWindowOpener& operator=(const CHelpWindowOpener&) = delete;

  bool OpenPage(const std::string& path) override;
  bool OpenMissingPage(const std::string& contentsPath, uint32_t context) override;
  void CloseAll() override;
  // The window, or null before the first request.
  CHelpWindow* Window() const;

 private:
  CHelpWindow* Ensure(const std::string& contentsPath);

  QPointer<CHelpWindow> m_window;
  QPointer<QObject> m_ownerWatch;
};

class CHelpService {
 public:
  static constexpr unsigned HELP_CONTEXT = 1;
  static constexpr unsigned HELP_QUIT = 2;
  static constexpr unsigned HELP_INDEX = 3;
  static constexpr unsigned HELP_HELPONHELP = 4;
  static constexpr unsigned HELP_FINDER = 11;
  static constexpr uint32_t kFirstContext = 0x20001;
  static constexpr uint32_t kLastContext = 0x27FFE;
  static constexpr uint32_t kContextBase = 0x20000;

  explicit CHelpService(std::string programFolder);

  // Null: the help window. The caller keeps ownership.
  void SetOpener(IHelpPageOpener* opener) { m_opener = opener; }
  CHelpWindowOpener& WindowOpener() { return m_window; }

  std::string HelpFolder() const { return m_programFolder + "help/"; }
  // False when the pages are missing (no contents page): requests then open nothing.
  bool IsAvailable() const;
  // The page a request opens; empty when it opens nothing.
  std::string PageFor(uint32_t data, unsigned command) const;
  // Opens the page of the request; false when it opens nothing.
  bool WinHelp(uint32_t data, unsigned command);

 private:
  std::string m_programFolder;
  IHelpPageOpener* m_opener = nullptr;
  CHelpWindowOpener m_window;
};
