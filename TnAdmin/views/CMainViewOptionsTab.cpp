/*
 * Edits the main view's display options on a property page with two inner tabs: tree-wide styles,
 * and the look and sound of each item kind. OnInitDialog loads the options into the controls, and
 * OnApply writes them back and saves them. Item attributes take a detour through the map m_work:
 * when another kind is chosen, or on apply, the changes to the kind on show are put there, so
 * switching between kinds loses nothing and cancelling just empties the map.
 */
#include "CMainViewOptionsTab.h"

#include "CMainView.h"
#include "ConsoleIcons.h"
#include "MainTreeImages.h"
#include "WaveSound.h"
#include "util/AdminUtilities.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTabBar>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using T = CMainViewOptionsTab;

// The two tabs' controls overlap in position, so only one group may be visible at a time. The
// hidden captions at the end supply the tab titles and belong to neither group; otherwise ShowTab
// would make them visible.
const DlgItem kItems[] = {
    // "Tree Styles"
    {T::IDC_COLUMN_HEADERS, DlgKind::CheckBox, "Show &column headers", 14, 26, 200, 10},
    {T::IDC_ROW_HIGHLIGHT, DlgKind::CheckBox, "Highlight entire r&ow", 14, 40, 200, 10},
    {T::IDC_COLUMN_LINES, DlgKind::CheckBox, "Show lines be&tween columns", 14, 54, 200, 10},
    {T::IDC_ITEM_LINES, DlgKind::CheckBox, "Show lines between &items", 14, 68, 200, 10},
    {T::IDC_WORD_WRAP, DlgKind::CheckBox, "Enable word &wrap", 14, 82, 200, 10},
    {T::IDC_LARGE_IMAGES, DlgKind::CheckBox, "Display &large images", 14, 96, 200, 10},
    {IDC_STATIC, DlgKind::GroupBox, "Animated expand/collapse", 7, 112, 236, 46},
    {T::IDC_ANIMATE, DlgKind::CheckBox, "&Enable Animation", 14, 124, 150, 10},
    {T::IDC_FAST, DlgKind::Static, "Fast", 14, 141, 20, 8},
    {T::IDC_SPEED, DlgKind::Static, "", 36, 138, 168, 14},
    {T::IDC_SLOW, DlgKind::Static, "Slow", 210, 141, 28, 8},
    // The tab strip: what comes before it is the first tab's, what follows the second's.
    {T::IDC_TABS, DlgKind::Static, "", 4, 4, 242, 16},
    // "Item Attributes"
    {IDC_STATIC, DlgKind::Static, "Ite&m:", 14, 28, 30, 8},
    {T::IDC_ITEM, DlgKind::ComboDropList, "", 46, 25, 190, 14},
    {T::IDC_USE_DEFAULT, DlgKind::CheckBox, "Use &Default Attributes", 14, 46, 150, 10},
    {IDC_STATIC, DlgKind::GroupBox, "Font &Style", 7, 62, 236, 46},
    {T::IDC_COLOR, DlgKind::Button, "Colo&r...", 14, 76, 50, 14},
    {T::IDC_SWATCH, DlgKind::Static, "", 70, 76, 20, 14, DS_BORDER},
    {T::IDC_INVERSE, DlgKind::CheckBox, "Inverse Bac&kground Color", 100, 78, 136, 10},
    {T::IDC_BOLD, DlgKind::CheckBox, "&Bold", 14, 93, 60, 10},
    {IDC_STATIC, DlgKind::Static, "Play So&und:", 7, 116, 60, 8},
    {T::IDC_SOUND, DlgKind::Edit, "", 7, 128, 150, 13, DS_AUTOHSCROLL},
    {T::IDC_BROWSE_SOUND, DlgKind::Button, "...", 160, 127, 18, 14},
    {T::IDC_PLAY, DlgKind::Button, "", 182, 127, 18, 14},
    {T::IDC_CLEAR_SOUND, DlgKind::Button, "Clear", 204, 127, 36, 14},
    {T::IDC_TREE_STYLES_CAPTION, DlgKind::Static, "Tree Styles", 0, 0, 40, 8, DS_HIDDEN},
    {T::IDC_ITEM_ATTRIBUTES_CAPTION, DlgKind::Static, "Item Attributes", 0, 0, 60, 8, DS_HIDDEN},
};
const DialogTemplate kTemplate = {T::kDialogId, "Main View", "MS Sans Serif", 8,
                                  250,          164,         kItems,          std::size(kItems)};

