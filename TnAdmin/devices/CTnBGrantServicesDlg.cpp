/*
 * Lays out a small dialog from a static template and exchanges its controls with three public
 * members. The choice between now and later decides whether the count and setup controls can be
 * used: click handlers switch them while the dialog is open, and OnInitDialog sets them once at
 * the start. The caller reads the members after the dialog has closed.
 */
#include "CTnBGrantServicesDlg.h"

#include "CDialogBuilder.h"
#include "util/UserInteraction.h"

#include <QAbstractButton>

namespace {

const DlgItem kItems[] = {
    {IDC_TNB_SERVICES_TEXT, DlgKind::Static,
     "You have created the TnB profile.\nYou can add the TnB services now as well.", 7, 7, 200, 18,
     DS_MULTILINE},
    {IDC_TNB_ADD_NOW, DlgKind::Radio, "I want to &add the services now", 7, 30, 200, 10, DS_GROUP},
    {IDC_TNB_ADD_LATER, DlgKind::Radio, "I will add the services &later", 7, 42, 200, 10},
    {IDC_TNB_SERVICES_COUNT_LABEL, DlgKind::Static, "&Number of services to add:", 19, 58, 110, 10},
    {IDC_TNB_SERVICES_COUNT, DlgKind::Edit, "", 131, 56, 30, 12, DS_BORDER},
    {IDC_TNB_SETUP_NOW, DlgKind::Radio, "&Set up the new services now", 19, 74, 190, 10, DS_GROUP},
    {IDC_TNB_SETUP_TEMPLATE, DlgKind::Radio, "&Create the services using the template settings", 19,
     86, 190, 10},
    {IDOK, DlgKind::DefButton, "OK", 85, 104, 50, 14},
};
const DialogTemplate kTemplate = {
    IDD_TNB_GRANT_SERVICES, "Create TnB services", "MS Sans Serif", 8, 220, 125, kItems,
    std::size(kItems)};

}  // namespace

CTnBGrantServicesDlg::CTnBGrantServicesDlg(QWidget* parent) : CExchangeDialog(parent) {
  setProperty("helpId", IDD_TNB_GRANT_SERVICES);
  Build(kTemplate);
}

void CTnBGrantServicesDlg::OnInitDialog() {
  if (auto* later = FindControl<QAbstractButton>(this, IDC_TNB_ADD_LATER))
    connect(later, &QAbstractButton::clicked, this, [this] { EnableCountAndSetup(false); });
  if (auto* now = FindControl<QAbstractButton>(this, IDC_TNB_ADD_NOW))
    connect(now, &QAbstractButton::clicked, this, [this] { EnableCountAndSetup(true); });
  CExchangeDialog::OnInitDialog();
  // The handlers above answer only to clicks and do not run for the initial choice, so the enabled
  // state is set here from the member.
  EnableCountAndSetup(m_timing == 0);
}

void CTnBGrantServicesDlg::EnableCountAndSetup(bool enable) {
  for (int id : {IDC_TNB_SERVICES_COUNT, IDC_TNB_SETUP_NOW, IDC_TNB_SETUP_TEMPLATE})
    if (QWidget* control = FindControl(this, id)) control->setEnabled(enable);
}

void CTnBGrantServicesDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Radio(dx, IDC_TNB_ADD_NOW, m_timing);
  DDX_Text(dx, IDC_TNB_SERVICES_COUNT, m_count);
  DDV_MinMaxInt(dx, m_count, 0, 8);
  DDX_Radio(dx, IDC_TNB_SETUP_NOW, m_setup);
}

void CTnBGrantServicesDlg::accept() {
  // When the exchange fails, the dialog stays open.
  if (!UpdateData(true)) return;
  // Later means no services, whatever the disabled field still holds: with 3 typed and later
  // chosen, m_count ends as 0.
  if (m_timing == 1) m_count = 0;
  QDialog::accept();
}
