/*
 * Keeps the process's sockets findable by handle and by object pointer, turns posted socket events
 * into callbacks, and holds tables of the machine's IPv4 addresses and adapters. Sockets come from
 * AllocNewSocket and count as managed once AddNewSocket has entered them into the groups; removal
 * undoes both entries, closes the handle and deletes the object. A watcher thread polls a netlink
 * socket and posts address changes to a CXRNotifyTarget, whose thread hands them to
 * OnXrSocketNotify, which re-reads the addresses and rearms the watcher. The address and adapter
 * tables are static and have their own lock, while the groups belong to one manager. Init must run
 * to load the addresses, as the constructors only load the adapters.
 */
#include "net/CXRSockMgr.h"

#include "net/CFireWallAccess.h"
#include "net/CXRNotifyTarget.h"
#include "net/CXRSockCallBack.h"
#include "trace/DebugTrace.h"
#include "RegistryStore.h"
#include "net/SnmpMib.h"
#include "net/SocketErrors.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Addresses are kept in network byte order, as in in_addr, so they compare directly with inet_pton
// results; the getters convert them for numbers and text.
std::vector<uint32_t> CXRSockMgr::m_anLocalIPAddressArray;
std::vector<std::string> CXRSockMgr::m_anLocalAdaptersArray;
std::string CXRSockMgr::m_strIPToBind;
// An index into m_anLocalIPAddressArray, or -1 when the configured address is not one of the local
// ones. Readers must check it against the array, which they do by falling back to entry 0.
int32_t CXRSockMgr::m_dwIndexOfIpToBind = -1;
CXRSocket* CXRSockMgr::m_pChangesSocket = nullptr;
int32_t CXRSockMgr::m_dwIndexOfAdapterToUse = -1;
int32_t CXRSockMgr::m_offsetOfAdapaterFromIpAddress = 0;

namespace {

// Guards the process-wide tables, which an address change re-reads while connection
// threads look up addresses.
std::recursive_mutex& TablesLock() {
  // Recursive because InitIPAddress holds it while ReadInterfaces takes it again. Where both locks
  // are needed, m_groupLock is taken first and this one inside it; the opposite order could
  // deadlock.
  static std::recursive_mutex lock;
  return lock;
}

// One value for the process: each new manager stores what it read, so the latest constructed one
// decides.
std::atomic<uint32_t> g_sendThreshold{20};

// Returns a reference to the shared source, so callers hold TablesLock for as long as they use it.
NetIfSource& InterfaceSource() {
  static NetIfSource source = ReadSystemInterfaces;
  return source;
}

// The source runs with the lock held, so a slow one delays address lookups on other threads. On
// false the callers take the reason from errno.
bool ReadInterfaces(std::vector<NetIfEntry>& entries) {
  std::lock_guard<std::recursive_mutex> guard(TablesLock());
  NetIfSource source = InterfaceSource();
  return source && source(entries);
}

}  // namespace

CXRSockMgr::CXRSockMgr(int dbgId, const char* appName, E_APP_ID appId)
    : m_dbgId(dbgId), m_appName(appName ? appName : ""), m_appId(appId) {
  InternalInit();
}

CXRSockMgr::CXRSockMgr(XRSockCallbackFn callback, void* param, int dbgId, const char* appName,
                       E_APP_ID appId)
    : m_dbgId(dbgId), m_appName(appName ? appName : ""), m_appId(appId) {
  // InternalInit clears the callback fields, so it has to run before they are set.
  InternalInit();
  m_callbackFn = callback;
  m_callbackParam = param;
}

CXRSockMgr::CXRSockMgr(CXRSockCallBack* callback, int dbgId, const char* appName, E_APP_ID appId)
    : m_dbgId(dbgId), m_appName(appName ? appName : ""), m_appId(appId) {
  InternalInit();
  m_callback = callback;
}

