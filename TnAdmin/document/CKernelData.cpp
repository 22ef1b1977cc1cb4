/*
 * Keeps the console's copy of one server's tables, with a status entry per node number and running
 * call and bandwidth totals, and answers lookups from them. A received database message passes
 * through ParseDatabaseMessage into m_lastMessage, and ApplyLastMessage then merges it into
 * m_tables by its action, carrying key changes and deletions on to related tables. Lookups turn a
 * text key into a binary key image and return pointers into the tables, so those pointers last
 * only as long as the rows do. Changes go the other way through SendDBMessage, which waits for the
 * server's answer. ResetData has to create m_tables before a merge has any effect, and the last
 * message must get its own buffers before m_tables is released.
 */
#include "CKernelData.h"

#include "DocumentHints.h"
#include "IDocumentUpdateTarget.h"
#include "IKernelDataDocument.h"
#include "ItemNames.h"
#include "NodeRows.h"

#include "CArchiveStream.h"
#include "CGXGridParam.h"
#include "messages/CDistributionStatusMsg.h"
#include "messages/CStatusNetMsg.h"
#include "trace/DebugTrace.h"
#include "link/MsgHeader.h"
#include "scrambler/Scrambler.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

IMPLEMENT_SERIAL(CKernelData, nullptr, CKernelData::kSchema, true)

namespace {

constexpr unsigned kBadObjectVersionId = 1078;
constexpr unsigned kCreateFailedId = 1041;
constexpr unsigned kNoResponseId = 1030;
// Compared with the first byte of a reply in SendDBMessage; a reply starting with any other value
// is logged and counts as a failure.
constexpr uint8_t kAckMsgId = 16;
constexpr uint8_t kErrorMsgId = 43;
// The length field of an error reply includes these bytes, so its text starts here and is this
// much shorter than the stated length.
constexpr size_t kHeaderSize = 30;
constexpr size_t kRemoteUniqueIdOffset = 17;
// Written in front of the connection when a document is saved and compared when it is loaded: with
// another name here, existing documents would be refused.
constexpr const char* kConnectionClass = "CAdminKernelConnection";
constexpr uint16_t kConnectionSchema = 1;

// Node words that involve multicast.
constexpr uint32_t kMulticastBits = 0x838000;
// Both bits are also part of kMulticastBits, so a word carrying either one never takes the
// ordinary-call branch of ApplyDistributionStatus.
constexpr uint32_t kMulticastMaster = 0x8000;
constexpr uint32_t kMulticastEnd = 0x20000;

// Kinds that carry live status.
constexpr uint32_t kStatusKindsLow = 0xe901bfc5u;
// The upper 32 bits of the 64-bit NodeTypeMask; a bit in either half is enough for a row to be
// counted.
constexpr uint32_t kStatusKindsHigh = 0x1a9d4du;

// The end bit overrides the master bit: 0x8000 is a master, 0x28000 is not.
bool IsMaster(uint32_t nodeWord) {
  return (nodeWord & kMulticastMaster) != 0 && (nodeWord & kMulticastEnd) == 0;
}

// The sizes are compared first because this form of std::equal reads as many bytes from b as a
// holds. Bytes outside the ASCII letters must match exactly.
bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           // ASCII letters only, as type-10 values compare.
           auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
           return fold(x) == fold(y);
         });
}

// The hash sizes the status map may take: the primes up to 1223 without the twelve that
// the console never used.
constexpr std::array<uint16_t, 188> kStatusHashSizes = [] {
  // Filled at compile time in ascending order, which the binary search in StatusHashSizeFor relies
  // on. There are 200 primes up to 1223, and without the twelve skipped ones exactly 188 remain,
  // the length of the array.
  std::array<uint16_t, 188> sizes{};
  constexpr uint16_t skipped[] = {233, 283, 353, 419, 467, 547, 607, 661, 739, 811, 877, 947};
  size_t n = 0;
  for (uint16_t v = 2; v <= 1223; ++v) {
    bool prime = true;
    for (uint16_t d = 2; d * d <= v; ++d)
      if (v % d == 0) prime = false;
    if (!prime) continue;
    bool skip = false;
    for (uint16_t s : skipped)
      if (s == v) skip = true;
    if (!skip) sizes[n++] = v;
  }
  return sizes;
}();
// Also proves that the array is full: had fewer values been stored, the last element would still
// be 0.
static_assert(kStatusHashSizes.back() == 1223, "status hash sizes end at 1223");

using FieldRef = CBaseData::FieldLocation;

// Rows are read by field name thousands of times while a view fills, mostly with the same
// literal names: the last place found per table and name is tried first, and kept while the
// table's fields stay as they were and the field still bears the name.
FieldRef Field(const CBaseData* table, const char* name) {
  if (table == nullptr || name == nullptr) return {};
  struct Entry {
    const CBaseData* table = nullptr;
    const char* name = nullptr;
    uint64_t stamp = 0;
    FieldRef ref;
  };
  // Each thread has its own 64 slots, so no lock is needed. The slot comes from the two addresses
  // with their low bits shifted off; two pairs that share a slot simply overwrite each other and
  // cost a new search.
  thread_local Entry cache[64];
  Entry& e =
      cache[((reinterpret_cast<uintptr_t>(table) >> 4) ^ (reinterpret_cast<uintptr_t>(name) >> 2)) &
            63];
  // A name may come from a buffer that is written again: the cached field must still bear it.
  const uint64_t stamp = table->GetLayoutStamp();
  if (e.table == table && e.name == name && e.stamp == stamp) {
    // A failed search is remembered too. The name is looked up once more before the failure is
    // repeated, since the same buffer may by now hold a name that the table does have.
    if (e.ref.index < 0) {
      if (table->GetFieldIndex(name) < 0) return e.ref;
    } else if (std::strcmp(table->GetFieldName(e.ref.index), name) == 0) {
      return e.ref;
    }
  }
  const FieldRef ref = table->LocateField(name);
  e = {table, name, stamp, ref};
  return ref;
}

// A null row or an unknown field gives an empty text, so the result of a failed lookup can be
// passed in without a test. FieldTextLength gets the field's size because a stored text may fill
// its field.
std::string TextAt(const uint8_t* row, const FieldRef& f) {
  if (row == nullptr || f.index < 0) return {};
  const uint8_t* p = row + f.offset;
  return std::string(reinterpret_cast<const char*>(p), FieldTextLength(p, f.size));
}

// A null row or a missing field reads as 0, which a caller cannot tell from a stored 0.
int64_t IntAt(const uint8_t* row, const FieldRef& f) {
  if (row == nullptr || f.index < 0) return 0;
  const uint8_t* p = row + f.offset;
  return FieldIntValue(p, f.size, f.type == FT_BOOL);
}

