#include "CMainTreeModel.h"

#include "MainTreeTable.h"
#include "MainViewOptions.h"

#include "util/StringTable.h"

#include <QColor>
#include <QFont>

CMainTreeModel::CMainTreeModel(CMainTree& tree, QObject* parent)
    : QAbstractItemModel(parent), m_tree(tree) {
  m_tree.SetObserver(this);
}

CMainTreeModel::~CMainTreeModel() { m_tree.SetObserver(nullptr); }

// An index carries its item: the view walks thousands of rows at expandAll, and a lookup
// by id per index()/parent()/rowCount() would cost a hash probe each. Indexes of removed
// rows are not used (Qt moves or drops persistent ones at the remove).
//
// The item's address is turned right by five bits: items lie on 16-byte bounds a fixed
// stride apart, and Qt hashes an index as row * 16 + column + id, keeping the low bits, so
// that the expanded and persistent index tables would fill only some of their buckets.
namespace {
constexpr int kIdTurn = 5;
constexpr int kIdBits = int(sizeof(quintptr)) * 8;
quintptr IdOf(const CTreeItem* item) {
  const auto v = reinterpret_cast<quintptr>(item);
  return (v >> kIdTurn) | (v << (kIdBits - kIdTurn));
}
CTreeItem* ItemOfId(quintptr id) {
  return reinterpret_cast<CTreeItem*>((id << kIdTurn) | (id >> (kIdBits - kIdTurn)));
}
}  // namespace

CTreeItem* CMainTreeModel::ItemOf(const QModelIndex& index) const {
  if (!index.isValid()) return m_tree.Root();
  return ItemOfId(index.internalId());
}

QModelIndex CMainTreeModel::IndexOf(const CTreeItem* item, int column) const {
  if (item == nullptr || item->parent == nullptr) return {};
  return createIndex(item->row, column, IdOf(item));
}

QModelIndex CMainTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column < 0 || column > 2 || row < 0 || parent.column() > 0) return {};
  const CTreeItem* p = ItemOf(parent);
  if (p == nullptr || row >= int(p->children.size())) return {};
  return createIndex(row, column, IdOf(p->children[size_t(row)].get()));
}

QModelIndex CMainTreeModel::parent(const QModelIndex& child) const {
  const CTreeItem* item = child.isValid() ? ItemOf(child) : nullptr;
  if (item == nullptr || item->parent == nullptr || item->parent == m_tree.Root()) return {};
  return IndexOf(item->parent);
}

int CMainTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  const CTreeItem* p = ItemOf(parent);
  return p ? int(p->children.size()) : 0;
}

int CMainTreeModel::columnCount(const QModelIndex&) const { return 3; }

bool CMainTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant CMainTreeModel::data(const QModelIndex& index, int role) const {
  const CTreeItem* item = index.isValid() ? ItemOf(index) : nullptr;
  if (item == nullptr) return {};
  const CTreeItemParam* p = item->param.get();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      if (index.column() == 0) return QString::fromStdString(item->caption);
      if (index.column() == 1) {
        const std::string_view text = p->m_numberText;
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
      }
      return QString::fromStdString(p->m_stateText);
    case Qt::TextAlignmentRole:
      return index.column() == 0 ? QVariant(int(Qt::AlignLeft | Qt::AlignVCenter))
                                 : QVariant(int(Qt::AlignCenter));
    case Qt::FontRole:
      if (CMainViewOptions::Instance().EffectiveStyle(p->m_type).bold) {
        QFont font;
        font.setBold(true);
        return font;
      }
      return {};
    case ItemIdRole:
      return uint(item->id);
    case ItemTypeRole:
      return quint64(p->m_type);
    case ImageRole:
      return item->image;
    case OverlayRole:
      return item->overlay;
    case StateImageRole:
      return item->stateImage;
    case LineStatesRole:
      return int(p->m_lineStates);
    case GreyedRole:
      return item->disabled;
    case StyleColorRole: {
      const uint32_t c =
          CMainViewOptions::Instance().EffectiveStyle(p->m_type).color;  // 0x00BBGGRR
      return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    }
    case InverseRole:
      return CMainViewOptions::Instance().EffectiveStyle(p->m_type).inverseBackground;
    default:
      return {};
  }
}

QVariant CMainTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section > 2) return {};
  if (role == Qt::DisplayRole) {
    if (section == 0) return QString::fromStdString(m_tree.HeadingText());
    return QString::fromStdString(LoadResString(section == 1 ? 1112 : 2031));
  }
  if (role == Qt::TextAlignmentRole)
    return section == 0 ? QVariant(int(Qt::AlignLeft | Qt::AlignVCenter))
                        : QVariant(int(Qt::AlignCenter));
  if (role == Qt::FontRole) {
    bool bold = false;
    m_tree.HeadingText(&bold);
    if (bold) {
      QFont font;
      font.setBold(true);
      return font;
    }
  }
  return {};
}

Qt::ItemFlags CMainTreeModel::flags(const QModelIndex& index) const {
  // Greyed server items stay enabled: they can be selected and double-clicked.
  if (!index.isValid()) return Qt::NoItemFlags;
  // A row without children says so: the view then keeps no expanded state for it (else
  // expandAll makes a persistent index and an expanded signal per row, and nearly every row
  // is a leaf). The flag follows the children; CMainView lays a row out again when it gets
  // its first child while the view keeps it expanded. expand() or expandAll() on a row that
  // has no children yet leaves it collapsed for the children that come later.
  const CTreeItem* item = ItemOf(index);
  if (index.column() > 0 || item->children.empty())
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void CMainTreeModel::BeginInsertItems(CTreeItem* parent, int first, int last) {
  beginInsertRows(IndexOf(parent), first, last);
}
void CMainTreeModel::EndInsertItems() { endInsertRows(); }
void CMainTreeModel::BeginRemoveItems(CTreeItem* parent, int first, int last) {
  beginRemoveRows(IndexOf(parent), first, last);
}
void CMainTreeModel::EndRemoveItems() { endRemoveRows(); }
void CMainTreeModel::ItemChanged(CTreeItem* item) {
  emit dataChanged(IndexOf(item, 0), IndexOf(item, 2));
}
void CMainTreeModel::BeginReset() { beginResetModel(); }
void CMainTreeModel::EndReset() { endResetModel(); }

void CMainTreeModel::BeginSort() {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  m_sortSaved = persistentIndexList();
  m_sortIds.clear();
  for (const QModelIndex& index : m_sortSaved)
    m_sortIds.emplace_back(ItemOf(index)->id, index.column());
}

void CMainTreeModel::EndSort() {
  QModelIndexList from, to;
  for (size_t i = 0; i < m_sortIds.size(); ++i) {
    from << m_sortSaved[int(i)];
    to << IndexOf(m_tree.ItemById(m_sortIds[i].first), m_sortIds[i].second);
  }
  changePersistentIndexList(from, to);
  m_sortSaved.clear();
  m_sortIds.clear();
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CMainTreeModel::MakeVisible(CTreeItem* item) { emit ItemMadeVisible(IndexOf(item)); }

void CMainTreeModel::CollectDisplayedItems(std::vector<CTreeItem*>& items) {
  if (m_displayed) m_displayed(items);
}

void CMainTreeModel::Refresh() { emit RefreshRequested(); }

void CMainTreeModel::HeadingChanged() { emit headerDataChanged(Qt::Horizontal, 0, 2); }
