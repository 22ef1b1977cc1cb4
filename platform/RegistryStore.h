#pragma once

// Our own registry: two hives (machine and user) kept as human-readable files.
// Key paths use backslashes as on Windows ("SOFTWARE\\Tolvan\\UpdateIP"); key and value
// names match without regard to case and keep the case they were created with.
// Every call reads or writes the hive file under a file lock, and writes replace the file
// atomically, so several processes can share a hive without losing each other's values.
//
// Where the hives live: $ZLM_REGISTRY_ROOT/HKEY_LOCAL_MACHINE and
// $ZLM_REGISTRY_ROOT/HKEY_CURRENT_USER when that variable is set (tests set it);
// otherwise the machine hive lies under $XDG_DATA_HOME (or ~/.local/share)/zlmadmin/machine
// and the user hive under $XDG_CONFIG_HOME (or ~/.config)/zlmadmin/user.

#include <cstdint>
#include <string>
#include <vector>

enum class RegHive { LocalMachine, CurrentUser };

// Value kinds, numbered as the Windows registry numbers them.
enum class RegValueType : uint32_t { String = 1, Binary = 3, Dword = 4 };

struct RegValue {
  RegValueType type = RegValueType::String;
  std::string text;            // String
  uint32_t dword = 0;          // Dword
  std::vector<uint8_t> bytes;  // Binary

  // The value's bytes as a registry read hands them out: a string with its NUL,
  // a DWORD as 4 little-endian bytes, binary data as it is.
  std::vector<uint8_t> Raw() const;
};

// One open key. Closed keys answer every read with false.
class CRegistryKey {
 public:
  CRegistryKey() = default;

  bool Open(RegHive hive, const std::string& path);    // false when the key does not exist
  bool Create(RegHive hive, const std::string& path);  // creates missing keys on the way
  void Close();
  bool IsOpen() const { return m_open; }
  RegHive Hive() const { return m_hive; }
  const std::string& Path() const { return m_path; }

  bool ReadValue(const std::string& name, RegValue& out) const;
  bool ReadString(const std::string& name, std::string& out) const;           // only a String value
  bool ReadDword(const std::string& name, uint32_t& out) const;               // only a Dword value
  bool ReadBinary(const std::string& name, std::vector<uint8_t>& out) const;  // only Binary

  bool WriteValue(const std::string& name, const RegValue& value);
  bool WriteString(const std::string& name, const std::string& value);
  bool WriteDword(const std::string& name, uint32_t value);
  bool WriteBinary(const std::string& name, const std::vector<uint8_t>& value);
  bool DeleteValue(const std::string& name);

  std::vector<std::string> SubKeys() const;     // direct subkeys, names as created
  std::vector<std::string> ValueNames() const;  // names as created

 private:
  bool m_open = false;
  RegHive m_hive = RegHive::LocalMachine;
  std::string m_path;
};

class CRegistryHive;

bool RegKeyExists(RegHive hive, const std::string& path);
// Writes every key and value of the tree below basePath in one change of the hive file;
// with replace the old subtree goes first. False when nothing could be written.
bool RegWriteTree(RegHive hive, const std::string& basePath, const CRegistryHive& tree,
                  bool replace);
// Deletes the key with every subkey and value; false when it did not exist.
bool RegDeleteKeyTree(RegHive hive, const std::string& path);
// The folder that holds the hive's files.
std::string RegHiveDirectory(RegHive hive);
// "HKLM", "HKEY_LOCAL_MACHINE", "HKCU", "HKEY_CURRENT_USER" (any case); false otherwise.
bool RegParseHiveName(const std::string& name, RegHive& hive);

// "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER".
const char* RegHiveName(RegHive hive);
// The hive's file inside RegHiveDirectory (it may not exist yet).
std::string RegHiveFilePath(RegHive hive);
// The key and everything below it in the hive file's format; an empty path exports the
// whole hive. False when the key does not exist.
bool RegExportKey(RegHive hive, const std::string& path, std::string& out);
// Why the last failed call of this thread failed ("" when it did not say).
std::string RegLastError();

// Wakes when the key or anything below it changes, whichever process wrote the change.
class CRegistryWatcher {
 public:
  CRegistryWatcher(RegHive hive, std::string path);
  ~CRegistryWatcher();
  CRegistryWatcher(const CRegistryWatcher&) = delete;
  CRegistryWatcher& operator=(const CRegistryWatcher&) = delete;

  // Waits for a change below the key: 1 on a change, 0 on time-out (ms; -1 waits for ever),
  // -1 when cancelled or the watch could not be set up. Each change is reported once.
  int Wait(int timeoutMs);
  // Wakes a waiting thread (its Wait returns -1); safe from any thread. A cancelled watcher
  // stays cancelled: every later Wait returns -1 at once.
  void Cancel();

 private:
  struct Impl;
  Impl* m_impl;
};
