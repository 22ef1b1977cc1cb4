#pragma once

// The "Call Control" page of endpoints and other callable nodes: unconditional forward
// (follow-on), forward on busy, forward on no answer with the ring time, and the node's
// number manipulation group, all in the nodes' NodeBase rows (76).

#include "CBaseCallRedirectionPage.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;

class CCallRedirectionPage : public CBaseCallRedirectionPage {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "CCallRedirectionPage";
  enum : int {
    IDC_UNCONDITIONAL_CHECK = 2140,
    IDC_UNCONDITIONAL = 2030,
    IDC_BUSY_GROUP = 2211,
    IDC_BUSY_CHECK = 2139,
    IDC_BUSY = 2031,
    IDC_NO_ANSWER_GROUP = 2212,
    IDC_NO_ANSWER_CHECK = 2136,
    IDC_NO_ANSWER = 2029,
    IDC_RING_LABEL = 2168,
    IDC_RING_TIME = 2032,
    IDC_SECONDS_LABEL = 2169,
    IDC_GROUP_BOX = 2213,
    IDC_GROUP_LABEL = 2329,
    IDC_GROUP = 2033,
  };
  // Dirty bits (bit numbers of the dirty mask).
  enum : int { kRingBit = 0, kNoAnswerBit = 1, kUnconditionalBit = 2, kBusyBit = 3, kGroupBit = 4 };
  static constexpr int kMinRingTime = 1;
  static constexpr int kMaxRingTime = 500;
  static constexpr int kNumberLength = 32;

  CCallRedirectionPage();
  static const DialogTemplate& Template();

  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;
  void FillFromNodeRecords(const std::vector<const uint8_t*>& rows) override;

  // Shows only the unconditional group for short dials; enables by the boxes' states (an
  // item count of -1: the sheet's).
  void UpdateControls(bool shortDial, int itemCount);
  bool ValidateUnconditionalForward(const std::string& text, int checkState);
  // The loop's path as "100;101->200->300->200": the selected Numbers, up to three Numbers
  // after them, "..." when more follow, and the repeated Number once.
  static std::string FormatForwardLoopPath(const std::vector<std::string>& path, int itemCount);
  void FillNumberManipulationCombo();

  // Handlers.
  void OnRingTimeChanged();
  void OnNoAnswerNumberChanged(bool selection);
  void OnUnconditionalNumberChanged(bool selection);
  void OnBusyNumberChanged(bool selection);
  void OnGroupChanged();
  void OnNoAnswerCheck();
  void OnUnconditionalCheck();
  void OnBusyCheck();

  // What the last fill found (tests read them).
  bool ShortDial() const { return m_shortDial; }
  int RingTime() const { return m_ringTime; }
  int Group() const { return m_group; }

 private:
  QComboBox* Combo(int id);
  QCheckBox* Box(int id);
  int BoxState(int id);
  int ItemCount() const;
  // A number combo's change: by a pick only when the index moved.
  bool NumberChanged(int id, int slot, bool selection);

  std::string m_noAnswer, m_busy, m_unconditional;
  int m_ringTime = -1;
  int m_group = -3;
  // The combos' indexes as last exchanged: no answer, unconditional, busy, group.
  std::array<int, 4> m_indexes{-1, -1, -1, -1};
  bool m_shortDial = false;
};
