#pragma once

// "Call Status Display in Node Status View": the group that both call dialogs share. The user
// chooses whether the parties of the call are put into a node-status tab, and which: the tab
// combo (3030) lists the administrator's tabs and follows the call name unless the user types
// another. On success the dialog asks AddCallStatusTab to write the tab and its members.
// The show flag persists with the workspace under the dialog's settings section.

#include "CallStatusTabs.h"
#include "DialogTemplate.h"

#include <string>
#include <vector>

class CDataExchange;
class CKernelData;
class QComboBox;
class QLineEdit;
class QWidget;

constexpr int IDC_NSV_DONT_SHOW = 3032;
constexpr int IDC_NSV_SHOW = 3033;
constexpr int IDC_NSV_TAB = 3030;

class CP2PCall2NSV {
 public:
  // "Please type a value in the Tab Name field."
  static constexpr unsigned kTabNameRequiredId = 1577;

  explicit CP2PCall2NSV(CKernelData* server) : m_server(server) {}
  virtual ~CP2PCall2NSV() = default;
  CP2PCall2NSV(const CP2PCall2NSV&) = delete;
  CP2PCall2NSV& operator=(const CP2PCall2NSV&) = delete;

  // The show flag under the section's "Show NS"; a dialog adds its own keys.
  virtual void SaveSettings();
  virtual void LoadSettings();
  // The section of the dialog's stored settings, ending in a backslash.
  virtual std::string GetSettingsSection() const = 0;

  // The group's controls for a layout-form template: its group box under the dialog's id for
  // it, the two radios and the tab combo beside the second.
  static std::vector<DlgItem> GroupItems(int groupBoxId = IDC_STATIC);

  // After the build: takes the tab combo, lists the administrator's tabs (the last row first,
  // or sorted), shows the tab name and checks the radio of the show flag. The tab name then
  // follows what the user types into `callName`, when given.
  void InitCallStatus(QWidget* dialog, const std::string& tabName, bool sorted,
                      QLineEdit* callName = nullptr);
  // The tab combo follows the call name.
  void SetTabNameText(const std::string& text);
  // The radio and the tab name; on a save: the name at most 32 bytes, and required (1577)
  // while the call status is to be shown.
  void ExchangeCallStatus(CDataExchange& dx);

  // Writes the tab named by the combo (found by name or added) and its members: node 1, and
  // node 2 when it is another node. False for an empty name or when the tab could not be
  // added (the send told the user); a failure of the members' send is shown but ignored.
  bool AddCallStatusTab(const std::string& node1, const std::string& node2);

  // Whether radio 3033 is checked, as last exchanged.
  bool IsShowChecked() const { return m_showChecked; }
  bool GetShowFlag() const { return m_show; }
  void SetShowFlag(bool show) { m_show = show; }
  const std::string& GetTabName() const { return m_tabName; }
  QComboBox* TabCombo() const { return m_tabCombo; }
  CKernelData* GetServer() const { return m_server; }
  // Replaces how the rows leave (tests); empty: CKernelData::SendDBMessage with 1579.
  void SetSender(callstatus::Sender sender) { m_sender = std::move(sender); }

  // The administrator's tab names on the server, the last row first.
  static std::vector<std::string> AdminTabNames(const CKernelData& server);

 protected:
  QComboBox* m_tabCombo = nullptr;
  std::string m_tabName;
  CKernelData* m_server = nullptr;
  bool m_show = false;
  bool m_showChecked = false;
  callstatus::Sender m_sender;
};
