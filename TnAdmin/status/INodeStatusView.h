#pragma once

// What the node-status data layer asks of one tab's view: its tab name and targeted redraws.
// Rows are the data layer's rows, counted from 0 (the node row of the first entry); the view
// maps them to its grid. The node-status view implements it.

#include <string>

class CStatusChangeMask;

class INodeStatusView {
 public:
  virtual ~INodeStatusView() = default;

  virtual std::string GetTabName() const = 0;

  // Every cell of one row.
  virtual void RefreshNodeRow(long row) = 0;
  // The status cells of a node row that the change mask names.
  virtual void RefreshStatusCells(long row, const CStatusChangeMask& mask) = 0;
  // The cells of a call or line row.
  virtual void RefreshCallCells(long row) = 0;
  virtual void RefreshCell(long row, int column) = 0;
  // The row count changed: re-read the count and redraw everything.
  virtual void RefreshAll() = 0;
  // `count` rows from `firstRow` on are gone: drop their row settings.
  virtual void RemoveRowSettings(long firstRow, long count) = 0;
  // A server renamed the tab.
  virtual void RenameFromServer(const std::string& name) = 0;
  // Another view changed rows this view shares: hide the empty columns again.
  virtual void ApplyAutoHide() = 0;
};