// Shared by the constructors. It loads the adapter table but not the addresses, and it reads the
// send threshold from the default key, before Init can name another one.
void CXRSockMgr::InternalInit() {
  m_callbackFn = nullptr;
  m_callback = nullptr;
  m_callbackParam = nullptr;
  m_firewall = std::make_unique<CFireWallAccess>(m_appName.c_str(), m_appId, m_dbgId, true, true);
  m_registryKey = "SOFTWARE\\Tolvan\\SharedKeys";
  // This value stands when the key cannot be opened.
  uint32_t threshold = 20;
  CRegistryKey key;
  if (key.Open(RegHive::LocalMachine, m_registryKey)) key.ReadDword("SEND_THRESHOLD", threshold);
  g_sendThreshold = threshold;
  m_adapterList.reset();
  InitializeAdapterInfo();
  m_sendEnabled = 1;
}

CXRSockMgr::~CXRSockMgr() {
  // The watcher thread uses this object's lock and flags and polls a handle that is closed below,
  // so it must be joined before anything else is torn down.
  StopChangeWatcher();
  std::vector<CXRSocket*> owned;
  {
    std::lock_guard<std::recursive_mutex> guard(m_groupLock);
    while (m_byPointer.GetCount() > 0) {
      CXRSocket* socket = m_byPointer.ElementAt(0);
      // Detach gives up the entry without deleting the element, so the object survives until the
      // loop below, and the group shrinks by one each time round, which ends the loop.
      m_byPointer.Detach(socket);
      {
        std::lock_guard<std::recursive_mutex> tables(TablesLock());
        // The static pointer may name a socket of another manager, so it is cleared only when it
        // is the one being taken down.
        if (socket == m_pChangesSocket) m_pChangesSocket = nullptr;
      }
      owned.push_back(socket);
    }
  }
  // Their handles must close even with sends disabled. Deleted outside the group lock:
  // see UnlinkSocketLocked.
  m_sendEnabled = 1;
  for (CXRSocket* socket : owned) delete socket;
  {
    std::lock_guard<std::recursive_mutex> guard(m_groupLock);
    m_byValue.RemoveAll();
  }
  m_adapterList.reset();
  m_firewall.reset();
  std::lock_guard<std::recursive_mutex> tables(TablesLock());
  m_anLocalIPAddressArray.clear();
  m_anLocalAdaptersArray.clear();
  m_strIPToBind.clear();
  m_dwIndexOfIpToBind = -1;
}

void CXRSockMgr::Trace(unsigned level, const char* format, ...) const {
  va_list args;
  va_start(args, format);
  dbg_VPrintModule(m_dbgId, level, format, args);
  va_end(args);
}

uint32_t CXRSockMgr::GetSendThreshold() { return g_sendThreshold; }

// An empty source restores the system reader. The new source takes effect at the next read; tables
// already filled stay as they are.
void CXRSockMgr::SetInterfaceSource(NetIfSource source) {
  std::lock_guard<std::recursive_mutex> guard(TablesLock());
  InterfaceSource() = source ? std::move(source) : NetIfSource(ReadSystemInterfaces);
}

// Loads the address table; a null key keeps the current one. Call it before asking for local
// addresses or adding firewall rules, which take their address from what is read here.
void CXRSockMgr::Init(int /*headerSize*/, int /*lengthOffset*/, const char* registryKey) {
  if (registryKey) m_registryKey = registryKey;
  InitIPAddress();
}

// Rebuilds the address table and the bind choice under one lock, so that other threads see either
// the old state or the new. Also runs on each address change handled by OnXrSocketNotify.
void CXRSockMgr::InitIPAddress() {
  std::lock_guard<std::recursive_mutex> guard(TablesLock());
  m_dwIndexOfIpToBind = -1;
  m_strIPToBind.clear();
  m_anLocalIPAddressArray.clear();
  Trace(DBG_TRACE6, "Winsock init success\n");

  std::string ipToUse;
  CRegistryKey key;
  if (key.Open(RegHive::LocalMachine, m_registryKey)) key.ReadString("IpToUse", ipToUse);
  // No setting, or "localhost", means binding to all interfaces.
  if (ipToUse.empty() || strcasecmp(ipToUse.c_str(), "localhost") == 0) ipToUse = "0.0.0.0";
  m_strIPToBind = ipToUse;
  in_addr bindAddress{};
  // Text that is not dotted decimal leaves the index at -1, though m_strIPToBind still keeps it as
  // written.
  bool bindParsed = inet_pton(AF_INET, ipToUse.c_str(), &bindAddress) == 1;
  Trace(DBG_TRACE6, "Binding again,IP_TO_BIND %ld\n", static_cast<long>(ntohl(bindAddress.s_addr)));

  std::vector<NetIfEntry> entries;
  // On this and the next failure the address array stays empty and the index -1, but the bind
  // address is already set and remains usable.
  if (!ReadInterfaces(entries)) {
    Trace(DBG_ERROR, "gethostname failed. Socket error is %d\n", SockErrorFromErrno(errno));
    return;
  }
  std::vector<uint32_t> addresses = BuildLocalAddressList(entries);
  if (addresses.empty()) {
    Trace(DBG_ERROR, "gethostbyname failed. Socket error is %d\n", sockerr::kHostNotFound);
    return;
  }
  Trace(DBG_TRACE6, "First Address %ld\n", static_cast<long>(ntohl(addresses.front())));
  for (uint32_t address : addresses) {
    Trace(DBG_TRACE6, "Adding Another Address %x\n", ntohl(address));
    m_anLocalIPAddressArray.push_back(address);
    if (bindParsed && address == bindAddress.s_addr && m_dwIndexOfIpToBind == -1)
      m_dwIndexOfIpToBind = static_cast<int32_t>(m_anLocalIPAddressArray.size() - 1);
  }
}

