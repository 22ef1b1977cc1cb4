#pragma once

// The endpoints' "Pickup Permissions" page: a check list of the server's other endpoints in
// which the administrator marks those that may pick up calls ringing at the selected ones.
// A permission is a PickupGroups (83) row {owner, member}; the page sends the difference as
// deleted and added rows. The list shows as a report, as small icons or as a list: three
// views over the one list model, so pending checks never depend on the view.

#include "CCheckListCtrl.h"
#include "CNodePropertyPage.h"

#include <map>
#include <string>
#include <vector>

class CBaseData;
class QListView;
class QPushButton;

struct PPPItemData : CLBItemData {
  std::string name;
  std::string number;
};

class CPickupPermisionsPage : public CNodePropertyPage {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 667;
  enum : int {
    IDC_PICKUP_LABEL = 2313,
    IDC_CANDIDATES = 2093,
    IDC_SELECT_ALL = 2215,
    IDC_CLEAR_ALL = 2216,
  };
  enum ViewMode : int { kReportView = 1, kIconView = 2, kListView = 3 };
  enum Arrange : int { kByState = 0, kByName = 1, kByNumber = 2 };
  static constexpr const char* kViewSetting = "Pickup Permission Page\\CurrentView";
  static constexpr const char* kArrangeSetting = "Pickup Permission Page\\CurrentArrange";

  CPickupPermisionsPage();
  ~CPickupPermisionsPage() override;
  static const DialogTemplate& Template();

  void OnInitDialog() override;
  void Refresh() override;
  bool OnServerNotify(int hint, CKernelData* object) override;
  void OnOK() override;
  void OnChangesSaved() override;

  bool LoadPermissions();
  // The candidates of the given NodeBase rows (after an addition) or of the whole table.
  void FillCandidates(CBaseData* rows);
  void SortItems();
  void ChangeView();

  // Menu 516 and the buttons.
  void OnViewIcons() { SetView(kIconView); }
  void OnViewList() { SetView(kListView); }
  void OnViewReport() { SetView(kReportView); }
  void OnArrangeByState() { SetArrange(kByState); }
  void OnArrangeByName() { SetArrange(kByName); }
  void OnArrangeByNumber() { SetArrange(kByNumber); }
  void OnSelectAll();
  void OnClearAll();
  void ShowContextMenu(const QPoint& global);

  // --- For tests ---
  CCheckListCtrl* List() const { return m_list; }
  // The view that shows the list now: the report list or the icon and list view.
  QWidget* CurrentView() const;
  QListView* IconView() const { return m_iconView; }
  int GetViewMode() const { return m_viewMode; }
  int GetArrange() const { return m_arrange; }
  int FindItem(const std::string& number) const;
  PPPItemData* ItemData(int item) const;
  // The text an item shows in the current view.
  QString ItemText(int item) const;
  const std::map<std::string, std::vector<std::string>>& Permissions() const {
    return m_permissions;
  }
  bool IsChanged() const { return m_changed; }

 private:
  using Permissions_t = std::map<std::string, std::vector<std::string>>;
  void SetView(int mode);
  void SetArrange(int arrange);
  void ApplyView();
  void WriteSettings();
  void OnListCheckChanged();
  // Every selected owner but the member itself gets the member (no duplicates).
  void AddMemberToOwners(Permissions_t& permissions, const std::string& number);
  // Drops the member from every owner, or renames it when a new Number is given.
  void RemoveMemberFromOwners(Permissions_t& permissions, const std::string& number,
                              const std::string* newNumber);
  void StorePermissions(Permissions_t& permissions);
  std::string DisplayName(CBaseData* nodes, const uint8_t* row);

  CCheckListCtrl* m_list = nullptr;
  QListView* m_iconView = nullptr;
  QPushButton* m_selectAll = nullptr;
  QPushButton* m_clearAll = nullptr;
  Permissions_t m_permissions;
  int m_viewMode = kListView;
  int m_arrange = kByState;
  bool m_changed = false;
};
