#pragma once

// The "Additional IDs" page of endpoints and other callable nodes: further aliases a node is
// reached under (numbers, H.323 IDs, URLs and e-mail addresses). A new short dial, hunting
// group or permanent non-registered device starts with its name as an H.323 ID.

#include "CSecondaryAliasesBasePage.h"

class CAdditionalIDsPage : public CSecondaryAliasesBasePage {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "CAdditionalIDsPage";
  static constexpr unsigned kHeadingId = 1555;  // "Alias"
  static constexpr int kHelpId = 97;
  // Kinds (NodeTypeMask, low word) whose new nodes are named by an additional ID: short
  // dials, permanent non-registered devices and hunting groups.
  static constexpr uint32_t kNamedKindsLow = 0x20050;
  static constexpr int kNameType = 1;  // "H.323 ID"

  CAdditionalIDsPage();

  void OnInitDialog() override;
  void OnSetActive() override;
  bool IsApplicable(const CNodeSelection& selection) override;

  static const AliasTypeEntry* Types(int& count);

 private:
  // Whether, and with which name, the list was filled for a new node.
  bool m_prefilled = false;
  std::string m_prefilledName;
};

// Puts the page in the place of its placeholder in the page table.
void RegisterAdditionalIDsPage();
