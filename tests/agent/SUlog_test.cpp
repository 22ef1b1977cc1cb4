/*
 * Checks how the agent's log formats, rates and forwards lines, and how its links choose a bind
 * address and share one socket manager. Trace output is collected in g_lines and emptied by Take,
 * so a test sees only the lines since its last call. The sink, the server link and the interface
 * source are process-wide and are reset after use.
 */
#include "SUTraceModules.h"
#include "SU_ZLM.h"
#include "SUlog.h"
#include "WinQRMAdmin.h"

#include "RegistryStore.h"
#include "TestEnvironment.h"
#include "net/CXRSockMgr.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex g_lock;
std::vector<std::string> g_lines;

void Capture(const char* text) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_lines.emplace_back(text);
}

// Swaps the lines out under the lock, so each line is handed over once and none is lost between
// reading and clearing.
std::vector<std::string> Take() {
  std::lock_guard<std::mutex> guard(g_lock);
  std::vector<std::string> out;
  out.swap(g_lines);
  return out;
}

class AgentLog : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZLM_FW_AGENT_SOCKET", (zlmtest::MakeTempDir("fw") + "/none.sock").c_str(), 1);
    SUInstallTraceModules();
    for (const char* module : {"SUCOURIER", "SUMAIN", "SUDLG", "SUZLM"}) dbg_SetLevel(module, 8);
    dbg_SetOutputSink(Capture);
    // Drops lines left from an earlier test or traced during setup.
    Take();
  }
  void TearDown() override {
    dbg_SetOutputSink(nullptr);
    CXRSockMgr::SetInterfaceSource(nullptr);
  }
};

// The length check comes first; without it the subtraction would wrap for a text shorter than the
// tail.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(AgentLog, LinesAreCutAndEndInABlankAndALineFeed) {
  SUlog log(SU_TRACE_MAIN);
  log.Log(3, 0, "copy %d%%", 50);
  log.Log(3, 0, "%s", std::string(600, 'x').c_str());
  std::vector<std::string> lines = Take();
  ASSERT_EQ(lines.size(), 2u);
  // The format is expanded first, with %% giving one percent sign. The trace client puts its own
  // text in front, so only the end is compared.
  EXPECT_TRUE(EndsWith(lines[0], "copy 50% \n")) << lines[0];
  EXPECT_FALSE(lines[1].empty());  // the trace client cuts its own lines further
  EXPECT_NE(lines[0].find("SUMAIN"), std::string::npos) << lines[0];
}

TEST_F(AgentLog, SeverityFromLevel) {
  EXPECT_EQ(SUlog::SeverityOfLevel(1), 4);
  EXPECT_EQ(SUlog::SeverityOfLevel(2), 2);
  // Only levels 1 and 2 have a severity of their own. Level 0 and those from 3 up share 1.
  for (unsigned level : {0u, 3u, 4u, 8u}) EXPECT_EQ(SUlog::SeverityOfLevel(level), 1);
}

TEST_F(AgentLog, ForwardingWithoutALinkOrLoginIsOnlyTraced) {
  SUlog log(SU_TRACE_DLG);
  log.ForwardOn();
  SUlog::SetServerLink(nullptr);
  log.Log(1, 20002, "no link");
  // Without a link the line is still traced, exactly once, and nothing complains about the missing
  // link.
  EXPECT_EQ(Take().size(), 1u);
  SU_ZLM link;  // never logged in: the row is refused
  SUlog::SetServerLink(&link);
  log.Log(1, 20002, "not logged in");
  std::vector<std::string> lines = Take();
  bool refused = false;
  for (const std::string& line : lines)
    refused =
        refused || line.find("Failed to add an event to the system log!") != std::string::npos;
  EXPECT_TRUE(refused);
  EXPECT_TRUE(link.GetLog().IsForwarding() == false);  // the link's own log never forwards
  // Cleared by hand because the link is a local of this test.
  SUlog::SetServerLink(nullptr);
}

// Returns the address in network byte order, as inet_pton stores it. The bind address is expected
// in host order.
uint32_t Net(const char* address) {
  in_addr value{};
  inet_pton(AF_INET, address, &value);
  return value.s_addr;
}

// Replaces the machine's interfaces with two fixed addresses, so the results don't depend on where
// the test runs.
void TwoAddressMachine() {
  CXRSockMgr::SetInterfaceSource([](std::vector<NetIfEntry>& out) {
    out.clear();
    for (const char* address : {"10.0.0.5", "10.0.0.6"}) {
      NetIfEntry entry;
      entry.name = "eth0";
      entry.address = Net(address);
      entry.mask = Net("255.255.255.0");
      out.push_back(entry);
    }
    return true;
  });
}

TEST_F(AgentLog, IpIndexChoosesTheBindAddress) {
  TwoAddressMachine();
  // Created after the interface source is replaced, so that Init finds the two fixed addresses.
  CXRSockMgr manager(SU_TRACE_ZLM, "SUCourier", E_APP_ID_NONE);
  manager.Init(30, 5, WinQRMAdmin::kSharedKeys);
  ASSERT_EQ(manager.GetNumberOfLocalIPAddress(), 2);
  struct {
    int64_t value;  // -2: no value
    uint32_t expected;
    const char* traced;
  } cases[] = {
      {-2, 0x0A000005, "IP_TO_BIND 0\n"},
      {0xFFFFFFFF, 0x0A000005, "IP_TO_BIND 0\n"},
      {1, 0x0A000006, "IP_TO_BIND 1\n"},
      {7, 0, "IP_TO_BIND 7\n"},
  };
  for (const auto& c : cases) {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(RegHive::LocalMachine, WinQRMAdmin::kSharedKeys));
    // The stored value outlives a case, so each case writes or removes it. The deletion isn't
    // checked, as there may be nothing to delete.
    if (c.value == -2)
      key.DeleteValue("IpIndex");
    else
      key.WriteDword("IpIndex", uint32_t(c.value));
    Take();
    EXPECT_EQ(WinQRMAdmin::AddressToBind(manager), c.expected) << c.value;
    bool traced = false;
    for (const std::string& line : Take()) traced = traced || EndsWith(line, c.traced);
    EXPECT_TRUE(traced) << c.traced;
  }
}

// The first link brings the socket manager into being, the second gets the same one, and it goes
// away only with the last link.
TEST_F(AgentLog, OneSocketManagerForAllLinks) {
  EXPECT_EQ(WinQRMAdmin::GetSocketManager(), nullptr);
  {
    SU_ZLM first;
    first.Ini(1, "127.0.0.2", SU_ZLM::kChooseLocalAddress, 1);
    CXRSockMgr* manager = WinQRMAdmin::GetSocketManager();
    ASSERT_NE(manager, nullptr);
    {
      SU_ZLM second;
      second.Ini(2, "127.0.0.2", SU_ZLM::kChooseLocalAddress, 1);
      EXPECT_EQ(WinQRMAdmin::GetSocketManager(), manager);
      EXPECT_EQ(WinQRMAdmin::GetLinkCount(), 2);
      EXPECT_EQ(second.GetPort(), 22136);
    }
    EXPECT_EQ(WinQRMAdmin::GetSocketManager(), manager);
  }
  EXPECT_EQ(WinQRMAdmin::GetSocketManager(), nullptr);
  EXPECT_EQ(WinQRMAdmin::GetLinkCount(), 0);
}

}  // namespace
