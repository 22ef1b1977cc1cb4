/*
 * Exercises the socket manager against an invented machine: a replaceable interface source
 * supplies adapters and addresses, and the registry supplies settings. The manager scans the
 * source when it is constructed or told to rescan, picks bind and local addresses from it, and
 * rewrites local host aliases for its sockets. Further tests follow the ownership of sockets from
 * allocation through adding to removal, and the path of a notification from an event word to a
 * callback. The last two concern locking: sockets must be deleted outside the group lock, and
 * threads may close and remove at the same time.
 */
#include "net/CXRSockMgr.h"

#include "net/CXRSmartGrp.h"
#include "net/CXRSockCallBack.h"
#include "net/CXRNotifyTarget.h"
#include "RegistryStore.h"
#include "TestEnvironment.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Entries have both a key and a position. Adding returns the position or a negative code, and
// removing returns how many went. After the insert in front the order is 30, 10, 20, so key 20
// moves from index 1 to 2, and once 10 is removed it is back at 1.
TEST(CXRSmartGrp, AddFindIndexRemove) {
  int a = 1, b = 2, c = 3;
  CXRSmartGrp<int, unsigned> group;
  EXPECT_EQ(0, group.Add(10, &a));
  EXPECT_EQ(1, group.Add(20, &b));
  EXPECT_EQ(-2, group.Add(10, &c));     // key already there
  EXPECT_EQ(-1, group.Add(30, &c, 3));  // past the end
  EXPECT_EQ(2, group.GetCount());
  EXPECT_EQ(0, group.Add(30, &c, 0));  // inserted in front
  EXPECT_EQ(&c, group.ElementAt(0));
  EXPECT_EQ(2, group.IndexOf(20));  // stale cache refreshed
  EXPECT_EQ(&a, group.Find(10));
  EXPECT_EQ(nullptr, group.Find(99));
  EXPECT_EQ(-1, group.IndexOf(99));
  // Three entries are held, so index 3 is one past the last and nothing is removed.
  EXPECT_EQ(0, group.RemoveAt(3));
  EXPECT_EQ(1, group.RemoveAt(1));
  EXPECT_EQ(nullptr, group.Find(10));
  EXPECT_EQ(1, group.IndexOf(20));
  EXPECT_EQ(nullptr, group.ElementAt(5));
}

// The result is in network byte order, as in_addr keeps it.
uint32_t Addr(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

std::vector<NetIfEntry> g_machine;

// The source captures nothing and copies g_machine whenever it is asked. A manager that already
// exists sees the new machine only when it scans again.
void UseMachine(std::vector<NetIfEntry> machine) {
  g_machine = std::move(machine);
  CXRSockMgr::SetInterfaceSource([](std::vector<NetIfEntry>& out) {
    out = g_machine;
    return true;
  });
}

// Hardware entries carry the adapter address and Inet entries the IP address. The shared interface
// name is what ties the two together.
NetIfEntry Hw(const char* name, std::vector<uint8_t> hw) {
  NetIfEntry e;
  e.kind = NetIfEntry::Hardware;
  e.name = name;
  e.hwAddress = std::move(hw);
  return e;
}

NetIfEntry Inet(const char* name, const char* address) {
  NetIfEntry e;
  e.name = name;
  e.address = Addr(address);
  e.mask = Addr("255.255.255.0");
  return e;
}

const char* kKey = "SOFTWARE\\Tolvan\\Zudozerovozoz\\1.0";

class SockMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nobody listens at this path, so firewall commands cannot reach an agent on the test machine.
    setenv("ZLM_FW_AGENT_SOCKET", (zlmtest::MakeTempDir("fw") + "/none.sock").c_str(), 1);
    RegDeleteKeyTree(RegHive::LocalMachine, kKey);
    UseMachine({Hw("lo", {0, 0, 0, 0, 0, 0}), Hw("eth0", {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}),
                Hw("wlan0", {0xf0, 0xde, 0xf1, 0x01, 0x02, 0xab}), Inet("lo", "127.0.0.1"),
                Inet("eth0", "10.1.2.3"), Inet("wlan0", "192.168.7.9")});
  }
  // The source is static and would otherwise stay in force for tests outside this fixture.
  void TearDown() override { CXRSockMgr::SetInterfaceSource(nullptr); }

  void SetIpToUse(const char* value) {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(RegHive::LocalMachine, kKey));
    ASSERT_TRUE(key.WriteString("IpToUse", value));
  }
};

