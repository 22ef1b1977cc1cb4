#pragma once

// The event log's named filters ("schemes") of one server: what the event log shows, kept
// with the server's "System Logging" layout and stored in the document file. A filter array
// always holds "Default Filter" when new, and its current name falls back to it.

#include "CObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A date and time as the archive keeps it: a status word (0 valid) and the day number
// counted from 30 December 1899, the time of day as its fraction.
struct CArchiveDateTime {
  int32_t status = 0;
  double date = 0;

  // The current local time.
  static CArchiveDateTime Now();
  bool operator==(const CArchiveDateTime&) const = default;
};

class CTraceLogFilter : public CObject {
  DECLARE_SERIAL(CTraceLogFilter)

 public:
  static constexpr uint16_t kSchema = 260;
  static constexpr uint64_t kAllApplicationTypes = ~uint64_t(0);

  CTraceLogFilter();
  // A filter of one node's events.
  CTraceLogFilter(std::string name, int32_t uniqueId);
  CTraceLogFilter(const CTraceLogFilter&) = default;
  CTraceLogFilter& operator=(const CTraceLogFilter&) = default;
  // Every field, the name included.
  bool operator==(const CTraceLogFilter& other) const;

  void Serialize(CArchiveStream& archive) override;

  std::string m_name;
  uint32_t m_severityMask = 15;
  int32_t m_timeOperator = 0;
  CArchiveDateTime m_fromTime;
  CArchiveDateTime m_toTime;
  uint32_t m_dayCount = 1;
  uint64_t m_applicationTypes = kAllApplicationTypes;
  int32_t m_addressOperator = 0;
  std::string m_address;
  int32_t m_codeOperator = 0;
  int32_t m_code = 0;
  int32_t m_uniqueId = -1;  // -1: any node
  uint32_t m_recordCount = 50;
  int32_t m_descriptionOperator = 0;
  std::string m_description;
  int32_t m_handled = 0;
};

class CTraceLogFilterArr : public CObject {
  DECLARE_SERIAL(CTraceLogFilterArr)

 public:
  static constexpr uint16_t kSchema = 256;
  static constexpr const char* kDefaultName = "Default Filter";

  // One "Default Filter", current.
  CTraceLogFilterArr();
  // That filter alone, renamed "Default Filter" and current.
  explicit CTraceLogFilterArr(const CTraceLogFilter& filter);
  CTraceLogFilterArr(const CTraceLogFilterArr& other);
  CTraceLogFilterArr& operator=(const CTraceLogFilterArr& other);

  void Serialize(CArchiveStream& archive) override;

  int GetSize() const { return int(m_filters.size()); }
  CTraceLogFilter* GetAt(int index) const;
  // Appends the filter (owned from now on); its index.
  int Add(std::unique_ptr<CTraceLogFilter> filter);
  // The filter bearing the name (exactly) and its index, or null and -1.
  CTraceLogFilter* FindFilter(const std::string& name, int* index = nullptr) const;
  // The first filter of the node, or null.
  CTraceLogFilter* FindFilterOfNode(int32_t uniqueId) const;
  void RemoveFilter(const std::string& name);
  // Makes the filter current; without one of that name "Default Filter" and false.
  bool SelectFilter(const std::string& name);
  const std::string& GetCurrentFilterName() const { return m_current; }
  CTraceLogFilter* GetCurrentFilter() const { return FindFilter(m_current); }

 private:
  std::vector<std::unique_ptr<CTraceLogFilter>> m_filters;
  std::string m_current;
};

// What keeps a server's event-log filters: its "System Logging" grid layout. The document
// reaches the filters through this without knowing the grids' classes.
class ITraceLogFilterOwner {
 public:
  static constexpr const char* kLayoutName = "System Logging";

  virtual CTraceLogFilterArr& TraceLogFilters() = 0;

 protected:
  ~ITraceLogFilterOwner() = default;
};