// Merges copy whole records as raw bytes, so two tables match only if lengths, key fields and each
// field's name, size and type agree in the same order. The counts are compared before the loop,
// which indexes both lists by the length of the first.
bool SameFields(const CBaseData& a, const CBaseData& b) {
  if (a.GetRecordLength() != b.GetRecordLength() || a.GetKeyLength() != b.GetKeyLength() ||
      a.GetFieldCount() != b.GetFieldCount() || a.GetKeyFields() != b.GetKeyFields())
    return false;
  const auto& fa = a.GetFields();
  const auto& fb = b.GetFields();
  for (size_t i = 0; i < fa.size(); ++i)
    if (fa[i].name != fb[i].name || fa[i].size != fb[i].size || fa[i].type != fb[i].type)
      return false;
  return true;
}

// A caller that passes errorText gets the text there and no box appears; with null the user sees
// it at once.
void Deliver(const std::string& text, std::string* errorText) {
  if (errorText != nullptr)
    *errorText = text;
  else
    ShowMessageBox(text, MB_OK);
}

}  // namespace

CKernelData::CKernelData() = default;

// The connection is stopped and destroyed first, so the tables and the status map are released
// only after Stop has returned.
CKernelData::~CKernelData() {
  if (m_connection) m_connection->Stop();
  m_connection.reset();
  m_tables.reset();
  m_nodeStatus.clear();
  m_gridLayouts.clear();
}

// Attaching a frame twice does not add it again; the existing position is returned. Positions are
// not lasting handles: DetachView closes the gap, so later frames move down by one.
int CKernelData::AttachView(IDocumentUpdateTarget* frame) {
  auto it = std::find(m_frames.begin(), m_frames.end(), frame);
  if (it == m_frames.end()) it = m_frames.insert(m_frames.end(), frame);
  return int(it - m_frames.begin());
}

void CKernelData::DetachView(IDocumentUpdateTarget* frame) {
  m_frames.erase(std::remove(m_frames.begin(), m_frames.end(), frame), m_frames.end());
}

// The loop runs over a copy because a reaction may change m_frames and invalidate its iterators. A
// frame attached during the round is not in the copy and first hears of the next change.
void CKernelData::NotifyViews(int hint, CKernelData* server) {
  // A frame that closes while it reacts detaches itself; one detached by another frame's
  // reaction is not called any more.
  const std::vector<IDocumentUpdateTarget*> frames = m_frames;
  for (IDocumentUpdateTarget* frame : frames)
    if (std::find(m_frames.begin(), m_frames.end(), frame) != m_frames.end())
      frame->OnDocumentUpdate(hint, server);
}

// The old connection is stopped before it is destroyed by the assignment. Passing null just drops
// it.
void CKernelData::SetConnection(std::unique_ptr<CAdminKernelConnection> connection) {
  if (m_connection) m_connection->Stop();
  m_connection = std::move(connection);
}

// ---------------------------------------------------------------------------------------
// Document file record

void CKernelData::Serialize(CArchiveStream& archive) {
  // The order of the fields written here is the file format: connection, user name, layout count,
  // name and layout pairs, auto-connect flag, password. The loading half below must read them in
  // the same order.
  if (archive.IsStoring()) {
    if (archive.WriteObjectTag(m_connection.get(), kConnectionClass, kConnectionSchema))
      m_connection->Serialize(archive);
    archive << m_userName;
    archive.WriteCount(static_cast<uint32_t>(m_gridLayouts.size()));
    for (const auto& [name, layout] : m_gridLayouts) {
      archive << name;
      archive.WriteObject(layout.get());
    }
    archive << m_autoConnect;
    // An empty string takes the password's place when it is not to be remembered, so the field is
    // present in each saved document and its emptiness tells the loader that nothing was
    // remembered.
    archive << (m_rememberPassword ? m_password : std::string());
    return;
  }

  // A document with a higher schema than this code knows cannot be read field by field; the user
  // is told and the exception ends the load before any member has changed.
  const uint16_t schema = archive.GetObjectSchema();
  if (schema > kSchema) {
    ShowMessageBox(LoadResString(kBadObjectVersionId), MB_OK);
    throw CUserException();
  }
  // Only a new object or no object is accepted here. If the tag announces neither a new object nor
  // a reference, the present connection stays in place.
  CArchiveStream::ObjectTag tag = archive.ReadObjectTag();
  if (tag.kind == CArchiveStream::ObjectTag::kReference)
    throw CArchiveException("shared connection in archive");
  if (tag.kind == CArchiveStream::ObjectTag::kNew) {
    if (tag.className != kConnectionClass)
      throw CArchiveException("unexpected connection class in archive: " + tag.className);
    auto connection = std::make_unique<CAdminKernelConnection>(std::string(), nullptr);
    // Noted before its body is read, so that it comes ahead of any object the body itself may
    // load.
    archive.NoteLoadedObject(connection.get());
    connection->Serialize(archive);
    // Installed only once it has loaded completely: an exception from its Serialize leaves the
    // previous connection running.
    SetConnection(std::move(connection));
  }
  archive >> m_userName;
  // Schemas up to 257 hold one more string here, which is read only to reach the next field.
  // Together with the password test below, 256 has the extra string and no password, 257 has both,
  // and 258 has only the password.
  if (schema <= 257) {
    std::string dropped;
    archive >> dropped;
  }
  const uint32_t count = archive.ReadCount();
  // Each layout takes at least one byte, so a count above the bytes left cannot be right. Refusing
  // it here keeps a damaged count from driving the loop.
  if (count > archive.Remaining()) throw CArchiveException("grid layout count past the end");
  m_gridLayouts.clear();
  for (uint32_t i = 0; i < count; ++i) {
    std::string name;
    archive >> name;
    // Grid parameters only: any other class (this one included) would let a file nest
    // objects without end.
    m_gridLayouts[name] = archive.ReadObject(&CGXGridParam::classInfo);
  }
  archive >> m_autoConnect;
  // Cleared first, so that a document too old to hold a password does not leave an earlier one in
  // memory.
  m_password.clear();
  if (schema >= 257) archive >> m_password;
  // A remembered password stays remembered through any number of loads and saves.
  m_rememberPassword = !m_password.empty();
}

// ---------------------------------------------------------------------------------------
// Lookups

CBaseData* CKernelData::GetTable(int16_t tableId) const {
  // Null both before the tables exist and when the id is not among them. The table belongs to
  // m_tables and must not be used after DropTables, ResetData or DropData has removed it.
  return m_tables ? m_tables->FindTableById(tableId) : nullptr;
}

