/*
 * Carries the choice of a call's node-status tab between the stored settings, the dialog's
 * controls and the server's tables. InitCallStatus has to run first, because it finds the combo
 * that SetTabNameText fills and reads back. ExchangeCallStatus then moves the controls into
 * m_showChecked and m_tabName, and AddCallStatusTab works from m_tabName. The stored flag m_show
 * and the radio's state m_showChecked are separate: no method here copies the radio back into
 * m_show.
 */
#include "CP2PCall2NSV.h"

#include "CDataExchange.h"
#include "CDialogBuilder.h"
#include "CKernelData.h"
#include "PageSettings.h"
#include "ResourceStrings.h"

#include "util/StringTable.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

namespace {

constexpr unsigned kStringSizeId = 62229;  // "Please enter no more than %1 characters."

}  // namespace

void CP2PCall2NSV::SaveSettings() {
  if (IPageSettings* settings = GetPageSettings())
    settings->SetIntProperty(GetSettingsSection() + "Show NS", m_show ? 1 : 0);
}

// Starts from the current flag, so m_show keeps its value when there are no page settings. A
// nonzero stored number counts as shown.
void CP2PCall2NSV::LoadSettings() {
  int value = m_show ? 1 : 0;
  if (IPageSettings* settings = GetPageSettings())
    settings->GetIntProperty(GetSettingsSection() + "Show NS", value, value);
  m_show = value != 0;
}

std::vector<DlgItem> CP2PCall2NSV::GroupItems(int groupBoxId) {
  return {
      {.id = groupBoxId,
       .kind = DlgKind::GroupBox,
       .caption = "Call Status Display in Node Status View"},
      {.id = IDC_NSV_DONT_SHOW,
       .kind = DlgKind::Radio,
       .caption = "&Don't show Call Status in Node Status View",
       .style = DS_GROUP},
      {.id = IDC_NSV_SHOW, .kind = DlgKind::Radio, .caption = "&Show Call Status in tab:"},
      {.id = IDC_NSV_TAB,
       .kind = DlgKind::ComboDropDown,
       .cx = 110,
       .style = DS_SAMEROW | DS_VSCROLL | DS_AUTOHSCROLL,
       .limitMax = int(callstatus::kTabNameBytes)},
  };
}

// A missing table gives an empty list. With rows A, B and C, where B has another parent number,
// the result is C, A.
std::vector<std::string> CP2PCall2NSV::AdminTabNames(const CKernelData& server) {
  std::vector<std::string> names;
  const CBaseData* tabs = server.GetTable(callstatus::kTabsTableId);
  if (tabs == nullptr) return names;
  for (int i = tabs->GetRecordCount() - 1; i >= 0; --i) {
    const uint8_t* row = tabs->GetRecord(i);
    if (CKernelData::RowText(tabs, row, "ParentNumber") == server.GetAdminNodeNumber())
      names.push_back(CKernelData::RowText(tabs, row, "Name"));
  }
  return names;
}

void CP2PCall2NSV::InitCallStatus(QWidget* dialog, const std::string& tabName, bool sorted,
                                  QLineEdit* callName) {
  m_tabCombo = FindControl<QComboBox>(dialog, IDC_NSV_TAB);
  if (m_tabCombo == nullptr) return;
  m_tabCombo->setEditable(true);
  // This limit counts characters, while ExchangeCallStatus checks bytes: 20 letters of two bytes
  // each fit here but are refused there as 40.
  if (QLineEdit* edit = m_tabCombo->lineEdit()) edit->setMaxLength(int(callstatus::kTabNameBytes));
  std::vector<std::string> names;
  if (m_server != nullptr) names = AdminTabNames(*m_server);
  if (sorted) std::sort(names.begin(), names.end());
  m_tabCombo->clear();
  for (const std::string& name : names) m_tabCombo->addItem(QString::fromStdString(name));
  // Set after the items, because filling an empty combo makes its first item current and would
  // replace the text.
  SetTabNameText(tabName);
  if (auto* show = FindControl<QRadioButton>(dialog, IDC_NSV_SHOW)) show->setChecked(m_show);
  if (auto* hide = FindControl<QRadioButton>(dialog, IDC_NSV_DONT_SHOW)) hide->setChecked(!m_show);
  m_showChecked = m_show;
  // textEdited reports typing but not setText, so a call name set by code leaves the tab name
  // alone.
  if (callName != nullptr)
    QObject::connect(callName, &QLineEdit::textEdited, dialog,
                     [this](const QString& text) { SetTabNameText(text.toStdString()); });
}

void CP2PCall2NSV::SetTabNameText(const std::string& text) {
  if (m_tabCombo == nullptr) return;
  // The edit keeps at most the 32 characters a tab name holds.
  m_tabCombo->setEditText(QString::fromStdString(callstatus::StoredTabName(text)));
  // Read back from the combo, so that the member holds the name as the edit kept it, after any
  // cut.
  m_tabName = m_tabCombo->currentText().toStdString();
}

void CP2PCall2NSV::ExchangeCallStatus(CDataExchange& dx) {
  int radio = m_showChecked ? 1 : 0;
  DDX_Radio(dx, IDC_NSV_DONT_SHOW, radio);
  DDX_Text(dx, IDC_NSV_TAB, m_tabName);
  if (!dx.m_bSaveAndValidate) return;
  m_showChecked = radio == 1;
  // The Name field holds 32 bytes: a longer name would be cut by the server's row.
  if (m_tabName.size() > callstatus::kTabNameBytes)
    dx.Fail(ResStringArg(kStringSizeId, QString::number(callstatus::kTabNameBytes)));
  // An empty name passes while the call status is not to be shown.
  if (m_showChecked && m_tabName.empty())
    dx.Fail(QString::fromStdString(LoadResString(kTabNameRequiredId)));
}

bool CP2PCall2NSV::AddCallStatusTab(const std::string& node1, const std::string& node2) {
  if (m_tabName.empty() || m_server == nullptr) return false;
  const int16_t tab = callstatus::FindOrAddTab(*m_server, m_tabName, m_sender);
  if (tab == -1) return false;
  std::vector<std::string> members{node1};
  // A call from a node to itself, or without a second party, gives one member instead of a
  // duplicate or an empty one.
  if (!node2.empty() && node2 != node1) members.push_back(node2);
  callstatus::AddMembers(*m_server, tab, members, m_sender);
  return true;
}
