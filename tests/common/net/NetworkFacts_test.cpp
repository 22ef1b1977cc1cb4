/*
 * Checks IPv4 settings validation, interface lists, SNMP interface records, ping and host lookup
 * against fixed inputs. The interface tests share one invented machine, which goes straight into
 * the list builders and reaches SnmpMib through a callback that supplies the entries. Addresses
 * are compared in network byte order. Name lookups are answered by a fake whose call counter shows
 * which inputs get as far as a lookup.
 */
#include "net/NetInterfaces.h"
#include "net/PingHost.h"
#include "net/SnmpMib.h"
#include "net/ValidateIPSettings.h"
#include "FakeHostLookup.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The code is the verdict written through the last argument: 0 accepted, 1 address refused, 2 mask
// refused, 3 gateway refused.
struct IpCase {
  const char* address;
  const char* mask;
  const char* gateway;
  uint16_t code;
};

TEST(ValidateIPSettings, Cases) {
  const IpCase cases[] = {
      {"10.0.0.1", "255.0.0.0", "10.1.1.1", 0},
      {"0.1.2.3", "", "", 1},
      {"224.0.0.1", "", "", 1},
      {"10.0.0", "", "", 1},
      {"10..0.1", "", "", 1},
      {"", "", "", 1},
      {"", "255.0.0.0", "", 1},
      {"1.2.3.4.5", "", "", 1},
      {".1.2.3", "", "", 1},
      {"1.2.3.256", "", "", 1},
      {"1.2.3.a", "", "", 1},
      {"10.000.000.001", "", "", 0},  // 14 characters, still four numbers
      {"192.168.1.5", "255.255.0.0", "", 2},
      {"172.16.1.5", "255.255.255.255", "", 2},
      {"172.16.1.5", "255.255.0.255", "", 2},
      {"172.16.1.5", "255.255.255.0", "", 0},
      {"172.16.1.5", "255.255.240.0", "172.16.0.1", 0},
      {"172.16.1.5", "255.255.0.0.", "", 2},
      {"172.16.1.5", "255.255.0", "", 2},
      {"192.168.1.5", "255.255.255.0", "192.168.2.1", 3},
      {"192.168.1.5", "255.255.255.0", "192.168.1.300", 3},
      {"192.168.1.5", "255.255.255.0", "192.168.1", 3},
      {"192.168.1.5", "255.255.255.0", "192.168.1.1", 0},
      {"192.168.1.5", "", "192.168.1.1", 2},
      {"127.0.0.1", "", "", 0},
      {"127.0.0.1", "255.0.0.0", "", 1},
      {"127.0.0.1", "255.255.255.0", "127.0.0.2", 1},
      {"223.255.255.254", "255.255.255.252", "", 0},
  };
  for (const auto& c : cases) {
    // 99 is not one of the verdicts, so a call that leaves the code unwritten fails even where 0
    // is expected.
    uint16_t code = 99;
    // The return value is 0 for refused settings too; the verdict comes only through the code.
    EXPECT_EQ(0, ValidateIPSettings(c.address, c.mask, c.gateway, &code));
    EXPECT_EQ(c.code, code) << c.address << " / " << c.mask << " / " << c.gateway;
  }
  EXPECT_EQ(1, ValidateIPSettings("0.0.0.0", nullptr, nullptr, nullptr));  // no code: no check
}

// The result of inet_pton is ignored, so pass only valid dotted text. The bytes stay in network
// order.
uint32_t Addr(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

NetIfEntry Hw(const char* name, int index, std::vector<uint8_t> hw) {
  NetIfEntry e;
  e.kind = NetIfEntry::Hardware;
  e.name = name;
  e.ifIndex = index;
  e.hwAddress = std::move(hw);
  return e;
}

NetIfEntry Inet(const char* name, int index, const char* address, const char* mask) {
  NetIfEntry e;
  e.kind = NetIfEntry::Internet;
  e.name = name;
  e.ifIndex = index;
  e.address = Addr(address);
  e.mask = Addr(mask);
  return e;
}

// The hardware addresses cover the special cases: all zero, starting with the letters DEST, and
// empty. eth0:1 carries index 2 like eth0, and the 80-character name is there to be cut short.
std::vector<NetIfEntry> MadeUpMachine() {
  std::string longName(80, 'n');
  return {
      Hw("lo", 1, {0, 0, 0, 0, 0, 0}),
      Hw("eth0", 2, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}),
      Hw("ppp0", 3, {'D', 'E', 'S', 'T', 0, 1}),
      Hw("tun0", 4, {}),
      Hw(longName.c_str(), 5, {0xaa, 0xbb, 0xcc, 0x01, 0x02, 0x03}),
      Inet("lo", 1, "127.0.0.1", "255.0.0.0"),
      Inet("eth0", 2, "10.1.2.3", "255.255.0.0"),
      Inet("eth0:1", 2, "10.9.9.9", "255.255.255.0"),
      Inet(longName.c_str(), 5, "192.168.7.9", "255.255.255.0"),
  };
}

