#pragma once

// The base of the node pages whose content comes from the NodeBase rows (76) of the
// selected nodes: every refresh hands the rows of the selection, in the selection's order,
// to FillFromNodeRecords, and a database message that adds or updates a selected node's
// row refreshes the page.

#include "CNodePropertyPage.h"

#include <cstdint>
#include <vector>

class CNodeBasePropertyPage : public CNodePropertyPage {
  Q_OBJECT

 public:
  explicit CNodeBasePropertyPage(const DialogTemplate& tpl, QWidget* parent = nullptr);

  void Refresh() override;
  bool OnServerNotify(int hint, CKernelData* object) override;
  // The server's own rows (read only), one for each selected node that exists; called also
  // with none, so a page shows its empty state.
  virtual void FillFromNodeRecords(const std::vector<const uint8_t*>& rows) = 0;

  // The NodeBase rows of the selection's names, in their order (names without a row skipped).
  std::vector<const uint8_t*> SelectedNodeRows();
};
