#pragma once

// "Show/Hide Columns" (1521): the node-status view's columns by heading; per column the user
// leaves it to the view's automatic hiding or fixes it shown or hidden. The dialog changes
// nothing itself: after OK the view reads the columns to flip and the columns given back to
// automatic hiding and applies them.

#include "ColumnVisibility.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class CNodeStatusView;
class QCheckBox;
class QListWidget;

class CShowHideCols : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 1521;
  static constexpr unsigned kHelpId = 177;
  enum : int {
    IDC_COLUMN_LIST = 4300,
    IDC_AUTO_HIDE = 4304,
    IDC_VISIBLE = 4305,
    IDC_DEFAULT = 4320,
    IDC_OK = 1,
    IDC_CANCEL = 2,
    IDC_HELP = 57670,
  };

  // Lists the view's columns after its frozen ones, in column order.
  explicit CShowHideCols(CNodeStatusView& view, QWidget* parent = nullptr);

  const CColumnVisibility& States() const { return m_states; }
  // Filled by OK; empty after Cancel.
  const std::vector<uint32_t>& FlipColumns() const { return m_flip; }
  const std::vector<uint32_t>& AutoColumns() const { return m_auto; }

  void accept() override;

 private:
  void ShowState();

  CColumnVisibility m_states;
  std::vector<uint32_t> m_flip;
  std::vector<uint32_t> m_auto;
  QListWidget* m_list = nullptr;
  QCheckBox* m_autoBox = nullptr;
  QCheckBox* m_visibleBox = nullptr;
};
