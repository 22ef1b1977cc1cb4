// The users-file import: one desktop client per line of a text file, each created from its
// kind's template and sent at once, its scrambled password inside the same change set. The
// file holds passwords in the clear, so neither a line nor a password is ever traced, and the
// file is only read where it lies.

#include "CAdminDoc.h"

#include "INodeCommandDialogs.h"
#include "NodeItemTypes.h"
#include "NodeRows.h"
#include "UsersFile.h"

#include "data/CDatabaseMsg.h"
#include "scrambler/ScrambledString.h"
#include "trace/DebugTrace.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>

using namespace noderows;

namespace {

constexpr unsigned IDS_UPDATE_FAILED = 1029;
constexpr unsigned IDS_CHOOSE_USERS_FILE = 1097;
constexpr unsigned IDS_USERS_FILE_FILTER = 2041;
constexpr unsigned IDS_IMPORT_SUMMARY = 39480;
constexpr unsigned IDS_IMPORT_REFUSED = 39481;
constexpr unsigned IDS_IMPORT_NUMBER_TAKEN = 39482;
constexpr unsigned IDS_IMPORT_NO_USER = 39483;
constexpr unsigned IDS_IMPORT_TOO_LONG = 39484;
constexpr unsigned IDS_IMPORT_NO_TEMPLATE = 39485;
constexpr unsigned IDS_IMPORT_MORE = 39486;

constexpr int16_t kDeskTopUserData = 120;
constexpr uint64_t kOrbisKind = Bit(12);
constexpr uint64_t kOrbisProKind = Bit(51);
// Lines listed in the summary; the rest are counted.
constexpr size_t kListedLines = 20;

void FillRows(CDatabaseMsg& changes, const std::string& number, const UsersFileLine& user,
              const std::string& scrambled) {
  if (CBaseData* nodes = changes.FindTableById(kNodeBase))
    for (int row : RowsWithValue(*nodes, "Number", number)) {
      SetText(*nodes, row, "Description", user.user);
      SetText(*nodes, row, "LoginName", user.user);
      SetText(*nodes, row, "LoginPassword", scrambled);
      SetText(*nodes, row, "StrIPAddress", "0.0.0.0");
      SetText(*nodes, row, "MACAddress", "");
    }
  if (CBaseData* h323 = changes.FindTableById(kH323))
    for (int row : RowsWithValue(*h323, "Number", number)) {
      SetText(*h323, row, "Alias", user.user);
      SetInt(*h323, row, "AliasType", 1);
    }
  if (CBaseData* data = changes.FindTableById(kDeskTopUserData))
    for (int row : RowsWithValue(*data, "Number", number)) {
      SetText(*data, row, "FirstName", user.firstName);
      SetText(*data, row, "LastName", user.lastName);
      SetText(*data, row, "Email", user.email);
    }
  if (!user.knownCode) return;
  if (CBaseData* tolvan = changes.FindTableById(kTolvan))
    for (int row : RowsWithValue(*tolvan, "Number", number))
      SetText(*tolvan, row, "AppName", user.pro ? "Tolvan Orbis Pro" : "Tolvan Orbis 5.1 Version");
}

// The server's proposal for a new node. The rows of the nodes just created come back from the
// server a little after their acknowledgement; until they are merged the proposal could be
// one of theirs, so their messages are taken in first (a bounded wait).
bool ProposeNumber(CKernelData* server, uint64_t kind, const std::set<std::string>& created,
                   std::string& number) {
  for (int round = 0; round < 200; ++round) {
    if (server->GetConnection()) server->GetConnection()->PumpPendingMessages();
    if (server->GetTables() == nullptr ||
        !server->MakeNewNodeNumber(uint32_t(kind), uint32_t(kind >> 32), number, false))
      return false;
    if (created.count(number) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

void CAdminDoc::ImportUsersFile(const CNodeSelection& selection) {
  if (selection.IsEmpty() || selection.GetServer(0) == nullptr) return;
  INodeCommandDialogs* dialogs = GetNodeCommandDialogs();
  std::string path;
  if (dialogs == nullptr || !dialogs->ChooseUsersFile(LoadResString(IDS_CHOOSE_USERS_FILE),
                                                      LoadResString(IDS_USERS_FILE_FILTER), path))
    return;
  ImportUsersFromPath(selection, path);
}

bool CAdminDoc::ImportUsersFromPath(const CNodeSelection& selection, const std::string& path) {
  CKernelData* server = selection.IsEmpty() ? nullptr : selection.GetServer(0);
  if (server == nullptr) return false;
  std::ifstream file(path);
  if (!file) {
    const int error = errno;
    ShowMessageBox(std::strerror(error != 0 ? error : ENOENT), MB_OK | MB_ICONERROR);
    return false;
  }
  const int32_t parent = SelectedZoneId(selection);
  std::set<std::string> created;   // Numbers of the nodes this import made
  std::vector<std::string> notes;  // refused and skipped lines, in file order
  size_t unlisted = 0;
  auto note = [&](std::string text) {
    if (notes.size() < kListedLines)
      notes.push_back(std::move(text));
    else
      ++unlisted;
  };

  std::string line;
  for (int lineNumber = 1; std::getline(file, line); ++lineNumber) {
    const std::string at = std::to_string(lineNumber);
    UsersFileLine user;
    switch (ParseUsersLine(line, user)) {
      case UsersLineKind::Blank:
        continue;
      case UsersLineKind::NoUserName:
        note(FormatResString(IDS_IMPORT_NO_USER, {at}));
        continue;
      case UsersLineKind::TooLong:
        note(FormatResString(IDS_IMPORT_TOO_LONG, {at}));
        continue;
      case UsersLineKind::User:
        break;
    }
    // The server may have gone while an earlier line was sent.
    if (IndexOfServerPtr(server) < 0 || server->GetTables() == nullptr) break;
    if (!user.number.empty() &&
        (created.count(user.number) != 0 || !server->IsNumberFree(user.number, "", false))) {
      note(FormatResString(IDS_IMPORT_NUMBER_TAKEN, {at, user.user, user.number}));
      continue;
    }
    ScrambledString scrambled;
    if (!user.password.empty() && scrambled.AssignPlain(user.password, 'T') <= 0) {
      note(FormatResString(IDS_IMPORT_REFUSED, {at, user.user, std::string()}));
      continue;
    }
    const uint64_t kind = user.pro ? kOrbisProKind : kOrbisKind;
    CDatabaseMsg changes;
    std::string number = user.number;
    if ((number.empty() && !ProposeNumber(server, kind, created, number)) ||
        !CreateNodeFromTemplate(uint32_t(kind), uint32_t(kind >> 32), changes, server, &number,
                                parent, false) ||
        changes.GetTableCount() == 0) {
      note(FormatResString(IDS_IMPORT_NO_TEMPLATE, {at, user.user}));
      continue;
    }
    FillRows(changes, number, user, scrambled.Text());
    std::string error;
    if (!server->SendDBMessage(changes, DB_CREATENEW, IDS_UPDATE_FAILED, &error)) {
      dbg_PrintModule(TRC_DBOUT, DBG_ERROR,
                      "CAdminDoc::ImportUsersFile - Failed creating new device in server "
                      "database\n");
      note(FormatResString(IDS_IMPORT_REFUSED, {at, user.user, error}));
      continue;
    }
    created.insert(number);
  }

  std::string summary = FormatResString(IDS_IMPORT_SUMMARY, {std::to_string(created.size())});
  for (const std::string& text : notes) summary += "\n" + text;
  if (unlisted > 0) summary += "\n" + FormatResString(IDS_IMPORT_MORE, {std::to_string(unlisted)});
  ShowMessageBox(summary, MB_OK | (notes.empty() ? MB_ICONINFORMATION : MB_ICONWARNING));
  return true;
}
