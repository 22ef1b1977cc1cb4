/*
 * Runs a flat list of rows with check images that the user flips by mouse or keyboard. Each row
 * owns a data object with its state and a changed flag, and the icon only pictures that state, so
 * later changes pass through ApplyState, which keeps the two in step and emits a signal per row.
 * The user's toggles and CheckAll also obey the read-only flag and tell the dialog once at the
 * end; ToggleItem and SetItemCheckState do neither. Init has to build the images before rows are
 * added, because a row takes its icon in AddItem.
 */
#include "CCheckListCtrl.h"

#include "CDialogBuilder.h"
#include "WindowMessageEvent.h"

#include "util/StringTable.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>

#include <algorithm>

// Ties the data to the row's lifetime: whoever deletes the row, be it DeleteItem, clear() or the
// tree itself, deletes the data with it.
class CCheckListCtrl::Item : public QTreeWidgetItem {
 public:
  explicit Item(CLBItemData* data) : data(data) {}
  std::unique_ptr<CLBItemData> data;
};

namespace {

// The style's own check box indicator, so the images match the desktop's check boxes.
QIcon DrawStateImage(QWidget* widget, uint32_t state) {
  const int size = widget->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget);
  const qreal ratio = widget->devicePixelRatioF();
  // The pixmap is allocated in device pixels but painted in logical ones: a size of 16 at a ratio
  // of 1.5 gives 24 x 24 pixels, which keeps the image sharp on scaled screens.
  QPixmap pixmap(QSize(size, size) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QStyleOptionButton option;
  option.initFrom(widget);
  const int box = std::min(size, widget->style()->pixelMetric(QStyle::PM_IndicatorWidth));
  // Centres the box: a size of 16 and a box of 13 give an offset of (16 - 13) / 2 = 1.
  option.rect = QRect((size - box) / 2, (size - box) / 2, box, box);
  option.state = QStyle::State_Enabled;
  option.state |= state == IDI_CHECKED     ? QStyle::State_On
                  : state == IDI_UNCHECKED ? QStyle::State_Off
                                           : QStyle::State_NoChange;
  QPainter painter(&pixmap);
  widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
  return QIcon(pixmap);
}

QObject* DialogOf(QWidget* control) {
  if (QObject* root = CDialogBuilder::RootOf(control)) return root;
  return control->parentWidget();
}

}  // namespace

CCheckListCtrl::CCheckListCtrl(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
}

// Rows collected but not yet inserted have no tree to delete them, so a list destroyed before
// EndBulkAdd frees them here.
CCheckListCtrl::~CCheckListCtrl() { qDeleteAll(m_pending); }

CCheckListCtrl* CCheckListCtrl::ReplaceDlgItem(QWidget* dialog, int id) {
  QWidget* old = FindControl<QWidget>(dialog, id);
  if (old == nullptr) return nullptr;
  if (auto* list = qobject_cast<CCheckListCtrl*>(old)) return list;
  auto* list = new CCheckListCtrl(old->parentWidget());
  list->setMinimumSize(old->minimumSize());
  CDialogBuilder::ReplaceControl(old, list);
  return list;
}

void CCheckListCtrl::Init(const std::vector<unsigned>& columnStringIds, bool createImages) {
  if (createImages && m_stateImages.empty()) {
    for (uint32_t state : {IDI_CHECKED, IDI_PARTLY_CHECKED, IDI_UNCHECKED})
      m_stateImages[state] = DrawStateImage(this, state);
  }
  if (m_columnsMade || columnStringIds.empty()) return;
  m_columnsMade = true;
  QStringList titles;
  for (unsigned id : columnStringIds) titles << QString::fromStdString(LoadResString(id));
  setColumnCount(int(titles.size()));
  setHeaderLabels(titles);
  // Integer division: a viewport of 400 pixels with three titles gives columns of 133, and the
  // last pixel stays unused.
  const int width = viewport()->width() / int(titles.size());
  for (int c = 0; c < titles.size(); ++c) {
    headerItem()->setTextAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
    setColumnWidth(c, width);
  }
}

