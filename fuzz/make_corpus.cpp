// Writes the starting corpus of the fuzz targets that read built messages: each input is a
// real message (or stream of them) made by the classes that make them for the peers, so the
// inputs stay right when a layout changes. Run by hand, its output is committed:
//   zlm_fuzz_corpus <repository>/fuzz/corpus
#include "CAdminDoc.h"
#include "CArchiveStream.h"
#include "CGXSharedBrowseParam.h"
#include "CNSVParam.h"
#include "CKernelData.h"
#include "DebugCommandHeader.h"
#include "DemoDatabase.h"
#include "GridLayoutResources.h"
#include "ServerDatabase.h"
#include "ServerRelations.h"
#include "ServerMessages.h"
#include "ZlmServerOptions.h"

#include "data/CBaseData.h"
#include "data/CFieldBlock.h"
#include "link/MsgHeader.h"
#include "messages/CGKRegisterMsg.h"
#include "messages/CH323CSRegisterMsg.h"
#include "messages/CH323RegisterMsg.h"
#include "messages/CRemoteCallInitiation.h"
#include "messages/CNodeCommand.h"
#include "messages/CRemoteCallOnHookMsg.h"
#include "messages/CTolvanRegisterMsg.h"
#include "scrambler/Scrambler.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Stays empty until main fills it from the command line, so no builder may run before that; Save
// is what reads it.
std::filesystem::path g_root;

