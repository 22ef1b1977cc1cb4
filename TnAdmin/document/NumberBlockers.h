#pragma once

// The numbers that keep a new number from being assigned, gathered once from a server's
// tables so that many candidates can be tried without a scan each. A candidate is free
// under the same rule as CKernelData::IsNumberFree with no current number.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CKernelData;

// The leading decimal value of a text as the C library reads it (blanks, a sign, digits);
// overflow when it leaves the 32-bit range.
struct DecimalValue {
  int64_t value = 0;
  bool overflow = false;
};
DecimalValue ParseDecimal(std::string_view text);

class CNumberBlockers {
 public:
  explicit CNumberBlockers(const CKernelData& server);

  bool IsFree(const std::string& number) const;
  // The smallest free value in [from, last]; false when there is none.
  bool NextFree(int64_t from, int64_t last, int64_t& found);

 private:
  bool Exists(const std::string& prefix) const;    // some blocker begins with it
  bool Terminal(const std::string& prefix) const;  // it is a blocker
  bool FullyBlocked(const std::string& prefix);
  bool Find(std::string& prefix, size_t length, const std::string& bound, bool tight);

  // Texts of up to 16 characters packed big-endian into two words, so that their order is
  // the texts' order; longer ones as texts. Both sorted; they block by overlap.
  struct Packed {
    uint64_t high = 0;
    uint64_t low = 0;
    bool operator<(const Packed& o) const { return high != o.high ? high < o.high : low < o.low; }
    bool operator==(const Packed& o) const { return high == o.high && low == o.low; }
  };
  static constexpr size_t kPackedLength = 16;
  static Packed Pack(std::string_view text);
  void AddPrefixBlocker(std::string_view text);

  std::vector<Packed> m_packed;
  std::vector<std::string> m_long;
  std::vector<std::string> m_equalBlockers;  // sorted: block only when equal
  std::unordered_map<std::string, bool> m_fullyBlocked;
};
