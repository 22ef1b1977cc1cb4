#pragma once

// Where pages keep small settings (integers kept as text with the workspace): the console
// installs its workspace manager's custom properties; without one nothing is kept.

#include <string>

class IPageSettings {
 public:
  virtual ~IPageSettings() = default;
  virtual void SetIntProperty(const std::string& key, int value) = 0;
  // True and the value when the key exists; false and the default otherwise.
  virtual bool GetIntProperty(const std::string& key, int& value, int defaultValue) = 0;
};

// Null: none installed. Returns the previous one.
IPageSettings* SetPageSettings(IPageSettings* settings);
IPageSettings* GetPageSettings();
