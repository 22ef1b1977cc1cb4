// Saves pictures of a Yes/No box with its check box, the start-up splash and the launch dialog
// as PNG files (build/screenshots unless a folder is given) for a person to look at.

#include "AppMessageBox.h"
#include "CAppMessageBox.h"
#include "CLaunchApp.h"
#include "CTnAdminApp.h"
#include "CXRSplashWnd.h"
#include "ConsoleStrings.h"
#include "TnTipOfDay.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

// Shows each window in turn, saves what it looks like and prints the path of the picture. The two
// message boxes hold up main until they are answered, so a one-shot timer started before each of
// them takes the picture and closes the box. The tip, splash and launch windows do not block and
// are grabbed directly. The environment is set first, because Qt picks its platform when the
// QApplication is built.
int main(int argc, char** argv) {
  // A platform chosen by the caller wins; otherwise no display is needed.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Kept answers must not come from, or go to, the user's own settings.
  const QString scratch = QDir::tempPath() + QStringLiteral("/shell_screenshots_registry");
  setenv("ZLM_REGISTRY_ROOT", scratch.toLocal8Bit().constData(), 1);
  QApplication application(argc, argv);
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(SCREENSHOT_DIR);
  QDir().mkpath(dir);
  RegisterConsoleStrings();
  CTnAdminApp app(QApplication::applicationDirPath().toStdString());

  // Fires inside the box's own event loop. Ending the box with done is what lets AppMessageBoxCore
  // return.
  QTimer::singleShot(200, [&dir] {
    auto* box = qobject_cast<CAppMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    const QString path = dir + QStringLiteral("/message_box_yes_no.png");
    box->grab().save(path);
    std::printf("%s\n", qPrintable(path));
    box->done(IDNO);
  });
  // The scratch folder outlives the run, so the time in milliseconds makes the key new. An answer
  // kept under an earlier key then cannot keep the box from appearing.
  const std::string key = app.GetMessageBoxesKey() + "\\Screenshot " +
                          std::to_string(QDateTime::currentMSecsSinceEpoch());
  AppMessageBoxCore(
      "The changes you are about to make will take effect only on the next call.\n"
      "Do you want to apply them now?",
      MB_YESNO | MB_ICONQUESTION, 0, key.c_str(), RegHive::CurrentUser, 0);

  QTimer::singleShot(200, [&dir] {
    auto* box = qobject_cast<CAppMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    const QString path = dir + QStringLiteral("/message_box_five_buttons.png");
    box->grab().save(path);
    std::printf("%s\n", qPrintable(path));
    box->done(IDCANCEL);
  });
  AppMessageBoxCore("Replace the existing file?", MB_YESTOALLNOCANCEL | MB_HELP | MB_DEFBUTTON3, 0,
                    nullptr, RegHive::CurrentUser, 0);

  std::vector<std::string> tips;
  TnTipOfDay::LoadTips(TIP_FILE, tips);
  TnTipOfDay tip(tips, 4, true, QFont(QStringLiteral("Arial")));
  tip.show();
  const QString tipPath = dir + QStringLiteral("/tip_of_the_day.png");
  tip.grab().save(tipPath);
  std::printf("%s\n", qPrintable(tipPath));

  // The last argument receives a delay and a callback and does nothing with them, so no timed step
  // runs while the picture is taken.
  CXRSplashWnd splash(CXRSplashWnd::kStartUpBitmap, QStringLiteral("Build 04711.00042"),
                      CXRSplashWnd::kStartUpDisplayMs, QColor(0, 255, 255),
                      [](int, std::function<void()>) {});
  const QString path = dir + QStringLiteral("/splash.png");
  splash.grab().save(path);
  std::printf("%s\n", qPrintable(path));

  CLaunchApp launch("10.1.2.3");
  launch.show();
  const QString launchPath = dir + QStringLiteral("/launch_application.png");
  launch.grab().save(launchPath);
  std::printf("%s\n", qPrintable(launchPath));
  return 0;
}
