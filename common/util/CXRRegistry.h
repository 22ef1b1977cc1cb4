#pragma once

// Our registry accessor shared by all programs: a registry key with reads that fall back to
// a default. Like the toolkit's registry class it is first connected to a hive (the machine
// hive unless told otherwise) and then opens or creates keys in it.

#include "RegistryStore.h"

#include <cstdint>
#include <string>

class CXRRegistry : public CRegistryKey {
 public:
  CXRRegistry() = default;
  virtual ~CXRRegistry() = default;

  // Chooses the hive for the one-argument Open and Create; our hives are always at hand.
  bool Connect(RegHive hive);
  RegHive ConnectedHive() const { return m_connected; }
  bool Open(const std::string& path) { return CRegistryKey::Open(m_connected, path); }
  bool Create(const std::string& path) { return CRegistryKey::Create(m_connected, path); }
  using CRegistryKey::Create;
  using CRegistryKey::Open;

  // The value, or the default and false when it cannot be read (key not open, no such
  // value, or a value of another type).
  virtual bool ReadString(const std::string& name, std::string& out,
                          const std::string& defaultValue) const;
  virtual bool ReadDword(const std::string& name, uint32_t& out, uint32_t defaultValue) const;
  using CRegistryKey::ReadDword;
  using CRegistryKey::ReadString;

 private:
  RegHive m_connected = RegHive::LocalMachine;
};