// The row has to have the layout of the given table, since the offset is taken from that table's
// field list. The text is a copy and outlives the row.
std::string CKernelData::RowText(const CBaseData* table, const uint8_t* row, const char* field) {
  return TextAt(row, Field(table, field));
}

// Unlike RowText this copies nothing: the view points into the row and ends with it, so it must
// not be kept across a merge.
std::string_view CKernelData::RowTextView(const CBaseData* table, const uint8_t* row,
                                          const char* field) {
  const FieldRef f = Field(table, field);
  if (row == nullptr || f.index < 0) return {};
  const uint8_t* p = row + f.offset;
  return std::string_view(reinterpret_cast<const char*>(p), FieldTextLength(p, f.size));
}

int64_t CKernelData::RowInt(const CBaseData* table, const uint8_t* row, const char* field) {
  return IntAt(row, Field(table, field));
}

void CKernelData::KeyImage(const CBaseData* table, std::string_view text,
                           std::vector<uint8_t>& image) const {
  // Only the first key field is filled in below. The rest of the image stays zero, as does all of
  // it when the key field cannot be placed. The table must not be null; FindRecord checks that
  // before calling.
  image.assign(table->GetKeyLength(), 0);
  // The key's first field, remembered per table while its fields stay as they were: the
  // tree looks rows up by the thousand.
  struct KeyPlace {
    const CBaseData* table = nullptr;
    uint64_t stamp = 0;
    int offset = -1;
    uint16_t size = 0;
    bool text = false;
  };
  thread_local KeyPlace places[16];
  KeyPlace& place = places[(reinterpret_cast<uintptr_t>(table) >> 4) & 15];
  if (place.table != table || place.stamp != table->GetLayoutStamp()) {
    // Stored as not found before the search, so a table without a usable key field is remembered
    // as such and is not searched again until its layout changes.
    place = {table, table->GetLayoutStamp(), -1, 0, false};
    if (table->GetKeyFieldCount() > 0) {
      const char* name = table->GetKeyFieldName(0);
      const int index = table->GetFieldIndex(name);
      const int offset = table->GetKeyComponentOffset(name);
      if (index >= 0 && offset >= 0) {
        place.offset = offset;
        place.size = table->GetFieldSizeByIndex(index);
        place.text = table->GetFieldType(index) == FT_TEXT;
      }
    }
  }
  if (place.offset < 0) return;
  const int offset = place.offset;
  const uint16_t size = place.size;
  // The sum is made in 64 bits so it cannot wrap, and the field must lie wholly within the key.
  // The size test also protects the size - 1 below, which would wrap for 0.
  if (uint64_t(offset) + size > image.size() || size == 0) return;
  // At most size - 1 characters are copied, so a NUL always remains: a field of 8 bytes given
  // 1234567890 holds 1234567 and a zero byte.
  if (place.text) {
    // An empty text may come without storage: nothing to copy then.
    if (!text.empty())
      std::memcpy(image.data() + offset, text.data(), std::min<size_t>(text.size(), size - 1u));
  } else {
    // A numeric key given as text.
    int64_t value = std::strtoll(std::string(text).c_str(), nullptr, 10);
    // Copies the low bytes first, as a little-endian machine stores them: 300 in a field of 2
    // bytes becomes 0x2C 0x01. Text without a leading number gives 0, and a field wider than 8
    // bytes keeps zeros in the rest.
    std::memcpy(image.data() + offset, &value, std::min<size_t>(size, sizeof value));
  }
}

// The conditions that make a search pointless all give -1, the same as a key that is not found, so
// callers need only one test.
int CKernelData::FindIndex(CBaseData* table, const uint8_t* keyImage) const {
  if (table == nullptr || keyImage == nullptr || table->GetKeyLength() == 0 ||
      table->GetRecordCount() == 0)
    return -1;
  return table->FindIndexByKey(keyImage);
}

int CKernelData::FindLastUntaken(CBaseData* table, const uint8_t* keyImage,
                                 const std::vector<uint8_t>& taken) const {
  // Walks the matches from the back and returns the first one not yet marked: with matches 2, 5
  // and 9 and row 9 taken, the answer is 5. The taken list must hold one entry for each row of the
  // table.
  if (table == nullptr || keyImage == nullptr || table->GetKeyLength() == 0) return -1;
  std::vector<int> rows;
  table->FindRowsByKey(keyImage, rows);
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (!taken[size_t(*it)]) return *it;
  return -1;
}

// The row is found by the given key but overwritten with the whole record, key fields included.
// Callers use the returned row with KeyEquals to see whether its key has changed; -1 means that
// nothing was written.
int CKernelData::UpdateIndexed(CBaseData* table, const uint8_t* record, const uint8_t* key) {
  const int row = FindIndex(table, key);
  if (row >= 0) table->SetRecordAt(row, record);
  return row;
}

bool CKernelData::DeleteIndexed(CBaseData* table, const uint8_t* key) {
  const int row = FindIndex(table, key);
  return row >= 0 && table->DeleteRecords({row}) == 1;
}

const uint8_t* CKernelData::FindRecord(std::string_view key, int16_t tableId) const {
  CBaseData* table = GetTable(tableId);
  // A table without a key cannot be searched this way. The returned row lies in the table's own
  // storage, so it is good only until the table is next changed.
  if (table == nullptr || table->GetKeyLength() == 0) return nullptr;
  // Lookups come by the thousand while the tree fills: the key image keeps its buffer.
  thread_local std::vector<uint8_t> image;
  KeyImage(table, key, image);
  int row = FindIndex(table, image.data());
  return row < 0 ? nullptr : table->GetRecord(row);
}

void CKernelData::GetRecordsByKeys(const std::vector<std::string>& keys, int16_t tableId,
                                   std::vector<const uint8_t*>& rows) const {
  // Rows are appended to what the list already holds, and keys without a row are skipped, so
  // positions in the two lists need not correspond.
  for (const std::string& key : keys)
    if (const uint8_t* row = FindRecord(key, tableId)) rows.push_back(row);
}

void CKernelData::GetNodesByNumbers(const std::vector<std::string>& numbers,
                                    std::vector<const uint8_t*>& rows) const {
  GetRecordsByKeys(numbers, kNodeBaseTableId, rows);
}

const uint8_t* CKernelData::GetSystemRecord() const {
  CBaseData* system = GetTable(kSystemTableId);
  if (system == nullptr || system->GetRecordCount() == 0) return nullptr;
  return system->GetRecord(0);
}

std::string CKernelData::GetStewardURL() const {
  return RowText(GetTable(kSystemTableId), GetSystemRecord(), "StewardURL");
}

// On failure the caller's number is left as it was.
bool CKernelData::GetGroupNumber(const std::string& groupName, std::string& number) const {
  const uint8_t* row = FindRecord(groupName, kGroupsTableId);
  if (row == nullptr) return false;
  number = RowText(GetTable(kGroupsTableId), row, "Number");
  return true;
}

