/*
 * Finds or creates the administrator's call-status tabs and adds members to them by sending new
 * rows to the server. Lookups read the server's tables first and then a static list of rows that
 * were acknowledged but have not shown up there, so a repeated command finds what it has just
 * written. FindOrAddTab yields the tab index that AddMembers takes; both note their rows in that
 * list only after the send succeeds. The list has no lock, so calls must come from one thread.
 */
#include "CallStatusTabs.h"

#include "CKernelData.h"

#include "data/CDatabaseMsg.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace callstatus {

namespace {

// Empty until SetClock sets it; TabNameNow then uses the system time.
std::function<std::time_t()>& Clock() {
  static std::function<std::time_t()> clock;
  return clock;
}

bool Send(CKernelData& server, CDatabaseMsg& rows, int16_t action, const Sender& send) {
  return send ? send(server, rows, action) : SendWithCallStatusError(server, rows, action);
}

// Equal sizes are required first, so "12" does not match "123".
bool SameNumber(const std::string& a, const std::string& b) {
  // The server compares text keys without regard to case.
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Rows the server acknowledged but has not sent back yet: the server may acknowledge a set
// before it sends the rows, and a second command in that gap must not add them again. An
// entry goes when the rows show in the tables, or after a while in case they never do.
struct Written {
  // Only compared as an address, never dereferenced, so an entry may outlive its server.
  const CKernelData* server;
  std::string admin;
  int16_t tab;
  std::string name;    // a tab's Name; empty for a member
  std::string member;  // a member's Number
  std::chrono::steady_clock::time_point at;
};
constexpr std::chrono::seconds kWrittenKept{10};

std::vector<Written>& WrittenRows() {
  static std::vector<Written> rows;
  return rows;
}

// Compares the name exactly, unlike member numbers, so the caller passes it already cut by
// StoredTabName.
bool TableHoldsTab(const CKernelData& server, int16_t tab, const std::string& name) {
  const CBaseData* tabs = server.GetTable(kTabsTableId);
  for (int i = 0; tabs && i < tabs->GetRecordCount(); ++i) {
    const uint8_t* row = tabs->GetRecord(i);
    if (int16_t(CKernelData::RowInt(tabs, row, "TabIndex")) == tab &&
        CKernelData::RowText(tabs, row, "ParentNumber") == server.GetAdminNodeNumber() &&
        CKernelData::RowText(tabs, row, "Name") == name)
      return true;
  }
  return false;
}

bool TableHoldsMember(const CKernelData& server, int16_t tab, const std::string& number) {
  const CBaseData* members = server.GetTable(kMembersTableId);
  if (members == nullptr) return false;
  const std::string& admin = server.GetAdminNodeNumber();
  for (int i = members->GetRecordCount() - 1; i >= 0; --i) {
    const uint8_t* row = members->GetRecord(i);
    if (int16_t(CKernelData::RowInt(members, row, "TabIndex")) == tab &&
        SameNumber(CKernelData::RowText(members, row, "MemberNumber"), number) &&
        SameNumber(CKernelData::RowText(members, row, "ParentNumber"), admin))
      return true;
  }
  return false;
}

// The server's entries still waiting for their rows.
std::vector<const Written*> Waiting(const CKernelData& server) {
  std::vector<Written>& rows = WrittenRows();
  const auto now = std::chrono::steady_clock::now();
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](const Written& w) {
                              // Age drops entries of any server, but the tables are checked only
                              // for the server asked about; another server's entries wait for its
                              // own lookup or the time limit.
                              if (now - w.at > kWrittenKept) return true;
                              if (w.server != &server) return false;
                              return w.name.empty() ? TableHoldsMember(server, w.tab, w.member)
                                                    : TableHoldsTab(server, w.tab, w.name);
                            }),
             rows.end());
  // These pointers lead into the static list and hold only until it next changes, so callers use
  // them before noting or forgetting rows.
  std::vector<const Written*> out;
  for (const Written& w : rows)
    if (w.server == &server && w.admin == server.GetAdminNodeNumber()) out.push_back(&w);
  return out;
}

void NoteWritten(const CKernelData& server, int16_t tab, const std::string& name,
                 const std::string& member) {
  WrittenRows().push_back(
      {&server, server.GetAdminNodeNumber(), tab, name, member, std::chrono::steady_clock::now()});
}

}  // namespace

bool SendWithCallStatusError(CKernelData& server, CDatabaseMsg& rows, int16_t action) {
  return server.SendDBMessage(rows, action, kUpdateFailedId);
}

