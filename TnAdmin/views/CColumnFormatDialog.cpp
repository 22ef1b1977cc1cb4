#include "CColumnFormatDialog.h"

#include "CDialogBuilder.h"

#include "util/StringTable.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>

namespace {
constexpr unsigned kTitleId = 1047;

const DlgItem kItems[] = {
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "&Width:"},
    {.id = CColumnFormatDialog::IDC_WIDTH,
     .kind = DlgKind::Spin,
     .style = DS_SAMEROW,
     .limitMin = 1,
     .limitMax = 4000},
    {.id = CColumnFormatDialog::IDC_HIDDEN, .kind = DlgKind::CheckBox, .caption = "&Hidden"},
    {.id = CColumnFormatDialog::IDC_OK, .kind = DlgKind::DefButton, .caption = "OK"},
    {.id = CColumnFormatDialog::IDC_CANCEL,
     .kind = DlgKind::Button,
     .caption = "Cancel",
     .style = DS_SAMEROW},
};
const DialogTemplate kTemplate = {
    .id = 0, .cx = 140, .items = kItems, .count = std::size(kItems), .form = DlgForm::Layout};
}  // namespace

CColumnFormatDialog::CColumnFormatDialog(int width, bool hidden, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QString::fromStdString(LoadResString(kTitleId)));
  CDialogBuilder::Build(this, kTemplate);
  FindControl<QSpinBox>(this, IDC_WIDTH)->setValue(width);
  FindControl<QCheckBox>(this, IDC_HIDDEN)->setChecked(hidden);
  connect(FindControl<QPushButton>(this, IDC_OK), &QPushButton::clicked, this, &QDialog::accept);
  connect(FindControl<QPushButton>(this, IDC_CANCEL), &QPushButton::clicked, this,
          &QDialog::reject);
}

int CColumnFormatDialog::Width() const {
  return FindControl<QSpinBox>(const_cast<CColumnFormatDialog*>(this), IDC_WIDTH)->value();
}

bool CColumnFormatDialog::Hidden() const {
  return FindControl<QCheckBox>(const_cast<CColumnFormatDialog*>(this), IDC_HIDDEN)->isChecked();
}