int CCheckListCtrl::AddItem(const QString& text, const QStringList& others, uint32_t state,
                            CLBItemData* data) {
  auto* item = new Item(data ? data : new CLBItemData);
  item->setText(0, text);
  item->data->m_checkState = state;
  item->data->m_changed = 0;
  item->setIcon(0, StateImage(state));
  const int further = columnCount() - 1;
  for (int column = 1, next = 0; column <= further && next < others.size(); ++column, ++next) {
    // Skipping the column still uses up its text: with the flag off, the texts "a" and "b" leave
    // column 1 empty and put "b" in column 2.
    if (column == 1 && !m_fillColumn1) continue;
    item->setText(column, others[next]);
  }
  if (m_bulk)
    m_pending.append(item);
  else
    addTopLevelItem(item);
  return further;
}

// Until EndBulkAdd the new rows have no index, so GetItemCount does not count them and
// SetSubItemText cannot reach them.
void CCheckListCtrl::BeginBulkAdd() { m_bulk = true; }

void CCheckListCtrl::EndBulkAdd(const ItemLess& less) {
  m_bulk = false;
  if (less) {
    // The sort is stable: rows that compare equal keep the order in which they were added.
    std::stable_sort(m_pending.begin(), m_pending.end(),
                     [&less](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
                       const auto* ia = static_cast<const Item*>(a);
                       const auto* ib = static_cast<const Item*>(b);
                       return less(*ia->data, ia->text(0), *ib->data, ib->text(0));
                     });
  }
  QList<QTreeWidgetItem*> items;
  // Empties m_pending before the tree takes the rows over; rows left in it would be deleted twice,
  // by the tree and by the destructor.
  items.swap(m_pending);
  addTopLevelItems(items);
}

void CCheckListCtrl::SetSubItemText(int item, int column, const QString& text) {
  Item* it = ItemAt(item);
  if (it == nullptr || column < 0 || column >= columnCount()) return;
  if (column == 1 && !m_fillColumn1) return;
  it->setText(column, text);
}

CCheckListCtrl::Item* CCheckListCtrl::ItemAt(int item) const {
  // The cast holds only for rows made by AddItem; a plain QTreeWidgetItem added through the base
  // class would break it.
  return static_cast<Item*>(topLevelItem(item));
}

QIcon CCheckListCtrl::StateImage(uint32_t state) const {
  const auto found = m_stateImages.find(state);
  return found == m_stateImages.end() ? QIcon() : found->second;
}

void CCheckListCtrl::ApplyState(int item, uint32_t state) {
  Item* it = ItemAt(item);
  if (it == nullptr) return;
  it->data->m_checkState = state;
  it->data->m_changed = 1;
  it->setIcon(0, StateImage(state));
  // Sent last, when data and icon already agree, and also when the new state equals the old one.
  emit itemCheckStateChanged(item, state);
}

void CCheckListCtrl::ChangeItems(int item, bool toggle, uint32_t state) {
  Item* it = ItemAt(item);
  if (it == nullptr) return;
  // The item acted on decides for the whole selection: if it is unchecked and another selected row
  // is checked, both end up checked rather than swapped.
  if (toggle) state = it->data->m_checkState == IDI_UNCHECKED ? IDI_CHECKED : IDI_UNCHECKED;
  if (!it->isSelected()) {
    ApplyState(item, state);
    return;
  }
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (topLevelItem(i)->isSelected()) ApplyState(i, state);
}

void CCheckListCtrl::ToggleItem(int item) { ChangeItems(item, true, 0); }

void CCheckListCtrl::SetItemCheckState(int item, uint32_t state) {
  ChangeItems(item, false, state);
}

void CCheckListCtrl::CheckAll(bool clear) {
  if (m_readOnly) return;
  const uint32_t target = clear ? IDI_UNCHECKED : IDI_CHECKED;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    // One item at a time: a toggle here never spreads over the selection.
    for (int step = 0; step < 2 && ItemAt(i)->data->m_checkState != target; ++step) {
      const uint32_t now = ItemAt(i)->data->m_checkState;
      ApplyState(i, now == IDI_UNCHECKED ? IDI_CHECKED : IDI_UNCHECKED);
    }
  }
  NotifyParent();
}

