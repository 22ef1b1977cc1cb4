/*
 * Builds the dialog from a table of items, fills the controls from a column style and reads them
 * back into a new style. A style pairs values with a mask, included, that says which of them
 * count, so the controls need a state for "not set" as well as their values. The chosen colours
 * have no control to live in and stay in m_colors, which the colour buttons change and Style()
 * uses as its starting point.
 */
#include "CColumnFormatDialog.h"

#include "CDialogBuilder.h"

#include "util/StringTable.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

namespace {
constexpr unsigned kTitleId = 1047;

using D = CColumnFormatDialog;

const DlgItem kItems[] = {
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "&Width:"},
    {.id = D::IDC_WIDTH,
     .kind = DlgKind::Spin,
     .style = DS_SAMEROW,
     .limitMin = 1,
     .limitMax = 4000},
    {.id = D::IDC_HIDDEN, .kind = DlgKind::CheckBox, .caption = "&Hidden"},
    {.id = IDC_STATIC, .kind = DlgKind::GroupBox, .caption = "Style"},
    {.id = D::IDC_BOLD, .kind = DlgKind::CheckBox3State, .caption = "&Bold"},
    {.id = D::IDC_ITALIC,
     .kind = DlgKind::CheckBox3State,
     .caption = "&Italic",
     .style = DS_SAMEROW},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "&Alignment:"},
    {.id = D::IDC_ALIGNMENT, .kind = DlgKind::ComboDropList, .style = DS_SAMEROW},
    {.id = D::IDC_TEXT_COLOR, .kind = DlgKind::Button, .caption = "&Text Colour..."},
    {.id = D::IDC_BACK_COLOR,
     .kind = DlgKind::Button,
     .caption = "Bac&kground Colour...",
     .style = DS_SAMEROW},
    {.id = D::IDC_STANDARD_COLORS,
     .kind = DlgKind::Button,
     .caption = "&Standard Colours",
     .style = DS_SAMEROW},
    {.id = D::IDC_OK, .kind = DlgKind::DefButton, .caption = "OK", .style = DS_AFTERGROUP},
    {.id = D::IDC_CANCEL, .kind = DlgKind::Button, .caption = "Cancel", .style = DS_SAMEROW},
};
const DialogTemplate kTemplate = {
    .id = 0, .cx = 180, .items = kItems, .count = std::size(kItems), .form = DlgForm::Layout};

// Partially checked stands for an attribute missing from the mask, in which case the value of on
// is ignored. Style() reads the boxes by the same convention.
void SetTriState(QCheckBox* box, const GridStyle& style, GridStyle::Attribute attribute, bool on) {
  box->setCheckState(!style.Includes(attribute) ? Qt::PartiallyChecked
                     : on                       ? Qt::Checked
                                                : Qt::Unchecked);
}
}  // namespace

CColumnFormatDialog::CColumnFormatDialog(int width, bool hidden, const GridStyle& style,
                                         QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QString::fromStdString(LoadResString(kTitleId)));
  // The lookups below search this dialog for controls by id, so the build has to come first.
  CDialogBuilder::Build(this, kTemplate);
  FindControl<QSpinBox>(this, IDC_WIDTH)->setValue(width);
  FindControl<QCheckBox>(this, IDC_HIDDEN)->setChecked(hidden);
  SetTriState(FindControl<QCheckBox>(this, IDC_BOLD), style, GridStyle::kBold, style.bold);
  SetTriState(FindControl<QCheckBox>(this, IDC_ITALIC), style, GridStyle::kItalic, style.italic);
  auto* alignment = FindControl<QComboBox>(this, IDC_ALIGNMENT);
  alignment->addItems({tr("Standard"), tr("Left"), tr("Center"), tr("Right")});
  // Entry 0 means no alignment of its own, so stored values are shifted by one: alignment 2
  // selects entry 3, "Right", and Style() subtracts the one again.
  alignment->setCurrentIndex(style.Includes(GridStyle::kAlignment) ? 1 + style.alignment : 0);
  // Only the colour bits are kept. Style() starts from this mask and only adds bits, so a bold bit
  // copied here would survive even when the user sets the box back to partially checked.
  m_colors.included = style.included & (GridStyle::kTextColor | GridStyle::kBackColor);
  m_colors.textColor = style.textColor;
  m_colors.backColor = style.backColor;
  connect(FindControl<QPushButton>(this, IDC_TEXT_COLOR), &QPushButton::clicked, this, [this] {
    const QColor c = QColorDialog::getColor(QColor(QRgb(m_colors.textColor)), this);
    // Cancelling the colour dialog yields an invalid colour, and the old one stays. rgb() sets the
    // top byte to 0xFF for opaque, so the mask turns 0xFFFF0000 into 0xFF0000.
    if (c.isValid()) SetTextColor(c.rgb() & 0xFFFFFF);
  });
  connect(FindControl<QPushButton>(this, IDC_BACK_COLOR), &QPushButton::clicked, this, [this] {
    const QColor c = QColorDialog::getColor(QColor(QRgb(m_colors.backColor)), this);
    if (c.isValid()) SetBackColor(c.rgb() & 0xFFFFFF);
  });
  connect(FindControl<QPushButton>(this, IDC_STANDARD_COLORS), &QPushButton::clicked, this,
          [this] { m_colors.included = 0; });
  // Accepting only closes the dialog with its result; the caller reads the values through the
  // getters afterwards, while the dialog object still exists.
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

// Setting the bit along with the value is what makes the colour count, even when it equals the one
// already stored. After "Standard Colours" has cleared the mask, picking one colour brings back
// that one alone.
void CColumnFormatDialog::SetTextColor(uint32_t rgb) {
  m_colors.textColor = rgb;
  m_colors.included |= GridStyle::kTextColor;
}

void CColumnFormatDialog::SetBackColor(uint32_t rgb) {
  m_colors.backColor = rgb;
  m_colors.included |= GridStyle::kBackColor;
}

GridStyle CColumnFormatDialog::Style() const {
  auto* self = const_cast<CColumnFormatDialog*>(this);
  GridStyle style = m_colors;
  const auto bold = FindControl<QCheckBox>(self, IDC_BOLD)->checkState();
  if (bold != Qt::PartiallyChecked) {
    style.bold = bold == Qt::Checked;
    style.included |= GridStyle::kBold;
  }
  const auto italic = FindControl<QCheckBox>(self, IDC_ITALIC)->checkState();
  if (italic != Qt::PartiallyChecked) {
    style.italic = italic == Qt::Checked;
    style.included |= GridStyle::kItalic;
  }
  const int alignment = FindControl<QComboBox>(self, IDC_ALIGNMENT)->currentIndex();
  // Both entry 0 and -1, the index of a combo box without a selection, leave the alignment out of
  // the mask.
  if (alignment > 0) {
    style.alignment = uint8_t(alignment - 1);
    style.included |= GridStyle::kAlignment;
  }
  return style;
}
