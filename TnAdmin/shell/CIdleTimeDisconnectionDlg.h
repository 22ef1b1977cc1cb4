#pragma once

// Dialog 668: the idle countdown. It counts down from 30 seconds, one tick a second, and
// ends with OK at 0 or on "&Disconnect Now" (2089); "&Stay Connected" (2090, the default
// button) ends it with Cancel. Tests drive the ticks themselves.

#include <QDialog>
#include <QTimer>

class CIdleTimeDisconnectionDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 668;
  static constexpr int kStartSeconds = 30;
  static constexpr int IDC_INACTIVE_TEXT = 2088;
  static constexpr int IDC_SECONDS = 2085;
  static constexpr int IDC_DISCONNECT_NOW = 2089;
  static constexpr int IDC_STAY_CONNECTED = 2090;

  // autoTick false: no timer of its own (tests call Tick).
  explicit CIdleTimeDisconnectionDlg(int minutes, bool autoTick = true, QWidget* parent = nullptr);

  int SecondsLeft() const { return m_seconds; }
  void Tick();

 private:
  int m_minutes;
  int m_seconds = kStartSeconds;
  QTimer m_timer;
};