void CCheckListCtrl::EnsureFocus() {
  if (topLevelItemCount() == 0 || !selectedItems().isEmpty()) return;
  // NoUpdate moves the current row without selecting it, so the first space bar press still
  // selects instead of toggling.
  selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
}

void CCheckListCtrl::UserToggleItem(int item) {
  if (m_readOnly || ItemAt(item) == nullptr) return;
  ToggleItem(item);
  NotifyParent();
}

void CCheckListCtrl::SortItems(const ItemLess& less) {
  const int count = topLevelItemCount();
  if (count < 2) return;
  QTreeWidgetItem* current = currentItem();
  const QList<QTreeWidgetItem*> selected = selectedItems();
  std::vector<Item*> items;
  items.reserve(size_t(count));
  for (int i = 0; i < count; ++i) items.push_back(ItemAt(i));
  std::vector<Item*> sorted = items;
  std::stable_sort(sorted.begin(), sorted.end(), [&less](const Item* a, const Item* b) {
    return less(*a->data, a->text(0), *b->data, b->text(0));
  });
  // An order that is already right leaves the tree untouched.
  if (sorted == items) return;
  // Taking the rows out drops their selection; the blocker keeps listeners from seeing it vanish
  // and come back.
  const QSignalBlocker block(selectionModel());
  // takeChildren hands the rows over without deleting them, so the pointers in sorted, selected
  // and current stay valid until the tree owns them again.
  QList<QTreeWidgetItem*> taken = invisibleRootItem()->takeChildren();
  taken.clear();
  for (Item* item : sorted) taken.append(item);
  addTopLevelItems(taken);
  for (QTreeWidgetItem* item : selected) item->setSelected(true);
  if (current) setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
}

uint32_t CCheckListCtrl::GetItemCheckState(int item) const {
  Item* it = ItemAt(item);
  return it ? it->data->m_checkState : 0;
}

CLBItemData* CCheckListCtrl::GetItemData(int item) const {
  Item* it = ItemAt(item);
  return it ? it->data.get() : nullptr;
}

// For an index out of range takeTopLevelItem returns null, and deleting null does nothing.
void CCheckListCtrl::DeleteItem(int item) { delete takeTopLevelItem(item); }

void CCheckListCtrl::NotifyParent() {
  SendWindowMessage(DialogOf(this), WM_CHECKLIST_CHANGED, uintptr_t(property("controlId").toInt()),
                    0);
  emit checksChanged();
}

QRect CCheckListCtrl::StateImageRect(const QModelIndex& index) const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  // Measured in column 0 whichever column was hit, so a click in another column never counts as
  // one on the image.
  option.rect = visualRect(index.siblingAtColumn(0));
  option.features |= QStyleOptionViewItem::HasDecoration;
  option.decorationSize = iconSize().isValid() ? iconSize() : option.decorationSize;
  return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
}

void CCheckListCtrl::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const QModelIndex index = indexAt(at);
  if (event->button() == Qt::LeftButton && index.isValid() && StateImageRect(index).contains(at)) {
    if (!m_readOnly) {
      ToggleItem(index.row());
      NotifyParent();
    }
    // The base class does not see this click, so it leaves the selection as it is; otherwise
    // clicking the image of one selected row would first reduce the selection to that row. A
    // read-only list swallows the click too.
    event->accept();
    return;
  }
  QTreeWidget::mousePressEvent(event);
}

void CCheckListCtrl::keyPressEvent(QKeyEvent* event) {
  // The space bar on a selected item toggles it (and the selection with it); on an item not
  // selected yet it only selects, as the list does.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    QTreeWidgetItem* current = currentItem();
    if (current && current->isSelected()) {
      if (!m_readOnly) {
        ToggleItem(indexOfTopLevelItem(current));
        NotifyParent();
      }
      event->accept();
      return;
    }
  }
  QTreeWidget::keyPressEvent(event);
}
