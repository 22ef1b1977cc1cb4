#pragma once

// "Initiate ISDN Call" (dialog 1689): an endpoint of the selection is told to call up to six
// ISDN numbers itself, as a node command sent to the server without waiting. Bonding bundles
// the lines under box 1 at a chosen bandwidth; restricted lines step by 56 kbps instead of 64.

#include "CExchangeDialog.h"
#include "CNodeSelection.h"
#include "SpinControl.h"

#include <array>
#include <functional>
#include <string>

class CAdminDoc;
class CKernelData;
class QComboBox;
class QLineEdit;

class CInitiateISDNCallDlg : public CExchangeDialog {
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
    IDC_DONT_SHOW = 3032,
    IDC_SHOW = 3033,
    IDC_TAB = 3030,
    IDC_HELP = 57670,
  };
  static constexpr int kNumberBoxes = 6;
  static constexpr int kNumberChars = 31;  // a number field holds 31 characters and its end
  static constexpr int kCallNameChars = 63;

  // Takes over a number box as a history of recent texts kept in the profile section, at most
  // five, and returns what puts a text first into that history. The console gives its history
  // combo (a shell widget); without one the boxes keep nothing.
  using AddToHistory = std::function<void(const std::string& text)>;
  using HistoryAttacher = std::function<AddToHistory(QComboBox* box, const std::string& section)>;

  CInitiateISDNCallDlg(CAdminDoc& document, const CNodeSelection& selection,
                       QWidget* parent = nullptr, HistoryAttacher histories = {});
  ~CInitiateISDNCallDlg() override;

  // After OK: whether the call is to be watched, and in which node-status tab.
  bool ShowsCallStatus() const { return m_show; }
  const std::string& TabName() const { return m_tabName; }

  void accept() override;

  // The stored choice between the two radios (the workspace's "ISDN RCI Setting\Show NS").
  static const char* SettingsSection() { return "ISDN RCI Setting\\"; }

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
  void LoadSettings();
  void SaveSettings();
  void FillTabs();
  QLineEdit* NumberEdit(int box) const;
  bool Bonded() const;
  bool Restricted() const;
  int Step() const { return Restricted() ? 56 : 64; }

  CAdminDoc& m_document;
  CNodeSelection m_selection;
  CKernelData* m_server = nullptr;
  std::string m_callName;
  std::string m_initiator;
  std::string m_second;
  std::array<std::string, kNumberBoxes> m_numbers;
  HistoryAttacher m_attachHistory;
  std::array<AddToHistory, kNumberBoxes> m_histories;
  unsigned m_bandwidth = 384;
  unsigned m_minimum = 128;
  unsigned m_maximum = 384;
  SpinControl m_spin;
  SpinControl m_baseSpin;  // the steps the spin's are scaled from
  std::string m_tabName;
  int m_showRadio = 0;  // 0 "Don't show", 1 "Show"
  bool m_show = false;
};
