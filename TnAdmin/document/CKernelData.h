#pragma once

// One ZLM server as the console knows it: the connection to it, who is logged in, the
// server's database as record tables, the live status of its nodes and the operations that
// read those tables and send change sets back. The local tables change only when the server
// sends a database message; sending a change set never touches them. GUI thread only.
//
// Rows handed out by the lookups point into the server's tables and stay valid until the
// next merge. Row fields are read by name through the table (CBaseData field offsets), since
// the server describes its own layouts.

#include "CNodeStatus.h"

#include "link/CAdminKernelConnection.h"
#include "data/CDatabaseMsg.h"
#include "CObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CArchiveStream;
class CDistributionStatusMsg;
class CStatusNetMsg;
class IDocumentUpdateTarget;
class IKernelDataDocument;

// Table ids this class reads.
constexpr int16_t kAdminTableId = 3;
constexpr int16_t kGroupsTableId = 48;
constexpr int16_t kNodeBaseTableId = 76;
constexpr int16_t kSystemTableId = 97;

class CKernelData : public CObject {
  DECLARE_SERIAL(CKernelData)

 public:
  static constexpr uint16_t kSchema = 258;
  static constexpr int32_t kNoLoginReply = 13;

  CKernelData();
  ~CKernelData() override;
  CKernelData(const CKernelData&) = delete;
  CKernelData& operator=(const CKernelData&) = delete;

  // The per-server record of the document file.
  void Serialize(CArchiveStream& archive) override;

  // --- Lookups (null, false, 0 or "" without tables or without the table) ---
  CBaseData* GetTable(int16_t tableId) const;
  // The row whose key equals the text (text keys without regard to case, from the last row).
  const uint8_t* FindRecord(std::string_view key, int16_t tableId) const;
  void GetRecordsByKeys(const std::vector<std::string>& keys, int16_t tableId,
                        std::vector<const uint8_t*>& rows) const;
  void GetNodesByNumbers(const std::vector<std::string>& numbers,
                         std::vector<const uint8_t*>& rows) const;
  const uint8_t* GetSystemRecord() const;
  std::string GetStewardURL() const;
  bool GetGroupNumber(const std::string& groupName, std::string& number) const;
  int GetAdminLevel() const;
  bool FindAdminInLastMessage(const uint8_t** row = nullptr) const;
  const uint8_t* GetParentNode(const uint8_t* node) const;
  const uint8_t* GetZoneOfNode(const uint8_t* node) const;
  const uint8_t* GetMirrorNode(const std::string& number) const;
  // Selects the kind's template row into `out` (emptied first; given the NodeBase layout)
  // and returns it when exactly one was selected.
  const uint8_t* FindTemplateNode(uint32_t maskLow, uint32_t maskHigh, CBaseData& out) const;
  std::string GetNodeMACAddress(const std::string& number) const;
  void GetMACAddresses(const std::vector<std::string>& numbers,
                       std::vector<std::string>& addresses) const;
  const uint8_t* FindHardwareRecord(const std::string& number, int16_t tableId) const;
  void GetHardwareRecords(const std::vector<std::string>& numbers,
                          std::vector<const uint8_t*>& rows, int16_t tableId) const;
  int CountNodesWithMACAddress(const std::string& mac) const;
  const uint8_t* FindNodeByMACAddress(const std::string& mac) const;

  // Field values of a row of one of the server's tables ("" / 0 for an unknown field).
  static std::string RowText(const CBaseData* table, const uint8_t* row, const char* field);
  // The same text where it lies in the row (valid while the row is).
  static std::string_view RowTextView(const CBaseData* table, const uint8_t* row,
                                      const char* field);
  static int64_t RowInt(const CBaseData* table, const uint8_t* row, const char* field);

  // --- Requests ---
  // Sends the change set with the action and waits for the server's answer; true only on
  // the acknowledgement. Failures go to *errorText when given, else to a message box;
  // msgId is the text shown for the server's error answer (%1 address, %2 error).
  bool SendDBMessage(CDatabaseMsg& tables, int16_t action, unsigned msgId,
                     std::string* errorText = nullptr);
  bool CreateNodesInServer(CDatabaseMsg& tables);
  // The whole-database request (message 5 with the session code, not awaited): sets
  // FirstLoadPending, since only the answer addressed to this session is a first load.
  // False without a connection or when the send fails.
  bool SendReloadRequest();
  // The hang-up request (message 69 with the session code, not awaited) for the pairs
  // {node UniqueID, call id}; call id -1 ends every call of the node, (-1, -1) every call
  // of the server. False when nothing was sent.
  bool SendHangUp(const std::vector<std::pair<int32_t, int32_t>>& calls);