// Creates the target's folder when it is not there yet and replaces a file of the same name, so a
// second run over the same folder rewrites the inputs instead of appending. Several builders save
// into one folder, for example zlmserver_message_fuzz, so names must differ across builders, not
// just inside one.
void Save(const std::string& target, const std::string& name, const Bytes& bytes) {
  const std::filesystem::path folder = g_root / target;
  std::filesystem::create_directories(folder);
  // Binary mode matters: in text mode Windows would write a 0x0A byte inside a message as two
  // bytes and shift all that follows.
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Adds no separators: a reader finds where a message ends from the length in its header. A part
// such as {0} is a vector holding the single byte 0, which is how a selector byte gets in front of
// a message.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The bytes are copied out of the pointer the form hands back, so the result stands on its own
// once the form is gone. The length is read after BuildMessage, as it belongs to the message just
// built. A null result ends the whole run with status 1; inputs saved before it stay on disk.
Bytes Built(CRegisterMsg& form, uint8_t compress) {
  const uint8_t* built = form.BuildMessage(true, compress);
  if (built == nullptr) {
    std::fprintf(stderr, "a register form did not build\n");
    std::exit(1);
  }
  return Bytes(built, built + form.GetMessageLength());
}

Bytes Header(uint8_t id, int32_t code, int32_t moreInfo, uint8_t ack) {
  return CServerMessages::HeaderOnly(id, code, moreInfo, ack);
}

// One byte less than the buffer is offered to Scramble, so the last byte stays zero. The string is
// made from the returned count and not up to the first zero, so a zero inside the scrambled text
// would be kept. A count of zero or less gives an empty string.
std::string Scrambled(const char* password) {
  char out[512] = {};
  const int16_t n = Scramble(password, out, sizeof out - 1, 'C');
  return std::string(out, size_t(n > 0 ? n : 0));
}

// The demo database of the stand-in target's server (two nodes) and its administrator "admin".
ZlmAdminAccount DemoAdmin(CServerDatabase& database) {
  ZlmServerOptions options;
  options.nodes = 2;  // as the target's server
  // Fills the caller's database, so the caller can look up tables in it afterwards. It has to come
  // before FindAdmin, which searches what was generated. The returned account's uniqueId is what
  // the console streams below put into their messages as the session.
  database.Generate(options);
  ZlmAdminAccount admin;
  if (!database.FindAdmin("admin", admin)) {
    std::fprintf(stderr, "the demo database has no admin\n");
    std::exit(1);
  }
  return admin;
}

// The administrator's login as the console sends it first on a connection.
Bytes AdminLogin() {
  CTolvanRegisterMsg request(1, 0);
  request.SetZRTVersion(kConsoleZRTVersion);
  request.SetLoginName("admin");
  request.SetPassword(Scrambled("admin"));
  return Built(request, 1);
}

// ---------------------------------------------------------------------------------------
// The login-request forms: a selector byte (0 gatekeeper, 1 call signalling, 2 H.323
// endpoint, 3 console), then the message.

void RegisterRequests() {
  // The same node type goes to the gatekeeper, call signalling and H.323 forms, so these three
  // inputs differ by form and selector byte and not by type.
  const int64_t endpoint = 0x200;
  CGKRegisterMsg gk(endpoint);
  gk.SetRemoteUniqueID(4711);
  gk.SetSequenceNum(17);
  gk.SetHRasTransaction(3);
  gk.SetTimeToLive(300);
  gk.SetRASPort(1719);
  gk.SetCSPort(1720);
  gk.SetH225ProtocolVersion(4);
  gk.SetNoOfGeneralaliasInfo(1);
  gk.SetIsMC(true);
  gk.SetAliasAddress("4711");
  gk.SetAliasType(0);
  gk.SetIPAddress("127.0.0.2");
  gk.SetGKIPAddress("127.0.0.3");
  Save("register_request_fuzz", "gatekeeper", Join({{0}, Built(gk, 0)}));

  CH323CSRegisterMsg cs(endpoint);
  cs.SetRemoteUniqueID(4712);
  cs.SetRASPort(1719);
  cs.SetAliasAddress("Room 12");
  cs.SetCallSignalIPAddress("127.0.0.2");
  Save("register_request_fuzz", "call_signalling_compressed", Join({{1}, Built(cs, 1)}));

  CH323RegisterMsg h323(endpoint);
  h323.SetRemoteUniqueID(4713);
  h323.SetAlias("Lab");
  h323.SetAliasType(1);
  // The two MAC texts differ in their last digit pair alone, 55 against 56, so a reader that mixes
  // up the two fields gives a visibly different result.
  h323.SetPrevMAC("00:11:22:33:44:55");
  h323.SetCurrMAC("00:11:22:33:44:56");
  h323.SetIPAddress("127.0.0.2");
  h323.SetVendorID("Tolvan");
  h323.SetProductID("Desktop");
  h323.SetRegisterType(2);
  h323.SetVersionID("5.12");
  h323.SetAdminAPIVer(3);
  h323.SetAppName("Client");
  h323.SetRequestedE164Alias("4713");
  h323.AddSecondAliasType();
  h323.SetCallSignalIPAddress("127.0.0.2");
  Save("register_request_fuzz", "h323_endpoint", Join({{2}, Built(h323, 0)}));

  CTolvanRegisterMsg console(1, 0);
  console.SetLoginName("admin");
  console.SetPassword(Scrambled("admin"));
  console.SetAppVersion(500);
  console.SetBuildNumber("00500.00012");
  console.SetForce(true);
  console.SetZRTVersion(kConsoleZRTVersion);
  Save("register_request_fuzz", "console_compressed", Join({{3}, Built(console, 1)}));

  // The agent's request is the base form: the fuller forms read it with their blocks empty.
  CRegisterMsg agent(int64_t(1) << 45);
  agent.SetRemoteUniqueID(4714);
  // Selector 2 hands this base form to the H.323 endpoint reader, the same one that gets the full
  // form above.
  Save("register_request_fuzz", "agent_base_form", Join({{2}, Built(agent, 0)}));
}

// ---------------------------------------------------------------------------------------
// The stand-in's agents' listener: streams of an update agent.

void AgentStreams() {
  ZlmServerOptions options;
  options.nodes = 2;  // as the target's server
  CServerDatabase database;
  database.Generate(options);
  CBaseData* nodes = database.Tables().FindTableByName("NodeBase");
  CBaseData* traceLog = database.Tables().FindTableByName("TraceLog");
  int32_t uid = 0;
  // Stops at the first record with a positive UniqueID. Without a NodeBase table the loop does not
  // run and uid stays 0, so the single check below covers a missing table as well as a table
  // without a usable record.
  for (int i = 0; nodes && i < nodes->GetRecordCount() && uid <= 0; ++i) {
    nodes->SetCursor(i);
    nodes->GetLong("UniqueID", uid);
  }
  if (uid <= 0 || traceLog == nullptr) {
    std::fprintf(stderr, "the demo database has no node or no TraceLog\n");
    std::exit(1);
  }

  // Builds a register form for the node and then changes two header bytes in the copy: the message
  // id becomes 71 and the acknowledge number the one asked for. Using offsetof keeps both writes
  // in the right place if the header layout changes.
  auto login = [](int32_t node, int64_t nodeType, uint8_t ack) {
    CRegisterMsg request(nodeType);
    request.SetRemoteUniqueID(node);
    Bytes bytes = Built(request, 0);
    bytes[offsetof(MSG_HEADER, msg_id)] = 71;
    bytes[offsetof(MSG_HEADER, AckNumber)] = ack;
    return bytes;
  };
  // Makes a one-row table with TraceLog's columns and returns its data block by itself, not
  // wrapped in a database message. The keys are built once the values are set, and the block is
  // copied out before holder and its table go out of scope.
  auto event = [&](int16_t severity, int32_t code, const std::string& info) {
    CDatabaseMsg holder;
    CBaseData& row = *holder.AddEmptyTableCopy(traceLog);
    row.AddRecord();
    row.SetCursor(0);
    row.SetLong("UniqueID", -1);
    row.SetInt64("AppType", int64_t(1) << 45);
    row.SetText("AppIP", "127.0.0.2");
    row.SetShort("Severity", severity);
    row.SetLong("Time", 1700000000);
    row.SetLong("Code", code);
    row.SetText("Info", info);
    row.BuildKeys(true);
    const uint8_t* block = row.BuildDataBlock(76, true, false, false);
    return Bytes(block, block + row.GetWireBlockLength());
  };
  const int64_t agentType = int64_t(1) << 45;
  const Bytes keepAlive = Header(1, -1, 0, 0);
  // Carries acknowledge number 2 because the login in front of it in the accepted streams uses 1.
  const Bytes request = Header(5, uid, 0, 2);

  Save("zlmserver_agent_fuzz", "login_data_request",
       Join({login(uid, agentType, 1), request, keepAlive}));
  Save("zlmserver_agent_fuzz", "login_event",
       Join({login(uid, agentType, 1), event(2, 1204, "Update 5.12 installed"), keepAlive}));
  // After C++ unescaping the text holds a bar, a closing bracket without an opening one, one
  // backslash, a real line break and a bracketed x.
  Save("zlmserver_agent_fuzz", "login_event_escapes",
       Join({login(uid, agentType, 1), event(4, 7, "a|b]c\\d\nend [x]"), request}));
  // Here the event and the request come ahead of any login. The first login then names node 999999
  // in place of the uid found above, and the second names the right node but with type 1 instead
  // of bit 45. A bare header with id 66 ends the stream.
  Save("zlmserver_agent_fuzz", "before_login_and_refused",
       Join({event(1, 1, "early"), request, login(999999, agentType, 1), login(uid, 1, 2),
             Header(66, 0, 0, 0)}));
}

// ---------------------------------------------------------------------------------------
// A console's change sets of a hunting group's members to the stand-in: the group's new list
// as update rows, a deletion row with an empty member, and rows the stand-in refuses.

void GroupMemberChangeSets() {
  CServerDatabase database;
  const ZlmAdminAccount admin = DemoAdmin(database);
  CBaseData* members = database.Tables().FindTableById(58);
  if (members == nullptr) {
    std::fprintf(stderr, "the demo database has no HuntingGroups\n");
    std::exit(1);
  }
  const Bytes login = AdminLogin();
  // Shared by all calls of changeSet through its reference capture and raised before use, so the
  // sets are numbered 1, 2, 3, 4. A braced list is evaluated left to right, which makes the
  // numbers follow the order of the sets in the stream.
  uint8_t ack = 0;
  // Turns each (group, member, order) tuple into a row of an empty copy of the members table, so
  // the demo table itself is not changed. No relations are sent along, and the acknowledge number
  // is patched in after the message is built.
  auto changeSet = [&](int16_t action,
                       std::initializer_list<std::tuple<const char*, const char*, int16_t>> rows) {
    CDatabaseMsg set;
    CBaseData& table = *set.AddEmptyTableCopy(members);
    for (auto [group, member, order] : rows) {
      table.AddRecord();
      table.SetText("HuntingGroupNumber", group);
      table.SetText("MemberNumber", member);
      table.SetShort("HGOrder", order);
      table.BuildKeys(true);
    }
    Bytes bytes = CServerMessages::Database(set, action, {}, admin.uniqueId, 0);
    bytes[offsetof(MSG_HEADER, AckNumber)] = ++ack;
    return bytes;
  };
  // The first set gives group 6100 two members at orders 0 and 1. The third pairs a filled row
  // with one whose member is empty, and the fourth holds the same row twice, order 3 included.
  Save("zlmserver_message_fuzz", "login_group_members",
       Join({login, changeSet(DB_UPDATE, {{"6100", "2001", 0}, {"6100", "2000", 1}}),
             changeSet(DB_DELETE, {{"6100", "", 0}}),
             changeSet(DB_UPDATE, {{"6100", "2000", 0}, {"6100", "", 1}}),
             changeSet(DB_UPDATE, {{"6100", "2000", 3}, {"6100", "2000", 3}})}));
}

// ---------------------------------------------------------------------------------------
// Node commands as a console sends them, alone and after a login to the stand-in with the
// other requests sent without waiting (hang-up, backup).

Bytes NodeCommandBytes(CNodeCommand& command, int32_t session, int32_t uid) {
  // One command object is built several times with different sessions and nodes, as reboot is
  // below, so the bytes are copied at once and do not depend on the next build.
  const uint8_t* built = command.BuildMessage(session, uid);
  if (built == nullptr) {
    std::fprintf(stderr, "a node command did not build\n");
    std::exit(1);
  }
  return Bytes(built, built + command.GetMessageLength());
}

void NodeCommandMessages() {
  CNodeCommand reboot(NODE_COMMAND_REBOOT);
  Save("node_command_message_fuzz", "reboot", NodeCommandBytes(reboot, 4711, 305));
  // Six numbers are passed with empty ones between the filled ones, so a reader must keep
  // positions and cannot stop at the first empty entry. The filled ones also mix in a comma, a
  // caret, a hyphen and a star.
  CISDNRCICommand call("Weekly", 384000, kISDNCallSingle, false,
                       {"9,123", "5551", "", "^77", "", "0-1*2"});
  Save("node_command_message_fuzz", "isdn_call", NodeCommandBytes(call, 4711, 306));
  CISDNRCICommand bonded("Bonded", 336000, kISDNCallBonded, true, {"777", "", "", "", "", ""});
  Save("node_command_message_fuzz", "isdn_bonded_restricted", NodeCommandBytes(bonded, 12, 307));
  CNodeCommand other(7);
  Save("node_command_message_fuzz", "other_type", NodeCommandBytes(other, 1, 1));

  CServerDatabase database;
  const ZlmAdminAccount admin = DemoAdmin(database);
  CBaseData* nodes = database.Tables().FindTableById(76);
  if (nodes == nullptr) {
    std::fprintf(stderr, "the demo database has no NodeBase\n");
    std::exit(1);
  }
  // The loop runs while uid is negative, so it ends at the node numbered 2000. If there is none,
  // uid stays -1 and the messages below are built with that value.
  int32_t uid = -1;
  for (int i = 0; i < nodes->GetRecordCount() && uid < 0; ++i) {
    nodes->SetCursor(i);
    if (nodes->GetText("Number") == "2000") nodes->GetLong("UniqueID", uid);
  }
  const Bytes login = AdminLogin();
  CRemoteCallOnHookMsg hangUp;
  hangUp.SessionCode = admin.uniqueId;
  // One call names a real node with -1 beside it, the next has -1 in both places, so the hang-up
  // carries a filled and an unfilled entry.
  hangUp.AddCall(uid, -1);
  hangUp.AddCall(-1, -1);
  const uint8_t* hangUpBytes = hangUp.BuildMessage();
  if (hangUpBytes == nullptr) std::exit(1);
  // The reboot command occurs twice: first under the session of the administrator who logged in,
  // and last under that number plus one, which is not the session of this login. The message with
  // id 18 is a header without any tables behind it.
  Save(
      "zlmserver_message_fuzz", "login_node_commands",
      Join({login, NodeCommandBytes(reboot, admin.uniqueId, uid),
            NodeCommandBytes(call, admin.uniqueId, uid), NodeCommandBytes(other, admin.uniqueId, 1),
            Bytes(hangUpBytes, hangUpBytes + hangUp.GetMessageLength()),
            Header(18, admin.uniqueId, 8, 0), NodeCommandBytes(reboot, admin.uniqueId + 1, uid)}));
}

// ---------------------------------------------------------------------------------------
// The server's answers to a change set numbered 1.

void ChangeSetAnswers() {
  const int32_t code = 1000;
  const Bytes ack = CServerMessages::DbAck(1, code);
  Save("change_set_answer_fuzz", "ack", ack);
  Save("change_set_answer_fuzz", "error",
       CServerMessages::DbError(1, code, "Node 9001 is used by a call"));
  // The answer to set 1 comes last, behind two bare headers, an acknowledgement of set 2 and an
  // error for set 3. A reader has to compare the number and not take the first answer it meets.
  Save("change_set_answer_fuzz", "others_first",
       Join({Header(1, -1, 0, 0), Header(24, code, 0, 0), CServerMessages::DbAck(2, code),
             CServerMessages::DbError(3, code, "late"), ack}));
  // Drops the last byte of the error message and then writes the new size into the header. Without
  // that second step the message would merely look incomplete to a reader that goes by Length;
  // with it, the message is whole and just its text lacks the end.
  Bytes unterminated = CServerMessages::DbError(1, code, "no end");
  unterminated.pop_back();
  WriteWire<int32_t>(unterminated.data() + kMsgLengthOffset, int32_t(unterminated.size()));
  Save("change_set_answer_fuzz", "error_without_end", unterminated);
  Save("change_set_answer_fuzz", "silence", Header(1, -1, 0, 0));
  // In contrast to the input above, the header's Length is left as it was, so it promises more
  // bytes than the 20 that are kept.
  Bytes cut = ack;
  cut.resize(20);
  Save("change_set_answer_fuzz", "cut", Join({Header(76, code, 0, 0), cut}));
}

// ---------------------------------------------------------------------------------------
// The monitor channel: the tool's reader gets a piece-selector byte in front.

void MonitorStreams() {
  // Two blocks, each closed by a hash. Before the star stand three fields split by semicolons;
  // after it come modules as name:number:number, each closed by a semicolon. The first block gives
  // Net 2 3 and Audio 5 8; the second leaves its last two head fields empty and gives Main 1 0.
  const std::string list = "Core;CoreClass;Core Window*Net:2:3;Audio:5:8;#Srv;;*Main:1:0;#";
  Bytes extra(list.begin(), list.end());
  // The iterators copy the characters without the string's own terminator, so the zero bytes at
  // the end must be added by hand.
  extra.insert(extra.end(), 3, 0);
  const Bytes answer = DebugCommandHeader::BuildMessage(DBGCMD_MODULE_LIST, extra);
  const Bytes request = DebugCommandHeader::BuildModuleListRequest();
  const Bytes level = DebugCommandHeader::BuildSetLevel("Core\\Net;3;0");
  Save("monitor_channel_fuzz", "module_list", Join({{0}, answer}));
  Save("monitor_channel_fuzz", "requests_split", Join({{7}, request, level, answer}));
  // The header is built for a body of 100 bytes and then the whole message is cut to 40, so the
  // stream ends in the middle of what the header announces.
  Bytes cut = DebugCommandHeader::BuildMessage(DBGCMD_MODULE_LIST, Bytes(100, 'x'));
  cut.resize(40);
  Save("monitor_channel_fuzz", "cut", Join({{19}, request, cut}));

  // These inputs start directly with a message: the piece-selector byte belongs to the
  // monitor_channel_fuzz inputs alone.
  Save("monitor_standin_fuzz", "session",
       Join({request, level, DebugCommandHeader::BuildSetLevel("Srv\\Main;1;0"), request}));
  // Overwrites the first two bytes of a copy, leaving request intact. A good message stands before
  // the damaged one and another after it, so the input shows both what is handled before the
  // damage and what happens to the rest.
  Bytes badMagic = request;
  badMagic[0] = 0x34;
  badMagic[1] = 0x12;
  Save("monitor_standin_fuzz", "bad_magic",
       Join({level, badMagic, DebugCommandHeader::BuildSetLevel("never")}));
  // In order: an empty body, a three-character text with no zero byte behind it, command number 77
  // with three bytes, and finally an ordinary level message to show whether the reader carries on.
  Save("monitor_standin_fuzz", "odd_texts",
       Join({DebugCommandHeader::BuildMessage(DBGCMD_SET_LEVEL, {}),
             DebugCommandHeader::BuildMessage(DBGCMD_SET_LEVEL, {'a', ';', '1'}),
             DebugCommandHeader::BuildMessage(77, {1, 2, 3}), level}));
}

// ---------------------------------------------------------------------------------------
// The node commands: a small demo database as one database message with the server's
// relations, and the same with a relation cycle and a gateway that is its own parent.

void NodeCommandDatabases() {
  ZlmServerOptions options;
  options.nodes = 4;
  CDatabaseMsg demo;
  CDemoDatabase::Build(options, demo);
  // Takes copies of the named tables, so the later edit of NodeBase does not touch demo. A name
  // that demo does not have is skipped without a message.
  CDatabaseMsg tables;
  for (const char* name :
       {"NodeBase", "Admin", "System", "Groups", "H323", "AdministrativeGroups", "ZRTHWGeneral",
        "HuntingGroupsDir", "HuntingGroups", "AccordMeetingRoom", "TnBridgeMCU", "TnBridgeService"})
    if (CBaseData* table = demo.FindTableByName(name)) tables.AddTableCopy(table);
  std::vector<DB_RELATION_ENTRY> relations = CServerRelations::Entries();
  // Must be saved before the lines below, which add relations to the same list and change a node
  // in the same tables.
  Save("node_commands_fuzz", "demo", CServerMessages::Database(tables, DB_ADDNEW, relations, 0, 0));

  // The empty braces zero the whole entry first, so no stray stack bytes get into the saved
  // message. snprintf cuts a name that is too long for its array and still ends it with a zero.
  auto relation = [](int table, const char* field, int related, const char* relatedField) {
    DB_RELATION_ENTRY entry{};
    entry.tableId = table;
    std::snprintf(entry.fieldName, sizeof entry.fieldName, "%s", field);
    entry.relatedTableId = related;
    std::snprintf(entry.relatedFieldName, sizeof entry.relatedFieldName, "%s", relatedField);
    return entry;
  };
  // Table 49 is related to 76 and also to itself. The last two entries point from 102 to 101 and
  // from 101 back to 102, so code that follows relations without remembering where it has been
  // would not come to an end.
  relations.push_back(relation(49, "Number", 76, "Number"));
  relations.push_back(relation(49, "Number", 49, "Number"));
  relations.push_back(relation(102, "Number", 101, "Number"));
  relations.push_back(relation(101, "Number", 102, "Number"));
  CBaseData* nodes = tables.FindTableByName("NodeBase");
  for (int i = 0; nodes && i < nodes->GetRecordCount(); ++i) {
    nodes->SetCursor(i);
    // Writes the node's own UniqueID into its ParentUniqueID, so climbing from 7100 to its parent
    // arrives at 7100 again.
    if (nodes->GetText("Number") == "7100") {
      int32_t uid = 0;
      nodes->GetLong("UniqueID", uid);
      nodes->SetLong("ParentUniqueID", uid);
    }
  }
  Save("node_commands_fuzz", "cycle",
       CServerMessages::Database(tables, DB_ADDNEW, relations, 0, 0));
}

}  // namespace

