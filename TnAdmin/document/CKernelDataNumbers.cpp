// Number rules and call destinations of one server: dialable numbers, free numbers and
// aliases, proposed Numbers of new nodes and the real destination of a call.
#include "CKernelData.h"

#include "ItemNames.h"
#include "NumberBlockers.h"

#include "trace/DebugTrace.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>

namespace {

constexpr int16_t kH323TableId = 49;
constexpr int16_t kHuntingGroupsDirTableId = 59;
constexpr int16_t kSecondaryAliasesTableId = 94;

// Bits of a node's NodeTypeMask. Some tests compare the whole mask with one of these values, so a
// row with further bits set does not match; others test single bits with &. Keep the two forms
// apart when changing a test.
constexpr uint64_t kZone = 0x4;
constexpr uint64_t kShortDial = 0x10;
constexpr uint64_t kHuntingGroup = 0x20000;
constexpr uint64_t kGatekeeper = 0x8000000;
constexpr uint64_t kExternalPrefix = 0x10000000;
// Kept in halves because IsDialableNumber takes its kind masks as two 32-bit words; kNonEndpoint
// joins them for tests on a whole mask. The zone and external-prefix bits are not part of it, so
// passing it as the excluded mask leaves the inter-zone and external tests switched on.
constexpr uint32_t kNonEndpointLow = 0xc0048881u;
constexpr uint32_t kNonEndpointHigh = 0x36559eu;
constexpr uint64_t kNonEndpoint = (uint64_t(kNonEndpointHigh) << 32) | kNonEndpointLow;
// Zones and the gatekeeper collide with a new number only when equal.
constexpr uint32_t kEqualOnlyLow = 0x8000004u;

// String table ids. 1019 is only handed back through errorId, 1015 is its message box counterpart,
// and 1592 and 1593 are yes/no questions taking a description and a number.
constexpr unsigned kUnknownExtensionId = 1019;
constexpr unsigned kNotDialableId = 1015;
constexpr unsigned kNumberUsedId = 1032;
constexpr unsigned kInvalidE164Id = 1557;
constexpr unsigned kE164TooLongId = 1561;
constexpr unsigned kInvalidEmailId = 1567;
constexpr unsigned kAddressUsedId = 1184;
constexpr unsigned kDestinationBusyId = 1592;
constexpr unsigned kDestinationUnreachableId = 1593;

// Longest Number accepted: 32 characters pass, 33 are refused. It limits both typed numbers and
// those proposed from a group prefix.
constexpr size_t kMaxNumberLength = 32;
constexpr const char* kNumberCharacters = "0123456789*#";

// Fast reads of one field of many rows.
struct Column {
  // -1 marks a field that can't be read; TextOf then gives "" and IntOf gives 0, so callers need
  // no test of their own.
  int32_t offset = -1;
  uint16_t size = 0;
  int32_t type = 0;
};

// Looks a field up by name once, so that a loop over rows needs no further name searches. A null
// table, an unknown name or a field reaching past the record end all give the unreadable column.
Column ColumnOf(const CBaseData* table, const char* name) {
  Column c;
  if (table == nullptr) return c;
  const int index = table->GetFieldIndex(name);
  if (index < 0) return c;
  const uint32_t offset = table->GetFieldOffset(index);
  c.size = table->GetFieldSizeByIndex(index);
  c.type = table->GetFieldType(index);
  // The sum is made in 64 bits so that a huge offset from a server-described layout can't wrap
  // round and pass the length test.
  if (uint64_t(offset) + c.size > table->GetRecordLength()) return Column();
  c.offset = int32_t(offset);
  return c;
}

// The view points into the row itself, so it lives only as long as the row does; copy it before
// anything can merge new tables.
std::string_view TextOf(const uint8_t* row, const Column& c) {
  if (row == nullptr || c.offset < 0) return {};
  const char* p = reinterpret_cast<const char*>(row + c.offset);
  return std::string_view(p, FieldTextLength(reinterpret_cast<const uint8_t*>(p), c.size));
}

int64_t IntOf(const uint8_t* row, const Column& c) {
  if (row == nullptr || c.offset < 0) return 0;
  const uint8_t* p = row + c.offset;
  return FieldIntValue(p, c.size, c.type == FT_BOOL);
}

// Exact, case-sensitive prefix test. An empty prefix matches every text, which is why callers test
// the gatekeeper's Number for emptiness first.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The node table's fields the dialable test reads, looked up once for many rows.
struct NodeColumns {
  explicit NodeColumns(const CBaseData* nodes)
      : number(ColumnOf(nodes, "Number")),
        mask(ColumnOf(nodes, "NodeTypeMask")),
        description(ColumnOf(nodes, "Description")) {}
  Column number, mask, description;
};

// The Numbers of the external-prefix rows.
std::vector<std::string_view> ExternalPrefixes(const CBaseData* nodes, const NodeColumns& c) {
  // The collected views refer to the node table's rows, so the list must not outlive the next
  // merge.
  std::vector<std::string_view> prefixes;
  for (int i = 0; i < nodes->GetRecordCount(); ++i)
    if (uint64_t(IntOf(nodes->GetRecord(i), c.mask)) == kExternalPrefix)
      prefixes.push_back(TextOf(nodes->GetRecord(i), c.number));
  return prefixes;
}

// A text longer than one of the prefixes and starting with it.
bool HasExternalPrefix(std::string_view text, const std::vector<std::string_view>& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) {
    return text.size() > p.size() && StartsWith(text, p);
  });
}

