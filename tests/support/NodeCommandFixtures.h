#pragma once

// The node commands without a server: a document that records the change sets its commands
// send (answers scripted), dialogs that record what they were asked and play the new-item
// sheet, and a small server with templates, relations, a zone, a gateway with services, a
// bridge and endpoints.

#include "CAdminDoc.h"
#include "DocumentFixture.h"
#include "INodeCommandDialogs.h"
#include "IPropertySheetHost.h"
#include "ServerTables.h"

#include "data/CDatabaseMsg.h"
#include "util/UserInteraction.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nodefix {

// One change set as sent.
struct SentSet {
  int16_t action;
  unsigned msgId;
  std::unique_ptr<CDatabaseMsg> tables;

  // The texts of one field of a table's rows, in row order.
  std::vector<std::string> Texts(int16_t tableId, const char* field) const {
    std::vector<std::string> out;
    const CBaseData* t = tables->FindTableById(tableId);
    for (int i = 0; t && i < t->GetRecordCount(); ++i)
      out.push_back(CKernelData::RowText(t, t->GetRecord(i), field));
    return out;
  }
  int64_t Int(int16_t tableId, int row, const char* field) const {
    const CBaseData* t = tables->FindTableById(tableId);
    return t && row < t->GetRecordCount() ? CKernelData::RowInt(t, t->GetRecord(row), field) : 0;
  }
  bool Has(int16_t tableId) const { return tables->FindTableById(tableId) != nullptr; }
};

class RecordingDoc : public CAdminDoc {
 public:
  bool SendNodeChanges(CKernelData*, CDatabaseMsg& changes, int16_t action,
                       unsigned msgId) override {
    auto copy = std::make_unique<CDatabaseMsg>();
    copy->CopyConstruct(changes);
    sent.push_back({action, msgId, std::move(copy)});
    bool result = true;
    if (!results.empty()) {
      result = results.front();
      results.pop_front();
    }
    if (result && action == DB_CREATENEW && mergeCreated) {
      // The server's answer: the rows with UniqueIDs of their own.
      CDatabaseMsg answer;
      answer.CopyConstruct(changes);
      if (CBaseData* nodes = answer.FindTableById(76))
        for (int i = 0; i < nodes->GetRecordCount(); ++i) {
          nodes->SetCursor(i);
          nodes->SetLong("UniqueID", nextUid++);
        }
      kdtest::Deliver(*mergeCreated, answer, DB_ADDNEW);
    }
    return result;
  }
  std::vector<SentSet> sent;
  CKernelData* mergeCreated = nullptr;  // merges created rows into this server as its answer
  int32_t nextUid = 9000;
  std::deque<bool> results;  // scripted send results; empty: success
};

// The node commands' dialogs and the document's sheets: the new-item sheet is recorded and
// played; the other sheets do nothing.
class FakeNodeDialogs : public INodeCommandDialogs, public IPropertySheetHost {
 public:
  struct Sheet {
    CKernelData* server;
    std::string caption;
    ItemType type;
    int flag;
    std::unique_ptr<CDatabaseMsg> rows;
    bool rowsInServer;  // the new node's NodeBase row was in the server's tables meanwhile
  };
  FakeNodeDialogs() {
    CAdminDoc::SetNodeCommandDialogs(this);
    m_previousHost = CAdminDoc::GetPropertySheetHost();
    CAdminDoc::SetPropertySheetHost(this);
  }
  ~FakeNodeDialogs() override {
    CAdminDoc::SetNodeCommandDialogs(nullptr);
    CAdminDoc::SetPropertySheetHost(m_previousHost);
  }
  FakeNodeDialogs(const FakeNodeDialogs&) = delete;
  FakeNodeDialogs& operator=(const FakeNodeDialogs&) = delete;

  bool ShowNewItemSheet(CAdminDoc& doc, CKernelData* server, CDatabaseMsg& changes,
                        const std::string& caption, ItemType type, bool flag) override {
    auto copy = std::make_unique<CDatabaseMsg>();
    copy->CopyConstruct(changes);
    bool inServer = false;
    if (const CBaseData* nodes = changes.FindTableById(76); nodes && nodes->GetRecordCount() > 0)
      inServer = server->FindRecord(CKernelData::RowText(nodes, nodes->GetRecord(0), "Number"),
                                    76) != nullptr;
    sheets.push_back({server, caption, type, flag ? 1 : 0, std::move(copy), inServer});
    if (onSheet) return onSheet(doc, server, changes) == IDOK;
    return sheetAnswer == IDOK;
  }
  void ShowPropertySheet(CAdminDoc&, const CNodeSelection&, bool, int, const std::string&,
                         bool) override {}
  bool ShowPropertySheetModal(CAdminDoc&, const CNodeSelection&, int, const std::string&,
                              bool) override {
    return false;
  }
  bool ConfirmPendingSheetChanges(CAdminDoc&) override { return true; }
  void RefreshPropertySheet(CAdminDoc&, const CNodeSelection&) override {}
  bool AskNewServices(const std::string& node, const std::string& services) override {
    serviceOffers.push_back(node + "|" + services);
    return servicesAnswer;
  }
  bool AskBridgeServices(CBridgeServicesAnswer& answer) override {
    ++bridgeQuestions;
    answer = bridgeAnswer;
    return bridgeOk;
  }
  void ChangeNumberRange(CAdminDoc&, const CNodeSelection& selection) override {
    renumbered.push_back(selection.GetCount());
  }

  std::vector<Sheet> sheets;
  int sheetAnswer = IDOK;
  // Plays the sheet instead of sheetAnswer (sends, merges, answers).
  std::function<int(CAdminDoc&, CKernelData*, CDatabaseMsg&)> onSheet;
  std::vector<std::string> serviceOffers;
  bool servicesAnswer = true;
  int bridgeQuestions = 0;
  CBridgeServicesAnswer bridgeAnswer;
  bool bridgeOk = true;
  std::vector<int> renumbered;