// Documents whose servers keep the shared layouts of their table views, one per
// compiled-in layout, so that the reader of stored layouts starts from real ones.
void GridLayoutDocuments() {
  for (int id : GridLayoutResourceIds()) {
    // A fresh document for each id, so a saved document holds one server with one layout and a
    // failing input points to a single resource.
    CAdminDoc doc;
    auto server = std::make_unique<CKernelData>();
    // The constructor gets the last decimal digit of the resource id; an id ending in 3 gives 3.
    auto param = std::make_unique<CGXSharedBrowseParam>(id % 10);
    LoadGridLayoutResource(id, param->Layout());
    CArchiveStream alone;
    param->Serialize(alone);
    // The layout is written on its own first, while param still owns it; the move below leaves
    // param empty.
    Save("document_reader_fuzz", "layout_only_" + std::to_string(id), alone.Data());
    // std::move is just a cast here, so the name used as the key is still read from a living
    // object, and ownership passes in the assignment itself. The layout must be in place before
    // the server is moved into the document, since server is empty after that.
    server->GridLayouts()[param->Layout().name] = std::move(param);
    doc.AddServer(std::move(server));
    CArchiveStream out;
    doc.Serialize(out);
    Save("document_reader_fuzz", "shared_layout_" + std::to_string(id), out.Data());
  }
}

