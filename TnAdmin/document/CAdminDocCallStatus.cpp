// Watching nodes and calls in the node-status view.
#include "CAdminDoc.h"
#include "CNodeSelection.h"
#include "CallStatusTabs.h"

#include <algorithm>
#include <utility>
#include <vector>

void CAdminDoc::ShowInNodeStatusView(const CNodeSelection& selection) {
  // One tab named by the time, on each server of the selection with that server's nodes:
  // the window shows the tabs of one name from every server together.
  std::vector<std::pair<CKernelData*, std::vector<std::string>>> servers;
  for (int i = selection.GetCount() - 1; i >= 0; --i) {
    CKernelData* server = selection.GetServer(i);
    if (server == nullptr) continue;
    auto it = std::find_if(servers.begin(), servers.end(),
                           [&](const auto& s) { return s.first == server; });
    if (it == servers.end()) it = servers.insert(servers.end(), {server, {}});
    if (!selection.GetKey(i).empty()) it->second.push_back(selection.GetKey(i));
  }
  if (servers.empty()) return;
  // The first entry's server first.
  std::reverse(servers.begin(), servers.end());
  const std::string name = callstatus::TabNameNow();
  bool shown = false;
  for (auto& [server, numbers] : servers) {
    const int16_t tab = callstatus::FindOrAddTab(*server, name);
    if (tab == -1) continue;
    shown = true;
    callstatus::AddMembers(*server, tab, numbers);
  }
  if (shown) OpenNodeStatusView(callstatus::StoredTabName(name));
}
