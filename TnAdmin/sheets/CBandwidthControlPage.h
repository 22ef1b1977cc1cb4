#pragma once

// The "Bandwidth Control" page of endpoints and network nodes: calls with non-registered
// devices, and seven limit rows (concurrent calls, maximum, minimum, default IP call
// bandwidth, multicast maximum, default multicast bandwidth, maximum while offline). Each
// row is an optional check box, an edit with its spin and a unit; its range and its allowed
// values follow the kinds of the selected devices, and the rows limit one another. It writes
// NodeBase (76), Tolvan (103) and ZRTDeskTopMultiCast (118).

#include "CNodeBasePropertyPage.h"

#include "SpinControl.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CBaseData;
class QCheckBox;
class QLineEdit;

class CBandwidthControlPage : public CNodeBasePropertyPage {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "CBandwidthControlPage";
  // Control ids.
  enum : int {
    IDD = 1653,
    IDC_ALLOW_NREP = 4009,
    IDC_CALLS_CHECK = 4007,
    IDC_CALLS = 4031,
    IDC_CALLS_SPIN = 4010,
    IDC_CALLS_UNIT = 4008,
    IDC_LIMITS_GROUP = 4135,
    IDC_MAX_CHECK = 4011,
    IDC_MAX = 4032,
    IDC_MAX_SPIN = 4012,
    IDC_MAX_UNIT = 4014,
    IDC_MIN_LABEL = 4176,
    IDC_MIN = 4033,
    IDC_MIN_SPIN = 4018,
    IDC_MIN_UNIT = 4020,
    IDC_DEFAULT_LABEL = 4341,
    IDC_DEFAULT = 4337,
    IDC_DEFAULT_SPIN = 4340,
    IDC_MULTICAST_GROUP = 4235,
    IDC_MC_MAX_CHECK = 4231,
    IDC_MC_MAX = 4234,
    IDC_MC_MAX_SPIN = 4233,
    IDC_MC_MAX_UNIT = 4232,
    IDC_MC_DEFAULT_LABEL = 4382,
    IDC_MC_DEFAULT = 4381,
    IDC_MC_DEFAULT_SPIN = 4383,
    IDC_OFFLINE_LABEL = 4378,
    IDC_OFFLINE = 4379,
    IDC_OFFLINE_SPIN = 4380,
  };
  enum Row : int {
    kCallsRow = 0,
    kMaxRow = 1,
    kMinRow = 2,
    kDefaultRow = 3,
    kMulticastMaxRow = 4,
    kMulticastDefaultRow = 5,
    kOfflineRow = 6,
    kRowCount = 7
  };
  // A row's state, as its check box shows it.
  enum RowState : int { kUnchecked = 0, kChecked = 1, kIndeterminate = 2 };
  // Dirty bit of the non-registered devices box.
  static constexpr int kAllowNrepBit = 0;

  CBandwidthControlPage();
  static const DialogTemplate& Template();

  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;
  void OnChangesSaved() override;
  void FillFromNodeRecords(const std::vector<const uint8_t*>& rows) override;

  // The row's limits, those the other rows impose included.
  int GetRowMinimum(int row);
  int GetRowMaximum(int row);
  // A record's value in the row's unit (-1 stays -1), and the record's field from a value.
  int GetRowValue(int row, const uint8_t* record) const;
  void SetRowValue(int row, CBaseData& table, const uint8_t* record, int value) const;
  void SetRowState(int row, int state, bool differs);
  void OnRowCheck(int row, int value);
  static bool IsOfflineLimitSupported(CKernelData* server, const CNodeSelection& selection);

  // Handlers.
  void OnAllowNonRegisteredCheck();
  void OnCallsLimitCheck();
  void OnMaximumCheck();
  void OnMulticastMaximumCheck();
  void OnMaximumChanged();
  void OnMinimumChanged();
  void OnMulticastMaximumChanged();

  // What the last fill found (tests read them).
  uint32_t KindsLow() const { return m_kindsLow; }
  uint32_t KindsHigh() const { return m_kindsHigh; }
  int SetupBandwidth() const { return m_setupBandwidth; }
  bool RowDirty(int row) const { return m_rowDirty[size_t(row)] != 0; }
  int RowStateOf(int row) const { return m_rowState[size_t(row)]; }
  bool CallsRowShown() const { return m_callsRowShown; }
  bool LimitsShown() const { return m_limitsShown; }
  bool MinimumRowShown() const { return m_minRowShown; }
  bool DefaultRowShown() const { return m_defaultRowShown; }
  bool MulticastRowsShown() const { return m_multicastShown; }
  bool OfflineRowShown() const { return m_offlineRowShown; }
  int MaxPossibleCalls() const { return m_maxPossibleCalls; }

  // A typed value: digits only, no more than fit; none for anything else.
  static std::optional<long long> ParseValue(const QString& text);

 private:
  struct RowControls {
    int check, edit, spin, unit;
  };
  static const RowControls kRows[kRowCount];

  bool KindsHave(uint32_t low, uint32_t high) const {
    return (m_kindsLow & low) != 0 || (m_kindsHigh & high) != 0;
  }
  QCheckBox* RowCheck(int row);
  QLineEdit* RowEdit(int row);
  std::optional<long long> RowNumber(int row);
  bool RowEnabled(int row);
  // Whether the kinds show the row: a hidden row is neither checked nor stored.
  bool RowShown(int row) const;
  int RowLowest(int row) const;
  int RowHighest(int row) const;
  // The minimum and maximum the other rows see: the row's value while it can be typed and
  // reads as a number, else what the selected nodes store.
  int CurrentMinimum();
  int CurrentMaximum();
  // Shows a value in a row's edit and moves its spin along, as the page's own change.
  void PutRowValue(int row, long long value);
  void MarkRowDirty(int row);
  int HelpIdOfKinds() const;
  // The rows of a limit row's table for the selected nodes.
  const std::vector<const uint8_t*>& RowRecords(int row) const;
  CBaseData* RowTable(int row) const;
  void ConnectRow(int row);
  // Range and list checks of one row's typed value; fails the exchange with the row's text.
  void CheckRow(CDataExchange& dx, int row);

  std::array<SpinControl, kRowCount> m_spins;
  std::array<uint8_t, kRowCount> m_rowDirty{};
  std::array<int, kRowCount> m_rowState{};
  std::array<int, kRowCount> m_rowValue{};
  uint32_t m_kindsLow = 0, m_kindsHigh = 0;
  bool m_kt70 = false, m_kt90 = false, m_orbisPro = false;
  int m_setupBandwidth = -1;
  int m_maxPossibleCalls = -3;
  int m_storedMaximum = -1;
  int m_storedMinimum = 0;
  std::vector<const uint8_t*> m_nodeRows, m_tolvanRows, m_multicastRows;
  bool m_callsRowShown = true, m_limitsShown = true, m_minRowShown = true, m_defaultRowShown = true,
       m_multicastShown = true, m_offlineRowShown = true, m_allowShown = true, m_maxRowShown = true;
};

void RegisterBandwidthControlPage();
