#pragma once

// A dialog template as data: the dialog's caption, font and size and one entry per control
// (control id, kind, caption, rectangle in dialog units, style flags, limits). CDialogBuilder
// turns it into Qt widgets. Captions are the system's texts; '&' marks a mnemonic.

#include <cstddef>

enum class DlgKind {
  Static,        // text label
  GroupBox,      // titled frame (drawn behind the controls it frames)
  Edit,          // single-line edit; limitMax > 0 bounds the text length
  Button,        // push button
  DefButton,     // default push button
  CheckBox,
  Radio,         // DS_GROUP starts a new group
  ComboDropDown,  // editable combo box
  ComboDropList,  // drop-down list
  ComboSimple,   // list always shown (a simple combo box): a list widget
  ListBox,
  ListView,      // report-style list
  Tree,
  Spin,          // number field limited to limitMin..limitMax
};

enum DlgStyle : unsigned {
  DS_NONE = 0,
  DS_BORDER = 1u << 0,
  DS_VSCROLL = 1u << 1,
  DS_HSCROLL = 1u << 2,
  DS_AUTOHSCROLL = 1u << 3,
  DS_DISABLED = 1u << 4,
  DS_HIDDEN = 1u << 5,
  DS_READONLY = 1u << 6,
  DS_PASSWORD = 1u << 7,
  DS_NUMBER = 1u << 8,
  DS_GROUP = 1u << 9,
  DS_TREE_HASBUTTONS = 1u << 10,
  DS_TREE_HASLINES = 1u << 11,
  DS_TREE_LINESATROOT = 1u << 12,
  DS_TREE_SHOWSELALWAYS = 1u << 13,
  DS_TREE_CHECKBOXES = 1u << 14,
  DS_SORT = 1u << 15,
  DS_MULTILINE = 1u << 16,
};

// The id of controls that nobody addresses (labels).
constexpr int IDC_STATIC = -1;

struct DlgItem {
  int id;
  DlgKind kind;
  const char* caption;
  int x, y, cx, cy;  // dialog units
  unsigned style = DS_NONE;
  int limitMin = 0;
  int limitMax = 0;
};

struct DialogTemplate {
  int id;
  const char* caption;
  const char* fontName;
  int pointSize;
  int cx, cy;  // dialog units
  const DlgItem* items;
  std::size_t count;
};