// The "Tree Styles" check boxes and the values they show.
constexpr std::pair<int, int CMainViewOptions::*> kStyleBoxes[] = {
    {T::IDC_COLUMN_HEADERS, &CMainViewOptions::columnHeaders},
    {T::IDC_ROW_HIGHLIGHT, &CMainViewOptions::hilightSubItems},
    {T::IDC_COLUMN_LINES, &CMainViewOptions::linesBetweenColumns},
    {T::IDC_ITEM_LINES, &CMainViewOptions::linesBetweenItems},
    {T::IDC_WORD_WRAP, &CMainViewOptions::wordWrap},
    {T::IDC_LARGE_IMAGES, &CMainViewOptions::largeImages},
    {T::IDC_ANIMATE, &CMainViewOptions::animate}};

// Shared by all pages. While one is set, it replaces the matching Qt dialog; an empty function
// brings the dialog back.
T::ColorChooser g_colorChooser;
T::SoundChooser g_soundChooser;

// Data kept with each row of the "Item" list: the kind, by which rows are identified, and the
// indent level that the delegate reads.
constexpr int kTypeRole = Qt::UserRole + 1;
constexpr int kLevelRole = Qt::UserRole + 2;

// Red is in the lowest byte and blue in the third: 0xFF8000 gives red 0, green 128, blue 255.
QColor FromColorRef(uint32_t c) {
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
// The inverse packing. Alpha is dropped and the top byte stays 0, which matches the 24-bit masks
// used on m_color.
uint32_t ToColorRef(const QColor& c) {
  return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

// The "Item" list indents plain kinds below their folders.
class CIndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Works on a copy of the option, moved right by 16 pixels per level: level 0 stays in place,
  // level 1 starts 16 pixels further in.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem indented(option);
    indented.rect.setLeft(option.rect.left() + 16 * index.data(kLevelRole).toInt());
    QStyledItemDelegate::paint(painter, indented, index);
  }
};

}  // namespace

void CMainViewOptionsTab::SetColorChooser(ColorChooser chooser) {
  g_colorChooser = std::move(chooser);
}
void CMainViewOptionsTab::SetSoundChooser(SoundChooser chooser) {
  g_soundChooser = std::move(chooser);
}

CMainViewOptionsTab::CMainViewOptionsTab(QWidget* parent)
    : CQtPropertyPage(kTemplate, QStringLiteral("Main View"), parent) {
  setProperty("helpId", kTreeStylesHelpId);
}

