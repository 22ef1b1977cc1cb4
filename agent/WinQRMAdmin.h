#pragma once

// The agent link with its connection. One socket manager serves every link of the
// process: the first link that needs it creates it, the last link destroyed deletes it.

#include "QRMAdmin.h"
#include "SUServerConnection.h"

#include "link/CServerDispInterface.h"

#include <memory>
#include <string>

class CXRSockMgr;

class WinQRMAdmin : public QRMAdmin {
 public:
  static constexpr uint16_t kDefaultAgentPort = 22136;
  static constexpr const char* kSharedKeys = "SOFTWARE\\Tolvan\\SharedKeys";

  WinQRMAdmin();
  ~WinQRMAdmin() override;

  // Starts the connection and waits up to the time-out for it; false when there is no
  // socket manager, the connection is already up or starting, or it did not come.
  // localAddress: host order, 0xFFFFFFFF the socket manager's choice.
  bool StartConnection(unsigned timeoutSeconds, const std::string& serverAddress, uint16_t port,
                       uint32_t localAddress);
  void StopConnection(int lingerSeconds);
  bool IsConnectedOrConnecting() const;

  std::string GetLocalAddressText() const override;
  SUServerConnection* GetConnection() const { return m_connection.get(); }

  static CXRSockMgr* GetSocketManager();
  static void EnsureSocketManager();
  static int GetLinkCount();
  // The bind address from "IpIndex" when the machine has several addresses (host order);
  // 0xFFFFFFFF leaves the choice to the socket manager.
  static uint32_t AddressToBind(CXRSockMgr& manager);

 protected:
  int SendNoWait(std::vector<uint8_t>& message) override;
  bool SendAndWait(std::vector<uint8_t>& message, unsigned seconds) override;

 private:
  class Listener : public CServerDispInterface {
   public:
    explicit Listener(WinQRMAdmin& owner) : CServerDispInterface(true), m_owner(owner) {}
    ~Listener() override { UnregisterListener(); }
    int OnServerMessage(CServerConnection* connection, const uint8_t* message) override;

   private:
    WinQRMAdmin& m_owner;
  };

  std::unique_ptr<SUServerConnection> m_connection;
  std::unique_ptr<Listener> m_listener;
};
