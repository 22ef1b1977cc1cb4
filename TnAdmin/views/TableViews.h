#pragma once

// The four table views: LDAP Servers, Login Status, Mitel PBX (also the Sonora window) and
// Parapet Servers, each the table view base over its table's columns, with its window's help
// id and its own commands.

#include "CBaseTableView.h"

class QMenu;

class CLDAPServersView : public CBaseTableView {
  Q_OBJECT
 public:
  explicit CLDAPServersView(QWidget* parent = nullptr);
};

class CLoginStatusView : public CBaseTableView {
  Q_OBJECT
 public:
  explicit CLoginStatusView(QWidget* parent = nullptr);
  // Granting a login goes through the document's node creation.
  void OnInitialUpdate() override;
  // Makes the seven state styles of the layout built-in styles.
  void MarkStateStylesBuiltIn();
};

class CMitelPBXView : public CBaseTableView {
  Q_OBJECT
 public:
  // kind 0: Mitel, 1: Sonora.
  explicit CMitelPBXView(int kind = 0, QWidget* parent = nullptr);
};

class CPARAPETServersView : public CBaseTableView {
  Q_OBJECT
 public:
  explicit CPARAPETServersView(QWidget* parent = nullptr);
  // The context menu of the grid (menu 1277), its items enabled as the view says; each
  // item's data is its command id. The caller owns it.
  QMenu* BuildContextMenu();
};
