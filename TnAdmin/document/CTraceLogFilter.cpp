/*
 * Reads and writes event-log filters in the archive and keeps the named list they live in. The
 * list stores its current name, a count and then the filter objects; each filter stores its fields
 * in a fixed order, and on reading its schema number decides which of the later ones are present.
 * The list owns its filters, so copying it clones them, and a pointer it hands out lasts only
 * until that filter is removed or the list is reassigned or reloaded. The current filter is held
 * by name and looked up anew on each request.
 */
#include "CTraceLogFilter.h"

#include "CArchiveStream.h"

#include <ctime>

IMPLEMENT_SERIAL(CTraceLogFilter, nullptr, CTraceLogFilter::kSchema, true)
IMPLEMENT_SERIAL(CTraceLogFilterArr, nullptr, CTraceLogFilterArr::kSchema, true)

namespace {

// 1 January 1970 as a day number of the archive's calendar.
constexpr double kUnixEpochDay = 25569.0;

CArchiveStream& operator<<(CArchiveStream& archive, const CArchiveDateTime& time) {
  return archive << time.status << time.date;
}

CArchiveStream& operator>>(CArchiveStream& archive, CArchiveDateTime& time) {
  return archive >> time.status >> time.date;
}

}  // namespace

CArchiveDateTime CArchiveDateTime::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The local wall-clock time counted as if it were UTC: the archive keeps no zone.
  const std::time_t asUtc = timegm(&local);
  // The status stays 0, valid. Noon on 2 January 1970 local time gives 25569 + 1.5 = 25570.5.
  CArchiveDateTime time;
  time.date = kUnixEpochDay + double(asUtc) / 86400.0;
  return time;
}

// ---------------------------------------------------------------------------------------
// CTraceLogFilter

CTraceLogFilter::CTraceLogFilter() : m_fromTime(CArchiveDateTime::Now()), m_toTime(m_fromTime) {}

CTraceLogFilter::CTraceLogFilter(std::string name, int32_t uniqueId) : CTraceLogFilter() {
  m_name = std::move(name);
  m_uniqueId = uniqueId;
}

// The times count too, so two default filters made a second apart are not equal.
bool CTraceLogFilter::operator==(const CTraceLogFilter& o) const {
  return m_name == o.m_name && m_severityMask == o.m_severityMask &&
         m_timeOperator == o.m_timeOperator && m_fromTime == o.m_fromTime &&
         m_toTime == o.m_toTime && m_dayCount == o.m_dayCount &&
         m_applicationTypes == o.m_applicationTypes && m_addressOperator == o.m_addressOperator &&
         m_address == o.m_address && m_codeOperator == o.m_codeOperator && m_code == o.m_code &&
         m_uniqueId == o.m_uniqueId && m_recordCount == o.m_recordCount &&
         m_descriptionOperator == o.m_descriptionOperator && m_description == o.m_description &&
         m_handled == o.m_handled;
}

void CTraceLogFilter::Serialize(CArchiveStream& archive) {
  if (archive.IsStoring()) {
    // This order is the stored format: the reading branch below must take the fields in the same
    // order, and a new field needs a higher schema and its own check there.
    archive << m_name << m_severityMask << m_timeOperator << m_fromTime << m_toTime << m_dayCount
            << m_applicationTypes << m_addressOperator << m_address << m_codeOperator << m_code
            << m_uniqueId << m_recordCount << m_descriptionOperator << m_description << m_handled;
    return;
  }
  const uint16_t schema = archive.GetObjectSchema();
  archive >> m_name >> m_severityMask >> m_timeOperator >> m_fromTime >> m_toTime >> m_dayCount >>
      m_applicationTypes >> m_addressOperator >> m_address >> m_codeOperator >> m_code;
  // Fields an older schema lacks keep the values they had before reading. Schema 257 brings the
  // node id, 258 the description pair and 259 the handled field; a filter of schema 257 with node
  // id 0 thus ends up with -1 and no description read.
  if (schema > 256) {
    archive >> m_uniqueId;
    // Before 260 no node was stored as 0.
    if (schema < 260 && m_uniqueId == 0) m_uniqueId = -1;
  }
  archive >> m_recordCount;
  if (schema > 257) archive >> m_descriptionOperator >> m_description;
  if (schema > 258) archive >> m_handled;
}

