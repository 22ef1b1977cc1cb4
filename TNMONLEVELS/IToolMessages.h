#pragma once

#include <string>

// Where the tool's message boxes go; the program shows them, tests record them.
class IToolMessages {
 public:
  virtual ~IToolMessages() = default;
  // A message box with the text and an OK button only.
  virtual void ShowMessage(const std::string& text) = 0;
};
