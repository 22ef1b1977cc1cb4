/*
 * Keeps the agent's copy of the server's tables and the status of each node, and applies database
 * messages to both. Merge picks the path by the message's action, and each path checks all layouts
 * before it touches a row, so a refused message changes nothing. Record sets refer to the cached
 * tables and are told of changed and removed rows through Notify. BuildChangeRecord compares a
 * message with the cache and has to run before Merge. Node statuses are stored by UniqueID, while
 * the status messages name a node by its Number.
 */
#include "QRMTableCache.h"

#include "CNodeStatus.h"

#include "messages/CDistributionStatusMsg.h"
#include "messages/CStatusNetMsg.h"

#include <cstring>

namespace {

// A table made of some fields of a cached table, under that table's id and name.
class QRMPartialTable : public CBaseData {
 public:
  // The name is copied, so the partial table does not depend on the received one, which a merge
  // may move into the cache.
  QRMPartialTable(int16_t id, const char* name) : m_id(id), m_name(name ? name : "") {}
  int16_t GetTableId() const override { return m_id; }
  const char* GetTableName() const override { return m_name.c_str(); }

 private:
  int16_t m_id;
  std::string m_name;
};

// Merging replaces whole records, so fields must agree in order, name, size and type, not merely
// exist on both sides.
bool SameLayout(const CBaseData& a, const CBaseData& b) {
  if (a.GetRecordLength() != b.GetRecordLength() || a.GetKeyLength() != b.GetKeyLength() ||
      a.GetKeyFields() != b.GetKeyFields() || a.GetFieldCount() != b.GetFieldCount())
    return false;
  for (int i = 0; i < a.GetFieldCount(); ++i) {
    const FIELD_DESCRIPTION& x = a.GetFields()[size_t(i)];
    const FIELD_DESCRIPTION& y = b.GetFields()[size_t(i)];
    if (x.name != y.name || x.size != y.size || x.type != y.type) return false;
  }
  return true;
}

// Text counts only up to its terminator: two fields holding "AB" are equal whatever bytes follow.
// Other types are compared over their full size.
bool ValuesDiffer(const FIELD_DESCRIPTION& field, const uint8_t* a, const uint8_t* b) {
  if (field.type == FT_TEXT)
    return std::strncmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b),
                        field.size) != 0;
  return std::memcmp(a, b, field.size) != 0;
}

bool IsNodeBase(const CBaseData& table) {
  const char* name = table.GetTableName();
  return name != nullptr && std::strcmp(name, "NodeBase") == 0;
}

// Returns -1 when the table has no UniqueID of at least four bytes. The value is copied out
// because its offset need not be aligned.
int32_t ReadUniqueId(CBaseData& table, int row) {
  int index = table.GetFieldIndex("UniqueID");
  if (index < 0 || table.GetFieldSizeByIndex(index) < 4) return -1;
  int32_t value = -1;
  std::memcpy(&value, table.GetRecord(row) + table.GetFieldOffset(index), sizeof value);
  return value;
}

}  // namespace

// Defined here because the header only declares QRMTableCache, and the unique_ptr needs the
// complete type to delete it.
QRMChangeRecord::QRMChangeRecord() = default;
QRMChangeRecord::~QRMChangeRecord() = default;

QRMTableCache::QRMTableCache(bool light) : m_light(light) {}

QRMTableCache::~QRMTableCache() = default;

void QRMTableCache::Empty() {
  // Tables go too: the next login's data may bring other layouts.
  for (auto& set : m_sets) set->Reset();
  // The sets refer to the tables, so they go before the tables do. Pointers from CreateRecordSet
  // and FindRecordSet are invalid from here on.
  m_sets.clear();
  m_main.RemoveAll();
  m_statuses.clear();
}

// The cache owns the set. The pointer stays good when more sets are added, since the vector holds
// pointers and not the sets themselves.
RecordStateTracker* QRMTableCache::CreateRecordSet(CBaseData& table, bool readOnly, int) {
  m_sets.push_back(std::make_unique<RecordStateTracker>(*this, table, readOnly));
  return m_sets.back().get();
}

RecordStateTracker* QRMTableCache::FindRecordSet(int16_t tableId) const {
  for (const auto& set : m_sets)
    if (set->GetTable().GetTableId() == tableId) return set.get();
  return nullptr;
}

void QRMTableCache::Notify(int16_t tableId, int row, bool removed) {
  // Every set is called, whatever its own table; the id tells which table the row belongs to.
  for (auto& set : m_sets) set->OnRecordChanged(tableId, row, removed);
}

bool QRMTableCache::CheckLayouts(CDatabaseMsg& message, std::string* error) const {
  for (int t = 0; t < message.GetTableCount(); ++t) {
    CBaseData* received = message.GetTable(t);
    if (received == nullptr) continue;
    // A table the cache does not have passes the check, as there is nothing it could conflict
    // with.
    CBaseData* cached = m_main.FindTableById(received->GetTableId());
    if (cached != nullptr && !SameLayout(*cached, *received)) {
      if (error)
        *error = std::string("table ") + received->GetTableName() + " (" +
                 std::to_string(received->GetTableId()) + ") differs from the cached layout";
      return false;
    }
  }
  return true;
}

