#pragma once

// A connection to a ZLM server's kernel: port 26505 unless the document says otherwise,
// and a kernel version byte in front of the connection's archive.

#include "link/CServerConnection.h"

class CKernelConnection : public CServerConnection {
 public:
  static constexpr uint16_t kDefaultKernelPort = 26505;

  CKernelConnection(const std::string& serverAddress, CXRSockMgr* manager);
  ~CKernelConnection() override;

  void Serialize(CArchiveStream& archive) override;
};
