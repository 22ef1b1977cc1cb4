// The console's self-upgrade: a server that holds an upgrade row for the administrator's own
// node makes the console log out and offer the upgrade. Only the installed update agent is
// ever started, with the agent's own options taken from the row; whatever else the row asks
// for is refused, since a server must not run programs on the administrator's machine.

#include "CAdminDoc.h"

#include "DocumentHints.h"
#include "NodeRows.h"
#include "UpgradeCommand.h"

#include "data/CDatabaseMsg.h"
#include "net/CXRSockMgr.h"
#include "trace/DebugTrace.h"
#include "util/CXRRegistry.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <cerrno>
#include <string>

namespace {

constexpr int16_t kAppUpgradeTableId = 7;
constexpr unsigned IDS_UPGRADE_QUESTION = 1683;
constexpr unsigned IDS_UPGRADE_START_FAILED = 1684;
constexpr unsigned IDS_UPGRADE_WILL_RUN = 39490;
constexpr unsigned IDS_UPGRADE_REFUSED = 39491;
constexpr unsigned IDS_UPGRADE_REASON_FIRST = 39492;  // one text per UpgradeRefusal after None
constexpr const char* kUpdateIpKey = "SOFTWARE\\Tolvan\\UpdateIP";

// Serves twice: the row's command is parsed against it, and it is the program that gets started.
std::string g_agentPath;
std::function<void()> g_closeApplication;

}  // namespace

void CAdminDoc::SetUpdateAgentPath(std::string path) { g_agentPath = std::move(path); }
const std::string& CAdminDoc::GetUpdateAgentPath() { return g_agentPath; }
void CAdminDoc::SetApplicationCloser(std::function<void()> close) {
  g_closeApplication = std::move(close);
}

// False means that no upgrade applies and the server is still logged in. True means that the
// server has been dropped, whether the upgrade was then refused, cancelled, failed to start or
// started, so the caller must not go on working with it.
bool CAdminDoc::CheckConsoleUpgrade(CKernelData* server) {
  if (server == nullptr) return false;
  CDatabaseMsg& last = server->GetLastMessage();
  // Only the last message is searched, so an upgrade row is noticed only while the message that
  // brought it is still the latest.
  const CBaseData* upgrades = last.FindTableById(kAppUpgradeTableId);
  if (upgrades == nullptr) return false;
  const CBaseData* nodes = last.FindTableById(kNodeBaseTableId);
  // The message need not carry the node table; the server's stored copy then stands in.
  if (nodes == nullptr) nodes = server->GetTable(kNodeBaseTableId);
  if (nodes == nullptr) return false;

  const int64_t session = server->GetSessionCode();
  std::string ownNumber;
  bool found = false;
  for (int i = 0; i < nodes->GetRecordCount() && !found; ++i) {
    const uint8_t* row = nodes->GetRecord(i);
    // The administrator's own node is the one whose UniqueID equals the session code. Its Number
    // is then the key into the upgrade rows, where the first match wins.
    if (CKernelData::RowInt(nodes, row, "UniqueID") != session) continue;
    ownNumber = CKernelData::RowText(nodes, row, "Number");
    found = true;
  }
  if (!found) return false;
  const uint8_t* upgrade = nullptr;
  for (int i = 0; i < upgrades->GetRecordCount() && upgrade == nullptr; ++i)
    if (CKernelData::RowText(upgrades, upgrades->GetRecord(i), "Number") == ownNumber)
      upgrade = upgrades->GetRecord(i);
  if (upgrade == nullptr) return false;
  const int64_t mode = CKernelData::RowInt(upgrades, upgrade, "UpdateMode");
  const std::string runUrl = CKernelData::RowText(upgrades, upgrade, "RunURL");
  // Mode 0 or an empty command means no upgrade; all other modes are treated alike.
  if (runUrl.empty() || mode == 0) return false;
  std::string question = CKernelData::RowText(upgrades, upgrade, "UpgradePrompt");
  if (question.empty()) question = LoadResString(IDS_UPGRADE_QUESTION);

  CAdminKernelConnection* connection = server->GetConnection();
  // Address and port are copied now because the registry values and messages below need them after
  // the server is dropped.
  const std::string serverAddress = connection ? connection->GetServerAddress() : std::string();
  const uint16_t serverPort = connection ? connection->GetPort() : 0;

  // Log out first: the rows read above are gone after this.
  DropServer(server);

  UpgradeCommand command;
  // Parsed before the question is put, so a refused command is never offered for confirmation.
  const UpgradeRefusal refusal = ParseUpgradeCommand(runUrl, g_agentPath, command);
  if (refusal != UpgradeRefusal::None) {
    // None has no text, hence the minus one: refusal 1 gives 39492 and refusal 3 gives 39494.
    const unsigned reason = IDS_UPGRADE_REASON_FIRST + unsigned(refusal) - 1;
    dbg_PrintModule(TRC_MAIN, DBG_ERROR, "Refused the upgrade command of %s (%s)\n",
                    serverAddress.c_str(), LoadResString(reason).c_str());
    ShowMessageBox(FormatResString(IDS_UPGRADE_REFUSED, {serverAddress, LoadResString(reason)}),
                   MB_OK | MB_ICONERROR);
    return true;
  }
  // This joined text is for the dialog and the trace only; the process gets the separate
  // arguments.
  const std::string shown = ShowUpgradeArguments(command.arguments);
  question += "\n\n" + FormatResString(IDS_UPGRADE_WILL_RUN, {g_agentPath, shown});
  if (ShowMessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return true;

  CXRRegistry key;
  key.Connect(RegHive::CurrentUser);
  // A failure here is only traced. The upgrade goes on, and the agent starts without these values
  // being written.
  if (key.Open(kUpdateIpKey) || key.Create(kUpdateIpKey)) {
    CXRSockMgr* sockets = GetSocketManager();
    key.WriteDword("Client", sockets ? uint32_t(sockets->GetLocalIPAddressDw()) : 0);
    key.WriteString("Server", serverAddress);
    // The agent reaches a server on another port than the default through this value.
    key.WriteDword("Port", serverPort);
  } else {
    dbg_PrintModule(TRC_MAIN, DBG_ERROR,
                    "Failed to open HKCU for SU agent, no event will be sent to server\n");
  }

  dbg_PrintModule(TRC_MAIN, DBG_TRACE1, "Running SU with command line %s %s\n", g_agentPath.c_str(),
                  shown.c_str());
  // The program comes from the configured path, not from the row, and each argument stays an
  // element of its own.
  std::vector<std::string> argv{g_agentPath};
  argv.insert(argv.end(), command.arguments.begin(), command.arguments.end());
  // Cleared so that a failed start that sets no errno is reported as 0 and not as some earlier
  // error.
  errno = 0;
  if (!UserInteraction().StartProcess(argv, std::string())) {
    // Saved at once, since the trace and the dialog may change errno.
    const long error = errno;
    dbg_PrintModule(TRC_MAIN, DBG_ERROR, "SU CreateProcess failed with error %ld", error);
    ShowMessageBox(
        noderows::FormatPrintf(LoadResString(IDS_UPGRADE_START_FAILED), {std::to_string(error)}),
        MB_OK | MB_ICONERROR);
    return true;
  }
  // Reached only after a successful start; in the other cases the console stays open.
  if (g_closeApplication) g_closeApplication();
  return true;
}
