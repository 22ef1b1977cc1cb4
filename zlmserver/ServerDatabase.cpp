/*
 * Holds the server's tables as one message in memory and answers, changes, saves and restores
 * them. Generate or Load fills m_tables and m_relations and restarts the id counter. Apply runs a
 * received change set on a copy and swaps it in after the last check, while UpdateRow edits one
 * row in place and puts the old bytes back if the new key clashes; both fill a result message with
 * rows to announce. Checkpoint and Restore keep and bring back a single state of tables, relations
 * and counter, comparing content stamps to spare copies.
 */
#include "ServerDatabase.h"

#include "DemoDatabase.h"
#include "ServerMessages.h"
#include "ServerRelations.h"
#include "ServerTableFactory.h"
#include "TableLayout.h"

#include "link/MsgHeader.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace {

// Ids of tables that get treatment of their own below, in lookups and in Apply.
constexpr int16_t kNodeBase = 76;
constexpr int16_t kAdmin = 3;
constexpr int16_t kSecondaryAliases = 94;

bool SameLayout(const CBaseData& a, const CBaseData& b) {
  std::string why;
  return TableLayout::Same(a, b, why);
}

// Carries the key changes of a change set's rows to their related rows as if all at once:
// first every changed text key to a stand-in value of its own, then to its new value, so
// that Numbers moved along a chain (2000 -> 2001, 2001 -> 2002) each reach only their own
// related rows.
template <class Moved>
void CarryMovedKeys(CDatabaseMsg& work, const std::vector<Moved>& moved) {
  std::vector<std::vector<uint8_t>> between(moved.size());
  std::vector<std::vector<uint8_t>> betweenKeys(moved.size());
  for (size_t i = 0; i < moved.size(); ++i) {
    CBaseData* table = work.FindTableById(moved[i].tableId);
    // A skipped row leaves between[i] empty, which the second pass tests.
    if (table == nullptr) continue;
    between[i] = moved[i].record;
    betweenKeys[i] = moved[i].oldKey;
    const std::string stand = "\x01moving#" + std::to_string(i);
    for (int k = 0; k < table->GetKeyFieldCount(); ++k) {
      const char* name = table->GetKeyFieldName(k);
      const int f = table->GetFieldIndex(name);
      const int keyOffset = table->GetKeyComponentOffset(name);
      if (f < 0 || keyOffset < 0) continue;
      const uint32_t offset = table->GetFieldOffset(f);
      const uint16_t size = table->GetFieldSizeByIndex(f);
      uint8_t* value = between[i].data() + offset;
      uint8_t* keyValue = betweenKeys[i].data() + keyOffset;
      if (table->GetFieldType(f) == FT_TEXT && size > stand.size() &&
          table->CompareFieldValue(value, keyValue, f) != 0) {
        std::memset(value, 0, size);
        std::memcpy(value, stand.data(), stand.size());
      }
      // Copied for every key part, changed or not, so that betweenKeys[i] is exactly the key of
      // between[i] and serves as the old key of the second pass.
      std::memcpy(keyValue, value, size);
    }
    work.CascadeKeyChange(moved[i].tableId, between[i].data(), moved[i].oldKey.data());
  }
  // Starts only after all rows have left their old keys; merging the two loops would bring the
  // chain problem back.
  for (size_t i = 0; i < moved.size(); ++i)
    if (!between[i].empty())
      work.CascadeKeyChange(moved[i].tableId, moved[i].record.data(), betweenKeys[i].data());
}

std::string Describe(const char* what, const CBaseData& table) {
  return std::string(what) + " in table " + table.GetTableName();
}

// One checked field=value of the control channel's update.
struct FieldValue {
  std::string name;
  int32_t type = 0;
  // Filled for FT_TEXT; the other types use `number`.
  std::string text;
  int64_t number = 0;
};

