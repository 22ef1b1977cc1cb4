#pragma once

// The machine's interfaces as the system reports them (getifaddrs): internet addresses
// and hardware addresses, joined into adapters by interface name. The readers take the
// raw entries as input so that tests can feed made-up machines.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct NetIfEntry {
  enum Kind { Internet, Hardware };
  Kind kind = Internet;
  std::string name;                // interface name ("eth0"; an alias label "eth0:1")
  int ifIndex = 0;                 // system interface index
  uint32_t address = 0;            // Internet: network order
  uint32_t mask = 0;               // Internet: network order
  std::vector<uint8_t> hwAddress;  // Hardware: the link-layer address (may be empty)
};

// One adapter: an interface with a hardware address, and its internet addresses.
struct CNetAdapter {
  std::string name;
  std::string description;
  int ifIndex = 0;
  std::vector<uint8_t> hwAddress;
  std::vector<std::pair<uint32_t, uint32_t>> addresses;  // (address, mask), network order
};

using NetIfSource = std::function<bool(std::vector<NetIfEntry>&)>;

// Reads the system's interface list; false when the system call failed.
bool ReadSystemInterfaces(std::vector<NetIfEntry>& entries);

// Adapters in system order: interfaces whose hardware address has six bytes and is not
// all zero (the loopback device has none), each with the addresses of its name.
std::vector<CNetAdapter> BuildAdapterList(const std::vector<NetIfEntry>& entries);

// Internet addresses in system order, loopback addresses left out unless there is no
// other address (network order).
std::vector<uint32_t> BuildLocalAddressList(const std::vector<NetIfEntry>& entries);

// "%02X:%02X:%02X:%02X:%02X:%02X" of the first six bytes ("" for a shorter address).
std::string FormatHardwareAddress(const std::vector<uint8_t>& hw);