  // --- Merges of a received database message ---
  // Parses a received message 18 into LastMessage (emptied first). A broken message is
  // refused (false) and LastMessage stays empty.
  bool ParseDatabaseMessage(const uint8_t* message, size_t available);
  // Applies LastMessage by its action (first-load rule included). True when it was applied.
  bool ApplyLastMessage();
  void ApplyAddMessage();
  void ApplyUpdateMessage();
  void ApplyDeleteMessage();
  void DropTables();
  void ReplaceTables();

  // --- Status ---
  void ApplyDistributionStatus(const CDistributionStatusMsg& message, bool countTotals);
  void ApplyEndpointStatusReport(const CStatusNetMsg& message);
  void SizeNodeStatusMap(const CBaseData& nodeTable);
  CNodeStatus* FindNodeStatus(const std::string& number);
  CNodeStatus& NodeStatusAt(const std::string& number);
  void RemoveNodeStatus(const std::string& number);
  size_t GetNodeStatusCount() const { return m_nodeStatus.size(); }
  unsigned GetNodeStatusHashSize() const { return m_statusHashSize; }
  bool HasNodeStatusHashTable() const { return m_statusHashAllocated; }
  // The hash size SizeNodeStatusMap picks for n status-bearing nodes.
  static unsigned StatusHashSizeFor(uint16_t count);

  // --- Life cycle ---
  void ResetData();
  void DropData();

  // --- Members ---
  CAdminKernelConnection* GetConnection() const { return m_connection.get(); }
  void SetConnection(std::unique_ptr<CAdminKernelConnection> connection);
  CDatabaseMsg* GetTables() const { return m_tables.get(); }
  CDatabaseMsg& GetLastMessage() { return m_lastMessage; }

  int32_t GetLoginReplyCode() const { return m_loginReplyCode; }
  void SetLoginReplyCode(int32_t code) { m_loginReplyCode = code; }
  bool IsConnected() const { return m_connected; }
  void SetConnected(bool connected) { m_connected = connected; }
  const std::string& GetSysName() const { return m_sysName; }
  void SetSysName(const std::string& name) { m_sysName = name; }
  const std::string& GetUserName() const { return m_userName; }
  void SetUserName(const std::string& name) { m_userName = name; }
  // Scrambled form.
  const std::string& GetPassword() const { return m_password; }
  void SetPassword(const std::string& scrambled) { m_password = scrambled; }
  bool GetRememberPassword() const { return m_rememberPassword; }
  void SetRememberPassword(bool remember) { m_rememberPassword = remember; }
  const std::string& GetLastStatusNode() const { return m_lastStatusNode; }
  int32_t GetAutoConnect() const { return m_autoConnect; }
  void SetAutoConnect(int32_t autoConnect) { m_autoConnect = autoConnect; }
  int32_t GetSessionCode() const { return m_sessionCode; }
  void SetSessionCode(int32_t code) { m_sessionCode = code; }
  const std::string& GetAdminNodeNumber() const { return m_adminNodeNumber; }
  void SetAdminNodeNumber(const std::string& number) { m_adminNodeNumber = number; }
  bool IsFirstLoadPending() const { return m_firstLoadPending; }
  void SetFirstLoadPending(bool pending) { m_firstLoadPending = pending; }
  int16_t GetTalkingCalls() const { return m_talkingCalls; }
  int16_t GetMulticastMasters() const { return m_multicastMasters; }
  int16_t GetEndpointCalls() const { return m_endpointCalls; }
  int32_t GetTalkingBandwidth() const { return m_talkingBandwidth; }
  int32_t GetMulticastBandwidth() const { return m_multicastBandwidth; }

  // --- Attached frames (not owned): the per-server windows that the server's hints reach ---
  // Appends the frame unless it is attached already; its position in the list.
  int AttachView(IDocumentUpdateTarget* frame);
  void DetachView(IDocumentUpdateTarget* frame);
  // Every attached frame's hint operation, in list order; a frame may detach itself or others
  // while it reacts (a detached frame is not called any more).
  void NotifyViews(int hint, CKernelData* server);
  const std::vector<IDocumentUpdateTarget*>& Frames() const { return m_frames; }
  std::map<std::string, std::unique_ptr<CObject>>& GridLayouts() { return m_gridLayouts; }

  // The document that announces this server's changes (not owned; null: none).
  void SetDocument(IKernelDataDocument* document) { m_document = document; }

