#pragma once

// The base of the pages that edit nodes: rows of NodeBase (76) and of the tables keyed by a
// node's Number or by its device's HWUniqueID. It keeps the names of the nodes it shows and
// follows their renames and deletions in the server's database messages.

#include "CItemPropertyPage.h"

#include <cstdint>
#include <string>
#include <vector>

class CNodePropertyPage : public CItemPropertyPage {
  Q_OBJECT

 public:
  explicit CNodePropertyPage(const DialogTemplate& tpl, QWidget* parent = nullptr);

  void OnInitDialog() override;
  void Refresh() override;
  bool OnServerNotify(int hint, CKernelData* object) override;
  void ReloadNames() override;
  // Applicable when every item is on one server where the administrator's level is above 1.
  bool IsApplicable(const CNodeSelection& selection) override;
  // A second key under which a selected node's rows may appear; none by default.
  virtual std::string GetAlternateKey(const std::string& name);

  // Device rows, matched through the nodes' MACAddress (HWUniqueID in device tables).
  void GetSelectedDeviceRecords(std::vector<const uint8_t*>& rows, int16_t tableId);
  void GetDeviceRecordsFor(const std::vector<std::string>& names, std::vector<const uint8_t*>& rows,
                           int16_t tableId);
  bool IsAnySelectedNodeIn(CBaseData* table);
  // Makes the reboot warning pending when a Quill or KT70 of the selection is logged on.
  // Reads the live status only: a node without one gets none.
  void CheckRebootWarning(bool changed);
  static int FindNameIndex(const std::vector<std::string>& names, const std::string& name,
                           int start);

  std::vector<std::string> m_names;
  std::vector<uint32_t> m_watchedTables;
  bool m_renamed = false;
};
