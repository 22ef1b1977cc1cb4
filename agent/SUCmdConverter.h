#pragma once

// Turns the framework's command-line walk into one separator-joined text (the agent uses
// "*"), which SUCommandLine::ParseStarString then reads. An argument that holds the
// separator would split into two tokens and shift every later pair (a value could then
// smuggle in an option of its own), so such an argument is refused: the converter is
// failed and its output must not be used.

#include "CCommandLineInfo.h"

#include <string>

class SUCmdConverter : public CCommandLineInfo {
 public:
  // traceModule: the program's module for the converter's warnings.
  explicit SUCmdConverter(const std::string& separator, int traceModule = 0);
  // The joined text holds the command line's passwords: wiped with the converter.
  ~SUCmdConverter() override;
  SUCmdConverter(const SUCmdConverter&) = delete;
  SUCmdConverter& operator=(const SUCmdConverter&) = delete;

  void ParseParam(const char* param, bool isFlag, bool isLast) override;

  const std::string& GetOutput() const { return m_output; }
  int GetArgumentCount() const { return m_count; }
  bool Failed() const { return !m_error.empty(); }
  // Why the command line was refused; empty when it was not.
  const std::string& GetError() const { return m_error; }

 private:
  std::string m_output;
  std::string m_separator;
  std::string m_error;
  int m_traceModule;
  int m_count = 0;
};
