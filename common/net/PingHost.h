#pragma once

// ICMP echo ("ping") of one host, over an ICMP datagram socket where the system allows it
// to unprivileged users, else over a raw socket. Never through a shell.

#include <cstdint>

struct PingReply {
  uint32_t address = 0;  // replying address, network order
  uint32_t roundTripMs = 0;
  uint32_t status = 0;  // 0 = success
  void Clear() { address = roundTripMs = status = 0; }
};

// Errors PingHost leaves for PingGetLastError (as the system numbers them):
constexpr int kPingErrorNoIcmp = 2;           // no ICMP socket could be opened
constexpr int kPingErrorUnexpectedData = 59;  // the echoed data is not ours

// Sends one echo of dataSize bytes of 'E' (the low 8 bits of dataSize give the request
// size) and waits up to timeoutMs for its reply. A name that does not resolve gives false
// with nothing sent.
bool PingHost(const char* host, PingReply* result, uint8_t ttl, unsigned timeoutMs, int dataSize,
              uint8_t tos, bool dontFragment);

// Error of the calling thread's last failed PingHost (0 after a time-out without reply).
int PingGetLastError();

// Whether this process may open an ICMP socket of either kind.
bool PingIsAvailable();
