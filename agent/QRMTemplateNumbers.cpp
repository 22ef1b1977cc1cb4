/*
 * Walks the fixed table of node kinds twice for one message. The first pass finds the first
 * NodeBase row carrying a kind's mask and takes a number from it, or from the group it points to,
 * and remembers a name for the kind. The second pass looks those names up in Groups, so a later
 * message that brings only Groups still refreshes the numbers. Names and pairs last across calls
 * until Clear.
 */
#include "QRMTemplateNumbers.h"

#include "data/CBaseData.h"

#include <strings.h>

#include <cstring>

namespace {

constexpr size_t kMaxKindName = 31;

// A field the table lacks reads as an empty string, and the text stops at the field's own size, so
// an unterminated field cannot run into the next one.
std::string FieldText(CBaseData& table, int row, const char* name) {
  int index = table.GetFieldIndex(name);
  if (index < 0) return {};
  const char* at =
      reinterpret_cast<const char*>(table.GetRecord(row) + table.GetFieldOffset(index));
  return std::string(
      at, FieldTextLength(reinterpret_cast<const uint8_t*>(at), table.GetFieldSizeByIndex(index)));
}

// The node's name: its Name field, or the Description where the table has no Name.
std::string RowName(CBaseData& nodes, int row) {
  return FieldText(nodes, row, nodes.GetFieldIndex("Name") >= 0 ? "Name" : "Description");
}

// Gives the first row whose whole mask equals the kind's; a row with extra bits does not match. A
// field under 8 bytes is refused because the copy below reads 8.
int FindRowByMask(CBaseData& nodes, int64_t mask) {
  int index = nodes.GetFieldIndex("NodeTypeMask");
  if (index < 0 || nodes.GetFieldSizeByIndex(index) < 8) return -1;
  const uint32_t offset = nodes.GetFieldOffset(index);
  for (int i = 0; i < nodes.GetRecordCount(); ++i) {
    int64_t value = 0;
    std::memcpy(&value, nodes.GetRecord(i) + offset, sizeof value);
    if (value == mask) return i;
  }
  return -1;
}

int FindGroup(CBaseData* groups, const std::string& name) {
  if (groups == nullptr) return -1;
  for (int i = 0; i < groups->GetRecordCount(); ++i)
    if (strcasecmp(FieldText(*groups, i, "Name").c_str(), name.c_str()) == 0) return i;
  return -1;
}

}  // namespace

QRMTemplateNumbers::QRMTemplateNumbers()
    : m_kinds{{0, 0x10000000, {}}, {1, 0x4000, {}},    {3, 0x10000, {}},
              {2, 0x80000, {}},    {4, 0x400000, {}},  {5, 0x100000, {}},
              {6, 0x800000, {}},   {7, 0x2000000, {}}, {8, 0x4000000, {}}} {}

void QRMTemplateNumbers::Clear() {
  for (Kind& kind : m_kinds) kind.name.clear();
  m_pairs.clear();
}

std::string QRMTemplateNumbers::GetNumber(int32_t kindId) const {
  for (const auto& [id, number] : m_pairs)
    if (id == kindId) return number;
  return {};
}

// Keeps one pair per kind id and returns false when the number is already the stored one.
bool QRMTemplateNumbers::SetPair(int32_t kindId, const std::string& number) {
  for (auto& pair : m_pairs) {
    if (pair.first != kindId) continue;
    if (pair.second == number) return false;
    pair.second = number;
    return true;
  }
  m_pairs.emplace_back(kindId, number);
  return true;
}

void QRMTemplateNumbers::Derive(CDatabaseMsg& message,
                                const std::function<void(int32_t)>& changed) {
  CBaseData* nodes = message.FindTableByName("NodeBase");
  CBaseData* groups = message.FindTableByName("Groups");
  if (nodes != nullptr) {
    for (int position = kKindCount - 1; position >= 0; --position) {
      Kind& kind = m_kinds[size_t(position)];
      int row = FindRowByMask(*nodes, kind.mask);
      if (row < 0) continue;
      std::string name = RowName(*nodes, row);
      std::string number = FieldText(*nodes, row, "Number");
      const bool isTemplate = name == "Template";
      if (isTemplate) {
        // A template row's Number holds a group's name. With Number "Servers" and a group
        // "Servers" numbered "12", the kind gets "12" and remembers "Servers".
        int group = FindGroup(groups, number);
        if (group < 0) continue;
        name = number;
        number = FieldText(*groups, group, "Number");
      }
      // The first name found stays until Clear; later messages do not rename the kind.
      if (kind.name.empty()) kind.name = name.substr(0, kMaxKindName);
      // Only a template row leaves the message; an ordinary node must reach the cache.
      if (isTemplate) nodes->DeleteRecord(row);
      SetPair(kind.id, number);
      if (changed) changed(kind.id);
    }
  }
  if (groups == nullptr) return;
  for (int position = kKindCount - 1; position >= 0; --position) {
    Kind& kind = m_kinds[size_t(position)];
    if (kind.name.empty()) continue;
    int group = FindGroup(groups, kind.name);
    if (group < 0) continue;
    // A pair the first pass set from the same group compares equal here, so it is not reported
    // twice.
    if (SetPair(kind.id, FieldText(*groups, group, "Number")) && changed) changed(kind.id);
  }
}
