#pragma once

// What the descriptor's loading sequence needs of the wizard: its first page shows the
// values, the sheet looks the version up on the server, takes the mode and fills the later
// pages from the template row. The wizard implements it; tests fake it.

#include <QString>

#include <cstdint>

struct DescriptorPageValues {
  QString path;  // the descriptor file
  QString name;
  QString description;
  QString nodeType;  // as the descriptor writes it
  QString zrtVersion;
  QString appVersion;
  QString build;
  QString installFile;  // the descriptor's value
  QString defaultParameters;
  QString installFilePath;  // the descriptor's folder followed by the install file
};

// FindExistingVersion results.
constexpr int kVersionNoData = 0;
constexpr int kVersionFound = 1;
constexpr int kVersionNotFound = 2;

class IDescriptorLoadTarget {
 public:
  virtual ~IDescriptorLoadTarget() = default;

  // 0: no server data; 1: an updatable row with these values (the sheet keeps a copy);
  // 2: none.
  virtual int FindExistingVersion(int appVersion, int zrtVersion, uint64_t mask) = 0;
  // The first page's fields.
  virtual void ShowDescriptorValues(const DescriptorPageValues& values) = 0;
  virtual void SetUpdateExisting(bool existing) = 0;
  virtual void ApplyTemplateDefaults(bool fromDescriptor, bool checkRequired) = 0;
};
