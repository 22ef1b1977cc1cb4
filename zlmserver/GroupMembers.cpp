#include "GroupMembers.h"

#include "data/CBaseData.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace {

using Member = std::tuple<std::string, std::string, int16_t>;

Member MemberOf(const CBaseData& table, int row) {
  CBaseData& t = const_cast<CBaseData&>(table);
  t.SetCursor(row);
  int16_t order = 0;
  t.GetShort("HGOrder", order);
  return {t.GetText("HuntingGroupNumber"), t.GetText("MemberNumber"), order};
}

CBaseData* AppendRow(CBaseData& table, const uint8_t* record) {
  table.AddRecord(record);
  table.BuildKeys(true);
  return &table;
}

}  // namespace

CBaseData* ExpandEmptiedGroups(const CDatabaseMsg& tables, const CBaseData& received,
                               CDatabaseMsg& holder) {
  CBaseData* out = holder.AddEmptyTableCopy(&received);
  const CBaseData* stored = tables.FindTableById(received.GetTableId());
  // Rows named as they are go through unchanged (one named twice is refused as any row
  // deleted twice); a group's other rows are added once.
  std::set<Member> taken;
  for (int i = 0; i < received.GetRecordCount(); ++i) {
    const Member row = MemberOf(received, i);
    if (std::get<1>(row).empty()) continue;
    taken.insert(row);
    out->AddRecord(received.GetRecord(i), received.GetKey(i));
  }
  for (int i = 0; i < received.GetRecordCount(); ++i) {
    const Member row = MemberOf(received, i);
    if (!std::get<1>(row).empty()) continue;
    for (int s = 0; stored && s < stored->GetRecordCount(); ++s) {
      const Member member = MemberOf(*stored, s);
      if (std::get<0>(member) == std::get<0>(row) && taken.insert(member).second)
        out->AddRecord(stored->GetRecord(s), stored->GetKey(s));
    }
  }
  return out;
}

bool ReplaceGroupMembers(CDatabaseMsg& tables, const CBaseData& received, ZlmAnnouncement& gone,
                         ZlmAnnouncement& added, std::string& error) {
  CBaseData* stored = tables.FindTableById(received.GetTableId());
  if (stored == nullptr) {
    error = "Table HuntingGroups is unknown to this ZLM";
    return false;
  }
  // The new lists by group.
  std::map<std::string, std::set<Member>> lists;
  std::vector<int> newRows;
  for (int i = 0; i < received.GetRecordCount(); ++i) {
    const Member row = MemberOf(received, i);
    if (std::get<0>(row).empty() || std::get<1>(row).empty()) {
      error = "A hunting group member needs its group and its Number";
      return false;
    }
    if (!lists[std::get<0>(row)].insert(row).second) {
      error = "Member " + std::get<1>(row) + " is given twice with order " +
              std::to_string(std::get<2>(row)) + " in group " + std::get<0>(row);
      return false;
    }
    newRows.push_back(i);
  }
  gone.rows = std::make_unique<CDatabaseMsg>();
  gone.action = DB_DELETE;
  added.rows = std::make_unique<CDatabaseMsg>();
  added.action = DB_ADDNEW;
  CBaseData* goneRows = gone.rows->AddEmptyTableCopy(stored);
  CBaseData* addedRows = added.rows->AddEmptyTableCopy(stored);
  std::set<Member> kept;
  std::vector<int> removed;
  for (int s = 0; s < stored->GetRecordCount(); ++s) {
    const Member member = MemberOf(*stored, s);
    auto list = lists.find(std::get<0>(member));
    if (list == lists.end()) continue;
    if (list->second.count(member) && kept.insert(member).second) continue;
    removed.push_back(s);
    AppendRow(*goneRows, stored->GetRecord(s));
  }
  stored->DeleteRecords(removed);
  for (int i : newRows) {
    if (kept.count(MemberOf(received, i))) continue;
    AppendRow(*stored, received.GetRecord(i));
    AppendRow(*addedRows, received.GetRecord(i));
  }
  if (goneRows->GetRecordCount() == 0) gone.rows.reset();
  if (addedRows->GetRecordCount() == 0) added.rows.reset();
  return true;
}
