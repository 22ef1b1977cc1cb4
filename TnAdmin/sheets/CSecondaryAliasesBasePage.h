#pragma once

// A page that edits one node's list of additional aliases (SecondaryAliases, table 94) in a
// grid and stores the list whole: on Apply the node's complete list goes into the additions,
// and only a list emptied altogether is sent as deletions. Subclasses give the alias types
// and the column heading (CSecondaryAliasesGrid::Configure) before the dialog is built.

#include "CNodePropertyPage.h"
#include "CSecondaryAliasesGrid.h"

class CSecondaryAliasesBasePage : public CNodePropertyPage {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 1153;
  static constexpr int kGridId = 3074;
  static constexpr int kAddId = 3007;
  static constexpr int kDeleteId = 3008;
  static constexpr int16_t kSecondaryAliasesTableId = 94;
  // The dirty bit of the list.
  static constexpr int kListBit = 0;

  explicit CSecondaryAliasesBasePage(const DialogTemplate& tpl = Template());
  static const DialogTemplate& Template();

  void DoDataExchange(CDataExchange& dx) override;
  void OnInitDialog() override;
  // The list is checked before it is stored, also when the page is not the one shown.
  bool OnPageApply() override;
  void OnOK() override;
  void Refresh() override;
  bool OnServerNotify(int hint, CKernelData* object) override;

  void OnAdd();
  void OnDelete();

  CSecondaryAliasesGrid& Grid();

 protected:
  // The server's rows of the node, in table order.
  std::vector<const uint8_t*> NodeRows(const std::string& number);
  // In new-item mode the new node's NodeBase row as the pages edit it (the updates set's copy,
  // found by the key it was created under), else null.
  const uint8_t* NewNodeRow(CBaseData*& table);
  // The Number the node's aliases are stored under: a new node's as a page may have changed it.
  std::string StoredNumber();

  CSecondaryAliasesGrid* m_grid = nullptr;
};
