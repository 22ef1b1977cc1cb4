/*
 * Maps text ids and debug levels to constant strings; both lookups return an empty string, not
 * null, for a value they do not know.
 */
#include "TnmonLevelsStrings.h"

const char* TnmonText(TnmonTextId id) {
  switch (id) {
    case IDS_SHEET_CAPTION:
      return "TnmonLevels   Set Monitor Parameters";
    case IDS_PAGE_TITLE:
      return "User mode";
    case IDS_PAGE_DESCRIPTION:
      return "Sets debug level of modules that run in user mode.";
    case IDS_SEND_ERROR:
      return "Error";
    case IDS_STATUS_FAILED:
      return "Getting the Status had Failed";
    case IDS_APP_TITLE:
      return "TNMONLEVELS";
    case IDS_CONNECT_FAILED:
      return "Could not connect to the monitor at %1, port %2.";
    case IDS_USAGE:
      return "Usage: TNMONLEVELS [-a ADDRESS] [-p PORT]\n"
             "Sets the debug levels of the trace modules that a monitor reports.\n"
             "  -a ADDRESS   the monitor's address (default 127.0.0.1)\n"
             "  -p PORT      the monitor's port (default 5000)\n"
             "  --help       show this text and exit\n";
  }
  return "";
}

const char* TnmonLevelName(int level) {
  // The header's count sizes the array: a longer list would not compile, and a shorter one would
  // leave null pointers at the end.
  static const char* const kNames[kTnmonLevelCount] = {
      "MUTE", "ERROR", "WARN", "TRACE1", "TRACE2", "TRACE3", "TRACE4", "TRACE5", "TRACE6"};
  // Levels such as -1 or 9 stop at the range test.
  return level >= 0 && level < kTnmonLevelCount ? kNames[level] : "";
}
