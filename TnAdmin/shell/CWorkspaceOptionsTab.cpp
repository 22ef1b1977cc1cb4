/*
 * Edits the workspace start, exit and storage options together with the idle time limit.
 * OnInitDialog fills the members from the registry and the application object, and DoDataExchange
 * carries them to the controls. OnApply goes the other way: Save pulls the controls back through
 * the same exchange with its range check, and only then are the values stored and handed to the
 * application.
 */
#include "CWorkspaceOptionsTab.h"

#include "CDataExchange.h"
#include "CTnAdminApp.h"
#include "util/CXRRegistry.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

const DlgItem kItems[] = {
    {CWorkspaceOptionsTab::IDC_LOAD_ON_START, DlgKind::CheckBox,
     "&Reload the last used workspace when starting", 7, 7, 220, 10},
    {CWorkspaceOptionsTab::IDC_SAVE_ON_EXIT, DlgKind::CheckBox,
     "&Save the active workspace when exiting", 7, 21, 220, 10},
    {CWorkspaceOptionsTab::IDC_TO_FILE, DlgKind::Radio, "Save persistence information to a &file",
     7, 41, 220, 10, DS_GROUP},
    {CWorkspaceOptionsTab::IDC_TO_REGISTRY, DlgKind::Radio,
     "Save persistence information to the re&gistry", 7, 55, 220, 10},
    // The label has a line of its own: in the desktop's fonts it is wider than the space
    // left of the minutes.
    {IDC_STATIC, DlgKind::Static, "&Maximum inactive time for change level login:", 7, 73, 236, 10},
    {CWorkspaceOptionsTab::IDC_MINUTES, DlgKind::Edit, "", 7, 86, 30, 12, DS_NUMBER, 0, 4},
    {CWorkspaceOptionsTab::IDC_MINUTES_SPIN, DlgKind::Spin, "", 37, 86, 10, 12, DS_NONE, 0,
     CWorkspaceOptionsTab::kMaxMinutes},
    {IDC_STATIC, DlgKind::Static, "minutes.", 51, 88, 60, 10},
};
const DialogTemplate kTemplate = {CWorkspaceOptionsTab::kDialogId,
                                  "Workspaces",
                                  "MS Sans Serif",
                                  8,
                                  250,
                                  106,
                                  kItems,
                                  std::size(kItems)};

// Empty when no application object exists.
std::string WorkspacesKey() {
  CTnAdminApp* app = CTnAdminApp::Instance();
  return app ? app->GetProfileKey() + "\\Workspaces" : std::string();
}

}  // namespace

CWorkspaceOptionsTab::CWorkspaceOptionsTab(QWidget* parent)
    : CQtPropertyPage(kTemplate, QStringLiteral("Workspaces"), parent) {
  setProperty("helpId", kHelpId);
}

void CWorkspaceOptionsTab::OnInitDialog() {
  CXRRegistry key;
  key.Connect(RegHive::CurrentUser);
  // These defaults hold when the key cannot be opened: both boxes ticked and registry storage
  // selected.
  uint32_t load = 1, save = 1, mode = 1;
  if (key.Open(WorkspacesKey())) {
    key.ReadDword("LoadOnStart", load, 1);
    key.ReadDword("SaveOnExit", save, 1);
    key.ReadDword("RegistryMode", mode, 1);
  }
  m_loadOnStart = load != 0;
  m_saveOnExit = save != 0;
  // The value serves as a radio index, so a stored 5, for example, becomes 1.
  m_persistence = mode != 0 ? 1 : 0;
  CTnAdminApp* app = CTnAdminApp::Instance();
  // Taken from the running application, not from the registry; 15 applies only without an
  // application object.
  m_minutes = app ? app->GetIdleDisconnectMinutes() : 15;

  auto* edit = Control<QLineEdit>(IDC_MINUTES);
  auto* spin = Control<QSpinBox>(IDC_MINUTES_SPIN);
  if (edit) {
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0123456789]*")), edit));
  }
  // The range has to be set before setValue below, since a QSpinBox clamps to 0..99 by default and
  // would turn 120 into 99.
  if (spin) spin->setRange(0, kMaxMinutes);
  CDataExchange dx(this, false);
  DoDataExchange(dx);
  if (spin) spin->setValue(m_minutes);
  if (edit && spin) {
    // The spin and its edit show one value: arrows step from what was typed.
    connect(spin, &QSpinBox::valueChanged, edit, [edit](int v) {
      // The comparison leaves the edit alone when it already shows this number.
      if (edit->text() != QString::number(v)) edit->setText(QString::number(v));
    });
    connect(edit, &QLineEdit::textChanged, spin, [spin](const QString& text) {
      bool ok = false;
      const int v = text.toInt(&ok);
      // Empty or out-of-range text leaves the spin at its last value; the range check in
      // DoDataExchange judges the text later.
      if (ok && v >= spin->minimum() && v <= spin->maximum() && v != spin->value()) {
        // Without the blocker the spin's signal would rewrite the text during typing: "07" would
        // turn into "7" under the cursor.
        const QSignalBlocker block(spin);
        spin->setValue(v);
      }
    });
  }
  // The modified signals are connected after the initial values are in place, so that filling the
  // page does not mark it as changed.
  for (int id : {IDC_LOAD_ON_START, IDC_SAVE_ON_EXIT, IDC_TO_FILE, IDC_TO_REGISTRY})
    if (auto* b = Control<QAbstractButton>(id))
      connect(b, &QAbstractButton::clicked, this, [this] { SetModified(true); });
  if (edit) connect(edit, &QLineEdit::textEdited, this, [this] { SetModified(true); });
  if (spin) connect(spin, &QSpinBox::valueChanged, this, [this] { SetModified(true); });
}

void CWorkspaceOptionsTab::DoDataExchange(CDataExchange& dx) {
  DDX_Check(dx, IDC_LOAD_ON_START, m_loadOnStart);
  DDX_Check(dx, IDC_SAVE_ON_EXIT, m_saveOnExit);
  // Index 0 is the file button and 1 the registry button, so their order in kItems matters.
  DDX_Radio(dx, IDC_TO_FILE, m_persistence);
  DDX_Text(dx, IDC_MINUTES, m_minutes);
  DDV_MinMaxInt(dx, m_minutes, 0, kMaxMinutes);
}

// Creates the controls first if needed, then reads them. On a failed exchange it returns false,
// and members read before the failing one already hold their new values.
bool CWorkspaceOptionsTab::Save() {
  EnsureCreated();
  try {
    CDataExchange dx(this, true);
    DoDataExchange(dx);
  } catch (const CDataExchangeFailure&) {
    return false;
  }
  return true;
}

bool CWorkspaceOptionsTab::OnApply() {
  if (!Save()) return false;
  CTnAdminApp* app = CTnAdminApp::Instance();
  CXRRegistry key;
  if (key.Create(RegHive::CurrentUser, WorkspacesKey())) {
    key.WriteDword("LoadOnStart", m_loadOnStart ? 1 : 0);
    key.WriteDword("SaveOnExit", m_saveOnExit ? 1 : 0);
  }
  if (app) {
    // This call writes "RegistryMode" itself, which is why that value is not among those written
    // above.
    app->SetWorkspaceRegistryMode(m_persistence == 1);
    CXRRegistry root;
    if (root.Create(RegHive::CurrentUser, app->GetProfileKey()))
      root.WriteDword("MaxIdleDisconnectTime", static_cast<uint32_t>(m_minutes));
    // Keeps the application's copy in step with the stored value; OnInitDialog reads that copy the
    // next time.
    app->SetIdleDisconnectMinutes(m_minutes);
  }
  return true;
}
