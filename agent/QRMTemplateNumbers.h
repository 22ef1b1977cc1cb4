#pragma once

// The template number of each node kind, worked out from every database message with an
// addition or an update before it is merged. A template row ("Template" as its name) is
// taken out of the message so that it never reaches the cache; an ordinary node that
// happens to be the first of its kind stays in the message.

#include "data/CDatabaseMsg.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QRMTemplateNumbers {
 public:
  static constexpr int kKindCount = 9;
  struct Kind {
    int32_t id;
    int64_t mask;
    std::string name;  // at most 31 characters
  };

  QRMTemplateNumbers();

  void Clear();
  // changed(kind id) is called for every pair that was set or replaced.
  void Derive(CDatabaseMsg& message, const std::function<void(int32_t)>& changed);

  const Kind& GetKind(int position) const { return m_kinds[size_t(position)]; }
  // The number of a kind, empty when none.
  std::string GetNumber(int32_t kindId) const;
  const std::vector<std::pair<int32_t, std::string>>& Pairs() const { return m_pairs; }

 private:
  bool SetPair(int32_t kindId, const std::string& number);

  std::vector<Kind> m_kinds;
  std::vector<std::pair<int32_t, std::string>> m_pairs;
};