// Reads the table's layout but changes no row, so UpdateRow can check all its values before it
// stores the first.
bool ParseFieldValue(const CBaseData& table, const std::string& name, const std::string& value,
                     FieldValue& out, std::string& error) {
  const int index = table.GetFieldIndex(name.c_str());
  if (index < 0) {
    error = "no field " + name;
    return false;
  }
  out.name = name;
  out.type = table.GetFieldType(index);
  if (out.type == FT_TEXT) {
    // One byte of the field is kept for the closing zero: a field of 20 bytes takes at most 19.
    if (value.size() >= table.GetFieldSizeByIndex(index)) {
      error = "value of " + name + " longer than " +
              std::to_string(int(table.GetFieldSizeByIndex(index)) - 1) + " bytes";
      return false;
    }
    out.text = value;
    return true;
  }
  // The ranges span the signed and the unsigned reading of a width, so -1 and 4294967295 are both
  // accepted for 32 bits and store the same bits. For 8 bits that gives -128 to 255.
  int64_t low = INT32_MIN, high = UINT32_MAX;
  switch (out.type) {
    case FT_BOOL:
    case FT_INT8:
      low = INT8_MIN, high = UINT8_MAX;
      break;
    case FT_INT16:
      low = INT16_MIN, high = UINT16_MAX;
      break;
    case FT_INT64:
      low = INT64_MIN, high = INT64_MAX;
      break;
    case FT_INT32:
    case FT_TIME:
      break;
    default:
      error = "field " + name + " cannot be set here";
      return false;
  }
  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(value.c_str(), &end, 0);
  // `*end` catches text after the number. ERANGE has to be asked for as well, since strtoll clamps
  // an overflow to the limit, which the FT_INT64 range would let through.
  if (value.empty() || *end != '\0' || errno == ERANGE || number < low || number > high) {
    error = "bad value for " + name + ": " + value;
    return false;
  }
  out.number = number;
  return true;
}

// Writes to the row under the table's cursor, which the caller must have set. The type comes from
// ParseFieldValue, so the default branch serves FT_INT32 and FT_TIME.
void StoreFieldValue(CBaseData& table, const FieldValue& value) {
  const char* name = value.name.c_str();
  switch (value.type) {
    case FT_TEXT:
      table.SetText(name, value.text);
      break;
    case FT_BOOL:
    case FT_INT8:
      table.SetByte(name, uint8_t(value.number));
      break;
    case FT_INT16:
      table.SetShort(name, int16_t(value.number));
      break;
    case FT_INT64:
      table.SetInt64(name, value.number);
      break;
    default:
      table.SetLong(name, int32_t(value.number));
      break;
  }
}

}  // namespace

CServerDatabase::CServerDatabase()
    : m_tables(std::make_unique<CDatabaseMsg>()), m_answer(NewReloadAnswer()) {}

std::vector<uint8_t> CServerDatabase::ReloadMessage() {
  return m_answer->Build(*m_tables, m_relations);
}

// The pairs follow the order of the tables, and Restore relies on that: it compares them by
// position and uses the position to reach the table.
std::vector<std::pair<int16_t, uint64_t>> CServerDatabase::Stamps() const {
  std::vector<std::pair<int16_t, uint64_t>> stamps;
  for (int t = 0; t < m_tables->GetTableCount(); ++t) {
    const CBaseData* table = m_tables->GetTable(t);
    stamps.emplace_back(table->GetTableId(), table->GetContentStamp());
  }
  return stamps;
}

// There is one kept state, and a further call overwrites it.
void CServerDatabase::Checkpoint() {
  if (!m_kept) m_kept = std::make_unique<CDatabaseMsg>();
  m_keptStamps = Stamps();
  m_kept->Assign(*m_tables);
  m_keptRelations = m_relations;
  m_keptNextUid = m_nextUid;
}

