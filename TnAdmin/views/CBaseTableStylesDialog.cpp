/*
 * Edits copies of a layout's three base styles and its named styles in a dialog built from a
 * control table. List rows and style indexes are the same numbers, base styles at 0 to 2 and named
 * ones from 3, and m_current says which style is shown. Choosing a row runs SelectStyle, which
 * loads the controls from that style; a change in a control writes all of them back and redraws
 * the sample. The caller reads the edited copies after the dialog closes, so Cancel leaves the
 * layout as it was.
 */
#include "CBaseTableStylesDialog.h"

#include "CDialogBuilder.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

// The code finds the controls by id and Qt class, so an entry's kind must keep giving the widget
// asked for: Spin a QSpinBox, ComboDropList a QComboBox. Labels and the group box share IDC_STATIC
// because nothing looks them up.
const DlgItem kItems[] = {
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "&Styles:"},
    {.id = CBaseTableStylesDialog::IDC_STYLE_LIST, .kind = DlgKind::ListBox, .cy = 70},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "&New style:"},
    {.id = CBaseTableStylesDialog::IDC_NEW_NAME,
     .kind = DlgKind::Edit,
     .style = DS_SAMEROW,
     .limitMax = 64},
    {.id = CBaseTableStylesDialog::IDC_ADD,
     .kind = DlgKind::Button,
     .caption = "&Add",
     .style = DS_SAMEROW},
    {.id = CBaseTableStylesDialog::IDC_DELETE,
     .kind = DlgKind::Button,
     .caption = "&Delete",
     .style = DS_SAMEROW},
    {.id = IDC_STATIC, .kind = DlgKind::GroupBox, .caption = "Style"},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "&Font:"},
    {.id = CBaseTableStylesDialog::IDC_FONT,
     .kind = DlgKind::Edit,
     .style = DS_SAMEROW,
     .limitMax = 64},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Si&ze:"},
    {.id = CBaseTableStylesDialog::IDC_SIZE,
     .kind = DlgKind::Spin,
     .style = DS_SAMEROW,
     .limitMin = 1,
     .limitMax = 72},
    {.id = CBaseTableStylesDialog::IDC_BOLD, .kind = DlgKind::CheckBox, .caption = "&Bold"},
    {.id = CBaseTableStylesDialog::IDC_ITALIC,
     .kind = DlgKind::CheckBox,
     .caption = "&Italic",
     .style = DS_SAMEROW},
    {.id = CBaseTableStylesDialog::IDC_WRAP,
     .kind = DlgKind::CheckBox,
     .caption = "&Wrap text",
     .style = DS_SAMEROW},
    {.id = CBaseTableStylesDialog::IDC_TEXT_COLOR,
     .kind = DlgKind::Button,
     .caption = "&Text Colour..."},
    {.id = CBaseTableStylesDialog::IDC_BACK_COLOR,
     .kind = DlgKind::Button,
     .caption = "Bac&kground Colour...",
     .style = DS_SAMEROW},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "&Alignment:"},
    {.id = CBaseTableStylesDialog::IDC_ALIGNMENT,
     .kind = DlgKind::ComboDropList,
     .style = DS_SAMEROW},
    {.id = CBaseTableStylesDialog::IDC_SAMPLE,
     .kind = DlgKind::Static,
     .caption = "AaBbYyZz 0123",
     .cy = 20,
     .style = DS_AFTERGROUP | DS_BORDER},
    {.id = CBaseTableStylesDialog::IDC_OK, .kind = DlgKind::DefButton, .caption = "OK"},
    {.id = CBaseTableStylesDialog::IDC_CANCEL,
     .kind = DlgKind::Button,
     .caption = "Cancel",
     .style = DS_SAMEROW},
};

const DialogTemplate kTemplate = {.id = 0,
                                  .caption = "Styles",
                                  .cx = 220,
                                  .items = kItems,
                                  .count = std::size(kItems),
                                  .form = DlgForm::Layout};

}  // namespace

