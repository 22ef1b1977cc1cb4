#pragma once

// Offers the services a newly added node can have; after OK the caller reads the checked
// names in list order.

#include "CExchangeDialog.h"

#include <string>
#include <vector>

class CXRCheckListBox;

constexpr int IDD_NEW_SERVICES = 1151;
constexpr int IDC_SERVICES_LIST = 3001;
constexpr int IDC_SERVICES_TEXT = 3002;

class CNewServicesDlg : public CExchangeDialog {
  Q_OBJECT

 public:
  static constexpr unsigned kHelpId = 56;

  // `services`: the names, each followed by ";".
  CNewServicesDlg(const std::string& nodeName, const std::string& services,
                  QWidget* parent = nullptr);

  void accept() override;

  CXRCheckListBox* List() const { return m_list; }

  std::string m_nodeName;
  std::vector<std::string> m_services;
  std::vector<std::string> m_chosen;
  int m_chosenCount = 0;

 protected:
  void OnInitDialog() override;

 private:
  CXRCheckListBox* m_list = nullptr;
};