void CMainViewOptionsTab::OnInitDialog() {
  // The tab strip and the slider take the places of their template controls.
  m_tabs = new QTabBar(this);
  // The sorting loop below finds the strip by its controlId, so it relies on the replacement
  // keeping the template control's id and place in the order.
  CDialogBuilder::ReplaceControl(control(IDC_TABS), m_tabs);
  m_speed = new QSlider(Qt::Horizontal, this);
  CDialogBuilder::ReplaceControl(control(IDC_SPEED), m_speed);
  m_tabs->addTab(Control<QLabel>(IDC_TREE_STYLES_CAPTION)->text());
  m_tabs->addTab(Control<QLabel>(IDC_ITEM_ATTRIBUTES_CAPTION)->text());
  // Controls are sorted by their position relative to the strip. The strip itself joins neither
  // list and so stays visible on both tabs.
  bool second = false;
  for (QWidget* w : CDialogBuilder::Controls(this)) {
    const int id = w->property("controlId").toInt();
    if (id == IDC_TABS) {
      second = true;
      continue;
    }
    if (id == IDC_TREE_STYLES_CAPTION || id == IDC_ITEM_ATTRIBUTES_CAPTION) continue;
    (second ? m_secondTab : m_firstTab).push_back(w);
  }

  CMainViewOptions& options = CMainViewOptions::Instance();
  options.Read();
  for (const auto& [id, value] : kStyleBoxes)
    Control<QCheckBox>(id)->setChecked(options.*value != 0);

  // The speed runs up to the screen's height in icons, or further when a larger one is kept.
  const int icon = options.largeImages ? 32 : 16;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int screenIcons = screen ? screen->size().height() / icon : 0;
  // On a screen 1080 pixels high, 16-pixel icons give 67 and 32-pixel icons 33; a kept value of
  // 100 raises either to 100, so setValue does not cut it down. Without a screen the count is 0,
  // and the 1 keeps the range valid.
  const int top = std::max({options.maxAnimate, screenIcons, 1});
  m_speed->setRange(1, top);
  m_speed->setTickPosition(QSlider::TicksBelow);
  // About ten ticks over the range: top 67 gives 66 / 10 = 6.6, rounded to 7. A short range would
  // round to 0, hence the lower bound of 1.
  m_speed->setTickInterval(std::max(1, int(std::lround((top - 1) / 10.0))));
  m_speed->setValue(options.maxAnimate);
  UpdateAnimationControls();

  m_items = Control<QComboBox>(IDC_ITEM);
  m_items->setItemDelegate(new CIndentDelegate(m_items));
  m_items->setIconSize(QSize(16, 16));
  BuildEntries();
  // Must run before the play button asks the theme for its icon below.
  ConsoleIcons::InstallFallbackTheme();
  for (const Entry& e : m_entries) {
    m_items->addItem(QIcon(MainTreeImages::Item(NodeTypeToImageIndex(e.type), 16)),
                     QString::fromStdString(CMainViewOptions::DisplayName(e.type)));
    m_items->setItemData(m_items->count() - 1, quint64(e.type), kTypeRole);
    m_items->setItemData(m_items->count() - 1, e.level, kLevelRole);
  }
  auto* play = Control<QPushButton>(IDC_PLAY);
  play->setIcon(QIcon::fromTheme(QStringLiteral("media-playback-start")));
  play->setToolTip(QStringLiteral("Play"));

  // Signals are connected only after the controls are filled, so loading the stored values does
  // not mark the page as modified.
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { ShowTab(tab); });
  connect(m_items, &QComboBox::currentIndexChanged, this, [this](int i) { OnItemChanged(i); });
  // clicked fires for the user's clicks but not for setChecked, so showing another kind's style
  // leaves the modified state alone. The toggled connections below fire in both cases, because
  // dependent controls must follow either way.
  for (int id :
       {IDC_COLUMN_HEADERS, IDC_ROW_HIGHLIGHT, IDC_COLUMN_LINES, IDC_ITEM_LINES, IDC_WORD_WRAP,
        IDC_LARGE_IMAGES, IDC_ANIMATE, IDC_BOLD, IDC_INVERSE, IDC_USE_DEFAULT})
    connect(Control<QAbstractButton>(id), &QAbstractButton::clicked, this,
            [this] { SetModified(true); });
  connect(Control<QAbstractButton>(IDC_ANIMATE), &QAbstractButton::toggled, this,
          [this] { UpdateAnimationControls(); });
  connect(Control<QAbstractButton>(IDC_USE_DEFAULT), &QAbstractButton::toggled, this,
          [this] { UpdateAttributeControls(); });
  connect(m_speed, &QSlider::valueChanged, this, [this] { SetModified(true); });
  connect(Control<QAbstractButton>(IDC_COLOR), &QAbstractButton::clicked, this,
          [this] { OnChooseColor(); });
  connect(Control<QAbstractButton>(IDC_BROWSE_SOUND), &QAbstractButton::clicked, this,
          [this] { OnBrowseSound(); });
  // clear() emits textChanged, which disables Play, but not textEdited, so the modified mark is
  // set by hand.
  connect(Control<QAbstractButton>(IDC_CLEAR_SOUND), &QAbstractButton::clicked, this, [this] {
    Control<QLineEdit>(IDC_SOUND)->clear();
    SetModified(true);
  });
  connect(Control<QAbstractButton>(IDC_PLAY), &QAbstractButton::clicked, this,
          [this] { OnPlaySound(); });
  connect(Control<QLineEdit>(IDC_SOUND), &QLineEdit::textChanged, this,
          [this] { UpdateAttributeControls(); });
  connect(Control<QLineEdit>(IDC_SOUND), &QLineEdit::textEdited, this,
          [this] { SetModified(true); });

  // Adding the first row already made it current, before the signal was connected, so its style
  // has to be shown by hand.
  if (!m_entries.empty()) OnItemChanged(0);
  ShowTab(0);
}

// Builds the rows so that a folder kind and its plain kind stand together, whichever is listed
// first: both orders end as folder at level 0, then plain at level 1. A kind without its partner
// stays at level 0, and kinds without a display name are left out.
void CMainViewOptionsTab::BuildEntries() {
  m_entries.clear();
  auto find = [this](ItemType type) {
    return std::find_if(m_entries.begin(), m_entries.end(),
                        [type](const Entry& e) { return e.type == type; });
  };
  for (ItemType type : CMainViewOptions::ListedKinds()) {
    if (CMainViewOptions::DisplayName(type).empty()) continue;
    if ((type & ITEM_GROUP_FLAG) != 0) {
      // A folder goes just before its plain kind, which moves in by one level.
      auto plain = find(type & ~ITEM_GROUP_FLAG);
      if (plain != m_entries.end()) {
        // The level is set before the insertion, which may move the vector's storage and
        // invalidate the iterator.
        plain->level = 1;
        m_entries.insert(plain, Entry{type, 0});
        continue;
      }
    } else {
      auto folder = find(type | ITEM_GROUP_FLAG);
      if (folder != m_entries.end()) {
        m_entries.insert(folder + 1, Entry{type, 1});
        continue;
      }
    }
    m_entries.push_back(Entry{type, 0});
  }
}

