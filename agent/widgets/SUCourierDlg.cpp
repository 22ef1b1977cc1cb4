/*
 * Shows the copy's progress and collects a wish to cancel, without closing itself. It relies on
 * its caller to drive it: Show, then SetPosition and Pump as the copy advances, then Hide;
 * cancelling only sets a flag that the caller has to poll.
 */
#include "SUCourierDlg.h"

#include "SUAboutDlg.h"

#include "CDialogBuilder.h"
#include "util/StringTable.h"

#include <QAction>
#include <QCoreApplication>
#include <QProgressBar>

namespace {

const DlgItem kItems[] = {
    {IDC_STATIC, DlgKind::Static,
     "There is a new version of your Video application available. The application setup is "
     "being copied to your PC and afterwards install will start automatically.",
     44, 7, 180, 34, DS_MULTILINE},
    {IDC_STATIC, DlgKind::Static, "Copying...", 44, 45, 120, 8},
};
const DialogTemplate kTemplate{
    SUCourierDlg::kId, "New Video Application", "MS Sans Serif", 8, 232, 78, kItems,
    std::size(kItems)};

}  // namespace

SUCourierDlg::SUCourierDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(kTemplate.caption));
  // CustomizeWindowHint drops the default buttons, and no close button is asked for.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint |
                 Qt::CustomizeWindowHint);
  setFixedSize(CDialogBuilder::DialogSize(kTemplate));
  CDialogBuilder::Build(this, kTemplate);
  m_progress = new QProgressBar(this);
  m_progress->setObjectName(CDialogBuilder::ControlName(kProgressId));
  // The bar is not in kItems; it sits from 57 to 69, below "Copying...", which ends at 53.
  m_progress->setGeometry(CDialogBuilder::DluToPixels(44, 57, 180, 12));
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  const std::string about = LoadResString(101);
  if (!about.empty()) {
    auto* action = new QAction(QString::fromStdString(about), this);
    connect(action, &QAction::triggered, this, [this] { OnSysCommand(kAboutCommand); });
    addAction(action);
    setContextMenuPolicy(Qt::ActionsContextMenu);
  }
}

void SUCourierDlg::Show() {
  show();
  Pump();
}

void SUCourierDlg::SetPosition(int percentage) { m_progress->setValue(percentage); }

void SUCourierDlg::Hide() {
  hide();
  Pump();
}

void SUCourierDlg::Pump() { QCoreApplication::processEvents(); }

void SUCourierDlg::OnSysCommand(int command) {
  // The low four bits are ignored, so 16 to 31 open the about box and 32 does not.
  if ((command & ~0xF) != kAboutCommand) return;
  SUAboutDlg about(this);
  about.exec();
}

// QDialog::reject is not called, so the window stays until Hide.
void SUCourierDlg::reject() { m_cancel = true; }
