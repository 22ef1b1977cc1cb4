/*
 * Shows the model's modules as a two-level tree with tick boxes and turns clicks into calls on the
 * model. Choosing a level applies it to the ticked modules, or to the model's selected module when
 * none is ticked. The tree is rebuilt through a handler that the model calls after each reload,
 * and m_updating marks the page's own changes so that its signal handlers do not take them for the
 * user's.
 */
#include "CDbgCtrl_Detailed.h"

#include "CMonDbgCtrl.h"
#include "IToolMessages.h"
#include "TnmonLevelsStrings.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

const DlgItem kItems[] = {
    {IDC_LEVELS_FRAME, DlgKind::GroupBox, "Debug levels by Module", 8, 4, 200, 131},
    {IDC_MODULE_TREE, DlgKind::Tree, "", 13, 20, 124, 89,
     DS_BORDER | DS_TREE_HASBUTTONS | DS_TREE_HASLINES | DS_TREE_LINESATROOT |
         DS_TREE_SHOWSELALWAYS | DS_TREE_CHECKBOXES},
    {IDC_LEVEL_LIST, DlgKind::ComboSimple, "", 148, 20, 52, 95, DS_VSCROLL},
    {IDC_GET_STATUS, DlgKind::Button, "&Get Status", 14, 115, 124, 14},
    {IDC_SET_ALL, DlgKind::Button, "&Set All", 148, 115, 52, 14},
    {IDC_STATIC, DlgKind::Static, "Address:", 7, 150, 30, 11},
    {IDC_ADDRESS, DlgKind::Edit, "", 41, 149, 94, 12, DS_BORDER | DS_AUTOHSCROLL},
    {IDC_CONNECT, DlgKind::Button, "Connect", 140, 149, 43, 13},
    {IDC_CONNECT_STATUS, DlgKind::Static, "", 7, 164, 200, 11},
    {IDC_DESCRIPTION_FRAME, DlgKind::GroupBox, "Description", 8, 178, 200, 44},
    {IDC_DESCRIPTION, DlgKind::Static, "", 16, 190, 184, 25},
};

// The item count is computed from the table, so a row added to kItems is picked up without a
// second edit.
const DialogTemplate kTemplate = {IDD_DBGCTRL_DETAILED,
                                  "",
                                  "MS Sans Serif",
                                  8,
                                  216,
                                  229,
                                  kItems,
                                  sizeof kItems / sizeof kItems[0]};

}  // namespace

const DialogTemplate& CDbgCtrl_Detailed::Template() { return kTemplate; }

CDbgCtrl_Detailed::CDbgCtrl_Detailed(CMonDbgCtrl* model, IToolMessages* messages, QWidget* parent)
    : CQtPropertyPage(kTemplate, QString::fromUtf8(TnmonText(IDS_PAGE_TITLE)), parent),
      m_model(model),
      m_messages(messages),
      m_description(QString::fromUtf8(TnmonText(IDS_PAGE_DESCRIPTION))) {}

// The handler captures this page, so a model that lives longer must not keep it.
CDbgCtrl_Detailed::~CDbgCtrl_Detailed() {
  if (m_model) m_model->SetModulesChangedHandler(nullptr);
}

void CDbgCtrl_Detailed::OnInitDialog() {
  Control<QLabel>(IDC_DESCRIPTION)->setText(m_description);
  Control<QLineEdit>(IDC_ADDRESS)->setText(m_address);

  auto* tree = Control<QTreeWidget>(IDC_MODULE_TREE);
  auto* levels = Control<QListWidget>(IDC_LEVEL_LIST);
  connect(tree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) { OnTreeSelChanged(current); });
  // A tick flipped by the user (mouse or space bar) changes the item's check state.
  connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (!m_updating && column == 0) OnTreeCheckChanged(item);
  });
  // Selection, not the current row: a list that gains the focus by keyboard moves its
  // current row without the user choosing a level.
  connect(levels, &QListWidget::itemSelectionChanged, this, [this] {
    const int level = SelectedLevel();
    if (!m_updating && level >= 0) OnLevelSelChanged(level);
  });
  connect(Control<QPushButton>(IDC_SET_ALL), &QPushButton::clicked, this, [this] { OnSetAll(); });
  connect(Control<QPushButton>(IDC_GET_STATUS), &QPushButton::clicked, this,
          [this] { OnGetStatus(); });
  connect(Control<QPushButton>(IDC_CONNECT), &QPushButton::clicked, this, [this] { OnConnect(); });

  // The handler must be in place before ConnectAndShow at the end, because connecting reloads the
  // model and the tree has to follow.
  m_model->SetModulesChangedHandler([this] { BuildModuleTree(); });
  BuildModuleTree();
  FillLevelList();
  // The first top-level item is a component, which OnTreeSelChanged ignores, so the model's
  // selection stays at the module BuildModuleTree chose.
  if (QTreeWidgetItem* first = tree->topLevelItem(0)) tree->setCurrentItem(first);
  ConnectAndShow();
}

void CDbgCtrl_Detailed::ConnectAndShow() {
  // The model reloads and calls the handler before it tries the network, so the tree has already
  // been rebuilt when the status text is chosen. A received module list comes later, through the
  // event loop.
  const bool connected = m_model->ConnectRemote(m_address.toStdString());
  auto* status = Control<QLabel>(IDC_CONNECT_STATUS);
  if (!status) return;
  status->setText(
      connected
          ? QString()
          : QString::fromUtf8(TnmonText(IDS_CONNECT_FAILED)).arg(m_address).arg(m_model->Port()));
}

