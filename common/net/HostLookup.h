#pragma once

// The one place where a host name becomes an IPv4 address. Sockets and the ping go
// through it; tests install a lookup of their own so that no test depends on the machine's
// name resolver.

#include <cstdint>
#include <string>

// Fills `address` (network byte order) with the first IPv4 address of `name`; false when
// the name has none. A dotted address needs no lookup and is never handed to it.
using HostLookupFunction = bool (*)(const std::string& name, uint32_t& address);

bool LookupHostIPv4(const std::string& name, uint32_t& address);
// Installs a lookup (null: the system resolver again); returns the one that was in force.
HostLookupFunction SetHostLookup(HostLookupFunction lookup);

// True when the text is exactly a dotted IPv4 address (inet_pton's form: four decimal numbers,
// nothing before or after). A node's address from a server reaches a program, a browser or the
// ping only when it passes this.
bool IsIPv4Address(const std::string& text);
