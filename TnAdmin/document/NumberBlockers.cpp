/*
 * Decides whether a number is free and finds the smallest free one in a range by treating the
 * blocking texts as a sorted prefix tree. The constructor copies them from the group, node and
 * alias tables, so later table changes are not seen and need a new object. Exists and Terminal
 * answer by binary search whether a prefix leads to a blocker or is one; IsFree tests one number
 * with them, while NextFree lets Find walk the tree digit by digit, skipping branches that
 * FullyBlocked rules out.
 */
#include "NumberBlockers.h"

#include "CKernelData.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace {

constexpr int16_t kH323TableId = 49;
constexpr int16_t kSecondaryAliasesTableId = 94;
// A node with either of these two bits in its NodeTypeMask blocks only its exact number, not
// longer or shorter ones that overlap it.
constexpr uint32_t kEqualOnlyLow = 0x8000004u;
constexpr size_t kMaxNumberLength = 32;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::string_view TextField(const uint8_t* row, uint32_t offset, uint16_t size) {
  const char* p = reinterpret_cast<const char*>(row + offset);
  return std::string_view(p, FieldTextLength(reinterpret_cast<const uint8_t*>(p), size));
}

// The texts of one field of every row, skipping rows of another alias type than 0 and
// rows of the current number (none here: it is empty).
template <typename Add>
void Collect(const CBaseData* table, const char* textField, const char* typeField,
             const char* ownerField, Add add) {
  if (table == nullptr) return;
  const int text = table->GetFieldIndex(textField);
  const int type = typeField ? table->GetFieldIndex(typeField) : -1;
  const int owner = ownerField ? table->GetFieldIndex(ownerField) : -1;
  if (text < 0) return;
  const uint32_t textOffset = table->GetFieldOffset(text);
  const uint16_t textSize = table->GetFieldSizeByIndex(text);
  const uint32_t typeOffset = type < 0 ? 0 : table->GetFieldOffset(type);
  const uint32_t ownerOffset = owner < 0 ? 0 : table->GetFieldOffset(owner);
  const uint16_t ownerSize = owner < 0 ? 0 : table->GetFieldSizeByIndex(owner);
  for (int i = 0; i < table->GetRecordCount(); ++i) {
    const uint8_t* row = table->GetRecord(i);
    if (type >= 0 && row[typeOffset] != 0) continue;
    if (owner >= 0 && TextField(row, ownerOffset, ownerSize).empty()) continue;
    const std::string_view value = TextField(row, textOffset, textSize);
    if (!value.empty()) add(value);
  }
}

void SortUnique(std::vector<std::string>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

DecimalValue ParseDecimal(std::string_view text) {
  DecimalValue result;
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Checking after each digit keeps value far from the 64-bit limit however long the text is. A
    // negative number may go one further: "-2147483648" is read, while "2147483648" sets overflow
    // and leaves the result's value at 0.
    if (value > int64_t(INT32_MAX) + (negative ? 1 : 0)) {
      result.overflow = true;
      return result;
    }
  }
  result.value = negative ? -value : value;
  return result;
}

// The first character goes into the top byte and unused bytes stay 0, so "12" gives high
// 0x3132000000000000 and sorts after "1" and before "120".
CNumberBlockers::Packed CNumberBlockers::Pack(std::string_view text) {
  Packed packed;
  for (size_t i = 0; i < kPackedLength; ++i) {
    const uint64_t byte = i < text.size() ? uint8_t(text[i]) : 0;
    if (i < 8)
      packed.high |= byte << (56 - 8 * i);
    else
      packed.low |= byte << (56 - 8 * (i - 8));
  }
  return packed;
}

void CNumberBlockers::AddPrefixBlocker(std::string_view text) {
  if (text.size() <= kPackedLength)
    m_packed.push_back(Pack(text));
  else
    m_long.emplace_back(text);
}

CNumberBlockers::CNumberBlockers(const CKernelData& server) {
  auto add = [this](std::string_view text) { AddPrefixBlocker(text); };
  Collect(server.GetTable(kGroupsTableId), "Number", nullptr, nullptr, add);
  if (const CBaseData* nodes = server.GetTable(kNodeBaseTableId)) {
    const int numberIndex = nodes->GetFieldIndex("Number");
    const int maskIndex = nodes->GetFieldIndex("NodeTypeMask");
    const uint32_t maskOffset = maskIndex < 0 ? 0 : nodes->GetFieldOffset(maskIndex);
    const bool hasMask =
        maskIndex >= 0 && nodes->GetFieldSizeByIndex(maskIndex) == sizeof(uint64_t);
    const uint32_t numberOffset = numberIndex < 0 ? 0 : nodes->GetFieldOffset(numberIndex);
    const uint16_t numberSize = numberIndex < 0 ? 0 : nodes->GetFieldSizeByIndex(numberIndex);
    m_packed.reserve(size_t(nodes->GetRecordCount()) * 2);
    for (int i = 0; numberIndex >= 0 && i < nodes->GetRecordCount(); ++i) {
      const uint8_t* row = nodes->GetRecord(i);
      const std::string_view number = TextField(row, numberOffset, numberSize);
      if (number.empty()) continue;
      uint64_t mask = 0;
      if (hasMask) std::memcpy(&mask, row + maskOffset, sizeof mask);
      if (uint32_t(mask) & kEqualOnlyLow)
        m_equalBlockers.emplace_back(number);
      else
        AddPrefixBlocker(number);
    }
  }
  Collect(server.GetTable(kH323TableId), "Alias", "AliasType", "Number", add);
  Collect(server.GetTable(kSecondaryAliasesTableId), "Alias", "AliasType", nullptr, add);
  // Every lookup below is a binary search, so sorting has to wait until the last table has been
  // collected.
  std::sort(m_packed.begin(), m_packed.end());
  m_packed.erase(std::unique(m_packed.begin(), m_packed.end()), m_packed.end());
  SortUnique(m_long);
  SortUnique(m_equalBlockers);
}

