// The console TnAdmin: the application object's start-up, then the event loop.

#include "CConsoleServices.h"
#include "CIEView.h"
#include "CTnAdminApp.h"
#include "CWebEngineBackend.h"
#include "ConsoleBuildNumber.h"
#include "ConsoleStrings.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
  // --help and --version need no display.
  QStringList plainArgs;
  for (int i = 1; i < argc; ++i) plainArgs << QString::fromLocal8Bit(argv[i]);
  const CCommandLineInfo early = CCommandLineInfo::Parse(plainArgs);
  if (early.shell == CCommandLineInfo::Help) {
    std::fputs(CCommandLineInfo::Usage(), stdout);
    return 0;
  }
  if (early.shell == CCommandLineInfo::Version) {
    std::printf("%s\n", ConsoleVersionText().c_str());
    return 0;
  }

  // The web view's engine shares its GL contexts with the widgets.
  CWebEngineBackend::PrepareWebEngine();
  QApplication application(argc, argv);
  CIEView::SetBackendFactory([] { return std::make_unique<CWebEngineBackend>(); });
  RegisterConsoleStrings();
  QStringList args = QApplication::arguments();
  args.removeFirst();
  const CCommandLineInfo info = CCommandLineInfo::Parse(args);
  if (info.shell == CCommandLineInfo::Bad) {
    std::fprintf(stderr, "TnAdmin: %s\n%s", info.error.c_str(), CCommandLineInfo::Usage());
    return 2;
  }
  // Server messages reach the documents on this thread.
  CConsoleServices services;
  int result = 0;
  {
    CTnAdminApp app(QCoreApplication::applicationDirPath().toStdString());
    // A second start has activated the first one and ends here.
    if (app.init(args)) result = application.exec();
    app.ExitInstance();
  }
  return result;
}
