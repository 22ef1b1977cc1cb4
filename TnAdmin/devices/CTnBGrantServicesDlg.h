#pragma once

// Asked right after a conferencing bridge was added from its login request: how many
// services to create below it, and whether each opens in the new-item sheet or is sent at
// once from the service template. "Later" creates none.

#include "CExchangeDialog.h"

constexpr int IDD_TNB_GRANT_SERVICES = 1172;
constexpr int IDC_TNB_SERVICES_TEXT = 3097;
constexpr int IDC_TNB_SERVICES_COUNT = 3098;
constexpr int IDC_TNB_SERVICES_COUNT_LABEL = 3099;
constexpr int IDC_TNB_SETUP_NOW = 3100;
constexpr int IDC_TNB_SETUP_TEMPLATE = 3101;
constexpr int IDC_TNB_ADD_NOW = 3102;
constexpr int IDC_TNB_ADD_LATER = 3103;

class CTnBGrantServicesDlg : public CExchangeDialog {
  Q_OBJECT

 public:
  explicit CTnBGrantServicesDlg(QWidget* parent = nullptr);

  void accept() override;

  int m_count = 1;   // 0-8
  int m_setup = 0;   // 0 set up each now, 1 from the template settings
  int m_timing = 0;  // 0 add now, 1 later

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  void OnInitDialog() override;

 private:
  void EnableCountAndSetup(bool enable);
};
