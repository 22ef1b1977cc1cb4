#pragma once

// The console's own help window: the local help pages in a browser of their own, with
// Contents, Back and Forward, a note line (shown when the asked page is missing) and a
// search in the page. Only pages of the help folder are followed; other links are ignored.

#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QTextBrowser;

class CHelpWindow : public QWidget {
  Q_OBJECT

 public:
  // contentsPage: the page that Contents shows.
  explicit CHelpWindow(const QString& contentsPage, QWidget* parent = nullptr);

  // Shows a page; a non-empty note stands above it until another page is shown.
  void ShowPage(const QString& path, const QString& note = {});
  void ShowContents();
  // Selects the next (or previous) occurrence in the page, wrapping around once; false
  // when the page does not hold the text.
  bool FindInPage(const QString& text, bool backward = false);

  QString CurrentPage() const;
  QString Note() const;
  QTextBrowser* Browser() const { return m_browser; }
  QLineEdit* FindEdit() const { return m_find; }
  QAction* BackAction() const { return m_back; }
  QAction* ForwardAction() const { return m_forward; }
  QAction* ContentsAction() const { return m_contents; }

 private:
  void SetNote(const QString& note);
  void FollowLink(const QUrl& url);

  QString m_contentsPage;
  QTextBrowser* m_browser = nullptr;
  QLabel* m_note = nullptr;
  QLineEdit* m_find = nullptr;
  QLabel* m_findStatus = nullptr;
  QAction* m_contents = nullptr;
  QAction* m_back = nullptr;
  QAction* m_forward = nullptr;
};
