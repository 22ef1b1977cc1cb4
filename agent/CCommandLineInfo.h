#pragma once

// The framework's command-line walk: every argument after the program name is handed to
// ParseParam in order; an argument that starts with '-' or '/' is a flag and is handed
// without that character.

class CCommandLineInfo {
 public:
  virtual ~CCommandLineInfo() = default;
  virtual void ParseParam(const char* param, bool isFlag, bool isLast) = 0;

  // The character the walk removed from the flag now being handed ('-' or '/').
  char GetFlagChar() const { return m_flagChar; }
  void SetFlagChar(char flagChar) { m_flagChar = flagChar; }

 private:
  char m_flagChar = '-';
};

// Walks argv[1..argc-1] into the information object.
void ParseCommandLine(CCommandLineInfo& info, int argc, const char* const* argv);