// The dialable test of the row a text names: no template, of a kind the bits allow (or not of
// a kind they exclude), no hunting group of type 7.
bool IsDialableRow(const CKernelData& data, const NodeColumns& c, const uint8_t* row,
                   uint64_t kindBits, bool byAllowed) {
  // Template rows are never dialable, whatever kind they have.
  if (TextOf(row, c.description) == "Template") return false;
  const uint64_t mask = uint64_t(IntOf(row, c.mask));
  // The two modes are not mirror images. With allowed bits, one shared bit is enough. With
  // excluded bits, the row fails only if its whole mask lies inside them: for excluded 0x5, mask
  // 0x1 fails, but mask 0x11 keeps 0x10 and passes. A mask of 0 fails in both modes.
  if (byAllowed ? (mask & kindBits) == 0 : (mask & ~kindBits) == 0) return false;
  if (mask == kHuntingGroup) {
    // The type is held in a separate table under the same Number. A hunting group without a row
    // there stays dialable.
    const uint8_t* hunting = data.FindRecord(TextOf(row, c.number), kHuntingGroupsDirTableId);
    if (hunting != nullptr && CKernelData::RowInt(data.GetTable(kHuntingGroupsDirTableId), hunting,
                                                  "HuntingGroupType") == 7)
      return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

// Gives one spelling per key for the loop guards, to agree with FindRecord, which ignores case in
// text keys.
std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void Warn(const std::string& text) { ShowMessageBox(text, MB_OK | MB_ICONEXCLAMATION); }

bool AskAnyway(unsigned id, std::string_view description, std::string_view number) {
  const std::string text = FormatResString(id, {std::string(description), std::string(number)});
  // No is the default button, so only a deliberate Yes lets the call go on.
  return ShowMessageBox(text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Resolving dialled texts

std::string CKernelData::GetGatekeeperNumber() const {
  const CBaseData* nodes = GetTable(kNodeBaseTableId);
  if (nodes == nullptr) return {};
  const Column number = ColumnOf(nodes, "Number");
  const Column mask = ColumnOf(nodes, "NodeTypeMask");
  // Searches from the end, so the last row wins if several have exactly the gatekeeper mask. The
  // result is empty when there is none.
  for (int i = nodes->GetRecordCount() - 1; i >= 0; --i) {
    const uint8_t* row = nodes->GetRecord(i);
    if (uint64_t(IntOf(row, mask)) == kGatekeeper) return std::string(TextOf(row, number));
  }
  return {};
}

void CKernelData::ResolveShortDial(std::string& text) const {
  const CBaseData* nodes = GetTable(kNodeBaseTableId);
  std::set<std::string> passed;
  while (nodes != nullptr) {
    const uint8_t* row = FindRecord(text, kNodeBaseTableId);
    if (row == nullptr || uint64_t(RowInt(nodes, row, "NodeTypeMask")) != kShortDial ||
        RowInt(nodes, row, "FONEnabled") == 0)
      break;
    // Each short dial may be passed once, which bounds the loop by the number of rows. With 10
    // leading to 20 and 20 back to 10, the third pass finds 10 in the set and the text becomes
    // empty. Lower case is used because "AB" and "ab" find the same row.
    if (!passed.insert(Lower(text)).second) {
      // Short dials that lead back to themselves reach nothing.
      dbg_PrintModule(TRC_RCI, DBG_WARN, "Short dial %s leads back to itself\n", text.c_str());
      text.clear();
      return;
    }
    text = RowText(nodes, row, "FollowOnNumber");
  }
  // Done once, after the chain has ended, so a follow-on target may carry the gatekeeper's Number
  // too. With gatekeeper 49, the text 49123 becomes 123, and 49 alone becomes empty.
  const std::string gatekeeper = GetGatekeeperNumber();
  if (!text.empty() && !gatekeeper.empty() && StartsWith(text, gatekeeper))
    text.erase(0, gatekeeper.size());
}

void CKernelData::ResolveNumber(const std::string& dialled, std::string& node, std::string* full,
                                int* code) const {
  // The outputs are emptied before the input is read, so node and full must not be the same string
  // as dialled.
  node.clear();
  if (full != nullptr) full->clear();
  if (code != nullptr) *code = 0;
  std::string text = dialled;
  ResolveShortDial(text);
  // Must come before the searches: an empty text would equal the empty address of any node that
  // has none.
  if (text.empty()) return;
  auto found = [&](std::string_view number, const std::string& fullNumber, int how) {
    node = std::string(number);
    if (full != nullptr) *full = fullNumber;
    if (code != nullptr) *code = how;
  };

  if (const CBaseData* nodes = GetTable(kNodeBaseTableId)) {
    const Column number = ColumnOf(nodes, "Number");
    const Column address = ColumnOf(nodes, "StrIPAddress");
    // The scan runs from the last row and stops at the first hit; it does not look for the longest
    // prefix. If a row 12 is followed by a row 1, dialling 123 reaches node 1. Within a row the
    // Number is tried before the address.
    for (int i = nodes->GetRecordCount() - 1; i >= 0; --i) {
      const uint8_t* row = nodes->GetRecord(i);
      const std::string_view n = TextOf(row, number);
      if (StartsWith(text, n)) {
        // The digits after the node's Number are kept in the full text, so dialling 20012 for node
        // 200 gives node 200 and full 20012.
        found(n, std::string(n) + text.substr(n.size()), 0);
        return;
      }
      if (text == TextOf(row, address)) {
        found(n, std::string(n), 2);
        return;
      }
    }
  }
  if (const CBaseData* h323 = GetTable(kH323TableId)) {
    const Column alias = ColumnOf(h323, "Alias");
    for (int i = h323->GetRecordCount() - 1; i >= 0; --i) {
      const uint8_t* row = h323->GetRecord(i);
      // Here the whole alias must match, without regard to case, and the row's own alias type
      // becomes the code. These aliases are tried only after no node matched by Number or address.
      if (!EqualsNoCase(TextOf(row, alias), text)) continue;
      const std::string n = RowText(h323, row, "Number");
      found(n, n, int(uint8_t(RowInt(h323, row, "AliasType"))));
      return;
    }
  }
  if (const CBaseData* aliases = GetTable(kSecondaryAliasesTableId)) {
    const Column alias = ColumnOf(aliases, "Alias");
    const Column type = ColumnOf(aliases, "AliasType");
    for (int i = aliases->GetRecordCount() - 1; i >= 0; --i) {
      const uint8_t* row = aliases->GetRecord(i);
      const std::string_view a = TextOf(row, alias);
      const int t = int(uint8_t(IntOf(row, type)));
      const std::string n = RowText(aliases, row, "Number");
      // Secondary aliases with a type other than 0 must match completely and with the same case.
      if (t != 0 && a == text) {
        found(n, n, t);
        return;
      }
      // An alias of type 0 acts as a number prefix and is replaced by the node's Number. With
      // alias 55 for node 200, dialling 5512 gives node 200 and full 20012.
      if (t == 0 && StartsWith(text, a)) {
        found(n, n + text.substr(a.size()), 0);
        return;
      }
    }
  }
}

bool CKernelData::IsExternalNumber(const std::string& text) const {
  const CBaseData* nodes = GetTable(kNodeBaseTableId);
  if (nodes == nullptr) return false;
  return HasExternalPrefix(text, ExternalPrefixes(nodes, NodeColumns(nodes)));
}

// Tells whether a text leads to another zone: either the gatekeeper's Number followed by something
// dialable, or a zone's Number followed by at least one more character.
bool CKernelData::IsInterZoneNumber(const std::string& text) const {
  if (text.empty()) return false;
  const std::string gatekeeper = GetGatekeeperNumber();
  // A text that starts with the gatekeeper's Number is decided here and never reaches the zone
  // rows. IsDialableNumber may call back into this method, but with the non-empty prefix removed,
  // so the text gets shorter each time and the recursion ends. Passing &error keeps the inner test
  // from opening a message box.
  if (!gatekeeper.empty() && StartsWith(text, gatekeeper)) {
    const std::string rest = text.substr(gatekeeper.size());
    unsigned error = 0;
    return !rest.empty() &&
           IsDialableNumber(rest, &error, kNonEndpointLow, kNonEndpointHigh, 0, 0, false);
  }
  const CBaseData* nodes = GetTable(kNodeBaseTableId);
  if (nodes == nullptr) return false;
  const Column number = ColumnOf(nodes, "Number");
  const Column mask = ColumnOf(nodes, "NodeTypeMask");
  for (int i = nodes->GetRecordCount() - 1; i >= 0; --i) {
    const uint8_t* row = nodes->GetRecord(i);
    if (uint64_t(IntOf(row, mask)) != kZone) continue;
    const std::string_view n = TextOf(row, number);
    // The zone's own Number is not enough: with zone 7, the text 71 is inter-zone and 7 is not.
    if (n.size() < text.size() && StartsWith(text, n)) return true;
  }
  return false;
}

// Accepts a text as an external number, as an inter-zone number or through the node row it names,
// in that order. A non-zero allowed mask makes the excluded mask irrelevant. With errorId the
// failure is reported silently through it, without it by a message box; on success *errorId is
// left as it was.
bool CKernelData::IsDialableNumber(const std::string& text, unsigned* errorId, uint32_t excludedLow,
                                   uint32_t excludedHigh, uint32_t allowedLow, uint32_t allowedHigh,
                                   bool prefix) const {
  auto fail = [&] {
    if (errorId != nullptr)
      *errorId = kUnknownExtensionId;
    else
      Warn(LoadResString(kNotDialableId));
    return false;
  };
  if (text.empty()) return fail();

  uint64_t excluded = (uint64_t(excludedHigh) << 32) | excludedLow;
  uint64_t allowed = (uint64_t(allowedHigh) << 32) | allowedLow;
  // Fixed before the bits below are removed. If only the zone bit was allowed, the mask becomes 0
  // and must then match no row, rather than switch to the excluded rule.
  const bool byAllowed = allowed != 0;
  bool interZone = false;
  if (byAllowed) {
    if (allowed & kZone) {
      // Zones and external prefixes are judged by the text, not by the row it names. Their bits
      // are therefore taken out of the row test and turned into the two text tests, so the bare
      // Number of a zone or prefix row does not pass on that bit.
      allowed &= ~kZone;
      interZone = true;
    }
    if (allowed & kExternalPrefix) {
      allowed &= ~kExternalPrefix;
      if (IsExternalNumber(text)) return true;
    }
  } else {
    // The same move in the excluded mode: a kind the caller did not exclude gets its text test,
    // and is then excluded from the row test.
    if (!(excluded & kZone)) {
      excluded |= kZone;
      interZone = true;
    }
    if (!(excluded & kExternalPrefix)) {
      excluded |= kExternalPrefix;
      if (IsExternalNumber(text)) return true;
    }
  }
  if (interZone && IsInterZoneNumber(text)) return true;

  const uint8_t* row = FindRecord(text, kNodeBaseTableId);
  // Tries ever longer beginnings of the text and keeps the first that names a row, so the shortest
  // wins: for 1234 with rows 12 and 123 it takes 12. If that row then fails the test, longer ones
  // are not tried.
  for (size_t length = 1; row == nullptr && prefix && length < text.size(); ++length)
    row = FindRecord(text.substr(0, length), kNodeBaseTableId);
  if (row == nullptr) return fail();
  const NodeColumns columns(GetTable(kNodeBaseTableId));
  if (!IsDialableRow(*this, columns, row, byAllowed ? allowed : excluded, byAllowed)) return fail();
  return true;
}

bool CKernelData::IsDialableNumber(const std::string& text, unsigned* errorId, uint32_t allowedLow,
                                   uint32_t allowedHigh, bool prefix) const {
  return IsDialableNumber(text, errorId, 0, 0, allowedLow, allowedHigh, prefix);
}

// ---------------------------------------------------------------------------------------
// Free numbers and aliases

bool CKernelData::IsNumberFree(const std::string& number, const std::string& current,
                               bool show) const {
  // An unchanged number is accepted before any other rule, so an existing value that breaks the
  // format or length rule can still be kept.
  if (number == current) return true;
  if (number.empty() || number.find_first_not_of(kNumberCharacters) != std::string::npos) {
    if (show) Warn(LoadResString(kInvalidE164Id));
    return false;
  }
  if (number.size() > kMaxNumberLength) {
    if (show) Warn(FormatResString(kE164TooLongId, {std::to_string(kMaxNumberLength)}));
    return false;
  }
  auto used = [&](std::string_view by, std::string_view owner) {
    if (show) Warn(FormatResString(kNumberUsedId, {std::string(by), std::string(owner)}));
    return false;
  };
  // Two numbers collide when either begins with the other, since dialled texts are matched by
  // prefix. 12 and 123 collide in both directions; 12 and 13 do not.
  auto overlaps = [&](std::string_view other) {
    return other.size() <= number.size() ? StartsWith(number, other) : StartsWith(other, number);
  };
  auto ownerDescription = [&](std::string_view owner) {
    return RowText(GetTable(kNodeBaseTableId), FindRecord(std::string(owner), kNodeBaseTableId),
                   "Description");
  };

  if (const CBaseData* groups = GetTable(kGroupsTableId)) {
    const Column n = ColumnOf(groups, "Number");
    for (int i = 0; i < groups->GetRecordCount(); ++i) {
      const uint8_t* row = groups->GetRecord(i);
      const std::string_view other = TextOf(row, n);
      if (other != current && overlaps(other)) return used(other, RowText(groups, row, "Name"));
    }
  }
  if (const CBaseData* nodes = GetTable(kNodeBaseTableId)) {
    const Column n = ColumnOf(nodes, "Number");
    const Column mask = ColumnOf(nodes, "NodeTypeMask");
    const int count = nodes->GetRecordCount();
    for (int i = 0; i < count; ++i) {
      const uint8_t* row = nodes->GetRecord(i);
      const std::string_view other = TextOf(row, n);
      if (!overlaps(other) || other == current) continue;
      // One of the two bits is enough here. With a zone 7, the number 71 stays free and only 7
      // itself is taken. Both bits lie in the low half, so the cut to 32 bits loses nothing.
      if ((uint32_t(IntOf(row, mask)) & kEqualOnlyLow) != 0 && other != number) continue;
      return used(other, RowText(nodes, row, "Description"));
    }
  }
  if (const CBaseData* h323 = GetTable(kH323TableId)) {
    const Column n = ColumnOf(h323, "Number");
    const Column alias = ColumnOf(h323, "Alias");
    const Column type = ColumnOf(h323, "AliasType");
    for (int i = 0; i < h323->GetRecordCount(); ++i) {
      const uint8_t* row = h323->GetRecord(i);
      // Only aliases of type 0 are numbers; the others can't collide with one.
      if (IntOf(row, type) != 0) continue;
      const std::string_view other = TextOf(row, alias);
      if (other.empty() || other == current || !overlaps(other)) continue;
      // The node being renumbered is not blocked by its own alias.
      if (TextOf(row, n) == current) continue;
      return used(other, ownerDescription(TextOf(row, n)));
    }
  }
  if (const CBaseData* aliases = GetTable(kSecondaryAliasesTableId)) {
    const Column n = ColumnOf(aliases, "Number");
    const Column alias = ColumnOf(aliases, "Alias");
    const Column type = ColumnOf(aliases, "AliasType");
    for (int i = 0; i < aliases->GetRecordCount(); ++i) {
      const uint8_t* row = aliases->GetRecord(i);
      if (IntOf(row, type) != 0) continue;
      const std::string_view other = TextOf(row, alias);
      if (other == current || !overlaps(other)) continue;
      return used(other, ownerDescription(TextOf(row, n)));
    }
  }
  return true;
}

// Type 0 follows the number rules, type 2 is accepted without a search, and the rest are searched
// in both alias tables for an equal text of the same type.
bool CKernelData::CheckAliasFree(const std::string& alias, const std::string& current, uint8_t type,
                                 bool clearCurrent, bool show) const {
  // With clearCurrent the old alias was not a number, so it is replaced by an empty text and gives
  // no exemption under the number rules.
  if (type == 0) return IsNumberFree(alias, clearCurrent ? std::string() : current, show);
  if (type == 2) return true;
  if (type == 4) {
    const size_t at = alias.find('@');
    // Needs at least one character on each side of the first @: a@b passes, while ab, @b and a@
    // are refused.
    if (at == std::string::npos || at == 0 || at + 1 == alias.size()) {
      Warn(LoadResString(kInvalidEmailId));
      return false;
    }
  }
  for (int16_t tableId : {kH323TableId, kSecondaryAliasesTableId}) {
    const CBaseData* table = GetTable(tableId);
    if (table == nullptr) continue;
    const Column n = ColumnOf(table, "Number");
    const Column a = ColumnOf(table, "Alias");
    const Column t = ColumnOf(table, "AliasType");
    for (int i = 0; i < table->GetRecordCount(); ++i) {
      const uint8_t* row = table->GetRecord(i);
      if (uint8_t(IntOf(row, t)) != type) continue;
      const std::string_view other = TextOf(row, a);
      // Equality is exact, including case, and there is no prefix rule as for numbers. The second
      // test only matters when the alias is unchanged.
      if (other != alias || other == current) continue;
      if (show) {
        const std::string owner(TextOf(row, n));
        const std::string description =
            RowText(GetTable(kNodeBaseTableId), FindRecord(owner, kNodeBaseTableId), "Description");
        Warn(FormatResString(kAddressUsedId, {description, owner}));
      }
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Proposed Numbers

bool CKernelData::MakeNewNodeNumber(uint32_t kindLow, uint32_t kindHigh, std::string& number,
                                    bool usePrefix) const {
  const CBaseData* nodes = GetTable(kNodeBaseTableId);
  if (nodes == nullptr) return false;
  const Column numberColumn = ColumnOf(nodes, "Number");
  const int count = nodes->GetRecordCount();
  const uint64_t kind = (uint64_t(kindHigh) << 32) | kindLow;

  if (usePrefix || (kind & kNonEndpoint) != 0) {
    const char* kindName = NodeKindName(kindLow, kindHigh);
    std::string prefix;
    // The prefix is the Number of the group that carries the kind's name, so a kind without a name
    // or without such a group gets no proposal.
    if (kindName == nullptr || !GetGroupNumber(kindName, prefix)) return false;
    // Starting from 0 makes the first node of a group prefix + 1. With prefix 7 and existing
    // Numbers 71 and 75 the largest counter is 5 and the proposal is 76. Gaps are not reused.
    int64_t largest = 0;
    for (int i = count - 1; i >= 0; --i) {
      const std::string_view n = TextOf(nodes->GetRecord(i), numberColumn);
      if (!StartsWithNoCase(n, prefix)) continue;
      const DecimalValue value = ParseDecimal(n.substr(prefix.size()));
      if (value.overflow) return false;
      largest = std::max<int64_t>(largest, value.value);
    }
    // Keeps the counter within the 32-bit range after the + 1.
    if (largest >= INT32_MAX) return false;
    std::string proposal = prefix + std::to_string(largest + 1);
    if (proposal.size() > kMaxNumberLength) return false;
    number = std::move(proposal);
    return true;
  }

  const uint8_t* system = GetSystemRecord();
  if (system == nullptr) return false;
  const DecimalValue firstValue =
      ParseDecimal(RowText(GetTable(kSystemTableId), system, "SysFirstNumberInNumberingPlan"));
  if (firstValue.overflow) return false;
  const int64_t first = firstValue.value;

  // The rows' values in order, unnumbered rows (0, or beyond the 32-bit range) last.
  std::vector<int64_t> values;
  values.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const DecimalValue value = ParseDecimal(TextOf(nodes->GetRecord(i), numberColumn));
    values.push_back(value.overflow ? 0 : value.value);
  }
  std::sort(values.begin(), values.end(), [](int64_t a, int64_t b) {
    if ((a == 0) != (b == 0)) return b == 0;
    return a < b;
  });

  // The first candidate is checked as the rule has it; later ones through an index of the
  // blocking numbers, so that no candidate costs a scan of the tables.
  std::unique_ptr<CNumberBlockers> blockers;
  bool checkedOnce = false;
  auto isFree = [&](int64_t v) {
    if (v < 0) return false;
    // Uses the one-off table scan for the first candidate, since it is often the last one needed
    // to be checked; the index is built only when a second check comes.
    if (!checkedOnce) {
      checkedOnce = true;
      return CheckAliasFreeByValue(std::to_string(v), std::string());
    }
    if (!blockers) blockers = std::make_unique<CNumberBlockers>(*this);
    return blockers->IsFree(std::to_string(v));
  };

  // v is the next candidate. Rows below the first number are passed over, and rows equal to v push
  // it on. With first 101 and Numbers 101, 102 and 104, v goes to 102, then 103; 104 is larger, so
  // 103 is a gap and is taken if free. If it is not, v becomes 105. The walk relies on the sorted
  // order.
  int64_t v = first;
  for (const int64_t n : values) {
    if (n > v || n == 0) {
      if (isFree(v)) break;
      if (n == 0) {
        if (!blockers) blockers = std::make_unique<CNumberBlockers>(*this);
        // A 0 means that all numbered rows are behind, so there are no more gaps to step through.
        // v has just been refused, hence the start at v + 1, and never below 0. The index may not
        // exist yet, because the first check does not build it.
        if (!blockers->NextFree(std::max<int64_t>(v + 1, 0), INT32_MAX, v)) return false;
        break;
      }
      v = n + 1;
    } else if (n >= first) {
      v = n + 1;
    }
    // Tested in each round, so a row at the upper limit ends the search instead of giving a
    // candidate outside the 32-bit range.
    if (v > INT32_MAX) return false;
  }
  if (v > INT32_MAX || v < INT32_MIN) return false;
  number = std::to_string(v);
  return true;
}

// ---------------------------------------------------------------------------------------
// Callable nodes and call destinations

bool CKernelData::IsCallableNode(const std::string& number, bool dialable) const {
  if (dialable) {
    unsigned error = 0;
    // Accepts a longer text that begins with a node's Number, and inter-zone and external numbers.
    // Without `dialable` the number must name a row itself, and one non-endpoint bit in its mask
    // is enough to refuse it.
    return IsDialableNumber(number, &error, kNonEndpointLow, kNonEndpointHigh, 0, 0, true);
  }
  const uint8_t* row = FindRecord(number, kNodeBaseTableId);
  if (row == nullptr) return false;
  const CBaseData* nodes = GetTable(kNodeBaseTableId);
  return (uint64_t(RowInt(nodes, row, "NodeTypeMask")) & kNonEndpoint) == 0 &&
         RowText(nodes, row, "Description") != "Template";
}

// Appends to out and outNumbers without emptying them. Nothing is added unless at least one of the
// given numbers names a node, and the given numbers themselves are left out.
void CKernelData::GetOtherNodesOfKinds(const std::vector<std::string>& numbers,
                                       std::vector<const uint8_t*>& out, uint32_t kindLow,
                                       uint32_t kindHigh,
                                       std::vector<std::string>* outNumbers) const {
  const CBaseData* nodes = GetTable(kNodeBaseTableId);
  if (nodes == nullptr) return;
  if (std::none_of(numbers.begin(), numbers.end(), [&](const std::string& n) {
        return FindRecord(n, kNodeBaseTableId) != nullptr;
      }))
    return;
  const NodeColumns columns(nodes);
  const uint64_t allowed = (uint64_t(kindHigh) << 32) | kindLow;
  auto take = [&](const uint8_t* row, std::string_view n) {
    if (std::find(numbers.begin(), numbers.end(), n) != numbers.end()) return;
    out.push_back(row);
    if (outNumbers != nullptr) outNumbers->emplace_back(n);
  };
  // These masks need the full test per row. Zones depend on the inter-zone rule, and a mask of 0
  // makes IsDialableNumber switch to its excluded mode, which the faster loop below does not have.
  if ((allowed & kZone) || (allowed & ~kExternalPrefix) == 0) {
    for (int i = 0; i < nodes->GetRecordCount(); ++i) {
      const uint8_t* row = nodes->GetRecord(i);
      const std::string n(TextOf(row, columns.number));
      unsigned error = 0;
      if (IsDialableNumber(n, &error, kindLow, kindHigh, false)) take(row, n);
    }
    return;
  }
  // IsDialableNumber of every row, with the external prefixes gathered once (each row's test
  // would scan the table for them) and the fields looked up once.
  std::vector<std::string_view> prefixes;
  if (allowed & kExternalPrefix) prefixes = ExternalPrefixes(nodes, columns);
  const uint64_t kinds = allowed & ~kExternalPrefix;
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    const uint8_t* row = nodes->GetRecord(i);
    const std::string_view n = TextOf(row, columns.number);
    // Matches IsDialableNumber, which refuses an empty text.
    if (n.empty()) continue;
    if (HasExternalPrefix(n, prefixes)) {
      take(row, n);
      continue;
    }
    // The row the Number names (the last of equal keys), as a dialled text finds it.
    const uint8_t* found = FindRecord(n, kNodeBaseTableId);
    if (found != nullptr && IsDialableRow(*this, columns, found, kinds, true)) take(row, n);
  }
}

// Tells whether a node names this number in one of its four forwarding or hot line fields. The
// enabling flags are not read, so a target that is set but switched off counts as well.
bool CKernelData::IsForwardTarget(const std::string& number) const {
  const CBaseData* nodes = GetTable(kNodeBaseTableId);
  if (nodes == nullptr) return false;
  const Column fields[] = {
      ColumnOf(nodes, "ForwardOnNoAnswerNumber"), ColumnOf(nodes, "ForwardOnBusyNumber"),
      ColumnOf(nodes, "FollowOnNumber"), ColumnOf(nodes, "HotLineOffHookDial")};
  for (int i = 0; i < nodes->GetRecordCount(); ++i)
    for (const Column& field : fields)
      if (EqualsNoCase(TextOf(nodes->GetRecord(i), field), number)) return true;
  return false;
}

// Each pass resolves `current` to a node and either ends with an answer or sets `current` to a
// forward target and starts again. On success realNode is the node finally reached. If nothing is
// found it is emptied and no question is asked; after a busy or unreachable result it holds the
// node where the chain stopped.
bool CKernelData::GetDestForCallInitiation(const std::string& party, std::string& realNode,
                                           bool ask) {
  std::string current = party;
  std::set<std::string> visited;
  for (;;) {
    ResolveNumber(current, realNode);
    dbg_PrintModule(TRC_RCI, DBG_TRACE3,
                    "GetDestForCallInitiation called for party %s (real node is %s)\n",
                    current.c_str(), realNode.c_str());
    const uint8_t* row = FindRecord(realNode, kNodeBaseTableId);
    if (row == nullptr) {
      realNode.clear();
      return false;
    }
    const CBaseData* nodes = GetTable(kNodeBaseTableId);
    const std::string number = RowText(nodes, row, "Number");
    const std::string description = RowText(nodes, row, "Description");
    // Keyed by the row's Number and not by the dialled text, so different aliases of one node
    // count as the same stop. Each pass must add a new node, which makes the loop end.
    if (!visited.insert(Lower(number)).second) {
      // Forwards that come back to a node already passed never reach anyone.
      dbg_PrintModule(TRC_RCI, DBG_WARN, "Node %s forwards back to itself\n", number.c_str());
      // Without `ask` the result is false and no box appears; with it, the user's answer is the
      // result.
      return ask && AskAnyway(kDestinationUnreachableId, description, number);
    }
    const std::string followOn = RowText(nodes, row, "FollowOnNumber");
    // An enabled follow-on is taken before the live state is looked at, so it applies to idle
    // nodes as well. A target of "*" is not followed, here and in the two forwards below.
    if (RowInt(nodes, row, "FONEnabled") != 0 && followOn != "*") {
      dbg_PrintModule(TRC_RCI, DBG_TRACE3, "FollowOn set from %s to %s\n", number.c_str(),
                      followOn.c_str());
      current = followOn;
      continue;
    }

    const CNodeStatus& status = NodeStatusAt(realNode);
    const int64_t calls = int64_t(status.GetPBXCalls().size());
    const int64_t maxCalls = RowInt(nodes, row, "MaxNumberOfCalls");
    const uint32_t word = status.GetNodeWord();

    // Neither state bit may be set. Only a node that is explicitly disconnected uses its no-answer
    // forward; one with no known state is handled further down by kind.
    if ((word & TEL_NODE_CONNECT_STATE) == 0) {
      if ((word & TEL_NODE_DISCONNECT_STATE) != 0) {
        dbg_PrintModule(TRC_RCI, DBG_TRACE3, "Node %s is disconnected\n", number.c_str());
        const std::string target = RowText(nodes, row, "ForwardOnNoAnswerNumber");
        if (RowInt(nodes, row, "FONAEnabled") != 0 && target != "*") {
          dbg_PrintModule(TRC_RCI, DBG_TRACE3, "Node %s has forward no answer to %s\n",
                          number.c_str(), target.c_str());
          current = target;
          continue;
        }
        dbg_PrintModule(TRC_RCI, DBG_WARN, "Node %s has no forward no answer\n", number.c_str());
        return ask && AskAnyway(kDestinationUnreachableId, description, number);
      }
      const uint64_t kind = uint64_t(RowInt(nodes, row, "NodeTypeMask"));
      // Without a state, other kinds are taken as reachable. These three are judged by their call
      // count instead: with a limit of 2, one call leaves room and two make the node busy. -1
      // means no limit.
      if (kind != 4 && kind != 32 && kind != 64) {
        dbg_PrintModule(TRC_RCI, DBG_TRACE3,
                        "Node %s is not \"Connected\" and not \"Not Connected\"\n", number.c_str());
        return true;
      }
      if (maxCalls == -1 || calls < maxCalls) return true;
      dbg_PrintModule(TRC_RCI, DBG_WARN, "Node %s is busy\n", number.c_str());
      return ask && AskAnyway(kDestinationBusyId, description, number);
    }

    // A running multicast master may go over its call limit. An endpoint call still makes a node
    // busy, whatever its limit and even if it is such a master.
    const bool activeMaster = (word & TEL_MULTICAST_MASTER) != 0 && (word & TEL_MULTICAST_END) == 0;
    const bool busy = (maxCalls != -1 && calls >= maxCalls && !activeMaster) ||
                      !status.GetEndpointCalls().empty();
    if (!busy) return true;
    dbg_PrintModule(TRC_RCI, DBG_WARN, "Node %s is connected and busy\n", number.c_str());
    const std::string target = RowText(nodes, row, "ForwardOnBusyNumber");
    if (RowInt(nodes, row, "FOBEnabled") != 0 && target != "*") {
      dbg_PrintModule(TRC_RCI, DBG_TRACE3, "Node %s has forward on busy to %s\n", number.c_str(),
                      target.c_str());
      current = target;
      continue;
    }
    dbg_PrintModule(TRC_RCI, DBG_WARN, "Node %s has no forward on busy\n", number.c_str());
    return ask && AskAnyway(kDestinationBusyId, description, number);
  }
}
