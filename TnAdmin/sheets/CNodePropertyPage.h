#pragma once

// The base of the pages that edit nodes: rows of NodeBase (76) and of the tables keyed by a
// node's Number or by its device's HWUniqueID. It keeps the names of the nodes it shows and
// follows their renames and deletions in the server's database messages.

#include "CItemPropertyPage.h"
#include "CNodeSelection.h"

#include <Qt>

#include <cstdint>
#include <string>
#include <vector>

class QComboBox;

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

  // --- Node combos (CNodePropertyPageCombos.cpp) ---
  // Every combo that offers nodes or groups is filled and read through these. Items are kept
  // sorted without regard to case; a node item holds its node's Number as text in
  // kNodeNumberRole (never a pointer into the server's tables, which the next merge moves).
  static constexpr int kNodeNumberRole = Qt::UserRole + 1;
  // Adds the fixed texts, then the nodes whose NodeTypeMask ANDed with the kind mask is above
  // zero as a signed number (templates and excluded Numbers skipped), and selects the item of
  // the current value (the last match); "N/A" when nothing matches. Nothing without the
  // server's node table.
  void FillNodeCombo(QComboBox* combo, uint32_t kindLow, uint32_t kindHigh,
                     const std::string& current, bool showNumbers,
                     const std::vector<std::string>* fixedTexts = nullptr,
                     const std::vector<std::string>* excluded = nullptr);
  // Deletes the first item beginning with "N/A" unless it is the current one.
  static void RemoveMixedComboItem(QComboBox* combo);
  // The current item's value: a node's Number, else the item's text; unchanged without one.
  static void GetComboText(QComboBox* combo, std::string& text);
  void FillGatewayServiceGroupCombo(QComboBox* combo, const std::string& current);
  void FillGroupCombo(QComboBox* combo, const std::string& current, int withNoGroup);
  void FillAdHocGroupCombo(QComboBox* combo, const std::string& current);

  // The names of the nodes shown, as of the last refresh (shared with the selection then).
  CNodeNames m_names;
  std::vector<uint32_t> m_watchedTables;
  bool m_renamed = false;
  // The help context of the page (some pages choose it by the selected kinds).
  int m_nIDHelp = 0;
};