// The key is the number that ApplyAddMessage took from the user's own node row. An unknown
// administrator gives 0, the same as a stored level of 0.
int CKernelData::GetAdminLevel() const {
  const uint8_t* row = FindRecord(m_adminNodeNumber, kAdminTableId);
  return row ? int(RowInt(GetTable(kAdminTableId), row, "AdminLevel")) : 0;
}

// Searches the message received last, not the merged tables. The row is set only on success and
// points into that message, so the next ParseDatabaseMessage ends it.
bool CKernelData::FindAdminInLastMessage(const uint8_t** row) const {
  CBaseData* admins = m_lastMessage.FindTableById(kAdminTableId);
  if (admins == nullptr) return false;
  const FieldRef name = Field(admins, "AdminName");
  for (int i = 0; i < admins->GetRecordCount(); ++i) {
    if (TextAt(admins->GetRecord(i), name) == m_adminNodeNumber) {
      if (row != nullptr) *row = admins->GetRecord(i);
      return true;
    }
  }
  return false;
}

const uint8_t* CKernelData::GetParentNode(const uint8_t* node) const {
  CBaseData* nodes = GetTable(kNodeBaseTableId);
  if (nodes == nullptr || node == nullptr) return nullptr;
  const int64_t parent = RowInt(nodes, node, "ParentUniqueID");
  // A negative parent id marks a node without a parent; 0 is searched for like any other id.
  if (parent < 0) return nullptr;
  const FieldRef unique = Field(nodes, "UniqueID");
  for (int i = 0; i < nodes->GetRecordCount(); ++i)
    if (IntAt(nodes->GetRecord(i), unique) == parent) return nodes->GetRecord(i);
  return nullptr;
}

const uint8_t* CKernelData::GetZoneOfNode(const uint8_t* node) const {
  CBaseData* nodes = GetTable(kNodeBaseTableId);
  if (nodes == nullptr) return nullptr;
  // The whole mask must equal 4: a node with 5 is passed over although it has that bit. The climb
  // starts at the parent, so the node passed in is not tested first.
  const FieldRef mask = Field(nodes, "NodeTypeMask");
  // Bounded by the row count, so that a loop in the parent chain ends.
  const uint8_t* current = GetParentNode(node);
  for (int steps = 0; current != nullptr && steps <= nodes->GetRecordCount(); ++steps) {
    if (IntAt(current, mask) == 4) return current;
    current = GetParentNode(current);
  }
  return nullptr;
}

const uint8_t* CKernelData::GetMirrorNode(const std::string& number) const {
  CBaseData* nodes = GetTable(kNodeBaseTableId);
  const uint8_t* node = FindRecord(number, kNodeBaseTableId);
  if (node == nullptr) return nullptr;
  const uint64_t mask = uint64_t(RowInt(nodes, node, "NodeTypeMask"));
  // Bit 53 of the mask selects the rule. With it set, the answer is the last row sharing the
  // node's ParentUniqueID, which may be the node itself; without it, the last row whose UniqueID
  // equals the node's BWGroup. A node with BWGroup 12 thus leads to the row with UniqueID 12.
  const bool byParent = ((mask >> 32) & 0x200000u) != 0;
  const char* name = byParent ? "ParentUniqueID" : "UniqueID";
  const FieldRef field = Field(nodes, name);
  const int64_t wanted =
      byParent ? RowInt(nodes, node, "ParentUniqueID") : RowInt(nodes, node, "BWGroup");
  // The last row holding the value, found through the table's value index: every status
  // message asks, so a walk over the rows would cost each message the whole table. The
  // index matches the field's width only; the full value decides.
  const std::vector<int> rows = noderows::RowsWithInt(*nodes, name, wanted);
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (IntAt(nodes->GetRecord(*it), field) == wanted) return nodes->GetRecord(*it);
  return nullptr;
}

const uint8_t* CKernelData::FindTemplateNode(uint32_t maskLow, uint32_t maskHigh,
                                             CBaseData& out) const {
  CBaseData* nodes = GetTable(kNodeBaseTableId);
  // The caller's table is emptied before anything can fail, so it never keeps a row from an
  // earlier call. The result points into that table, not into the server's, and stays usable when
  // the server's rows change.
  out.ClearRecords();
  const char* kind = NodeKindName(maskLow, maskHigh);
  if (nodes == nullptr || kind == nullptr) return nullptr;
  // A table without fields takes over the node layout. One that already has fields must match it
  // exactly, because the row is added as raw bytes.
  if (out.GetFieldCount() == 0) out.CopyFieldDefinitions(nodes);
  if (!SameFields(out, *nodes)) return nullptr;
  const FieldRef number = Field(nodes, "Number");
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    if (EqualsNoCase(TextAt(nodes->GetRecord(i), number), kind)) {
      out.AddRecord(nodes->GetRecord(i), nodes->GetKey(i));
      break;
    }
  }
  return out.GetRecordCount() == 1 ? out.GetRecord(0) : nullptr;
}

std::string CKernelData::GetNodeMACAddress(const std::string& number) const {
  return RowText(GetTable(kNodeBaseTableId), FindRecord(number, kNodeBaseTableId), "MACAddress");
}

void CKernelData::GetMACAddresses(const std::vector<std::string>& numbers,
                                  std::vector<std::string>& addresses) const {
  // Numbers without a node are left out and the rest is appended, so the addresses cannot be
  // matched to the numbers by position.
  for (const std::string& number : numbers)
    if (const uint8_t* node = FindRecord(number, kNodeBaseTableId))
      addresses.push_back(RowText(GetTable(kNodeBaseTableId), node, "MACAddress"));
}

// Hardware tables are keyed by MAC address, not by node number, so the number is first translated
// through the node's row.
const uint8_t* CKernelData::FindHardwareRecord(const std::string& number, int16_t tableId) const {
  return FindRecord(GetNodeMACAddress(number), tableId);
}

void CKernelData::GetHardwareRecords(const std::vector<std::string>& numbers,
                                     std::vector<const uint8_t*>& rows, int16_t tableId) const {
  for (const std::string& number : numbers) {
    const uint8_t* node = FindRecord(number, kNodeBaseTableId);
    // An unknown number is dropped here, before an address is looked up for it; a node without a
    // row in the hardware table is dropped by the next test.
    if (node == nullptr) continue;
    if (const uint8_t* row =
            FindRecord(RowText(GetTable(kNodeBaseTableId), node, "MACAddress"), tableId))
      rows.push_back(row);
  }
}

