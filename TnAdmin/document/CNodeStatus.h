#pragma once

// The live state of one node of one server as the console sees it: its state and node
// words, its PBX calls (type 0) and endpoint calls (type 1) with their bandwidth and
// codecs, and the status tables the node reports (0 conversations, 1 ISDN cables,
// 2 lines). Fed by the distribution-status (24) and node-status (76) messages. GUI thread.

#include "data/CDatabaseMsg.h"
#include "messages/CDistributionStatusMsg.h"
#include "messages/CStatusChangeMask.h"
#include "messages/CStatusNetMsg.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Change flags of a call: what its last update changed.
enum CallChangeFlags : uint32_t {
  CALL_CHANGED_STATE = 0x1,
  CALL_CHANGED_BANDWIDTH = 0x2,
  CALL_CHANGED_AUDIO_CODEC = 0x4,
  CALL_CHANGED_VIDEO_CODEC = 0x8,
  CALL_CHANGED_VIDEO_CODEC2 = 0x10,
};

// Change flags of a node: what its last message did.
enum NodeChangeFlags : uint32_t {
  NODE_CHANGED_STATE = 0x1,
  NODE_CHANGED_MULTICAST_BANDWIDTH = 0x2,
  NODE_CALL_ADDED = 0x4,
  NODE_CALL_REMOVED = 0x8,
  NODE_CALL_UPDATED = 0x10,
  NODE_STATUS_REPORT = 0x20,
};

enum CallType : uint32_t { CALL_TYPE_PBX = 0, CALL_TYPE_ENDPOINT = 1 };

// One call of a node.
struct CCallStatus {
  uint32_t state = TEL_ONHOOK_STATE;
  uint32_t secondState = 0;
  int32_t bandwidth = 0;
  std::string controlText;
  std::string audioCodec;
  std::string videoCodec;
  std::string videoCodec2;
  uint32_t changeFlags = 0;
  int32_t callId = 0;
  uint32_t callType = CALL_TYPE_PBX;
};

class CNodeStatus {
 public:
  CNodeStatus();
  CNodeStatus(const CNodeStatus& other);
  CNodeStatus& operator=(const CNodeStatus& other);
  virtual ~CNodeStatus();

  void ApplyDistributionStatus(const CDistributionStatusMsg& message);
  // Parses message 24 first; a broken message is refused (false) and changes nothing.
  bool ApplyDistributionStatus(const uint8_t* message, size_t available);
  void ApplyEndpointStatusReport(const CStatusNetMsg& message);

  // The call with the last call id (PBX calls first), or null.
  CCallStatus* FindCurrentCall();
  CCallStatus* FindCall(int32_t callId);
  int IndexOfPBXCall(int32_t callId) const;
  int IndexOfEndpointCall(int32_t callId) const;

  // The row of status table 0, 1 or 2 whose key equals the value, or null.
  const uint8_t* FindConversation(int32_t convId);
  const uint8_t* FindBRILine(int32_t briId);
  const uint8_t* FindLine(int32_t lineId);

  uint32_t GetStateWord() const { return m_stateWord; }
  uint32_t GetNodeWord() const { return m_nodeWord; }
  const std::string& GetText() const { return m_text; }
  const std::vector<CCallStatus>& GetPBXCalls() const { return m_pbxCalls; }
  const std::vector<CCallStatus>& GetEndpointCalls() const { return m_endpointCalls; }
  uint32_t GetChangeFlags() const { return m_changeFlags; }
  int32_t GetLastCallId() const { return m_lastCallId; }
  int32_t GetPBXBandwidth() const { return m_pbxBandwidth; }
  int32_t GetTalkingBandwidth() const { return m_talkingBandwidth; }
  int16_t GetTalkingCalls() const { return m_talkingCalls; }
  const CStatusChangeMask* GetChangeMask() const { return m_mask.get(); }
  CDatabaseMsg* GetLastReport() const { return m_lastReport.get(); }
  CDatabaseMsg* GetStatusTables() const { return m_statusTables.get(); }

 private:
  void UpdateCall(CCallStatus& call, const CDistributionStatusMsg& message);
  void CreateCall(const CDistributionStatusMsg& message);
  void DestroyCall(int32_t callId);
  void MergeReportTable(CBaseData& received, CBaseData& stored);
  void TraceChangedFields(int tableId, const CBaseData& table, int row) const;
  const uint8_t* FindStatusRow(int16_t tableId, const char* keyField, int32_t value);

  uint32_t m_stateWord = 0;
  uint32_t m_nodeWord = 0;
  std::string m_text;
  std::vector<CCallStatus> m_pbxCalls;
  uint32_t m_changeFlags = 0;
  int32_t m_lastCallId = -1;
  int32_t m_pbxBandwidth = 0;
  int32_t m_talkingBandwidth = 0;
  int16_t m_talkingCalls = 0;
  std::vector<CCallStatus> m_endpointCalls;
  std::unique_ptr<CStatusChangeMask> m_mask;
  std::unique_ptr<CDatabaseMsg> m_lastReport;
  std::unique_ptr<CDatabaseMsg> m_statusTables;
};

// The names of the set bits joined by " | " (node bits, call-state bits, multicast bits);
// empty for no bit. The buffer is shared: each call overwrites it.
const char* NodeStateText(uint32_t stateWord, uint32_t nodeWord);

// The string id of a node's login-state caption, 0 for none. `a` and `b` come from the
// node's kind (see the callers).
unsigned GetLoginStateTextId(bool a, bool b, uint32_t nodeWord);
unsigned GetLoginStateTextId(bool a, bool b, const CNodeStatus& status);