TEST_F(SockMgrTest, IpToUseCases) {
  struct Case {
    const char* value;  // null: no value
    const char* bind;
    int index;
    const char* bindAddress;
    unsigned long dw;
  } cases[] = {
      {nullptr, "0.0.0.0", -1, "10.1.2.3", 0x0A010203},
      {"", "0.0.0.0", -1, "10.1.2.3", 0x0A010203},
      {"LOCALHOST", "0.0.0.0", -1, "10.1.2.3", 0x0A010203},
      {"192.168.7.9", "192.168.7.9", 1, "192.168.7.9", 0xC0A80709},
      {"172.16.0.1", "172.16.0.1", -1, "10.1.2.3", 0x0A010203},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(none)");
    // Removes the value of the previous round, which the case without a value depends on.
    RegDeleteKeyTree(RegHive::LocalMachine, kKey);
    if (c.value) SetIpToUse(c.value);
    CXRSockMgr manager(0, "TNADMIN", E_APP_ID_TNADMIN);
    manager.Init(30, 5, kKey);
    EXPECT_EQ(c.bind, manager.GetAddressToBind());
    EXPECT_EQ(c.index, CXRSockMgr::GetIndexOfIpToBind());
    EXPECT_EQ(c.bindAddress, manager.GetLocalIPAddress(false));
    EXPECT_EQ(c.dw, manager.GetLocalIPAddressDw());
    EXPECT_EQ(2, manager.GetNumberOfLocalIPAddress());
    EXPECT_TRUE(manager.CheckIfAddressIsLocal("192.168.7.9"));
    EXPECT_FALSE(manager.CheckIfAddressIsLocal("127.0.0.1"));
  }
}

TEST_F(SockMgrTest, LocalAliasesAreRewrittenToALocalAddress) {
  CXRSockMgr manager(0, "TNADMIN", E_APP_ID_TNADMIN);
  manager.Init(30, 5, kKey);
  CXRSocket* socket = manager.AllocNewSocket(30, 5, nullptr, false);
  EXPECT_EQ("10.1.2.3", socket->ResolveConnectHost("LocalHost"));
  EXPECT_EQ("10.1.2.3", socket->ResolveConnectHost("127.0.0.1"));
  EXPECT_EQ("10.1.2.3", socket->ResolveConnectHost("0.0.0.0"));
  EXPECT_EQ("127.0.0.2", socket->ResolveConnectHost("127.0.0.2"));
  EXPECT_EQ("zlm.example", socket->ResolveConnectHost("zlm.example"));

  // A machine with loopback addresses only: the first is an alias, the second is used.
  UseMachine({Inet("lo", "127.0.0.1"), Inet("lo:1", "127.0.0.5")});
  // The socket was allocated before the rescan and still gives the new address, so aliases are
  // resolved against the manager's current list.
  manager.InitIPAddress();
  EXPECT_EQ("127.0.0.5", socket->ResolveConnectHost("localhost"));
  // It was never added to the manager, so the test has to delete it.
  delete socket;
}

