#pragma once

// How the stand-in takes rows that name whole lists: a node's additional aliases
// (SecondaryAliases, added whole) and a group's members (HuntingGroups, table 58, whose three
// fields are all key): the update rows of a change set name each group's whole new member
// list with its orders, and a deletion row with an empty MemberNumber empties its group.

#include "data/CDatabaseMsg.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

constexpr int16_t kHuntingGroupsTableId = 58;

// Rows the server announces apart from a change set's own, before them.
struct ZlmAnnouncement {
  std::unique_ptr<CDatabaseMsg> rows;
  int16_t action = 0;
};

// Makes the rows of `received` the whole of each list they name (the rows sharing their
// `listField`) in `stored`: the stored rows of those lists that `received` lacks are removed
// and returned as a deletion to announce (no rows: none). With `held`, a stored row that
// `received` holds stays (once) and its index in `received` goes into `held`; without, it
// is removed as well, to be added again.
ZlmAnnouncement DropLostListRows(CBaseData& stored, const CBaseData& received,
                                 const char* listField, std::set<int>* held);

// The deletion rows as they reach the database: each row with an empty member becomes the
// rows its group holds in `tables` (each row once). The table lives in `holder`.
CBaseData* ExpandEmptiedGroups(const CDatabaseMsg& tables, const CBaseData& received,
                               CDatabaseMsg& holder);

// Makes each group named by the update rows hold exactly those rows: the rows it no longer
// has are removed, the new ones added. `gone` and `added` (announcements of table 58) get
// the rows removed and added. False (nothing changed) for a row without group or member or
// a row given twice.
bool ReplaceGroupMembers(CDatabaseMsg& tables, const CBaseData& received, ZlmAnnouncement& gone,
                         ZlmAnnouncement& added, std::string& error);
