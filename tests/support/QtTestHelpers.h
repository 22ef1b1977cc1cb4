#pragma once

#include <QString>

class QWidget;

namespace zlmtest {

// Saves a picture of the widget for a person to look at. The file goes to
// $ZLM_SCREENSHOT_DIR (or the test root) as <name>.png; returns the path written.
QString SaveScreenshot(QWidget* widget, const QString& name);

}  // namespace zlmtest
