/*
 * Appends each argument and a separator to one text, so "-u" and "bob" with "*" give "-u*bob*".
 * The walk goes on after a refusal, so callers must check Failed() before using the output.
 */
#include "SUCmdConverter.h"

#include "scrambler/Scrambler.h"

#include "trace/DebugTrace.h"

SUCmdConverter::SUCmdConverter(const std::string& separator, int traceModule)
    : m_separator(separator), m_traceModule(traceModule) {}

SUCmdConverter::~SUCmdConverter() { WipeSecret(m_output); }

void SUCmdConverter::ParseParam(const char* param, bool isFlag, bool isLast) {
  ++m_count;
  // The flag character is put back so that the reader of the text can recognise option names.
  std::string argument = isFlag ? std::string(1, GetFlagChar()) : std::string();
  argument += param ? param : "";
  // Only the first refusal is recorded and traced.
  if (!m_separator.empty() && argument.find(m_separator) != std::string::npos && m_error.empty()) {
    // Only the position is traced: the argument may be a password.
    m_error = "Command line argument " + std::to_string(m_count) + " holds the separator \"" +
              m_separator + "\" and is refused";
    dbg_PrintModule(m_traceModule, DBG_ERROR, "%s\n", m_error.c_str());
  }
  m_output += argument;
  m_output += m_separator;
  if (isLast && m_count % 2 != 0)
    dbg_PrintModule(m_traceModule, DBG_WARN,
                    "Odd number of command line arguments (%d): an option lacks its value\n",
                    m_count);
}
