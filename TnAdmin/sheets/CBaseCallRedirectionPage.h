#pragma once

// The base of the pages that edit forward numbers: it fills forward-number combos with the
// nodes a call may be sent to and checks a typed or chosen forward number.

#include "CNodeBasePropertyPage.h"

#include <cstdint>
#include <string>
#include <vector>

class QComboBox;

class CBaseCallRedirectionPage : public CNodeBasePropertyPage {
  Q_OBJECT

 public:
  // The kinds a call may be forwarded to; a forward number must reach one of the wider set.
  static constexpr uint32_t kCallableLow = 0x11033750u;
  static constexpr uint32_t kCallableHigh = 0x88863u;
  static constexpr uint32_t kDialableLow = 0x11033754u;
  static constexpr uint32_t kDialableHigh = 0x88863u;

  explicit CBaseCallRedirectionPage(const DialogTemplate& tpl, QWidget* parent = nullptr);

  // Only a database message of a selected server that holds node rows refreshes the page;
  // every other notice is left alone.
  bool OnServerNotify(int hint, CKernelData* object) override;

  // Adds "Number - name" of every callable node outside the selection to each combo.
  void FillForwardCombos(const std::vector<QComboBox*>& combos);
  // Whether the text may be stored as a forward number; a refusal shows its own message.
  // An unchecked box (0) accepts anything.
  bool ValidateForwardNumber(const std::string& text, QComboBox* combo, int checkState);

  // The Number part of a combo text: what stands before " - " (all of it when nothing does).
  static std::string NumberPart(const std::string& text);

 protected:
  // Whether the Number is one of the selected nodes'.
  bool IsSelectedNumber(const std::string& number) const;
  // The selected nodes' Numbers, in the selection's order.
  std::vector<std::string> SelectedNumbers() const;
};
