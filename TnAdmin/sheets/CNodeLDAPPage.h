#pragma once

// The nodes' "LDAP" page: from which LDAP server a desktop shows its online directory
// (ServerRead) and in which LDAP servers the node is listed (ServerWrite), both kept per node
// and server in LDAPEntries (63); the servers are the rows of LDAPServers (68).

#include "CCheckListCtrl.h"
#include "CNodeBasePropertyPage.h"

#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;

struct CLDAPWSIstemData : CLBItemData {
  QString text;
  int32_t serverId = 0;
};

class CNodeLDAPPage : public CNodeBasePropertyPage {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 1152;
  enum : int {
    IDC_DIRECTORY_LABEL = 3003,
    IDC_DIRECTORY = 3004,
    IDC_LISTING_LABEL = 3055,
    IDC_SERVERS = 3046,
    IDC_SELECT_ALL = 2215,
    IDC_CLEAR_ALL = 2216,
    IDC_SERVERS_VIEW = 3006,
  };
  static constexpr int kDirectoryBit = 0;  // 0x1: a directory server was chosen
  static constexpr int kListingBit = 1;    // 0x2: the listing changed

  CNodeLDAPPage();
  static const DialogTemplate& Template();

  void OnInitDialog() override;
  void OnOK() override;
  bool OnServerNotify(int hint, CKernelData* object) override;
  bool IsApplicable(const CNodeSelection& selection) override;
  void FillFromNodeRecords(const std::vector<const uint8_t*>& rows) override;

  // The server the node reads its directory from; -3 when none.
  int GetDirectoryServer(const std::string& number);
  // The state of the server's item: the selected nodes' listing in it.
  uint32_t GetListingState(int32_t serverId, std::vector<const uint8_t*>& entries);
  void FillServerList();
  void SetEntry(int32_t serverId, const std::string& number, bool read, bool write);

  void OnDirectoryServerChanged();
  void OnLDAPServersViewLink();
  void OnSelectAll();
  void OnClearAll();

  CCheckListCtrl* List() const { return m_list; }
  int FindItem(int32_t serverId) const;

 private:
  // The node's row of LDAPEntries for that server in the server's tables, or null.
  const uint8_t* FindEntry(const std::string& number, int32_t serverId);
  std::vector<std::string> SelectedNumbers();

  CCheckListCtrl* m_list = nullptr;
  QComboBox* m_directory = nullptr;
  // The server of the combo's item as last exchanged (-4: the mixed item).
  int m_comboServer = -3;
  bool m_rowShown = true;
};

void RegisterLDAPPage();