// True means the tables were changed back. False means there was no checkpoint or the tables
// already matched it; in the second case the relations and the id counter have been put back all
// the same.
bool CServerDatabase::Restore() {
  if (!m_kept) return false;
  m_relations = m_keptRelations;
  m_nextUid = m_keptNextUid;
  const std::vector<std::pair<int16_t, uint64_t>> stamps = Stamps();
  if (stamps == m_keptStamps) return false;
  // The copies take the kept tables' stamps, so what the reload answer kept of them stays
  // good. The same tables in the same order: only those that changed are copied back (an
  // input mostly touches one), in place.
  bool sameTables = stamps.size() == m_keptStamps.size();
  for (size_t t = 0; sameTables && t < stamps.size(); ++t)
    sameTables = stamps[t].first == m_keptStamps[t].first;
  if (sameTables) {
    // With stamps (76, 12), (3, 5) now and (76, 10), (3, 5) kept, only the first table is copied.
    for (size_t t = 0; t < stamps.size(); ++t)
      if (stamps[t].second != m_keptStamps[t].second)
        m_tables->GetTable(int(t))->CopyTable(m_kept->GetTable(int(t)));
    return true;
  }
  // Otherwise a fresh message (relations included), as Apply leaves one.
  auto tables = std::make_unique<CDatabaseMsg>();
  tables->Assign(*m_kept);
  m_tables = std::move(tables);
  return true;
}

void CServerDatabase::Generate(const ZlmServerOptions& options) {
  CDemoDatabase::Build(options, *m_tables);
  m_relations = CServerRelations::Entries();
  // A counter of 1 makes NextUniqueId scan the new nodes for the highest id. The call is made for
  // that scan and its number is dropped: with a highest id of 1500 it uses up 1501, and the first
  // node added gets 1502.
  m_nextUid = 1;
  NextUniqueId();
}

bool CServerDatabase::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  // The file is parsed into a message of its own, so a refused file leaves the current tables as
  // they were.
  auto tables = std::make_unique<CDatabaseMsg>();
  // The length is tested before the first byte is read, so an empty file is refused here.
  if (bytes.size() < kDatabaseHeaderSize || bytes[0] != ZlmMsg::kDatabase ||
      !tables->ParseWireMessage(bytes.data(), bytes.size())) {
    error = path + " is not a database file of this server";
    return false;
  }
  // Records are read and written through the catalogue's offsets: a table of another
  // layout would send those reads past its records.
  for (int t = 0; t < tables->GetTableCount(); ++t) {
    std::string why;
    if (!TableLayout::MatchesCatalogue(*tables->GetTable(t), why)) {
      error = path + " does not match this server's tables: " + why;
      return false;
    }
  }
  m_tables = std::move(tables);
  m_relations.assign(m_tables->GetRelations(),
                     m_tables->GetRelations() + m_tables->GetRelationCount());
  if (m_relations.empty()) m_relations = CServerRelations::Entries();
  // A file without relations has just been given the built-in ones, so the message is handed the
  // list again to agree with m_relations.
  m_tables->SetRelations(m_relations.data(), static_cast<int>(m_relations.size()));
  EnsureAllTables();
  m_nextUid = 1;
  NextUniqueId();
  return true;
}

bool CServerDatabase::Save(const std::string& path, std::string& error) const {
  // The file is a database message of the same form that Load parses, relations included.
  std::vector<uint8_t> bytes = CServerMessages::Database(*m_tables, DB_ADDNEW, m_relations, 0, 0);
  if (bytes.empty()) {
    error = "cannot build the database file";
    return false;
  }
  const std::string temporary = path + ".tmp";
  // Readable by the owner only, because the tables include the administrators' stored passwords.
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot write " + temporary + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    // A write may take just part of the bytes, so the loop goes on from `done`. An interrupted
    // call is repeated, and a result of 0 counts as an error, or the loop could spin forever.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "cannot write " + temporary + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(temporary.c_str());
      return false;
    }
    done += size_t(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    error = "cannot flush " + temporary;
    ::unlink(temporary.c_str());
    return false;
  }
  // Comes last, after the data has been flushed: the rename replaces the old file in one step, so
  // `path` names either the old content or the complete new one.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot replace " + path + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// Tables already present are left alone. The message takes ownership of the added ones through
// release().
void CServerDatabase::EnsureAllTables() {
  for (const ServerTableInfo& info : GetServerTableCatalogue())
    if (m_tables->FindTableById(info.id) == nullptr)
      m_tables->AddTable(CreateServerTable(info.id).release());
}

