#pragma once

// The remote call initiation, msg_id 64: the console asks the server to set up a call between
// two parties. A database message (action DB_UPDATE) of two blocks, always sent with field
// descriptors and an LZO-compressed body: "RemoteCallInitiationBaseData" (10008), one record
// per call, every field a key field; "GlobalRemoteCallInitiationBaseData" (10013; 32 characters of
// the name on the wire), one record of settings for the whole request. Its header then says msg_id
// 64, MoreInfo 0, and carries the session id in code and lRemoteUniqueID. Sent without waiting; the
// console expects no answer.

#include "data/CDatabaseMsg.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CFieldBlock;

constexpr uint8_t kRemoteCallInitiationMsgId = 64;
constexpr int16_t kRemoteCallInitiationTableId = 10008;
constexpr int16_t kGlobalRemoteCallInitiationTableId = 10013;
constexpr int16_t kRemoteCallInitiationMessageType = 10000;
constexpr const char* kRemoteCallInitiationTable = "RemoteCallInitiationBaseData";
constexpr const char* kGlobalRemoteCallInitiationTable = "GlobalRemoteCallInitiationBaseData";

// One call of a request. The defaults are what a received record that lacks the field reads.
struct RemoteCallDescription {
  std::string callName = "Default Call Name";  // 64 characters on the wire
  std::string nodeA;                           // 32 characters each
  std::string nodeB;
  int32_t bandwidth = 0;  // bits per second
  std::string initiator;
  bool isAdHocReason = false;
  int32_t callType = 0;
  bool ignoreBandwidthLimits = false;
  bool doNotForceAutoAnswerA = false;
  bool doNotForceAutoAnswerB = false;
  bool audioMuteA = false;
  bool videoMuteA = false;
  bool audioMuteB = false;
  bool videoMuteB = false;
  std::string conferenceDescription = "Default Conference Description";
};

class CRemoteCallInitiation {
 public:
  // Both blocks: the call block without a record, the global block with one record of zeros.
  CRemoteCallInitiation();
  ~CRemoteCallInitiation();
  CRemoteCallInitiation(const CRemoteCallInitiation&) = delete;
  CRemoteCallInitiation& operator=(const CRemoteCallInitiation&) = delete;

  int16_t GetMessageType() const { return kRemoteCallInitiationMessageType; }

  // Appends a record of the call to the call block.
  bool AddCall(const RemoteCallDescription& call);
  bool SetForceConf(bool value);
  bool SetEncryption(bool value);

  // The message, owned by this request until the next build or its destruction; null when
  // the call block has no record. Its length is GetMessageLength().
  const uint8_t* BuildMessage(bool withDescriptors = true, bool compressed = true);
  size_t GetMessageLength() const;

  // Replaces the content by a received message 64 of at most `available` bytes, read by the
  // blocks' own field descriptors. False (and nothing held) for another message, a message
  // that does not parse, or one without the call block.
  bool ParseMessage(const uint8_t* message, size_t available);

  // The calls held; fields the record lacks read their defaults, and a per-node flag falls
  // back to the older common field ("DoNotForceAutoAnswer", "AudioMute", "VideoMute").
  int GetCallCount() const;
  bool GetCall(int index, RemoteCallDescription& call) const;
  // The first call whose NodeA and NodeB equal the texts (first 32 characters), or -1.
  int FindCall(const std::string& nodeA, const std::string& nodeB) const;
  // Of the global block; false when it is missing or lacks the field.
  bool GetForceConf() const;
  bool GetEncryption() const;

  // The server's session id: code and lRemoteUniqueID of the built message; read back from
  // code by ParseMessage.
  int32_t SessionId = 0;

 private:
  CBaseData* CallTable() const;
  CBaseData* GlobalTable() const;

  std::unique_ptr<CDatabaseMsg> m_tables;
  CFieldBlock* m_call = nullptr;  // null once a received message replaced the blocks
  CFieldBlock* m_global = nullptr;
};
