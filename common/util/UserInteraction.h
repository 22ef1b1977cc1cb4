#pragma once

// What the logic needs from a user interface: message boxes, the wait cursor, the warning
// beep and starting another program. The GUI installs its implementation at start-up;
// until then (and in programs without a GUI) a default answers without showing anything.
// Button, icon and answer codes are numbered as the Windows message box numbers them, so
// that the flags stored with the string table's texts and in the registry ("Message Boxes")
// keep their meaning.

#include <string>
#include <vector>

// Buttons (low nibble).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_TYPEMASK = 0xF;
// Icons; also the sound kinds of Beep.
constexpr unsigned MB_ICONHAND = 0x10;
constexpr unsigned MB_ICONERROR = MB_ICONHAND;
constexpr unsigned MB_ICONSTOP = MB_ICONHAND;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr unsigned MB_ICONASTERISK = 0x40;
constexpr unsigned MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr unsigned MB_ICONMASK = 0xF0;
// Default button.
constexpr unsigned MB_DEFBUTTON1 = 0x000;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr unsigned MB_DEFMASK = 0xF00;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The answer a user gives by pressing Enter: the default button of the box's buttons.
int DefaultMessageBoxAnswer(unsigned flags);

class IUserInteraction {
 public:
  virtual ~IUserInteraction() = default;

  // Shows text with the given buttons and icon and returns the button pressed (IDOK ...).
  // An empty caption means the application's title.
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
  // The same box with a Help button that opens the help page helpId; an implementation
  // without help pages shows the plain box.
  virtual int MessageBoxWithHelp(const std::string& text, const std::string& caption,
                                 unsigned flags, unsigned helpId) {
    (void)helpId;
    return MessageBox(text, caption, flags);
  }

  // Busy cursor; calls nest, each Begin is ended by one End.
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;

  // A short sound of the kind given by an icon flag (MB_ICONWARNING ...), 0 for the plain beep.
  virtual void Beep(unsigned kind) = 0;

  // Starts a program detached from this one: argv[0] is the program (looked up in PATH when
  // it holds no "/"), the rest its arguments, passed as they are (no shell). An empty
  // working directory keeps the current one. True when the program was started; on failure
  // errno says why.
  virtual bool StartProcess(const std::vector<std::string>& argv,
                            const std::string& workingDirectory) = 0;
};

// The installed implementation, or the silent default.
IUserInteraction& UserInteraction();

// Installs an implementation (null: back to the default) and returns the previous one
// (null when the default was in force). The caller keeps ownership.
IUserInteraction* SetUserInteraction(IUserInteraction* implementation);

// Short forms for the common calls.
inline int ShowMessageBox(const std::string& text, unsigned flags = MB_OK,
                          const std::string& caption = {}) {
  return UserInteraction().MessageBox(text, caption, flags);
}

inline int ShowMessageBoxWithHelp(const std::string& text, unsigned flags, unsigned helpId) {
  return UserInteraction().MessageBoxWithHelp(text, {}, flags, helpId);
}

// Shows the wait cursor for the life of the object.
class CWaitCursor {
 public:
  CWaitCursor() { UserInteraction().BeginWaitCursor(); }
  ~CWaitCursor() { UserInteraction().EndWaitCursor(); }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
};
