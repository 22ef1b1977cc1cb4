#pragma once

// A program's trace levels for its whole run: installs its module table, reads the levels
// from the registry ("SOFTWARE\RLX\Debug\user\<entry 0>\<module>", value "DebugLevel") and
// follows every later change there through the level listener until the object goes.

#include "trace/DebugTrace.h"

class CProgramTraceLevels {
 public:
  // table: the program's modules, entry 0 the program, ended by "LAST"; it must outlive
  // this object. listenerSuffix names the listener ("TNMON" + suffix).
  CProgramTraceLevels(DBG_MODULE_ENTRY* table, const char* listenerSuffix);
  ~CProgramTraceLevels();
  CProgramTraceLevels(const CProgramTraceLevels&) = delete;
  CProgramTraceLevels& operator=(const CProgramTraceLevels&) = delete;

  // False when the registry could not be watched: the levels read at start stay.
  bool IsFollowing() const { return m_following; }

 private:
  bool m_following = false;
};
