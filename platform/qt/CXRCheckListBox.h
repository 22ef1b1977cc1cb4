#pragma once

// A list of check boxes in which checking one item of a multi-selection checks all the
// selected items: with more than one item selected the selection is remembered; when an
// item of it changes its check state, the change is reported first (checkChanged) and then
// given to every remembered item, which are selected again. A read-only list keeps its items
// selectable and scrollable but refuses every change of a check state by the user.

#include <QListWidget>

#include <vector>

class CXRCheckListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit CXRCheckListBox(QWidget* parent = nullptr);

  // Adds an unchecked item; returns its index.
  int AddString(const QString& text);
  // 1 checked, 0 clear.
  int GetCheck(int index) const;
  void SetCheck(int index, int check);

  bool IsReadOnly() const { return m_readOnly; }
  void SetReadOnly(bool readOnly);

  // Puts a CXRCheckListBox in the place of the dialog's list with that id.
  static CXRCheckListBox* ReplaceDlgItem(QWidget* dialog, int id);

 signals:
  void checkChanged(int index);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void OnSelectionChanged();
  void OnItemChanged(QListWidgetItem* item);

  std::vector<int> m_selected;
  bool m_forwarding = false;
  bool m_readOnly = false;
};