CBaseTableStylesDialog::CBaseTableStylesDialog(const GridLayoutData& layout, QWidget* parent)
    : QDialog(parent), m_base(layout.baseStyles), m_named(layout.styles) {
  setWindowTitle(tr("Styles"));
  CDialogBuilder::Build(this, kTemplate);
  // The rows must be added in the order of m_base and then m_named, because a row number is used
  // directly as a style index.
  auto* list = FindControl<QListWidget>(this, IDC_STYLE_LIST);
  list->addItems({tr("Standard"), tr("Column Header"), tr("Row Header")});
  for (const GridStyle& s : m_named) list->addItem(QString::fromStdString(s.name));
  // The row number is stored as the style's alignment, so the order must follow the GridStyle
  // alignment values. The combo is filled before its signal is connected: the first item added
  // changes the current index, which would otherwise store the still empty controls into style 0.
  FindControl<QComboBox>(this, IDC_ALIGNMENT)->addItems({tr("Left"), tr("Center"), tr("Right")});
  // The list reports row -1 when it has no current item; the style shown then stays.
  connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) SelectStyle(row);
  });
  auto changed = [this] {
    if (!m_loading) {
      StoreControls();
      UpdateSample();
    }
  };
  // textEdited fires for typing only, so the setText in LoadControls does not come back here.
  connect(FindControl<QLineEdit>(this, IDC_FONT), &QLineEdit::textEdited, this, changed);
  connect(FindControl<QSpinBox>(this, IDC_SIZE), &QSpinBox::valueChanged, this, changed);
  for (int id : {IDC_BOLD, IDC_ITALIC, IDC_WRAP})
    connect(FindControl<QCheckBox>(this, id), &QCheckBox::toggled, this, changed);
  connect(FindControl<QComboBox>(this, IDC_ALIGNMENT), &QComboBox::currentIndexChanged, this,
          changed);
  connect(FindControl<QPushButton>(this, IDC_TEXT_COLOR), &QPushButton::clicked, this, [this] {
    // A cancelled colour dialog gives an invalid colour, which changes nothing. The mask drops the
    // alpha byte that rgb() sets: red arrives as 0xFFFF0000 and is kept as 0xFF0000.
    const QColor c = QColorDialog::getColor(QColor(QRgb(Current().textColor)), this);
    if (c.isValid()) SetTextColor(c.rgb() & 0xFFFFFF);
  });
  connect(FindControl<QPushButton>(this, IDC_BACK_COLOR), &QPushButton::clicked, this, [this] {
    const QColor c = QColorDialog::getColor(QColor(QRgb(Current().backColor)), this);
    if (c.isValid()) SetBackColor(c.rgb() & 0xFFFFFF);
  });
  // textChanged also fires for the clear() after a successful Add, so the Add button goes off
  // again with the empty name.
  connect(FindControl<QLineEdit>(this, IDC_NEW_NAME), &QLineEdit::textChanged, this,
          [this] { UpdateButtons(); });
  // UpdateButtons checks only for an empty or taken name, so a name that is too long or one style
  // too many is refused here, with a beep.
  connect(FindControl<QPushButton>(this, IDC_ADD), &QPushButton::clicked, this, [this] {
    auto* name = FindControl<QLineEdit>(this, IDC_NEW_NAME);
    if (AddStyle(name->text().toStdString()))
      name->clear();
    else
      QApplication::beep();
  });
  connect(FindControl<QPushButton>(this, IDC_DELETE), &QPushButton::clicked, this,
          [this] { DeleteCurrentStyle(); });
  connect(FindControl<QPushButton>(this, IDC_OK), &QPushButton::clicked, this, &QDialog::accept);
  connect(FindControl<QPushButton>(this, IDC_CANCEL), &QPushButton::clicked, this,
          &QDialog::reject);
  list->setCurrentRow(0);
  // Loads the controls even if the list gave no row change signal.
  SelectStyle(0);
}

// Index 4, for example, is m_named[1]. The reference does not survive adding or deleting a named
// style, since the vector may move its elements.
GridStyle& CBaseTableStylesDialog::Current() {
  return m_current < 3 ? m_base[size_t(m_current)] : m_named[size_t(m_current - 3)];
}

void CBaseTableStylesDialog::SelectStyle(int index) {
  if (index < 0 || index >= 3 + int(m_named.size())) return;
  // Set before the list is moved, because setCurrentRow calls back into this method. The nested
  // call finds the row already in place and goes no deeper.
  m_current = index;
  auto* list = FindControl<QListWidget>(this, IDC_STYLE_LIST);
  if (list->currentRow() != index) list->setCurrentRow(index);
  LoadControls();
  UpdateButtons();
}

bool CBaseTableStylesDialog::AddStyle(const std::string& name) {
  // The length counts UTF-8 bytes, not characters, so an accented letter may take two or more.
  if (name.empty() || name.size() > GridLayoutData::kMaxText ||
      m_named.size() >= GridLayoutData::kMaxStyles)
    return false;
  for (const GridStyle& s : m_named)
    if (s.name == name) return false;
  GridStyle style;
  style.name = name;
  m_named.push_back(std::move(style));
  FindControl<QListWidget>(this, IDC_STYLE_LIST)->addItem(QString::fromStdString(name));
  // The new style is the last one: with one named style the index is 2 + 1 = 3. Its list item must
  // exist by now, as SelectStyle moves the list to that row.
  SelectStyle(2 + int(m_named.size()));
  return true;
}

