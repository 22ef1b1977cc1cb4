/*
 * Works out which member rows a change set removes from and adds to lists that are always named
 * whole. Deletion rows pass through ExpandEmptiedGroups, which only builds a new table.
 * ReplaceGroupMembers checks update rows first, then lets DropLostListRows take out the stored
 * rows that are no longer listed, and finally appends the new ones. What was removed and added
 * comes back as separate announcements, whose null `rows` means there is nothing to announce.
 */
#include "GroupMembers.h"

#include "data/CBaseData.h"

#include <set>
#include <tuple>

namespace {

using Member = std::tuple<std::string, std::string, int16_t>;

// Moves the table's cursor to `row` even though the table is passed as const, so a caller can't
// count on its own cursor position afterwards.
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
  // Named rows go first so that `taken` holds them before any group is expanded, whatever their
  // order in `received`. With 12 and 13 stored in a group, a row for 12 plus an empty row gives 12
  // and then only 13.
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

ZlmAnnouncement DropLostListRows(CBaseData& stored, const CBaseData& received,
                                 const char* listField, std::set<int>* held) {
  // The received rows keyed by their own fields: an update row's key may still be the old one.
  CDatabaseMsg holder;
  CBaseData* named = holder.AddEmptyTableCopy(&received);
  std::set<std::string> lists;
  for (int i = 0; i < received.GetRecordCount(); ++i)
    lists.insert(AppendRow(*named, received.GetRecord(i))->GetText(listField));
  ZlmAnnouncement gone{std::make_unique<CDatabaseMsg>(), DB_DELETE};
  CBaseData* goneRows = gone.rows->AddEmptyTableCopy(&stored);
  std::vector<int> dropped;
  for (int s = 0; s < stored.GetRecordCount(); ++s) {
    stored.SetCursor(s);
    if (lists.count(stored.GetText(listField)) == 0) continue;
    const int row = named->FindIndexByKey(stored.GetKey(s));
    // `named` was filled in the order of `received`, so `row` serves as an index into both. A
    // second stored row with the same key fails the insert and is dropped.
    if (row >= 0 && held && held->insert(row).second) continue;
    dropped.push_back(s);
    // Without `held` a row the list holds is added again: no deletion.
    if (row < 0 || held) goneRows->AddRecord(stored.GetRecord(s), stored.GetKey(s));
  }
  // Deleted only after the loop, since `dropped` holds row indexes that must stay valid while
  // `stored` is walked.
  stored.DeleteRecords(dropped);
  if (goneRows->GetRecordCount() == 0) gone.rows.reset();
  return gone;
}

bool ReplaceGroupMembers(CDatabaseMsg& tables, const CBaseData& received, ZlmAnnouncement& gone,
                         ZlmAnnouncement& added, std::string& error) {
  CBaseData* stored = tables.FindTableById(received.GetTableId());
  if (stored == nullptr) {
    error = "Table HuntingGroups is unknown to this ZLM";
    return false;
  }
  // The whole input is checked before `stored` is touched, so a refusal changes nothing. The order
  // counts in the comparison: one member may appear twice with different orders.
  std::set<Member> given;
  for (int i = 0; i < received.GetRecordCount(); ++i) {
    const Member row = MemberOf(received, i);
    if (std::get<0>(row).empty() || std::get<1>(row).empty()) {
      error = "A hunting group member needs its group and its Number";
      return false;
    }
    if (!given.insert(row).second) {
      error = "Member " + std::get<1>(row) + " is given twice with order " +
              std::to_string(std::get<2>(row)) + " in group " + std::get<0>(row);
      return false;
    }
  }
  std::set<int> kept;
  gone = DropLostListRows(*stored, received, "HuntingGroupNumber", &kept);
  added.rows = std::make_unique<CDatabaseMsg>();
  added.action = DB_ADDNEW;
  CBaseData* addedRows = added.rows->AddEmptyTableCopy(stored);
  for (int i = 0; i < received.GetRecordCount(); ++i) {
    // If 12 and 13 are stored and 12 and 14 received with unchanged orders, index 0 is kept, 13 is
    // in `gone`, and only 14 is appended.
    if (kept.count(i)) continue;
    AppendRow(*stored, received.GetRecord(i));
    AppendRow(*addedRows, received.GetRecord(i));
  }
  if (addedRows->GetRecordCount() == 0) added.rows.reset();
  return true;
}
