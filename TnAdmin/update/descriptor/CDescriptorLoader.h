#pragma once

// The loading sequence of the wizard's first page: reads the descriptor, checks its
// required values and the install file beside it, looks the version up on the server and
// asks about a re-install. Messages go through the user interaction; no widgets here.

#include "IDescriptorLoadTarget.h"

#include <QString>

class CDescriptorLoader {
 public:
  explicit CDescriptorLoader(IDescriptorLoadTarget& target) : m_target(target) {}

  // True when the descriptor was taken (the loaded flag is set); every stop leaves it clear.
  bool LoadDescriptor(const QString& path);
  // True when the install file exists and is at least 20 bytes long.
  static bool CheckInstallFile(const QString& path);

  // An install-file value must name a file in the descriptor's own folder.
  static bool IsPlainFileName(const QString& value);

  bool IsLoaded() const { return m_loaded; }
  const DescriptorPageValues& Values() const { return m_values; }

 private:
  IDescriptorLoadTarget& m_target;
  DescriptorPageValues m_values;
  bool m_loaded = false;
};
