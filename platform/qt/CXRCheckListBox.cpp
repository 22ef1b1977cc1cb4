/*
 * Keeps check marks in step across a multi-selection. OnSelectionChanged stores the selected rows,
 * mousePressEvent toggles a box without letting the base class reduce the selection, and the
 * changed state then reaches OnItemChanged, which spreads it to the stored rows. m_forwarding
 * mutes both handlers during that spread.
 */
#include "CXRCheckListBox.h"

#include "CDialogBuilder.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

CXRCheckListBox::CXRCheckListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  connect(this, &QListWidget::itemSelectionChanged, this, &CXRCheckListBox::OnSelectionChanged);
  connect(this, &QListWidget::itemChanged, this, &CXRCheckListBox::OnItemChanged);
}

int CXRCheckListBox::AddString(const QString& text) {
  auto* item = new QListWidgetItem(text, this);
  item->setFlags(m_readOnly ? item->flags() & ~Qt::ItemIsUserCheckable
                            : item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Unchecked);
  return row(item);
}

int CXRCheckListBox::GetCheck(int index) const {
  const QListWidgetItem* it = item(index);
  // An index with no item counts as clear.
  return it && it->checkState() == Qt::Checked ? 1 : 0;
}

void CXRCheckListBox::SetCheck(int index, int check) {
  if (QListWidgetItem* it = item(index)) it->setCheckState(check ? Qt::Checked : Qt::Unchecked);
}

void CXRCheckListBox::SetReadOnly(bool readOnly) {
  m_readOnly = readOnly;
  // Items without the user-checkable flag still show their check box.
  for (int i = 0; i < count(); ++i) {
    QListWidgetItem* it = item(i);
    it->setFlags(readOnly ? it->flags() & ~Qt::ItemIsUserCheckable
                          : it->flags() | Qt::ItemIsUserCheckable);
  }
}

CXRCheckListBox* CXRCheckListBox::ReplaceDlgItem(QWidget* dialog, int id) {
  auto* old = FindControl<QListWidget>(dialog, id);
  if (old == nullptr) return nullptr;
  auto* list = new CXRCheckListBox(old->parentWidget());
  CDialogBuilder::ReplaceControl(old, list);
  return list;
}

void CXRCheckListBox::mousePressEvent(QMouseEvent* event) {
  // A click on a check box of the remembered selection toggles it without selecting only
  // that item, so the whole selection follows.
  const QModelIndex index = indexAt(event->position().toPoint());
  if (!m_readOnly && index.isValid() && m_selected.size() > 1 &&
      std::find(m_selected.begin(), m_selected.end(), index.row()) != m_selected.end()) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    // The option describes the view, not this item, so the check box is added by hand; without it
    // the style would reserve no place for one.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
    if (box.contains(event->position().toPoint())) {
      QListWidgetItem* it = item(index.row());
      it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
      return;
    }
  }
  QListWidget::mousePressEvent(event);
}

void CXRCheckListBox::OnSelectionChanged() {
  if (m_forwarding) return;
  m_selected.clear();
  const QList<QListWidgetItem*> items = selectedItems();
  // A single selected item leaves the list empty, so its change is reported but not spread.
  if (items.size() > 1)
    for (QListWidgetItem* it : items) m_selected.push_back(row(it));
  std::sort(m_selected.begin(), m_selected.end());
}

// Qt signals itemChanged for changes made by code too, so SetCheck on a remembered row also
// spreads to the others. With rows 2, 4 and 7 remembered, checking 4 emits checkChanged(4) while 2
// and 7 still have their old state; they follow without a signal of their own.
void CXRCheckListBox::OnItemChanged(QListWidgetItem* changed) {
  if (m_forwarding) return;
  const int anchor = row(changed);
  emit checkChanged(anchor);
  if (m_selected.empty() ||
      std::find(m_selected.begin(), m_selected.end(), anchor) == m_selected.end())
    return;
  // Each setCheckState below raises itemChanged again, and setSelected can raise a selection
  // change. The flag stops the recursion and keeps m_selected from being rebuilt halfway.
  m_forwarding = true;
  const Qt::CheckState state = changed->checkState();
  const std::vector<int> remembered = m_selected;
  for (int i : remembered) {
    if (QListWidgetItem* it = item(i)) {
      it->setCheckState(state);
      it->setSelected(true);
    }
  }
  m_forwarding = false;
}
