#pragma once

// The main tree's Find box (dialog 1179, help id 98): modeless, one for the program, over the
// main view that opened it. It edits the shared find settings; "Find Next" copies its
// controls into them and runs Find Again (57640) on the view.

#include <QDialog>
#include <QPointer>

#include <functional>

class CMainView;

class CMainViewFindDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 1179;
  static constexpr unsigned kHelpId = 98;
  // Posted by the main view when it loses the activation.
  static constexpr unsigned WM_FIND_CHECK_ACTIVE = 1619;
  static constexpr unsigned ID_EDIT_FIND = 57636;
  static constexpr unsigned ID_EDIT_REPEAT = 57640;
  enum : int {
    IDC_FIND_NEXT = 2179,
    IDC_HELP = 9,
    IDC_CANCEL = 2,
    IDC_WHAT = 2171,
    IDC_WHOLE_WORD = 2172,
    IDC_MATCH_CASE = 2173,
    IDC_BACKWARDS = 2174,
    IDC_COLUMN0 = 2176,
    IDC_COLUMN1 = 2177,
    IDC_COLUMN2 = 2178,
    IDC_EXACT_PHRASE = 2182,
  };

  // The open dialog, or null.
  static CMainViewFindDlg* Instance();
  // Command 57636: opens the dialog over the view unless one is open.
  static CMainViewFindDlg* Open(CMainView& view);
  // Find (57636) is enabled while the tree has items and no dialog is open.
  static bool CanOpen(CMainView& view);
  // The view's activation: deactivated, it posts 1619 to the open dialog; activated with an
  // empty tree, it closes the dialog.
  static void OnMainViewActivation(CMainView& view, bool activate);
  // Whether the active view of the active child window is a main view (null: asks the main
  // window). Tests set it.
  static void SetActiveMainViewQuery(std::function<bool()> query);

  // The controls into the settings.
  void StoreSettings();

 protected:
  bool event(QEvent* event) override;

 private:
  explicit CMainViewFindDlg(CMainView& view);
  void UpdateFindNext();
  void OnFindNext();
  bool MainViewActive() const;

  QPointer<CMainView> m_view;
};
