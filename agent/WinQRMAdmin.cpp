/*
 * Runs the connection beneath an agent link. Each link object is counted, and all share one socket
 * manager under g_managerLock; EnsureSocketManager has to run before StartConnection, which
 * otherwise fails. Outgoing messages pass through SendNoWait or SendAndWait; an awaited reply is
 * fetched by its position and goes to OnReply, while messages the connection dispatches reach the
 * Listener and go on to OnConnectionMessage.
 */
#include "WinQRMAdmin.h"

#include "SUMessageQueue.h"
#include "SUTraceModules.h"

#include "link/MsgHeader.h"
#include "net/CXRSockMgr.h"
#include "RegistryStore.h"

#include <arpa/inet.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::mutex g_managerLock;
CXRSockMgr* g_manager = nullptr;
int g_links = 0;

}  // namespace

WinQRMAdmin::WinQRMAdmin() {
  std::lock_guard<std::mutex> guard(g_managerLock);
  ++g_links;
}

WinQRMAdmin::~WinQRMAdmin() {
  // The listener and connection go before the count drops, because the connection was given the
  // socket manager that the last link deletes.
  m_listener.reset();
  m_connection.reset();
  std::lock_guard<std::mutex> guard(g_managerLock);
  if (--g_links == 0) {
    delete g_manager;
    g_manager = nullptr;
  }
}

CXRSockMgr* WinQRMAdmin::GetSocketManager() {
  std::lock_guard<std::mutex> guard(g_managerLock);
  return g_manager;
}

int WinQRMAdmin::GetLinkCount() {
  std::lock_guard<std::mutex> guard(g_managerLock);
  return g_links;
}

void WinQRMAdmin::EnsureSocketManager() {
  std::lock_guard<std::mutex> guard(g_managerLock);
  // Checked under the lock, so two links starting together still create a single manager.
  if (g_manager != nullptr) return;
  g_manager = new CXRSockMgr(SU_TRACE_ZLM, "SUCourier", E_APP_ID_NONE);
  g_manager->Init(30, 5, kSharedKeys);
}

uint32_t WinQRMAdmin::AddressToBind(CXRSockMgr& manager) {
  const int count = manager.GetNumberOfLocalIPAddress();
  if (count <= 1) return 0xFFFFFFFFu;
  CRegistryKey key;
  uint32_t value = 0xFFFFFFFFu;
  if (!key.Create(RegHive::LocalMachine, kSharedKeys) || !key.ReadDword("IpIndex", value))
    value = 0xFFFFFFFFu;
  // The cast through int32_t turns a stored 0xFFFFFFFF, also the value used when none can be read,
  // into -1, which then selects the first address. With two addresses, index 1 picks the second
  // and index 2 falls back to 0.
  long index = long(int32_t(value));
  if (index == -1) index = 0;
  dbg_PrintModule(SU_TRACE_ZLM, DBG_TRACE6, "IP_TO_BIND %ld\n", index);
  if (index < 0 || index >= count) return 0;  // any local address
  in_addr address{};
  if (inet_pton(AF_INET, manager.GetLocalIPAddress(int(index)).c_str(), &address) != 1) return 0;
  // inet_pton fills in network order; callers expect host order.
  return ntohl(address.s_addr);
}

bool WinQRMAdmin::IsConnectedOrConnecting() const {
  return m_connection != nullptr && m_connection->IsRunning();
}

bool WinQRMAdmin::StartConnection(unsigned timeoutSeconds, const std::string& serverAddress,
                                  uint16_t port, uint32_t localAddress) {
  CXRSockMgr* manager = GetSocketManager();
  if (manager == nullptr || IsConnectedOrConnecting()) return false;
  SUMessageQueue::InstallIfNone();
  // Connection and listener are created once and reused by later starts.
  if (!m_connection) m_connection = std::make_unique<SUServerConnection>(serverAddress, manager);
  if (!m_listener) m_listener = std::make_unique<Listener>(*this);
  m_connection->SetPort(port);
  const uint32_t bind = localAddress != 0xFFFFFFFFu ? localAddress : AddressToBind(*manager);
  if (bind != 0xFFFFFFFFu) m_connection->SetLocalAddress(bind);
  if (!m_connection->Connect(serverAddress.c_str(), manager, EServerHandOver::kQueued))
    return false;
  // Steady clock, so a change of system time cannot stretch or cut the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (!m_connection->IsConnected() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!m_connection->IsConnected()) {
    m_connection->Stop(0);
    return false;
  }
  m_connection->PumpPendingMessages();
  return true;
}

void WinQRMAdmin::StopConnection(int lingerSeconds) {
  if (m_connection) m_connection->Stop(lingerSeconds);
}

std::string WinQRMAdmin::GetLocalAddressText() const {
  if (!m_connection || !m_connection->IsConnected()) return {};
  return m_connection->GetBoundAddressText();
}

int WinQRMAdmin::SendNoWait(std::vector<uint8_t>& message) {
  if (!m_connection || message.size() < kMsgHeaderSize) return -1;
  return m_connection->SendNoWait(message.data());
}

bool WinQRMAdmin::SendAndWait(std::vector<uint8_t>& message, unsigned seconds) {
  if (!m_connection || message.size() < kMsgHeaderSize) return false;
  MsgPosition position = 0;
  m_connection->SetAwaitedId(m_awaitedId);
  const int sent = m_connection->SendAndWait(message.data(), position, seconds);
  m_connection->SetAwaitedId(SUServerConnection::kNoneAwaited);
  bool replied = false;
  if (sent >= 0 && position != 0) {
    if (const uint8_t* reply = m_connection->GetReceivedMessage(position)) {
      const size_t length = size_t(ReadWire<int32_t>(reply + kMsgLengthOffset));
      // Copied before the stored message is removed, so OnReply works on memory that no longer
      // depends on the connection.
      std::vector<uint8_t> copy(reply, reply + length);
      m_connection->RemoveReceivedMessage(position);
      OnReply(copy.data(), copy.size());
      replied = true;
    }
  }
  m_connection->PumpPendingMessages();
  return replied;
}

int WinQRMAdmin::Listener::OnServerMessage(CServerConnection* connection, const uint8_t* message) {
  // Other connections' messages are left alone (0); for its own, a stated length below the header
  // size is raised to it, so OnConnectionMessage gets at least kMsgHeaderSize.
  if (connection != m_owner.m_connection.get() || message == nullptr) return 0;
  const int32_t length = ReadWire<int32_t>(message + kMsgLengthOffset);
  m_owner.OnConnectionMessage(message,
                              length < int32_t(kMsgHeaderSize) ? kMsgHeaderSize : size_t(length));
  return 1;
}
