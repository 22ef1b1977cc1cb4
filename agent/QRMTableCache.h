#pragma once

// The agent link's copy of the server tables: the answer to its data request and every
// later database message merged in, one record set per cached table, and the node
// statuses the server pushes. A received message is outside input: a table whose layout
// differs from the cached one refuses the whole message, and nothing of it is merged.

#include "QRMChangeRecord.h"
#include "RecordStateTracker.h"

#include "data/CDatabaseMsg.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CNodeStatus;

class QRMTableCache {
 public:
  // light: a change record's cache, without record sets' changed sets.
  explicit QRMTableCache(bool light = false);
  virtual ~QRMTableCache();
  QRMTableCache(const QRMTableCache&) = delete;
  QRMTableCache& operator=(const QRMTableCache&) = delete;

  void Empty();
  bool HasTables() const { return m_main.GetTableCount() != 0; }

  // False (nothing merged, the reason in `error`) when a table of the message has another
  // layout than the cached table of its id. An addition moves the tables the cache lacks
  // out of the message.
  bool MergeAddition(CDatabaseMsg& message, std::string* error = nullptr);
  bool MergeUpdate(CDatabaseMsg& message, std::string* error = nullptr);
  bool MergeDeletion(CDatabaseMsg& message, std::string* error = nullptr);
  // By the message's action; other actions merge nothing (true).
  bool Merge(CDatabaseMsg& message, std::string* error = nullptr);

  // Built from the message and the cache as it is now (call before merging).
  std::unique_ptr<QRMChangeRecord> BuildChangeRecord(CDatabaseMsg& message) const;

  // Messages 24 and 76: the named node's status is found or created and updated. The
  // node's unique id comes from the cached NodeBase row with that Number; false (nothing
  // changed) for a broken message or a node the cache does not know. `uniqueId` tells
  // which node changed.
  bool ApplyDistributionStatus(const uint8_t* message, size_t length, int32_t& uniqueId);
  bool ApplyNodeStatus(const uint8_t* message, size_t length, int32_t& uniqueId);
  CNodeStatus* FindNodeStatus(int32_t uniqueId) const;
  size_t GetNodeStatusCount() const { return m_statuses.size(); }

  CBaseData* FindTable(const char* name) const { return m_main.FindTableByName(name); }
  CBaseData* FindTable(int16_t tableId) const { return m_main.FindTableById(tableId); }
  CDatabaseMsg& Tables() { return m_main; }
  const std::vector<std::unique_ptr<RecordStateTracker>>& RecordSets() const { return m_sets; }
  RecordStateTracker* FindRecordSet(int16_t tableId) const;

 protected:
  // Makes the record set of a table that entered the cache and appends it to the list.
  virtual RecordStateTracker* CreateRecordSet(CBaseData& table, bool readOnly, int reserved);

 private:
  bool CheckLayouts(CDatabaseMsg& message, std::string* error) const;
  void MergeRecords(CBaseData& cached, CBaseData& received, bool addMissing);
  int32_t UniqueIdOfNumber(const std::string& number) const;
  void Notify(int16_t tableId, int row, bool removed);

  bool m_light;
  CDatabaseMsg m_main;
  std::vector<std::unique_ptr<RecordStateTracker>> m_sets;
  std::map<int32_t, std::unique_ptr<CNodeStatus>> m_statuses;
};
