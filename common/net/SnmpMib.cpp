/*
 * Builds interface table rows from one snapshot of the system's entries. Init takes the snapshot,
 * GetInterfaces makes a row per hardware entry and marks which rows count, and GetRecords joins
 * internet entries to those rows, so the calls must come in that order. Without GetInterfaces
 * first, GetRecords finds no rows and returns 0.
 */
#include "net/SnmpMib.h"

#include <cstring>

SnmpMib::SnmpMib(NetIfSource source) : m_source(std::move(source)) {}

int SnmpMib::Init() {
  m_started = m_source && m_source(m_entries);
  return m_started ? 0 : -2;
}

int SnmpMib::GetInterfaces(bool skipDest, bool keepWithoutAddress) {
  m_interfaces.clear();
  if (!m_started) return 0;
  int count = 0;
  for (const auto& entry : m_entries) {
    if (entry.kind != NetIfEntry::Hardware) continue;
    Interface item{};
    MIB_IFRECORD& record = item.record;
    record.ifIndex = entry.ifIndex;
    size_t length = entry.hwAddress.size() < sizeof record.hwAddress ? entry.hwAddress.size()
                                                                     : sizeof record.hwAddress;
    record.hwLength = static_cast<uint8_t>(length);
    if (length) std::memcpy(record.hwAddress, entry.hwAddress.data(), length);
    std::strncpy(record.description, entry.name.c_str(), 63);
    record.description[63] = '\0';

    // Dial-up placeholders carry "DEST" as their address; the loopback device has an
    // all-zero address; some devices have none at all.
    bool isDest = length >= 4 && std::memcmp(record.hwAddress, "DEST", 4) == 0;
    bool allZero = length == 6;
    for (size_t i = 0; i < length && allZero; ++i) allZero = record.hwAddress[i] == 0;
    item.counted = true;
    if (isDest && !skipDest) item.counted = false;
    if (allZero) item.counted = false;
    if (length == 0 && !keepWithoutAddress) item.counted = false;
    if (item.counted) ++count;
    // Uncounted rows are kept too: GetRecords needs them to tell a skipped interface, such as
    // loopback, from an unknown one, which ends its table.
    m_interfaces.push_back(item);
  }
  // The address columns of the counted rows.
  size_t row = 0;
  // Goes by position, not by index: the first internet entry fills the first counted row, the
  // second the next. GetRecords matches by ifIndex and overwrites both columns in its copies.
  for (const auto& entry : m_entries) {
    if (entry.kind != NetIfEntry::Internet) continue;
    while (row < m_interfaces.size() && !m_interfaces[row].counted) ++row;
    if (row >= m_interfaces.size()) break;
    m_interfaces[row].record.ipAddress = entry.address;
    m_interfaces[row].record.subnetMask = entry.mask;
    ++row;
  }
  return count;
}

int SnmpMib::GetRecords(MIB_IFRECORD* records, int capacity) const {
  if (records == nullptr) return 0;
  int written = 0;
  for (const auto& entry : m_entries) {
    if (entry.kind != NetIfEntry::Internet) continue;
    if (written >= capacity) break;
    const Interface* owner = nullptr;
    for (const auto& item : m_interfaces)
      if (item.record.ifIndex == entry.ifIndex) owner = &item;
    if (owner == nullptr) break;  // an address of an unknown interface ends the table
    if (!owner->counted) continue;
    // One copy per address, so an interface with two addresses yields two records and the stored
    // row stays as it was.
    MIB_IFRECORD record = owner->record;
    record.ipAddress = entry.address;
    record.subnetMask = entry.mask;
    records[written++] = record;
  }
  return written;
}