int32_t CServerDatabase::NextUniqueId() {
  // The scan runs only while the counter is unset. A highest id of 2417 gives 2418 next; with no
  // nodes, or low ids, numbering starts at 1000. Later calls just count up and do not look at the
  // nodes.
  if (m_nextUid <= 1) {
    int32_t highest = 0;
    if (CBaseData* nodes = m_tables->FindTableById(kNodeBase)) {
      int index = nodes->GetFieldIndex("UniqueID");
      for (int i = 0; index >= 0 && i < nodes->GetRecordCount(); ++i) {
        int32_t uid = ReadWire<int32_t>(nodes->GetRecord(i) + nodes->GetFieldOffset(index));
        if (uid > highest) highest = uid;
      }
    }
    m_nextUid = std::max(highest + 1, 1000);
  }
  return m_nextUid++;
}

// A login name is the Description of a node, and that node's Number is the AdminName of its row in
// the other table. The account therefore joins two rows, and both must exist. An empty name is
// refused at once, so a node without a description cannot match it.
bool CServerDatabase::FindAdmin(const std::string& loginName, ZlmAdminAccount& account) const {
  CBaseData* nodes = m_tables->FindTableById(kNodeBase);
  CBaseData* admins = m_tables->FindTableById(kAdmin);
  if (nodes == nullptr || admins == nullptr || loginName.empty()) return false;
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    nodes->SetCursor(i);
    int64_t mask = 0;
    nodes->GetInt64("NodeTypeMask", mask);
    std::string description = nodes->GetText("Description");
    // The type mask must be exactly 1, not merely contain that bit. Case is ignored in the name,
    // and the account gets the stored spelling.
    if (mask != 1 || description == "Template" ||
        strcasecmp(description.c_str(), loginName.c_str()) != 0)
      continue;
    std::string number = nodes->GetText("Number");
    int index = admins->GetFieldIndex("AdminName");
    // If no row bears the node's Number, the outer loop goes on, as another node may have the same
    // description.
    for (int a = 0; index >= 0 && a < admins->GetRecordCount(); ++a) {
      admins->SetCursor(a);
      if (admins->GetText("AdminName") != number) continue;
      account.number = number;
      account.loginName = description;
      nodes->GetLong("UniqueID", account.uniqueId);
      uint8_t level = 0;
      admins->GetByte("AdminLevel", level);
      account.level = level;
      account.scrambledPassword = admins->GetText("AdminPassword");
      return true;
    }
  }
  return false;
}

std::string CServerDatabase::NodeNumberByUid(int32_t uniqueId) const {
  CBaseData* nodes = m_tables->FindTableById(kNodeBase);
  if (nodes == nullptr) return {};
  int index = nodes->GetFieldIndex("UniqueID");
  for (int i = 0; index >= 0 && i < nodes->GetRecordCount(); ++i) {
    // The id is read straight from the record, and the cursor is moved just for the row that
    // matches.
    if (ReadWire<int32_t>(nodes->GetRecord(i) + nodes->GetFieldOffset(index)) == uniqueId) {
      nodes->SetCursor(i);
      return nodes->GetText("Number");
    }
  }
  return {};
}

std::vector<std::string> CServerDatabase::EndpointNumbers() const {
  // Families that hold calls: desktops, CS12, Orbis, KT, H.323 end points, Quill, OrbisPro,
  // phones.
  const int64_t families = 0x1000000 | 0x200 | 0x400 | 0x1000 | 0x2000 | 0x10000 | 0x80 |
                           (int64_t(1) << 32) | (int64_t(1) << 51);
  std::vector<std::string> numbers;
  CBaseData* nodes = m_tables->FindTableById(kNodeBase);
  if (nodes == nullptr) return numbers;
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    nodes->SetCursor(i);
    int64_t mask = 0;
    nodes->GetInt64("NodeTypeMask", mask);
    // One common bit is enough: a mask of 0x600 counts, a mask of 1 does not. Templates are passed
    // over although they may carry a family's bit.
    if ((mask & families) != 0 && nodes->GetText("Description") != "Template")
      numbers.push_back(nodes->GetText("Number"));
  }
  return numbers;
}

