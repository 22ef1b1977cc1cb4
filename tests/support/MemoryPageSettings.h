#pragma once

#include "PageSettings.h"

#include <map>
#include <string>

// Page settings kept in memory, for tests that install a store.
struct MemoryPageSettings : IPageSettings {
  void SetIntProperty(const std::string& key, int v) override { values[key] = v; }
  bool GetIntProperty(const std::string& key, int& v, int def) override {
    auto it = values.find(key);
    v = it == values.end() ? def : it->second;
    return it != values.end();
  }
  std::map<std::string, int> values;
};
