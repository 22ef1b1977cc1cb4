#pragma once

// A dialog template as data: the dialog's caption, font and size and one entry per control
// (control id, kind, caption, rectangle in dialog units, style flags, limits). CDialogBuilder
// turns it into Qt widgets. Captions are the system's texts; '&' marks a mnemonic.
//
// Two forms. The coordinate form places every control at its rectangle. The layout form
// (DlgForm::Layout) has no coordinates: controls are laid out in declaration order, one row
// each, unless DS_SAMEROW puts a control on the row of the one before (a label, its field, a
// spin and a unit); a row that starts with a label keeps the label in a column of its own so
// that fields line up. A group box frames the rows after it up to the next group box or the
// first control marked DS_AFTERGROUP. There cx and cy, when set, are minimum sizes, and x and y
// are not used. In both forms declaration order is the order CDialogBuilder::ControlRange
// walks, and a label with a mnemonic leads to the control declared after it.

#include <cstddef>

enum class DlgKind {
  Static,     // text label
  GroupBox,   // titled frame (drawn behind the controls it frames)
  Edit,       // single-line edit; limitMax > 0 bounds the text length
  Button,     // push button
  DefButton,  // default push button
  CheckBox,
  Radio,          // DS_GROUP starts a new group
  ComboDropDown,  // editable combo box
  ComboDropList,  // drop-down list
  ComboSimple,    // list always shown (a simple combo box): a list widget
  ListBox,
  ListView,  // report-style list
  Tree,
  Spin,            // number field limited to limitMin..limitMax
  CheckBox3State,  // check box that code may set indeterminate; the user only checks or clears
  Link,            // text that reacts to clicks (CStaticLink)
  FilterEdit,      // single-line edit that refuses characters (allowedChars, forbiddenChars)
  IPEdit,          // IP address under the mask "###.###.###.###" (CXRIPEdit)
  CheckList,       // list of check boxes (CXRCheckListBox)
  Grid,            // table of cells; the caption holds the column titles, one a line
};

enum class DlgForm {
  Coordinates,  // every control at its rectangle
  Layout,       // rows in declaration order, see above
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
  DS_SAMEROW = 1u << 17,     // layout form: on the row of the control declared before
  DS_AFTERGROUP = 1u << 18,  // layout form: below the group box, no longer framed by it
  DS_ALLOWEMPTY = 1u << 19,  // IP edit: an empty address is valid
};

// The id of controls that nobody addresses (labels).
constexpr int IDC_STATIC = -1;

// Every member but id and kind has a default, so layout-form entries name only what they set
// (designated initializers).
struct DlgItem {
  int id;
  DlgKind kind;
  const char* caption = nullptr;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  unsigned style = DS_NONE;
  int limitMin = 0;
  int limitMax = 0;
  // Filter edit: the characters it accepts (null: all) and those it refuses (null: none).
  const char* allowedChars = nullptr;
  const char* forbiddenChars = nullptr;
};

struct DialogTemplate {
  int id;
  const char* caption = nullptr;
  const char* fontName = nullptr;
  int pointSize = 0;
  int cx = 0, cy = 0;  // dialog units; in the layout form a minimum size when set
  const DlgItem* items = nullptr;
  std::size_t count = 0;
  DlgForm form = DlgForm::Coordinates;
};