// Reads each row because the address is not the node table's key. Upper and lower case count as
// equal, so two spellings of one address add up to 2.
int CKernelData::CountNodesWithMACAddress(const std::string& mac) const {
  CBaseData* nodes = GetTable(kNodeBaseTableId);
  if (nodes == nullptr) return 0;
  const FieldRef field = Field(nodes, "MACAddress");
  int count = 0;
  for (int i = 0; i < nodes->GetRecordCount(); ++i)
    if (EqualsNoCase(TextAt(nodes->GetRecord(i), field), mac)) ++count;
  return count;
}

const uint8_t* CKernelData::FindNodeByMACAddress(const std::string& mac) const {
  CBaseData* nodes = GetTable(kNodeBaseTableId);
  if (nodes == nullptr) return nullptr;
  const FieldRef field = Field(nodes, "MACAddress");
  for (int i = 0; i < nodes->GetRecordCount(); ++i)
    if (EqualsNoCase(TextAt(nodes->GetRecord(i), field), mac)) return nodes->GetRecord(i);
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Requests

bool CKernelData::SendDBMessage(CDatabaseMsg& tables, int16_t action, unsigned msgId,
                                std::string* errorText) {
  // Without a connection the call fails silently: errorText is not set and no box appears.
  if (!m_connection) return false;
  dbg_PrintModule(TRC_DBOUT, DBG_TRACE6,
                  "========Start CKernelData::SendDBMessage DB content========\n");
  tables.TraceContent(TRC_DBOUT, DBG_TRACE6);
  dbg_PrintModule(TRC_DBOUT, DBG_TRACE6,
                  "========End CKernelData::SendDBMessage DB content========\n");

  const uint8_t* built = tables.BuildWireMessage(action, 1, true);
  if (built == nullptr) return false;
  // The built message belongs to the tables object, so it is copied and the session code is
  // entered in the copy, directly behind the message id byte.
  std::vector<uint8_t> message(built, built + tables.GetWireLength());
  WriteWire<int32_t>(message.data() + 1, m_sessionCode);

  MsgPosition reply = 0;
  const std::string address = m_connection->GetServerAddress();
  // A negative result and a zero position both mean that no reply came; there is then nothing to
  // remove from the connection.
  if (m_connection->SendAndWait(message.data(), reply) < 0 || reply == 0) {
    Deliver(FormatResString(kNoResponseId, {address}), errorText);
    dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "SendDBMessage - Server failed to repond\n");
    return false;
  }
  const uint8_t* answer = m_connection->GetReceivedMessage(reply);
  // A reply that cannot be fetched is given id 0 and ends in the branch for unexpected answers.
  const uint8_t msgIdOfReply = answer ? answer[0] : 0;
  if (msgIdOfReply == kAckMsgId) {
    dbg_PrintModule(TRC_DBOUT, DBG_TRACE2, "Received ack for db message\n");
    m_connection->PumpPendingMessages();
    m_connection->RemoveReceivedMessage(reply);
    return true;
  }
  if (msgIdOfReply == kErrorMsgId) {
    // The text ends at its NUL or at the end of the reply, whichever comes first.
    const int32_t length = ReadWire<int32_t>(answer + 5);
    std::string error;
    // The length counts the header: 42 leaves at most 12 characters of text, while 30 or less
    // leaves the error text empty. The text is copied because the reply it lies in is removed
    // below.
    if (length > int32_t(kHeaderSize)) {
      const char* text = reinterpret_cast<const char*>(answer + kHeaderSize);
      error.assign(text, strnlen(text, size_t(length) - kHeaderSize));
    }
    // The caller's string resource chooses the wording and receives the server address and the
    // server's own error text.
    Deliver(FormatResString(msgId, {address, error}), errorText);
    dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "Kernel db update failed. Error is: %s\n", error.c_str());
    m_connection->RemoveReceivedMessage(reply);
    return false;
  }
  // Only the trace records this case; errorText stays untouched, so a caller has to go by the
  // return value.
  dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "Unexpected server response message: %d\n",
                  int(msgIdOfReply));
  m_connection->RemoveReceivedMessage(reply);
  return false;
}

bool CKernelData::CreateNodesInServer(CDatabaseMsg& tables) {
  // The null errorText means that a missing reply or a refusal by the server is shown to the user
  // from within the call.
  if (SendDBMessage(tables, DB_CREATENEW, kCreateFailedId, nullptr)) return true;
  dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "Failed to create nodes in server database");
  return false;
}

// ---------------------------------------------------------------------------------------
// Merges

bool CKernelData::ParseDatabaseMessage(const uint8_t* message, size_t available) {
  // The old message is emptied before the new one is checked, so a rejected message cannot be
  // mistaken for the one before it. The lending flag goes with it, since the views of lent tables
  // are gone too.
  m_lastMessage.RemoveAll();
  m_lastMessageLends = false;
  m_lastMessage.SetAction(0);
  m_lastRemoteUniqueID = 0;
  // Checked before any header field is read, including the unique id taken below.
  if (message == nullptr || available < kDatabaseHeaderSize) return false;
  if (!m_lastMessage.ParseWireMessage(message, available)) {
    // A parse that failed part way may have left tables behind; they are removed so that no merge
    // sees half a message.
    m_lastMessage.RemoveAll();
    m_lastMessage.SetAction(0);
    return false;
  }
  m_lastRemoteUniqueID = ReadWire<int32_t>(message + kRemoteUniqueIdOffset);
  return true;
}

bool CKernelData::ApplyLastMessage() {
  // The result says whether the action was handled, not whether a row changed: the merge functions
  // return quietly when there are no tables.
  switch (m_lastMessage.GetAction()) {
    case DB_ADDNEW:
      // Until the first load arrives, additions meant for another session are ignored. The first
      // one carrying this session's code clears the flag, and later additions are accepted
      // whatever id they carry.
      if (m_firstLoadPending) {
        if (m_lastRemoteUniqueID != m_sessionCode) return false;
        m_firstLoadPending = false;
      }
      ApplyAddMessage();
      return true;
    case DB_UPDATE:
      ApplyUpdateMessage();
      return true;
    case DB_DELETE:
      ApplyDeleteMessage();
      return true;
    case DB_DESTROY:
      DropTables();
      return true;
    case DB_REFRESH:
      ReplaceTables();
      return true;
    default:
      return false;
  }
}

// Guards the merges that copy records byte for byte; with other offsets the values would land in
// the wrong fields. The last argument only names the kind of message in the trace.
bool CKernelData::AcceptsLayout(const CBaseData& server, const CBaseData& received,
                                const char* what) const {
  if (SameFields(server, received)) return true;
  dbg_PrintModule(TRC_DBIN, DBG_WARN, "%s message for table %d of another layout ignored\n", what,
                  int(received.GetTableId()));
  return false;
}

