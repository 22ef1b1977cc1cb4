#pragma once

// Host lookup for the command channel: a host by name (kind 0) or by dotted IPv4 address
// (kind 1). Failures leave the object without address or host entry; they are never raised
// to the caller.

#include <cstdint>
#include <string>
#include <vector>

class pldxHostInfo {
 public:
  enum Kind { kByName = 0, kByAddress = 1 };

  pldxHostInfo();  // the local host
  pldxHostInfo(const std::string& host, int kind);

  // Dotted address: the converted address when known, else the host entry's first address;
  // empty when there is neither.
  std::string AddressText() const;
  // Official name of the host entry; empty without one. For an address the reverse lookup
  // runs on first use, so connecting by address never waits for the resolver.
  std::string HostName() const;
  std::string FirstAddressText() const;
  bool HasHostEntry() const;

 private:
  struct HostEntry {
    std::string officialName;
    std::vector<uint32_t> addresses;  // network byte order
  };

  void ResolveName(const std::string& name);
  void ReverseLookup() const;

  uint32_t m_address = 0xFFFFFFFFu;  // network byte order; all ones while unset
  mutable bool m_hasEntry = false;
  mutable bool m_reverseTried = true;
  mutable HostEntry m_entry;
};
