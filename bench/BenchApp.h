#pragma once

// The offscreen application of a benchmark of the console's widgets: one per process, with the
// console's strings and huge pages off (both sides of every such benchmark run without them).

#include "BenchSupport.h"

#include "ConsoleStrings.h"

#include <QApplication>

#include <cstdlib>

namespace bench {

// `registerMore` (the benchmark's page classes, say) runs once, after the strings.
inline QApplication& OffscreenConsoleApp(void (*registerMore)() = nullptr) {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [registerMore] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    SetHugePages(false);
    auto* a = new QApplication(argc, argv);
    RegisterConsoleStrings();
    if (registerMore) registerMore();
    return a;
  }();
  return *app;
}

}  // namespace bench