// Fills the adapter texts from the interface list, or from the SNMP records when that gives no
// adapter. In the second case m_adapterList is not set, so the lookups by hardware address,
// description or prefix find nothing, while the plain list of texts still works.
void CXRSockMgr::InitializeAdapterInfo() {
  std::vector<NetIfEntry> entries;
  bool read = ReadInterfaces(entries);
  std::vector<CNetAdapter> adapters;
  if (read) {
    adapters = BuildAdapterList(entries);
  } else {
    Trace(DBG_ERROR,
          "CXRSockMgr::InitializeAdapterInfo Error calling GetAdaptersInfo with error %ld\n",
          static_cast<long>(SockErrorFromErrno(errno)));
  }
  std::lock_guard<std::recursive_mutex> guard(TablesLock());
  if (!adapters.empty()) {
    m_adapterList = std::make_unique<std::vector<CNetAdapter>>(std::move(adapters));
    m_anLocalAdaptersArray.clear();
    for (const auto& adapter : *m_adapterList) {
      std::string text = FormatHardwareAddress(adapter.hwAddress);
      Trace(DBG_TRACE6, "CXRSockMgr::InitializeAdapterInfo adding interface %s\n", text.c_str());
      m_anLocalAdaptersArray.push_back(text);
      for (const auto& address : adapter.addresses)
        Trace(DBG_TRACE6, "CXRSockMgr::InitializeAdapterInfo adding IP %s\n",
              AddressText(address.first).c_str());
    }
    return;
  }
  if (read) Trace(DBG_ERROR, "CXRSockMgr::InitializeAdapterInfo no interface is present\n");

  // Reads through the same source, which is why the tables lock is still held here.
  SnmpMib mib(InterfaceSource());
  int rc = mib.Init();
  if (rc < 0) {
    Trace(DBG_ERROR, "CXRSockMgr::InitializeAdapterInfo m.Init returned %d\n", rc);
    return;
  }
  int count = mib.GetInterfaces(false, false);
  std::vector<MIB_IFRECORD> records(static_cast<size_t>(count > 0 ? count : 0));
  int copied = count > 0 ? mib.GetRecords(records.data(), count) : 0;
  Trace(DBG_TRACE6, "CXRSockMgr::InitializeAdapterInfo number of interfaces %d %d\n", count,
        copied);
  // Walks backwards, so the last record comes first in the table: three records are added as 2, 1,
  // 0. A result of zero or less skips the loop.
  for (int i = copied - 1; i >= 0; --i) {
    std::vector<uint8_t> hw(records[i].hwAddress, records[i].hwAddress + records[i].hwLength);
    std::string text = FormatHardwareAddress(hw);
    Trace(DBG_TRACE6, "CXRSockMgr::InitializeAdapterInfo adding interface SNMP %s\n", text.c_str());
    m_anLocalAdaptersArray.push_back(text);
  }
}

CXRSocket* CXRSockMgr::MakeAllocation(int headerSize, int lengthOffset, bool compression) {
  return new CXRSocket(headerSize, lengthOffset, compression);
}

