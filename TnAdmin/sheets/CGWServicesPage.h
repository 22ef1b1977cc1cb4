#pragma once

// The "Gateway Services" page of endpoints: the gateway-service hunting group the node dials
// out through (NodeBase, 76) and how the server picks a gateway service when a call asks for
// a bandwidth: the rule and the allowed deviation above and below (GateWayServiceListRules,
// 45, one row per node).

#include "CNodeBasePropertyPage.h"

#include "SpinControl.h"

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;

class CGWServicesPage : public CNodeBasePropertyPage {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "CGWServicesPage";
  enum : int {
    IDC_GROUP = 4272,
    IDC_EXACT = 4208,
    IDC_HIGHER = 4209,
    IDC_LOWER = 4210,
    IDC_HIGHER_THEN_LOWER = 4211,
    IDC_LOWER_THEN_HIGHER = 4212,
    IDC_HIGHER_CHECK = 4217,
    IDC_HIGHER_LIMIT = 4220,
    IDC_HIGHER_SPIN = 4219,
    IDC_LOWER_CHECK = 4218,
    IDC_LOWER_LIMIT = 4222,
    IDC_LOWER_SPIN = 4221,
  };
  // Dirty bits (bit numbers of the dirty mask).
  enum : int { kRuleBit = 1, kLowerBit = 4, kHigherBit = 5 };
  // BWSearchRule values.
  enum : int16_t {
    kRuleHigher = 0,
    kRuleLower = 1,
    kRuleHigherThenLower = 2,
    kRuleLowerThenHigher = 3,
    kRuleExact = 4,
    kRuleNone = 253
  };
  static constexpr int kSpinMin = 1, kSpinMax = 4096, kLimitMax = 1536, kPreset = 64;

  CGWServicesPage();
  static const DialogTemplate& Template();

  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;
  bool OnServerNotify(int hint, CKernelData* object) override;
  void FillFromNodeRecords(const std::vector<const uint8_t*>& rows) override;

  // Handlers.
  void OnGroupChanged();
  void OnRule(int16_t rule);
  void OnHigherLimitCheck();
  void OnLowerLimitCheck();

  // The radio button of a rule and the rule of a radio button (253 for none).
  static int RadioOfRule(int rule);
  static int16_t RuleOfRadio(int id);

 private:
  void SetSide(bool higher, bool on);
  void OnLimitCheck(bool higher);
  int16_t CheckedRule();

  SpinControl m_higherSpin, m_lowerSpin;
  int m_groupIndex = -1;
};