// Called both by the strip's signal and from code. Does nothing before OnInitDialog has made the
// strip.
void CMainViewOptionsTab::ShowTab(int tab) {
  if (m_tabs == nullptr) return;
  if (m_tabs->currentIndex() != tab) {
    // Without the blocker, setCurrentIndex would emit currentChanged and call this method a second
    // time.
    const QSignalBlocker block(m_tabs);
    m_tabs->setCurrentIndex(tab);
  }
  for (QWidget* w : m_firstTab) w->setVisible(tab == 0);
  for (QWidget* w : m_secondTab) w->setVisible(tab == 1);
  // The help id follows the tab, so help opens for what is on show.
  setProperty("helpId", tab == 0 ? kTreeStylesHelpId : kItemAttributesHelpId);
}

int CMainViewOptionsTab::CurrentTab() const { return m_tabs ? m_tabs->currentIndex() : 0; }

// Needs the list made by OnInitDialog. Selecting a different row runs OnItemChanged, which first
// keeps the edits of the kind being left. For a kind not in the list it returns false and the
// selection stays.
bool CMainViewOptionsTab::SelectKind(ItemType type) {
  for (int i = 0; i < m_items->count(); ++i)
    if (m_items->itemData(i, kTypeRole).toULongLong() == type) {
      m_items->setCurrentIndex(i);
      return true;
    }
  return false;
}

// Reads the style from the controls, except the color: that comes from m_color, since the swatch
// shows the page's background while default attributes are used. The const_cast serves only to
// reach the controls, which are not changed.
MVItemStyleTag CMainViewOptionsTab::ShownStyle() const {
  MVItemStyleTag style;
  auto* self = const_cast<CMainViewOptionsTab*>(this);
  style.color = m_color;
  style.useDefault = self->Control<QCheckBox>(IDC_USE_DEFAULT)->isChecked() ? 1 : 0;
  style.bold = self->Control<QCheckBox>(IDC_BOLD)->isChecked() ? 1 : 0;
  style.inverseBackground = self->Control<QCheckBox>(IDC_INVERSE)->isChecked() ? 1 : 0;
  style.SetSound(self->Control<QLineEdit>(IDC_SOUND)->text().toStdString());
  return style;
}

// Compares the controls with the pending edit of this kind if there is one, else with the style in
// the options. A kind that was only looked at gets no entry in m_work, so OnApply does not touch
// its style.
void CMainViewOptionsTab::KeepCurrentEdits() {
  if (!m_current) return;
  const MVItemStyleTag shown = ShownStyle();
  const auto it = m_work.find(*m_current);
  const MVItemStyleTag& before =
      it != m_work.end() ? it->second : CMainViewOptions::Instance().Style(*m_current);
  if (!(shown == before) || it != m_work.end()) m_work[*m_current] = shown;
}

void CMainViewOptionsTab::OnItemChanged(int index) {
  // Must come before m_current changes, because the controls still show the previous kind. On the
  // first call m_current is empty and nothing is kept, which matters as the controls hold no
  // kind's style yet.
  KeepCurrentEdits();
  if (index < 0 || index >= m_items->count()) {
    m_current.reset();
    return;
  }
  const ItemType type = m_items->itemData(index, kTypeRole).toULongLong();
  m_current = type;
  const auto it = m_work.find(type);
  // Pending edits win over the options, so returning to a kind before applying shows what the user
  // left there.
  ShowStyle(it != m_work.end() ? it->second : CMainViewOptions::Instance().Style(type));
}

void CMainViewOptionsTab::ShowStyle(const MVItemStyleTag& style) {
  // Setting the text and the boxes can already trigger UpdateAttributeControls while m_color is
  // still the previous kind's; the call at the end repaints the swatch with the new color.
  Control<QLineEdit>(IDC_SOUND)->setText(QString::fromStdString(style.Sound()));
  Control<QCheckBox>(IDC_USE_DEFAULT)->setChecked(style.useDefault != 0);
  Control<QCheckBox>(IDC_BOLD)->setChecked(style.bold != 0);
  Control<QCheckBox>(IDC_INVERSE)->setChecked(style.inverseBackground != 0);
  m_color = style.color & 0xFFFFFF;
  UpdateAttributeControls();
}

