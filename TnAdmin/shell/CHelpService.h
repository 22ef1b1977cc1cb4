#pragma once

// Help without a compiled help file: requests open local HTML pages of the program folder's
// "help" folder through an opener (the desktop's browser in the console, a fake in tests).
//   contents.html  the table of contents
//   index.html     the index
//   <n>.html       the page of context number n (contents when it is missing)
// Without the contents page help counts as missing and requests open nothing.

#include <cstdint>
#include <string>

class IHelpPageOpener {
 public:
  virtual ~IHelpPageOpener() = default;
  // Opens the local file; false when it could not be opened.
  virtual bool OpenPage(const std::string& path) = 0;
};

// Opens pages with the desktop's handler for HTML files.
class CDesktopHelpOpener : public IHelpPageOpener {
 public:
  bool OpenPage(const std::string& path) override;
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

  // Null: the desktop opener. The caller keeps ownership.
  void SetOpener(IHelpPageOpener* opener) { m_opener = opener; }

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
  CDesktopHelpOpener m_desktop;
};
