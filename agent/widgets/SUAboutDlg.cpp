/*
 * Builds the fixed-size about box from a static control table and template, and closes it through
 * accept when OK is clicked.
 */
#include "SUAboutDlg.h"

#include "CDialogBuilder.h"

#include <QPushButton>

namespace {

const DlgItem kItems[] = {
    {IDC_STATIC, DlgKind::Static, "ZLM Software Update Agent 0.1", 40, 10, 119, 8},
    {IDC_STATIC, DlgKind::Static, "Copyright (C) Tolvan", 40, 25, 119, 8},
    {1, DlgKind::DefButton, "OK", 178, 7, 50, 14, DS_GROUP},
};
const DialogTemplate kTemplate{
    SUAboutDlg::kId,  "About ZLM Software Update Agent", "MS Sans Serif", 8, 235, 55, kItems,
    std::size(kItems)};

}  // namespace

SUAboutDlg::SUAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(kTemplate.caption));
  setFixedSize(CDialogBuilder::DialogSize(kTemplate));
  CDialogBuilder::Build(this, kTemplate);
  // The id must match the OK entry in kItems; the button exists only once Build has run.
  if (auto* ok = FindControl<QPushButton>(this, 1))
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