// With default attributes on, color, inverse and bold are disabled and the swatch blends into the
// page, but m_color is kept, so unticking the box brings the color back. The sound does not depend
// on that box: Play needs only a non-empty name.
void CMainViewOptionsTab::UpdateAttributeControls() {
  const bool own = !Control<QCheckBox>(IDC_USE_DEFAULT)->isChecked();
  for (int id : {IDC_COLOR, IDC_SWATCH, IDC_INVERSE, IDC_BOLD}) control(id)->setEnabled(own);
  auto* swatch = Control<QLabel>(IDC_SWATCH);
  swatch->setAutoFillBackground(own);
  QPalette palette = swatch->palette();
  palette.setColor(QPalette::Window,
                   own ? FromColorRef(m_color) : this->palette().color(QPalette::Window));
  swatch->setPalette(palette);
  swatch->update();
  control(IDC_PLAY)->setEnabled(!Control<QLineEdit>(IDC_SOUND)->text().isEmpty());
}

// Only greys the slider and its labels. The speed keeps its value and OnApply stores it even with
// animation off.
void CMainViewOptionsTab::UpdateAnimationControls() {
  const bool on = Control<QCheckBox>(IDC_ANIMATE)->isChecked();
  for (int id : {IDC_SPEED, IDC_FAST, IDC_SLOW}) control(id)->setEnabled(on);
}

void CMainViewOptionsTab::OnChooseColor() {
  std::optional<uint32_t> chosen;
  if (g_colorChooser) {
    chosen = g_colorChooser(m_color);
  } else {
    const QColor c = QColorDialog::getColor(FromColorRef(m_color), this);
    if (c.isValid()) chosen = ToColorRef(c);
  }
  // No value means the choice was cancelled. The comparison covers the 24 color bits only, so
  // picking the same color again does not mark the page as modified.
  if (!chosen || (*chosen & 0xFFFFFF) == m_color) return;
  m_color = *chosen & 0xFFFFFF;
  UpdateAttributeControls();
  SetModified(true);
}

// An empty result stands for a cancelled choice. The dialog starts in the folder of the current
// sound; for a bare file name, path() gives ".", the working directory.
void CMainViewOptionsTab::OnBrowseSound() {
  auto* edit = Control<QLineEdit>(IDC_SOUND);
  const QString current = edit->text();
  QString chosen;
  if (g_soundChooser) {
    chosen = g_soundChooser(current);
  } else {
    QFileDialog dialog(this, QString(), current.isEmpty() ? QString() : QFileInfo(current).path(),
                       QStringLiteral("Wave Files (*.wav)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!current.isEmpty()) dialog.selectFile(current);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = dialog.selectedFiles().first();
  }
  if (chosen.isEmpty() || chosen == current) return;
  // setText emits textChanged, which updates Play, but not textEdited, so the modified mark
  // follows by hand.
  edit->setText(chosen);
  SetModified(true);
}

// Plays the name now in the edit box, applied or not, so a sound can be tried first. ItemSoundPath
// finds a name without a folder in the program's folder.
void CMainViewOptionsTab::OnPlaySound() {
  const QString text = Control<QLineEdit>(IDC_SOUND)->text();
  // Through the sound interface only: the name is a file for the player, never a command.
  if (!text.isEmpty()) PlayWaveFile(this, CMainView::ItemSoundPath(text.toStdString()), false);
}

bool CMainViewOptionsTab::OnApply() {
  // A page that was never created has no controls to read, so it reports success and leaves the
  // options as they are.
  if (!IsCreated()) return true;
  CMainViewOptions& options = CMainViewOptions::Instance();
  for (const auto& [id, value] : kStyleBoxes) options.*value = Control<QCheckBox>(id)->isChecked();
  options.maxAnimate = m_speed->value();
  // The edits of the kind on show exist only in the controls until now; they must reach m_work
  // before the loop copies it into the options.
  KeepCurrentEdits();
  for (const auto& [type, style] : m_work) options.Style(type) = style;
  // From here on the options hold these styles, so later edits are compared with them again.
  m_work.clear();
  options.Save();
  return true;
}

// Pending styles have not reached the options before OnApply, so dropping them is all there is to
// undo.
void CMainViewOptionsTab::OnCancel() { m_work.clear(); }
