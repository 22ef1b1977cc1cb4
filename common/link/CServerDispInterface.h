#pragma once

// A listener of server messages. Every registered listener gets every message that a
// connection hands over, in registration order, on the thread that dispatches (the GUI
// thread in the console). A listener class declares a message map that maps msg_id to a
// member handler; maps chain to the base class's map, and the first match runs.
//
//   class CMyListener : public CServerDispInterface {
//     DECLARE_SERVER_MESSAGE_MAP()
//     void OnLogin(CServerConnection* connection, const uint8_t* message);
//   };
//   BEGIN_SERVER_MESSAGE_MAP(CMyListener, CServerDispInterface)
//     ON_SERVER_MESSAGE(8, CMyListener::OnLogin)
//   END_SERVER_MESSAGE_MAP(CMyListener, CServerDispInterface)
//
// The message buffer belongs to the connection and is freed after every listener has
// returned: handlers copy what they keep.
//
// A listener that may be dispatched to on another thread than the one destroying it
// calls UnregisterListener first: the base destructor comes after the derived parts
// are gone.

#include <cstddef>
#include <cstdint>

class CServerConnection;
class CServerDispInterface;

using ServerMsgHandler = void (CServerDispInterface::*)(CServerConnection* connection,
                                                        const uint8_t* message);

struct ServerMessageMapEntry {
  uint8_t msg_id;
  ServerMsgHandler handler;  // null ends the table
};

struct ServerMessageMap {
  const ServerMessageMap* base;  // null for the root
  const ServerMessageMapEntry* entries;
};

#define DECLARE_SERVER_MESSAGE_MAP()                            \
 public:                                                        \
  static const ServerMessageMapEntry serverMessageEntries[];    \
  static const ServerMessageMap serverMessageMap;               \
  const ServerMessageMap* GetServerMessageMap() const override; \
                                                                \
 private:

#define BEGIN_SERVER_MESSAGE_MAP(theClass, baseClass)             \
  const ServerMessageMap* theClass::GetServerMessageMap() const { \
    return &theClass::serverMessageMap;                           \
  }                                                               \
  const ServerMessageMapEntry theClass::serverMessageEntries[] = {
#define ON_SERVER_MESSAGE(id, memberFn) \
  {static_cast<uint8_t>(id), static_cast<ServerMsgHandler>(&memberFn)},

#define END_SERVER_MESSAGE_MAP(theClass, baseClass)                                  \
  { 0, nullptr }                                                                     \
  }                                                                                  \
  ;                                                                                  \
  const ServerMessageMap theClass::serverMessageMap = {&baseClass::serverMessageMap, \
                                                       theClass::serverMessageEntries};

class CServerDispInterface {
 public:
  // registerNow: join the process-wide listener list at once.
  explicit CServerDispInterface(bool registerNow = true);
  virtual ~CServerDispInterface();
  CServerDispInterface(const CServerDispInterface&) = delete;
  CServerDispInterface& operator=(const CServerDispInterface&) = delete;

  // Runs the handler for the message's msg_id from this class's map or its base maps;
  // 1 when one ran, 0 otherwise.
  virtual int OnServerMessage(CServerConnection* connection, const uint8_t* message);
  virtual const ServerMessageMap* GetServerMessageMap() const;

  void RegisterListener();
  void UnregisterListener();
  bool IsRegistered() const;

  // The empty root map every listener map chains to.
  static const ServerMessageMapEntry serverMessageEntries[];
  static const ServerMessageMap serverMessageMap;

  // Gives the message to every registered listener in registration order while keepGoing
  // returns true (checked before each listener, and while waiting for the lock). Runs under
  // the process-wide listener lock; a listener may dispatch again from inside (for example
  // by pumping pending messages).
  template <typename KeepGoing>
  static void DispatchToListeners(CServerConnection* connection, const uint8_t* message,
                                  KeepGoing keepGoing);

 private:
  // Takes the listener lock within a short wait; false when it is busy.
  static bool TryBeginDispatch();
  static bool ListenerAt(size_t index, CServerDispInterface*& listener);
  static void EndDispatch();

  bool m_registered = false;
};

template <typename KeepGoing>
void CServerDispInterface::DispatchToListeners(CServerConnection* connection,
                                               const uint8_t* message, KeepGoing keepGoing) {
  while (!TryBeginDispatch()) {
    if (!keepGoing()) return;
  }
  try {
    CServerDispInterface* listener = nullptr;
    for (size_t i = 0; ListenerAt(i, listener); ++i) {
      if (!keepGoing()) break;
      if (listener) listener->OnServerMessage(connection, message);
    }
  } catch (...) {
    EndDispatch();
    throw;
  }
  EndDispatch();
}
