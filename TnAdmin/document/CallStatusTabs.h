#pragma once

// The administrator's node-status tabs and their members as the call dialogs and "Show in Node
// Status View" write them: a tab is found by its name or added under the next index, members
// are added unless the server holds them already. Tabs live in DistributionTabs (36), members
// in DistributionGroups (35), both keyed by the administrator's own node Number. The rows
// reach the console's tables only when the server sends them back.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

class CDatabaseMsg;
class CKernelData;

namespace callstatus {

constexpr int16_t kMembersTableId = 35;
constexpr int16_t kTabsTableId = 36;
// Permission and Mask of every member row written.
constexpr int64_t kMemberRights = 0x01FF878787878787LL;
// "The ZLM %1 failed to update the Call Status in Node Status View.\nError is: %2"
constexpr unsigned kUpdateFailedId = 1579;
// A tab's Name holds 32 bytes.
constexpr size_t kTabNameBytes = 32;

// Sends a set of rows with the action; true on the server's acknowledgement.
using Sender = std::function<bool(CKernelData& server, CDatabaseMsg& rows, int16_t action)>;

// CKernelData::SendDBMessage with message 1579 (what an empty Sender means below).
bool SendWithCallStatusError(CKernelData& server, CDatabaseMsg& rows, int16_t action);

// The name as the tab's Name field keeps it: at most 32 bytes, never cut inside a character.
std::string StoredTabName(const std::string& name);

// The administrator's tab of that name (compared as stored, case-sensitive), searched from
// the last row; -1 when there is none, and then nextIndex is the index a new tab takes: one
// more than the largest of the administrator's (0 without tabs).
int16_t FindTab(const CKernelData& server, const std::string& name, int16_t* nextIndex = nullptr);

// The tab's index, the tab added first (a tab the server acknowledged but has not sent back
// yet counts as there) when the administrator has none of that name; -1
// without a tab table, for an empty name, or when adding failed (the sender told the user).
int16_t FindOrAddTab(CKernelData& server, const std::string& name, const Sender& send = {});

// Whether the server holds the member row {administrator, tab, number}, or acknowledged it
// and has not sent it back yet.
bool HasMember(const CKernelData& server, int16_t tab, const std::string& number);

// Sends, in one set, a member row for each Number the tab lacks (empty Numbers and repeats
// skipped). True when none was missing or the send succeeded.
bool AddMembers(CKernelData& server, int16_t tab, const std::vector<std::string>& numbers,
                const Sender& send = {});

// The name of a tab made now: the local date and time formatted as "%c".
std::string TabNameNow();
// Replaces the clock TabNameNow reads (null: the system clock), so that tests can show the
// same selection twice within one second.
void SetClock(std::function<std::time_t()> clock);

// Forgets the rows acknowledged and not yet seen, of one server or (null) of all.
void ForgetWritten(const CKernelData* server = nullptr);

}  // namespace callstatus
