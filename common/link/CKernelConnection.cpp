/*
 * Gives a server connection the default kernel port and its own archive layer: one version byte,
 * then the base class's data.
 */
#include "link/CKernelConnection.h"

#include "CArchiveStream.h"

namespace {
constexpr uint8_t kKernelArchiveVersion = 1;
}

CKernelConnection::CKernelConnection(const std::string& serverAddress, CXRSockMgr* manager)
    : CServerConnection(serverAddress, manager) {
  SetPort(kDefaultKernelPort);
}

// The thread calls this object's overrides: it must end before they go.
CKernelConnection::~CKernelConnection() { Stop(0); }

void CKernelConnection::Serialize(CArchiveStream& archive) {
  if (archive.IsStoring()) {
    archive << kKernelArchiveVersion;
  } else {
    uint8_t version = 0;
    archive >> version;
    CheckArchiveVersion(version);
  }
  // Runs after the version byte in both directions, so loading reads in the order storing wrote.
  CServerConnection::Serialize(archive);
}