// One node-status tab's layout with user columns.
void NodeStatusLayouts() {
  auto param = std::make_unique<CNSVParam>(8);
  LoadGridLayoutResource(CNSVParam::kLayoutResource, param->Layout());
  // Set after the resource is loaded, so the columns are added to a filled layout. The predicate
  // on the next line is true for column 8 and false for 12, which gives one user column of each
  // kind.
  param->UserColumns() = {8, 12};
  param->SetColumnShown([](uint32_t column) { return column == 8; });
  CArchiveStream alone;
  param->Serialize(alone);
  Save("document_reader_fuzz", "node_status_layout_only", alone.Data());
}

// ---------------------------------------------------------------------------------------
// Remote call initiations: as the console's call dialog builds them, one of an older layout,
// and a console's stream to the stand-in with a call between two of its nodes.

Bytes CallInitiation(int32_t session, std::initializer_list<RemoteCallDescription> calls,
                     bool encrypted, bool compressed = true) {
  // Encryption and session are set before BuildMessage so that they are part of the built bytes.
  // Compression is on unless the caller passes false as the last argument.
  CRemoteCallInitiation request;
  for (const RemoteCallDescription& call : calls) request.AddCall(call);
  request.SetEncryption(encrypted);
  request.SessionId = session;
  const uint8_t* built = request.BuildMessage(true, compressed);
  if (built == nullptr) {
    std::fprintf(stderr, "a call initiation did not build\n");
    std::exit(1);
  }
  return Bytes(built, built + request.GetMessageLength());
}