bool CNumberBlockers::Exists(const std::string& prefix) const {
  // Texts that share a prefix lie together in sorted order, starting at the first one not below
  // the prefix, so testing that single entry is enough.
  auto it = std::lower_bound(m_long.begin(), m_long.end(), prefix);
  if (it != m_long.end() && StartsWith(*it, prefix)) return true;
  if (prefix.size() > kPackedLength) return false;
  // A packed text begins with the prefix when its first bytes equal the prefix's.
  const Packed key = Pack(prefix);
  auto p = std::lower_bound(m_packed.begin(), m_packed.end(), key);
  if (p == m_packed.end()) return false;
  const size_t n = prefix.size();
  // Each mask keeps only the bytes the prefix covers: for 2 characters highMask is
  // 0xFFFF000000000000 and lowMask is 0. Length 0 is handled apart because shifting a 64-bit value
  // by 64 is undefined.
  const uint64_t highMask = n >= 8 ? ~0ull : (n == 0 ? 0 : ~0ull << (64 - 8 * n));
  const uint64_t lowMask = n <= 8 ? 0 : (n >= 16 ? ~0ull : ~0ull << (64 - 8 * (n - 8)));
  return (p->high & highMask) == key.high && (p->low & lowMask) == key.low;
}

bool CNumberBlockers::Terminal(const std::string& prefix) const {
  if (prefix.size() > kPackedLength)
    return std::binary_search(m_long.begin(), m_long.end(), prefix);
  return std::binary_search(m_packed.begin(), m_packed.end(), Pack(prefix));
}

bool CNumberBlockers::IsFree(const std::string& number) const {
  if (number.empty()) return true;  // equal to the current number, which is empty
  if (number.size() > kMaxNumberLength ||
      number.find_first_not_of("0123456789*#") != std::string::npos)
    return false;
  // Overlap counts in both directions. For "123" the loop finds a shorter or equal blocker such as
  // "12", and Exists then finds a longer one such as "1234".
  std::string prefix;
  for (char c : number) {
    prefix.push_back(c);
    if (Terminal(prefix)) return false;
  }
  return !Exists(number) &&
         !std::binary_search(m_equalBlockers.begin(), m_equalBlockers.end(), number);
}

// True when no digit string beginning with the prefix can be free, whatever its length up to
// kMaxNumberLength. A prefix that merely leads to a blocker is blocked itself, so all ten children
// must be blocked too: with "10" to "19" as blockers, "1" is fully blocked. Results can be cached
// because the blockers stay fixed after construction.
bool CNumberBlockers::FullyBlocked(const std::string& prefix) {
  auto known = m_fullyBlocked.find(prefix);
  if (known != m_fullyBlocked.end()) return known->second;
  bool blocked = true;
  if (Terminal(prefix)) {
    blocked = true;
  } else if (!Exists(prefix)) {
    blocked = false;
  } else if (prefix.size() < kMaxNumberLength) {
    std::string child = prefix + '0';
    for (char d = '0'; d <= '9' && blocked; ++d) {
      child.back() = d;
      blocked = FullyBlocked(child);
    }
  }
  m_fullyBlocked.emplace(prefix, blocked);
  return blocked;
}

// The smallest free digit string of `length` characters that begins with `prefix` and is
// not below `bound` (while `tight`, the prefix equals the bound's beginning).
bool CNumberBlockers::Find(std::string& prefix, size_t length, const std::string& bound,
                           bool tight) {
  const size_t k = prefix.size();
  if (k > 0) {
    if (Terminal(prefix)) return false;
    if (!Exists(prefix)) {
      // Nothing blocks below this prefix, so the smallest completion is taken: the rest of the
      // bound while tight, zeros otherwise.
      prefix += tight ? bound.substr(k) : std::string(length - k, '0');
      return true;
    }
    if (k == length) return false;
    if (!tight && FullyBlocked(prefix)) return false;
  } else if (m_packed.empty() && m_long.empty()) {
    prefix = bound;
    return true;
  }
  const int low = tight ? bound[k] - '0' : 0;
  // Only the branch that follows the bound's own digit stays tight. With blocker "12" and bound
  // "12", the walk enters "1", rejects "12" and returns "13". A failed branch leaves the prefix as
  // it was, so the next digit can be tried.
  for (int d = low; d <= 9; ++d) {
    prefix.push_back(char('0' + d));
    if (Find(prefix, length, bound, tight && d == low)) return true;
    prefix.pop_back();
  }
  return false;
}

bool CNumberBlockers::NextFree(int64_t from, int64_t last, int64_t& found) {
  from = std::max<int64_t>(from, 0);
  while (from <= last) {
    const std::string start = std::to_string(from);
    bool any = false;
    for (size_t length = start.size(); length <= std::to_string(last).size(); ++length) {
      // Lengths are tried from short to long, so the first hit is the smallest value. A longer
      // length starts at its lowest number without a leading zero, such as "100" for 3.
      const std::string bound = length == start.size() ? start : "1" + std::string(length - 1, '0');
      std::string candidate;
      if (Find(candidate, length, bound, true)) {
        const int64_t value = std::stoll(candidate);
        if (value > last) return false;
        found = value;
        any = true;
        break;
      }
    }
    if (!any) return false;
    if (!std::binary_search(m_equalBlockers.begin(), m_equalBlockers.end(), std::to_string(found)))
      return true;
    // The tree does not hold the equal-only blockers, so a hit on one restarts the search just
    // above it. This means found may have been written even when the result is false.
    from = found + 1;
  }
  return false;
}
