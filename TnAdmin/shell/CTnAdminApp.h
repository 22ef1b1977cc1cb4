#pragma once

// The console's application object, so far what the message box, the tip of the day and
// help need of it: the title, the per-user settings key, the message-box hook, help
// routing and the tip of the day. One instance at a time; it registers itself.

#include "CHelpService.h"

#include <cstdint>
#include <memory>
#include <string>

class CTnAdminApp {
 public:
  // String 57344, the caption of every message box.
  static constexpr unsigned kAppTitleId = 57344;
  // The registry key below "Software" and the version text of the profile name.
  static constexpr const char* kRegistryKey = "Tolvan";

  // programFolder: the program file's folder (a trailing "/" is added when missing).
  explicit CTnAdminApp(std::string programFolder);
  virtual ~CTnAdminApp();
  CTnAdminApp(const CTnAdminApp&) = delete;
  CTnAdminApp& operator=(const CTnAdminApp&) = delete;

  // The live application object, or null.
  static CTnAdminApp* Instance();

  std::string GetAppTitle() const;
  // The title, a blank and the version text 3.00.
  std::string GetProfileName() const;
  // "Software\Tolvan\" + the profile name (in the current user's hive).
  std::string GetProfileKey() const;
  // The profile key + "\Message Boxes": where kept message-box answers live.
  std::string GetMessageBoxesKey() const;
  const std::string& GetProgramFolder() const { return m_programFolder; }

  // The framework's message-box hook: the console's box without check box.
  virtual int DoMessageBox(const std::string& text, unsigned style, unsigned helpPrompt);

  // Help requests (command 1 context, 2 quit, 3 index, 4 help on help, 11 finder).
  virtual void WinHelp(uint32_t data, unsigned command);
  CHelpService& Help() { return m_help; }
  // At start-up: tells the user once (message 2065, which its check box can silence) that
  // help is missing. True when help is available.
  bool CheckHelpAvailable();

  // The help prompt id that the next help request without context uses; message boxes
  // replace it while they are up.
  unsigned* HelpPromptAddress() { return &m_helpPrompt; }

  // Shows the tip of the day; with atStartUp the settings are read first and a cleared
  // "show at start-up" flag stops it.
  void ShowTipOfDay(bool atStartUp);
  int GetTipIndex() const { return m_tipIndex; }
  int GetShowTipsAtStartUp() const { return m_showTipsAtStartUp; }

 private:
  std::string m_programFolder;
  CHelpService m_help;
  unsigned m_helpPrompt = 0;
  int m_tipIndex = -1;
  int m_showTipsAtStartUp = 1;
};
