/*
 * Resolves a host to IPv4 addresses and an official name. The constructors resolve a name at once,
 * while a dotted address is only converted and ReverseLookup runs when an accessor first needs the
 * host entry. Errors are thrown and caught inside the object, so a failure shows only as empty
 * text or false. Const accessors can fill the mutable members without a lock, so threads sharing
 * an object must synchronise.
 */
#include "pldxHostInfo.h"

#include "FormatSocketError.h"
#include "pldxException.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace {

// The lookup buffer of the local host name.
constexpr std::size_t kHostNameBuffer = 1040;

std::string DottedText(uint32_t address) {
  in_addr in{};
  in.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &in, text, sizeof text);
  return text;
}

}  // namespace

pldxHostInfo::pldxHostInfo() {
  try {
    char name[kHostNameBuffer] = {};
    // The last byte is withheld from the call and stays zero, so a cut name is still terminated.
    if (gethostname(name, sizeof name - 1) != 0) {
      int code = 0;
      PLDX_THROW(code, FormatSocketError("", code));
    }
    ResolveName(name);
  } catch (pldxException& e) {
    e.Handle();
  }
}

pldxHostInfo::pldxHostInfo(const std::string& host, int kind) {
  try {
    if (kind == kByName) {
      // Longer names cannot be resolved; refuse them rather than cut them.
      if (host.size() >= kHostNameBuffer) PLDX_THROW(0, "host name too long");
      ResolveName(host);
    } else if (kind == kByAddress) {
      in_addr in{};
      if (inet_pton(AF_INET, host.c_str(), &in) != 1) PLDX_THROW(0, "Error calling inet_addr()");
      m_address = in.s_addr;
      // Only this path enables the reverse lookup; the flag starts true, so objects built from a
      // name skip it.
      m_reverseTried = false;
    } else {
      PLDX_THROW(0, "unknown host type: host name/address has to be given ");
    }
  } catch (pldxException& e) {
    e.Handle();
  }
}

void pldxHostInfo::ResolveName(const std::string& name) {
  addrinfo hints{};
  // Restricting the results to IPv4 makes the sockaddr_in cast below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* result = nullptr;
  const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &result);
  if (rc != 0) {
    // Only EAI_SYSTEM leaves its reason in errno; the other resolver codes are not errno values
    // and become 0.
    int code = rc == EAI_SYSTEM ? errno : 0;
    PLDX_THROW(code, FormatSocketErrorCode("", code));
  }
  m_entry = HostEntry{};
  m_entry.officialName = result->ai_canonname ? result->ai_canonname : name;
  for (addrinfo* ai = result; ai; ai = ai->ai_next) {
    const auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
    m_entry.addresses.push_back(sin->sin_addr.s_addr);
  }
  freeaddrinfo(result);
  m_hasEntry = !m_entry.addresses.empty();
}

void pldxHostInfo::ReverseLookup() const {
  if (m_reverseTried) return;
  // Set before the attempt, so a failed lookup is remembered and not repeated.
  m_reverseTried = true;
  try {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = m_address;
    char name[NI_MAXHOST] = {};
    // NI_NAMEREQD makes an address without a name an error; otherwise its digits would be returned
    // as the name.
    const int rc = getnameinfo(reinterpret_cast<const sockaddr*>(&sin), sizeof sin, name,
                               sizeof name, nullptr, 0, NI_NAMEREQD);
    if (rc != 0) {
      int code = rc == EAI_SYSTEM ? errno : 0;
      PLDX_THROW(code, FormatSocketErrorCode("", code));
    }
    m_entry.officialName = name;
    m_entry.addresses = {m_address};
    m_hasEntry = true;
  } catch (pldxException& e) {
    e.Handle();
  }
}

bool pldxHostInfo::HasHostEntry() const {
  ReverseLookup();
  return m_hasEntry;
}

// Unlike the other accessors, does not start the reverse lookup.
std::string pldxHostInfo::AddressText() const {
  if (m_address != 0xFFFFFFFFu) return DottedText(m_address);
  if (m_hasEntry) return DottedText(m_entry.addresses.front());
  return {};
}

std::string pldxHostInfo::HostName() const {
  ReverseLookup();
  return m_hasEntry ? m_entry.officialName : std::string();
}

std::string pldxHostInfo::FirstAddressText() const {
  ReverseLookup();
  return m_hasEntry ? DottedText(m_entry.addresses.front()) : std::string();
}
