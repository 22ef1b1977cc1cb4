#pragma once

// The "MCU Services" page of endpoints: the node's MCU-service permission group and ad-hoc
// permission group (NodeBase, 76) and an ad-hoc MCU service dedicated to it
// (DedicatedMCUServiceGroups, 24).

#include "CNodeBasePropertyPage.h"

#include <cstdint>
#include <string>
#include <vector>

class QComboBox;

class CMCUServicesPage : public CNodeBasePropertyPage {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "CMCUServicesPage";
  enum : int { IDC_MCU_GROUP = 4147, IDC_ADHOC_GROUP = 4361, IDC_SERVICE = 4362 };
  enum : int { kServiceBit = 0 };
  static constexpr const char* kNoService = "No Service";

  CMCUServicesPage();
  static const DialogTemplate& Template();

  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;
  bool OnServerNotify(int hint, CKernelData* object) override;
  bool CanApply() override;
  void FillFromNodeRecords(const std::vector<const uint8_t*>& rows) override;

  // The endpoint other than the selected one the chosen service is dedicated to; empty when
  // none is.
  std::string FindDedicatedOwner();
  // Whether the chosen service is a member of an ad-hoc hunting group (type 8).
  bool IsServiceInAdHocGroup();

  void OnMCUGroupChanged();
  void OnAdHocGroupChanged();
  void OnDedicatedServiceChanged();

  const std::string& FormerOwner() const { return m_formerOwner; }

 private:
  void OnComboChanged(int id, int slot);
  std::string SelectedNumber() const;

  // The combos' indexes as last exchanged: MCU group, ad-hoc group, service.
  int m_indexes[3] = {-1, -1, -1};
  std::string m_service;
  std::string m_formerOwner;
};
