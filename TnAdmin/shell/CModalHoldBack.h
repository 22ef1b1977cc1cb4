#pragma once

// Holds server messages back while any application-modal dialog blocks the main window
// (ours, file dialogs, page set-up) and hands them over in arrival order when the window is
// unblocked. Qt reports the blocking to the main window itself, so no dialog has to
// announce itself.

#include <QObject>

class QWidget;

class CModalHoldBack : public QObject {
  Q_OBJECT

 public:
  // Watches the main window for its lifetime (it becomes the object's parent).
  explicit CModalHoldBack(QWidget* mainWindow);
  ~CModalHoldBack() override;

  bool IsBlocked() const { return m_blocked; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Block();
  void Unblock();

  QWidget* m_window;
  bool m_blocked = false;
};