// Starts a new component item whenever the component name differs from the one before. This relies
// on the model keeping a component's modules next to each other: A/x, A/y, B/x give a root A with
// two children and a root B with one.
void CDbgCtrl_Detailed::BuildModuleTree() {
  auto* tree = Control<QTreeWidget>(IDC_MODULE_TREE);
  if (!tree) return;
  // Setting check states emits itemChanged; the flag keeps that from reaching OnTreeCheckChanged
  // while the tree is half built.
  m_updating = true;
  tree->clear();
  QTreeWidgetItem* component = nullptr;
  const std::string* lastComponent = nullptr;
  for (const auto& module : m_model->Modules()) {
    if (!lastComponent || *lastComponent != module->componentName) {
      component = new QTreeWidgetItem(tree, {QString::fromStdString(module->componentName)});
      component->setFlags(component->flags() | Qt::ItemIsUserCheckable);
      component->setCheckState(0, Qt::Unchecked);
      lastComponent = &module->componentName;
    }
    auto* child = new QTreeWidgetItem(component, {QString::fromStdString(module->moduleName)});
    child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
    child->setCheckState(0, Qt::Unchecked);
  }
  tree->expandAll();
  m_updating = false;
  // A reload frees the old records, so the selection restarts at the first module, or at null when
  // the list is empty.
  m_model->SetSelectedModule(m_model->Modules().empty() ? nullptr
                                                        : m_model->Modules().front().get());
}

void CDbgCtrl_Detailed::FillLevelList() {
  auto* levels = Control<QListWidget>(IDC_LEVEL_LIST);
  m_updating = true;
  levels->clear();
  for (int level = 0; level < kTnmonLevelCount; ++level) {
    levels->addItem(QString::fromUtf8(TnmonLevelName(level)));
  }
  // No row may stay chosen after a refill, so that SelectedLevel gives -1 until a level is picked.
  levels->setCurrentRow(-1);
  levels->clearSelection();
  m_updating = false;
}

int CDbgCtrl_Detailed::SelectedLevel() {
  auto* levels = Control<QListWidget>(IDC_LEVEL_LIST);
  const QList<QListWidgetItem*> selected = levels->selectedItems();
  // The row number is the level itself, because FillLevelList adds the names in order from 0.
  return selected.isEmpty() ? -1 : levels->row(selected.first());
}

void CDbgCtrl_Detailed::OnSetAll() { m_model->SetAllLevels(SelectedLevel()); }

void CDbgCtrl_Detailed::OnGetStatus() {
  // GetStatus fails when no module is selected or the selected one is not named "Statistics"; the
  // message covers both cases.
  if (!m_model->GetStatus() && m_messages) m_messages->ShowMessage(TnmonText(IDS_STATUS_FAILED));
}

void CDbgCtrl_Detailed::OnConnect() {
  m_address = Control<QLineEdit>(IDC_ADDRESS)->text();
  ConnectAndShow();
}

// Ticks win over the selection: with two modules ticked and a third one highlighted, the two get
// the level and the third keeps its own. Only the children's ticks count, and their texts are the
// names the model looks them up by, so the item texts must stay the plain names.
void CDbgCtrl_Detailed::OnLevelSelChanged(int level) {
  auto* tree = Control<QTreeWidget>(IDC_MODULE_TREE);
  bool anyTicked = false;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* component = tree->topLevelItem(i);
    for (int j = 0; j < component->childCount(); ++j) {
      QTreeWidgetItem* child = component->child(j);
      if (child->checkState(0) != Qt::Checked) continue;
      anyTicked = true;
      m_model->ApplyLevelByName(level, child->text(0).toStdString(),
                                component->text(0).toStdString());
    }
  }
  if (!anyTicked) m_model->ApplyLevelToSelected(level);
}

void CDbgCtrl_Detailed::OnTreeSelChanged(QTreeWidgetItem* item) {
  // Component rows have no parent; they and a null item leave the level list and the model's
  // selection as they are.
  if (!item || !item->parent()) return;
  DebugModule* module =
      m_model->FindModule(item->text(0).toStdString(), item->parent()->text(0).toStdString());
  if (!module) return;
  // The refill drops the previous module's highlight, so a module whose level lies outside the
  // list, such as -1, shows no level at all.
  FillLevelList();
  if (module->debugLevel >= 0 && module->debugLevel < kTnmonLevelCount) {
    // Without the flag, showing the module's level would count as a choice and OnLevelSelChanged
    // would push it to all ticked modules, or to the module selected before this one.
    m_updating = true;
    Control<QListWidget>(IDC_LEVEL_LIST)->setCurrentRow(module->debugLevel);
    m_updating = false;
  }
  m_model->SetSelectedModule(module);
}

void CDbgCtrl_Detailed::OnTreeCheckChanged(QTreeWidgetItem* item) {
  if (!item) return;
  m_updating = true;
  if (QTreeWidgetItem* parent = item->parent()) {
    // A component is ticked only while all its modules are: with two of three ticked it shows
    // unticked, and ticking the third ticks it too. Clearing one module clears the component but
    // leaves the other modules' ticks alone.
    bool all = true;
    for (int i = 0; i < parent->childCount(); ++i) {
      all = all && parent->child(i)->checkState(0) == Qt::Checked;
    }
    parent->setCheckState(0, all ? Qt::Checked : Qt::Unchecked);
  } else {
    // A component's own tick is copied to all its modules, whatever they had before.
    const Qt::CheckState state = item->checkState(0);
    for (int i = 0; i < item->childCount(); ++i) item->child(i)->setCheckState(0, state);
  }
  m_updating = false;
}