TEST(NetInterfaces, AdaptersAndAddresses) {
  auto adapters = BuildAdapterList(MadeUpMachine());
  ASSERT_EQ(3u, adapters.size());  // eth0, the DEST placeholder, the long-named one
  EXPECT_EQ("00:1A:2B:3C:4D:5E", FormatHardwareAddress(adapters[0].hwAddress));
  ASSERT_EQ(2u, adapters[0].addresses.size());
  // The alias address is listed under eth0, after eth0's own.
  EXPECT_EQ(Addr("10.9.9.9"), adapters[0].addresses[1].first);
  auto local = BuildLocalAddressList(MadeUpMachine());
  EXPECT_EQ((std::vector<uint32_t>{Addr("10.1.2.3"), Addr("10.9.9.9"), Addr("192.168.7.9")}),
            local);
  // Loopback is left out above because other addresses exist; when it is the only one, it is
  // returned.
  EXPECT_EQ((std::vector<uint32_t>{Addr("127.0.0.1")}),
            BuildLocalAddressList({Inet("lo", 1, "127.0.0.1", "255.0.0.0")}));
}

TEST(SnmpMib, RecordsFollowTheInterfaceRules) {
  SnmpMib mib([](std::vector<NetIfEntry>& entries) {
    entries = MadeUpMachine();
    return true;
  });
  ASSERT_EQ(0, mib.Init());
  // Left out: lo (all zero), ppp0 ("DEST"), tun0 (no address).
  EXPECT_EQ(2, mib.GetInterfaces(false, false));
  // Either flag alone lets in one interface more than the two kept by default.
  EXPECT_EQ(3, mib.GetInterfaces(true, false));
  EXPECT_EQ(3, mib.GetInterfaces(false, true));
  // Selects the two default interfaces again, so the records are not read after one of the wider
  // selections.
  ASSERT_EQ(2, mib.GetInterfaces(false, false));
  MIB_IFRECORD records[4] = {};
  // The loopback address is skipped with its interface; eth0 has two addresses, but only
  // two records fit.
  ASSERT_EQ(2, mib.GetRecords(records, 2));
  // The unary plus hands EXPECT_EQ a copy of the value, so no reference is bound to the record's
  // field.
  EXPECT_EQ(2, +records[0].ifIndex);
  EXPECT_EQ(6, records[0].hwLength);
  EXPECT_EQ(Addr("10.1.2.3"), +records[0].ipAddress);
  EXPECT_EQ(Addr("255.255.0.0"), +records[0].subnetMask);
  EXPECT_STREQ("eth0", records[0].description);
  EXPECT_EQ(Addr("10.9.9.9"), +records[1].ipAddress);
  // Four would fit, but the two selected interfaces have three addresses between them.
  ASSERT_EQ(3, mib.GetRecords(records, 4));
  // The 80-character name arrives cut to 63 characters and still terminated.
  EXPECT_EQ(63u, std::string(records[2].description).size());

  SnmpMib failing([](std::vector<NetIfEntry>&) { return false; });
  EXPECT_EQ(-2, failing.Init());
}

TEST(PingHost, LoopbackAnswers) {
  if (!PingIsAvailable())
    GTEST_SKIP() << "no ICMP socket for this user (needs net.ipv4.ping_group_range or CAP_NET_RAW)";
  PingReply reply;
  // A non-zero start value proves that the call itself sets the status to 0.
  reply.status = 7;
  ASSERT_TRUE(PingHost("127.0.0.2", &reply, 30, 10000, 32, 0, false)) << PingGetLastError();
  EXPECT_EQ(Addr("127.0.0.2"), reply.address);
  EXPECT_EQ(0u, reply.status);
  reply.Clear();
  EXPECT_EQ(0u, reply.address);
}

TEST(PingHost, UnresolvableNameSendsNothing) {
  zlmtest::FakeHostLookup names;
  PingReply reply;
  EXPECT_FALSE(PingHost("no-such-host.invalid", &reply, 30, 1000, 32, 0, false));
  // A failed lookup does not count as a ping error, so the last error stays 0.
  EXPECT_EQ(0, PingGetLastError());
  EXPECT_EQ(0u, reply.address);
  EXPECT_FALSE(PingHost("", &reply, 30, 1000, 32, 0, false));
  EXPECT_EQ(1, zlmtest::FakeHostLookup::Calls());  // the empty name is refused before
}

TEST(HostLookup, DottedAddressesNeedNoLookupNamesGoToTheInstalledOne) {
  zlmtest::FakeHostLookup names;
  uint32_t address = 0;
  ASSERT_TRUE(LookupHostIPv4("127.0.0.5", address));
  EXPECT_EQ(Addr("127.0.0.5"), address);
  EXPECT_EQ(0, zlmtest::FakeHostLookup::Calls());
  ASSERT_TRUE(LookupHostIPv4("zlm.test", address));
  EXPECT_EQ(Addr("127.0.0.2"), address);
  EXPECT_FALSE(LookupHostIPv4("other.test", address));
  EXPECT_FALSE(LookupHostIPv4("", address));
  // Only zlm.test and other.test were looked up; the dotted address and the empty name add no
  // call.
  EXPECT_EQ(2, zlmtest::FakeHostLookup::Calls());
}

}  // namespace
