/*
 * Lets the user edit three grid settings on a copy of the properties. The constructor builds the
 * controls from a template and fills them, and Properties reads them back; the caller's own object
 * is never changed, so after a cancel it is enough not to ask for the result.
 */
#include "CDisplayPropertiesDialog.h"

#include "CDialogBuilder.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>

namespace {
// The zoom is limited to 40 through 330 percent. DS_SAMEROW puts an item beside the one before it.
const DlgItem kItems[] = {
    {.id = CDisplayPropertiesDialog::IDC_GRID_LINES,
     .kind = DlgKind::CheckBox,
     .caption = "Show &grid lines"},
    {.id = CDisplayPropertiesDialog::IDC_HEADER_CLICK,
     .kind = DlgKind::CheckBox,
     .caption = "&Store the edited record on a header click"},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "&Zoom (%):"},
    {.id = CDisplayPropertiesDialog::IDC_ZOOM,
     .kind = DlgKind::Spin,
     .style = DS_SAMEROW,
     .limitMin = 40,
     .limitMax = 330},
    {.id = CDisplayPropertiesDialog::IDC_OK, .kind = DlgKind::DefButton, .caption = "OK"},
    {.id = CDisplayPropertiesDialog::IDC_CANCEL,
     .kind = DlgKind::Button,
     .caption = "Cancel",
     .style = DS_SAMEROW},
};
const DialogTemplate kTemplate = {.id = 20010,
                                  .caption = "Display Properties",
                                  .cx = 180,
                                  .items = kItems,
                                  .count = std::size(kItems),
                                  .form = DlgForm::Layout};
}  // namespace

CDisplayPropertiesDialog::CDisplayPropertiesDialog(const GridProperties& properties,
                                                   QWidget* parent)
    : QDialog(parent), m_properties(properties) {
  setWindowTitle(tr("Display Properties"));
  CDialogBuilder::Build(this, kTemplate);
  // The controls exist only once Build has run, and the lookups are used without a null test, so
  // each id here must stay in kItems.
  FindControl<QCheckBox>(this, IDC_GRID_LINES)->setChecked(properties.gridLines);
  FindControl<QCheckBox>(this, IDC_HEADER_CLICK)->setChecked(properties.headerClickFlushes);
  FindControl<QSpinBox>(this, IDC_ZOOM)->setValue(properties.zoom);
  connect(FindControl<QPushButton>(this, IDC_OK), &QPushButton::clicked, this, &QDialog::accept);
  connect(FindControl<QPushButton>(this, IDC_CANCEL), &QPushButton::clicked, this,
          &QDialog::reject);
}

GridProperties CDisplayPropertiesDialog::Properties() const {
  auto* self = const_cast<CDisplayPropertiesDialog*>(this);
  // Starts from the properties passed in, so a field without a control comes back unchanged.
  GridProperties p = m_properties;
  p.gridLines = FindControl<QCheckBox>(self, IDC_GRID_LINES)->isChecked();
  p.headerClickFlushes = FindControl<QCheckBox>(self, IDC_HEADER_CLICK)->isChecked();
  p.zoom = FindControl<QSpinBox>(self, IDC_ZOOM)->value();
  return p;
}