  // --- Number rules and call destinations (CKernelDataNumbers.cpp) ---
  // Each reports a failed check by its result and, where it shows messages, one message box.
  // Texts are compared exactly unless a rule says otherwise; rows are found by key.
  struct OldAliasType {
    uint8_t value;
  };
  // Follows enabled short dials to their follow-on targets, then strips the gatekeeper's
  // Number in front. A chain that comes back to a short dial already passed leaves "".
  void ResolveShortDial(std::string& text) const;
  std::string GetGatekeeperNumber() const;
  // The node a dialled text reaches: by Number prefix (code 0), IP address (2) or alias
  // (the alias type). Outputs stay empty when nothing matches.
  void ResolveNumber(const std::string& dialled, std::string& node, std::string* full = nullptr,
                     int* code = nullptr) const;
  bool IsDialableNumber(const std::string& text, unsigned* errorId, uint32_t excludedLow,
                        uint32_t excludedHigh, uint32_t allowedLow, uint32_t allowedHigh,
                        bool prefix) const;
  // The same with allowed kinds only.
  bool IsDialableNumber(const std::string& text, unsigned* errorId, uint32_t allowedLow,
                        uint32_t allowedHigh, bool prefix) const;
  bool IsExternalNumber(const std::string& text) const;
  bool IsInterZoneNumber(const std::string& text) const;
  bool IsNumberFree(const std::string& number, const std::string& current, bool show) const;
  bool CheckNumberFree(const std::string& number, const std::string& current, bool show) const {
    return IsNumberFree(number, current, show);
  }
  bool CheckAliasFree(const std::string& alias, const std::string& current, uint8_t type,
                      bool clearCurrent, bool show) const;
  // The current alias counts only when its own type is 0.
  bool CheckAliasFree(const std::string& alias, const std::string& current, uint8_t type,
                      OldAliasType oldType, bool show) const {
    return CheckAliasFree(alias, current, type, oldType.value != 0, show);
  }
  bool CheckAliasFreeByValue(std::string alias, std::string current, uint8_t type = 0,
                             bool show = false) const {
    return CheckAliasFree(alias, current, type, false, show);
  }
  // A show flag in the place of the alias type would ask for alias type 1.
  bool CheckAliasFreeByValue(std::string, std::string, bool) const = delete;
  // A proposed Number for a new node of the kind; false when none can be made.
  bool MakeNewNodeNumber(uint32_t kindLow, uint32_t kindHigh, std::string& number,
                         bool usePrefix) const;
  bool IsCallableNode(const std::string& number, bool dialable) const;
  void GetOtherNodesOfKinds(const std::vector<std::string>& numbers,
                            std::vector<const uint8_t*>& out, uint32_t kindLow, uint32_t kindHigh,
                            std::vector<std::string>* outNumbers = nullptr) const;
  bool IsForwardTarget(const std::string& number) const;
  // Follows follow-on and forward settings by the nodes' live state; asks (1592/1593) when
  // the call would fail and `ask` is set. A forward chain that comes back to a node already
  // visited ends there as unreachable.
  bool GetDestForCallInitiation(const std::string& party, std::string& realNode, bool ask);

 private:
  class KeyChanges;
  // Gives the last message's views their own copies before the console's tables go.
  void KeepLastMessageReadable();
  int FindIndex(CBaseData* table, const uint8_t* keyImage) const;
  // The row updated, or -1 when no row has the key.
  int UpdateIndexed(CBaseData* table, const uint8_t* record, const uint8_t* key);
  bool DeleteIndexed(CBaseData* table, const uint8_t* key);
  // The last row holding the key that is not yet taken, or -1.
  int FindLastUntaken(CBaseData* table, const uint8_t* keyImage,
                      const std::vector<uint8_t>& taken) const;
  void KeyImage(const CBaseData* table, std::string_view text, std::vector<uint8_t>& image) const;
  void AnnounceServerDataChanged();
  void FreeStatusMap();
  bool AcceptsLayout(const CBaseData& server, const CBaseData& received, const char* what) const;

  std::unique_ptr<CAdminKernelConnection> m_connection;
  int32_t m_loginReplyCode = kNoLoginReply;
  bool m_connected = false;
  std::string m_sysName;
  std::string m_userName;
  std::string m_password;
  bool m_rememberPassword = false;
  std::unique_ptr<CDatabaseMsg> m_tables;
  CDatabaseMsg m_lastMessage;
  // The last message holds views of tables the console took over from it (a reload).
  bool m_lastMessageLends = false;
  int32_t m_lastRemoteUniqueID = 0;
  std::string m_lastStatusNode;
  std::vector<IDocumentUpdateTarget*> m_frames;
  std::map<std::string, std::unique_ptr<CObject>> m_gridLayouts;
  int32_t m_autoConnect = 1;
  int32_t m_sessionCode = 0;
  std::string m_adminNodeNumber;
  bool m_firstLoadPending = false;
  int16_t m_talkingCalls = 0;
  int16_t m_multicastMasters = 0;
  int16_t m_endpointCalls = 0;
  int32_t m_talkingBandwidth = 0;
  int32_t m_multicastBandwidth = 0;
  std::unordered_map<std::string, CNodeStatus> m_nodeStatus;
  unsigned m_statusHashSize = 17;
  bool m_statusHashAllocated = false;

  IKernelDataDocument* m_document = nullptr;
};
