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
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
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

const char kOrderProperty[] = "controlOrder";
const char kRootProperty[] = "controlRoot";
const char kCountProperty[] = "dialogControlCount";

void Remember(QWidget* root, QWidget* control, int order) {
  control->setProperty(kOrderProperty, order);
  control->setProperty(kRootProperty, QVariant::fromValue(static_cast<QObject*>(root)));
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
  widget->setProperty("controlKind", int(item.kind));
  if (form == DlgForm::Coordinates) {
    widget->setGeometry(CDialogBuilder::DluToPixels(item.x, item.y, item.cx, item.cy));
  } else {
    if (item.cx > 0) widget->setMinimumWidth(CDialogBuilder::DluToPixelsX(item.cx));
    if (item.cy > 0) widget->setMinimumHeight(CDialogBuilder::DluToPixelsY(item.cy));
  }
  if (item.style & DS_DISABLED) widget->setEnabled(false);
  widget->setVisible(!(item.style & DS_HIDDEN));
  return widget;
}

}  // namespace

QWidget* CDialogBuilder::CreateControl(QWidget* parent, const DlgItem& item) {
  return MakeControl(parent, item, DlgForm::Coordinates);
}

std::vector<QWidget*> CDialogBuilder::Build(QWidget* parent, const DialogTemplate& tpl) {
  if (tpl.fontName) parent->setFont(QFont(QString::fromUtf8(tpl.fontName), tpl.pointSize));
  // The layout comes first: a control shown in a parent without one is sized to its text
  // there and then, which the layout does again when the dialog shows.
  QGridLayout* top = tpl.form == DlgForm::Layout ? new QGridLayout(parent) : nullptr;
  std::vector<QWidget*> controls;
  controls.reserve(tpl.count);
  QButtonGroup* radios = nullptr;
  // Orders go on from what an earlier build below the same root counted.
  const int firstOrder = parent->property(kCountProperty).toInt();
  parent->setProperty(kCountProperty, firstOrder + int(tpl.count));
  for (std::size_t i = 0; i < tpl.count; ++i) {
    const DlgItem& item = tpl.items[i];
    QWidget* widget = MakeControl(parent, item, tpl.form);
    Remember(parent, widget, firstOrder + int(i));
    // A label's mnemonic moves the focus to the control after it, as in the template.
    if (!controls.empty()) {
      if (auto* label = qobject_cast<QLabel*>(controls.back())) {
        if (label->text().contains(QLatin1Char('&'))) label->setBuddy(widget);
      }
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
  if (tpl.form == DlgForm::Coordinates) {
    parent->setMinimumSize(size);
    parent->resize(size);
    return controls;
  }
  LayOut(top, tpl, controls);
  // A control moved into a group box is hidden by the move; in a dialog already on screen (a
  // page built when first shown) it would stay so.
  for (std::size_t i = 0; i < tpl.count; ++i)
    controls[i]->setVisible(!(tpl.items[i].style & DS_HIDDEN));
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
  // Every control carries its name: the inner widgets of edits, lists and combos are passed
  // over without reading their properties (a property read by name walks the class's list).
  const QString prefix = QStringLiteral("ctl_");
  std::vector<std::pair<int, QWidget*>> ordered;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->objectName().startsWith(prefix)) continue;
    if (w->property(kRootProperty).value<QObject*>() == root)
      ordered.emplace_back(w->property(kOrderProperty).toInt(), w);
  }
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  controls.reserve(ordered.size());
  for (const auto& [order, w] : ordered) controls.push_back(w);
  return controls;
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
  for (const char* name : {"controlId", "controlKind", kOrderProperty, kRootProperty})
    replacement->setProperty(name, old->property(name));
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
