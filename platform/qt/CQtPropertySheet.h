#pragma once

// A property sheet: a dialog with one tab per page and the buttons OK, Cancel and (unless
// turned off) Apply. Pages are built when first shown. The buttons keep the ids of the
// system's sheets (IDOK 1, IDCANCEL 2, Apply 12321) as control names.

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <utility>
#include <vector>

class CQtPropertyPage;
class QDialogButtonBox;
class QTabWidget;

class CQtPropertySheet : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kIdOk = 1;
  static constexpr int kIdCancel = 2;
  static constexpr int kIdApply = 0x3021;

  explicit CQtPropertySheet(const QString& caption, QWidget* parent = nullptr);
  ~CQtPropertySheet() override;

  // The sheet takes ownership of the page.
  void AddPage(CQtPropertyPage* page);
  // Takes the page out of the sheet; the caller owns it again.
  void RemovePage(CQtPropertyPage* page);
  void SetPageTitle(CQtPropertyPage* page, const QString& title);
  int PageCount() const { return static_cast<int>(m_pages.size()); }
  CQtPropertyPage* Page(int index) const;
  CQtPropertyPage* ActivePage() const;
  int GetActiveIndex() const;
  bool SetActivePage(int index);
  void SetApplyButtonVisible(bool visible);
  QTabWidget* Tabs() const { return m_tabs; }
  QPushButton* Button(int id) const;
  QDialogButtonBox* ButtonBox() const { return m_buttons; }

  // Apply on every created page; false when a page refused. The pages count as unmodified
  // only when every page applied.
  bool ApplyAll();

  void done(int result) override;

 protected:
  // Called once, before the sheet is first shown (after its first page is built).
  virtual void OnInitDialog() {}
  // Called once when the sheet closes, while its position and pages are still valid.
  virtual void OnDestroyWindow() {}

  void showEvent(QShowEvent* event) override;

 private:
  friend class CQtPropertyPage;
  void PageModifiedChanged();
  void OnCurrentChanged(int index);

  QTabWidget* m_tabs;
  QDialogButtonBox* m_buttons;
  // OK, Cancel and Apply by id, so that looking one up does not search the box by name.
  std::pair<int, QPointer<QPushButton>> m_standardButtons[3];
  std::vector<CQtPropertyPage*> m_pages;
  int m_lastIndex = -1;
  bool m_initialised = false;
  bool m_destroyed = false;
  bool m_switching = false;
};
