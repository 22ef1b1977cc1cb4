#pragma once

// The "User mode" page: the tree of components and their modules with tick boxes, the level
// list, "&Get Status", "&Set All", and the monitor's address with "Connect".

#include "CQtPropertyPage.h"
#include "DialogTemplate.h"

#include <QString>

class CMonDbgCtrl;
class IToolMessages;
class QTreeWidgetItem;

enum DbgCtrlDetailedControl {
  IDD_DBGCTRL_DETAILED = 131,
  IDC_GET_STATUS = 1000,
  IDC_DESCRIPTION_FRAME = 1001,
  IDC_LEVELS_FRAME = 1004,
  IDC_DESCRIPTION = 1005,
  IDC_LEVEL_LIST = 1006,
  IDC_MODULE_TREE = 1007,
  IDC_ADDRESS = 1008,
  IDC_SET_ALL = 1009,
  IDC_CONNECT = 1010,
  IDC_CONNECT_STATUS = 1011,  // our own: a failed connect is said on the page
};

class CDbgCtrl_Detailed : public CQtPropertyPage {
  Q_OBJECT

 public:
  static const DialogTemplate& Template();

  CDbgCtrl_Detailed(CMonDbgCtrl* model, IToolMessages* messages, QWidget* parent = nullptr);
  ~CDbgCtrl_Detailed() override;

  // The address the page connects to when it opens ("127.0.0.1" unless changed).
  void SetInitialAddress(const QString& address) { m_address = address; }
  const QString& Address() const { return m_address; }

  void BuildModuleTree();
  void FillLevelList();

  void OnInitDialog() override;

  // Handlers, public so that the program's behaviour can be driven step by step.
  void OnSetAll();
  void OnGetStatus();
  void OnConnect();
  void OnLevelSelChanged(int level);
  void OnTreeSelChanged(QTreeWidgetItem* item);
  void OnTreeCheckChanged(QTreeWidgetItem* item);
  // Connects to the address; a failure is shown below the address, a success clears it.
  void ConnectAndShow();
  // The level chosen in the list, -1 when none is.
  int SelectedLevel();

 private:
  CMonDbgCtrl* m_model;
  IToolMessages* m_messages;
  QString m_address = QStringLiteral("127.0.0.1");
  QString m_description;
  bool m_updating = false;  // the page itself is changing ticks or lists
};
