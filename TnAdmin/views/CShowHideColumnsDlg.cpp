/*
 * Fills a column-state object from the view and lets the user change it through a list and two
 * check boxes. A click goes to m_states by list row, and ShowState then draws both boxes from
 * m_states, so the boxes hold no state of their own. The view is read during construction only,
 * and OK turns the state into the two result lists.
 */
#include "CShowHideColumnsDlg.h"

#include "CDialogBuilder.h"
#include "CNodeStatusView.h"
#include "CNSVParam.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

namespace {

using D = CShowHideCols;

const DlgItem kItems[] = {
    {IDC_STATIC, DlgKind::GroupBox, "&Choose Column Name && State", 7, 7, 184, 172},
    {D::IDC_COLUMN_LIST, DlgKind::ComboSimple, nullptr, 14, 19, 170, 112, DS_VSCROLL},
    {D::IDC_AUTO_HIDE, DlgKind::CheckBox, "A&uto hide the Column", 14, 137, 112, 10},
    {D::IDC_VISIBLE, DlgKind::CheckBox, "The Column is &Visible", 14, 151, 112, 10},
    {D::IDC_DEFAULT, DlgKind::Button, "&Default", 134, 159, 50, 14},
    {D::IDC_OK, DlgKind::DefButton, "OK", 7, 192, 50, 14},
    {D::IDC_CANCEL, DlgKind::Button, "&Cancel", 74, 192, 50, 14},
    {D::IDC_HELP, DlgKind::Button, "&Help", 141, 192, 50, 14},
};

const DialogTemplate kTemplate = {D::kDialogId, "Show/Hide Columns", "MS Sans Serif", 8, 198, 215,
                                  kItems,       std::size(kItems)};

}  // namespace

CShowHideCols::CShowHideCols(CNodeStatusView& view, QWidget* parent)
    : QDialog(parent ? parent : &view) {
  setObjectName(QStringLiteral("dlg_%1").arg(kDialogId));
  setProperty("helpId", kHelpId);
  setWindowTitle(QString::fromUtf8(kTemplate.caption));
  CDialogBuilder::Build(this, kTemplate);
  m_list = FindControl<QListWidget>(this, IDC_COLUMN_LIST);
  m_autoBox = FindControl<QCheckBox>(this, IDC_AUTO_HIDE);
  m_visibleBox = FindControl<QCheckBox>(this, IDC_VISIBLE);

  // Every column after the frozen ones, by the heading of the grid.
  for (int column = view.FirstUnfrozenColumn(); column <= CNodeStatusModel::kColumns; ++column)
    m_states.Add(view.ColumnHeading(column).toStdString(), uint32_t(column),
                 view.IsAutoColumn(uint32_t(column)), view.IsUserFixedColumn(uint32_t(column)),
                 !view.IsColumnHidden(column));
  // The list is filled in the order of the items, because its row number is the index handed to
  // m_states for clicks and for reading the boxes.
  for (const CColumnVisibility::Item& item : m_states.Items())
    m_list->addItem(QString::fromStdString(item.heading));
  // Selecting the row has no effect on the boxes yet, as the signals are connected further down;
  // ShowState is therefore called by hand.
  if (m_list->count() > 0) m_list->setCurrentRow(0);
  ShowState();

  connect(m_list, &QListWidget::currentRowChanged, this, [this] { ShowState(); });
  // clicked is not emitted by setChecked, so the updates in ShowState do not come back as choices
  // of the user.
  connect(m_autoBox, &QCheckBox::clicked, this, [this](bool checked) {
    m_states.AutoClicked(m_list->currentRow(), checked);
    ShowState();
  });
  connect(m_visibleBox, &QCheckBox::clicked, this, [this](bool checked) {
    m_states.VisibleClicked(m_list->currentRow(), checked);
    ShowState();
  });
  connect(FindControl<QPushButton>(this, IDC_DEFAULT), &QPushButton::clicked, this, [this] {
    m_states.Default();
    ShowState();
  });
  connect(FindControl<QPushButton>(this, IDC_OK), &QPushButton::clicked, this,
          &CShowHideCols::accept);
  connect(FindControl<QPushButton>(this, IDC_CANCEL), &QPushButton::clicked, this,
          &QDialog::reject);
  connect(FindControl<QPushButton>(this, IDC_HELP), &QPushButton::clicked, this, [this] {
    // The main window answers F1 in a dialog with the dialog's help id.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // sendEvent delivers at once and takes no ownership, so the event can live on the stack.
    QApplication::sendEvent(this, &press);
  });
}

// With no row selected the list gives -1, and that is passed on to BoxesOf as it is.
void CShowHideCols::ShowState() {
  const CColumnVisibility::Boxes boxes = m_states.BoxesOf(m_list->currentRow());
  m_autoBox->setChecked(boxes.autoChecked);
  m_autoBox->setEnabled(boxes.autoEnabled);
  m_visibleBox->setChecked(boxes.visibleChecked);
  m_visibleBox->setEnabled(boxes.visibleEnabled);
}

// The lists are filled before the base call ends the dialog, since the caller reads them after
// that.
void CShowHideCols::accept() {
  m_states.Results(m_flip, m_auto);
  QDialog::accept();
}
