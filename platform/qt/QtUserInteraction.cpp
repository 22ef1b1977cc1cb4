/*
 * Turns calls to the program's own message box, cursor and process interface into Qt ones.
 * MessageBox works in flag values on the way in and answer codes on the way out: ButtonsOf and
 * IconOf translate the flags, kButtons translates the pressed button back. The wait cursor calls
 * must come in pairs, counted in m_waitDepth. StartProcess reports success by its result and
 * leaves the reason for a failure in errno.
 */
#include "QtUserInteraction.h"

#include "ModalDialogTracker.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStringList>

#include <cerrno>
#include <unistd.h>

namespace {

struct ButtonAnswer {
  QMessageBox::StandardButton button;
  int answer;
};

// Searched by button after the box has closed. A button offered by ButtonsOf needs a row here, or
// pressing it would end in the fallback answer.
constexpr ButtonAnswer kButtons[] = {
    {QMessageBox::Ok, IDOK},       {QMessageBox::Cancel, IDCANCEL}, {QMessageBox::Abort, IDABORT},
    {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}, {QMessageBox::Yes, IDYES},
    {QMessageBox::No, IDNO},
};

// Buttons of each box type, in the order the default-button flags count them.
QList<QMessageBox::StandardButton> ButtonsOf(unsigned type) {
  switch (type) {
    case MB_OKCANCEL:
      return {QMessageBox::Ok, QMessageBox::Cancel};
    case MB_ABORTRETRYIGNORE:
      return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    case MB_YESNOCANCEL:
      return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case MB_YESNO:
      return {QMessageBox::Yes, QMessageBox::No};
    case MB_RETRYCANCEL:
      return {QMessageBox::Retry, QMessageBox::Cancel};
    default:
      return {QMessageBox::Ok};
  }
}

QMessageBox::Icon IconOf(unsigned flags) {
  switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONASTERISK:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

QtUserInteraction::QtUserInteraction(QString applicationTitle)
    : m_title(std::move(applicationTitle)) {}

int QtUserInteraction::MessageBox(const std::string& text, const std::string& caption,
                                  unsigned flags) {
  QString title = QString::fromStdString(caption);
  if (title.isEmpty()) title = m_title.isEmpty() ? QApplication::applicationDisplayName() : m_title;
  // The list keeps the order that the default-button index needs, while the set built from it
  // below has no order.
  const QList<QMessageBox::StandardButton> buttons = ButtonsOf(flags & MB_TYPEMASK);
  QMessageBox::StandardButtons set;
  for (auto b : buttons) set |= b;
  QMessageBox box(IconOf(flags), title, QString::fromStdString(text), set,
                  CModalDialogTracker::SafeOwner());
  // The default button is a zero-based index kept in bits 8 and up. MB_YESNO with 0x100 gives 1,
  // the No button; an index past the end, such as 2 on that box, falls back to the first button.
  const qsizetype def = static_cast<qsizetype>((flags & MB_DEFMASK) >> 8);
  box.setDefaultButton(buttons.value(def < buttons.size() ? def : 0));
  // Closing the box counts as Cancel where there is one, as OK for a plain box.
  if (set & QMessageBox::Cancel) {
    box.setEscapeButton(QMessageBox::Cancel);
  } else if (buttons.size() == 1) {
    box.setEscapeButton(QMessageBox::Ok);
  }
  CModalDialogTracker::RunModal(box);
  QAbstractButton* clicked = box.clickedButton();
  // With no clicked button this is NoButton, which matches no table row, so the answer comes from
  // the last line.
  const QMessageBox::StandardButton pressed = box.standardButton(clicked);
  for (const ButtonAnswer& b : kButtons) {
    if (b.button == pressed) return b.answer;
  }
  return (set & QMessageBox::Cancel) ? IDCANCEL : DefaultMessageBoxAnswer(flags);
}

void QtUserInteraction::BeginWaitCursor() {
  // Qt stacks override cursors, so nested calls each push one and the wait cursor stays until the
  // outermost End.
  ++m_waitDepth;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUserInteraction::EndWaitCursor() {
  if (m_waitDepth == 0) return;  // an End without its Begin must not undo another's cursor
  --m_waitDepth;
  QApplication::restoreOverrideCursor();
}

void QtUserInteraction::Beep(unsigned) { QApplication::beep(); }

bool QtUserInteraction::StartProcess(const std::vector<std::string>& argv,
                                     const std::string& workingDirectory) {
  if (argv.empty() || argv[0].empty()) {
    errno = EINVAL;
    return false;
  }
  // QProcess does not tell why a start failed: a program given by its path that cannot be
  // run is found out here, with its reason.
  if (argv[0].find('/') != std::string::npos && access(argv[0].c_str(), X_OK) != 0) return false;
  // The program name is left out here because QProcess takes it separately. Arguments stay
  // separate strings and no shell splits them.
  QStringList arguments;
  for (size_t i = 1; i < argv.size(); ++i) arguments << QString::fromStdString(argv[i]);
  // Cleared so that an older error is not taken for the reason of this start.
  errno = 0;
  if (QProcess::startDetached(QString::fromStdString(argv[0]), arguments,
                              QString::fromStdString(workingDirectory)))
    return true;
  // Callers find a nonzero errno after a failure, even when the start left none behind.
  if (errno == 0) errno = ENOEXEC;
  return false;
}
