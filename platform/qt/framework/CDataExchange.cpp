/*
 * Moves values between dialog controls and variables, in the direction given by
 * m_bSaveAndValidate: controls to variables when set, the reverse otherwise. Each DDX function
 * calls PrepareCtrl, which remembers the control, and the DDV checks report through Fail, which
 * puts the focus on it. A DDV call must therefore follow the DDX call of its own control. Fail
 * throws, so later exchanges do not run, but variables saved before it keep their new values.
 */
#include "CDataExchange.h"

#include "CDialogBuilder.h"
#include "FrameworkStrings.h"
#include "ResourceStrings.h"
#include "util/UserInteraction.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

QWidget* CDataExchange::PrepareCtrl(int id) {
  // A control that is not found replaces the earlier one with null, so Fail cannot focus the wrong
  // field.
  m_idLastControl = id;
  m_lastControl = FindControl(m_pDlgWnd, id);
  return m_lastControl;
}

// Shows the message first and sets the focus after the box has closed. An empty text skips the
// box. It never returns, and callers rely on that to skip their assignments.
void CDataExchange::Fail(const QString& text) {
  if (!text.isEmpty())
    UserInteraction().MessageBox(text.toStdString(), {}, MB_OK | MB_ICONEXCLAMATION);
  if (m_lastControl) {
    m_lastControl->setFocus(Qt::OtherFocusReason);
    // Selecting the text lets the user type the correction straight over it.
    if (auto* edit = qobject_cast<QLineEdit*>(m_lastControl)) edit->selectAll();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(m_lastControl)) spin->selectAll();
  }
  throw CDataExchangeFailure{};
}

namespace {

QString ControlText(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) return spin->text();
  if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  return {};
}

void SetControlText(QWidget* control, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(text);
  } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
    // Text that is not a number becomes 0, and the spin box limits the value to its range.
    spin->setValue(text.toInt());
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    if (combo->isEditable()) {
      combo->setEditText(text);
    } else {
      // A text not in the list gives index -1, which clears the selection.
      combo->setCurrentIndex(combo->findText(text));
    }
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  }
}

}  // namespace

void DDX_Text(CDataExchange& dx, int id, QString& value) {
  QWidget* control = dx.PrepareCtrl(id);
  if (!control) return;
  if (dx.m_bSaveAndValidate)
    value = ControlText(control);
  else
    SetControlText(control, value);
}

void DDX_Text(CDataExchange& dx, int id, std::string& value) {
  QString text = QString::fromStdString(value);
  DDX_Text(dx, id, text);
  // Written back only when saving, so loading leaves the caller's string untouched.
  if (dx.m_bSaveAndValidate) value = text.toStdString();
}

void DDX_Text(CDataExchange& dx, int id, int& value) {
  QString text = QString::number(value);
  DDX_Text(dx, id, text);
  // Asking for the control again tells a missing control from one with bad text: the missing one
  // leaves the value as it was.
  if (!dx.m_bSaveAndValidate || !dx.PrepareCtrl(id)) return;
  bool ok = false;
  // Surrounding blanks are allowed: " 42 " gives 42. An empty field or "4x" fails, and value keeps
  // its old number.
  const int parsed = text.trimmed().toInt(&ok);
  if (!ok) dx.Fail(ResString(IDS_PARSE_INT));
  value = parsed;
}

void DDX_Text(CDataExchange& dx, int id, unsigned& value) {
  QString text = QString::number(value);
  DDX_Text(dx, id, text);
  if (!dx.m_bSaveAndValidate || !dx.PrepareCtrl(id)) return;
  bool ok = false;
  // A minus sign fails here too, so "-1" is reported instead of wrapping to a large number.
  const unsigned parsed = text.trimmed().toUInt(&ok);
  if (!ok) dx.Fail(ResString(IDS_PARSE_INT));
  value = parsed;
}

void DDX_Check(CDataExchange& dx, int id, int& value) {
  auto* box = qobject_cast<QCheckBox*>(dx.PrepareCtrl(id));
  if (!box) return;
  if (dx.m_bSaveAndValidate) {
    // The third state is stored as 2, matching the load branch below.
    value = box->checkState() == Qt::Checked            ? 1
            : box->checkState() == Qt::PartiallyChecked ? 2
                                                        : 0;
  } else {
    // Only a value of 2 turns the third state on; a box loaded with 0 or 1 keeps its own setting.
    if (value == 2) box->setTristate(true);
    box->setCheckState(value == 1   ? Qt::Checked
                       : value == 2 ? Qt::PartiallyChecked
                                    : Qt::Unchecked);
  }
}

// Works for combo boxes and list widgets. In both, -1 stands for no selection, in either
// direction.
void DDX_CBIndex(CDataExchange& dx, int id, int& index) {
  QWidget* control = dx.PrepareCtrl(id);
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    if (dx.m_bSaveAndValidate)
      index = combo->currentIndex();
    else
      combo->setCurrentIndex(index);
  } else if (auto* list = qobject_cast<QListWidget*>(control)) {
    if (dx.m_bSaveAndValidate)
      index = list->currentRow();
    else
      list->setCurrentRow(index);
  }
}

void DDX_Radio(CDataExchange& dx, int id, int& index) {
  auto* first = qobject_cast<QAbstractButton*>(dx.PrepareCtrl(id));
  if (!first) return;
  // The id only leads to the group; index counts positions in the group's button list. With the
  // second of three buttons checked, saving gives 1. A button without a group counts as a list of
  // one.
  const QList<QAbstractButton*> buttons =
      first->group() ? first->group()->buttons() : QList<QAbstractButton*>{first};
  if (dx.m_bSaveAndValidate) {
    // Stays -1 when no button is checked.
    index = -1;
    for (int i = 0; i < buttons.size(); ++i)
      if (buttons[i]->isChecked()) index = i;
  } else {
    for (int i = 0; i < buttons.size(); ++i) buttons[i]->setChecked(i == index);
  }
}

void DDV_MinMaxInt(CDataExchange& dx, long long value, long long minValue, long long maxValue) {
  // Both limits are allowed values, and loading is not checked.
  if (!dx.m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
  dx.Fail(ResStringArg(IDS_PARSE_INT_RANGE, QString::number(minValue), QString::number(maxValue)));
}

void DDV_MinMaxUInt(CDataExchange& dx, unsigned long long value, unsigned long long minValue,
                    unsigned long long maxValue) {
  if (!dx.m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
  dx.Fail(ResStringArg(IDS_PARSE_UINT_RANGE, QString::number(minValue), QString::number(maxValue)));
}

void DDV_MaxChars(CDataExchange& dx, const QString& value, int maxChars) {
  // The size counts UTF-16 units, so a character outside the basic plane counts as two. Exactly
  // maxChars passes.
  if (!dx.m_bSaveAndValidate || value.size() <= maxChars) return;
  dx.Fail(ResStringArg(IDS_PARSE_STRING_SIZE, QString::number(maxChars)));
}

void DDV_Required(CDataExchange& dx, const QString& value) {
  // Blanks alone count as empty, though the value itself is not trimmed.
  if (!dx.m_bSaveAndValidate || !value.trimmed().isEmpty()) return;
  dx.Fail(ResString(IDS_PARSE_REQUIRED));
}
