/*
 * Holds a set of tables and the relations between them, turns the set into one binary message and
 * back, and carries key changes and deletions from one table to related ones. Tables enter the
 * list through AddTable, which joins rows under one table name, and IndexTables must follow each
 * change of the list because lookups by id go through raw pointers. Building writes a header and
 * one block per table and may compress the body; parsing checks the whole message before changing
 * anything. Cascades resolve relations with RelationsFrom and recurse from field to field, with a
 * visited list that stops loops, either one change at a time or batched when order cannot matter.
 */
#include "data/CDatabaseMsg.h"

#include "data/FreshMemory.h"
#include "data/LzoCompressor.h"
#include "link/MsgHeader.h"
#include "trace/DebugTrace.h"
#include "trace/PhaseMarks.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <unordered_map>

namespace {

// Together with kInflationSlack this bounds the size a compressed message may claim before memory
// is taken for it: a packed body of 100 bytes may claim at most 100 * 256 + 4096 = 29696 bytes.
constexpr uint64_t kMaxInflation = 256;
constexpr uint64_t kInflationSlack = 4096;
// Most rows a table may have after the blocks of a message are merged into it; ParseWireMessage
// tests the sum against this.
constexpr size_t kMaxRecords = 0xFFFF;
// Bodies from this size on do not leave the compressor holding their worst-case output.
constexpr size_t kKeepCompressorOutput = size_t(4) << 20;

// Gives nullptr for an action it does not list, and FormatContent then leaves out its action line.
const char* ActionName(int16_t action) {
  switch (action) {
    case DB_ADDNEW:
      return "DB_ADDNEW";
    case DB_UPDATE:
      return "DB_UPDATE";
    case DB_DELETE:
      return "DB_DELETE";
    case DB_DESTROY:
      return "DB_DESTROY";
    case DB_CREATENEW:
      return "DB_CREATENEW";
    case DB_REFRESH:
      return "DB_REFRESH";
    default:
      return nullptr;
  }
}

// Reads at most limit bytes, so a name that fills its fixed field without a terminating zero still
// ends at the field's edge.
std::string BoundedName(const char* text, size_t limit) {
  return std::string(text, strnlen(text, limit));
}

// A value laid out over another field's size: the common bytes copied, the rest zero.
std::vector<uint8_t> Fit(const std::vector<uint8_t>& value, size_t size) {
  // At least one byte is allocated so that data() can be passed to memcpy even for size 0; the
  // resize below restores the asked size. The bytes 01 02 03 04 become 01 02 at size 2, and 01 02
  // 03 04 00 00 at size 6.
  std::vector<uint8_t> out(std::max<size_t>(size, 1), 0);
  std::memcpy(out.data(), value.data(), std::min(value.size(), size));
  out.resize(size);
  return out;
}

// A fixed-size name field against a name, without building a string.
bool SameName(const char* text, size_t limit, const std::string& name) {
  // A shorter name and one that fills the field are both measured here; comparing lengths first
  // keeps a mere prefix from matching.
  const size_t n = strnlen(text, limit);
  return n == name.size() && std::memcmp(text, name.data(), n) == 0;
}

// Compares the two lengths only, which is what AddTable needs to append rows; fields may still
// differ, and SameFields tells that.
bool SameLayout(const CBaseData& a, const CBaseData& b) {
  return a.GetRecordLength() == b.GetRecordLength() && a.GetKeyLength() == b.GetKeyLength();
}

// The same fields, sizes, types and key fields in the same order.
bool SameFields(const CBaseData& a, const CBaseData& b) {
  if (!SameLayout(a, b) || a.GetFieldCount() != b.GetFieldCount() ||
      a.GetKeyFields() != b.GetKeyFields())
    return false;
  for (int i = 0; i < a.GetFieldCount(); ++i) {
    const FIELD_DESCRIPTION& x = a.GetFields()[i];
    const FIELD_DESCRIPTION& y = b.GetFields()[i];
    if (x.name != y.name || x.size != y.size || x.type != y.type) return false;
  }
  return true;
}

// A table that holds nothing and knows no layout yet may take on any layout.
bool IsBlank(const CBaseData& t) {
  return t.GetRecordCount() == 0 && t.GetFieldCount() == 0 && t.GetRecordLength() == 0;
}

// Gives a new table owned by the caller, either with its rows or with the field definitions alone.
std::unique_ptr<CBaseData> CopyOf(const CBaseData* table, bool withRecords) {
  auto copy = std::make_unique<CBaseData>();
  if (withRecords)
    copy->CopyTable(table);
  else
    copy->CopyFieldDefinitions(table);
  return copy;
}

}  // namespace

// What a cascade of deletions would do to each table it reaches, by table id: whether rows go by
// plain value, and through which key fields they go by key. WalkDeletes fills it and
// CanBatchDeletes judges it without touching a row.
struct CDatabaseMsg::DeleteShape {
  struct Uses {
    bool byValue = false;
    std::set<std::string> byKey;
  };
  std::map<int16_t, Uses> tables;
};

// One step of a cascade, a field of a table. A walk that meets the same pair again stops there, so
// relations that form a loop still end.
struct CDatabaseMsg::Visit {
  int16_t tableId;
  std::string field;
};

// Records the pair and answers true the first time, false from then on. The scan is linear over
// the pairs met so far in this one walk.
bool CDatabaseMsg::FirstVisit(std::vector<Visit>& visited, int16_t tableId,
                              const std::string& field) {
  for (const Visit& v : visited)
    if (v.tableId == tableId && v.field == field) return false;
  visited.push_back({tableId, field});
  return true;
}

// Resolves the relations that start at this field into table, field index, size and offset, in the
// order of m_relations. The results point into m_relations and at the tables, so neither list may
// change while they are in use; cascades change rows only.
std::vector<CDatabaseMsg::RelatedField> CDatabaseMsg::RelationsFrom(
    int16_t tableId, const std::string& field) const {
  std::vector<RelatedField> targets;
  for (const DB_RELATION_ENTRY& relation : m_relations) {
    if (relation.tableId != tableId ||
        !SameName(relation.fieldName, sizeof relation.fieldName, field))
      continue;
    const int16_t relatedId = static_cast<int16_t>(relation.relatedTableId);
    CBaseData* related = FindTableById(relatedId);
    // A relation whose table is not in this message, or whose field that table does not have, is
    // passed over and the cascade goes on with the others.
    if (related == nullptr) continue;
    std::string relatedField =
        BoundedName(relation.relatedFieldName, sizeof relation.relatedFieldName);
    const int index = related->GetFieldIndex(relatedField.c_str());
    if (index < 0) continue;
    const uint16_t size = related->GetFieldSizeByIndex(index);
    const uint32_t offset = related->GetFieldOffset(index);
    // The sum is taken in 64 bits so it cannot wrap. A field reaching past the record is left out,
    // because the cascades read the record at this offset.
    if (uint64_t(offset) + size > related->GetRecordLength()) continue;
    targets.push_back(
        {&relation, relatedId, related, std::move(relatedField), index, size, offset});
  }
  return targets;
}

