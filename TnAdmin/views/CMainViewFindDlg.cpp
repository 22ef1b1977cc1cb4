/*
 * Runs a modeless Find box of which at most one is kept, through a guarded pointer that turns null
 * when the box is destroyed. Opening fills the controls from the shared find settings, and Find
 * Next writes them back before it sends the repeat command to the view, so the settings are
 * current when the search starts. Losing the main view's activation only posts a message to the
 * box; when that arrives, the box closes itself unless a main view is active again.
 */
#include "CMainViewFindDlg.h"

#include "CDialogBuilder.h"
#include "CMainView.h"
#include "MainViewFind.h"
#include "WindowMessageEvent.h"
#include "util/StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

namespace {

using D = CMainViewFindDlg;

const DlgItem kItems[] = {
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Fi&nd what:"},
    {.id = D::IDC_WHAT, .kind = DlgKind::Edit, .cx = 150, .style = DS_SAMEROW | DS_AUTOHSCROLL},
    {.id = D::IDC_WHOLE_WORD, .kind = DlgKind::CheckBox, .caption = "Match &whole word only"},
    {.id = D::IDC_EXACT_PHRASE, .kind = DlgKind::CheckBox, .caption = "Match exact &phrase"},
    {.id = D::IDC_MATCH_CASE, .kind = DlgKind::CheckBox, .caption = "Match &case"},
    {.id = D::IDC_BACKWARDS, .kind = DlgKind::CheckBox, .caption = "&Find backwards"},
    {.id = IDC_STATIC, .kind = DlgKind::GroupBox, .caption = "Find in columns"},
    {.id = D::IDC_COLUMN0, .kind = DlgKind::CheckBox, .caption = "Column 1"},
    {.id = D::IDC_COLUMN1, .kind = DlgKind::CheckBox, .caption = "Column 2"},
    {.id = D::IDC_COLUMN2, .kind = DlgKind::CheckBox, .caption = "Column 3"},
    {.id = D::IDC_FIND_NEXT,
     .kind = DlgKind::DefButton,
     .caption = "Find Next",
     .style = DS_AFTERGROUP},
    {.id = D::IDC_HELP, .kind = DlgKind::Button, .caption = "Help", .style = DS_SAMEROW},
    {.id = D::IDC_CANCEL, .kind = DlgKind::Button, .caption = "Cancel", .style = DS_SAMEROW},
};

const DialogTemplate kTemplate = {.id = D::kDialogId,
                                  .caption = "Find",
                                  .cx = 210,
                                  .items = kItems,
                                  .count = std::size(kItems),
                                  .form = DlgForm::Layout};

// Turns null by itself when Qt deletes the closed dialog (WA_DeleteOnClose), so no code here
// resets it.
QPointer<CMainViewFindDlg> g_dialog;
std::function<bool()> g_activeMainView;

// The criteria's check boxes and the settings they show.
constexpr std::pair<int, bool CMainViewFindContenst::*> kCriterionBoxes[] = {
    {D::IDC_WHOLE_WORD, &CMainViewFindContenst::wholeWord},
    {D::IDC_EXACT_PHRASE, &CMainViewFindContenst::exactPhrase},
    {D::IDC_MATCH_CASE, &CMainViewFindContenst::matchCase},
    {D::IDC_BACKWARDS, &CMainViewFindContenst::backwards}};
// Index i here, in kColumnHeadings and as bit i of the settings' columns value means the same
// column, so both arrays must keep one order.
constexpr int kColumnIds[3] = {D::IDC_COLUMN0, D::IDC_COLUMN1, D::IDC_COLUMN2};
constexpr unsigned kColumnHeadings[3] = {1111, 1112, 2031};

}  // namespace

CMainViewFindDlg* CMainViewFindDlg::Instance() { return g_dialog.data(); }

bool CMainViewFindDlg::CanOpen(CMainView& view) {
  return !view.Tree().Root()->children.empty() && g_dialog.isNull();
}

// With a dialog already open, the argument is ignored: the dialog stays tied to the view that
// opened it first. The empty-tree test is only in CanOpen, so callers ask that first.
CMainViewFindDlg* CMainViewFindDlg::Open(CMainView& view) {
  if (!g_dialog.isNull()) return g_dialog.data();
  g_dialog = new CMainViewFindDlg(view);
  g_dialog->show();
  return g_dialog.data();
}

void CMainViewFindDlg::OnMainViewActivation(CMainView& view, bool activate) {
  CMainViewFindDlg* dialog = g_dialog.data();
  if (dialog == nullptr) return;
  // Posted, not tested at once: the check then runs from the event loop, after the current
  // activation change has finished and the new active view can be asked for.
  if (!activate)
    PostWindowMessage(dialog, WM_FIND_CHECK_ACTIVE);
  else if (view.Tree().Root()->children.empty())
    dialog->close();
}

