#pragma once

// The nodes of one server that can take part in an ISDN call: Quill, Castor 16 and KT 90
// items, how many of them are ready now, the smallest ISDN line count among them and each
// node's ISDN numbers.

#include "util/ItemTypes.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CKernelData;
class CNodeSelection;

class CISDNNodeSet {
 public:
  explicit CISDNNodeSet(const CNodeSelection& selection);
  CISDNNodeSet(CKernelData* server, const std::string& number);
  CISDNNodeSet(CKernelData* server, const std::vector<std::string>& numbers);

  // Adds one node of an ISDN-capable kind; its line count, 0 when nothing was added.
  int Add(const std::string& number, ItemType type);
  // The member's six ISDN numbers (a Number that is not a member is entered with type 0).
  bool GetISDNNumbers(const std::string& number, std::vector<std::string>& numbers);

  int GetReadyCount() const { return m_readyCount; }
  int GetMinimumLines() const { return m_minimumLines; }
  CKernelData* GetServer() const { return m_server; }
  bool IsMember(const std::string& number) const { return m_members.count(number) != 0; }
  const std::unordered_map<std::string, ItemType>& Members() const { return m_members; }

 private:
  int m_readyCount = 0;
  int m_minimumLines = 6;
  CKernelData* m_server = nullptr;
  std::unordered_map<std::string, ItemType> m_members;
};

// For the three functions below a type of 0 means: computed from the node's row first.
ItemType GetNodeItemType(const CKernelData* server, const std::string& number);
bool IsISDNReady(const CKernelData* server, const std::string& number, ItemType type);
int GetISDNLineCount(const CKernelData* server, const std::string& number, ItemType type);
// Empties `numbers`, then fills in the node's six ISDN numbers; false when it could not.
bool GetISDNNumbers(const CKernelData* server, const std::string& number,
                    std::vector<std::string>& numbers, ItemType type);