// Resolves the target rows, applies the tables one after another to a copy, carries changed keys
// to related rows, checks the Numbers and then swaps the copy in. On false the tables and the id
// counter are as before, and `before` has not been touched. `changes` itself is altered when new
// UniqueIDs are filled in.
bool CServerDatabase::Apply(CDatabaseMsg& changes, int16_t action, CDatabaseMsg& result,
                            int16_t& resultAction, std::string& error,
                            std::vector<ZlmAnnouncement>* before) {
  if (action != DB_ADDNEW && action != DB_UPDATE && action != DB_DELETE && action != DB_CREATENEW) {
    error = "Action " + std::to_string(action) + " is not supported";
    return false;
  }
  // Work on a copy so that a refused change set leaves nothing behind.
  auto work = std::make_unique<CDatabaseMsg>();
  work->Assign(*m_tables);
  work->SetRelations(m_relations.data(), static_cast<int>(m_relations.size()));
  // Put back on each refusal, so ids given to rows of a refused change set are handed out again.
  const int32_t uidBefore = m_nextUid;
  result.RemoveAll();

  // An update names each row by its key as it stood before this change set, so rows that
  // trade Numbers (2000 -> 2001, 2001 -> 2002) each reach their own row.
  std::vector<std::vector<int>> targets(size_t(changes.GetTableCount()));
  if (action == DB_UPDATE) {
    for (int t = 0; t < changes.GetTableCount(); ++t) {
      CBaseData* received = changes.GetTable(t);
      CBaseData* table = work->FindTableById(received->GetTableId());
      // -1 stands for a row that does not exist; the refusal follows when the loop below reaches
      // that row.
      for (int i = 0; i < received->GetRecordCount(); ++i)
        targets[size_t(t)].push_back(table ? table->FindIndexByKey(received->GetKey(i)) : -1);
    }
  }
  bool nodesChanged = false;
  // Key changes of updated rows, carried to related rows once every row is in place.
  struct MovedKey {
    int16_t tableId;
    std::vector<uint8_t> record;
    std::vector<uint8_t> oldKey;
  };
  std::vector<MovedKey> moved;
  std::vector<ZlmAnnouncement> ahead;

  for (int t = 0; t < changes.GetTableCount(); ++t) {
    CBaseData* received = changes.GetTable(t);
    // A group's deletion row with an empty member stands for every member it has.
    CDatabaseMsg expanded;
    // The layout is compared before the expansion, which works on both tables. If it differs, the
    // rows stay as received and the general layout check further down refuses them.
    if (action == DB_DELETE && received->GetTableId() == kHuntingGroupsTableId &&
        work->FindTableById(kHuntingGroupsTableId) != nullptr &&
        SameLayout(*work->FindTableById(kHuntingGroupsTableId), *received))
      received = ExpandEmptiedGroups(*work, *received, expanded);
    // A table without rows is passed over before its name and layout are checked, so it cannot
    // cause a refusal.
    if (received->GetRecordCount() == 0) continue;
    CBaseData* table = work->FindTableById(received->GetTableId());
    if (table == nullptr || std::strcmp(table->GetTableName(), received->GetTableName()) != 0) {
      error = std::string("Table ") + received->GetTableName() + " is unknown to this ZLM";
      m_nextUid = uidBefore;
      return false;
    }
    if (!SameLayout(*table, *received)) {
      error = std::string("Table ") + received->GetTableName() +
              " does not match the layout of this ZLM";
      m_nextUid = uidBefore;
      return false;
    }
    if (action == DB_ADDNEW && received->GetTableId() == kSecondaryAliases) {
      // An addition of a node's additional aliases names its whole list.
      ZlmAnnouncement gone = DropLostListRows(*table, *received, "Number", nullptr);
      // Held back in `ahead` until the whole change set is accepted, so nothing is announced for a
      // refused one.
      if (gone.rows) ahead.push_back(std::move(gone));
    }
    if (action == DB_UPDATE && received->GetTableId() == kHuntingGroupsTableId) {
      // Update rows of a group are its new member list and orders.
      ZlmAnnouncement gone, added;
      if (!ReplaceGroupMembers(*work, *received, gone, added, error)) {
        m_nextUid = uidBefore;
        result.RemoveAll();
        return false;
      }
      if (gone.rows) ahead.push_back(std::move(gone));
      if (added.rows) ahead.push_back(std::move(added));
      // These rows are already in place and their announcements are queued, so they skip the row
      // loop and do not appear in `result`.
      continue;
    }
    const int uidIndex =
        received->GetTableId() == kNodeBase ? received->GetFieldIndex("UniqueID") : -1;
    for (int i = 0; i < received->GetRecordCount(); ++i) {
      const uint8_t* record = received->GetRecord(i);
      const uint32_t keyLength = received->GetKeyLength();
      std::vector<uint8_t> key(received->GetKey(i), received->GetKey(i) + keyLength);
      bool ok = true;
      switch (action) {
        case DB_ADDNEW:
        case DB_CREATENEW:
          // A UniqueID of -1 asks the server for a number. It is written into the received row, so
          // the stored record and the announced copy carry the same id.
          if (uidIndex >= 0 &&
              ReadWire<int32_t>(record + received->GetFieldOffset(uidIndex)) == -1) {
            const int32_t uid = NextUniqueId();
            received->SetFieldAt(i, uidIndex, &uid, sizeof uid);
          }
          // A table without key fields has nothing to compare, so equal rows may be added and no
          // key is passed on.
          if (keyLength != 0 && table->FindIndexByKey(key.data()) >= 0) {
            error = Describe("A record with this key already exists", *table);
            ok = false;
          } else {
            ok = table->AddRecord(record, keyLength ? key.data() : nullptr) != nullptr;
            if (!ok) error = Describe("The record cannot be added", *table);
          }
          break;
        case DB_UPDATE: {
          const int at = targets[size_t(t)][size_t(i)];
          if (at < 0) {
            error = Describe("The record to update does not exist", *table);
            ok = false;
            break;
          }
          // The old key is copied because SetRecordAt replaces it; the comparison after the write
          // tells whether the row has moved.
          std::vector<uint8_t> current(table->GetKey(at), table->GetKey(at) + keyLength);
          table->SetCursor(at);
          table->SetRecordAt(at, record);
          if (std::memcmp(table->GetKey(at), current.data(), keyLength) != 0)
            moved.push_back({table->GetTableId(),
                             std::vector<uint8_t>(record, record + received->GetRecordLength()),
                             std::move(current)});
          break;
        }
        case DB_DELETE:
          if (!table->DeleteByKey(key.data())) {
            error = Describe("The record to delete does not exist", *table);
            ok = false;
          } else {
            // Related rows go as well. The row itself is already deleted, so the cascade works
            // from the copied key.
            work->CascadeDelete(table->GetTableId(), key.data());
          }
          break;
      }
      if (!ok) {
        m_nextUid = uidBefore;
        result.RemoveAll();
        return false;
      }
    }
    if (received->GetTableId() == kNodeBase) nodesChanged = true;
    // New keys for the announced rows (UniqueIDs may have been filled in).
    CBaseData* announced = result.AddTableCopy(received);
    // Updated and deleted rows keep the keys they came with, since a receiver must find them by
    // the key they had before the change.
    if (announced != nullptr && action != DB_UPDATE && action != DB_DELETE)
      announced->BuildKeys(false);
  }
  CarryMovedKeys(*work, moved);
  // A Number names one node: a change set that would give two nodes one Number is refused.
  if (nodesChanged && action != DB_DELETE) {
    if (CBaseData* nodes = work->FindTableById(kNodeBase)) {
      // The test looks at the finished state, so two nodes may trade Numbers within one change
      // set. Lower case makes "Ab1" and "aB1" the same Number.
      std::set<std::string> seen;
      for (int i = 0; i < nodes->GetRecordCount(); ++i) {
        nodes->SetCursor(i);
        std::string number = nodes->GetText("Number");
        for (char& c : number) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (!seen.insert(number).second) {
          error = "Number " + nodes->GetText("Number") + " would be used by more than one node";
          m_nextUid = uidBefore;
          result.RemoveAll();
          return false;
        }
      }
    }
  }
  // No refusal can follow from here on. Pointers into the old tables end with this assignment.
  m_tables = std::move(work);
  // DB_CREATENEW is handled like an addition above and is announced as one.
  resultAction = action == DB_CREATENEW ? int16_t(DB_ADDNEW) : action;
  if (before)
    for (ZlmAnnouncement& a : ahead) before->push_back(std::move(a));
  return true;
}

