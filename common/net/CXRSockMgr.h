#pragma once

// Owner of every CXRSocket of a process: learns the local IPv4 addresses and adapters,
// decides the bind address (machine value "IpToUse"), hands out sockets and keeps them in
// two indexed groups (by handle and by object; the second owns the objects), dispatches
// asynchronous notifications to a callback, keeps the firewall rules of listening ports
// and holds the switch that enables or disables all sends and closes.

#include "net/CXRSmartGrp.h"
#include "net/CXRSocket.h"
#include "net/NetInterfaces.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CFireWallAccess;
class CXRNotifyTarget;
class CXRSockCallBack;

enum E_APP_ID : int {
  E_APP_ID_NONE = 0,
  E_APP_ID_TNADMIN = 7,
};

// Position in the by-handle group.
struct Index {
  int value = 0;
  Index() = default;
  explicit Index(int v) : value(v) {}
};

using XRSockCallbackFn = void (*)(unsigned event, SOCKET handle, int error, void* param);

class CXRSockMgr {
 public:
  CXRSockMgr(int dbgId, const char* appName, E_APP_ID appId);
  CXRSockMgr(XRSockCallbackFn callback, void* param, int dbgId, const char* appName,
             E_APP_ID appId);
  CXRSockMgr(CXRSockCallBack* callback, int dbgId, const char* appName, E_APP_ID appId);
  virtual ~CXRSockMgr();
  CXRSockMgr(const CXRSockMgr&) = delete;
  CXRSockMgr& operator=(const CXRSockMgr&) = delete;

  void Init(int headerSize, int lengthOffset, const char* registryKey);
  void InitIPAddress();
  void InitializeAdapterInfo();

  virtual CXRSocket* AllocNewSocket(int headerSize, int lengthOffset, Index* index,
                                    bool compression);
  virtual void AddNewSocket(CXRSocket* socket);
  virtual CXRSocket* MakeAllocation(int headerSize, int lengthOffset, bool compression);

  void RemoveSocket(CXRSocket*& socket);
  void RemoveSocket(SOCKET handle);
  int RemoveSocket(Index index);

  CXRSocket* GetSocketBySocketVal(SOCKET handle);
  CXRSocket* GetSocketBySocketPtr(CXRSocket* socket);
  CXRSocket* operator[](Index index) { return GetSocketByIndex(index); }
  CXRSocket* GetSocketByIndex(Index index);
  int GetSocketsArraySize();
  bool OwnsSocket(CXRSocket* socket);
  void GetAllSocketsValues();

  unsigned long SendNetworkMessage(CXRSocket* socket, const void* message, int length);
  void OnXrSocketNotify(SOCKET handle, uint32_t eventWord);
  void SetChangesSocket(CXRNotifyTarget* target, unsigned message);

  std::string GetLocalIPAddress(int index);
  std::string GetLocalIPAddress(bool hexadecimal);
  unsigned long GetLocalIPAddressDw();
  std::string GetAddressToBind();
  int GetNumberOfLocalIPAddress();
  bool CheckIfAddressIsLocal(const char* address);
  static int GetIndexOfIpToBind();

  int GetNumberOfAdapters();
  std::string GetAdpterAtIndex(int index);
  bool IsValidAdapter(const char* adapter);
  bool GetAdapterInfo(std::string& adapter);
  const std::vector<CNetAdapter>* GetAdapterInfo() const { return m_adapterList.get(); }
  std::string GetIPByAdapter(const char* hwAddress);
  std::string GetIPAndMACByAdapterDescription(const char* description, std::string& hwAddress);
  std::string GetIPAndMACByMACPrefix(const char* prefix, std::string& hwAddress);
  std::string GetAdapterNameAndDescription();

  void AddFWRule(unsigned port, int protocol);
  void RemoveFWRule(unsigned port, int protocol);
  void AddSystemFWRule(unsigned, int) {}
  void RemoveSystemFWRule(unsigned, int) {}

  void SetSendEnabled(bool on) { m_sendEnabled = on ? 1 : 0; }
  bool GetSendEnabled() const { return m_sendEnabled != 0; }
  void SetCallBack(XRSockCallbackFn callback) { m_callbackFn = callback; }
  void SetCallBack(CXRSockCallBack* callback) { m_callback = callback; }
  void SetCallBackParam(void* param) { m_callbackParam = param; }
  void SetDbgId(int id) { m_dbgId = id; }
  int GetDbgId() const { return m_dbgId; }
  void SetAppName(const char* name) { m_appName = name ? name : ""; }
  const std::string& GetAppName() const { return m_appName; }
  CXRSocket* GetChangesSocket();
  CFireWallAccess* GetFireWall() const { return m_firewall.get(); }
  const std::string& GetRegistryKey() const { return m_registryKey; }

  // Process-wide "SEND_THRESHOLD" (machine key "SOFTWARE\Tolvan\SharedKeys", default 20).
  static uint32_t GetSendThreshold();
  // Where the interface list comes from (tests pass made-up machines); null restores the
  // system's list.
  static void SetInterfaceSource(NetIfSource source);

  // Process-wide tables, shared by every manager; read them through the getters.
  static std::vector<uint32_t> m_anLocalIPAddressArray;  // network order
  static std::vector<std::string> m_anLocalAdaptersArray;
  static std::string m_strIPToBind;
  static int32_t m_dwIndexOfIpToBind;
  static CXRSocket* m_pChangesSocket;
  static int32_t m_dwIndexOfAdapterToUse;
  static int32_t m_offsetOfAdapaterFromIpAddress;

 protected:
  void InternalInit();

 private:
  void Trace(unsigned level, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  void CloseHandleTraced(SOCKET handle);
  // Takes the socket out of both groups and closes its handle; the object is left to the
  // caller, who deletes it after releasing the group lock: deleting closes the socket,
  // which takes the socket's queue lock, and Close takes that lock before the group lock.
  void UnlinkSocketLocked(CXRSocket* socket);
  void StartChangeWatcher(SOCKET handle, CXRNotifyTarget* target, unsigned message);
  void StopChangeWatcher();
  void RearmChangeWatcher(SOCKET handle);
  std::string AddressText(uint32_t networkOrder) const;

  CXRSmartGrp<CXRSocket, SOCKET> m_byValue{false};
  CXRSmartGrp<CXRSocket, CXRSocket*> m_byPointer{true};
  // Connection threads create and close sockets at the same time.
  std::recursive_mutex m_groupLock;
  XRSockCallbackFn m_callbackFn = nullptr;
  CXRSockCallBack* m_callback = nullptr;
  void* m_callbackParam = nullptr;
  std::unique_ptr<std::vector<CNetAdapter>> m_adapterList;
  int m_dbgId = 0;
  uint8_t m_sendEnabled = 1;
  std::string m_registryKey;
  std::unique_ptr<CFireWallAccess> m_firewall;
  std::string m_appName;
  E_APP_ID m_appId;

  // Watches the address-change socket and posts its notification to the target.
  std::thread m_watcher;
  int m_wakeFd = -1;
  std::mutex m_watchLock;
  std::condition_variable m_watchArmed;
  bool m_armed = false;
  bool m_stopWatch = false;
};
