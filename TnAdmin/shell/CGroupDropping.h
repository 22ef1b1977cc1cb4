#pragma once

// Asks how dragged items join an administrative group. After OK the caller reads the
// chosen option and the two switches derived from it.

#include "CExchangeDialog.h"

constexpr int IDD_GROUP_DROPPING = 1651;
constexpr int IDC_GROUP_DROP_ICON = 4004;
constexpr int IDC_KEEP_HIERARCHY = 4143;
constexpr int IDC_CHILDREN_ONLY = 4144;
constexpr int IDC_PARENT_ONLY = 4145;
constexpr int IDC_WITHOUT_HIERARCHY = 4146;

class CGroupDropping : public CExchangeDialog {
  Q_OBJECT

 public:
  static constexpr unsigned kHelpId = 194;

  // `hasChildren` is kept for the caller; `parentOptions` shows the third and fourth option.
  CGroupDropping(bool hasChildren, bool parentOptions, QWidget* parent = nullptr);

  void accept() override;

  int m_option = 0;
  // Options 0 and 3: the dropped items' children come along.
  bool m_bTakeContents = false;
  // Options 0 and 2: dropped parents become groups of their own.
  bool m_bMakeGroups = false;
  bool m_bHasChildren;
  bool m_bParentOptions;

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  void OnInitDialog() override;
};
