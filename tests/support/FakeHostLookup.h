#pragma once

// Installs a host lookup that knows a few names and never asks the machine's resolver;
// the previous lookup comes back when the object goes.

#include "net/HostLookup.h"

#include <arpa/inet.h>

#include <atomic>
#include <string>

namespace zlmtest {

class FakeHostLookup {
 public:
  FakeHostLookup() : m_previous(SetHostLookup(&Lookup)) { Calls() = 0; }
  ~FakeHostLookup() { SetHostLookup(m_previous); }
  FakeHostLookup(const FakeHostLookup&) = delete;
  FakeHostLookup& operator=(const FakeHostLookup&) = delete;

  // "zlm.test" is 127.0.0.2; every other name is unknown.
  static bool Lookup(const std::string& name, uint32_t& address) {
    ++Calls();
    if (name != "zlm.test") return false;
    in_addr parsed{};
    inet_pton(AF_INET, "127.0.0.2", &parsed);
    address = parsed.s_addr;
    return true;
  }
  static std::atomic<int>& Calls() {
    static std::atomic<int> calls{0};
    return calls;
  }

 private:
  HostLookupFunction m_previous;
};

}  // namespace zlmtest
