#include "CDialogBuilder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <climits>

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
  }
  return new QWidget(parent);
}

}  // namespace

QRect CDialogBuilder::DluToPixels(int x, int y, int cx, int cy) {
  return QRect(DluToPixelsX(x), DluToPixelsY(y), DluToPixelsX(cx), DluToPixelsY(cy));
}

QSize CDialogBuilder::DialogSize(const DialogTemplate& tpl) {
  return QSize(DluToPixelsX(tpl.cx), DluToPixelsY(tpl.cy));
}

QWidget* CDialogBuilder::CreateControl(QWidget* parent, const DlgItem& item) {
  QWidget* widget = MakeWidget(parent, item);
  widget->setObjectName(ControlName(item.id));
  widget->setProperty("controlId", item.id);
  widget->setGeometry(DluToPixels(item.x, item.y, item.cx, item.cy));
  if (item.style & DS_DISABLED) widget->setEnabled(false);
  widget->setVisible(!(item.style & DS_HIDDEN));
  return widget;
}

std::vector<QWidget*> CDialogBuilder::Build(QWidget* parent, const DialogTemplate& tpl) {
  if (tpl.fontName) parent->setFont(QFont(QString::fromUtf8(tpl.fontName), tpl.pointSize));
  std::vector<QWidget*> controls;
  controls.reserve(tpl.count);
  QButtonGroup* radios = nullptr;
  for (std::size_t i = 0; i < tpl.count; ++i) {
    const DlgItem& item = tpl.items[i];
    QWidget* widget = CreateControl(parent, item);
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
  parent->setMinimumSize(size);
  parent->resize(size);
  return controls;
}
