/*
 * Grabs a widget's current look into a PNG file.
 */
#include "QtTestHelpers.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>

namespace zlmtest {

QString SaveScreenshot(QWidget* widget, const QString& name) {
  const char* env = std::getenv("ZLM_SCREENSHOT_DIR");
  const QString dir = env ? QString::fromLocal8Bit(env) : QString::fromStdString(TestRoot());
  // QPixmap::save doesn't create missing folders, so the directory has to exist before the picture
  // is written.
  QDir().mkpath(dir);
  const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
  widget->grab().save(path);
  return path;
}

}  // namespace zlmtest