// Rows are matched by the received key. With addMissing false, as for updates, a row the cache
// does not know is dropped silently.
void QRMTableCache::MergeRecords(CBaseData& cached, CBaseData& received, bool addMissing) {
  for (int i = 0; i < received.GetRecordCount(); ++i) {
    const uint8_t* key = received.GetKey(i);
    int row = cached.FindIndexByKey(key);
    if (row >= 0) {
      cached.UpdateRecordByKey(received.GetRecord(i), key);
      // Sent after the new values are in, so a set that reads the row gets them; deletion does it
      // the other way round.
      Notify(cached.GetTableId(), row, false);
    } else if (addMissing) {
      cached.AddRecord(received.GetRecord(i), key);
      cached.BuildKeys(true);
    }
  }
}

bool QRMTableCache::MergeAddition(CDatabaseMsg& message, std::string* error) {
  if (!CheckLayouts(message, error)) return false;
  // The index moves on only when the table stays in the message. After ReleaseTable the same slot
  // is looked at again, so a table that moves up into it is not skipped.
  for (int t = 0; t < message.GetTableCount();) {
    CBaseData* received = message.GetTable(t);
    if (received == nullptr) {
      ++t;
      continue;
    }
    if (CBaseData* cached = m_main.FindTableById(received->GetTableId())) {
      MergeRecords(*cached, *received, true);
      ++t;
      continue;
    }
    // A table new to the cache moves over whole: the answer to a data request is large.
    CBaseData* moved = m_main.AddTable(message.ReleaseTable(t).release());
    // A light cache only carries the values of a change record, so its tables get no record sets.
    if (moved != nullptr && !m_light) CreateRecordSet(*moved, false, 0);
  }
  return true;
}

bool QRMTableCache::MergeUpdate(CDatabaseMsg& message, std::string* error) {
  if (!CheckLayouts(message, error)) return false;
  // NodeBase last: the other tables' rows may still be keyed by a node's old Number.
  for (int pass = 0; pass < 2; ++pass) {
    for (int t = 0; t < message.GetTableCount(); ++t) {
      CBaseData* received = message.GetTable(t);
      // Pass 0 takes every table but NodeBase, pass 1 only NodeBase. Tables the cache lacks are
      // ignored; an update never creates one.
      if (received == nullptr || IsNodeBase(*received) != (pass == 1)) continue;
      if (CBaseData* cached = m_main.FindTableById(received->GetTableId()))
        MergeRecords(*cached, *received, false);
    }
  }
  return true;
}

bool QRMTableCache::MergeDeletion(CDatabaseMsg& message, std::string* error) {
  if (!CheckLayouts(message, error)) return false;
  for (int t = 0; t < message.GetTableCount(); ++t) {
    CBaseData* received = message.GetTable(t);
    if (received == nullptr) continue;
    CBaseData* cached = m_main.FindTableById(received->GetTableId());
    if (cached == nullptr) continue;
    const bool nodes = IsNodeBase(*received);
    for (int i = 0; i < received->GetRecordCount(); ++i) {
      int row = cached->FindIndexByKey(received->GetKey(i));
      if (row < 0) continue;
      // Told before the delete, while the index still points at the record that is going.
      Notify(cached->GetTableId(), row, true);
      cached->DeleteRecord(row);
      // The id is read from the received row, as the cached one is already gone. A result of -1
      // erases nothing, because no status is ever stored under -1.
      if (nodes) m_statuses.erase(ReadUniqueId(*received, i));
    }
  }
  return true;
}

bool QRMTableCache::Merge(CDatabaseMsg& message, std::string* error) {
  switch (message.GetAction()) {
    case DB_ADDNEW:
      return MergeAddition(message, error);
    case DB_UPDATE:
      return MergeUpdate(message, error);
    case DB_DELETE:
      return MergeDeletion(message, error);
    default:
      // Other actions change nothing and count as success.
      return true;
  }
}