bool CBaseTableStylesDialog::DeleteCurrentStyle() {
  // The test for a base style comes first; only named styles are asked whether they are built in.
  if (m_current < 3 || Current().systemStyle) return false;
  const int index = m_current;
  m_named.erase(m_named.begin() + (index - 3));
  auto* list = FindControl<QListWidget>(this, IDC_STYLE_LIST);
  // The old index may lie past the end of the shortened vector, and the row change signal can
  // reach Current() before takeItem returns. Index 0 is valid throughout.
  m_current = 0;  // the list moves its current row while the item goes
  delete list->takeItem(index);
  // The style that moved up is shown, or the new last one: deleting index 4 of two named styles
  // leaves one, and min(4, 2 + 1) gives 3.
  SelectStyle(std::min(index, 2 + int(m_named.size())));
  return true;
}

void CBaseTableStylesDialog::UpdateButtons() {
  const QString name = FindControl<QLineEdit>(this, IDC_NEW_NAME)->text();
  bool taken = false;
  for (const GridStyle& s : m_named) taken = taken || s.name == name.toStdString();
  FindControl<QPushButton>(this, IDC_ADD)->setEnabled(!name.isEmpty() && !taken);
  FindControl<QPushButton>(this, IDC_DELETE)->setEnabled(m_current >= 3 && !Current().systemStyle);
}

void CBaseTableStylesDialog::LoadControls() {
  // Setting the spin box, check boxes and combo fires their change signals. Unguarded, going from
  // a bold style to a plain one of another size would store the still ticked Bold into the plain
  // style as soon as the size is set.
  m_loading = true;
  const GridStyle& s = Current();
  FindControl<QLineEdit>(this, IDC_FONT)->setText(QString::fromStdString(s.fontFamily));
  // A style without a size shows 9, but keeps its own value until a control is changed.
  FindControl<QSpinBox>(this, IDC_SIZE)->setValue(s.fontSize > 0 ? s.fontSize : 9);
  FindControl<QCheckBox>(this, IDC_BOLD)->setChecked(s.bold);
  FindControl<QCheckBox>(this, IDC_ITALIC)->setChecked(s.italic);
  FindControl<QCheckBox>(this, IDC_WRAP)->setChecked(s.wrap);
  FindControl<QComboBox>(this, IDC_ALIGNMENT)->setCurrentIndex(s.alignment);
  m_loading = false;
  UpdateSample();
}

void CBaseTableStylesDialog::StoreControls() {
  GridStyle& s = Current();
  s.fontFamily = FindControl<QLineEdit>(this, IDC_FONT)->text().toStdString();
  s.fontSize = FindControl<QSpinBox>(this, IDC_SIZE)->value();
  s.bold = FindControl<QCheckBox>(this, IDC_BOLD)->isChecked();
  s.italic = FindControl<QCheckBox>(this, IDC_ITALIC)->isChecked();
  s.wrap = FindControl<QCheckBox>(this, IDC_WRAP)->isChecked();
  // With no row chosen the index is -1, which would become 255 in a uint8_t.
  s.alignment = uint8_t(qMax(0, FindControl<QComboBox>(this, IDC_ALIGNMENT)->currentIndex()));
  // One changed control marks all six properties as given by the style. The colours are left out;
  // they are marked only by their own setters.
  s.included |= GridStyle::kFont | GridStyle::kFontSize | GridStyle::kBold | GridStyle::kItalic |
                GridStyle::kWrap | GridStyle::kAlignment;
}

void CBaseTableStylesDialog::SetTextColor(uint32_t rgb) {
  Current().textColor = rgb;
  // The flag, not the value, says that the style gives a colour, since 0 is plain black.
  Current().included |= GridStyle::kTextColor;
  UpdateSample();
}

void CBaseTableStylesDialog::SetBackColor(uint32_t rgb) {
  Current().backColor = rgb;
  Current().included |= GridStyle::kBackColor;
  UpdateSample();
}

void CBaseTableStylesDialog::UpdateSample() {
  auto* sample = FindControl<QLabel>(this, IDC_SAMPLE);
  if (!sample) return;
  const GridStyle& s = Current();
  QFont font = sample->font();
  if (!s.fontFamily.empty()) font.setFamily(QString::fromStdString(s.fontFamily));
  if (s.fontSize > 0) font.setPointSize(s.fontSize);
  font.setBold(s.bold);
  font.setItalic(s.italic);
  sample->setFont(font);
  // A label does not paint its own background by default, so the Window colour set below would not
  // show.
  sample->setAutoFillBackground(true);
  QPalette palette = sample->palette();
  if (s.Includes(GridStyle::kTextColor))
    palette.setColor(QPalette::WindowText, QColor(QRgb(s.textColor)));
  if (s.Includes(GridStyle::kBackColor))
    palette.setColor(QPalette::Window, QColor(QRgb(s.backColor)));
  sample->setPalette(palette);
  sample->setAlignment((s.alignment == GridStyle::kCenter  ? Qt::AlignHCenter
                        : s.alignment == GridStyle::kRight ? Qt::AlignRight
                                                           : Qt::AlignLeft) |
                       Qt::AlignVCenter);
}