TEST_F(SockMgrTest, AdapterTextsAndLookups) {
  // Init is not called here: the adapter list is already filled by the constructor.
  CXRSockMgr manager(0, "TNADMIN", E_APP_ID_TNADMIN);
  ASSERT_EQ(2, manager.GetNumberOfAdapters());
  EXPECT_EQ("00:1A:2B:3C:4D:5E", manager.GetAdpterAtIndex(0));
  EXPECT_EQ("F0:DE:F1:01:02:AB", manager.GetAdpterAtIndex(1));
  EXPECT_EQ("", manager.GetAdpterAtIndex(2));
  EXPECT_TRUE(manager.IsValidAdapter("f0:de:f1:01:02:ab"));
  EXPECT_FALSE(manager.IsValidAdapter("00:00:00:00:00:00"));
  std::string first;
  EXPECT_TRUE(manager.GetAdapterInfo(first));
  EXPECT_EQ("00:1A:2B:3C:4D:5E", first);
  // The lookup goes from the hardware address to the interface name and from there to the IP
  // address. Letter case does not matter on input, while results are in upper case.
  EXPECT_EQ("192.168.7.9", manager.GetIPByAdapter("f0:de:f1:01:02:ab"));
  EXPECT_EQ("", manager.GetIPByAdapter("01:02:03:04:05:06"));
  std::string mac;
  // Three bytes are enough to find the adapter, and the second argument receives its full address.
  EXPECT_EQ("10.1.2.3", manager.GetIPAndMACByMACPrefix("00:1a:2b", mac));
  EXPECT_EQ("00:1A:2B:3C:4D:5E", mac);
  EXPECT_EQ("192.168.7.9", manager.GetIPAndMACByAdapterDescription("WLAN0", mac));
  EXPECT_EQ("F0:DE:F1:01:02:AB", mac);
  EXPECT_EQ("eth0 MAC:00:1A:2B:3C:4D:5E\nwlan0 MAC:F0:DE:F1:01:02:AB\n",
            manager.GetAdapterNameAndDescription());
}

TEST_F(SockMgrTest, SendThresholdIsRead) {
  RegDeleteKeyTree(RegHive::LocalMachine, "SOFTWARE\\Tolvan\\SharedKeys");
  { CXRSockMgr manager(0, "TNADMIN", E_APP_ID_TNADMIN); }
  EXPECT_EQ(20u, CXRSockMgr::GetSendThreshold());
  CRegistryKey key;
  ASSERT_TRUE(key.Create(RegHive::LocalMachine, "SOFTWARE\\Tolvan\\SharedKeys"));
  ASSERT_TRUE(key.WriteDword("SEND_THRESHOLD", 33));
  { CXRSockMgr manager(0, "TNADMIN", E_APP_ID_TNADMIN); }
  EXPECT_EQ(33u, CXRSockMgr::GetSendThreshold());
}

TEST_F(SockMgrTest, GroupsFollowTheSockets) {
  CXRSockMgr manager(0, "TNADMIN", E_APP_ID_TNADMIN);
  manager.Init(30, 5, kKey);
  int fds[2];
  ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
  CXRSocket* socket = manager.AllocNewSocket(30, 5, nullptr, false);
  socket->SetSocket(fds[0]);
  manager.AddNewSocket(socket);
  manager.AddNewSocket(socket);  // a second add changes nothing
  EXPECT_EQ(1, manager.GetSocketsArraySize());
  EXPECT_EQ(socket, manager.GetSocketBySocketVal(fds[0]));
  EXPECT_EQ(socket, manager.GetSocketBySocketPtr(socket));
  EXPECT_EQ(socket, manager[Index(0)]);

  // RemoveSocket takes the pointer by reference and sets it to null after deleting the socket, so
  // it needs a variable even for the null case.
  CXRSocket* nothing = nullptr;
  manager.RemoveSocket(nothing);  // no-op
  CXRSocket* unopened = manager.AllocNewSocket(30, 5, nullptr, false);
  manager.AddNewSocket(unopened);
  // A socket without a handle is owned by the manager but is not counted in the array that is
  // searched by handle.
  EXPECT_EQ(1, manager.GetSocketsArraySize());
  EXPECT_TRUE(manager.OwnsSocket(unopened));
  manager.RemoveSocket(unopened);
  EXPECT_EQ(nullptr, unopened);

  EXPECT_EQ(0, manager.RemoveSocket(Index(3)));
  EXPECT_EQ(1, manager.RemoveSocket(Index(0)));
  EXPECT_EQ(0, manager.GetSocketsArraySize());
  // Removing by index also deletes the socket, which closes its descriptor. The local pointer is
  // left dangling here and is not used again.
  EXPECT_EQ(-1, ::fcntl(fds[0], F_GETFD));  // closed
  ::close(fds[1]);

  EXPECT_EQ(ULONG_MAX, manager.SendNetworkMessage(nullptr, "x", 1));
}