void CKernelData::ApplyAddMessage() {
  if (!m_tables) return;
  if (m_lastMessage.GetRelationCount() > 0) m_tables->CopyRelations(m_lastMessage);
  for (int t = 0; t < m_lastMessage.GetTableCount(); ++t) {
    CBaseData* received = m_lastMessage.GetTable(t);
    const int16_t id = received->GetTableId();
    CBaseData* server = m_tables->FindTableById(id);
    if (server == nullptr) {
      // A table new to the console (a reload) is taken over as parsed, not copied; this
      // message keeps a view of it until the next message replaces it.
      if (received->GetRecordCount() > 0 &&
          (received->GetKeyLength() == 0 || received->GetKeyBuffer() != nullptr) &&
          m_tables->FindTableByName(received->GetTableName()) == nullptr) {
        std::unique_ptr<CBaseData> taken = m_lastMessage.LendTable(t);
        taken->SettleAsCopy();
        m_tables->AddTable(taken.release());
        // Tells KeepLastMessageReadable that the message shares buffers with m_tables and needs
        // its own before those are released.
        m_lastMessageLends = true;
        // Fetched again because lending has changed what the message holds at this position, and
        // the node and system steps below still read rows through it.
        received = m_lastMessage.GetTable(t);
      } else {
        m_tables->AddTableCopy(received);
      }
    } else if (AcceptsLayout(*server, *received, "Add")) {
      // A row whose key already exists is overwritten and any other is appended, so receiving the
      // same keyed rows twice adds no duplicates. A table without a key finds no match, and all
      // its rows are appended.
      for (int i = 0; i < received->GetRecordCount(); ++i) {
        if (UpdateIndexed(server, received->GetRecord(i), received->GetKey(i)) < 0)
          server->AddRecord(received->GetRecord(i), nullptr);
      }
    }
    if (id == kNodeBaseTableId) {
      const FieldRef description = Field(received, "Description");
      const FieldRef mask = Field(received, "NodeTypeMask");
      const FieldRef number = Field(received, "Number");
      for (int i = 0; i < received->GetRecordCount(); ++i) {
        const uint8_t* row = received->GetRecord(i);
        // The user's own node is the first row whose mask is exactly 1 and whose description is
        // the user name in any letter case. Without such a row the number found earlier is kept.
        if (IntAt(row, mask) == 1 && EqualsNoCase(TextAt(row, description), m_userName)) {
          m_adminNodeNumber = TextAt(row, number);
          break;
        }
      }
      SizeNodeStatusMap(*received);
    } else if (id == kSystemTableId && received->GetRecordCount() > 0) {
      m_sysName = RowText(received, received->GetRecord(0), "SysName");
    }
  }
}

// The property sheet, the views and the server frames are told in turn, with the same hint.
// Without a document there is nobody to tell.
void CKernelData::AnnounceServerDataChanged() {
  if (m_document == nullptr) return;
  if (IDocumentUpdateTarget* sheet = m_document->GetPropertySheet())
    sheet->OnDocumentUpdate(HINT_SERVER_DATA_CHANGED, this);
  m_document->UpdateAllViews(HINT_SERVER_DATA_CHANGED, this);
  m_document->NotifyServerFrames(HINT_SERVER_DATA_CHANGED, this);
}

// The key changes of one table's rows in an update message. When the cascade cannot come
// back to the table they are carried together after its rows are updated (one pass per
// related table), else each as soon as it is made.
class CKernelData::KeyChanges {
 public:
  KeyChanges(CDatabaseMsg& tables, int16_t tableId)
      : m_tables(tables), m_tableId(tableId), m_deferred(tables.CanBatchKeyChanges(tableId)) {}
  // Only the two pointers are kept. They lead into m_lastMessage, which must stay unchanged until
  // the changes have been flushed.
  void Add(const uint8_t* record, const uint8_t* oldKey) { m_pending.push_back({record, oldKey}); }
  // Carries the pending changes unless they may wait (`all`: they may not).
  void Flush(bool all = false) {
    // With three key changes in one table, a deferred set makes one cascade call with all three at
    // the end, while the other kind makes a call for each row as it comes.
    if (m_pending.empty() || (m_deferred && !all)) return;
    m_tables.CascadeKeyChanges(m_tableId, m_pending);
    m_pending.clear();
  }

 private:
  CDatabaseMsg& m_tables;
  int16_t m_tableId;
  bool m_deferred;
  std::vector<CDatabaseMsg::KeyChange> m_pending;
};