// Takes the rate in thousands and stores it in units: 384 becomes 384000. The first node is also
// the initiator, and the bandwidth limits are ignored in all calls made here.
RemoteCallDescription Call(const char* a, const char* b, int32_t kbps) {
  RemoteCallDescription call;
  call.callName = "Weekly";
  call.nodeA = a;
  call.nodeB = b;
  call.bandwidth = kbps * 1000;
  call.initiator = a;
  call.ignoreBandwidthLimits = true;
  call.conferenceDescription = "Weekly";
  return call;
}

void RemoteCallInitiations() {
  Save("remote_call_initiation_fuzz", "two_calls_encrypted",
       CallInitiation(12, {Call("2000", "2001", 384), Call("5550100", "10.0.0.7", 128)}, true));
  // Both ends are the same node, 2000, so this input holds a call from a node to itself.
  Save("remote_call_initiation_fuzz", "one_call",
       CallInitiation(7, {Call("2000", "2000", 64)}, false));
  // Uncompressed, so that a fuzzer mutates the blocks themselves.
  Save("remote_call_initiation_fuzz", "one_call_plain",
       CallInitiation(7, {Call("2000", "2001", 64)}, true, false));
  // The older layout: common flags, no name, no bandwidth-limit field.
  CDatabaseMsg older;
  // The block is handed to the message first and filled through the same pointer afterwards, so it
  // must not be deleted here. VideoMute gets no value and keeps what a new record starts with.
  auto* block = new CFieldBlock("RemoteCallInitiationBaseData", kRemoteCallInitiationTableId);
  block->AddField("NodeA", 33, FT_TEXT, 1, 0);
  block->AddField("NodeB", 33, FT_TEXT, 1, 0);
  block->AddField("lBW", 4, FT_INT32, 1, 0);
  block->AddField("AudioMute", 1, FT_BOOL, 0, 0);
  block->AddField("VideoMute", 1, FT_BOOL, 0, 0);
  older.AddTable(block);
  block->AddRecord();
  block->SetText("NodeA", "1000");
  block->SetText("NodeB", "1001");
  block->SetLong("lBW", 384000);
  block->SetBool("AudioMute", true);
  block->BuildKeys(true);
  const uint8_t* built = older.BuildWireMessage(DB_UPDATE, 0, true);
  Bytes bytes(built, built + older.GetWireLength());
  // The message was built as a database message; its first byte is the message id, so replacing it
  // makes a call initiation of the same content.
  bytes[0] = kRemoteCallInitiationMsgId;
  Save("remote_call_initiation_fuzz", "older_layout", bytes);

  CServerDatabase database;
  const ZlmAdminAccount admin = DemoAdmin(database);
  const std::vector<std::string> endpoints = database.EndpointNumbers();
  // The stream below uses the first two numbers by index, so fewer than two must end the run here.
  if (endpoints.size() < 2) {
    std::fprintf(stderr, "the demo database has too few endpoints\n");
    std::exit(1);
  }
  // After the login come a call between two existing endpoints, one whose first end is the text
  // 9+123, and one sent under a session that is not the one of this login.
  Save("zlmserver_message_fuzz", "login_call_initiation",
       Join({AdminLogin(),
             CallInitiation(admin.uniqueId, {Call(endpoints[0].c_str(), endpoints[1].c_str(), 384)},
                            true),
             CallInitiation(admin.uniqueId, {Call("9+123", endpoints[0].c_str(), 64)}, false),
             CallInitiation(admin.uniqueId + 1, {Call("1", "2", 64)}, false)}));
}

// The builders share nothing but the root folder and make their own demo databases, so their order
// is free and a new one can be added anywhere after g_root is set. A wrong argument count returns
// 2, while a builder that fails exits with 1.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  g_root = argv[1];
  RegisterRequests();
  AgentStreams();
  ChangeSetAnswers();
  GroupMemberChangeSets();
  NodeCommandMessages();
  MonitorStreams();
  NodeCommandDatabases();
  GridLayoutDocuments();
  NodeStatusLayouts();
  RemoteCallInitiations();
  return 0;
}
