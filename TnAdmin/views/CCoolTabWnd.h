#pragma once

// The tab window of the node-status window: one node-status view per tab, the data layer
// they share, the tab strip (double click edits a label, hovering a drag activates a tab) and
// the four tab buttons. Each tab's layout parameter is kept here by tab name.

#include "INodeStatusTabHost.h"

#include <QPointer>
#include <QTabBar>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CAdminDoc;
class CNodeStatusDB;
class CNodeStatusView;
class CNSVParam;
class INodeStatusDocument;
class QPushButton;
class QTabWidget;

// The strip: a double click opens an editor over the label; a drag hovering a tab makes it
// current.
class CNodeStatusTabBar : public QTabBar {
  Q_OBJECT
 public:
  explicit CNodeStatusTabBar(QWidget* parent = nullptr);
  // Opens the label editor of a tab (the double click's action).
  void EditLabel(int index);

 signals:
  void LabelEdited(int index, const QString& text);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
};

class CCoolTabWnd : public QWidget, public INodeStatusTabHost {
  Q_OBJECT

 public:
  static constexpr unsigned ID_TAB_ADD = 33000;
  static constexpr unsigned ID_TAB_REMOVE = 33001;
  static constexpr unsigned ID_TAB_RIGHT = 33002;
  static constexpr unsigned ID_TAB_LEFT = 33003;
  static constexpr int kMaxTabs = 100;

  // names: the tabs to open first (at least three are made).
  // params: saved layouts of tabs by name, taken before the first tab is made.
  CCoolTabWnd(INodeStatusDocument& document, const std::vector<std::string>& names = {},
              QWidget* parent = nullptr,
              std::map<std::string, std::unique_ptr<CNSVParam>> params = {});
  ~CCoolTabWnd() override;

  CNodeStatusDB& DB() { return *m_db; }
  QTabWidget& Tabs() { return *m_tabs; }
  CNodeStatusTabBar& Bar() { return *m_bar; }
  CNodeStatusView* View(int index) const;
  CNodeStatusView* CurrentView() const;
  QPushButton* Button(unsigned id) const;

  CNodeStatusView* CreateTab(const std::string& name = {});
  int FindTab(const std::string& name) const;
  void CloseTabAt(int index, bool deleteLayout);
  void SetLabel(CNodeStatusView* view, const std::string& label);
  // The tab's layout, made on first use (a copy of the first tab's when there is one).
  CNSVParam& ParamOf(const std::string& name);
  void RenameParam(const std::string& from, const std::string& to);
  std::map<std::string, std::unique_ptr<CNSVParam>>& Params() { return m_params; }

  // The console document whose property sheet follows the current cell (none in tests).
  void SetAdminDocument(CAdminDoc* document) { m_adminDoc = document; }
  CAdminDoc* AdminDocument() const { return m_adminDoc; }

  // The view of the window's last node Cut; null when none, or when it was closed since.
  CNodeStatusView* CutSource() const;
  void SetCutSource(CNodeStatusView* view) { m_cutSource = view; }

  bool IsCommandEnabled(unsigned id) const;
  void OnCommand(unsigned id);
  void UpdateButtons();

  // Message 1925: the tab at `index` becomes current (nothing when it is already); the
  // buttons are refreshed either way.
  void ActivateTab(int index);
  // Message 1529: the servers' stored tabs are read again and the tab named by the last
  // PostReload becomes current.
  void OnRefreshTab();
  const std::string& PendingTab() const { return m_reactivate; }
  // Message 1531: when every tab was made before the document held saved layouts and it
  // holds some now (it was read since), the tabs of those layouts replace them. True when
  // the tabs were replaced.
  bool SyncWithLoadedLayouts(const std::vector<std::string>& names,
                             std::map<std::string, std::unique_ptr<CNSVParam>> params);
  // The tabs were made from saved layouts, or written into them: no later sync.
  void DisarmSync() { m_syncArmed = false; }
  bool IsSyncArmed() const { return m_syncArmed; }
  // A stored layout too old to merge: a new layout takes its place under its name. Returns
  // the new one.
  CNSVParam& ReplaceStoredParam(const std::string& name, std::unique_ptr<CNSVParam> fresh);

  // --- INodeStatusTabHost ---
  int GetTabCount() const override;
  INodeStatusView* GetTab(int index) const override;
  INodeStatusView* FindOrCreateTab(const std::string& name) override;
  INodeStatusView* AddAutoNamedTab() override;
  void CloseTab(INodeStatusView* view, bool keepLayout) override;
  void PostReload(const std::string& activate) override;

 private:
  void RemoveCurrentTab();
  void MoveCurrent(int by);

  INodeStatusDocument& m_document;
  std::unique_ptr<CNodeStatusDB> m_db;
  CNodeStatusTabBar* m_bar;
  QTabWidget* m_tabs;
  std::map<unsigned, QPushButton*> m_buttons;
  std::map<std::string, std::unique_ptr<CNSVParam>> m_params;
  std::string m_reactivate;
  CAdminDoc* m_adminDoc = nullptr;
  bool m_syncArmed = false;
  // Closed tabs whose views are not deleted yet.
  std::vector<QPointer<CNodeStatusView>> m_closing;
  QPointer<CNodeStatusView> m_cutSource;
};
