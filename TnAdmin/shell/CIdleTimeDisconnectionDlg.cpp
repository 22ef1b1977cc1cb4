/*
 * Warns an inactive user and counts down to a disconnection. The constructor fills the template's
 * labels, connects the two buttons and, if asked, starts a one-second timer that drives Tick. The
 * outcome is the dialog's result: accepted means disconnect, whether by button or by timeout, and
 * rejected means stay connected.
 */
#include "CIdleTimeDisconnectionDlg.h"

#include "CDialogBuilder.h"
#include "DialogTemplate.h"
#include "ResourceStrings.h"
#include "util/UserInteraction.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

namespace {

const DlgItem kItems[] = {
    {IDC_STATIC, DlgKind::Static,
     "When the timer below expires, you will be disconnected from all ZLMs to which you are "
     "logged in with change permission.",
     7, 7, 226, 26},
    {CIdleTimeDisconnectionDlg::IDC_INACTIVE_TEXT, DlgKind::Static,
     "You have been inactive for %d minutes.", 7, 36, 226, 10},
    {IDC_STATIC, DlgKind::Static, "Remaining time:", 7, 52, 60, 10},
    {CIdleTimeDisconnectionDlg::IDC_SECONDS, DlgKind::Static, "30", 70, 52, 20, 10},
    {IDC_STATIC, DlgKind::Static, "seconds.", 94, 52, 40, 10},
    {CIdleTimeDisconnectionDlg::IDC_DISCONNECT_NOW, DlgKind::Button, "&Disconnect Now", 40, 70, 70,
     14},
    {CIdleTimeDisconnectionDlg::IDC_STAY_CONNECTED, DlgKind::DefButton, "&Stay Connected", 130, 70,
     70, 14},
};
const DialogTemplate kTemplate = {CIdleTimeDisconnectionDlg::kDialogId,
                                  "Tolvan ZLM Zudozerovozoz",
                                  "MS Sans Serif",
                                  8,
                                  240,
                                  92,
                                  kItems,
                                  std::size(kItems)};

}  // namespace

CIdleTimeDisconnectionDlg::CIdleTimeDisconnectionDlg(int minutes, bool autoTick, QWidget* parent)
    : QDialog(parent), m_minutes(minutes) {
  setWindowTitle(QString::fromUtf8(kTemplate.caption));
  setProperty("dialogId", kDialogId);
  CDialogBuilder::Build(this, kTemplate);
  // Replaces the whole template text; its %d is never formatted.
  if (auto* text = FindControl<QLabel>(this, IDC_INACTIVE_TEXT))
    text->setText(QStringLiteral("You have been inactive for %1 minutes.").arg(m_minutes));
  // The label is written from m_seconds, so the start value comes from kStartSeconds and not from
  // the "30" in the template.
  if (auto* seconds = FindControl<QLabel>(this, IDC_SECONDS))
    seconds->setText(QString::number(m_seconds));
  if (auto* now = FindControl<QAbstractButton>(this, IDC_DISCONNECT_NOW))
    connect(now, &QAbstractButton::clicked, this, [this] {
      // Stopped before the dialog ends so that no later timeout can tick a finished dialog.
      m_timer.stop();
      accept();
    });
  if (auto* stay = FindControl<QPushButton>(this, IDC_STAY_CONNECTED)) {
    stay->setDefault(true);
    stay->setFocus();
    connect(stay, &QAbstractButton::clicked, this, [this] {
      m_timer.stop();
      reject();
    });
  }
  UserInteraction().Beep(MB_ICONWARNING);
  // Without autoTick the timer never runs, and stopping it elsewhere has no effect.
  if (autoTick) {
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CIdleTimeDisconnectionDlg::Tick);
    m_timer.start();
  }
  raise();
  activateWindow();
}

void CIdleTimeDisconnectionDlg::Tick() {
  // Keeps the count from going below 0 and accept() from being called again by further ticks.
  if (m_seconds <= 0) return;
  --m_seconds;
  if (auto* seconds = FindControl<QLabel>(this, IDC_SECONDS))
    seconds->setText(QString::number(m_seconds));
  // Starting at 30, the 30th tick shows 0 and accepts at once; there is no extra second at 0.
  if (m_seconds == 0) {
    m_timer.stop();
    accept();
  }
}