 private:
  IPropertySheetHost* m_previousHost = nullptr;
};

// A node row by its common fields.
inline docfixture::NodeFields NF(const std::string& number, const std::string& description,
                                 uint64_t mask, const std::string& parent = {},
                                 const std::string& ip = {}, const std::string& mac = {}) {
  docfixture::NodeFields n;
  n.number = number;
  n.description = description;
  n.mask = mask;
  n.parent = parent;
  n.ip = ip;
  n.mac = mac;
  return n;
}

constexpr uint64_t kGateway = 1ull << 31;
constexpr uint64_t kGatewayService = 1ull << 29;
constexpr uint64_t kBridge = 1ull << 15;
constexpr uint64_t kBridgeService = 1ull << 47;
constexpr uint64_t kEndpoint = 1ull << 24;
constexpr uint64_t kZone = 4;
constexpr uint64_t kNonRegistered = 1ull << 5;
constexpr uint64_t kMeetingRoom = 1ull << 38;
constexpr uint64_t kHuntingGroup = 1ull << 17;
constexpr uint64_t kDesktop = 1ull << 9;

// The server of the node-command tests: administrator 9001 (level 3), templates with their
// H323, TnBridgeService, HuntingGroupsDir and AccordMeetingRoom rows, the relations from a
// node's Number, zone 8100 with gateway 7100 (services 7101, 7102), bridge 7300 (codecs 0x0F),
// desktops 2000-2003 (2000 and 2001 share a machine), a Non-Registered Device 2500 and meeting
// room 5000 with its hidden group 6000.
inline docfixture::CServerFixture NodeServer() {
  docfixture::CServerFixture f;
  f.Admin("9001", 3).Node(NF("9001", "admin", 0x1));
  f.System("2000");
  struct Template {
    const char* name;
    uint64_t mask;
  } templates[] = {{"H.323 Gateway", kGateway},
                   {"H.323 Gateway Service", kGatewayService},
                   {"TnBService", kBridgeService},
                   {"H.323 End Point", kEndpoint},
                   {"Hunting Group", kHuntingGroup},
                   {"Accord Meeting Room", kMeetingRoom},
                   {"Administrative Group", 1ull << 18},
                   {"BWGroup", 1ull << 53},
                   {"DeskTop", kDesktop},
                   {"Permanent Non-Registered Device", 1ull << 6},
                   {"Tolvan Conference Bridge", kBridge}};
  for (const Template& t : templates) {
    f.Node(NF(t.name, "Template", t.mask));
    f.H323(t.name, "", 0);
  }
  f.AnyRow<CTnBridgeServiceData>({{"Number", "TnBService"}}, {{"SupportedCodecs", 0x3C}});
  f.HuntingGroupDir("Hunting Group", 1);
  f.AnyRow<CAccordMeetingRoomData>({{"Number", "Accord Meeting Room"}, {"HuntingGroup", "6900"}});
  f.AnyRow<CHuntingGroupsData>({{"HuntingGroupNumber", "6900"}, {"MemberNumber", "2003"}});
  f.Group("Template Group", "H.323 Gateway");
  // Number prefixes of the kinds that are not end points.
  f.Group("H.323 Gateway", "71").Group("H.323 Gateway Service", "72").Group("TnBService", "73");
  f.Group("Hunting Group", "61").Group("Administrative Group", "62").Group("BWGroup", "63");
  f.Group("Accord Meeting Room", "50").Group("Tolvan Conference Bridge", "74");
  f.Relation(76, "Number", 49, "Number")
      .Relation(76, "Number", 48, "Number")
      .Relation(76, "Number", 102, "Number")
      .Relation(76, "Number", 59, "HuntingGroupNumber")
      .Relation(76, "Number", 58, "HuntingGroupNumber")
      .Relation(76, "Number", 2, "Number");

  f.Node(NF("8100", "Zone Main", kZone));
  f.Node(NF("7100", "Gateway ISDN", kGateway, "8100", "10.0.1.10"));
  f.Node(NF("7101", "GW Service 1", kGatewayService, "7100", "10.0.1.10"));
  f.Node(NF("7102", "GW Service 2", kGatewayService, "7100", "10.0.1.10"));
  f.H323("7100", "7100", 0)
      .AnyRow<CH323Data>(
          {{"Number", "7300"}, {"VendorID", "Tolvan"}, {"ProductID", "TnB"}, {"VersionID", "4.1"}});
  f.Node(NF("7300", "Bridge", kBridge, "8100", "10.0.1.30"));
  f.AnyRow<CTnBridgeMCUData>({{"Number", "7300"}}, {{"SupportedCodecs", 0x0F}});
  for (int i = 0; i < 4; ++i)
    f.Node(NF(std::to_string(2000 + i), "Desk " + std::to_string(i), kDesktop, "8100", "",
              i < 2 ? std::string("M-SHARED") : "M-" + std::to_string(i)));
  f.ZRTHWGeneral("M-SHARED", 1).ZRTHWGeneral("M-2", 1).ZRTHWGeneral("M-3", 1);
  f.Node(NF("2500", "Unknown device", kNonRegistered, "", "10.9.9.9"));
  f.Node(NF("6000", "Hidden MR HG", kHuntingGroup));
  f.Node(NF("5000", "Room", kMeetingRoom, "8100"));
  f.AnyRow<CAccordMeetingRoomData>({{"Number", "5000"}, {"HuntingGroup", "6000"}});
  return f;
}

}  // namespace nodefix
