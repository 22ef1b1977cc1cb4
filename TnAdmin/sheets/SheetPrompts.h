#pragma once

// The message boxes of a property sheet's warnings. The console installs its own message
// box (with the check box "Do not show this message next time" for kept answers); until
// then a kept answer is read from the registry below the message-box key and everything
// else is shown through the user interaction.

#include <string>

class ISheetPrompts {
 public:
  virtual ~ISheetPrompts() = default;
  // The application's message box for a string; with a value name the answer may be kept
  // under that name below the message-box key, and a kept answer is returned at once.
  virtual int ShowAppMessage(unsigned stringId, unsigned style, const std::string& valueName) = 0;
  // A plain box of the string's text.
  virtual int MessageBox(unsigned stringId, unsigned style) = 0;
};

class CSheetPrompts : public ISheetPrompts {
 public:
  int ShowAppMessage(unsigned stringId, unsigned style, const std::string& valueName) override;
  int MessageBox(unsigned stringId, unsigned style) override;

  // Key of the kept answers below HKEY_CURRENT_USER (the console's profile key followed by
  // "\Message Boxes"); empty: none are read.
  static void SetMessageBoxesKey(const std::string& key);
  static const std::string& GetMessageBoxesKey();
};

ISheetPrompts& SheetPrompts();
// Installs the console's prompts (null: the default); returns the previous ones.
ISheetPrompts* SetSheetPrompts(ISheetPrompts* prompts);