std::unique_ptr<QRMChangeRecord> QRMTableCache::BuildChangeRecord(CDatabaseMsg& message) const {
  auto record = std::make_unique<QRMChangeRecord>();
  record->light = std::make_unique<QRMTableCache>(true);
  const int16_t action = message.GetAction();
  record->kind = action == DB_ADDNEW   ? QRM_CHANGE_ADDITION
                 : action == DB_UPDATE ? QRM_CHANGE_UPDATE
                 : action == DB_DELETE ? QRM_CHANGE_DELETION
                                       : QRM_CHANGE_OTHER;
  CDatabaseMsg& light = record->light->m_main;
  light.SetAction(action);
  for (int t = 0; t < message.GetTableCount(); ++t) {
    CBaseData* received = message.GetTable(t);
    if (received == nullptr) continue;
    CBaseData* cached = m_main.FindTableById(received->GetTableId());
    int row = -1;
    // Only a one-record update of a row already cached under the same layout can be reduced; in
    // all other cases row stays -1 and the whole received table is copied.
    if (action == DB_UPDATE && received->GetRecordCount() == 1 && cached != nullptr &&
        SameLayout(*cached, *received))
      row = cached->FindIndexByKey(received->GetKey(0));
    if (row < 0) {
      light.AddTableCopy(received);
      continue;
    }
    // One record: only the fields that differ, and every key field.
    auto partial =
        std::make_unique<QRMPartialTable>(received->GetTableId(), received->GetTableName());
    std::vector<int> kept;
    for (int f = 0; f < received->GetFieldCount(); ++f) {
      const FIELD_DESCRIPTION& field = received->GetFields()[size_t(f)];
      const uint32_t offset = received->GetFieldOffset(f);
      const bool isKey = received->GetKeyFieldIndex(field.name.c_str()) >= 0;
      // If the key is Number and only Name differs from the cached row, the partial table gets
      // Number and Name and leaves the rest out.
      if (!isKey &&
          !ValuesDiffer(field, received->GetRecord(0) + offset, cached->GetRecord(row) + offset))
        continue;
      kept.push_back(f);
    }
    // Key fields keep their order of the key entry.
    for (const std::string& keyName : received->GetKeyFields()) {
      int f = received->GetFieldIndex(keyName.c_str());
      partial->AddField(keyName.c_str(), received->GetFieldSizeByIndex(f),
                        received->GetFieldType(f), 1, 0);
    }
    for (int f : kept) {
      const FIELD_DESCRIPTION& field = received->GetFields()[size_t(f)];
      // The keys were added by the loop above; adding them again would double the field.
      if (received->GetKeyFieldIndex(field.name.c_str()) >= 0) continue;
      partial->AddField(field.name.c_str(), field.size, field.type, 0, 0);
    }
    // The fields' bytes as received; the key is built from them.
    std::vector<uint8_t> image(partial->GetRecordLength(), 0);
    for (int f = 0; f < partial->GetFieldCount(); ++f) {
      int source = received->GetFieldIndex(partial->GetFields()[size_t(f)].name.c_str());
      std::memcpy(image.data() + partial->GetFieldOffset(f),
                  received->GetRecord(0) + received->GetFieldOffset(source),
                  partial->GetFieldSizeByIndex(f));
    }
    partial->AddRecord(image.data());
    light.AddTable(partial.release());
  }
  return record;
}

// Returns the UniqueID of the first NodeBase row with this Number, ignoring case, or -1 when there
// is none.
int32_t QRMTableCache::UniqueIdOfNumber(const std::string& number) const {
  CBaseData* nodes = m_main.FindTableByName("NodeBase");
  if (nodes == nullptr) return -1;
  int field = nodes->GetFieldIndex("Number");
  if (field < 0) return -1;
  const uint32_t offset = nodes->GetFieldOffset(field);
  const uint16_t size = nodes->GetFieldSizeByIndex(field);
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    const char* value = reinterpret_cast<const char*>(nodes->GetRecord(i) + offset);
    // The size bounds the comparison for a value that fills its field. The length test keeps a
    // longer number from matching by its start: with a field of 4, "12345" would otherwise equal a
    // stored "1234".
    if (strncasecmp(value, number.c_str(), size) == 0 && number.size() < size)
      return ReadUniqueId(*nodes, i);
  }
  return -1;
}

bool QRMTableCache::ApplyDistributionStatus(const uint8_t* message, size_t length,
                                            int32_t& uniqueId) {
  CDistributionStatusMsg status;
  if (!status.Parse(message, length)) return false;
  uniqueId = UniqueIdOfNumber(status.nodeNumber);
  // A status for a node not in NodeBase is refused, so no entry is made for it.
  if (uniqueId == -1) return false;
  // The entry is made by the node's first report of either kind, and both kinds then add to the
  // same object. Stored by UniqueID, it survives a change of the node's Number.
  auto& node = m_statuses[uniqueId];
  if (!node) node = std::make_unique<CNodeStatus>();
  node->ApplyDistributionStatus(status);
  return true;
}

bool QRMTableCache::ApplyNodeStatus(const uint8_t* message, size_t length, int32_t& uniqueId) {
  CStatusNetMsg status;
  if (!status.Parse(message, length)) return false;
  uniqueId = UniqueIdOfNumber(status.GetNodeName());
  if (uniqueId == -1) return false;
  auto& node = m_statuses[uniqueId];
  if (!node) node = std::make_unique<CNodeStatus>();
  node->ApplyEndpointStatusReport(status);
  return true;
}

// Null until a first report has arrived. The object stays the cache's own and goes when the node
// is deleted or the cache is emptied, so the pointer should not be kept.
CNodeStatus* QRMTableCache::FindNodeStatus(int32_t uniqueId) const {
  auto at = m_statuses.find(uniqueId);
  return at == m_statuses.end() ? nullptr : at->second.get();
}
