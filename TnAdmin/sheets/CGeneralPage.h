#pragma once

// The "General" page of nearly every node kind: the node's number, description, H.323 (or
// SIP) alias with its type, network address and build number, and the links to the
// Additional IDs page and to the device's login page. One node is edited fully; with several
// only what they share is shown, read only.

#include "CNodeBasePropertyPage.h"
#include "CQuillControlApplicability.h"

#include <cstdint>
#include <string>

class CGeneralPage : public CNodeBasePropertyPage {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "CGeneralPage";
  // Control ids.
  enum : int {
    IDC_NUMBER_LABEL = 2133,
    IDC_NUMBER = 2025,
    IDC_DESCRIPTION_LABEL = 2134,
    IDC_DESCRIPTION = 2027,
    IDC_ALIAS_GROUP = 2135,
    IDC_ALIAS_LABEL = 2309,
    IDC_ALIAS = 2029,
    IDC_ALIAS_TYPE_LABEL = 2308,
    IDC_ALIAS_TYPE = 2190,
    IDC_ADDITIONAL_IDS_LINK = 2191,
    IDC_ADDRESS_LABEL = 2033,
    IDC_ADDRESS = 2026,
    IDC_BUILD_LABEL = 2152,
    IDC_BUILD = 2151,
    IDC_LOGIN_LINK = 2299,
  };
  // Dirty bits (bit numbers of the dirty mask).
  enum : int { kNumberBit = 0, kDescriptionBit = 1, kAliasBit = 2, kAddressBit = 3, kTypeBit = 6 };
  static constexpr uint8_t kTypeUnknown = 253;
  static constexpr uint8_t kTypeMixed = 252;

  CGeneralPage();
  static const DialogTemplate& Template();

  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;
  bool OnServerNotify(int hint, CKernelData* object) override;
  bool CanApply() override;
  void OnPagesLoaded() override;
  void FillFromNodeRecords(const std::vector<const uint8_t*>& rows) override;

  // Handlers.
  void OnNumberChanged();
  void OnAliasTypeChanged();
  void OnAdditionalIDsLink();
  void OnLoginPropertiesLink();

  // What the last fill found (tests read them).
  uint32_t KindsLow() const { return m_kindsLow; }
  uint32_t KindsHigh() const { return m_kindsHigh; }
  uint8_t AliasType() const { return m_aliasType; }
  bool NumberRowShown() const { return m_numberRow; }
  bool AliasGroupShown() const { return m_aliasGroup; }
  bool AddressRowShown() const { return m_addressRow; }
  bool BuildRowShown() const { return m_buildRow; }
  bool LoginLinkShown() const { return m_loginLink; }

 private:
  bool KindsHave(uint32_t low, uint32_t high) const {
    return (m_kindsLow & low) != 0 || (m_kindsHigh & high) != 0;
  }
  bool IsNewItem() const;
  int HelpIdOfKinds() const;
  void UpdateLinks();
  void RenameAdditionalID(const std::string& number, const std::string& oldName,
                          const std::string& newName);

  std::string m_number, m_description, m_alias;
  std::string m_loadedNumber, m_loadedDescription, m_loadedAlias;
  uint8_t m_aliasType = kTypeUnknown;
  int m_lastAliasType = -1;
  uint32_t m_kindsLow = 0, m_kindsHigh = 0;
  bool m_template = false;
  int m_rowCount = 0;
  bool m_numberRow = true, m_aliasGroup = true, m_addressRow = true, m_buildRow = true,
       m_loginLink = true;
  CQuillControlApplicability m_quillRule;
};