// Works directly on m_tables, without the copy Apply makes, so all that can be refused is refused
// before the first write, except a clash of keys, which is undone.
bool CServerDatabase::UpdateRow(const std::string& tableName, const std::string& keyText,
                                const std::vector<std::pair<std::string, std::string>>& fields,
                                CDatabaseMsg& result, std::string& error) {
  CBaseData* table = m_tables->FindTableByName(tableName.c_str());
  if (table == nullptr) {
    error = "no table " + tableName;
    return false;
  }
  if (table->GetKeyFieldCount() != 1) {
    error = "table " + tableName + " has no single key field";
    return false;
  }
  const char* keyField = table->GetKeyFieldName(0);
  int keyIndex = table->GetFieldIndex(keyField);
  int row = -1;
  // The key is compared as text: a numeric key is written in decimal first, so "7" finds row 7 but
  // "007" does not. Text keys must match exactly, case included.
  for (int i = 0; i < table->GetRecordCount(); ++i) {
    table->SetCursor(i);
    std::string value;
    if (table->GetFieldType(keyIndex) == FT_TEXT) {
      value = table->GetText(keyField);
    } else {
      int64_t number = 0;
      table->GetInt64(keyField, number);
      value = std::to_string(number);
    }
    if (value == keyText) {
      row = i;
      break;
    }
  }
  if (row < 0) {
    error = "no row " + keyText + " in " + tableName;
    return false;
  }
  // Every value is checked before the row changes: an update applies whole or not at all.
  std::vector<FieldValue> values;
  for (const auto& [name, value] : fields) {
    FieldValue parsed;
    if (!ParseFieldValue(*table, name, value, parsed, error)) {
      error += " in " + tableName;
      return false;
    }
    values.push_back(std::move(parsed));
  }
  // The key before the change is needed twice more: the cascade finds related rows by it, and the
  // announcement is filed under it.
  std::vector<uint8_t> key(table->GetKey(row), table->GetKey(row) + table->GetKeyLength());
  const std::vector<uint8_t> before(table->GetRecord(row),
                                    table->GetRecord(row) + table->GetRecordLength());
  table->SetCursor(row);
  for (const FieldValue& value : values) StoreFieldValue(*table, value);
  // The clash test below compares stored keys, so they have to be rebuilt from the new field
  // values first.
  table->BuildKeys(true);
  for (int i = 0; i < table->GetRecordCount(); ++i) {
    if (i == row || std::memcmp(table->GetKey(i), table->GetKey(row), table->GetKeyLength()) != 0)
      continue;
    table->SetCursor(row);
    // Writing the whole old record back undoes all the fields at once. The cascade has not run
    // yet, so no related row needs repair.
    table->SetRecordAt(row, before.data());
    error = "another row of " + tableName + " has that key";
    return false;
  }
  std::vector<uint8_t> record(table->GetRecord(row),
                              table->GetRecord(row) + table->GetRecordLength());
  m_tables->CascadeKeyChange(table->GetTableId(), record.data(), key.data());

  result.RemoveAll();
  CBaseData* announced = result.AddEmptyTableCopy(table);
  if (announced == nullptr) return false;
  // The new record is announced under the old key, which is how a receiver finds the row even when
  // the key field itself was changed.
  announced->AddRecord(record.data(), key.data());
  return true;
}
