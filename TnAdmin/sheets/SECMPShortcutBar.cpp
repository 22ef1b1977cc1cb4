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

SECMPShortcutBar::SECMPShortcutBar(QWidget* parent)
    : QWidget(parent), m_group(new QPushButton(this)), m_list(new SECMPShortcutListCtrl(this)) {
  hide();
  setObjectName(QStringLiteral("categoryBar"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The group's title comes from the string table and is shown as it stands.
  QString title = QString::fromStdString(LoadResString(kGroupTitleId));
  m_group->setText(PlainMnemonicText(title));
  m_group->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(m_group);
  layout->addWidget(m_list, 1);
  connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int category = SECMPShortcutListCtrl::ItemCategory(item);
    // The receiver may rebuild the list: report once the list is done with the click.
    QPointer<SECMPShortcutBar> self(this);
    QTimer::singleShot(0, this, [self, category] {
      if (self) emit self->CategoryClicked(category);
    });
  });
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
  const int count = m_list->count();
  const int at = position < 0 || position > count ? count : position;
  m_list->insertItem(at, item);
  return at;
}

int SECMPShortcutBar::FindCategory(int category) const {
  for (int i = 0; i < m_list->count(); ++i)
    if (SECMPShortcutListCtrl::ItemCategory(m_list->item(i)) == category) return i;
  return -1;
}

bool SECMPShortcutBar::SelectCategory(int category) {
  const int index = FindCategory(category);
  if (index < 0) return false;
  m_list->SetCurrentCategory(category, this);
  m_list->setCurrentRow(index);
  m_list->scrollToItem(m_list->item(index));
  return true;
}

void SECMPShortcutBar::DeleteItem(int index) { delete m_list->takeItem(index); }

int SECMPShortcutBar::GetItemCount() const { return m_list->count(); }

int SECMPShortcutBar::GetItemCategory(int index) const {
  return SECMPShortcutListCtrl::ItemCategory(m_list->item(index));
}

int SECMPShortcutBar::GetCurrentCategory() const { return m_list->GetCurrentCategory(); }

void SECMPShortcutBar::Relayout() {
  m_list->doItemsLayout();
  m_list->viewport()->update();
  update();
}
