/*
 * Takes a template dialog from build to OK: the build makes the controls, wires the two buttons
 * and loads the fields, and OK saves through the same DoDataExchange, which a thrown
 * CDataExchangeFailure cuts short.
 */
#include "CExchangeDialog.h"

#include "CDialogBuilder.h"
#include "util/UserInteraction.h"

#include <QAbstractButton>

void CExchangeDialog::Build(const DialogTemplate& tpl) {
  if (tpl.caption) setWindowTitle(QString::fromUtf8(tpl.caption));
  CDialogBuilder::Build(this, tpl);
  if (auto* ok = FindControl<QAbstractButton>(this, IDOK))
    connect(ok, &QAbstractButton::clicked, this, &CExchangeDialog::accept);
  if (auto* cancel = FindControl<QAbstractButton>(this, IDCANCEL))
    connect(cancel, &QAbstractButton::clicked, this, &CExchangeDialog::reject);
  // Comes last, since the load needs the controls to exist.
  OnInitDialog();
}

bool CExchangeDialog::UpdateData(bool saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(dx);
  } catch (const CDataExchangeFailure&) {
    // Nothing is rolled back here: fields exchanged before the failing check keep their new
    // values.
    return false;
  }
  return true;
}

void CExchangeDialog::accept() {
  if (!UpdateData(true)) return;  // the failed check told the user; stay open
  QDialog::accept();
}
