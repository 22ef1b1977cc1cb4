/*
 * Lets node-status code run without windows, by recording in strings what it asks of its views and
 * tabs. A test hands FakeTabHost and FakeDocument to that code, with servers from MakeServer,
 * feeds in messages such as those from Status, and then reads the logs. MakeServer turns plain
 * rows into database tables, packs them into one load message and delivers it to a fresh server.
 * Tabs and their members are tied together by parent number and tab index, so both row lists must
 * agree on these.
 */
#pragma once

// Stand-ins for the node-status window and its views: a tab host that keeps named tabs and
// views that record every redraw they are asked for, plus servers filled from tables.

#include "CKernelData.h"
#include "CNodeSelection.h"
#include "CNodeStatusDB.h"
#include "KernelDataFixtures.h"

#include "data/CDatabaseMsg.h"
#include "messages/CDistributionStatusMsg.h"
#include "messages/CStatusChangeMask.h"

#include <memory>
#include <string>
#include <vector>

namespace nstest {

class RecordingView : public INodeStatusView {
 public:
  explicit RecordingView(std::string name) : name(std::move(name)) {}
  std::string GetTabName() const override { return name; }
  void RefreshNodeRow(long row) override { Log("row " + std::to_string(row)); }
  // The mask is not logged, so a test sees which row was redrawn but not which cells were asked
  // for.
  void RefreshStatusCells(long row, const CStatusChangeMask&) override {
    Log("status " + std::to_string(row));
  }
  void RefreshCallCells(long row) override { Log("sub " + std::to_string(row)); }
  void RefreshCell(long row, int column) override {
    Log("cell " + std::to_string(row) + " " + std::to_string(column));
  }
  void RefreshAll() override { Log("all"); }
  void RemoveRowSettings(long first, long count) override {
    Log("gone " + std::to_string(first) + " " + std::to_string(count));
  }
  // The log gets the new name, and from then on Find and GetTabName go by it too.
  void RenameFromServer(const std::string& to) override {
    Log("renamed " + to);
    name = to;
  }
  void ApplyAutoHide() override { Log("autohide"); }

  std::string name;
  std::vector<std::string> calls;

 private:
  void Log(const std::string& call) { calls.push_back(call); }
};

class FakeTabHost : public INodeStatusTabHost {
 public:
  FakeTabHost() {
    for (int i = 0; i < 3; ++i) AddAutoNamedTab();
  }
  int GetTabCount() const override { return int(tabs.size()); }
  // The index is not checked: it must lie between 0 and GetTabCount() - 1.
  INodeStatusView* GetTab(int index) const override { return tabs[size_t(index)].get(); }
  INodeStatusView* FindOrCreateTab(const std::string& name) override {
    if (RecordingView* view = Find(name)) return view;
    tabs.push_back(std::make_unique<RecordingView>(name));
    return tabs.back().get();
  }
  // Takes the lowest free number but appends at the end: with "Tab 1" and "Tab 3" open, the new
  // tab is "Tab 2" and stands third.
  INodeStatusView* AddAutoNamedTab() override {
    for (int n = 1;; ++n)
      if (Find("Tab " + std::to_string(n)) == nullptr)
        return FindOrCreateTab("Tab " + std::to_string(n));
  }
  // The close is logged before the search, so a view this host does not hold leaves an entry as
  // well. The loop ends at the match, as the erase shifts the later tabs.
  void CloseTab(INodeStatusView* view, bool keepLayout) override {
    closed.push_back(view->GetTabName() + (keepLayout ? " kept" : " dropped"));
    for (size_t i = 0; i < tabs.size(); ++i)
      if (tabs[i].get() == view) {
        // Closed views are kept alive here, so a test can still read their calls and pointers to
        // them stay valid.
        gone.push_back(std::move(tabs[i]));
        tabs.erase(tabs.begin() + long(i));
        return;
      }
  }
  void PostReload(const std::string& activate) override { reloads.push_back(activate); }
  RecordingView* Find(const std::string& name) const {
    for (const auto& tab : tabs)
      if (tab->name == name) return tab.get();
    return nullptr;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& tab : tabs) names.push_back(tab->name);
    return names;
  }

  std::vector<std::unique_ptr<RecordingView>> tabs;
  std::vector<std::unique_ptr<RecordingView>> gone;
  std::vector<std::string> closed;
  std::vector<std::string> reloads;
};

