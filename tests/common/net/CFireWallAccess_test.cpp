/*
 * Checks that firewall rules go to two places at once: as text commands in datagrams to an agent
 * and as values under the application's registry key. A bound Unix socket plays the agent, and its
 * path reaches the code through an environment variable, which has to be set before the
 * CFireWallAccess is constructed. Other tests point that variable at a path where nobody listens,
 * to show that the registry side works alone. The last one checks where the path comes from when
 * the variable is missing.
 */
#include "net/CFireWallAccess.h"

#include "RegistryStore.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const char* kAppKey = "SOFTWARE\\Tolvan\\FW\\Rules\\TNADMIN";
// The address and port given to AddRule appear on both sides of the rule, and protocol 6 is
// written as tcp.
const std::string kRule =
    "pass in on eth0 proto tcp from 0.0.0.0 port = 4000 to 0.0.0.0 port = 4000;";

// A stand-in for the firewall agent: a datagram socket that collects the command blocks.
class FakeAgent {
 public:
  FakeAgent() {
    path_ = zlmtest::MakeTempDir("fwagent") + "/agent.sock";
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and one byte less than the field is copied, so the path stays
    // terminated.
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(0, ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address));
    setenv("ZLM_FW_AGENT_SOCKET", path_.c_str(), 1);
  }
  ~FakeAgent() { ::close(fd_); }

  // Every block waiting now, each checked to be 260 bytes, as its text.
  std::vector<std::string> Take() {
    std::vector<std::string> texts;
    char block[1024];
    pollfd entry{fd_, POLLIN, 0};
    // A timeout of zero takes what is queued and never waits. That is enough because a Unix
    // datagram is in the receiver's queue once its send has returned.
    while (::poll(&entry, 1, 0) > 0) {
      ssize_t n = ::recv(fd_, block, sizeof block, 0);
      EXPECT_EQ(260, n);
      if (n != 260) break;
      // The terminator in the last byte bounds the string built from the block on the next line.
      EXPECT_EQ('\0', block[259]);
      texts.emplace_back(block);
    }
    return texts;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// Gives an empty list when the key does not exist. The tests compare the names in order.
std::vector<std::string> ValueNames() {
  CRegistryKey key;
  if (!key.Open(RegHive::LocalMachine, kAppKey)) return {};
  return key.ValueNames();
}

TEST(CFireWallAccess, CommandsAndRegistryMirror) {
  FakeAgent agent;
  {
    CFireWallAccess firewall("TNADMIN", 7, 0, true, true);
    CRegistryKey key;
    ASSERT_TRUE(key.Open(RegHive::LocalMachine, kAppKey));
    uint32_t appId = 0;
    ASSERT_TRUE(key.ReadDword("AppID", appId));
    EXPECT_EQ(7u, appId);

    firewall.AddRule("0.0.0.0", 4000, 6);
    firewall.AddRule("0.0.0.0", 4000, 6);  // same rule: nothing more
    // Take drains everything since the agent was bound, so the FLUSH is seen ahead of the first
    // ADD, and a third block would betray the repeated rule.
    EXPECT_EQ((std::vector<std::string>{"FLUSH;7;none", "ADD;7;" + kRule}), agent.Take());
    std::string stored;
    ASSERT_TRUE(key.ReadString("Rule1", stored));
    EXPECT_EQ(kRule, stored);

    firewall.RemoveRule("0.0.0.0", 4000, 6);
    EXPECT_EQ((std::vector<std::string>{"REMOVE;7;" + kRule}), agent.Take());
    EXPECT_FALSE(key.ReadString("Rule1", stored));

    // Unknown rules are still removed at the agent.
    firewall.RemoveRule("10.0.0.1", 0, 6);
    EXPECT_EQ(
        (std::vector<std::string>{
            "REMOVE;7;pass in on eth0 proto tcp from 10.0.0.1 port = 0 to 10.0.0.1 port = 0;"}),
        agent.Take());

    std::string text;
    // Protocol 17 becomes udp, while 1, which is neither tcp nor udp, is written as all.
    firewall.BuildRule("1.2.3.4", 9, 1, text);
    EXPECT_EQ("pass in on eth0 proto all from 1.2.3.4 port = 9 to 1.2.3.4 port = 9;", text);
    firewall.BuildRule("1.2.3.4", 9, 17, text);
    EXPECT_EQ("pass in on eth0 proto udp from 1.2.3.4 port = 9 to 1.2.3.4 port = 9;", text);

    firewall.AddRule("0.0.0.0", 5000, 6);
    firewall.AddRule("0.0.0.0", 5001, 17);
    // Discards the two ADD blocks so that the count below covers the removals alone.
    agent.Take();
    firewall.RemoveAllRules();
    EXPECT_EQ(2u, agent.Take().size());
    // Removing everything deletes the numbered values and leaves an empty "Rules" value beside
    // "AppID".
    ASSERT_TRUE(key.ReadString("Rules", stored));
    EXPECT_EQ("", stored);
    EXPECT_EQ((std::vector<std::string>{"AppID", "Rules"}), ValueNames());
  }
  EXPECT_FALSE(RegKeyExists(RegHive::LocalMachine, kAppKey));  // gone with its owner
}

TEST(CFireWallAccess, WithoutAgentTheRegistryStillGetsTheRules) {
  setenv("ZLM_FW_AGENT_SOCKET", (zlmtest::MakeTempDir("noagent") + "/agent.sock").c_str(), 1);
  CFireWallAccess firewall("TNADMIN", 7, 0, true, false);
  // An unreachable agent does not count as a failure here.
  EXPECT_TRUE(firewall.WriteRuleIntoDriver(CFireWallAccess::kAdd, kRule));
  firewall.AddRule("0.0.0.0", 4000, 6);
  CRegistryKey key;
  ASSERT_TRUE(key.Open(RegHive::LocalMachine, kAppKey));
  std::string stored;
  EXPECT_TRUE(key.ReadString("Rule1", stored));
  EXPECT_EQ(kRule, stored);
}

TEST(CFireWallAccess, RecreatedKeyDropsRulesOfAnEarlierRun) {
  setenv("ZLM_FW_AGENT_SOCKET", (zlmtest::MakeTempDir("noagent") + "/agent.sock").c_str(), 1);
  {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(RegHive::LocalMachine, kAppKey));
    // Stands for a value that outlived its owner. The constructor below must clear it and leave
    // the fresh "AppID" alone.
    key.WriteString("Rule9", "left over");
  }
  CFireWallAccess firewall("TNADMIN", 7, 0, true, false);
  EXPECT_EQ((std::vector<std::string>{"AppID"}), ValueNames());
}

TEST(CFireWallAccess, AgentPathFromRegistryWhenNoEnvironment) {
  unsetenv("ZLM_FW_AGENT_SOCKET");
  CRegistryKey key;
  ASSERT_TRUE(key.Create(RegHive::LocalMachine, "SOFTWARE\\Tolvan\\FW"));
  // A value set earlier would hide the built-in default checked next. The same call at the end
  // keeps the value from reaching later tests.
  key.DeleteValue("AgentSocket");
  EXPECT_EQ("/run/tolvan-fw/agent.sock", CFireWallAccess::AgentSocketPath());
  key.WriteString("AgentSocket", "/tmp/elsewhere.sock");
  EXPECT_EQ("/tmp/elsewhere.sock", CFireWallAccess::AgentSocketPath());
  key.DeleteValue("AgentSocket");
}

}  // namespace
