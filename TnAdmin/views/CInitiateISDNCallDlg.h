#pragma once

// "Initiate ISDN Call" (dialog 1689): an endpoint of the selection is told to call up to six
// ISDN numbers itself, as a node command sent to the server without waiting. Bonding bundles
// the lines under box 1 at a chosen bandwidth; restricted lines step by 56 kbps instead of 64.

#include "CExchangeDialog.h"
#include "CNodeSelection.h"
#include "CP2PCall2NSV.h"
#include "SpinControl.h"

#include <array>
#include <string>

class CAdminDoc;
class CKernelData;
class QComboBox;
class QLineEdit;

class CInitiateISDNCallDlg : public CExchangeDialog, public CP2PCall2NSV {
  Q_OBJECT

 public:
  enum : int {
    IDD = 1689,
    kHelpId = 140,
    IDC_CALL_NAME = 4293,
    IDC_INITIATOR = 3029,
    IDC_NUMBER1 = 4278,  // to 4283
    IDC_LABEL1 = 4284,   // "#1" to "#6": 4284 to 4289
    IDC_BONDING = 4274,
    IDC_RESTRICTED = 4276,
    IDC_LOOPBACK = 4277,
    IDC_BANDWIDTH_LABEL = 4292,
    IDC_BANDWIDTH = 4290,
    IDC_BANDWIDTH_SPIN = 4291,
    IDC_STATUS_GROUP = 4350,
    IDC_DONT_SHOW = IDC_NSV_DONT_SHOW,
    IDC_SHOW = IDC_NSV_SHOW,
    IDC_TAB = IDC_NSV_TAB,
    IDC_HELP = 57670,
  };
  static constexpr int kNumberBoxes = 6;
  static constexpr int kNumberChars = 31;  // a number field holds 31 characters and its end
  static constexpr int kCallNameChars = 63;

  // The number boxes keep their histories through the installed IComboHistory.
  CInitiateISDNCallDlg(CAdminDoc& document, const CNodeSelection& selection,
                       QWidget* parent = nullptr);
  ~CInitiateISDNCallDlg() override;

  // After OK: whether the call is to be watched (its tab was written), and in which tab.
  bool ShowsCallStatus() const { return GetShowFlag(); }
  const std::string& TabName() const { return GetTabName(); }

  void accept() override;

  // The stored choice between the two radios: "ISDN RCI Setting\Show NS" in the workspace.
  std::string GetSettingsSection() const override { return "ISDN RCI Setting\\"; }

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  void FillNumbers();
  void OnInitiatorChanged();
  void OnLoopback();
  void OnBonding();
  void OnRestricted();
  void UpdateOkState();
  QLineEdit* NumberEdit(int box) const;
  bool Bonded() const;
  bool Restricted() const;
  int Step() const { return Restricted() ? 56 : 64; }

  CAdminDoc& m_document;
  CNodeSelection m_selection;
  std::string m_callName;
  std::string m_initiator;
  std::string m_second;
  std::array<std::string, kNumberBoxes> m_numbers;
  unsigned m_bandwidth = 384;
  unsigned m_minimum = 128;
  unsigned m_maximum = 384;
  SpinControl m_spin;
  SpinControl m_baseSpin;  // the steps the spin's are scaled from
};
