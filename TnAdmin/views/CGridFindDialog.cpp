/*
 * Serves as both the Find and the Replace dialog, the mode choosing one of two templates. The
 * dialog does no searching: each action button emits a signal with a request read from the
 * controls at that moment, and stays open for the next one. Controls that exist in one template
 * only are looked up with a null test, which lets the same code serve both modes.
 */
#include "CGridFindDialog.h"

#include "CDialogBuilder.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using D = CGridFindDialog;

// The two radio buttons form the direction group, which only this template has. DS_AFTERGROUP on
// the Find Next button ends the group's part of the dialog.
const DlgItem kFindItems[] = {
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Fi&nd what:"},
    {.id = D::IDC_FIND_WHAT, .kind = DlgKind::Edit, .cx = 130, .style = DS_SAMEROW},
    {.id = D::IDC_WHOLE_WORD, .kind = DlgKind::CheckBox, .caption = "Match &whole word only"},
    {.id = D::IDC_MATCH_CASE, .kind = DlgKind::CheckBox, .caption = "Match &case"},
    {.id = IDC_STATIC, .kind = DlgKind::GroupBox, .caption = "Direction"},
    {.id = D::IDC_UP, .kind = DlgKind::Radio, .caption = "&Up", .style = DS_GROUP},
    {.id = D::IDC_DOWN, .kind = DlgKind::Radio, .caption = "&Down", .style = DS_SAMEROW},
    {.id = D::IDC_FIND_NEXT,
     .kind = DlgKind::DefButton,
     .caption = "&Find Next",
     .style = DS_AFTERGROUP},
    {.id = D::IDC_CANCEL, .kind = DlgKind::Button, .caption = "Cancel", .style = DS_SAMEROW},
};

// Has no direction buttons, so a request from this dialog always searches downwards.
const DlgItem kReplaceItems[] = {
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Fi&nd what:"},
    {.id = D::IDC_FIND_WHAT, .kind = DlgKind::Edit, .cx = 130, .style = DS_SAMEROW},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Re&place with:"},
    {.id = D::IDC_REPLACE_WITH, .kind = DlgKind::Edit, .cx = 130, .style = DS_SAMEROW},
    {.id = D::IDC_WHOLE_WORD, .kind = DlgKind::CheckBox, .caption = "Match &whole word only"},
    {.id = D::IDC_MATCH_CASE, .kind = DlgKind::CheckBox, .caption = "Match &case"},
    {.id = D::IDC_FIND_NEXT, .kind = DlgKind::DefButton, .caption = "&Find Next"},
    {.id = D::IDC_REPLACE, .kind = DlgKind::Button, .caption = "&Replace", .style = DS_SAMEROW},
    {.id = D::IDC_REPLACE_ALL,
     .kind = DlgKind::Button,
     .caption = "Replace &All",
     .style = DS_SAMEROW},
    {.id = D::IDC_CANCEL, .kind = DlgKind::Button, .caption = "Cancel", .style = DS_SAMEROW},
};

const DialogTemplate kFind = {.id = 0,
                              .caption = "Find",
                              .cx = 200,
                              .items = kFindItems,
                              .count = std::size(kFindItems),
                              .form = DlgForm::Layout};
const DialogTemplate kReplace = {.id = 0,
                                 .caption = "Replace",
                                 .cx = 220,
                                 .items = kReplaceItems,
                                 .count = std::size(kReplaceItems),
                                 .form = DlgForm::Layout};

}  // namespace

// Starts from the last request, so that a repeated search needs no typing.
CGridFindDialog::CGridFindDialog(Mode mode, const GridFindRequest& last, QWidget* parent)
    : QDialog(parent), m_mode(mode) {
  const DialogTemplate& tpl = mode == Mode::kFind ? kFind : kReplace;
  setWindowTitle(tr(tpl.caption));
  CDialogBuilder::Build(this, tpl);
  auto* what = FindControl<QLineEdit>(this, IDC_FIND_WHAT);
  what->setText(last.what);
  FindControl<QCheckBox>(this, IDC_WHOLE_WORD)->setChecked(last.wholeWord);
  FindControl<QCheckBox>(this, IDC_MATCH_CASE)->setChecked(last.matchCase);
  // Null in Find mode, where the old replacement text is not shown.
  if (auto* with = FindControl<QLineEdit>(this, IDC_REPLACE_WITH)) with->setText(last.with);
  if (auto* down = FindControl<QRadioButton>(this, last.down ? IDC_DOWN : IDC_UP))
    down->setChecked(true);
  // Connected after the text is set, so the first button state has to come from the UpdateButtons
  // call at the end.
  connect(what, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  // The request is built on the click, not when connecting, so it holds what the user sees now.
  connect(FindControl<QPushButton>(this, IDC_FIND_NEXT), &QPushButton::clicked, this,
          [this] { emit FindNext(Request()); });
  if (auto* replace = FindControl<QPushButton>(this, IDC_REPLACE))
    connect(replace, &QPushButton::clicked, this, [this] { emit Replace(Request()); });
  if (auto* all = FindControl<QPushButton>(this, IDC_REPLACE_ALL))
    connect(all, &QPushButton::clicked, this, [this] { emit ReplaceAll(Request()); });
  connect(FindControl<QPushButton>(this, IDC_CANCEL), &QPushButton::clicked, this,
          &QDialog::reject);
  // The old text is selected so that typing replaces it.
  what->selectAll();
  UpdateButtons();
}

// In Find mode the replacement text stays at the request's default, because there is no field to
// read.
GridFindRequest CGridFindDialog::Request() const {
  auto* self = const_cast<CGridFindDialog*>(this);
  GridFindRequest request;
  request.what = FindControl<QLineEdit>(self, IDC_FIND_WHAT)->text();
  if (auto* with = FindControl<QLineEdit>(self, IDC_REPLACE_WITH)) request.with = with->text();
  request.matchCase = FindControl<QCheckBox>(self, IDC_MATCH_CASE)->isChecked();
  request.wholeWord = FindControl<QCheckBox>(self, IDC_WHOLE_WORD)->isChecked();
  auto* up = FindControl<QRadioButton>(self, IDC_UP);
  // Down unless Up exists and is checked: Up checked gives false, Down checked gives true, and
  // Replace mode, with neither button, gives true.
  request.down = !(up && up->isChecked());
  return request;
}

// Searching for nothing is ruled out by disabling the action buttons while the field is empty. The
// text is not trimmed, so a single space counts as something to find.
void CGridFindDialog::UpdateButtons() {
  const bool any = !FindControl<QLineEdit>(this, IDC_FIND_WHAT)->text().isEmpty();
  // In Find mode only the first of these ids has a button; the others are skipped.
  for (int id : {IDC_FIND_NEXT, IDC_REPLACE, IDC_REPLACE_ALL})
    if (auto* button = FindControl<QPushButton>(this, id)) button->setEnabled(any);
}
