/*
 * Lets the user show or hide the main frame's toolbars and edit the buttons on them. The dialog
 * keeps no copy of the bars: each change reads the button list from the frame, alters it and sets
 * it again, and Refill then shows what the frame holds. The category's index in the combo box is
 * also its index in ButtonCategories, so both must keep the same order. Closing the dialog undoes
 * nothing.
 */
#include "CustomizeDialog.h"

#include "CMainFrame.h"
#include "CMenuBuilder.h"
#include "CToolbarImages.h"
#include "MainFrameTables.h"
#include "ResourceStrings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Takes the tool tip, the part of the prompt after the line break: "Opens a file\nOpen" gives
// "Open". A prompt without a break is used whole, and an empty result falls back to the id, such
// as "57600". Id 0 is a separator.
QString ButtonName(unsigned id) {
  if (id == 0) return QStringLiteral("----");
  const QString prompt = CMenuBuilder::PromptText(id);
  const qsizetype nl = prompt.indexOf(QLatin1Char('\n'));
  const QString tip = nl >= 0 ? prompt.mid(nl + 1) : prompt;
  return tip.isEmpty() ? QString::number(id) : tip.trimmed();
}

}  // namespace

// Without a parent the dialog belongs to the frame, which must outlive it because it is held by
// reference.
CustomizeDialog::CustomizeDialog(CMainFrame& frame, QWidget* parent)
    : QDialog(parent ? parent : &frame), m_frame(frame) {
  setWindowTitle(ResString(20538));
  auto* tabs = new QTabWidget(this);
  auto* barsPage = new QWidget;
  m_bars = new QListWidget(barsPage);
  m_bars->setObjectName(QStringLiteral("ctl_%1").arg(IDC_BARS));
  (new QVBoxLayout(barsPage))->addWidget(m_bars);
  for (const ToolBarDef& def : MainToolBars()) {
    auto* item = new QListWidgetItem(ResString(def.titleId), m_bars);
    item->setData(Qt::UserRole, def.barId);
    QToolBar* bar = frame.ToolBar(def.barId);
    // The state is read once, and a bar the frame does not have is shown unchecked. isVisible is
    // also false while the frame itself is hidden.
    item->setCheckState(bar && bar->isVisible() ? Qt::Checked : Qt::Unchecked);
  }
  // Connected after the list is filled; setting the check states above would otherwise call
  // SetBarVisible for every bar.
  connect(m_bars, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    SetBarVisible(item->data(Qt::UserRole).toUInt(), item->checkState() == Qt::Checked);
  });
  tabs->addTab(barsPage, QStringLiteral("Toolbars"));

  auto* commands = new QWidget;
  m_category = new QComboBox(commands);
  m_category->setObjectName(QStringLiteral("ctl_%1").arg(IDC_CATEGORY));
  for (const ButtonCategory& c : ButtonCategories()) m_category->addItem(QString::fromUtf8(c.name));
  m_catalogue = new QListWidget(commands);
  m_catalogue->setObjectName(QStringLiteral("ctl_%1").arg(IDC_BUTTONS));
  for (unsigned id : ToolbarButtonCatalogue()) {
    auto* item = new QListWidgetItem(CToolbarImages::Icon(id), ButtonName(id), m_catalogue);
    item->setData(Qt::UserRole, id);
  }
  m_onBar = new QListWidget(commands);
  m_onBar->setObjectName(QStringLiteral("ctl_%1").arg(IDC_ON_BAR));
  auto* add = new QPushButton(QStringLiteral("&Add >"), commands);
  add->setObjectName(QStringLiteral("ctl_%1").arg(IDC_ADD));
  auto* remove = new QPushButton(QStringLiteral("< &Remove"), commands);
  remove->setObjectName(QStringLiteral("ctl_%1").arg(IDC_REMOVE));
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addStretch();
  auto* row = new QHBoxLayout;
  row->addWidget(m_catalogue);
  row->addLayout(buttons);
  row->addWidget(m_onBar);
  auto* commandsLayout = new QVBoxLayout(commands);
  commandsLayout->addWidget(m_category);
  commandsLayout->addLayout(row);
  tabs->addTab(commands, ResString(1002));
  // Adding the first category already changes the index, at a time when m_onBar is not yet set.
  // Connecting here keeps Refill from running too early, and the call at the end of the
  // constructor makes the first fill.
  connect(m_category, &QComboBox::currentIndexChanged, this, [this] { Refill(); });
  connect(add, &QPushButton::clicked, this, [this] {
    if (QListWidgetItem* item = m_catalogue->currentItem())
      AddButton(static_cast<unsigned>(m_category->currentIndex()),
                item->data(Qt::UserRole).toUInt());
  });
  // With no row selected currentRow is -1, which RemoveButton refuses.
  connect(remove, &QPushButton::clicked, this, [this] {
    RemoveButton(static_cast<unsigned>(m_category->currentIndex()), m_onBar->currentRow());
  });
  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The Close button has the reject role, so its click arrives as rejected and not as accepted.
  connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addWidget(close);
  Refill();
}

// Separators get a row too, so a row number is also the position in the frame's button list, as
// RemoveButton needs.
void CustomizeDialog::Refill() {
  m_onBar->clear();
  const int index = m_category->currentIndex();
  if (index < 0 || index >= static_cast<int>(ButtonCategories().size())) return;
  for (unsigned id : m_frame.BarButtons(ButtonCategories()[static_cast<size_t>(index)].barId))
    new QListWidgetItem(ButtonName(id), m_onBar);
}

void CustomizeDialog::SetBarVisible(unsigned barId, bool visible) {
  if (QToolBar* bar = m_frame.ToolBar(barId)) bar->setVisible(visible);
}

// The button goes to the end of the bar, and one that is already there is added again. An index of
// -1 from an empty combo becomes a huge unsigned number and is refused by the size check.
void CustomizeDialog::AddButton(unsigned categoryIndex, unsigned commandId) {
  if (categoryIndex >= ButtonCategories().size()) return;
  const unsigned barId = ButtonCategories()[categoryIndex].barId;
  std::vector<unsigned> list = m_frame.BarButtons(barId);
  list.push_back(commandId);
  m_frame.SetBarButtons(barId, list);
  Refill();
}

// The position is checked against the frame's current list and not against the rows shown. Refill
// rebuilds the list, so the selection is lost after each removal.
void CustomizeDialog::RemoveButton(unsigned categoryIndex, int position) {
  if (categoryIndex >= ButtonCategories().size()) return;
  const unsigned barId = ButtonCategories()[categoryIndex].barId;
  std::vector<unsigned> list = m_frame.BarButtons(barId);
  if (position < 0 || position >= static_cast<int>(list.size())) return;
  list.erase(list.begin() + position);
  m_frame.SetBarButtons(barId, list);
  Refill();
}
