#pragma once

// Copy of a file on a local or mounted share path into a folder (a share, or the private
// temporary folder when no destination is given).

#include "SUCopy.h"

class SUNetCopy : public SUCopy {
 public:
  SUNetCopy() = default;

  bool Copy() override;

  // True when both files' status can be read and their size, modification time and mode
  // are equal.
  static bool IsSameFile(const std::string& source, const std::string& destination);
};
