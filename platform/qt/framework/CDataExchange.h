#pragma once

// Data exchange between a dialog's controls (found by id, as the dialog builder names
// them) and its fields, with checks that run in the order the dialog lists them. On a
// save, the first check that fails shows its text in a message box (through the user
// interaction), puts the focus on its control and stops the exchange: the dialog stays open.

#include <QString>

#include <string>

class QWidget;

// Thrown by CDataExchange::Fail; caught by CExchangeDialog::UpdateData.
struct CDataExchangeFailure {};

class CDataExchange {
 public:
  CDataExchange(QWidget* dialog, bool saveAndValidate)
      : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

  // The control with the id, which later checks refer to; null when the dialog has none.
  QWidget* PrepareCtrl(int id);
  int LastControlId() const { return m_idLastControl; }

  // Shows the text (when not empty), focuses the last prepared control and throws.
  [[noreturn]] void Fail(const QString& text);

  QWidget* m_pDlgWnd;
  bool m_bSaveAndValidate;

 private:
  int m_idLastControl = 0;
  QWidget* m_lastControl = nullptr;
};

// Text of edits, combo boxes, labels and buttons.
void DDX_Text(CDataExchange& dx, int id, QString& value);
void DDX_Text(CDataExchange& dx, int id, std::string& value);
// Whole numbers in an edit (or spin box); text that is not one fails with "Please enter an
// integer." and the like.
void DDX_Text(CDataExchange& dx, int id, int& value);
void DDX_Text(CDataExchange& dx, int id, unsigned& value);
// Check box state: 0 clear, 1 checked, 2 indeterminate.
void DDX_Check(CDataExchange& dx, int id, int& value);
// Index of the chosen item of a combo box or list (-1 none).
void DDX_CBIndex(CDataExchange& dx, int id, int& index);
// Index of the checked radio button of the group starting at id (-1 none); the group's
// buttons are those of the button group of the first.
void DDX_Radio(CDataExchange& dx, int id, int& index);

// Checks on the value last exchanged; they run on a save only.
void DDV_MinMaxInt(CDataExchange& dx, long long value, long long minValue, long long maxValue);
void DDV_MinMaxUInt(CDataExchange& dx, unsigned long long value, unsigned long long minValue,
                    unsigned long long maxValue);
void DDV_MaxChars(CDataExchange& dx, const QString& value, int maxChars);
void DDV_Required(CDataExchange& dx, const QString& value);
