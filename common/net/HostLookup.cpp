/*
 * Turns host text into an IPv4 address in network byte order. Dotted text is parsed on the spot,
 * and other names go to the installed lookup or, with none installed, to getaddrinfo.
 */
#include "net/HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>

namespace {

bool SystemLookup(const std::string& name, uint32_t& address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    if (found) ::freeaddrinfo(found);
    return false;
  }
  address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(found);
  return true;
}

std::atomic<HostLookupFunction> g_lookup{nullptr};

}  // namespace

bool LookupHostIPv4(const std::string& name, uint32_t& address) {
  if (name.empty()) return false;
  in_addr parsed{};
  if (inet_pton(AF_INET, name.c_str(), &parsed) == 1) {
    address = parsed.s_addr;
    return true;
  }
  // One load serves both the test and the call, so another thread's swap cannot slip a null in
  // between.
  HostLookupFunction lookup = g_lookup.load();
  return lookup ? lookup(name, address) : SystemLookup(name, address);
}

bool IsIPv4Address(const std::string& text) {
  in_addr parsed{};
  return text.find('\0') == std::string::npos && inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

HostLookupFunction SetHostLookup(HostLookupFunction lookup) { return g_lookup.exchange(lookup); }
