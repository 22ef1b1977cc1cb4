#pragma once

// The launch-application dialog (2509): a command line made of a program the user browses
// to and a node's address, quoted or plain. Run starts the program with the rest of the line
// as its arguments, without a shell; only an existing executable file is run, so the address
// alone (the line the dialog starts with) is never taken for a program.

#include "CExchangeDialog.h"

#include <QString>

#include <functional>
#include <string>

constexpr int IDD_LAUNCH_APP = 2509;
constexpr int IDC_LAUNCH_COMMAND = 5317;
constexpr int IDC_LAUNCH_BROWSE = 5318;
constexpr int IDC_LAUNCH_QUOTE = 5319;

class CLaunchApp : public CExchangeDialog {
  Q_OBJECT

 public:
  static constexpr unsigned kChooseTitleId = 2518;   // "Choose Application to Launch"
  static constexpr unsigned kCannotLaunchId = 2519;  // "Could not launch application."

  CLaunchApp(const std::string& address, QWidget* parent = nullptr);

  // Asks for the program file (title, filter); empty when cancelled. The default is a file
  // dialog; tests put their own.
  using FileChooser = std::function<QString(const QString& title, const QString& filter)>;
  void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

  QString CommandLine() const { return m_commandLine; }
  bool QuoteFlag() const { return m_quote; }

  // Run: starts the command line's program; 2519 when it is no executable file or does not
  // start. Closes in every case.
  void accept() override;

 private:
  void OnBrowse();
  void OnQuote();
  void ShowCommandLine();
  QString Address() const { return m_quote ? m_quoted : m_plain; }

  QString m_commandLine;
  QString m_plain;
  QString m_quoted;
  QString m_program;  // as written into the line: quoted when it holds a blank
  bool m_quote = true;
  FileChooser m_chooseFile;
};
