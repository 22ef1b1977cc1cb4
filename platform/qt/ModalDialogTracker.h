#pragma once

// The one place every modal dialog of the console goes through. Qt leaves the main window
// enabled under a modal dialog, so the console reports "a modal dialog is open" itself:
// server messages are held while one is open and replayed, in arrival order, when the
// last one closes.

class QDialog;
class QWidget;

class CModalDialogTracker {
 public:
  // Marks a modal dialog as open for the scope's lifetime (for dialogs run by other
  // means than RunModal, such as QMessageBox::exec or a file dialog).
  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  // Runs the dialog modally; returns its result code.
  static int RunModal(QDialog& dialog);

  // The window a new modal dialog stands over: the active modal dialog, else the active
  // window; null when that one may delete itself while the dialog is up (the splash, a
  // window deleted when it closes), which would take a dialog it owns with it.
  static QWidget* SafeOwner();
  static bool CanOwnDialogs(const QWidget* window);
};