// Writes events down as text so that their order and arguments can be compared in one go.
struct Recorder : CXRSockCallBack {
  std::vector<std::string> calls;
  void OnRead(int, int e, CXRSocket*) override { calls.push_back("read " + std::to_string(e)); }
  void OnWrite(int, int, CXRSocket*) override { calls.push_back("write"); }
  void OnAccept(int, int, CXRSocket*) override { calls.push_back("accept"); }
  void OnConnect(int, int, CXRSocket*) override { calls.push_back("connect"); }
  void OnClose(int, int e, CXRSocket*) override { calls.push_back("close " + std::to_string(e)); }
  void OnAddressListChangeBefore(int, int) override { calls.push_back("before"); }
  void OnAddressListChangeAfter(int, int) override {
    // The size is read inside the callback, which shows that the address list has already been
    // renewed when the "after" call comes.
    calls.push_back("after " + std::to_string(CXRSockMgr::m_anLocalIPAddressArray.size()));
  }
  void OnInvalidSocket(int h, int e) override {
    calls.push_back("invalid " + std::to_string(h) + " " + std::to_string(e));
  }
};

// Accepts notifications and does nothing with them. The test calls OnXrSocketNotify itself and so
// controls the order.
struct Target : CXRNotifyTarget {
  bool PostSocketNotify(unsigned, int, uint32_t) override { return true; }
};