CDatabaseMsg::CDatabaseMsg() = default;

CDatabaseMsg::~CDatabaseMsg() { RemoveAll(); }

// Also ends the life of the pointer returned by BuildWireMessage, as the wire buffer is given up
// here.
void CDatabaseMsg::RemoveAll() {
  m_wire.clear();
  m_wire.shrink_to_fit();
  m_relations.clear();
  m_tables.clear();
  m_byId.clear();
  m_tableCursor = 0;
}

// Rebuilds the id index from nothing. It holds raw pointers into m_tables, so it must run after
// each insertion, removal or replacement. With two tables of one id the earlier one stays, and ids
// outside the indexed range are left to the scan in FindTableById.
void CDatabaseMsg::IndexTables() {
  // Lookups by id answer as the list's first match would.
  m_byId.clear();
  for (const auto& table : m_tables) {
    const int16_t id = table->GetTableId();
    if (id < 0 || id >= kIndexedTableIds) continue;
    if (size_t(id) >= m_byId.size()) m_byId.resize(size_t(id) + 1, nullptr);
    if (m_byId[size_t(id)] == nullptr) m_byId[size_t(id)] = table.get();
  }
}

// Adds copies to what is already here without clearing first, so a table whose name is present
// gets the rows merged by AddTable. The relations are replaced, not merged.
void CDatabaseMsg::CopyConstruct(const CDatabaseMsg& other) {
  if (&other == this) return;
  for (const auto& table : other.m_tables) AddTable(CopyOf(table.get(), true).release());
  m_relations = other.m_relations;
}

// Takes ownership of table in each case, also when it is refused. The result is the table that now
// holds the rows, which may be an existing one of the same name while the argument is freed, so
// callers must go on with the returned pointer. Null means that the rows were dropped.
CBaseData* CDatabaseMsg::AddTable(CBaseData* table) {
  if (table == nullptr) return nullptr;
  std::unique_ptr<CBaseData> owned(table);
  const char* name = table->GetTableName();
  for (auto& existing : m_tables) {
    if (existing.get() == table) {
      // The table is in the list already, so the second owner must let go or it would be freed
      // twice.
      owned.release();
      return table;
    }
    if (std::strcmp(existing->GetTableName(), name ? name : "") != 0) continue;
    // A blank table of this name gives up its place to the newcomer, which keeps the position in
    // the list; the old object is freed, so pointers to it end here and the index is rebuilt.
    if (IsBlank(*existing) && !SameLayout(*existing, *table)) {
      existing = std::move(owned);
      IndexTables();
      return existing.get();
    }
    if (!SameLayout(*existing, *table)) {
      dbg_PrintModule(TRC_DBIN, DBG_ERROR,
                      "Table %s: rows of another layout (%u/%u bytes, expected %u/%u) dropped\n",
                      name, table->GetRecordLength(), table->GetKeyLength(),
                      existing->GetRecordLength(), existing->GetKeyLength());
      return nullptr;
    }
    // An empty table of the same layout has nothing to append and counts as merged.
    if (table->GetRecordCount() > 0 &&
        existing->AppendRecords(table, table->GetRecordCount()) == nullptr) {
      dbg_PrintModule(TRC_DBIN, DBG_ERROR, "Table %s: too many rows to merge\n", name);
      return nullptr;
    }
    return existing.get();
  }
  m_tables.push_back(std::move(owned));
  IndexTables();
  return table;
}

CBaseData* CDatabaseMsg::AddTableCopy(const CBaseData* table) {
  if (table == nullptr) return nullptr;
  return AddTable(CopyOf(table, true).release());
}

// Copies the field definitions without rows. If a table of that name is here already, AddTable
// keeps that one and returns it.
CBaseData* CDatabaseMsg::AddEmptyTableCopy(const CBaseData* table) {
  if (table == nullptr) return nullptr;
  return AddTable(CopyOf(table, false).release());
}

CBaseData* CDatabaseMsg::CloneTableById(const CDatabaseMsg& other, int16_t tableId) {
  CBaseData* source = other.FindTableById(tableId);
  return source ? AddEmptyTableCopy(source) : nullptr;
}

// Replaces tables and relations with copies of the other message's. The other message is walked
// with its own cursor, which is why it is not const, and that cursor ends past its last table.
void CDatabaseMsg::Assign(CDatabaseMsg& other) {
  if (&other == this) return;
  RemoveAll();
  for (bool more = other.MoveFirstTable(); more; more = other.MoveNextTable())
    AddTableCopy(other.GetCurrentTable());
  if (!other.m_tables.empty()) other.m_tableCursor = static_cast<int>(other.m_tables.size());
  m_relations = other.m_relations;
}

void CDatabaseMsg::CopyRelations(const CDatabaseMsg& other) {
  if (&other != this) m_relations = other.m_relations;
}

// Copies the entries; a null pointer or a count of zero or less leaves no relations.
void CDatabaseMsg::SetRelations(const DB_RELATION_ENTRY* entries, int count) {
  m_relations.clear();
  if (entries != nullptr && count > 0) m_relations.assign(entries, entries + count);
}

// The pointer leads into m_relations and holds only until the relations are next changed.
const DB_RELATION_ENTRY* CDatabaseMsg::GetRelations() const {
  return m_relations.empty() ? nullptr : m_relations.data();
}

CBaseData* CDatabaseMsg::GetTable(int index) const {
  if (index < 0 || size_t(index) >= m_tables.size()) return nullptr;
  return m_tables[index].get();
}

// For an id in the indexed range the index alone decides, and a missing entry means no table
// without any scan. Other ids, negative ones among them, are looked up in the list, first match
// first.
CBaseData* CDatabaseMsg::FindTableById(int16_t tableId) const {
  if (tableId >= 0 && tableId < kIndexedTableIds)
    return size_t(tableId) < m_byId.size() ? m_byId[size_t(tableId)] : nullptr;
  for (const auto& table : m_tables)
    if (table->GetTableId() == tableId) return table.get();
  return nullptr;
}

CBaseData* CDatabaseMsg::FindTableByName(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const auto& table : m_tables)
    if (std::strcmp(table->GetTableName(), name) == 0) return table.get();
  return nullptr;
}

