#pragma once

// The read-only "Status" page of a node: when it last logged on to the server and when it
// last logged off, as its NodeBase row records them.

#include "CNodeBasePropertyPage.h"

#include <cstdint>
#include <string>

class CStatusPage : public CNodeBasePropertyPage {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "CStatusPage";
  enum : int { IDC_LAST_LOGON = 4243, IDC_LAST_LOGOFF = 4244 };
  static constexpr int kHelpId = 137;

  CStatusPage();
  static const DialogTemplate& Template();

  bool IsApplicable(const CNodeSelection& selection) override;
  // The page's own test past the node pages' rule: every node has its row, none is a template
  // and none lies under a zone.
  static bool FitsSelection(const CNodeSelection& selection);
  void FillFromNodeRecords(const std::vector<const uint8_t*>& rows) override;

  // A time value as the page shows it: "Never" below 1, else the local date and time.
  static std::string TimeText(int64_t seconds);
};