// ---------------------------------------------------------------------------------------
// CTraceLogFilterArr

CTraceLogFilterArr::CTraceLogFilterArr() : m_current(kDefaultName) {
  m_filters.push_back(std::make_unique<CTraceLogFilter>(kDefaultName, -1));
}

CTraceLogFilterArr::CTraceLogFilterArr(const CTraceLogFilter& filter) : m_current(kDefaultName) {
  auto copy = std::make_unique<CTraceLogFilter>(filter);
  copy->m_name = kDefaultName;
  m_filters.push_back(std::move(copy));
}

CTraceLogFilterArr::CTraceLogFilterArr(const CTraceLogFilterArr& other) : CObject() {
  *this = other;
}

CTraceLogFilterArr& CTraceLogFilterArr::operator=(const CTraceLogFilterArr& other) {
  // Without this check the clear below would destroy the filters about to be copied.
  if (this == &other) return *this;
  m_filters.clear();
  for (const auto& filter : other.m_filters)
    m_filters.push_back(std::make_unique<CTraceLogFilter>(*filter));
  // Looked up in the new copies, so the current name is kept only if a copied filter bears it.
  m_current = FindFilter(other.m_current) ? other.m_current : std::string(kDefaultName);
  return *this;
}

CTraceLogFilter* CTraceLogFilterArr::GetAt(int index) const {
  return index >= 0 && index < GetSize() ? m_filters[size_t(index)].get() : nullptr;
}

// The filter must not be null, since the searches dereference each entry. Names are not checked
// for duplicates; of two equal names FindFilter returns the one added first.
int CTraceLogFilterArr::Add(std::unique_ptr<CTraceLogFilter> filter) {
  m_filters.push_back(std::move(filter));
  return GetSize() - 1;
}

CTraceLogFilter* CTraceLogFilterArr::FindFilter(const std::string& name, int* index) const {
  for (size_t i = 0; i < m_filters.size(); ++i) {
    if (m_filters[i]->m_name != name) continue;
    if (index) *index = int(i);
    return m_filters[i].get();
  }
  if (index) *index = -1;
  return nullptr;
}

CTraceLogFilter* CTraceLogFilterArr::FindFilterOfNode(int32_t uniqueId) const {
  for (const auto& filter : m_filters)
    if (filter->m_uniqueId == uniqueId) return filter.get();
  return nullptr;
}

// Leaves the current name alone: after removing the current filter, call SelectFilter, or
// GetCurrentFilter gives null unless another filter bears the name.
void CTraceLogFilterArr::RemoveFilter(const std::string& name) {
  int index = -1;
  if (FindFilter(name, &index)) m_filters.erase(m_filters.begin() + index);
}

bool CTraceLogFilterArr::SelectFilter(const std::string& name) {
  if (FindFilter(name)) {
    m_current = name;
    return true;
  }
  m_current = kDefaultName;
  return false;
}

void CTraceLogFilterArr::Serialize(CArchiveStream& archive) {
  if (archive.IsStoring()) {
    archive << m_current;
    archive.WriteCount(uint32_t(m_filters.size()));
    for (const auto& filter : m_filters) archive.WriteObject(filter.get());
    return;
  }
  m_filters.clear();
  std::string current;
  archive >> current;
  const uint32_t count = archive.ReadCount();
  // Refuses a count that the rest of the archive cannot hold before the loop starts. The old
  // filters are already gone by then.
  if (count > archive.Remaining()) throw CArchiveException("filter count past the end");
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<CObject> object = archive.ReadObject(&CTraceLogFilter::classInfo);
    // A null entry carries no filter.
    if (object) m_filters.emplace_back(static_cast<CTraceLogFilter*>(object.release()));
  }
  // Selected last, because SelectFilter accepts only a name already in the list.
  SelectFilter(current);
}
