#include "CDialogBuilder.h"

#include "CFilterEdit.h"
#include "CStaticLink.h"
#include "CThreeStateCheckBox.h"
#include "CXRCheckListBox.h"
#include "CXRIPEdit.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

namespace {

void ApplyScrollBars(QAbstractScrollArea* area, unsigned style) {
  area->setVerticalScrollBarPolicy((style & DS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                        : Qt::ScrollBarAlwaysOff);
  area->setHorizontalScrollBarPolicy((style & DS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                          : Qt::ScrollBarAlwaysOff);
  if (!(style & DS_BORDER)) area->setFrameShape(QFrame::NoFrame);
}

QWidget* MakeWidget(QWidget* parent, const DlgItem& item) {
  const QString caption = QString::fromUtf8(item.caption ? item.caption : "");
  switch (item.kind) {
    case DlgKind::Static: {
      auto* label = new QLabel(caption, parent);
      // Only labels taller than one line wrap, so a short label is never cut at its end.
      label->setWordWrap((item.style & DS_MULTILINE) || item.cy > 12);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      if (item.style & DS_BORDER) label->setFrameShape(QFrame::Panel);
      return label;
    }
    case DlgKind::GroupBox:
      return new QGroupBox(caption, parent);
    case DlgKind::Edit: {
      auto* edit = new QLineEdit(caption, parent);
      if (item.limitMax > 0) edit->setMaxLength(item.limitMax);
      if (item.style & DS_READONLY) edit->setReadOnly(true);
      if (item.style & DS_PASSWORD) edit->setEchoMode(QLineEdit::Password);
      if (!(item.style & DS_BORDER)) edit->setFrame(false);
      return edit;
    }
    case DlgKind::Button:
    case DlgKind::DefButton: {
      auto* button = new QPushButton(caption, parent);
      button->setAutoDefault(false);
      button->setDefault(item.kind == DlgKind::DefButton);
      return button;
    }
    case DlgKind::CheckBox:
      return new QCheckBox(caption, parent);
    case DlgKind::Radio: {
      auto* radio = new QRadioButton(caption, parent);
      radio->setAutoExclusive(false);  // grouped by the builder, as the template's groups say
      return radio;
    }
    case DlgKind::ComboDropDown:
    case DlgKind::ComboDropList: {
      auto* combo = new QComboBox(parent);
      combo->setEditable(item.kind == DlgKind::ComboDropDown);
      return combo;
    }
    case DlgKind::ComboSimple:
    case DlgKind::ListBox: {
      auto* list = new QListWidget(parent);
      ApplyScrollBars(list, item.style | DS_BORDER);
      if (item.style & DS_SORT) list->setSortingEnabled(true);
      return list;
    }
    case DlgKind::ListView: {
      auto* view = new QTreeWidget(parent);
      view->setRootIsDecorated(false);
      ApplyScrollBars(view, item.style | DS_VSCROLL | DS_HSCROLL);
      return view;
    }
    case DlgKind::Tree: {
      auto* tree = new QTreeWidget(parent);
      tree->setHeaderHidden(true);
      tree->setColumnCount(1);
      tree->setRootIsDecorated((item.style & (DS_TREE_HASBUTTONS | DS_TREE_LINESATROOT)) != 0);
      tree->setProperty("checkBoxes", (item.style & DS_TREE_CHECKBOXES) != 0);
      ApplyScrollBars(tree, item.style | DS_VSCROLL | DS_HSCROLL);
      return tree;
    }
    case DlgKind::Spin: {
      auto* spin = new QSpinBox(parent);
      spin->setRange(item.limitMin, item.limitMax > item.limitMin ? item.limitMax : INT_MAX);
      return spin;
    }
    case DlgKind::CheckBox3State:
      return new CThreeStateCheckBox(caption, parent);
    case DlgKind::Link: {
      auto* link = new CStaticLink(caption, parent);
      link->setWordWrap((item.style & DS_MULTILINE) || item.cy > 12);
      return link;
    }
    case DlgKind::FilterEdit: {
      auto* edit = new QLineEdit(caption, parent);
      if (item.limitMax > 0) edit->setMaxLength(item.limitMax);
      if (item.style & DS_READONLY) edit->setReadOnly(true);
      // The filter lives as long as its edit: pages find it with findChild<CFilterEdit*>.
      auto* filter = new CFilterEdit(edit);
      if (item.allowedChars) filter->SetAllowedChars(item.allowedChars);
      if (item.forbiddenChars) filter->SetForbiddenChars(item.forbiddenChars);
      filter->Attach(edit);
      return edit;
    }
    case DlgKind::IPEdit: {
      auto* edit = new CXRIPEdit(parent);
      edit->SetAllowEmpty((item.style & DS_ALLOWEMPTY) != 0);
      if (item.style & DS_READONLY) edit->setReadOnly(true);
      return edit;
    }
    case DlgKind::CheckList: {
      auto* list = new CXRCheckListBox(parent);
      if (item.style & DS_READONLY) list->SetReadOnly(true);
      return list;
    }
    case DlgKind::Grid: {
      auto* grid = new QTableWidget(parent);
      if (!caption.isEmpty()) {
        const QStringList titles = caption.split(QLatin1Char('\n'));
        grid->setColumnCount(int(titles.size()));
        grid->setHorizontalHeaderLabels(titles);
      }
      grid->verticalHeader()->setVisible(false);
      return grid;
    }
  }
  return new QWidget(parent);
}

// Controls that take the width their row leaves.
bool FillsRow(const DlgItem& item) {
  switch (item.kind) {
    case DlgKind::Edit:
    case DlgKind::FilterEdit:
    case DlgKind::ComboDropDown:
    case DlgKind::ComboDropList:
    case DlgKind::ComboSimple:
    case DlgKind::ListBox:
    case DlgKind::ListView:
    case DlgKind::Tree:
    case DlgKind::CheckList:
    case DlgKind::Grid:
      return true;
    case DlgKind::Static:
    case DlgKind::Link:
      return (item.style & DS_MULTILINE) != 0;
    default:
      return false;
  }
}

struct LayoutRow {
  QGridLayout* grid;
  std::vector<std::size_t> cells;  // indices into the template
};

// Rows in declaration order; a group box is a row of the dialog's own grid whose frame holds
// the rows after it.
void LayOut(QGridLayout* top, const DialogTemplate& tpl, const std::vector<QWidget*>& controls) {
  std::vector<LayoutRow> rows;
  QGridLayout* target = top;
  bool lastIsGroup = false;
  for (std::size_t i = 0; i < tpl.count; ++i) {
    const DlgItem& item = tpl.items[i];
    if (item.kind == DlgKind::GroupBox) {
      rows.push_back({top, {i}});
      target = new QGridLayout(controls[i]);
      lastIsGroup = true;
      continue;
    }
    if (item.style & DS_AFTERGROUP) target = top;
    if ((item.style & DS_SAMEROW) && !rows.empty() && !lastIsGroup && rows.back().grid == target)
      rows.back().cells.push_back(i);
    else
      rows.push_back({target, {i}});
    lastIsGroup = false;
  }
  std::map<QGridLayout*, int> used;
  for (const LayoutRow& row : rows) {
    const int r = used[row.grid]++;
    std::size_t first = 0;
    int column = 0;
    if (row.cells.size() > 1 && tpl.items[row.cells[0]].kind == DlgKind::Static) {
      // The row's label stands in a column of its own, so the fields of the rows line up.
      row.grid->addWidget(controls[row.cells[0]], r, 0, Qt::AlignVCenter);
      first = 1;
      column = 1;
    }
    auto* line = new QHBoxLayout;
    bool fills = false;
    for (std::size_t c = first; c < row.cells.size(); ++c) {
      const DlgItem& item = tpl.items[row.cells[c]];
      line->addWidget(controls[row.cells[c]], FillsRow(item) ? 1 : 0);
      fills = fills || FillsRow(item) || item.kind == DlgKind::GroupBox;
    }
    if (!fills) line->addStretch(1);
    row.grid->addLayout(line, r, column, 1, 2 - column);
  }
  for (auto& [grid, count] : used) grid->setColumnStretch(1, 1);
  // Rows keep their heights and stay at the top; what is left lies below the last row.
  top->setRowStretch(used[top], 1);
}

// The settled geometry of the rows, now rather than at the next pass of the event loop.
void Relayout(QWidget* root, const std::vector<QWidget*>& changed) {
  std::vector<QWidget*> frames;
  for (QWidget* w : changed)
    for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
      if (std::find(frames.begin(), frames.end(), p) == frames.end()) frames.push_back(p);
  for (QWidget* frame : frames) {
    if (frame->layout()) frame->layout()->activate();
    frame->updateGeometry();
  }
  if (root->layout()) root->layout()->activate();
}

// The built controls of one root in declaration order, kept by the root as a child. One list
// in place of a property per control: a property set by name walks the class's property
// table first, and finding the controls would walk every descendant.
class ControlList : public QObject {
  Q_OBJECT

 public:
  explicit ControlList(QObject* root) : QObject(root) {}
  void Add(QWidget* control, int id) {
    controls.emplace_back(control);
    ids.push_back(id);
  }
  std::vector<QPointer<QWidget>> controls;
  std::vector<int> ids;  // beside controls
};

ControlList* ListOf(const QObject* root) {
  for (QObject* child : root->children())
    if (auto* list = qobject_cast<ControlList*>(child)) return list;
  return nullptr;
}

ControlList* MakeListOf(QObject* root) {
  ControlList* list = ListOf(root);
  return list ? list : new ControlList(root);
}

}  // namespace

QRect CDialogBuilder::DluToPixels(int x, int y, int cx, int cy) {
  return QRect(DluToPixelsX(x), DluToPixelsY(y), DluToPixelsX(cx), DluToPixelsY(cy));
}

QSize CDialogBuilder::DialogSize(const DialogTemplate& tpl) {
  return QSize(DluToPixelsX(tpl.cx), DluToPixelsY(tpl.cy));
}

namespace {

QWidget* MakeControl(QWidget* parent, const DlgItem& item, DlgForm form) {
  QWidget* widget = MakeWidget(parent, item);
  widget->setObjectName(CDialogBuilder::ControlName(item.id));
  widget->setProperty("controlId", item.id);
  if (form == DlgForm::Coordinates) {
    widget->setGeometry(CDialogBuilder::DluToPixels(item.x, item.y, item.cx, item.cy));
  } else {
    if (item.cx > 0) widget->setMinimumWidth(CDialogBuilder::DluToPixelsX(item.cx));
    if (item.cy > 0) widget->setMinimumHeight(CDialogBuilder::DluToPixelsY(item.cy));
  }
  if (item.style & DS_DISABLED) widget->setEnabled(false);
  // A control made in a window not yet shown shows with it (showing it now would only style
  // it early, for nothing should the window never show); one made in a window on screen
  // starts hidden and is shown here.
  if (item.style & DS_HIDDEN)
    widget->setVisible(false);
  else if (widget->isHidden())
    widget->setVisible(true);
  return widget;
}

bool IsBelow(const QObject* object, const QObject* root) {
  for (const QObject* p = object->parent(); p; p = p->parent())
    if (p == root) return true;
  return false;
}

// The root whose list holds the control, and the control's slot there.
ControlList* ListHolding(QWidget* control, std::size_t* slot) {
  for (QObject* p = control->parent(); p; p = p->parent()) {
    ControlList* list = ListOf(p);
    if (list == nullptr) continue;
    for (std::size_t i = 0; i < list->controls.size(); ++i) {
      if (list->controls[i] != control) continue;
      if (slot) *slot = i;
      return list;
    }
  }
  return nullptr;
}

}  // namespace

QWidget* CDialogBuilder::CreateControl(QWidget* parent, const DlgItem& item) {
  return MakeControl(parent, item, DlgForm::Coordinates);
}

std::vector<QWidget*> CDialogBuilder::Build(QWidget* parent, const DialogTemplate& tpl) {
  if (tpl.fontName) parent->setFont(QFont(QString::fromUtf8(tpl.fontName), tpl.pointSize));
  // The layout comes first: a control shown in a parent without one is sized to its text
  // there and then, which the layout does again when the dialog shows.
  const bool laidOut = tpl.form == DlgForm::Layout;
  QGridLayout* top = laidOut ? new QGridLayout(parent) : nullptr;
  std::vector<QWidget*> controls;
  controls.reserve(tpl.count);
  // Orders go on from what an earlier build below the same root counted.
  ControlList* list = MakeListOf(parent);
  list->controls.reserve(list->controls.size() + tpl.count);
  list->ids.reserve(list->ids.size() + tpl.count);
  QButtonGroup* radios = nullptr;
  // In the layout form the rows after a group box are made inside its frame, where the
  // layout puts them: moving them there later would resolve their fonts and palettes again.
  QWidget* group = nullptr;
  for (std::size_t i = 0; i < tpl.count; ++i) {
    const DlgItem& item = tpl.items[i];
    if (laidOut && (item.style & DS_AFTERGROUP)) group = nullptr;
    QWidget* owner = laidOut && group && item.kind != DlgKind::GroupBox ? group : parent;
    QWidget* widget = MakeControl(owner, item, tpl.form);
    if (laidOut && item.kind == DlgKind::GroupBox) group = widget;
    list->Add(widget, item.id);
    // A label's mnemonic moves the focus to the control after it, as in the template.
    if (i > 0) {
      const DlgItem& before = tpl.items[i - 1];
      if ((before.kind == DlgKind::Static || before.kind == DlgKind::Link) && before.caption &&
          std::strchr(before.caption, '&'))
        static_cast<QLabel*>(controls.back())->setBuddy(widget);
    }
    if (item.kind == DlgKind::Radio) {
      if (!radios || (item.style & DS_GROUP)) {
        radios = new QButtonGroup(parent);
        radios->setExclusive(true);
      }
      radios->addButton(static_cast<QAbstractButton*>(widget));
    } else {
      radios = nullptr;
    }
    controls.push_back(widget);
  }
  const QSize size = DialogSize(tpl);
  if (!laidOut) {
    parent->setMinimumSize(size);
    parent->resize(size);
    return controls;
  }
  LayOut(top, tpl, controls);
  // Group boxes took their rows in: the Tab key still goes in declaration order.
  QWidget* previous = nullptr;
  for (QWidget* widget : controls) {
    if (widget->focusPolicy() == Qt::NoFocus) continue;
    if (previous) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
  if (tpl.cx > 0 || tpl.cy > 0) parent->setMinimumSize(size);
  return controls;
}

std::vector<QWidget*> CDialogBuilder::Controls(QWidget* root) {
  std::vector<QWidget*> controls;
  if (root == nullptr) return controls;
  const ControlList* list = ListOf(root);
  if (list == nullptr) return controls;
  controls.reserve(list->controls.size());
  // A control deleted, or taken out from below the root, is no longer one of its controls.
  for (const QPointer<QWidget>& w : list->controls)
    if (w && IsBelow(w, root)) controls.push_back(w);
  return controls;
}

QWidget* CDialogBuilder::BuiltControl(QWidget* root, int id) {
  const ControlList* list = ListOf(root);
  if (list == nullptr) return nullptr;
  for (std::size_t i = 0; i < list->ids.size(); ++i) {
    if (list->ids[i] != id) continue;
    QWidget* w = list->controls[i];
    if (w && IsBelow(w, root)) return w;
  }
  return nullptr;
}

QWidget* CDialogBuilder::RootOf(QWidget* control) {
  if (control == nullptr) return nullptr;
  ControlList* list = ListHolding(control, nullptr);
  return list ? static_cast<QWidget*>(list->parent()) : nullptr;
}

namespace {

std::vector<QWidget*> Range(QWidget* root, int firstId, int endId, bool includeEnd) {
  const std::vector<QWidget*> controls = CDialogBuilder::Controls(root);
  auto idOf = [](QWidget* w) { return w->property("controlId").toInt(); };
  auto first = std::find_if(controls.begin(), controls.end(),
                            [&](QWidget* w) { return idOf(w) == firstId; });
  std::vector<QWidget*> range;
  for (auto it = first; it != controls.end(); ++it) {
    const bool isEnd = idOf(*it) == endId && (it != first || includeEnd);
    if (isEnd && !includeEnd) break;
    range.push_back(*it);
    if (isEnd) break;
  }
  return range;
}

}  // namespace

std::vector<QWidget*> CDialogBuilder::ControlRange(QWidget* root, int firstId, int nextId) {
  return Range(root, firstId, nextId, false);
}

std::vector<QWidget*> CDialogBuilder::ControlRangeThrough(QWidget* root, int firstId, int lastId) {
  return Range(root, firstId, lastId, true);
}

void CDialogBuilder::ShowControls(QWidget* root, int firstId, int nextId, bool show) {
  const std::vector<QWidget*> range = ControlRange(root, firstId, nextId);
  for (QWidget* w : range) w->setVisible(show);
  // A dialog not on screen lays itself out when it shows.
  if (root->isVisible()) Relayout(root, range);
}

void CDialogBuilder::ReplaceControl(QWidget* old, QWidget* replacement) {
  replacement->setProperty("controlId", old->property("controlId"));
  std::size_t slot = 0;
  if (ControlList* list = ListHolding(old, &slot)) list->controls[slot] = replacement;
  replacement->setObjectName(old->objectName());
  replacement->setEnabled(old->isEnabled());
  QWidget* parent = old->parentWidget();
  QLayout* layout = parent ? parent->layout() : nullptr;
  if (layout) {
    // Searches the rows below the parent's grid as well.
    if (QLayoutItem* item = layout->replaceWidget(old, replacement)) delete item;
  } else {
    replacement->setGeometry(old->geometry());
    replacement->stackUnder(old);
  }
  replacement->setVisible(!old->isHidden());
  QWidget::setTabOrder(old, replacement);
  delete old;
}

#include "CDialogBuilder.moc"