// The new socket is in no group yet: the caller owns it until AddNewSocket. The optional index is
// just set to 0 and does not give a position.
CXRSocket* CXRSockMgr::AllocNewSocket(int headerSize, int lengthOffset, Index* index,
                                      bool compression) {
  CXRSocket* socket = MakeAllocation(headerSize, lengthOffset, compression);
  socket->SetSocketsMgr(this);
  socket->SetDbgId(m_dbgId);
  if (index) index->value = 0;
  return socket;
}

// A socket without a valid handle is entered by pointer only, so lookups by handle or position and
// GetSocketsArraySize do not see it. Adding a key that is already present changes nothing: the
// group keeps its earlier element.
void CXRSockMgr::AddNewSocket(CXRSocket* socket) {
  if (socket == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(m_groupLock);
  socket->SetSocketsMgr(this);
  if (socket->IsValid()) m_byValue.Add(socket->GetSocket(), socket);
  m_byPointer.Add(socket, socket);
}

void CXRSockMgr::CloseHandleTraced(SOCKET handle) {
  if (::close(handle) == 0)
    Trace(DBG_TRACE3, "Socket %d closed sucessfully.\n", handle);
  else
    Trace(DBG_ERROR, "Error closing socket %d Error : %ld\n", handle,
          static_cast<long>(SockErrorFromErrno(errno)));
}

// Takes the socket out of both groups and closes its handle, but leaves deleting the object to the
// caller, who must hold m_groupLock.
void CXRSockMgr::UnlinkSocketLocked(CXRSocket* socket) {
  if (socket->IsValid()) {
    SOCKET handle = socket->GetSocket();
    // The entry goes before the close: once closed, the kernel may give the same number to a new
    // socket, which must not lead to this object.
    m_byValue.Remove(handle);
    CloseHandleTraced(handle);
    // The object must not close the number again: it may be reused at once.
    socket->SetSocket(INVALID_SOCKET);
  }
  {
    std::lock_guard<std::recursive_mutex> tables(TablesLock());
    if (socket == m_pChangesSocket) m_pChangesSocket = nullptr;
  }
  m_byPointer.Detach(socket);
}

// Clears the caller's pointer; other copies of it dangle after this call.
void CXRSockMgr::RemoveSocket(CXRSocket*& socket) {
  if (socket == nullptr) return;
  {
    std::lock_guard<std::recursive_mutex> guard(m_groupLock);
    UnlinkSocketLocked(socket);
  }
  delete socket;
  socket = nullptr;
}

void CXRSockMgr::RemoveSocket(SOCKET handle) {
  if (handle == INVALID_SOCKET) return;
  std::lock_guard<std::recursive_mutex> guard(m_groupLock);
  m_byValue.Remove(handle);
  CloseHandleTraced(handle);
}

// Returns 1 when a socket was removed, 0 for a position out of range. Later sockets move down by
// one: after removing position 1 of a, b, c, position 1 holds c. A loop that removes by position
// should therefore run from the end.
int CXRSockMgr::RemoveSocket(Index index) {
  CXRSocket* socket = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(m_groupLock);
    socket = m_byValue.ElementAt(index.value);
    if (socket == nullptr) return 0;
    m_byValue.RemoveAt(index.value);
    UnlinkSocketLocked(socket);
  }
  delete socket;
  return 1;
}

// The lock covers the search alone. The returned pointer stays valid only until some thread
// removes that socket.
CXRSocket* CXRSockMgr::GetSocketBySocketVal(SOCKET handle) {
  std::lock_guard<std::recursive_mutex> guard(m_groupLock);
  return m_byValue.Find(handle);
}