// Hands the table over to the caller and closes the gap; an index out of range gives null.
std::unique_ptr<CBaseData> CDatabaseMsg::ReleaseTable(int index) {
  if (index < 0 || index >= static_cast<int>(m_tables.size())) return nullptr;
  std::unique_ptr<CBaseData> table = std::move(m_tables[static_cast<size_t>(index)]);
  m_tables.erase(m_tables.begin() + index);
  IndexTables();
  // Keeps the cursor on the table it stood on: with cursor 3 and table 1 released, that table is
  // now number 2. A cursor on the released table itself stays and so meets the one that followed.
  if (m_tableCursor > index) --m_tableCursor;
  return table;
}

// Gives the real table to the caller and leaves a view of it at the same position, so the number
// and order of the tables do not change.
std::unique_ptr<CBaseData> CDatabaseMsg::LendTable(int index) {
  if (index < 0 || index >= static_cast<int>(m_tables.size())) return nullptr;
  std::unique_ptr<CBaseData> view = m_tables[size_t(index)]->NewView();
  std::swap(view, m_tables[size_t(index)]);
  // The index still points at the table that was just handed out and must be led to the view.
  IndexTables();
  return view;
}

// Removes the first table with this id and no other; the return is needed because erase makes the
// iterator invalid.
void CDatabaseMsg::RemoveTableById(int16_t tableId) {
  for (auto it = m_tables.begin(); it != m_tables.end(); ++it) {
    if ((*it)->GetTableId() == tableId) {
      m_tables.erase(it);
      IndexTables();
      return;
    }
  }
}

void CDatabaseMsg::ClearAllRecords() {
  for (auto& table : m_tables) table->ClearRecords();
}

// This and the overloads below pass the search on to the first table with the id. When there is
// none, nothing is called and output stays as it was.
void CDatabaseMsg::SelectFromTable(CBaseData* output, int16_t tableId, const char* field,
                                   const void* value, bool firstOnly) {
  if (CBaseData* table = FindTableById(tableId)) table->Select(output, field, value, firstOnly);
}
void CDatabaseMsg::SelectFromTable(CBaseData* output, int16_t tableId, const char* field,
                                   int8_t value, bool firstOnly) {
  if (CBaseData* table = FindTableById(tableId)) table->Select(output, field, value, firstOnly);
}
void CDatabaseMsg::SelectFromTable(CBaseData* output, int16_t tableId, const char* field,
                                   int16_t value, bool firstOnly) {
  if (CBaseData* table = FindTableById(tableId)) table->Select(output, field, value, firstOnly);
}
void CDatabaseMsg::SelectFromTable(CBaseData* output, int16_t tableId, const char* field,
                                   int32_t value, bool firstOnly) {
  if (CBaseData* table = FindTableById(tableId)) table->Select(output, field, value, firstOnly);
}
void CDatabaseMsg::SelectFromTable(CBaseData* output, int16_t tableId, const char* field,
                                   int64_t value, bool firstOnly) {
  if (CBaseData* table = FindTableById(tableId)) table->Select(output, field, value, firstOnly);
}

// ---------------------------------------------------------------------------------------
// Table cursor

bool CDatabaseMsg::MoveFirstTable() {
  m_tableCursor = 0;
  return !m_tables.empty();
}

// Advances even at the end and does not stop at the last table; GetCurrentTable then gives null
// until MoveFirstTable is called.
bool CDatabaseMsg::MoveNextTable() {
  ++m_tableCursor;
  return m_tableCursor >= 0 && size_t(m_tableCursor) < m_tables.size();
}

bool CDatabaseMsg::IsEndOfTables() const {
  return m_tables.empty() || m_tableCursor < 0 || size_t(m_tableCursor) >= m_tables.size();
}

CBaseData* CDatabaseMsg::GetCurrentTable() const { return GetTable(m_tableCursor); }

