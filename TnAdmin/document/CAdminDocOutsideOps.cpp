// What reaches outside the console: ping, launch, device web pages, web reports, the makers'
// tools and telnet. A node's address comes from the server: it is used only when it is a
// dotted IPv4 address, it reaches a started program as one argument of its own (no shell
// ever sees it), and a web address is built so that nothing the server sends changes its
// host.
#include "CAdminDoc.h"
#include "IConsoleViews.h"
#include "INodeCommandDialogs.h"
#include "IWebBrowserFrame.h"
#include "NodeRows.h"
#include "OutsideServices.h"
#include "SelectionRules.h"

#include "messages/CVersionNumber.h"
#include "net/HostLookup.h"
#include "net/Pinger.h"
#include "trace/DebugTrace.h"
#include "util/AdminUtilities.h"
#include "util/CXRRegistry.h"
#include "util/ItemTypes.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

namespace {

// Runs the console's commands that open pages or start programs for the selected node. Node
// commands check the selection first, then read the address from the first entry's NodeBase row
// and test it before a browser, dialog or process receives it. Device pages also match the node
// against the H.323 registration table to find their web path, and the makers' tools share one
// routine driven by a small table of registry names. The two login commands work on the server
// instead: they put the login address and user on the clipboard and then open a local page, so the
// clipboard must be filled first.
constexpr int16_t kH323RegistrationTableId = 54;

constexpr unsigned IDS_INSTALL_UPGRADE_UTILITY = 1568;
constexpr unsigned IDS_INSTALL_KT_DATA_UTILITY = 1576;
constexpr unsigned IDS_QUILL_UPGRADE_REMOTE_ACCESS = 1601;
constexpr unsigned IDS_UPGRADE_IN_CALL = 1602;
constexpr unsigned IDS_QUILL_WEB_REMOTE_ACCESS = 1603;
constexpr unsigned IDS_KT_WEB_HTTP_ACCESS = 1704;
constexpr unsigned IDS_INSTALL_KT_XQB = 1709;
constexpr unsigned IDS_OLD_BROWSER = 2039;
constexpr unsigned IDS_PING_FAILED = 2516;
constexpr unsigned IDS_PING_REPLIED = 2517;
constexpr unsigned IDS_CLIPBOARD_OPEN = 39740;
constexpr unsigned IDS_CLIPBOARD_SET = 39741;
constexpr unsigned IDS_NOT_AN_ADDRESS = 39742;
constexpr unsigned IDS_NO_WEB_ADDRESS = 39743;

constexpr int kDeviceClip = 199;
constexpr int kOtherClip = 200;
// Passed when access is enabled for a device page in the console's own browser view; RunTool
// passes 0 instead.
constexpr int kEnableWaitSeconds = 2;

// The console's per-user settings (title and version of the application).
constexpr const char* kProfileKey = "Software\\Tolvan\\Tolvan ZLM Zudozerovozoz 3.00";
constexpr const char* kTerminalValue = "TerminalProgram";
constexpr const char* kDefaultTerminal = "x-terminal-emulator";

// The first entry's NodeBase row, or null.
const uint8_t* FirstNode(const CNodeSelection& selection, CKernelData*& server) {
  // The server is handed back even when no row is found, so callers must test the returned row and
  // not the server. A row that is not null also proves that the server and its NodeBase table
  // exist, which is why NodeAddress can use both unchecked.
  server = selection.GetCount() > 0 ? selection.GetServer(0) : nullptr;
  if (!server || !server->GetTable(noderows::kNodeBase)) return nullptr;
  return server->FindRecord(selection.GetKey(0), noderows::kNodeBase);
}

std::string NodeAddress(const CNodeSelection& selection) {
  CKernelData* server = nullptr;
  const uint8_t* node = FirstNode(selection, server);
  return node ? CKernelData::RowText(server->GetTable(noderows::kNodeBase), node, "StrIPAddress")
              : std::string();
}

// True when the address may be handed to a program or a browser; otherwise says so.
bool AcceptAddress(const std::string& address) {
  // On false the user has already been told, so callers just stop. PingNode tests the address
  // itself, because it reports a bad one as a failed ping.
  if (IsIPv4Address(address)) return true;
  dbg_PrintModule(TRC_MAIN, DBG_ERROR, "Refused the node address \"%s\"\n", address.c_str());
  ShowMessageBox(FormatResString(IDS_NOT_AN_ADDRESS, {address}), MB_OK | MB_ICONEXCLAMATION);
  return false;
}

bool FileExists(const std::string& path) {
  // stat follows symbolic links, so a link to a regular file counts as a file, while a folder or a
  // device does not. An empty path, as read from a missing registry value, is false without a
  // call.
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  // The sizes are compared first, since strncasecmp limited to the length of a would otherwise
  // take "KT" as equal to "KT70".
  return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// A missing key and a missing value both give an empty string, which callers treat as "not set":
// RunTool reports the tool as not installed, while RunTelnet and OpenLoginPage use a default.
std::string ReadString(RegHive hive, const char* key, const char* value) {
  CXRRegistry reg;
  reg.Connect(hive);
  std::string text;
  if (reg.Open(key)) reg.ReadString(value, text, std::string());
  return text;
}

// The folder of the running program (the console's folder when the registry does not say).
std::string ProgramFolder() {
  char buffer[PATH_MAX];
  // readlink writes no terminating NUL, so the string is built from the returned length. For
  // "/opt/console/admin" the result is "/opt/console".
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string path(buffer, size_t(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

int AskKept(unsigned textId, unsigned flags, const std::string& valueName) {
  // The box that keeps answers is used when there is one; otherwise a plain message box asks each
  // time and valueName goes unused.
  if (IKeptAnswerBox* box = outside::GetKeptAnswerBox())
    return box->Ask(LoadResString(textId), flags, valueName);
  return ShowMessageBox(LoadResString(textId), flags);
}

// One of the makers' tools for the node: its path from the registry, the address as its
// one argument.
struct ToolCall {
  const char* key;
  const char* value;
  // Message shown when the registry names no existing regular file.
  unsigned missingId;
  bool upgrade;  // refused while the node is in a call
};

}  // namespace

// Looks for the first registration row that fits the node's type and its H.323 identity. That row
// alone decides: its flag is the result even when a later row would also fit, so the order of the
// table matters. The path is filled from the matching row even when the result is false, and is
// left untouched when nothing matches.
bool CAdminDoc::SupportsWebManagement(const CNodeSelection& selection, std::string* path) {
  CKernelData* server = nullptr;
  const uint8_t* node = FirstNode(selection, server);
  if (!node) return false;
  const CBaseData* nodes = server->GetTable(noderows::kNodeBase);
  const CBaseData* h323 = server->GetTable(noderows::kH323);
  const CBaseData* registrations = server->GetTable(kH323RegistrationTableId);
  const uint8_t* h323Row =
      h323 ? server->FindRecord(CKernelData::RowText(nodes, node, "Number"), noderows::kH323)
           : nullptr;
  if (!h323Row || !registrations) return false;
  const int64_t kinds = CKernelData::RowInt(nodes, node, "NodeTypeMask");
  for (int i = 0; i < registrations->GetRecordCount(); ++i) {
    const uint8_t* row = registrations->GetRecord(i);
    // The type mask must be equal as a whole; sharing some bits is not enough.
    bool match = CKernelData::RowInt(registrations, row, "NodeTypeMask") == kinds;
    for (const char* field : {"VendorID", "ProductID", "VersionID"}) {
      const std::string wanted = CKernelData::RowText(registrations, row, field);
      // "Ignore" is a wildcard for its field and is compared with exact case, unlike the IDs. A
      // row with VendorID "Ignore", ProductID "12" and VersionID "Ignore" fits product 12 of every
      // vendor and version.
      match = match && (wanted == "Ignore" ||
                        EqualNoCase(wanted, CKernelData::RowText(h323, h323Row, field)));
    }
    if (!match) continue;
    if (path) *path = CKernelData::RowText(registrations, row, "Offset");
    return CKernelData::RowInt(registrations, row, "SupportsWebManagment") == 1;
  }
  return false;
}

namespace {

// The rule of both web-page commands.
bool CanOpenDevicePages(CAdminDoc& doc, const CNodeSelection& selection) {
  if (selection.GetCount() != 1) return false;
  const ItemType type = selection.GetType(0);
  // Quill and KT70 are tested as bits, so they may be combined with other type bits, but a zone
  // must be exactly ITEM_ZONE. These types pass without a registration row; other types need one
  // whose flag is 1.
  if ((type & (ITEM_QUILL | ITEM_KT70)) != 0 || type == ITEM_ZONE) return true;
  return doc.SupportsWebManagement(selection);
}

}  // namespace

static bool DeviceWebPageUrl(CAdminDoc& doc, const CNodeSelection& selection, bool embedded,
                             std::string& url) {
  // Callers must have passed CanOpenDevicePages, which guarantees the one entry read here. On
  // false the url must not be used.
  const ItemType type = selection.GetType(0);
  const bool quill = (type & ITEM_QUILL) != 0, kt70 = (type & ITEM_KT70) != 0;
  // A major version of 4 brings up the question and 5 does not. Any answer but Yes cancels the
  // command.
  if ((quill || kt70) && GetIEMajorVersion() < 5 &&
      AskKept(IDS_OLD_BROWSER, MB_YESNO | MB_ICONQUESTION, "IE Frame Version") != IDYES)
    return false;
  // Access is enabled just for the embedded view; the external browser skips both steps. A type
  // with both bits set is handled as a Quill, so one request at most is made.
  if (embedded && quill &&
      !doc.EnableQuillRemoteAccess(selection, IDS_QUILL_WEB_REMOTE_ACCESS, kEnableWaitSeconds))
    return false;
  if (embedded && kt70 && !quill &&
      !doc.EnableKTWebServer(selection, IDS_KT_WEB_HTTP_ACCESS, kEnableWaitSeconds))
    return false;
  std::string path;
  // The result is ignored on purpose: Quill, KT70 and zone nodes may have no registration row, and
  // the path then stays empty.
  doc.SupportsWebManagement(selection, &path);
  const std::string address = NodeAddress(selection);
  if (!AcceptAddress(address)) return false;
  if (!outside::DeviceWebUrl(address, path, url)) {
    dbg_PrintModule(TRC_MAIN, DBG_ERROR, "Refused the web path \"%s\" of %s\n", path.c_str(),
                    address.c_str());
    ShowMessageBox(FormatResString(IDS_NO_WEB_ADDRESS, {address, path}),
                   MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

void CAdminDoc::OpenDeviceWebPage(const CNodeSelection& selection) {
  if (!CanOpenDevicePages(*this, selection)) return;
  std::string url;
  // The URL is settled before the view is opened, so a refusal or a cancelled question leaves no
  // empty browser view behind.
  if (!DeviceWebPageUrl(*this, selection, true, url)) return;
  OpenDocumentView("Web Browser");
  IConsoleViewHost* host = GetViewHost();
  // The view just opened is expected to be the active frame. The cast gives null when another kind
  // of frame is active, and the command then ends quietly.
  auto* frame = host ? dynamic_cast<IWebBrowserFrame*>(host->GetActiveFrame()) : nullptr;
  if (!frame) return;
  const bool device = (selection.GetType(0) & (ITEM_QUILL | ITEM_KT70)) != 0;
  frame->SetFrameAnimation(device ? kDeviceClip : kOtherClip);
  frame->Navigate(url);
}

void CAdminDoc::OpenDeviceWebPageExternal(const CNodeSelection& selection) {
  if (!CanOpenDevicePages(*this, selection)) return;
  std::string url;
  if (!DeviceWebPageUrl(*this, selection, false, url)) return;
  IUrlOpener* opener = outside::GetUrlOpener();
  // Cleared so that the log does not show an error left by an earlier call. A missing opener is
  // logged too, with error 0.
  errno = 0;
  if (!opener || !opener->OpenUrl(url))
    dbg_PrintModule(TRC_MAIN, DBG_ERROR, "Failed to open %s addres, error #%ld\n", url.c_str(),
                    long(errno));
}

void CAdminDoc::PingNode(const CNodeSelection& selection) {
  if (selection.GetCount() != 1) return;
  const std::string address = NodeAddress(selection);
  // Stays false for an address that is not dotted IPv4, so the user gets the ordinary "failed"
  // message with the address text added.
  bool replied = false;
  // Only a dotted address is pinged: no name is looked up for a server's text.
  if (IsIPv4Address(address)) {
    // The wait cursor lasts for this block and is gone before the message box appears.
    CWaitCursor wait;
    replied = Pinger().Ping(address, 30, 10000, 32);
  }
  ShowMessageBox(LoadResString(replied ? IDS_PING_REPLIED : IDS_PING_FAILED) + address,
                 MB_OK | (replied ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
}

void CAdminDoc::LaunchApplication(const CNodeSelection& selection) {
  if (selection.GetCount() != 1) return;
  const std::string address = NodeAddress(selection);
  if (!AcceptAddress(address)) return;
  if (INodeCommandDialogs* dialogs = GetNodeCommandDialogs()) dialogs->RunLaunchDialog(address);
}

static void RunTool(CAdminDoc& doc, const CNodeSelection& selection, const ToolCall& tool,
                    bool quill) {
  // The checks run from cheap to lasting: call state, then the tool's file, then remote access. A
  // tool that is not installed therefore never causes access to be enabled on the node.
  if (tool.upgrade && doc.IsAnyNodeInCall(selection)) {
    ShowMessageBox(LoadResString(IDS_UPGRADE_IN_CALL), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  const std::string path = ReadString(RegHive::LocalMachine, tool.key, tool.value);
  if (!FileExists(path)) {
    ShowMessageBox(LoadResString(tool.missingId), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (quill && !doc.EnableQuillRemoteAccess(selection, IDS_QUILL_UPGRADE_REMOTE_ACCESS, 0)) return;
  const std::string address = NodeAddress(selection);
  // An empty address ends the command quietly; other unusable text is reported by AcceptAddress.
  if (address.empty() || !AcceptAddress(address)) return;
  errno = 0;
  if (!UserInteraction().StartProcess({path, address}, std::string()))
    dbg_PrintModule(TRC_MAIN, DBG_ERROR, "Failed to execute %s file , error #%ld\n", path.c_str(),
                    long(errno));
}

void CAdminDoc::RunQuillUpgradeUtility(const CNodeSelection& selection) {
  if (!CanRunQuillUpgradeUtility(selection)) return;
  RunTool(
      *this, selection,
      {"SOFTWARE\\Tolvan\\QuillIP Upgrade", "QuillIP Upgrade", IDS_INSTALL_UPGRADE_UTILITY, true},
      true);
}

void CAdminDoc::RunKTUpgradeUtility(const CNodeSelection& selection) {
  if (!CanRunKTUpgradeUtility(selection)) return;
  // The upgrade flag and the Quill argument are independent: this upgrade is refused during a call
  // but needs no Quill remote access.
  RunTool(*this, selection,
          {"SOFTWARE\\Tolvan\\KT Upgrade Utility", "KT Upgarde Utility",
           IDS_INSTALL_UPGRADE_UTILITY, true},
          false);
}

void CAdminDoc::RunDataUtility(const CNodeSelection& selection) {
  if (!CanRunDataUtility(selection)) return;
  // With the upgrade flag false, the tool may be started while the node is in a call.
  RunTool(*this, selection,
          {"SOFTWARE\\Tolvan\\DataUtility", "DataUtility", IDS_INSTALL_KT_DATA_UTILITY, false},
          false);
}

void CAdminDoc::RunXQBUtility(const CNodeSelection& selection) {
  if (!CanRunXQBUtility(selection)) return;
  RunTool(*this, selection, {"SOFTWARE\\Tolvan\\XQB", "XQB", IDS_INSTALL_KT_XQB, false}, false);
}

void CAdminDoc::RunTelnet(const CNodeSelection& selection) {
  if (!CanRunTelnet(selection)) return;
  const std::string address = NodeAddress(selection);
  if (!AcceptAddress(address)) return;
  // telnet runs in a terminal of the user's choice (the per-user setting), which runs the
  // command given after "-e".
  std::string terminal = ReadString(RegHive::CurrentUser, kProfileKey, kTerminalValue);
  // The default is a bare command name, not a path, so the terminal is not tested with FileExists
  // as the makers' tools are.
  if (terminal.empty()) terminal = kDefaultTerminal;
  errno = 0;
  if (!UserInteraction().StartProcess({terminal, "-e", "telnet", address}, std::string()))
    dbg_PrintModule(TRC_MAIN, DBG_ERROR, "Failed to execute telnet file , error #%ld\n",
                    long(errno));
}

// The login address and user on the clipboard ("URL;user;", never a password), then the
// local page that logs in with them.
static void OpenLoginPage(const CNodeSelection& selection, const std::string& loginUrl,
                          const char* page) {
  CKernelData* server = selection.GetCount() > 0 ? selection.GetServer(0) : nullptr;
  if (!server) return;
  ITextClipboard* clipboard = outside::GetTextClipboard();
  if (!clipboard) {
    ShowMessageBox(LoadResString(IDS_CLIPBOARD_OPEN), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The page opens only after this succeeds, since it takes its login data from the clipboard.
  // Both fields end with a semicolon, so a semicolon inside the URL would shift the user name;
  // UsableStewardUrl rejects such addresses.
  if (!clipboard->SetText(loginUrl + ";" + server->GetUserName() + ";")) {
    ShowMessageBox(LoadResString(IDS_CLIPBOARD_SET), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  std::string folder = ReadString(RegHive::LocalMachine, kConsoleVersionKey, "LOCATION_DIR");
  // Trailing slashes are then dropped, so "/opt/console//" gives "/opt/console/AutoLogin.htm"; a
  // lone "/" is kept.
  if (folder.empty()) folder = ProgramFolder();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::string file = folder + "/" + page;
  IUrlOpener* opener = outside::GetUrlOpener();
  errno = 0;
  if (!opener || !opener->OpenLocalFile(file))
    dbg_PrintModule(TRC_MAIN, DBG_ERROR, "Failed to open Web Reports Page error #%ld\n",
                    long(errno));
}

static std::string ConnectionAddress(const CNodeSelection& selection) {
  CKernelData* server = selection.GetCount() > 0 ? selection.GetServer(0) : nullptr;
  CAdminKernelConnection* connection = server ? server->GetConnection() : nullptr;
  return connection ? connection->GetServerAddress() : std::string();
}

void CAdminDoc::OpenWebReporting(const CNodeSelection& selection) {
  if (!CanOpenWebPages(selection)) return;
  OpenLoginPage(selection,
                noderows::FormatPrintf("http://%s/ZLM/Application/Login/Login.asp",
                                       {ConnectionAddress(selection)}),
                "WRAutoLogin.htm");
}

// The server's moderation address, when it is a web address the login page can take: an
// "http" or "https" address without the clipboard's separator or control characters.
static bool UsableStewardUrl(const std::string& url) {
  const bool web = ::strncasecmp(url.c_str(), "http://", 7) == 0 ||
                   ::strncasecmp(url.c_str(), "https://", 8) == 0;
  for (char c : url)
    if (c == ';' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return web;
}

void CAdminDoc::OpenStewardHomePage(const CNodeSelection& selection) {
  if (!CanOpenWebPages(selection) || !selection.GetServer(0)) return;
  std::string url = selection.GetServer(0)->GetStewardURL();
  // An unusable address is replaced without a message by the default page on the connected server.
  if (!UsableStewardUrl(url))
    url = noderows::FormatPrintf("http://%s/Steward/App/Pages/Login.aspx",
                                 {ConnectionAddress(selection)});
  OpenLoginPage(selection, url, "AutoLogin.htm");
}
