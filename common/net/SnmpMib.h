#pragma once

// The interface table in the record form the socket manager falls back on when it has no
// adapter list: one 92-byte record per interface with its hardware address, description
// and internet address. Read from the system's interface list.

#include "net/NetInterfaces.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)
struct MIB_IFRECORD {
  int32_t ifIndex;
  uint8_t hwLength;
  uint8_t hwAddress[14];
  uint32_t ipAddress;   // network order
  uint32_t subnetMask;  // network order
  char description[64];
  uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(MIB_IFRECORD) == 92, "interface records lie 92 bytes apart");
static_assert(offsetof(MIB_IFRECORD, ipAddress) == 19, "address at offset 19");
static_assert(offsetof(MIB_IFRECORD, description) == 27, "description at offset 27");

class SnmpMib {
 public:
  explicit SnmpMib(NetIfSource source = ReadSystemInterfaces);

  // 0, or -2 when the system's interface list could not be read.
  int Init();
  // Number of interfaces that count (see the rules in the source).
  int GetInterfaces(bool skipDest, bool keepWithoutAddress);
  // Copies one record per internet address joined to its interface; writes at most
  // capacity records and returns how many it wrote.
  int GetRecords(MIB_IFRECORD* records, int capacity) const;

 private:
  struct Interface {
    MIB_IFRECORD record;
    bool counted;
  };
  NetIfSource m_source;
  std::vector<NetIfEntry> m_entries;
  std::vector<Interface> m_interfaces;
  bool m_started = false;
};