// On success the cursor keeps its number and so stands on the table that followed: with A, B, C
// and cursor 1, removing B leaves it on C, and a further MoveNextTable would skip C. With no
// current table it still advances and returns false.
bool CDatabaseMsg::RemoveCurrentTable() {
  CBaseData* current = GetCurrentTable();
  if (current == nullptr) {
    ++m_tableCursor;
    return false;
  }
  std::string name = current->GetTableName();
  for (auto it = m_tables.begin(); it != m_tables.end(); ++it) {
    if (name == (*it)->GetTableName()) {
      m_tables.erase(it);
      IndexTables();
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Wire form

size_t CDatabaseMsg::GetWireSize(bool withDescriptors) const {
  size_t total = kDatabaseHeaderSize;
  for (const auto& table : m_tables) total += table->GetDataBlockSize(withDescriptors);
  return total;
}

// Lays out the header and then one block per table in list order, uncompressed. An empty vector
// means failure, and m_action and m_lastTotal change only on success. tailRoom reserves capacity
// beyond the message without adding to its length.
std::vector<uint8_t> CDatabaseMsg::BuildPlainMessage(int16_t action, bool withDescriptors,
                                                     size_t tailRoom) {
  // Blocks are built first and measured as built, so a size never comes from a stale block.
  size_t total = 0;
  for (auto& table : m_tables) {
    table->FreeWireBlock();
    total += table->GetDataBlockSize(withDescriptors);
  }
  // The lengths travel as signed 32-bit and the table count as signed 16-bit numbers, so anything
  // larger is turned down before a block is copied.
  if (kDatabaseHeaderSize + total > size_t(INT32_MAX) || m_tables.size() > 0x7FFF) return {};
  std::vector<uint8_t> wire;
  wire.reserve(kDatabaseHeaderSize + total + tailRoom);
  wire.resize(kDatabaseHeaderSize, 0);
  for (auto& table : m_tables) {
    const uint8_t* block = table->BuildDataBlock(kBlockMoreInfo, false, withDescriptors, false);
    if (block == nullptr) {
      dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "Cannot build the block of table %s\n",
                      table->GetTableName());
      return {};
    }
    wire.insert(wire.end(), block, block + table->GetWireBlockLength());
    // Freed right after copying, so at most one table's block exists beside the growing message.
    table->FreeWireBlock();
  }
  m_lastTotal = wire.size() - kDatabaseHeaderSize;
  const int32_t length = static_cast<int32_t>(wire.size());
  uint8_t* h = wire.data();
  h[0] = kDatabaseMsgId;
  // Offset 5 holds the length as sent and offset 9 the length when uncompressed. They are equal
  // here, which ParseWireMessage takes as not compressed; compression later rewrites only the
  // first. These offsets must stay the same in both methods.
  WriteWire<int32_t>(h + 5, length);
  WriteWire<int32_t>(h + 9, length);
  WriteWire<int32_t>(h + 13, kDatabaseMoreInfo);
  h[29] = 0;
  WriteWire<uint32_t>(h + 30, kDatabaseTag);
  // The number of relations is written as 0: m_relations is not sent, though ParseWireMessage
  // accepts entries after the blocks.
  WriteWire<int32_t>(h + 34, 0);
  WriteWire<int16_t>(h + 38, static_cast<int16_t>(m_tables.size()));
  WriteWire<int16_t>(h + 40, action);
  m_action = action;
  return wire;
}

// The returned bytes belong to m_wire and last until the next build or RemoveAll. Only the value 1
// asks for compression. On failure the result is null and the previous message is gone as well.
const uint8_t* CDatabaseMsg::BuildWireMessage(int16_t action, uint8_t compress,
                                              bool withDescriptors) {
  m_wire.clear();
  std::vector<uint8_t> wire = BuildPlainMessage(action, withDescriptors, 0);
  if (wire.empty()) return nullptr;

  if (compress == 1) {
    const size_t body = wire.size() - kDatabaseHeaderSize;
    LzoCompressor& lzo = LzoCompressor::MessageCompressor();
    // The compressor is shared and packed points at output it keeps, so the lock is held until
    // those bytes are copied into small.
    std::lock_guard<std::mutex> lock(lzo.Lock());
    size_t packedLength = 0;
    const uint8_t* packed = lzo.Compress(wire.data() + kDatabaseHeaderSize, body, packedLength);
    // A body that would not shrink goes uncompressed: equal sizes read as uncompressed.
    // The empty body keeps its 3-byte compressed form, which cannot be misread.
    if (packed != nullptr && (packedLength < body || body == 0)) {
      std::vector<uint8_t> small;
      small.reserve(kDatabaseHeaderSize + packedLength);
      small.assign(wire.begin(), wire.begin() + kDatabaseHeaderSize);
      small.insert(small.end(), packed, packed + packedLength);
      // Only the sent length changes, and offset 9 keeps the full one. With a header of H bytes
      // and a body of 1000 packed into 300, the header says H + 300 at offset 5 and H + 1000 at
      // offset 9.
      WriteWire<int32_t>(small.data() + 5, static_cast<int32_t>(small.size()));
      wire = std::move(small);
    }
    if (body >= kKeepCompressorOutput) lzo.ReleaseOutput();
  }
  m_wire = std::move(wire);
  return m_wire.data();
}

// Uses the same m_wire as BuildWireMessage, so a call to either one ends the life of the pointer
// the other gave.
const uint8_t* CDatabaseMsg::BuildWireMessageAlt(int16_t action, uint8_t compress,
                                                 bool withDescriptors) {
  return BuildWireMessage(action, compress, withDescriptors);
}

// Works in stages: check the header, inflate the body if needed, read the blocks into a staging
// list, rehearse the merges, and only then add the tables. A false result leaves tables, relations
// and action as they were. oddBlocks chooses whether a block that cannot merge refuses the message
// or is left out alone.
bool CDatabaseMsg::ParseWireMessage(const uint8_t* message, size_t available, OddBlocks oddBlocks) {
  if (message == nullptr || available < kDatabaseHeaderSize) return false;
  const int32_t length = ReadWire<int32_t>(message + 5);
  const int32_t origin = ReadWire<int32_t>(message + 9);
  // Comparing as signed first also catches a negative length, which would turn huge as size_t.
  // Bytes after length are not looked at.
  if (length < int32_t(kDatabaseHeaderSize) || size_t(length) > available) {
    dbg_PrintModule(TRC_DBIN, DBG_ERROR, "Database message refused: Length %d of %zu bytes\n",
                    length, available);
    return false;
  }
  CBaseData::Buffer inflated;
  const uint8_t* msg = message;
  size_t end = size_t(length);
  // An original length of 0 or equal to the sent length marks an uncompressed body, which is then
  // read directly from the caller's memory.
  if (origin != 0 && origin != length) {
    // Cannot go below zero, as length was checked against the header size. It is 64 bits wide so
    // that the product with kMaxInflation does not overflow.
    const uint64_t packed = uint64_t(length) - kDatabaseHeaderSize;
    if (origin < int32_t(kDatabaseHeaderSize) || size_t(origin) > kMaxDatabaseMessageSize ||
        uint64_t(origin) - kDatabaseHeaderSize > packed * kMaxInflation + kInflationSlack) {
      dbg_PrintModule(TRC_DBIN, DBG_ERROR, "Database message refused: size %d\n", origin);
      return false;
    }
    // No fill: the decompressor must produce exactly the rest or the message is refused.
    try {
      inflated = NewInflationBuffer(size_t(origin));
    } catch (const std::bad_alloc&) {
      dbg_PrintModule(TRC_DBIN, DBG_ERROR, "Database message refused: no memory for size %d\n",
                      origin);
      return false;
    }
    // The header is never compressed, so it is copied as it stands and only the rest goes through
    // the decompressor.
    std::memcpy(inflated.get(), message, kDatabaseHeaderSize);
    LzoCompressor& lzo = LzoCompressor::MessageCompressor();
    std::lock_guard<std::mutex> lock(lzo.Lock());
    phase::Mark("inflate-begin", origin);
    bool inflates = false;
    {
      // The inner braces end the prefault as soon as the decompressor returns, before the buffer
      // is freed on failure or passed on.
      CFreshMemoryPrefault prefault(inflated.get(), size_t(origin));
      inflates = lzo.Decompress(message + kDatabaseHeaderSize, packed,
                                inflated.get() + kDatabaseHeaderSize,
                                size_t(origin) - kDatabaseHeaderSize) != nullptr;
    }
    if (!inflates) {
      dbg_PrintModule(TRC_DBIN, DBG_ERROR, "Database message refused: body does not inflate\n");
      return false;
    }
    phase::Mark("inflate-end", origin);
    // The copied header still has the compressed length; with the full one it describes the
    // inflated message.
    WriteWire<int32_t>(inflated.get() + 5, origin);
    msg = inflated.get();
    end = size_t(origin);
  }

  // The inflated body is shared by the tables whose rows stay in it.
  std::shared_ptr<uint8_t> arena;
  if (inflated)
    arena = std::shared_ptr<uint8_t>(inflated.release(), [](uint8_t* p) { std::free(p); });

  const int16_t action = ReadWire<int16_t>(msg + 40);
  const int16_t blockCount = ReadWire<int16_t>(msg + 38);
  const int32_t relationCount = ReadWire<int32_t>(msg + 34);
  // Both counts are signed on the wire, and a negative one would otherwise become a huge size_t
  // further down.
  if (blockCount < 0 || relationCount < 0) return false;

  // Everything is read into a staging list first; the message changes only when all fits.
  std::vector<std::unique_ptr<CBaseData>> staged;
  // From here on at never passes end: both lengths were checked to cover the header, and each
  // block is checked against what remains. That is why end - at cannot wrap.
  size_t at = kDatabaseHeaderSize;
  for (int i = 0; i < blockCount; ++i) {
    if (end - at < kBlockHeaderSize) return false;
    const int32_t blockLength = ReadWire<int32_t>(msg + at + 5);
    if (blockLength < int32_t(kBlockHeaderSize) || size_t(blockLength) > end - at) {
      dbg_PrintModule(TRC_DBIN, DBG_ERROR, "Database message refused: block %d Length %d\n", i,
                      blockLength);
      return false;
    }
    // The table gets the arena so that rows may stay in the inflated buffer; for an uncompressed
    // message the arena is empty.
    auto table = std::make_unique<CBaseData>();
    if (!table->ParseDataBlock(msg + at, size_t(blockLength), arena)) {
      dbg_PrintModule(TRC_DBIN, DBG_ERROR, "Database message refused: block %d is malformed\n", i);
      return false;
    }
    staged.push_back(std::move(table));
    at += size_t(blockLength);
  }
  // The relation entries follow the last block. The product is taken in 64 bits, so a large count
  // cannot wrap and pass.
  if (uint64_t(relationCount) * kRelationEntrySize > end - at) {
    dbg_PrintModule(TRC_DBIN, DBG_ERROR, "Database message refused: %d relations past the end\n",
                    relationCount);
    return false;
  }

  // The merges must all be possible: same layout per name, counts within 16 bits.
  struct Shape {
    uint32_t recordLength, keyLength;
    size_t count;
    bool blank;
  };
  std::map<std::string, Shape> shapes;
  std::map<std::string, const CBaseData*> layouts;  // the table whose fields a name stands for
  // Starts from the tables already held. emplace keeps the first of a name, the one that AddTable
  // would also find first.
  for (const auto& table : m_tables) {
    shapes.emplace(table->GetTableName(), Shape{table->GetRecordLength(), table->GetKeyLength(),
                                                table->GetRecordCount(), IsBlank(*table)});
    layouts.emplace(table->GetTableName(), table.get());
  }
  // Repeats the choices of AddTable in the same order without changing a table, so a merge that
  // cannot work shows up before anything is committed. A change to the merge rules in AddTable
  // needs the same change here.
  for (auto it = staged.begin(); it != staged.end();) {
    const CBaseData& table = **it;
    Shape next{table.GetRecordLength(), table.GetKeyLength(), table.GetRecordCount(),
               IsBlank(table)};
    // This at is the map entry and hides the byte position of the same name, which keeps marking
    // the start of the relations.
    auto [at, fresh] = shapes.emplace(table.GetTableName(), next);
    if (fresh) {
      layouts[table.GetTableName()] = &table;
      ++it;
      continue;
    }
    Shape& known = at->second;
    // As in AddTable, a blank table takes over the layout of the newcomer, so later blocks of this
    // name are measured against the new one.
    if (known.blank &&
        (known.recordLength != next.recordLength || known.keyLength != next.keyLength)) {
      known = next;
      layouts[table.GetTableName()] = &table;
      ++it;
      continue;
    }
    // The counts add up over all blocks of a name: 40000 and 25535 rows make 65535 and merge, one
    // more row would not.
    bool merges = known.recordLength == next.recordLength && known.keyLength == next.keyLength &&
                  known.count + next.count <= kMaxRecords;
    // Left out block by block, a block must also name the same fields as the table it joins:
    // equal lengths alone would let its values land in other fields.
    const CBaseData* layout = layouts[table.GetTableName()];
    if (merges && oddBlocks == OddBlocks::LeaveOut && table.DescriptorsIncluded() &&
        layout != nullptr && layout->GetFieldCount() > 0)
      merges = SameFields(*layout, table);
    if (!merges) {
      if (oddBlocks == OddBlocks::RefuseMessage) {
        dbg_PrintModule(TRC_DBIN, DBG_ERROR,
                        "Database message refused: blocks of table %s do not merge\n",
                        table.GetTableName());
        return false;
      }
      dbg_PrintModule(TRC_DBIN, DBG_WARN,
                      "Block %s of another layout (%u/%u bytes, %d fields) left out\n",
                      table.GetTableName(), table.GetRecordLength(), table.GetKeyLength(),
                      table.GetFieldCount());
      // erase gives the next block to look at. known is not touched, so a later block of the same
      // name is judged as if this one had not come. The layouts map cannot point at the erased
      // table, since only kept tables are entered there.
      it = staged.erase(it);
      continue;
    }
    known.count += next.count;
    known.blank = known.blank && next.blank;
    ++it;
  }

  // Checks are over and the message starts to change here.
  m_action = action;
  for (auto& table : staged) AddTable(table.release());
  // A message without relations leaves those already held in place; one that has some replaces
  // them all.
  if (relationCount > 0) {
    m_relations.resize(size_t(relationCount));
    // Copies the raw entries, so DB_RELATION_ENTRY must have exactly the size kRelationEntrySize
    // and the layout used on the wire. msg may point into the inflated buffer, which arena keeps
    // alive to the end of the method.
    std::memcpy(m_relations.data(), msg + at, size_t(relationCount) * kRelationEntrySize);
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Trace

std::string CDatabaseMsg::FormatContent() {
  std::string out;
  if (const char* name = ActionName(m_action)) out += std::string("Action: ") + name + "\n";
  for (auto& table : m_tables) {
    out += "---------------------------------------------\n";
    out += std::string("Content for table ") + table->GetTableName() + ":\n";
    int index = 0;
    for (bool more = table->MoveFirst(); more; more = table->MoveNext(), ++index) {
      out += "   record " + std::to_string(index) + ":\n";
      const uint8_t* record = table->GetCurrentRecord();
      for (int j = 0; j < table->GetFieldCount(); ++j) {
        const FIELD_DESCRIPTION& field = table->GetFields()[j];
        uint32_t offset = table->GetFieldOffset(j);
        // Ends the record at the first field that would reach past its bytes, rather than read
        // beyond them.
        if (uint64_t(offset) + field.size > table->GetRecordLength()) break;
        std::string value = table->FormatFieldValue(j, record + offset);
        // The value passes through dbg_MaskSecret together with the field name before it enters
        // the text.
        out += "      " + field.name + " = " + dbg_MaskSecret(field.name.c_str(), value) + "\n";
      }
    }
  }
  return out;
}

void CDatabaseMsg::TraceContent(int module, unsigned level) {
  // Tested first so that the text is not built, nor the record cursors moved, when the trace is
  // off.
  if (!dbg_IsEnabled(module, level)) return;
  std::string text = FormatContent();
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t stop = nl == std::string::npos ? text.size() : nl + 1;
    // Prints one line per call. The text goes in as an argument and not as the format, so a
    // percent sign in a value does no harm.
    dbg_PrintModule(module, level, "%s", text.substr(start, stop - start).c_str());
    start = stop;
  }
}

// ---------------------------------------------------------------------------------------
// Relations

void CDatabaseMsg::CascadeKeyChange(int16_t tableId, const void* newRecord, const void* oldKey) {
  CBaseData* table = FindTableById(tableId);
  if (table == nullptr || newRecord == nullptr || oldKey == nullptr) return;
  const uint8_t* record = static_cast<const uint8_t*>(newRecord);
  const uint8_t* key = static_cast<const uint8_t*>(oldKey);
  for (int k = table->GetKeyFieldCount() - 1; k >= 0; --k) {
    std::string name = table->GetKeyFieldName(k);
    int index = table->GetFieldIndex(name.c_str());
    int keyOffset = table->GetKeyComponentOffset(name.c_str());
    if (index < 0 || keyOffset < 0) continue;
    uint16_t size = table->GetFieldSizeByIndex(index);
    const uint8_t* newValue = record + table->GetFieldOffset(index);
    const uint8_t* oldValue = key + keyOffset;
    if (table->CompareFieldValue(newValue, oldValue, index) == 0) continue;
    // Each key field starts with an empty list, so a field reached through one key field can be
    // reached again through the next.
    std::vector<Visit> visited;
    CarryChange(tableId, name, std::vector<uint8_t>(oldValue, oldValue + size),
                std::vector<uint8_t>(newValue, newValue + size), visited);
  }
}

// Puts newValue in place of oldValue in each field related to this one, then goes on from those
// fields in turn, depth first.
void CDatabaseMsg::CarryChange(int16_t tableId, const std::string& field,
                               const std::vector<uint8_t>& oldValue,
                               const std::vector<uint8_t>& newValue, std::vector<Visit>& visited) {
  if (!FirstVisit(visited, tableId, field)) return;
  for (const RelatedField& target : RelationsFrom(tableId, field)) {
    const DB_RELATION_ENTRY& relation = *target.relation;
    const int16_t relatedId = target.tableId;
    CBaseData* related = target.table;
    const std::string& relatedField = target.field;
    const int index = target.index;
    const uint16_t size = target.size;
    const uint32_t offset = target.offset;
    // From here the values have the width of the related field and travel on that way: ten bytes
    // that pass through a field of four continue as the first four.
    std::vector<uint8_t> oldFit = Fit(oldValue, size);
    std::vector<uint8_t> newFit = Fit(newValue, size);
    std::vector<int> rows;
    if (relation.relatedIsKey == 1) {
      related->FindRowsWithValue(relatedField.c_str(), oldFit.data(), true, rows);
      if (!rows.empty()) {
        // By key only the last row holding the value changes, while the branch below changes every
        // row that holds it.
        const int i = rows.back();
        related->SetCursor(i);
        related->SetFieldByIndex(index, newFit.data());
        related->BuildKeysOf({i});
      }
    } else if (related->HasRecordBuffer()) {
      // Only the rows changed here can have a new key.
      std::vector<int> changed;
      related->FindRowsWithValue(relatedField.c_str(), oldFit.data(), false, rows);
      // The rows were all found before the first is changed. Those that already compare equal to
      // the new value are passed over, and their keys are not rebuilt.
      for (int i : rows) {
        if (related->CompareFieldValue(related->GetRecord(i) + offset, newFit.data(), index) != 0) {
          related->SetCursor(i);
          related->SetFieldByIndex(index, newFit.data());
          changed.push_back(i);
        }
      }
      related->BuildKeysOf(changed);
      related->MoveFirst();
    }
    // Goes on even when no row here held the value, as tables further along may still hold it.
    CarryChange(relatedId, relatedField, oldFit, newFit, visited);
  }
}

// Takes each key field out of the old key and deletes the related rows that hold its value; the
// row of this table itself is not deleted here.
void CDatabaseMsg::CascadeDelete(int16_t tableId, const void* oldKey) {
  CBaseData* table = FindTableById(tableId);
  if (table == nullptr || oldKey == nullptr) return;
  const uint8_t* key = static_cast<const uint8_t*>(oldKey);
  for (int k = table->GetKeyFieldCount() - 1; k >= 0; --k) {
    std::string name = table->GetKeyFieldName(k);
    int index = table->GetFieldIndex(name.c_str());
    int keyOffset = table->GetKeyComponentOffset(name.c_str());
    if (index < 0 || keyOffset < 0) continue;
    uint16_t size = table->GetFieldSizeByIndex(index);
    std::vector<Visit> visited;
    CarryDelete(tableId, name, std::vector<uint8_t>(key + keyOffset, key + keyOffset + size),
                visited);
  }
}

// Follows the relations as CarryChange does. With relatedIsKey 1 the deletion goes by key field,
// otherwise every row holding the value goes.
void CDatabaseMsg::CarryDelete(int16_t tableId, const std::string& field,
                               const std::vector<uint8_t>& value, std::vector<Visit>& visited) {
  if (!FirstVisit(visited, tableId, field)) return;
  for (const RelatedField& target : RelationsFrom(tableId, field)) {
    const DB_RELATION_ENTRY& relation = *target.relation;
    const int16_t relatedId = target.tableId;
    CBaseData* related = target.table;
    const std::string& relatedField = target.field;
    std::vector<uint8_t> fit = Fit(value, target.size);
    if (relation.relatedIsKey == 1) {
      related->DeleteByKeyField(relatedField.c_str(), fit.data());
    } else {
      // From the last row, as a scan would delete them.
      std::vector<int> rows;
      related->FindRowsWithValue(relatedField.c_str(), fit.data(), false, rows);
      std::reverse(rows.begin(), rows.end());
      related->DeleteRecords(rows);
      related->MoveFirst();
    }
    CarryDelete(relatedId, relatedField, fit, visited);
  }
}

// ---------------------------------------------------------------------------------------
// Batched key changes

bool CDatabaseMsg::WalkChanges(int16_t tableId, const std::string& field, int32_t type,
                               int16_t avoid, std::vector<Visit>& visited, size_t& smallest) const {
  if (!FirstVisit(visited, tableId, field)) return true;
  for (const RelatedField& target : RelationsFrom(tableId, field)) {
    if (target.tableId == avoid || target.table->GetFieldType(target.index) != type) return false;
    smallest = std::min<size_t>(smallest, target.size);
    if (!WalkChanges(target.tableId, target.field, type, avoid, visited, smallest)) return false;
  }
  return true;
}

// Answers from the relations and fields alone, without looking at values; OrderFreeChanges adds
// the test of the values themselves. A cascade that leads back to this table does not qualify,
// since it could alter rows of the table whose changes are being carried.
bool CDatabaseMsg::CanBatchKeyChanges(int16_t tableId) const {
  CBaseData* table = FindTableById(tableId);
  if (table == nullptr) return false;
  for (int k = table->GetKeyFieldCount() - 1; k >= 0; --k) {
    const char* name = table->GetKeyFieldName(k);
    const int index = table->GetFieldIndex(name);
    if (index < 0) continue;
    std::vector<Visit> visited;
    size_t smallest = table->GetFieldSizeByIndex(index);
    if (!WalkChanges(tableId, name, table->GetFieldType(index), tableId, visited, smallest))
      return false;
  }
  return true;
}

// Tells whether doing all changes at once ends like doing them one after the other. Changes 1 to 2
// and 2 to 3 do not qualify: one by one, a related row with 1 ends at 3, but in a batch it would
// be found as 1 and end at 2.
bool CDatabaseMsg::OrderFreeChanges(const CBaseData& table,
                                    const std::vector<KeyChange>& changes) const {
  // Shared by all key fields and used as a set. A value that is old in two key fields therefore
  // also forces the slow way, since both may lead to the same related field.
  std::unordered_map<std::string, int> olds;
  std::vector<std::string> news;
  for (int k = table.GetKeyFieldCount() - 1; k >= 0; --k) {
    const char* name = table.GetKeyFieldName(k);
    const int index = table.GetFieldIndex(name);
    const int keyOffset = table.GetKeyComponentOffset(name);
    if (index < 0 || keyOffset < 0) continue;
    const int32_t type = table.GetFieldType(index);
    const size_t size = table.GetFieldSizeByIndex(index);
    std::vector<Visit> visited;
    size_t smallest = size;
    if (!WalkChanges(table.GetTableId(), name, type, table.GetTableId(), visited, smallest))
      return false;
    // Values as the narrowest field reached holds and compares them.
    auto canonical = [&](const uint8_t* v) {
      // Values other than text are cut to the narrowest width: with 2 bytes, 01 02 03 04 and 01 02
      // 05 06 count as the same value. Text is also folded to lower case for the letters A to Z,
      // so ABC and abc are one value.
      if (type != FT_TEXT) return std::string(reinterpret_cast<const char*>(v), smallest);
      std::string out(reinterpret_cast<const char*>(v), FieldTextLength(v, size, smallest));
      for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
      return out;
    };
    for (const KeyChange& change : changes) {
      const uint8_t* newValue = change.newRecord + table.GetFieldOffset(index);
      const uint8_t* oldValue = change.oldKey + keyOffset;
      if (table.CompareFieldValue(newValue, oldValue, index) == 0) continue;
      // A repeated old value would make two changes compete for the same rows, and then their
      // order decides.
      if (!olds.emplace(canonical(oldValue), 0).second) return false;
      news.push_back(canonical(newValue));
    }
  }
  // Can only run after the loop, because a new value may equal the old one of a later change or of
  // another key field.
  for (const std::string& value : news)
    if (olds.count(value)) return false;
  return true;
}

// Carries many changes of one table in a single walk per key field. A single change, or changes
// whose order matters, go through CascadeKeyChange in the order given.
void CDatabaseMsg::CascadeKeyChanges(int16_t tableId, const std::vector<KeyChange>& changes) {
  CBaseData* table = FindTableById(tableId);
  if (table == nullptr || changes.empty()) return;
  if (changes.size() == 1 || !OrderFreeChanges(*table, changes)) {
    for (const KeyChange& change : changes)
      CascadeKeyChange(tableId, change.newRecord, change.oldKey);
    return;
  }
  for (int k = table->GetKeyFieldCount() - 1; k >= 0; --k) {
    std::string name = table->GetKeyFieldName(k);
    int index = table->GetFieldIndex(name.c_str());
    int keyOffset = table->GetKeyComponentOffset(name.c_str());
    if (index < 0 || keyOffset < 0) continue;
    const uint16_t size = table->GetFieldSizeByIndex(index);
    // The values lie end to end, each size bytes long, and entry v of olds belongs to entry v of
    // news; both must be extended together.
    Values olds{{}, size}, news{{}, size};
    for (const KeyChange& change : changes) {
      if (change.newRecord == nullptr || change.oldKey == nullptr) continue;
      const uint8_t* newValue = change.newRecord + table->GetFieldOffset(index);
      const uint8_t* oldValue = change.oldKey + keyOffset;
      if (table->CompareFieldValue(newValue, oldValue, index) == 0) continue;
      olds.bytes.insert(olds.bytes.end(), oldValue, oldValue + size);
      news.bytes.insert(news.bytes.end(), newValue, newValue + size);
    }
    if (olds.bytes.empty()) continue;
    std::vector<Visit> visited;
    CarryChanges(tableId, name, olds, news, visited);
  }
}

// Does for a list of values what CarryChange does for one, and relies on OrderFreeChanges having
// accepted them.
void CDatabaseMsg::CarryChanges(int16_t tableId, const std::string& field, const Values& oldValues,
                                const Values& newValues, std::vector<Visit>& visited) {
  if (!FirstVisit(visited, tableId, field)) return;
  const size_t count = oldValues.size ? oldValues.bytes.size() / oldValues.size : 0;
  // Lays each value out over the new width as Fit does, cut or filled with zeros. The count is the
  // same for old and new values, so the pairs stay matched.
  auto fit = [count](const Values& values, size_t size) {
    Values out{std::vector<uint8_t>(count * size, 0), size};
    const size_t common = std::min<size_t>(values.size, size);
    for (size_t v = 0; v < count; ++v)
      std::memcpy(out.bytes.data() + v * size, values.bytes.data() + v * values.size, common);
    return out;
  };
  for (const RelatedField& target : RelationsFrom(tableId, field)) {
    CBaseData* related = target.table;
    const int index = target.index;
    const uint16_t size = target.size;
    const Values oldFit = fit(oldValues, size);
    const Values newFit = fit(newValues, size);
    // The old values are distinct here too, and no new value equals one of them: the rows
    // of every value are found before any changes. (row, value) pairs, in row order.
    const bool byKey = target.relation->relatedIsKey == 1;
    std::vector<std::pair<int, size_t>> targets;
    std::vector<int> rows;
    if (byKey || related->HasRecordBuffer()) {
      for (size_t v = 0; v < count; ++v) {
        rows.clear();
        related->FindRowsWithValue(index, oldFit.bytes.data() + v * size, byKey, rows);
        if (byKey && !rows.empty()) rows.erase(rows.begin(), rows.end() - 1);  // the last one
        for (int i : rows) targets.emplace_back(i, v);
      }
    }
    // Sorting by row makes the changes, and the list given to BuildKeysOf, run in ascending row
    // order whichever value found them.
    std::sort(targets.begin(), targets.end());
    std::vector<int> changed;
    for (const auto& [i, v] : targets) {
      const uint8_t* newValue = newFit.bytes.data() + v * size;
      if (!byKey &&
          related->CompareFieldValue(related->GetRecord(i) + target.offset, newValue, index) == 0)
        continue;
      related->SetCursor(i);
      related->SetFieldByIndex(index, newValue);
      changed.push_back(i);
    }
    if (byKey) {
      if (!changed.empty()) related->BuildKeysOf(changed);
    } else if (related->HasRecordBuffer()) {
      related->BuildKeysOf(changed);
      related->MoveFirst();
    }
    CarryChanges(target.tableId, target.field, oldFit, newFit, visited);
  }
}

// ---------------------------------------------------------------------------------------
// Batched deletions

void CDatabaseMsg::WalkDeletes(int16_t tableId, const std::string& field,
                               std::vector<Visit>& visited, DeleteShape& shape) const {
  if (!FirstVisit(visited, tableId, field)) return;
  for (const RelatedField& target : RelationsFrom(tableId, field)) {
    const DB_RELATION_ENTRY& relation = *target.relation;
    const int16_t relatedId = target.tableId;
    CBaseData* related = target.table;
    const std::string& relatedField = target.field;
    DeleteShape::Uses& uses = shape.tables[relatedId];
    if (relation.relatedIsKey != 1)
      uses.byValue = true;
    else if (related->GetKeyComponentOffset(relatedField.c_str()) >= 0)
      uses.byKey.insert(relatedField);  // a field that is no key field deletes nothing
    WalkDeletes(relatedId, relatedField, visited, shape);
  }
}

// Tells whether the order of deletions can change which rows go. Like CanBatchKeyChanges it looks
// at the relations only, and a cascade that leads back to the table itself does not qualify.
bool CDatabaseMsg::CanBatchDeletes(int16_t tableId) const {
  CBaseData* table = FindTableById(tableId);
  if (table == nullptr) return false;
  DeleteShape shape;
  for (int k = table->GetKeyFieldCount() - 1; k >= 0; --k) {
    std::vector<Visit> visited;
    WalkDeletes(tableId, table->GetKeyFieldName(k), visited, shape);
  }
  for (const auto& [id, uses] : shape.tables) {
    if (id == tableId) return false;
    // By key a value takes just the last row still holding it, so the choice depends on what other
    // deletions took before. One key field alone, or deletions by value alone, can be worked out
    // in advance; a mix or two key fields cannot.
    if (uses.byKey.size() > 1 || (uses.byValue && !uses.byKey.empty())) return false;
  }
  return true;
}

// Deletes the related rows for many old keys in one walk per key field, or key by key where
// CanBatchDeletes says the order matters.
void CDatabaseMsg::CascadeDeletes(int16_t tableId, const std::vector<const uint8_t*>& oldKeys) {
  CBaseData* table = FindTableById(tableId);
  if (table == nullptr || oldKeys.empty()) return;
  if (!CanBatchDeletes(tableId)) {
    for (const uint8_t* key : oldKeys) CascadeDelete(tableId, key);
    return;
  }
  for (int k = table->GetKeyFieldCount() - 1; k >= 0; --k) {
    std::string name = table->GetKeyFieldName(k);
    int index = table->GetFieldIndex(name.c_str());
    int keyOffset = table->GetKeyComponentOffset(name.c_str());
    if (index < 0 || keyOffset < 0) continue;
    const uint16_t size = table->GetFieldSizeByIndex(index);
    Values values{std::vector<uint8_t>(), size};
    // Repeated values are kept on purpose: by key, each occurrence deletes one more row. Null keys
    // are passed over.
    values.bytes.reserve(oldKeys.size() * size);
    for (const uint8_t* key : oldKeys)
      if (key != nullptr)
        values.bytes.insert(values.bytes.end(), key + keyOffset, key + keyOffset + size);
    std::vector<Visit> visited;
    CarryDeletes(tableId, name, values, visited);
  }
}

void CDatabaseMsg::CarryDeletes(int16_t tableId, const std::string& field, const Values& values,
                                std::vector<Visit>& visited) {
  if (!FirstVisit(visited, tableId, field)) return;
  const size_t count = values.size ? values.bytes.size() / values.size : 0;
  // Each value laid out over a related field's size, as one value at a time would be; shared
  // by the relations whose fields have the same size.
  std::map<uint16_t, Values> fittings;
  std::vector<int> rows, doomed;
  // By key: how many rows each value has taken so far, known by the last row holding it.
  std::unordered_map<int, size_t> taken;
  for (const RelatedField& target : RelationsFrom(tableId, field)) {
    CBaseData* related = target.table;
    const uint16_t size = target.size;
    Values& fits = fittings[size];
    // A size of 0 marks a width that was not asked for before, as the map creates its entries with
    // zeros.
    if (fits.size == 0) {
      fits = Values{std::vector<uint8_t>(count * size, 0), size};
      const size_t common = std::min<size_t>(values.size, size);
      for (size_t v = 0; v < count; ++v)
        std::memcpy(fits.bytes.data() + v * size, values.bytes.data() + v * values.size, common);
    }
    const bool byKey = target.relation->relatedIsKey == 1;
    doomed.clear();
    taken.clear();
    // With no rows, or without the buffer this kind of search reads, there is nothing to find
    // here, but the walk still goes on to the fields beyond.
    if (related->GetRecordCount() > 0 &&
        (byKey ? related->HasKeyBuffer() : related->HasRecordBuffer())) {
      // Row numbers are gathered for all values before any row is deleted, so they stay right
      // until DeleteRecords gets them together.
      for (size_t v = 0; v < count; ++v) {
        rows.clear();
        related->FindRowsWithValue(target.index, fits.bytes.data() + v * size, byKey, rows);
        if (rows.empty()) continue;
        if (!byKey) {
          doomed.insert(doomed.end(), rows.begin(), rows.end());
          continue;
        }
        // Each value deletes the last row still holding it, in the order the values came.
        size_t& used = taken[rows.back()];
        if (used < rows.size()) doomed.push_back(rows[rows.size() - 1 - used++]);
      }
      if (!byKey) {
        // Every row holding any of the values, from the last.
        std::sort(doomed.begin(), doomed.end(), std::greater<int>());
        doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
      }
      related->DeleteRecords(doomed);
    }
    if (!byKey) related->MoveFirst();
    // The values go on in the width of this field, just as CarryDelete passes on its fitted value.
    CarryDeletes(target.tableId, target.field, fits, visited);
  }
}
