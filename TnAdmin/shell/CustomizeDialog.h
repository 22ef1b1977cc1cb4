#pragma once

// The Customize sheet (caption string 20538): a page of toolbars to show or hide and the
// "Commands" page (string 1002) whose categories "File", "Edit", "View", "ZLM ", "Nodes"
// and "Help" list the buttons of those bars; a button can be added to or removed from the
// bar of the chosen category. No Apply button: changes take effect at once.

#include <QDialog>

class CMainFrame;
class QListWidget;
class QComboBox;

class CustomizeDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int IDC_BARS = 20510;
  static constexpr int IDC_CATEGORY = 20511;
  static constexpr int IDC_BUTTONS = 20512;
  static constexpr int IDC_ADD = 20513;
  static constexpr int IDC_REMOVE = 20514;
  static constexpr int IDC_ON_BAR = 20515;

  explicit CustomizeDialog(CMainFrame& frame, QWidget* parent = nullptr);

  // Shows or hides a bar; adds the catalogue button to the category's bar; removes the
  // button at the position of the category's bar.
  void SetBarVisible(unsigned barId, bool visible);
  void AddButton(unsigned categoryIndex, unsigned commandId);
  void RemoveButton(unsigned categoryIndex, int position);

 private:
  void Refill();
  CMainFrame& m_frame;
  QListWidget* m_bars;
  QComboBox* m_category;
  QListWidget* m_catalogue;
  QListWidget* m_onBar;
};