void CKernelData::ApplyUpdateMessage() {
  if (!m_tables) return;
  // Everything but NodeBase first, so that a node's related rows are in place when the node
  // itself changes.
  for (int t = 0; t < m_lastMessage.GetTableCount(); ++t) {
    CBaseData* received = m_lastMessage.GetTable(t);
    const int16_t id = received->GetTableId();
    if (id == kNodeBaseTableId) continue;
    CBaseData* server = m_tables->FindTableById(id);
    if (server == nullptr) {
      dbg_PrintModule(TRC_DBIN, DBG_WARN, "Update message received and table does not exist: %d\n",
                      int(id));
      continue;
    }
    if (!AcceptsLayout(*server, *received, "Update")) continue;
    const FieldRef adminPassword = Field(received, "AdminPassword");
    // The administrator is recognised by the name in the old key, so the row is still found when
    // the same update renames it. For other tables the -1 switches the password check off.
    const int adminKey = id == kAdminTableId ? received->GetKeyComponentOffset("AdminName") : -1;
    const FieldRef adminName = Field(received, "AdminName");
    KeyChanges changes(*m_tables, id);
    for (int i = 0; i < received->GetRecordCount(); ++i) {
      const uint8_t* record = received->GetRecord(i);
      const uint8_t* oldKey = received->GetKey(i);
      const int row = UpdateIndexed(server, record, oldKey);
      if (row < 0) {
        // After a successful update the row bears the new key. If it no longer equals the old one,
        // the related rows still refer to the old value and have to follow.
        dbg_PrintModule(TRC_DBOUT, DBG_WARN, "Update of table record failed: %d\n", int(id));
      } else if (!server->KeyEquals(row, oldKey)) {
        changes.Add(record, oldKey);
        changes.Flush();
      }
      if (adminKey >= 0 && adminName.index >= 0) {
        const uint8_t* key = oldKey + adminKey;
        if (std::string(reinterpret_cast<const char*>(key), FieldTextLength(key, adminName.size)) ==
                m_adminNodeNumber &&
            !m_password.empty()) {
          const std::string stored = TextAt(record, adminPassword);
          // If the stored password of the user's own row no longer agrees with the one in memory,
          // that one is out of date and is forgotten. A document saved afterwards then holds an
          // empty password.
          if (!CompareScrambled(stored.c_str(), m_password.c_str())) m_password.clear();
        }
      }
    }
    // Nothing is flushed on destruction, so without this call the changes of a table that may
    // batch them would be lost.
    changes.Flush(true);
  }

  CBaseData* receivedNodes = m_lastMessage.FindTableById(kNodeBaseTableId);
  CBaseData* serverNodes = m_tables->FindTableById(kNodeBaseTableId);
  if (receivedNodes != nullptr && serverNodes != nullptr &&
      AcceptsLayout(*serverNodes, *receivedNodes, "Update")) {
    const FieldRef number = Field(receivedNodes, "Number");
    const FieldRef unique = Field(receivedNodes, "UniqueID");
    const FieldRef description = Field(receivedNodes, "Description");
    const int keyNumber = receivedNodes->GetKeyComponentOffset("Number");
    KeyChanges changes(*m_tables, kNodeBaseTableId);
    for (int i = 0; i < receivedNodes->GetRecordCount(); ++i) {
      const uint8_t* record = receivedNodes->GetRecord(i);
      const uint8_t* oldKey = receivedNodes->GetKey(i);
      const int row = UpdateIndexed(serverNodes, record, oldKey);
      if (row < 0) {
        dbg_PrintModule(TRC_DBIN, DBG_WARN, "Update of table record failed: %d\n/",
                        int(kNodeBaseTableId));
      } else if (!serverNodes->KeyEquals(row, oldKey)) {
        changes.Add(record, oldKey);
        changes.Flush();
      }
      const std::string newNumber = TextAt(record, number);
      // The user's own node is the one whose UniqueID equals the session code. Its description is
      // the user name, which is saved with the document, so a new one also marks the document as
      // modified.
      if (IntAt(record, unique) == m_sessionCode) {
        const std::string newDescription = TextAt(record, description);
        if (newDescription != m_userName) {
          m_userName = newDescription;
          if (m_document) m_document->SetModifiedFlag();
          // The views read the tables: the changes so far are carried first.
          changes.Flush(true);
          AnnounceServerDataChanged();
        }
      }
      if (keyNumber >= 0 && number.index >= 0) {
        const uint8_t* old = oldKey + keyNumber;
        const std::string oldNumber(reinterpret_cast<const char*>(old),
                                    FieldTextLength(old, number.size));
        // Status entries are keyed by node number, so a renumbered node would lose its status
        // unless the entry moved along. A node that has no entry is not given one.
        if (oldNumber != newNumber) {
          auto entry = m_nodeStatus.find(oldNumber);
          if (entry != m_nodeStatus.end()) {
            // Copied before the removal, which destroys the entry and, if it was the last one,
            // replaces the whole map. An entry already present under the new number is
            // overwritten.
            CNodeStatus moved = entry->second;
            RemoveNodeStatus(oldNumber);
            NodeStatusAt(newNumber) = moved;
          }
        }
      }
    }
    changes.Flush(true);
  }

  if (CBaseData* system = m_lastMessage.FindTableById(kSystemTableId)) {
    if (system->GetRecordCount() > 0) {
      const std::string name = RowText(system, system->GetRecord(0), "SysName");
      // Compared first, so that an update of other system fields does not announce a new name.
      if (name != m_sysName) {
        m_sysName = name;
        AnnounceServerDataChanged();
      }
    }
  }
}

void CKernelData::ApplyDeleteMessage() {
  if (!m_tables) return;
  for (int t = 0; t < m_lastMessage.GetTableCount(); ++t) {
    CBaseData* received = m_lastMessage.GetTable(t);
    const int16_t id = received->GetTableId();
    CBaseData* server = m_tables->FindTableById(id);
    if (server == nullptr) {
      dbg_PrintModule(TRC_DBIN, DBG_WARN, "Delete message received and table does not exist: %d\n",
                      int(id));
      continue;
    }
    if (!AcceptsLayout(*server, *received, "Delete")) continue;
    const FieldRef number = Field(received, "Number");
    if (!m_tables->CanBatchDeletes(id)) {
      // The cascade comes back to this table or its steps depend on their order: row by row.
      for (int i = 0; i < received->GetRecordCount(); ++i) {
        const uint8_t* key = received->GetKey(i);
        if (!DeleteIndexed(server, key)) {
          dbg_PrintModule(TRC_DBIN, DBG_WARN, "Delete of table record failed: %d\n", int(id));
        } else {
          // Related rows are removed only after the row itself was found and deleted; a key that
          // matched nothing starts no cascade.
          m_tables->CascadeDelete(id, key);
        }
        // Done even when the row was not found, so that no status remains for a node the server
        // has deleted.
        if (id == kNodeBaseTableId) RemoveNodeStatus(TextAt(received->GetRecord(i), number));
      }
      continue;
    }
    // The cascade never touches this table: each key takes the last row still holding it,
    // all rows go in one pass, then the cascade runs once for all of them.
    std::vector<uint8_t> taken(server->GetRecordCount(), 0);
    std::vector<int> rows;
    std::vector<const uint8_t*> keys;
    for (int i = 0; i < received->GetRecordCount(); ++i) {
      const uint8_t* key = received->GetKey(i);
      const int row = server->GetKeyLength() ? FindLastUntaken(server, key, taken) : -1;
      if (row < 0) {
        dbg_PrintModule(TRC_DBIN, DBG_WARN, "Delete of table record failed: %d\n", int(id));
      } else {
        taken[row] = 1;
        rows.push_back(row);
        keys.push_back(key);
      }
      if (id == kNodeBaseTableId) RemoveNodeStatus(TextAt(received->GetRecord(i), number));
    }
    // With no row found there is nothing to delete and nothing to cascade.
    if (rows.empty()) continue;
    server->DeleteRecords(rows);
    m_tables->CascadeDeletes(id, keys);
  }
}

void CKernelData::DropTables() {
  // Removes whole tables named by the message and starts no cascade; the status entries and the
  // totals stay as they are.
  if (!m_tables) return;
  for (int t = 0; t < m_lastMessage.GetTableCount(); ++t) {
    const int16_t id = m_lastMessage.GetTable(t)->GetTableId();
    m_tables->RemoveTableById(id);
  }
}

void CKernelData::ReplaceTables() {
  if (!m_tables) return;
  for (int t = 0; t < m_lastMessage.GetTableCount(); ++t) {
    CBaseData* received = m_lastMessage.GetTable(t);
    CBaseData* server = m_tables->FindTableById(received->GetTableId());
    // Only tables already present are replaced; unlike an addition, a refresh does not bring in
    // new ones.
    if (server == nullptr) continue;
    server->CopyFrom(received, -1);
  }
}

// ---------------------------------------------------------------------------------------
// Status