void CMainViewFindDlg::SetActiveMainViewQuery(std::function<bool()> query) {
  g_activeMainView = std::move(query);
}

// The view is the Qt parent, so the box is destroyed with it. Each control gets its value before
// its signal is connected; the single UpdateFindNext at the end then sees the complete state.
CMainViewFindDlg::CMainViewFindDlg(CMainView& view) : QDialog(&view), m_view(&view) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("dlg_%1").arg(kDialogId));
  setProperty("helpId", kHelpId);
  setWindowTitle(QString::fromUtf8(kTemplate.caption));
  setModal(false);
  CDialogBuilder::Build(this, kTemplate);

  const CMainViewFindContenst& settings = CMainViewFindContenst::Instance();
  auto* what = FindControl<QLineEdit>(this, IDC_WHAT);
  what->setText(QString::fromStdString(settings.text));
  for (const auto& [id, value] : kCriterionBoxes)
    FindControl<QCheckBox>(this, id)->setChecked(settings.*value);
  for (int i = 0; i < 3; ++i) {
    auto* box = FindControl<QCheckBox>(this, kColumnIds[i]);
    box->setText(QString::fromStdString(LoadResString(kColumnHeadings[i])));
    // Bit i stands for column i: a stored value of 5 (binary 101) ticks the first and third boxes.
    box->setChecked((settings.columns & (1 << i)) != 0);
    connect(box, &QCheckBox::toggled, this, [this] { UpdateFindNext(); });
  }
  connect(what, &QLineEdit::textChanged, this, [this] { UpdateFindNext(); });
  connect(FindControl<QPushButton>(this, IDC_FIND_NEXT), &QPushButton::clicked, this,
          [this] { OnFindNext(); });
  connect(FindControl<QPushButton>(this, IDC_CANCEL), &QPushButton::clicked, this, &QWidget::close);
  connect(FindControl<QPushButton>(this, IDC_HELP), &QPushButton::clicked, this, [this] {
    // The main window answers F1 in a dialog with the dialog's help id.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the event may live on the stack.
    QApplication::sendEvent(this, &press);
  });
  UpdateFindNext();
}

// Find Next needs at least one ticked column and a non-empty text. The text is not trimmed, so a
// single space counts.
void CMainViewFindDlg::UpdateFindNext() {
  bool anyColumn = false;
  for (int id : kColumnIds) anyColumn |= FindControl<QCheckBox>(this, id)->isChecked();
  const bool hasText = !FindControl<QLineEdit>(this, IDC_WHAT)->text().isEmpty();
  FindControl<QPushButton>(this, IDC_FIND_NEXT)->setEnabled(anyColumn && hasText);
}

void CMainViewFindDlg::StoreSettings() {
  CMainViewFindContenst& settings = CMainViewFindContenst::Instance();
  settings.text = FindControl<QLineEdit>(this, IDC_WHAT)->text().toStdString();
  for (const auto& [id, value] : kCriterionBoxes)
    settings.*value = FindControl<QCheckBox>(this, id)->isChecked();
  // The reverse of the constructor's reading: first and third box ticked gives 1 | 4 = 5.
  int columns = 0;
  for (int i = 0; i < 3; ++i)
    if (FindControl<QCheckBox>(this, kColumnIds[i])->isChecked()) columns |= 1 << i;
  settings.columns = columns;
}

// Storing comes first, because the command carries no criteria of its own.
void CMainViewFindDlg::OnFindNext() {
  StoreSettings();
  if (m_view) m_view->OnCmdMsg(ID_EDIT_REPEAT);
}

// An installed query decides alone. Otherwise the view's top-level window must be a document frame
// whose active view is a CMainView, not necessarily the one that opened the box. A missing view,
// frame or active view gives false, which closes the box.
bool CMainViewFindDlg::MainViewActive() const {
  if (g_activeMainView) return g_activeMainView();
  auto* frame = m_view ? dynamic_cast<IDocFrame*>(m_view->window()) : nullptr;
  return frame != nullptr && dynamic_cast<CMainView*>(frame->GetActiveView()) != nullptr;
}

// Only the posted activation check is consumed here; other window messages and events go on to
// QDialog.
bool CMainViewFindDlg::event(QEvent* event) {
  if (event->type() == CWindowMessageEvent::EventType()) {
    auto* message = static_cast<CWindowMessageEvent*>(event);
    if (message->m_message == WM_FIND_CHECK_ACTIVE) {
      if (!MainViewActive()) close();
      return true;
    }
  }
  return QDialog::event(event);
}
