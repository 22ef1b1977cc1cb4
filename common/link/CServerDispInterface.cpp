#include "link/CServerDispInterface.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <mutex>
#include <vector>

namespace {

// The listener list and its lock are process-wide. The lock is recursive: a listener may
// dispatch further messages (pumping) or register listeners while it runs.
struct ListenerList {
  std::recursive_mutex lock;
  std::vector<CServerDispInterface*> entries;  // null: unregistered, dropped at the next dispatch
  int depth = 0;                               // nested dispatches on the owning thread
};

ListenerList& Listeners() {
  static ListenerList* list = new ListenerList;  // outlives static listeners
  return *list;
}

}  // namespace

const ServerMessageMapEntry CServerDispInterface::serverMessageEntries[] = {{0, nullptr}};
const ServerMessageMap CServerDispInterface::serverMessageMap = {
    nullptr, CServerDispInterface::serverMessageEntries};

CServerDispInterface::CServerDispInterface(bool registerNow) {
  if (registerNow) RegisterListener();
}

CServerDispInterface::~CServerDispInterface() { UnregisterListener(); }

void CServerDispInterface::RegisterListener() {
  ListenerList& list = Listeners();
  std::lock_guard<std::recursive_mutex> guard(list.lock);
  if (m_registered) return;
  list.entries.push_back(this);
  m_registered = true;
}

void CServerDispInterface::UnregisterListener() {
  ListenerList& list = Listeners();
  std::lock_guard<std::recursive_mutex> guard(list.lock);
  if (!m_registered) return;
  std::replace(list.entries.begin(), list.entries.end(), this,
               static_cast<CServerDispInterface*>(nullptr));
  m_registered = false;
}

bool CServerDispInterface::IsRegistered() const {
  std::lock_guard<std::recursive_mutex> guard(Listeners().lock);
  return m_registered;
}

const ServerMessageMap* CServerDispInterface::GetServerMessageMap() const {
  return &serverMessageMap;
}

int CServerDispInterface::OnServerMessage(CServerConnection* connection, const uint8_t* message) {
  if (message == nullptr) return 0;
  uint8_t id = message[0];
  for (const ServerMessageMap* map = GetServerMessageMap(); map != nullptr; map = map->base) {
    for (const ServerMessageMapEntry* entry = map->entries; entry && entry->handler != nullptr;
         ++entry) {
      if (entry->msg_id == id) {
        (this->*(entry->handler))(connection, message);
        return 1;
      }
    }
  }
  return 0;
}

bool CServerDispInterface::TryBeginDispatch() {
  ListenerList& list = Listeners();
  // Polled rather than timed: the lock is rarely contended, and a stopping connection
  // must be able to give up waiting.
  if (!list.lock.try_lock()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!list.lock.try_lock()) return false;
  }
  // Compacting while an outer dispatch walks the list would shift its positions.
  if (list.depth++ == 0)
    list.entries.erase(std::remove(list.entries.begin(), list.entries.end(), nullptr),
                       list.entries.end());
  return true;
}

bool CServerDispInterface::ListenerAt(size_t index, CServerDispInterface*& listener) {
  ListenerList& list = Listeners();
  if (index >= list.entries.size()) return false;
  listener = list.entries[index];
  return true;
}

void CServerDispInterface::EndDispatch() {
  ListenerList& list = Listeners();
  --list.depth;
  list.lock.unlock();
}
