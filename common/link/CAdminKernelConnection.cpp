#include "link/CAdminKernelConnection.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// Held messages and the modal state share one lock, so that a message is either held
// before the last dialog closes (and replayed) or handed over at once: none is stranded.
struct HeldMessages {
  std::recursive_mutex lock;
  std::vector<CAdminKernelConnection*> connections;  // each listed once
  int modalDepth = 0;
};

HeldMessages& Held() {
  static HeldMessages* held = new HeldMessages;
  return *held;
}

}  // namespace

CAdminKernelConnection::CAdminKernelConnection(const std::string& serverAddress,
                                               CXRSockMgr* manager)
    : CKernelConnection(serverAddress, manager) {}

CAdminKernelConnection::~CAdminKernelConnection() {
  Stop(0);
  HeldMessages& held = Held();
  std::lock_guard<std::recursive_mutex> guard(held.lock);
  held.connections.erase(std::remove(held.connections.begin(), held.connections.end(), this),
                         held.connections.end());
}

void CAdminKernelConnection::ModalDialogOpened() {
  HeldMessages& held = Held();
  std::lock_guard<std::recursive_mutex> guard(held.lock);
  ++held.modalDepth;
}

bool CAdminKernelConnection::ModalDialogClosed() {
  HeldMessages& held = Held();
  std::lock_guard<std::recursive_mutex> guard(held.lock);
  if (held.modalDepth == 0) return false;
  return --held.modalDepth == 0;
}

bool CAdminKernelConnection::IsModalDialogOpen() {
  HeldMessages& held = Held();
  std::lock_guard<std::recursive_mutex> guard(held.lock);
  return held.modalDepth > 0;
}

size_t CAdminKernelConnection::GetHeldCount() const {
  HeldMessages& held = Held();
  std::lock_guard<std::recursive_mutex> guard(held.lock);
  return m_held.size();
}

void CAdminKernelConnection::PostToGuiThread(MsgPosition position) {
  {
    HeldMessages& held = Held();
    std::lock_guard<std::recursive_mutex> guard(held.lock);
    // Behind messages still held, a new one waits too, or the replay would come after it.
    if (held.modalDepth > 0 || !m_held.empty()) {
      if (std::find(held.connections.begin(), held.connections.end(), this) ==
          held.connections.end())
        held.connections.push_back(this);
      m_held.push_back(position);
      return;
    }
  }
  CServerConnection::PostToGuiThread(position);
}

void ReplayDeferredMessages() {
  HeldMessages& held = Held();
  std::vector<std::pair<CAdminKernelConnection*, std::vector<MsgPosition>>> direct;
  {
    std::lock_guard<std::recursive_mutex> guard(held.lock);
    std::vector<CAdminKernelConnection*> connections;
    connections.swap(held.connections);
    for (CAdminKernelConnection* connection : connections) {
      std::vector<MsgPosition> positions;
      positions.swap(connection->m_held);
      if (connection->GetHandOver() == EServerHandOver::kQueued) {
        // Only queued here, under the lock, so that messages arriving from now on queue
        // up behind these.
        for (MsgPosition position : positions) connection->HandOver(position);
      } else {
        direct.emplace_back(connection, std::move(positions));
      }
    }
  }
  // Dispatching runs listeners: not under the lock.
  for (auto& [connection, positions] : direct)
    for (MsgPosition position : positions) connection->HandOver(position);
}