// Looks up the handle first, so the result can be a different object registered for the same
// handle. The argument is dereferenced and must still exist; OwnsSocket only compares the pointer.
CXRSocket* CXRSockMgr::GetSocketBySocketPtr(CXRSocket* socket) {
  if (socket == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(m_groupLock);
  if (CXRSocket* found = m_byValue.Find(socket->GetSocket())) return found;
  return m_byPointer.Find(socket);
}

CXRSocket* CXRSockMgr::GetSocketByIndex(Index index) {
  std::lock_guard<std::recursive_mutex> guard(m_groupLock);
  return m_byValue.ElementAt(index.value);
}

int CXRSockMgr::GetSocketsArraySize() {
  std::lock_guard<std::recursive_mutex> guard(m_groupLock);
  return m_byValue.GetCount();
}

bool CXRSockMgr::OwnsSocket(CXRSocket* socket) {
  std::lock_guard<std::recursive_mutex> guard(m_groupLock);
  return m_byPointer.Find(socket) != nullptr;
}

void CXRSockMgr::GetAllSocketsValues() {
  // Leaves early so that the system calls per socket are spent only when their output is traced.
  if (!dbg_IsEnabled(m_dbgId, DBG_TRACE6)) return;
  std::lock_guard<std::recursive_mutex> guard(m_groupLock);
  for (int i = 0; i < m_byValue.GetCount(); ++i) {
    CXRSocket* socket = m_byValue.ElementAt(i);
    int waiting = 0;
    ::ioctl(socket->GetSocket(), FIONREAD, &waiting);
    std::string address;
    unsigned port = 0;
    socket->GetPeerName(address, port);
    Trace(DBG_TRACE6, "Socket params : %d %s %d\n", waiting, address.c_str(),
          static_cast<int>(port));
    socket->GetSockName(address, port);
    Trace(DBG_TRACE6, "Socket bind params : %s %d %ld\n", address.c_str(), static_cast<int>(port),
          static_cast<long>(socket->GetSocket()));
  }
}

// Returns the number of bytes sent, or the socket's error code, or -1 cast to unsigned long when
// the socket is null or no code is known.
unsigned long CXRSockMgr::SendNetworkMessage(CXRSocket* socket, const void* message, int length) {
  if (socket == nullptr) {
    if (m_dbgId != 0) Trace(DBG_ERROR, "Socket is NULL\n");
    return static_cast<unsigned long>(-1);
  }
  int sent = socket->Send(message, length);
  if (sent == -1) {
    // Read before Close, so that the code reported is the one from the send.
    int error = socket->GetLastError();
    if (error == sockerr::kConnectionReset) socket->Close();
    if (m_dbgId != 0) Trace(DBG_ERROR, "Error in send net %ld\n", static_cast<long>(error));
    return error != 0 ? static_cast<unsigned long>(error) : static_cast<unsigned long>(-1);
  }
  if (m_dbgId != 0) Trace(DBG_TRACE6, "Send Success\n");
  return static_cast<unsigned long>(sent);
}

// Unpacks one posted notification and dispatches it. For 0x00680020 the low half gives event 32,
// XR_FD_CLOSE, and the high half gives error 104.
void CXRSockMgr::OnXrSocketNotify(SOCKET handle, uint32_t eventWord) {
  unsigned event = eventWord & 0xFFFF;
  int error = static_cast<int>(eventWord >> 16);
  // A callback function takes over completely: it gets each event, with no lookup of the handle,
  // and nothing below runs.
  if (m_callbackFn) {
    m_callbackFn(event, handle, error, m_callbackParam);
    return;
  }
  CXRSocket* socket = GetSocketBySocketVal(handle);
  if (socket == nullptr) {
    if (handle == INVALID_SOCKET) {
      Trace(DBG_TRACE6, "Recieved an INVALID_SOCKET sock value with error: %ld event %d\n",
            static_cast<long>(error), static_cast<int>(event));
      if (m_callback) m_callback->OnInvalidSocket(INVALID_SOCKET, error);
    } else {
      // The descriptor may belong to another part of the process: leave it alone.
      Trace(DBG_ERROR, "OnXrSocketNotify socket %d not found\n", handle);
    }
    return;
  }
  Trace(DBG_TRACE6, "OnXrSocketNotify socket %ld %ld\n", static_cast<long>(handle),
        static_cast<long>(event));
  // Compares the whole event value, so each notification must carry a single bit; read and close
  // together, 1 + 32 = 33, would end in the default branch.
  switch (event) {
    case XR_FD_READ:
      if (m_callback) m_callback->OnRead(handle, error, socket);
      break;
    case XR_FD_WRITE:
      if (m_callback) m_callback->OnWrite(handle, error, socket);
      break;
    case XR_FD_ACCEPT:
      if (m_callback) m_callback->OnAccept(handle, error, socket);
      break;
    case XR_FD_CONNECT:
      if (m_callback) m_callback->OnConnect(handle, error, socket);
      break;
    case XR_FD_CLOSE:
      if (m_callback) m_callback->OnClose(handle, error, socket);
      break;
    case XR_FD_ADDRESS_LIST_CHANGE:
      if (m_callback) m_callback->OnAddressListChangeBefore(handle, error);
      InitIPAddress();
      if (m_callback) m_callback->OnAddressListChangeAfter(handle, error);
      // The watcher rests from its post until this call, so address changes arriving in a burst do
      // not queue one notification each.
      RearmChangeWatcher(handle);
      break;
    default:
      Trace(DBG_TRACE6, "Unknown event???\n");
      break;
  }
}

CXRSocket* CXRSockMgr::GetChangesSocket() {
  std::lock_guard<std::recursive_mutex> tables(TablesLock());
  return m_pChangesSocket;
}

// Replaces the socket that reports address changes and starts a new watcher for it. The target is
// kept as a plain pointer and must outlive the watcher, that is, until the next call or the
// manager's destruction.
void CXRSockMgr::SetChangesSocket(CXRNotifyTarget* target, unsigned message) {
  // The old watcher must end before its socket is closed, or it would go on polling a number that
  // may already belong to something else.
  StopChangeWatcher();
  CXRSocket* old = GetChangesSocket();
  // The pointer is static and may belong to another manager; only a socket from this manager's own
  // group is deleted.
  if (old && OwnsSocket(old)) RemoveSocket(old);

  CXRSocket* socket = AllocNewSocket(30, 5, nullptr, false);
  // The address-change notification comes from the kernel's route socket.
  SOCKET handle = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (handle >= 0) {
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    // Subscribes to IPv4 address additions and removals only.
    local.nl_groups = RTMGRP_IPV4_IFADDR;
    if (::bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      ::close(handle);
      handle = INVALID_SOCKET;
    }
  }
  if (handle == INVALID_SOCKET) {
    Trace(DBG_TRACE6, "Error adding socket %d to async select %ld\n", handle,
          static_cast<long>(SockErrorFromErrno(errno)));
    // Not entered in any group yet, so a plain delete is enough.
    delete socket;
    return;
  }
  // Set before AddNewSocket, which enters only valid handles by value; OnXrSocketNotify needs that
  // entry to find the socket.
  socket->SetSocket(handle);
  socket->SetNonBlocking();
  {
    std::lock_guard<std::recursive_mutex> tables(TablesLock());
    m_pChangesSocket = socket;
  }
  AddNewSocket(socket);
  StartChangeWatcher(handle, target, message);
}

void CXRSockMgr::StartChangeWatcher(SOCKET handle, CXRNotifyTarget* target, unsigned message) {
  // A thread blocked in poll cannot be woken by a condition variable, so stopping it takes a
  // descriptor of its own.
  m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_wakeFd < 0) return;
  m_stopWatch = false;
  m_armed = true;
  int wake = m_wakeFd;
  // Loops through three steps: wait until armed, poll for a change or a stop, then disarm and
  // post. The handles are captured by value, so the thread does not read members that the owner
  // changes.
  m_watcher = std::thread([this, handle, target, message, wake] {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(m_watchLock);
        m_watchArmed.wait(lock, [this] { return m_armed || m_stopWatch; });
        if (m_stopWatch) return;
      }
      pollfd entries[2] = {{handle, POLLIN, 0}, {wake, POLLIN, 0}};
      int ready = ::poll(entries, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || (entries[1].revents & POLLIN)) return;
      if (entries[0].revents & POLLIN) {
        {
          std::lock_guard<std::mutex> lock(m_watchLock);
          // Disarmed before posting: the target's thread may rearm at once, and clearing the flag
          // afterwards would wipe that out and leave the watcher waiting for good.
          m_armed = false;
        }
        if (target)
          target->PostSocketNotify(message, handle, XRMakeEventWord(XR_FD_ADDRESS_LIST_CHANGE, 0));
      }
    }
  });
}

