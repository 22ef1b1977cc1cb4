#pragma once

// The members page of group-like nodes (hunting groups, gateway-service hunting groups,
// permission groups, Accord hunting groups and meeting rooms): a check list of the server's
// candidate members showing whether each belongs to all, some or none of the selected groups,
// the members' order and (where a page shows it) the group's calling rule. On Apply each
// selected group's members go out as update rows of HuntingGroups (58) numbered 0..n-1, an
// emptied group as one deletion row with an empty member, the rule into HuntingGroupsDir (59).
// The concrete pages give the candidates, the columns and the keys the rows stand under.

#include "CCheckListCtrl.h"
#include "CNodePropertyPage.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class CBaseData;
class CDatabaseMsg;
class QComboBox;
class QPushButton;

// A candidate's texts: its Number, then the texts of the further columns.
using WorkGroupKey = std::vector<std::string>;

struct WGPItemData : CLBItemData {
  WorkGroupKey key;
  int32_t order = -1;  // -1: none
};

class CBaseWorkGroupPage : public CNodePropertyPage {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 660;
  enum : int {
    IDC_RULE_LABEL = 2187,
    IDC_RULE = 2186,
    IDC_MEMBERS = 2102,
    IDC_SELECT_ALL = 2215,
    IDC_CLEAR_ALL = 2216,
    IDC_MOVE_UP = 2103,
    IDC_MOVE_DOWN = 2104,
  };
  static constexpr uint8_t kMixedRule = 4;
  static constexpr int kMembersBit = 0;

  struct MemberEntry {
    std::string number;
    int16_t order = 0;
  };

  CBaseWorkGroupPage();
  ~CBaseWorkGroupPage() override;
  static const DialogTemplate& Template();

  void OnInitDialog() override;
  void Refresh() override;
  bool OnServerNotify(int hint, CKernelData* object) override;
  void OnOK() override;

  // --- What the concrete pages give, in this order ---
  virtual void AddColumns(std::vector<unsigned>& headings);
  virtual bool CollectCandidates(std::vector<WorkGroupKey>& keys, CDatabaseMsg& tables);
  virtual void ShowCallingRule();
  virtual void MapGroupKey(const std::string& groupNumber, CDatabaseMsg* tables);
  virtual void ClearGroupKeys() {}
  virtual std::string GetGroupKey(const std::string& groupNumber);
  virtual std::string GroupKeyToNode(const std::string& groupKey);
  virtual bool LoadCallingRule();
  virtual void StoreCallingRule();
  virtual void StoreMembers();

  // --- Used by the concrete pages ---
  bool LoadMembers();
  bool FillList();
  // Refused (false) for an unknown candidate or a template.
  bool AddCandidateItem(const WorkGroupKey& key, CBaseData* nodeTable, int groupCount);
  // The selected groups holding the Number and their common order (-1 when they disagree
  // or there is none).
  int CountMemberships(const std::string& number, int& order);
  // Renames a member everywhere (the list item keeps its other texts); none: removes it.
  void UpdateMember(const std::string& number, const std::string* newNumber);
  void ClearMembers();
  void RenumberItems();
  void SortItems();
  void UpdateButtons(bool enable);
  bool CollectMemberChanges();
  void LayoutList(bool moveButtons);
  static bool CompareItems(const CLBItemData& a, const QString& textA, const CLBItemData& b,
                           const QString& textB);
  // Adds the candidates found in a message's tables, each looked up in nodeTable.
  void AddNewCandidates(CDatabaseMsg& tables, CBaseData* nodeTable);

  // --- For tests and the concrete pages ---
  CCheckListCtrl* List() const { return m_list; }
  uint8_t GetCallingRule() const { return m_rule; }
  const std::map<std::string, std::vector<MemberEntry>>& Members() const { return m_members; }
  const std::vector<std::string>& Groups() const { return m_groups; }
  int FindItem(const std::string& number) const;
  WGPItemData* ItemData(int item) const;
  void OnMoveUp();
  void OnMoveDown();
  void OnSelectAll();
  void OnClearAll();
  void OnCheckChanged();
  void OnCallingRuleChanged(int index);

 protected:
  void SetHelpId(int id);
  void ShowMoveButtons(bool show);
  void ShowRule(bool show);
  int GroupCount() const { return int(m_groups.size()); }

  CCheckListCtrl* m_list = nullptr;
  QComboBox* m_ruleCombo = nullptr;
  QPushButton* m_moveUp = nullptr;
  QPushButton* m_moveDown = nullptr;
  QPushButton* m_selectAll = nullptr;
  QPushButton* m_clearAll = nullptr;
  bool m_showImages = true;
  // The list has a column for the candidates' Numbers (column 1).
  bool m_numberColumn = true;

 private:
  void OnCurrentItemChanged();
  void OnItemStateChanged(int item, uint32_t state);
  void Move(int direction);
  void IndexMembers();

  uint8_t m_rule = kMixedRule;
  int m_highestOrder = -1;
  int m_nextOrder = -1;
  uint32_t m_focusState = IDI_UNCHECKED;
  std::string m_focusKey;
  bool m_editable = false;
  // Selected groups' Numbers in selection order, and their members.
  std::vector<std::string> m_groups;
  std::map<std::string, std::vector<MemberEntry>> m_members;
  struct Membership {
    int count = 0;  // groups holding the member
    int order = -1;
    const std::string* lastGroup = nullptr;
  };
  std::unordered_map<std::string, Membership> m_memberIndex;
  bool m_indexValid = false;
};