CNodeStatus* CKernelData::FindNodeStatus(const std::string& number) {
  // Does not create an entry, so asking about an unknown node leaves the map unchanged. The
  // pointer stays valid while other entries are added and ends when its own is removed.
  auto found = m_nodeStatus.find(number);
  return found == m_nodeStatus.end() ? nullptr : &found->second;
}

// Creates a missing entry. The buckets are allocated at the chosen size before the first
// insertion, and again after FreeStatusMap has given them up.
CNodeStatus& CKernelData::NodeStatusAt(const std::string& number) {
  if (!m_statusHashAllocated) {
    m_nodeStatus.rehash(m_statusHashSize);
    m_statusHashAllocated = true;
  }
  return m_nodeStatus[number];
}

void CKernelData::RemoveNodeStatus(const std::string& number) {
  if (m_nodeStatus.erase(number) != 0 && m_nodeStatus.empty()) FreeStatusMap();
}

void CKernelData::FreeStatusMap() {
  // Assigning a new map also gives back the bucket array. The chosen size is kept, so the next
  // NodeStatusAt can allocate it again.
  m_nodeStatus = {};
  m_statusHashAllocated = false;
}

void CKernelData::ApplyDistributionStatus(const CDistributionStatusMsg& message, bool countTotals) {
  m_lastStatusNode = message.nodeNumber;
  CNodeStatus& entry = NodeStatusAt(message.nodeNumber);
  // The entry is changed in place below, so the old figures must be read first; the totals are
  // corrected by the difference rather than summed over all nodes.
  const uint32_t oldWord = entry.GetNodeWord();
  const int16_t oldTalking = entry.GetTalkingCalls();
  const int32_t oldBandwidth = entry.GetTalkingBandwidth();
  const int oldEndpointCalls = int(entry.GetEndpointCalls().size());
  const bool wasMaster = IsMaster(oldWord);

  entry.ApplyDistributionStatus(message);

  const uint32_t newWord = entry.GetNodeWord();
  // Adjusted for each message, whatever the node word or countTotals says: an entry going from 3
  // to 5 endpoint calls adds 2.
  m_endpointCalls =
      int16_t(m_endpointCalls + int(entry.GetEndpointCalls().size()) - oldEndpointCalls);
  // The ordinary totals move only if neither the old nor the new word has a multicast bit. The
  // flag countTotals affects these two totals and not the multicast figures.
  if ((oldWord & kMulticastBits) == 0 && (newWord & kMulticastBits) == 0) {
    if (countTotals) {
      m_talkingCalls = int16_t(m_talkingCalls + entry.GetTalkingCalls() - oldTalking);
      m_talkingBandwidth += entry.GetTalkingBandwidth() - oldBandwidth;
    }
    return;
  }
  // A master's bandwidth is already in the sum, so only the difference is added, even when it
  // stops being one: going from 512 to 0 takes off 512 and one master.
  if (wasMaster) {
    if (!IsMaster(newWord)) --m_multicastMasters;
    m_multicastBandwidth += entry.GetTalkingBandwidth() - oldBandwidth;
  } else if (IsMaster(newWord)) {
    // The node was not counted as a master before, so its whole bandwidth is added instead of a
    // difference. A node that is a master neither before nor after changes nothing.
    ++m_multicastMasters;
    m_multicastBandwidth += entry.GetTalkingBandwidth();
  }
}

// Creates the entry if the node has none. The totals are left alone.
void CKernelData::ApplyEndpointStatusReport(const CStatusNetMsg& message) {
  m_lastStatusNode = message.GetNodeName();
  NodeStatusAt(message.GetNodeName()).ApplyEndpointStatusReport(message);
}

unsigned CKernelData::StatusHashSizeFor(uint16_t count) {
  // Allows a fifth more than the count, rounded down, and takes the next size in the list: 100
  // gives 120 and then 127, while 194 gives 232 and then 239, because 233 is skipped. Above 1223
  // the figure itself is used, so 1100 gives 1320.
  const uint16_t v = static_cast<uint16_t>(unsigned(count) * 12u / 10u);
  auto at = std::lower_bound(kStatusHashSizes.begin(), kStatusHashSizes.end(), v);
  return at == kStatusHashSizes.end() ? v : *at;
}

void CKernelData::SizeNodeStatusMap(const CBaseData& nodeTable) {
  // A map in use is not resized, as the assignment below would throw away its entries.
  if (!m_nodeStatus.empty()) return;
  const FieldRef mask = Field(&nodeTable, "NodeTypeMask");
  const FieldRef description = Field(&nodeTable, "Description");
  uint16_t count = 0;
  for (int i = nodeTable.GetRecordCount() - 1; i >= 0; --i) {
    const uint64_t kind = uint64_t(IntAt(nodeTable.GetRecord(i), mask));
    if ((uint32_t(kind) & kStatusKindsLow) == 0 && (uint32_t(kind >> 32) & kStatusKindsHigh) == 0)
      continue;
    // Template rows can have a status kind without being live nodes, so they would only inflate
    // the size.
    if (TextAt(nodeTable.GetRecord(i), description) == "Template") continue;
    ++count;
  }
  m_statusHashSize = StatusHashSizeFor(count);
  m_nodeStatus = {};
  m_nodeStatus.rehash(m_statusHashSize);
  m_statusHashAllocated = true;
}

// ---------------------------------------------------------------------------------------
// Life cycle

void CKernelData::KeepLastMessageReadable() {
  // Needed only after a table was handed over by ApplyAddMessage. It must run before m_tables is
  // released, or the message would point into freed buffers and FindAdminInLastMessage could no
  // longer read it.
  if (!m_lastMessageLends) return;
  for (int t = 0; t < m_lastMessage.GetTableCount(); ++t) m_lastMessage.GetTable(t)->OwnBuffers();
  m_lastMessageLends = false;
}

void CKernelData::ResetData() {
  KeepLastMessageReadable();
  // The totals are kept by differences against the status entries, so they have to return to zero
  // together with the map.
  if (m_tables) {
    m_tables.reset();
    FreeStatusMap();
    m_talkingCalls = m_multicastMasters = m_endpointCalls = 0;
    m_talkingBandwidth = m_multicastBandwidth = 0;
  }
  // Leaves an empty set of tables, ready for a first load. Without it the merge functions would
  // return at once.
  m_tables = std::make_unique<CDatabaseMsg>();
}

// Leaves no tables at all: lookups then find nothing and merges do nothing until ResetData creates
// a new set.
void CKernelData::DropData() {
  KeepLastMessageReadable();
  m_tables.reset();
  FreeStatusMap();
  m_talkingCalls = m_multicastMasters = m_endpointCalls = 0;
  m_talkingBandwidth = m_multicastBandwidth = 0;
}