void CXRSockMgr::RearmChangeWatcher(SOCKET handle) {
  // Take what the kernel reported so far; the next change wakes the watcher again.
  char buffer[8192];
  // poll reports a socket as readable while any data is left, so unread messages would trigger
  // another notification immediately. The loop ends when recv finds nothing more and returns -1.
  while (::recv(handle, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
  std::lock_guard<std::mutex> lock(m_watchLock);
  m_armed = true;
  m_watchArmed.notify_all();
}

// Does nothing harmful when no watcher runs, so it can be called before every start and again at
// destruction. It must not run on the watcher thread, which cannot join itself.
void CXRSockMgr::StopChangeWatcher() {
  if (m_watcher.joinable()) {
    {
      std::lock_guard<std::mutex> lock(m_watchLock);
      // The thread can be in either of two waits: the flag and notify end the wait for rearming,
      // the eventfd write ends the poll.
      m_stopWatch = true;
      m_watchArmed.notify_all();
    }
    uint64_t one = 1;
    (void)::write(m_wakeFd, &one, sizeof one);
    m_watcher.join();
  }
  // Closed only after the join, since the thread polls it until then.
  if (m_wakeFd >= 0) ::close(m_wakeFd);
  m_wakeFd = -1;
}

std::string CXRSockMgr::AddressText(uint32_t networkOrder) const {
  in_addr address{};
  address.s_addr = networkOrder;
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

// An index out of range falls back to the first address: with two addresses, index 5 gives entry
// 0. Empty text means there are no addresses. Take care with the bool overload, which treats its
// argument as a format choice.
std::string CXRSockMgr::GetLocalIPAddress(int index) {
  std::lock_guard<std::recursive_mutex> guard(TablesLock());
  if (m_anLocalIPAddressArray.empty()) return "";
  if (index < 0 || index >= static_cast<int>(m_anLocalIPAddressArray.size())) index = 0;
  std::string text = AddressText(m_anLocalIPAddressArray[index]);
  Trace(DBG_TRACE6, "GetLocalIPAddress %d %s\n", index, text.c_str());
  return text;
}

// Gives the address chosen for binding, or the first one when none was matched.
std::string CXRSockMgr::GetLocalIPAddress(bool hexadecimal) {
  std::lock_guard<std::recursive_mutex> guard(TablesLock());
  if (m_anLocalIPAddressArray.empty()) return "";
  int index = m_dwIndexOfIpToBind;
  if (index < 0 || index >= static_cast<int>(m_anLocalIPAddressArray.size())) index = 0;
  std::string text;
  if (hexadecimal) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", ntohl(m_anLocalIPAddressArray[index]));
    text = hex;
  } else {
    text = AddressText(m_anLocalIPAddressArray[index]);
  }
  Trace(DBG_TRACE6, "GetLocalIPAddress %d %s\n", index, text.c_str());
  return text;
}

unsigned long CXRSockMgr::GetLocalIPAddressDw() {
  std::lock_guard<std::recursive_mutex> guard(TablesLock());
  if (m_anLocalIPAddressArray.empty()) return 0;
  int index = m_dwIndexOfIpToBind;
  if (index < 0 || index >= static_cast<int>(m_anLocalIPAddressArray.size())) index = 0;
  unsigned long value = ntohl(m_anLocalIPAddressArray[index]);
  Trace(DBG_TRACE6, "GetLocalIPAddressDw %d %lx\n", index, value);
  return value;
}

// Returns a copy, because an address change can rewrite the string once the lock is released.
std::string CXRSockMgr::GetAddressToBind() {
  std::lock_guard<std::recursive_mutex> guard(TablesLock());
  return m_strIPToBind;
}

int CXRSockMgr::GetIndexOfIpToBind() {
  std::lock_guard<std::recursive_mutex> guard(TablesLock());
  return m_dwIndexOfIpToBind;
}

int CXRSockMgr::GetNumberOfLocalIPAddress() {
  std::lock_guard<std::recursive_mutex> guard(TablesLock());
  return static_cast<int>(m_anLocalIPAddressArray.size());
}

// Accepts dotted decimal only; a host name is not resolved and gives false. Both sides are in
// network order, so they compare without conversion.
bool CXRSockMgr::CheckIfAddressIsLocal(const char* address) {
  in_addr parsed{};
  if (address == nullptr || inet_pton(AF_INET, address, &parsed) != 1) return false;
  std::lock_guard<std::recursive_mutex> guard(TablesLock());
  for (uint32_t local : m_anLocalIPAddressArray)
    if (local == parsed.s_addr) return true;
  return false;
}

int CXRSockMgr::GetNumberOfAdapters() {
  std::lock_guard<std::recursive_mutex> guard(TablesLock());
  return static_cast<int>(m_anLocalAdaptersArray.size());
}

std::string CXRSockMgr::GetAdpterAtIndex(int index) {
  std::lock_guard<std::recursive_mutex> guard(TablesLock());
  if (index < 0 || index >= static_cast<int>(m_anLocalAdaptersArray.size())) return "";
  return m_anLocalAdaptersArray[index];
}

bool CXRSockMgr::IsValidAdapter(const char* adapter) {
  if (adapter == nullptr) return false;
  std::lock_guard<std::recursive_mutex> guard(TablesLock());
  for (const auto& text : m_anLocalAdaptersArray)
    if (strcasecmp(text.c_str(), adapter) == 0) return true;
  return false;
}

bool CXRSockMgr::GetAdapterInfo(std::string& adapter) {
  std::lock_guard<std::recursive_mutex> guard(TablesLock());
  if (m_anLocalAdaptersArray.empty()) {
    adapter.clear();
    return false;
  }
  adapter = m_anLocalAdaptersArray.front();
  return true;
}

// Gives the adapter's first address. Empty text covers three cases: no adapter list, no such
// adapter, or an adapter without addresses.
std::string CXRSockMgr::GetIPByAdapter(const char* hwAddress) {
  if (!m_adapterList || hwAddress == nullptr) return "";
  for (const auto& adapter : *m_adapterList)
    if (strcasecmp(FormatHardwareAddress(adapter.hwAddress).c_str(), hwAddress) == 0)
      return adapter.addresses.empty() ? "" : AddressText(adapter.addresses.front().first);
  return "";
}

std::string CXRSockMgr::GetIPAndMACByAdapterDescription(const char* description,
                                                        std::string& hwAddress) {
  if (!m_adapterList || description == nullptr) return "";
  for (const auto& adapter : *m_adapterList) {
    if (strcasecmp(adapter.description.c_str(), description) != 0) continue;
    // Set even when the adapter has no address, and left untouched when nothing matches, so the
    // caller can tell the two empty results apart.
    hwAddress = FormatHardwareAddress(adapter.hwAddress);
    return adapter.addresses.empty() ? "" : AddressText(adapter.addresses.front().first);
  }
  return "";
}

std::string CXRSockMgr::GetIPAndMACByMACPrefix(const char* prefix, std::string& hwAddress) {
  if (!m_adapterList || prefix == nullptr) return "";
  for (const auto& adapter : *m_adapterList) {
    std::string text = FormatHardwareAddress(adapter.hwAddress);
    // Exactly the first 8 characters count, ignoring case. A shorter prefix never matches, and
    // anything past the eighth character is ignored.
    if (text.size() < 8 || std::strlen(prefix) < 8 || strncasecmp(text.c_str(), prefix, 8) != 0)
      continue;
    hwAddress = text;
    return adapter.addresses.empty() ? "" : AddressText(adapter.addresses.front().first);
  }
  return "";
}

std::string CXRSockMgr::GetAdapterNameAndDescription() {
  std::string all;
  if (!m_adapterList) return all;
  for (const auto& adapter : *m_adapterList) {
    const auto& hw = adapter.hwAddress;
    char line[128];
    // The fixed part takes 23 characters, so a description of up to 104 fits whole; snprintf cuts
    // a longer line at 127.
    std::snprintf(line, sizeof line, "%s MAC:%02X:%02X:%02X:%02X:%02X:%02X\n",
                  adapter.description.c_str(), hw[0], hw[1], hw[2], hw[3], hw[4], hw[5]);
    all += line;
  }
  return all;
}

// Uses the bind address as it stands at the time of the call, not the address of a particular
// socket.
void CXRSockMgr::AddFWRule(unsigned port, int protocol) {
  if (m_firewall) m_firewall->AddRule(GetAddressToBind(), port, protocol);
}

void CXRSockMgr::RemoveFWRule(unsigned port, int protocol) {
  if (m_firewall) m_firewall->RemoveRule(GetAddressToBind(), port, protocol);
}
