#pragma once

// The "Product Info" page of H.323 nodes: the vendor, product and version ids the node
// reported when it registered, its H.225 version and a free location text. The ids are typed
// by hand only for permanent non-registered devices.

#include "CNodePropertyPage.h"

#include <cstdint>
#include <string>

class CH323Page : public CNodePropertyPage {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "CH323Page";
  enum : int {
    IDC_VENDOR_LABEL = 4223,
    IDC_VENDOR = 4013,
    IDC_PRODUCT = 4015,
    IDC_VERSION = 4130,
    IDC_LOCATION_LABEL = 4019,
    IDC_LOCATION = 4017,
    IDC_H225_LABEL = 4447,
    IDC_H225 = 4448,
  };
  enum : int { kLocationBit = 0, kProductBit = 1, kVendorBit = 2, kVersionBit = 3, kH225Bit = 4 };

  CH323Page();
  static const DialogTemplate& Template();

  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;
  void Refresh() override;
  bool OnServerNotify(int hint, CKernelData* object) override;
  bool IsApplicable(const CNodeSelection& selection) override;
  // The page's own test past the node pages' rule: templates of H.323 kinds have no ids.
  static bool FitsSelection(const CNodeSelection& selection);

  bool IdentifierRowsShown() const { return m_idRows; }
  bool H225RowShown() const { return m_h225Row; }

 private:
  bool m_idRows = true;
  bool m_h225Row = true;
  int m_h225 = 0;
};
