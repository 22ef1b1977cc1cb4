#pragma once

#include "IToolMessages.h"

#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace tnmontest {

// Message boxes recorded instead of shown.
class RecordingMessages : public IToolMessages {
 public:
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

// Runs the event loop until the condition holds or the time is up (generous on loaded hosts).
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 60000) {
  return QTest::qWaitFor(condition, timeoutMs);
}

// The example list of the monitor's documentation.
inline const char* ExampleModuleList() {
  return "Core;CoreClass;Core Window*Net:2:3;Audio:5:8;#Srv;;*Main:1:0;#";
}

}  // namespace tnmontest
