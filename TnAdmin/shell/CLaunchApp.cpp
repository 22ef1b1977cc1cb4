/*
 * Builds the launch dialog and keeps its command line, which is put together from a program and an
 * address. Browsing and the quote box both rebuild the line from m_program and Address(), while
 * Run takes the text back from the edit, so typed changes count there. The line is then split into
 * arguments, the first is resolved to an executable and the process is started.
 */
#include "CLaunchApp.h"

#include "CDialogBuilder.h"
#include "OutsideServices.h"
#include "UpgradeCommand.h"

#include "trace/DebugTrace.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

namespace {

const DlgItem kItems[] = {
    {IDC_STATIC, DlgKind::Static, "Launch the following application:", 7, 7, 200, 8},
    {IDC_LAUNCH_COMMAND, DlgKind::Edit, "", 7, 18, 218, 14, DS_AUTOHSCROLL},
    {IDC_LAUNCH_BROWSE, DlgKind::Button, "...", 229, 18, 18, 14},
    {IDC_LAUNCH_QUOTE, DlgKind::CheckBox, "Put quotation marks around the IP address", 7, 38, 200,
     10},
    {IDOK, DlgKind::DefButton, "&Run", 143, 56, 50, 14},
    {IDCANCEL, DlgKind::Button, "Cancel", 197, 56, 50, 14},
};
const DialogTemplate kTemplate = {IDD_LAUNCH_APP, "Launch Application", "MS Sans Serif", 8, 254, 77,
                                  kItems,         std::size(kItems)};

QString DefaultChooser(QWidget* parent, const QString& title, const QString& filter) {
  QFileDialog dialog(parent, title);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::ReadOnly);
  dialog.setNameFilter(filter);
  dialog.setSizeGripEnabled(true);
  // An empty name stands for a cancelled choice, and OnBrowse then leaves the line alone.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

}  // namespace

CLaunchApp::CLaunchApp(const std::string& address, QWidget* parent)
    : CExchangeDialog(parent),
      m_plain(QString::fromStdString(address)),
      m_quoted(QStringLiteral("\"%1\"").arg(QString::fromStdString(address))) {
  // Matches the initial m_quote of true, with no program in front yet.
  m_commandLine = m_quoted;
  m_chooseFile = [this](const QString& title, const QString& filter) {
    return DefaultChooser(this, title, filter);
  };
  Build(kTemplate);
  FindControl<QCheckBox>(this, IDC_LAUNCH_QUOTE)->setChecked(m_quote);
  ShowCommandLine();
  connect(FindControl<QPushButton>(this, IDC_LAUNCH_BROWSE), &QPushButton::clicked, this,
          &CLaunchApp::OnBrowse);
  // Listens to clicked, not toggled: the setChecked call in OnQuote emits no clicked, so the
  // handler does not call itself.
  connect(FindControl<QCheckBox>(this, IDC_LAUNCH_QUOTE), &QCheckBox::clicked, this,
          &CLaunchApp::OnQuote);
}

void CLaunchApp::ShowCommandLine() {
  FindControl<QLineEdit>(this, IDC_LAUNCH_COMMAND)->setText(m_commandLine);
}

void CLaunchApp::OnBrowse() {
  const QString file = m_chooseFile(QString::fromStdString(LoadResString(kChooseTitleId)),
                                    QStringLiteral("All Files (*)"));
  if (file.isEmpty()) return;
  // No short names here: a path with blanks is kept together by quotation marks.
  m_program = file.contains(' ') || file.contains('\t') ? QStringLiteral("\"%1\"").arg(file) : file;
  // With the file "/opt/my tool/run", the address node1 and quotes on, the line reads "/opt/my
  // tool/run" "node1".
  m_commandLine = m_program + ' ' + Address();
  ShowCommandLine();
}

void CLaunchApp::OnQuote() {
  // Replaces whatever was typed: the program and the address in the other form.
  m_quote = !m_quote;
  m_commandLine = m_program + ' ' + Address();
  FindControl<QCheckBox>(this, IDC_LAUNCH_QUOTE)->setChecked(m_quote);
  ShowCommandLine();
}

void CLaunchApp::accept() {
  m_commandLine = FindControl<QLineEdit>(this, IDC_LAUNCH_COMMAND)->text();
  const std::string line = m_commandLine.toStdString();
  std::vector<std::string> argv;
  // A line that cannot be split becomes one empty argument, so the block below still runs for it.
  // A split that succeeds with no arguments starts nothing and shows no message.
  if (!SplitUpgradeCommandLine(line, argv)) argv.assign(1, std::string());
  if (!argv.empty()) {
    // The program must be an executable file; the node's address never is one to run.
    const std::string program =
        argv[0] == m_plain.toStdString() ? std::string() : outside::FindExecutable(argv[0]);
    bool started = false;
    if (!program.empty()) {
      // The resolved path replaces the name as typed; the other arguments stay as they were split.
      argv[0] = program;
      started = UserInteraction().StartProcess(argv, std::string());
    }
    // Still false both when no executable was found and when the start failed, so one message
    // serves both.
    if (!started) {
      dbg_PrintModule(TRC_MAIN, DBG_ERROR, "Could not launch \"%s\"\n", line.c_str());
      ShowMessageBox(LoadResString(kCannotLaunchId), MB_OK | MB_ICONEXCLAMATION);
    }
  }
  QDialog::accept();
}
