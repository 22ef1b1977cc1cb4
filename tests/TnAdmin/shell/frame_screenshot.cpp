// A picture of the console's main window with its toolbars and filter combo and, when the
// console has its login dialog, that dialog in front: build/screenshots/main_frame.png.
// Run it under Xvfb (xvfb-run -a) to get the whole screen with both windows.

#include "CAdminDoc.h"
#include "CConsoleUserInteraction.h"
#include "CMainFrame.h"
#include "CTnAdminApp.h"
#include "ConsoleStrings.h"
#include "TnTipOfDay.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  RegisterConsoleStrings();
  CConsoleUserInteraction interaction;
  QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
  const QString path = QStringLiteral(SCREENSHOT_DIR "/main_frame.png");
  CTnAdminApp app(PROGRAM_DIR);
  CTnAdminAppServices services;
  services.showSplash = false;
  // Grab while the start-up's modal dialogs (login, tip) are up.
  QTimer::singleShot(2500, [&] {
    if (app.MainFrame()) app.MainFrame()->resize(1100, 700);
    // The tip of the day comes first; the login follows when it is closed.
    if (auto* tip = qobject_cast<TnTipOfDay*>(QApplication::activeModalWidget())) tip->done(0);
    QTimer::singleShot(1000, [&] {
      QPixmap shot;
      if (QGuiApplication::platformName() == QLatin1String("xcb"))
        shot = QGuiApplication::primaryScreen()->grabWindow(0);
      else if (app.MainFrame())
        shot = app.MainFrame()->grab();
      shot.save(path);
      std::printf("%s\n", qPrintable(path));
      std::fflush(stdout);
      std::_Exit(0);
    });
  });
  if (!app.init({}, services)) return 1;
  return application.exec();
}