class FakeDocument : public INodeStatusDocument {
 public:
  std::vector<CKernelData*> Servers() const override { return servers; }
  CNodeSelection* ClipboardNodes() const override { return clipboard.get(); }
  void ClearClipboardNodes() override { clipboard.reset(); }
  void PruneClipboard() override { ++prunes; }

  // The servers are not owned, so they must outlive their use through the document. The clipboard
  // is owned, and null stands for no nodes on it.
  std::vector<CKernelData*> servers;
  std::unique_ptr<CNodeSelection> clipboard;
  int prunes = 0;
};

struct NodeRow {
  std::string number;
  std::string description;
  int64_t mask = 0x200;  // a desktop
  int16_t maxCalls = 4;
};

struct TabRow {
  std::string parent;
  int16_t index;
  std::string name;
};

struct MemberRow {
  std::string parent;
  int16_t index;
  std::string number;
};

inline CBaseData* AddNodes(CDatabaseMsg& msg, const std::vector<NodeRow>& nodes) {
  CNodeBaseData table;
  // Numbers the rows 100, 101, 102 in their order. Each call starts again at 100, so two node
  // tables would share ids.
  int32_t uid = 100;
  for (const NodeRow& n : nodes) {
    table.AddRecord();
    table.SetText("Number", n.number);
    table.SetText("Description", n.description);
    table.SetInt64("NodeTypeMask", n.mask);
    table.SetShort("MaxNumberOfCalls", n.maxCalls);
    table.SetLong("UniqueID", uid++);
    table.SetLong("ParentUniqueID", -1);
    // Comes after the row's fields are set, once for each record.
    table.BuildKeys(true);
  }
  return msg.AddTableCopy(&table);
}

inline CBaseData* AddTabs(CDatabaseMsg& msg, const std::vector<TabRow>& rows) {
  CDistributionTabsData table;
  for (const TabRow& r : rows) {
    table.AddRecord();
    table.SetText("ParentNumber", r.parent);
    table.SetShort("TabIndex", r.index);
    table.SetText("Name", r.name);
    table.BuildKeys(true);
  }
  return msg.AddTableCopy(&table);
}

inline CBaseData* AddMembers(CDatabaseMsg& msg, const std::vector<MemberRow>& rows) {
  CDistributionGroupsData table;
  for (const MemberRow& r : rows) {
    table.AddRecord();
    table.SetText("ParentNumber", r.parent);
    table.SetShort("TabIndex", r.index);
    table.SetText("MemberNumber", r.number);
    table.SetInt64("Permission", kDistributionMemberRights);
    table.SetInt64("Mask", kDistributionMemberRights);
    table.BuildKeys(true);
  }
  return msg.AddTableCopy(&table);
}

// A PBX call's status message of `node`.
inline CDistributionStatusMsg Status(const std::string& node, uint32_t state, uint32_t word,
                                     int32_t callId, uint64_t event = 0,
                                     const std::string& text = "") {
  CDistributionStatusMsg m;
  m.nodeNumber = node;
  m.stateWord = state;
  m.nodeWord = word;
  m.callId = callId;
  m.callEvent = event;
  m.text = text;
  // Fixed for all messages made here; a test that needs another call type has to change the
  // returned message.
  m.callType = CALL_TYPE_PBX;
  return m;
}

// A server at `address` whose administrator is node 9001, loaded with the rows.
inline std::unique_ptr<CKernelData> MakeServer(const std::string& address, const std::string& name,
                                               const std::vector<NodeRow>& nodes,
                                               const std::vector<TabRow>& tabs,
                                               const std::vector<MemberRow>& members) {
  auto server = std::make_unique<CKernelData>();
  server->SetConnection(std::make_unique<CAdminKernelConnection>(address, nullptr));
  server->SetAdminNodeNumber("9001");
  // Has to equal the last argument of Deliver below, so that the load belongs to this session.
  server->SetSessionCode(5);
  server->SetSysName(name);
  server->ResetData();
  server->SetFirstLoadPending(true);
  CDatabaseMsg load;
  AddNodes(load, nodes);
  AddTabs(load, tabs);
  AddMembers(load, members);
  // A failed load is reported but does not stop the test, and the server is returned all the same.
  EXPECT_TRUE(kdtest::Deliver(*server, load, DB_ADDNEW, 5));
  // Set a second time so that the caller's name stands, whatever the load did to it.
  server->SetSysName(name);
  return server;
}

}  // namespace nstest
