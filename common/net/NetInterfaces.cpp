/*
 * Takes a snapshot of the machine's addresses and derives two views from it. ReadSystemInterfaces
 * flattens the getifaddrs list into entries of two kinds, and the two builders work on such
 * entries alone, without asking the system again. Hardware and internet entries meet by interface
 * name, with an alias label cut down to its device.
 */
#include "net/NetInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>

namespace {

std::string BaseName(const std::string& name) {
  auto colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(0, colon);
}

bool AllZero(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes)
    if (b != 0) return false;
  return true;
}

}  // namespace

bool ReadSystemInterfaces(std::vector<NetIfEntry>& entries) {
  entries.clear();
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    // An interface without an address is listed with a null ifa_addr, which the family tests below
    // would dereference.
    if (it->ifa_addr == nullptr || it->ifa_name == nullptr) continue;
    NetIfEntry entry;
    entry.name = it->ifa_name;
    if (it->ifa_addr->sa_family == AF_INET) {
      entry.kind = NetIfEntry::Internet;
      entry.address = reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr;
      if (it->ifa_netmask)
        entry.mask = reinterpret_cast<const sockaddr_in*>(it->ifa_netmask)->sin_addr.s_addr;
      // The index is asked for by device, so "eth0:1" gets that of "eth0"; if_nametoindex gives 0
      // for a name it does not know.
      entry.ifIndex = static_cast<int>(::if_nametoindex(BaseName(entry.name).c_str()));
    } else if (it->ifa_addr->sa_family == AF_PACKET) {
      const auto* link = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
      entry.kind = NetIfEntry::Hardware;
      entry.ifIndex = link->sll_ifindex;
      // Capped at the size of sll_addr, so the copy cannot read past that array.
      size_t length =
          link->sll_halen <= sizeof link->sll_addr ? link->sll_halen : sizeof link->sll_addr;
      entry.hwAddress.assign(link->sll_addr, link->sll_addr + length);
    } else {
      continue;
    }
    entries.push_back(std::move(entry));
  }
  ::freeifaddrs(list);
  return true;
}

std::vector<CNetAdapter> BuildAdapterList(const std::vector<NetIfEntry>& entries) {
  std::vector<CNetAdapter> adapters;
  for (const auto& entry : entries) {
    if (entry.kind != NetIfEntry::Hardware) continue;
    if (entry.hwAddress.size() != 6 || AllZero(entry.hwAddress)) continue;
    CNetAdapter adapter;
    adapter.name = entry.name;
    adapter.description = entry.name;
    adapter.ifIndex = entry.ifIndex;
    adapter.hwAddress = entry.hwAddress;
    // Both "eth0" and "eth0:1" land on adapter "eth0"; an adapter without internet entries stays
    // in the list with no addresses.
    for (const auto& inet : entries)
      if (inet.kind == NetIfEntry::Internet && BaseName(inet.name) == entry.name)
        adapter.addresses.emplace_back(inet.address, inet.mask);
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

std::vector<uint32_t> BuildLocalAddressList(const std::vector<NetIfEntry>& entries) {
  std::vector<uint32_t> outside, loopback;
  for (const auto& entry : entries) {
    if (entry.kind != NetIfEntry::Internet) continue;
    bool isLoopback = (ntohl(entry.address) >> 24) == 127;
    (isLoopback ? loopback : outside).push_back(entry.address);
  }
  return outside.empty() ? loopback : outside;
}

std::string FormatHardwareAddress(const std::vector<uint8_t>& hw) {
  if (hw.size() < 6) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", hw[0], hw[1], hw[2], hw[3],
                hw[4], hw[5]);
  return text;
}
