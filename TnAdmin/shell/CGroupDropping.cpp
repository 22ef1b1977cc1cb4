/*
 * Offers two or four ways to add dragged items to a group and turns the choice into two switches
 * for the caller. The constructor keeps the flags and builds the controls, OnInitDialog hides the
 * options that don't apply, and accept derives the switches once the exchange has stored the
 * chosen radio button in m_option.
 */
#include "CGroupDropping.h"

#include "CDialogBuilder.h"
#include "util/UserInteraction.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

namespace {

const DlgItem kItems[] = {
    {IDC_GROUP_DROP_ICON, DlgKind::Static, "", 7, 7, 21, 20},
    {IDC_KEEP_HIERARCHY, DlgKind::Radio, "&Keep parent-child hierarchy", 36, 9, 170, 10, DS_GROUP},
    {IDC_CHILDREN_ONLY, DlgKind::Radio, "Add this parent's &children only", 36, 23, 170, 10},
    {IDC_PARENT_ONLY, DlgKind::Radio, "Add this &parent only", 36, 37, 170, 10},
    {IDC_WITHOUT_HIERARCHY, DlgKind::Radio, "Add parent and its children &without hierarchy", 36,
     51, 170, 10},
    {IDOK, DlgKind::DefButton, "OK", 214, 7, 50, 14},
    {IDCANCEL, DlgKind::Button, "Cancel", 214, 24, 50, 14},
};
const DialogTemplate kTemplate = {
    IDD_GROUP_DROPPING, "Add Items to Group", "MS Sans Serif", 8, 271, 68, kItems,
    std::size(kItems)};

}  // namespace

CGroupDropping::CGroupDropping(bool hasChildren, bool parentOptions, QWidget* parent)
    : CExchangeDialog(parent), m_bHasChildren(hasChildren), m_bParentOptions(parentOptions) {
  setProperty("helpId", kHelpId);
  Build(kTemplate);
}

void CGroupDropping::OnInitDialog() {
  if (auto* icon = FindControl<QLabel>(this, IDC_GROUP_DROP_ICON)) {
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(size, size));
  }
  // The two optional buttons are the last of the group, so hiding them leaves the indexes 0 and 1
  // of the others unchanged.
  FindControl(this, IDC_PARENT_ONLY)->setVisible(m_bParentOptions);
  FindControl(this, IDC_WITHOUT_HIERARCHY)->setVisible(m_bParentOptions);
  CExchangeDialog::OnInitDialog();
}

void CGroupDropping::DoDataExchange(CDataExchange& dx) {
  DDX_Radio(dx, IDC_KEEP_HIERARCHY, m_option);
}

void CGroupDropping::accept() {
  if (!UpdateData(true)) return;
  // Option 0 sets both switches, 1 neither, 2 only m_bMakeGroups and 3 only m_bTakeContents. This
  // has to follow UpdateData, which brings m_option up to date; a cancelled dialog leaves both
  // switches as they were.
  m_bTakeContents = m_option == 0 || m_option == 3;
  m_bMakeGroups = m_option == 0 || m_option == 2;
  QDialog::accept();
}
