#pragma once

// The console's own message box: every box of the console, including those the framework
// raises for a string id, is this dialog. It answers like a system box (the id of the
// button pressed) and can carry the check box "Do not show this message next time": the
// answer given while it was ticked is kept as a DWORD in the registry, and the next call
// with the same path returns it at once without showing anything.
//
// Texts are shown as plain text, exactly as passed: nothing here formats them again.

#include "RegistryStore.h"
#include "util/UserInteraction.h"

#include <string>

class QWidget;

// Style bits beyond the button types and icons of UserInteraction.h.
constexpr unsigned MB_YESTOALLNO = 0x6;        // Yes, Yes To All, No, No To All
constexpr unsigned MB_YESTOALLNOCANCEL = 0x7;  // the same and Cancel
constexpr unsigned MB_DEFBUTTON4 = 0x300;
constexpr unsigned MB_SYSTEMMODAL = 0x1000;
constexpr unsigned MB_TASKMODAL = 0x2000;
constexpr unsigned MB_HELP = 0x4000;
constexpr unsigned MB_SETFOREGROUND = 0x10000;
constexpr unsigned MB_TOPMOST = 0x40000;
constexpr unsigned MB_RIGHT = 0x80000;
constexpr unsigned MB_RTLREADING = 0x100000;

constexpr int IDHELP = 9;
constexpr int IDYESTOALL = 10;
constexpr int IDNOTOALL = 11;
// The check box "Do not show this message next time".
constexpr int IDC_DONT_SHOW_AGAIN = 12;
// The static controls of the icon and the text.
constexpr int IDC_MSGBOX_ICON = 20;
constexpr int IDC_MSGBOX_TEXT = 65535;

// Help requests of message boxes travel as prompt id = help id + this offset.
constexpr unsigned kHelpIdOffset = 0x20000;

// Shows the box and returns the button id that closed it (0 for a box without buttons).
// helpId 0: none. A usable registry path ("key\\value") adds the check box and keeps the
// answer under root; checkCaptionId 0 (or a string that does not load) gives the standard
// caption. owner null: the active window.
int AppMessageBoxCore(const std::string& text, unsigned style, unsigned helpId,
                      const char* registryPath, RegHive root, unsigned checkCaptionId,
                      QWidget* owner = nullptr);

// Loads the text of the string id and shows it; helpId -1 means the string id.
int ShowAppMessage(unsigned stringId, unsigned style, const char* registryPath = nullptr,
                   RegHive root = RegHive::CurrentUser, unsigned checkCaptionId = 0,
                   int helpId = -1);
// The same with the text itself (never read as a format); helpId -1 means none.
int ShowAppMessage(const std::string& text, unsigned style, const char* registryPath = nullptr,
                   RegHive root = RegHive::CurrentUser, unsigned checkCaptionId = 0,
                   int helpId = -1);

// The place of a kept answer given by its value name alone, as the sheets and pages name
// it ("MP Without HW", also written "\\MP Without HW"): below the application's message
// box key in the current user's hive.
struct MessageBoxValue {
  std::string name;
};
std::string MessageBoxValuePath(const MessageBoxValue& value);
int ShowAppMessage(unsigned stringId, unsigned style, const MessageBoxValue& value,
                   int helpId = -1);
int ShowAppMessage(const std::string& text, unsigned style, const MessageBoxValue& value,
                   int helpId = -1);

// True when the path can keep an answer: longer than 2 characters, with a backslash that is
// neither its first nor its last character, and not ending with a backslash. Splits it at
// its last backslash.
bool SplitMessageBoxPath(const std::string& path, std::string& key, std::string& value);
