#pragma once

// Renumbers the selected nodes of one server from a start number, up or down, and sends
// the change set itself on OK. A refused or failed send keeps the dialog open.

#include "CExchangeDialog.h"

#include <QString>

#include <string>

class CFilterEdit;
class QLineEdit;
class CKernelData;
class CNodeSelection;

constexpr int IDD_CHANGE_NUMBER_RANGE = 662;
constexpr int IDC_START_NUMBER = 2050;
constexpr int IDC_ASCENDING = 2122;
constexpr int IDC_DESCENDING = 2123;

class CChangeNumberRangeDlg : public CExchangeDialog {
  Q_OBJECT

 public:
  static constexpr unsigned kHelpId = 53;
  // The largest signed 32-bit number written out has 10 characters.
  static constexpr int kMaxStartChars = 9;

  // The selection is not owned; its first entry's server is the one renumbered.
  CChangeNumberRangeDlg(const CNodeSelection& selection, QWidget* parent = nullptr);

  void accept() override;

  QLineEdit* StartEdit() const { return m_edit; }
  CFilterEdit* StartFilter() const { return m_filter; }
  const std::string& GetStartText() const { return m_start; }
  int GetDirection() const { return m_direction; }

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  void OnInitDialog() override;

 private:
  void OnStartChanged();

  QWidget* m_ok = nullptr;
  QLineEdit* m_edit = nullptr;
  CFilterEdit* m_filter = nullptr;  // owned by the dialog
  std::string m_start;
  int m_direction = 0;  // 0 ascending, 1 descending
  const CNodeSelection& m_selection;
  CKernelData* m_server = nullptr;
};
