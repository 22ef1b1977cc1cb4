/*
 * Keeps one list item per page category and turns a click on it into a CategoryClicked signal. The
 * group button and list are built by EnsureList on first need; the lookups, deletion and Relayout
 * work on m_list directly and treat a missing list as an empty one, so asking about categories
 * creates no widgets. A category travels as the item's user data, which lets positions shift
 * freely. The mark of the current category lives in the list and is set through SelectCategory.
 */
#include "SECMPShortcutBar.h"

#include "ConsoleIcons.h"
#include "PageCategories.h"
#include "SECMPShortcutListCtrl.h"

#include "CDialogBuilder.h"
#include "PlainText.h"
#include "util/StringTable.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

SECMPShortcutBar::SECMPShortcutBar(QWidget* parent) : QWidget(parent) {
  hide();
  setObjectName(QStringLiteral("categoryBar"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

SECMPShortcutListCtrl* SECMPShortcutBar::EnsureList() const {
  if (m_list) return m_list;
  // Const accessors such as List() may be the first to need the widgets, hence the cast and the
  // mutable members.
  auto* self = const_cast<SECMPShortcutBar*>(this);
  m_group = new QPushButton(self);
  m_list = new SECMPShortcutListCtrl(self);
  // The group's title comes from the string table and is shown as it stands.
  QString title = QString::fromStdString(LoadResString(kGroupTitleId));
  m_group->setText(PlainMnemonicText(title));
  m_group->setFocusPolicy(Qt::NoFocus);
  layout()->addWidget(m_group);
  // Stretch 1 gives the list all the height the button leaves; QLayout's own addWidget takes no
  // stretch, so the cast is needed.
  static_cast<QVBoxLayout*>(layout())->addWidget(m_list, 1);
  connect(m_list, &QListWidget::itemClicked, self, [self](QListWidgetItem* item) {
    // Read now and captured by value, because the item may be gone when the timer fires.
    const int category = SECMPShortcutListCtrl::ItemCategory(item);
    // The receiver may rebuild the list: report once the list is done with the click.
    QPointer<SECMPShortcutBar> bar(self);
    QTimer::singleShot(0, self, [bar, category] {
      if (bar) emit bar->CategoryClicked(category);
    });
  });
  // Made while the bar is on screen: the group and list do not show with it by themselves.
  if (isVisible()) {
    m_group->show();
    m_list->show();
  }
  return m_list;
}

void SECMPShortcutBar::showEvent(QShowEvent* event) {
  // A bar shown before any category was added still gets its group and list here.
  EnsureList();
  QWidget::showEvent(event);
}

SECMPShortcutBar::~SECMPShortcutBar() = default;

void SECMPShortcutBar::Create(QWidget* parent, int id) {
  setParent(parent);
  setObjectName(CDialogBuilder::ControlName(id));
  setProperty("controlId", id);
  hide();
  m_created = true;
}

int SECMPShortcutBar::AddCategory(int category, int position) {
  const unsigned stringId = GetPageCategoryStringId(category);
  if (stringId == 0) return -1;
  auto* item = new QListWidgetItem(ConsoleIcons::CategoryIcon(category),
                                   QString::fromStdString(LoadResString(stringId)));
  item->setData(Qt::UserRole, category);
  item->setToolTip(item->text());
  SECMPShortcutListCtrl* list = EnsureList();
  const int count = list->count();
  // A position outside 0 to count appends: with 3 items, -1 and 5 both give 3, while 1 inserts
  // before the second item.
  const int at = position < 0 || position > count ? count : position;
  list->insertItem(at, item);
  return at;
}

int SECMPShortcutBar::FindCategory(int category) const {
  if (m_list == nullptr) return -1;
  for (int i = 0; i < m_list->count(); ++i)
    if (SECMPShortcutListCtrl::ItemCategory(m_list->item(i)) == category) return i;
  return -1;
}

bool SECMPShortcutBar::SelectCategory(int category) {
  const int index = FindCategory(category);
  if (index < 0) return false;
  // The mark is what the user sees as current; the row set next moves only Qt's current item,
  // since the list shows no selection.
  m_list->SetCurrentCategory(category, this);
  m_list->setCurrentRow(index);
  m_list->scrollToItem(m_list->item(index));
  return true;
}

void SECMPShortcutBar::DeleteItem(int index) {
  // takeItem hands the item over to the caller, so it must be deleted here; an index out of range
  // yields null, which delete ignores.
  if (m_list) delete m_list->takeItem(index);
}

int SECMPShortcutBar::GetItemCount() const { return m_list ? m_list->count() : 0; }

int SECMPShortcutBar::GetItemCategory(int index) const {
  return SECMPShortcutListCtrl::ItemCategory(m_list ? m_list->item(index) : nullptr);
}

int SECMPShortcutBar::GetCurrentCategory() const {
  return m_list ? m_list->GetCurrentCategory() : SECMPShortcutListCtrl::kNoCategory;
}

void SECMPShortcutBar::Relayout() {
  if (m_list == nullptr) return;
  m_list->doItemsLayout();
  m_list->viewport()->update();
  update();
}
