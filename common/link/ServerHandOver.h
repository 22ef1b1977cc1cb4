#pragma once

// How received server messages reach the thread that runs the listeners. The connection
// keeps a queue of handed-over messages; in the queued mode it asks a waker, made per
// connection by the factory the GUI installs, to get the GUI thread to take the next one
// (CServerConnection::DispatchNextHandedOver). Programs without a GUI (the agent) and
// tests use the mode that dispatches on the connection thread itself.

#include <cstdint>
#include <memory>

class CServerConnection;

enum class EServerHandOver {
  kNone,           // messages stay in the connection's list until Stop
  kCallingThread,  // dispatched at once on the connection thread
  kQueued,         // queued and handed to the GUI thread through the installed waker
};

// One per connection, made on the GUI thread by Connect and destroyed by Stop after the
// connection thread has ended.
class IServerMessageWaker {
 public:
  virtual ~IServerMessageWaker() = default;
  // Called on the connection thread after one message was queued: the GUI thread must
  // call DispatchNextHandedOver once for it. False when the wake-up could not be posted.
  virtual bool Wake() = 0;
  // A long message is arriving (connection thread, at most every few tenths of a second):
  // `received` of its `total` bytes are in, `total` taken from its header before the body
  // comes. The last call of a message has received == total; total 0 says the message
  // will not come (the connection was lost). Hand it over the way wake-ups go.
  virtual void ReceiveProgress(uint8_t /*msgId*/, int64_t /*received*/, int64_t /*total*/) {}
  // A long message is being handled (begin true), or its handling has ended, on the thread
  // that dispatches it.
  virtual void Handling(uint8_t /*msgId*/, int64_t /*length*/, bool /*begin*/) {}
};

class IServerHandOverFactory {
 public:
  virtual ~IServerHandOverFactory() = default;
  // Null when no waker can be made (the connection then refuses to start).
  virtual std::unique_ptr<IServerMessageWaker> CreateWaker(CServerConnection& connection) = 0;
};

// The factory installed by the GUI (null: none), returning the previous one. The caller
// keeps ownership.
IServerHandOverFactory* SetServerHandOverFactory(IServerHandOverFactory* factory);
IServerHandOverFactory* ServerHandOverFactory();