TEST_F(SockMgrTest, NotificationsReachTheCallback) {
  Recorder recorder;
  CXRSockMgr manager(&recorder, 0, "TNADMIN", E_APP_ID_TNADMIN);
  manager.Init(30, 5, kKey);
  Target target;
  manager.SetChangesSocket(&target, 1591);
  CXRSocket* changes = manager.GetChangesSocket();
  ASSERT_NE(nullptr, changes);
  SOCKET handle = changes->GetSocket();
  EXPECT_EQ(changes, manager.GetSocketBySocketVal(handle));

  // An event word carries the event and an error code together. The error reaches the callback, as
  // with 10054 for the close.
  manager.OnXrSocketNotify(handle, XRMakeEventWord(XR_FD_READ, 0));
  manager.OnXrSocketNotify(handle, XRMakeEventWord(XR_FD_CLOSE, 10054));
  UseMachine({Inet("eth0", "10.1.2.3"), Inet("eth1", "10.1.2.4"), Inet("eth2", "10.1.2.5")});
  manager.OnXrSocketNotify(handle, XRMakeEventWord(XR_FD_ADDRESS_LIST_CHANGE, 0));
  // With an invalid handle there is no socket to report on, so the read event turns into
  // OnInvalidSocket with the handle and the error.
  manager.OnXrSocketNotify(INVALID_SOCKET, XRMakeEventWord(XR_FD_READ, 10038));
  EXPECT_EQ(
      (std::vector<std::string>{"read 0", "close 10054", "before", "after 3", "invalid -1 10038"}),
      recorder.calls);

  // A descriptor the manager does not know is left open.
  int fds[2];
  ASSERT_EQ(0, ::pipe2(fds, O_CLOEXEC));
  manager.OnXrSocketNotify(fds[0], XRMakeEventWord(XR_FD_READ, 0));
  EXPECT_NE(-1, ::fcntl(fds[0], F_GETFD));
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(SockMgrTest, PlainCallbackGetsEverything) {
  // Static storage lets the lambda use the list without capturing it. Clearing it first keeps a
  // repeated run from seeing old entries.
  static std::vector<unsigned> events;
  events.clear();
  CXRSockMgr manager(
      [](unsigned event, SOCKET, int error, void* param) {
        events.push_back(event);
        events.push_back(static_cast<unsigned>(error));
        events.push_back(*static_cast<unsigned*>(param));
      },
      nullptr, 0, "TNADMIN", E_APP_ID_TNADMIN);
  unsigned param = 77;
  manager.SetCallBackParam(&param);
  // No socket has this handle, yet the plain callback still receives the event. The expected list
  // is the event number, the error and the value behind the parameter pointer.
  manager.OnXrSocketNotify(12345, XRMakeEventWord(XR_FD_WRITE, 3));
  EXPECT_EQ((std::vector<unsigned>{2, 3, 77}), events);
}

// Records whether another thread could take the manager's group lock while the socket was
// being deleted: a socket's Close takes its queue lock and then the group lock, so a
// delete under the group lock would take the two in the other order.
class DeleteProbe : public CXRSocket {
 public:
  DeleteProbe(CXRSockMgr& manager, std::thread& prober, bool& groupWasFree)
      : CXRSocket(30, 5, false), m_manager(manager), m_prober(prober), m_free(groupWasFree) {}
  // Runs while the manager deletes the socket. The thread it starts needs the group lock for its
  // count. If the deleting thread held that lock, the prober would be stuck until the deletion
  // ended, the wait would time out and the flag would stay false.
  ~DeleteProbe() override {
    // Shared, because after a timeout the thread goes on once this destructor has returned. For
    // the same reason the lambda refers to the manager itself and not to the member.
    auto state = std::make_shared<State>();
    m_prober = std::thread([state, &manager = m_manager] {
      (void)manager.GetSocketsArraySize();
      std::lock_guard<std::mutex> guard(state->lock);
      state->done = true;
      state->signal.notify_all();
    });
    std::unique_lock<std::mutex> guard(state->lock);
    // The predicate covers a thread that finished before the wait began, and the limit turns a
    // deadlock into a failed test.
    m_free = state->signal.wait_for(guard, std::chrono::seconds(60), [&] { return state->done; });
  }

 private:
  struct State {
    std::mutex lock;
    std::condition_variable signal;
    bool done = false;
  };
  CXRSockMgr& m_manager;
  std::thread& m_prober;
  bool& m_free;
};

TEST_F(SockMgrTest, SocketsAreDeletedOutsideTheGroupLock) {
  CXRSockMgr manager(0, "TNADMIN", E_APP_ID_TNADMIN);
  manager.Init(30, 5, kKey);
  struct Case {
    const char* name;
    void (*remove)(CXRSockMgr&, CXRSocket*);
  } cases[] = {
      {"by pointer", [](CXRSockMgr& m, CXRSocket* s) { m.RemoveSocket(s); }},
      {"by index", [](CXRSockMgr& m, CXRSocket*) { EXPECT_EQ(1, m.RemoveSocket(Index(0))); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int fds[2];
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
    std::thread prober;
    bool groupWasFree = false;
    CXRSocket* socket = new DeleteProbe(manager, prober, groupWasFree);
    socket->SetSocket(fds[0]);
    manager.AddNewSocket(socket);
    // After this call the outer pointer is dangling, because the lambda nulls only its own copy.
    c.remove(manager, socket);
    // A joinable thread proves that the probe's destructor ran. It must also be joined before it
    // leaves scope, since destroying a joinable thread ends the program.
    ASSERT_TRUE(prober.joinable());
    prober.join();
    EXPECT_TRUE(groupWasFree);
    EXPECT_EQ(0, manager.GetSocketsArraySize());
    EXPECT_EQ(-1, ::fcntl(fds[0], F_GETFD));
    ::close(fds[1]);
  }
}

// Connection threads close and remove their sockets at the same time (run under the
// thread sanitizer, this also checks the order in which the two locks are taken).
TEST_F(SockMgrTest, ConcurrentCloseAndRemove) {
  CXRSockMgr manager(0, "TNADMIN", E_APP_ID_TNADMIN);
  manager.Init(30, 5, kKey);
  // The threads count failures here and the main thread checks the total after joining them.
  std::atomic<int> failures{0};
  auto work = [&](int parity) {
    for (int i = 0; i < 50; ++i) {
      int fds[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        ++failures;
        return;
      }
      CXRSocket* socket = manager.AllocNewSocket(30, 5, nullptr, false);
      socket->SetSocket(fds[0]);
      manager.AddNewSocket(socket);
      // Parity makes two of the four threads close on even rounds and two on odd ones, so removals
      // with and without a prior Close overlap.
      if ((i + parity) % 2 == 0) socket->Close();  // the handle first, the object after
      if (i == 49) {
        // The last one is left to the manager's teardown.
        if (!manager.OwnsSocket(socket)) ++failures;
      } else {
        manager.RemoveSocket(socket);
        if (socket != nullptr) ++failures;
      }
      ::close(fds[1]);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(work, t);
  // All threads must end before the manager, which they use by reference, is destroyed.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(0, failures.load());
}

}  // namespace