std::string StoredTabName(const std::string& name) {
  if (name.size() <= kTabNameBytes) return name;
  // If a two-byte character straddles the limit, the byte at the limit is a continuation byte; the
  // end steps back once and the whole character is dropped instead of half of it.
  size_t end = kTabNameBytes;
  // Back to the start of a character: continuation bytes are 10xxxxxx.
  while (end > 0 && (uint8_t(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// Returns the tab's index, or -1 when there is none. The next free index is worked out only when
// the name is not found; otherwise it stays 0.
int16_t FindTab(const CKernelData& server, const std::string& name, int16_t* nextIndex) {
  if (nextIndex != nullptr) *nextIndex = 0;
  const CBaseData* tabs = server.GetTable(kTabsTableId);
  if (tabs == nullptr) return -1;
  const std::string stored = StoredTabName(name);
  const std::string& admin = server.GetAdminNodeNumber();
  // Starting at -1 gives the first tab index 0.
  int largest = -1;
  for (int i = tabs->GetRecordCount() - 1; i >= 0; --i) {
    const uint8_t* row = tabs->GetRecord(i);
    if (CKernelData::RowText(tabs, row, "ParentNumber") != admin) continue;
    const int index = int(int16_t(CKernelData::RowInt(tabs, row, "TabIndex")));
    if (CKernelData::RowText(tabs, row, "Name") == stored) return int16_t(index);
    largest = std::max(largest, index);
  }
  const std::vector<const Written*> waiting = Waiting(server);
  for (const Written* w : waiting) {
    // An empty name marks a member entry, which says nothing about tab names.
    if (w->name.empty()) continue;
    if (w->name == stored) return w->tab;
    // Counting waiting tabs keeps a second new tab from taking the same index: with 4 in the table
    // and 5 waiting, the next is 6.
    largest = std::max(largest, int(w->tab));
  }
  if (nextIndex != nullptr) {
    if (largest < std::numeric_limits<int16_t>::max()) {
      *nextIndex = int16_t(largest + 1);
    } else {
      // No index above the largest: the lowest one the administrator does not use.
      std::vector<bool> used(size_t(std::numeric_limits<int16_t>::max()) + 1, false);
      // With 0, 1, 3 and 32767 in use, the search below finds 2. Negative indexes are skipped
      // because they cannot address the list.
      for (int i = 0; i < tabs->GetRecordCount(); ++i) {
        const uint8_t* row = tabs->GetRecord(i);
        const int index = int(int16_t(CKernelData::RowInt(tabs, row, "TabIndex")));
        if (index >= 0 && CKernelData::RowText(tabs, row, "ParentNumber") == admin)
          used[size_t(index)] = true;
      }
      for (const Written* w : waiting)
        if (!w->name.empty() && w->tab >= 0) used[size_t(w->tab)] = true;
      *nextIndex = int16_t(std::find(used.begin(), used.end(), false) - used.begin());
    }
  }
  return -1;
}

int16_t FindOrAddTab(CKernelData& server, const std::string& name, const Sender& send) {
  CBaseData* tabs = server.GetTable(kTabsTableId);
  // An empty name is refused; in the written list it would pass for a member.
  if (tabs == nullptr || name.empty()) return -1;
  int16_t next = 0;
  const int16_t found = FindTab(server, name, &next);
  // An existing or waiting tab is reused without sending anything.
  if (found != -1) return found;
  CDatabaseMsg set;
  CBaseData* row = set.AddEmptyTableCopy(tabs);
  if (row == nullptr) return -1;
  row->AddRecord();
  row->SetText("ParentNumber", server.GetAdminNodeNumber());
  row->SetShort("TabIndex", next);
  row->SetText("Name", StoredTabName(name));
  row->BuildKeys(true);
  if (!Send(server, set, DB_ADDNEW, send)) return -1;
  // Noted under the cut name, the form in which FindTab compares it.
  NoteWritten(server, next, StoredTabName(name), {});
  return next;
}

bool HasMember(const CKernelData& server, int16_t tab, const std::string& number) {
  if (TableHoldsMember(server, tab, number)) return true;
  for (const Written* w : Waiting(server))
    if (w->name.empty() && w->tab == tab && SameNumber(w->member, number)) return true;
  return false;
}

// Sends the new numbers as one set, leaving out empty ones and those already in the tab. False
// means that nothing could be prepared or the send failed.
bool AddMembers(CKernelData& server, int16_t tab, const std::vector<std::string>& numbers,
                const Sender& send) {
  CBaseData* members = server.GetTable(kMembersTableId);
  if (members == nullptr || tab < 0) return false;
  CDatabaseMsg set;
  CBaseData* rows = set.AddEmptyTableCopy(members);
  if (rows == nullptr) return false;
  std::vector<std::string> taken;
  for (const std::string& number : numbers) {
    if (number.empty() || HasMember(server, tab, number)) continue;
    // HasMember knows only table rows and noted ones, not the rows being built here, so repeats
    // within the list are caught separately: "200" given twice makes one row.
    if (std::any_of(taken.begin(), taken.end(),
                    [&](const std::string& t) { return SameNumber(t, number); }))
      continue;
    taken.push_back(number);
    rows->AddRecord();
    rows->SetText("ParentNumber", server.GetAdminNodeNumber());
    rows->SetShort("TabIndex", tab);
    rows->SetText("MemberNumber", number);
    rows->SetInt64("Permission", kMemberRights);
    rows->SetInt64("Mask", kMemberRights);
    rows->BuildKeys(true);
  }
  // Nothing new to add counts as success, and no message is sent.
  if (rows->GetRecordCount() == 0) return true;
  if (!Send(server, set, DB_ADDNEW, send)) return false;
  // After a failed send nothing is noted, so a later call tries the same numbers again.
  for (const std::string& number : taken) NoteWritten(server, tab, {}, number);
  return true;
}

std::string TabNameNow() {
  const std::time_t now = Clock() ? Clock()() : std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128] = {};
  // The "%c" form follows the C locale in force, so the same moment can give different names under
  // different locales.
  std::strftime(text, sizeof text, "%c", &local);
  return text;
}

void SetClock(std::function<std::time_t()> clock) { Clock() = std::move(clock); }

// Entries are matched by server address, so drop them when a server goes away, or a new one at the
// same address could inherit them for up to ten seconds. Null clears the entries of every server.
void ForgetWritten(const CKernelData* server) {
  std::vector<Written>& rows = WrittenRows();
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](const Written& w) { return !server || w.server == server; }),
             rows.end());
}

}  // namespace callstatus
