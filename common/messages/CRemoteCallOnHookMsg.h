#pragma once

// The call hang-up request, msg_id 69: a database message whose one block,
// "RemoteCallOnHookBaseData" (10009), lists the calls to end as pairs {node UniqueID,
// call id}. Call id -1 means every call of that node; (-1, -1) every call on the server.
// Sent without waiting; the server sends no answer.

#include "data/CDatabaseMsg.h"
#include "data/CFieldBlock.h"

#include <cstddef>
#include <cstdint>
#include <memory>

constexpr uint8_t kRemoteCallOnHookMsgId = 69;
constexpr int16_t kRemoteCallOnHookTableId = 10009;

class CRemoteCallOnHookMsg {
 public:
  // An empty request: no pair, SessionCode -1.
  CRemoteCallOnHookMsg();
  // A received request of at most `available` bytes; its pairs are read into Block. A
  // message that does not parse leaves the request empty.
  CRemoteCallOnHookMsg(const uint8_t* message, size_t available);
  ~CRemoteCallOnHookMsg();
  CRemoteCallOnHookMsg(const CRemoteCallOnHookMsg&) = delete;
  CRemoteCallOnHookMsg& operator=(const CRemoteCallOnHookMsg&) = delete;

  // Appends the pair (no check for a pair already present).
  bool AddCall(int32_t uniqueId, int32_t callId);
  bool First();
  bool Next();
  // The current pair as 8 bytes {unique id, call id}; false at the end.
  bool GetCall(void* destination);
  bool GetCall(int32_t& uniqueId, int32_t& callId);
  bool DeleteCall(const void* keyImage);
  uint16_t GetCount() const;
  const uint8_t* FindCall(const void* keyImage);

  // The message, owned by this request until the next build or its destruction, or null
  // when SessionCode is -1 or there is no pair. Its length is GetMessageLength().
  const uint8_t* BuildMessage();
  size_t GetMessageLength() const { return Tables->GetWireLength(); }

  // The server's session code, written into the message's code; -1 = not set.
  int32_t SessionCode = -1;

 private:
  void Init();

  std::unique_ptr<CDatabaseMsg> Tables;
  CFieldBlock* Block = nullptr;
};
