/*
 * Shows local HTML help pages in a window with its own navigation, note line and text search. The
 * constructor builds the widgets and connects them; after that the text browser holds the state
 * that counts, namely the current page, its history and the text cursor from which a search goes
 * on. Callers enter through ShowPage, while clicked links pass through FollowLink, which checks
 * the target before the browser loads it. The folder of the contents page serves both as the
 * source of the style sheet and as the limit for links.
 */
#include "CHelpWindow.h"

#include "ResourceStrings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr unsigned IDS_HELP_TITLE = 61700;
constexpr unsigned IDS_HELP_CONTENTS = 61701;
constexpr unsigned IDS_HELP_BACK = 61702;
constexpr unsigned IDS_HELP_FORWARD = 61703;
constexpr unsigned IDS_HELP_FIND = 61704;
constexpr unsigned IDS_HELP_NOT_FOUND = 61706;
constexpr unsigned IDS_HELP_FIND_NEXT = 61709;
constexpr unsigned IDS_HELP_FIND_PREVIOUS = 61710;

// For tool tips, which would show the mark literally: "Find &next" becomes "Find next".
QString WithoutMnemonic(QString text) { return text.remove(QLatin1Char('&')); }

}  // namespace

CHelpWindow::CHelpWindow(const QString& contentsPage, QWidget* parent)
    : QWidget(parent, Qt::Window), m_contentsPage(contentsPage) {
  setObjectName(QStringLiteral("helpWindow"));
  setWindowTitle(ResString(IDS_HELP_TITLE));
  setWindowIcon(QIcon::fromTheme(QStringLiteral("help-contents")));
  // Never what keeps the console running, nor what ends it.
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(760, 600);

  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_contents = bar->addAction(QIcon::fromTheme(QStringLiteral("help-contents")),
                              ResString(IDS_HELP_CONTENTS), this, [this] { ShowContents(); });
  m_back =
      bar->addAction(QIcon::fromTheme(QStringLiteral("go-previous")), ResString(IDS_HELP_BACK));
  m_forward =
      bar->addAction(QIcon::fromTheme(QStringLiteral("go-next")), ResString(IDS_HELP_FORWARD));
  m_back->setShortcut(QKeySequence::Back);
  m_forward->setShortcut(QKeySequence::Forward);
  // Both start disabled as there is no history yet; the browser's availability signals switch them
  // from then on.
  m_back->setEnabled(false);
  m_forward->setEnabled(false);

  m_note = new QLabel(this);
  m_note->setObjectName(QStringLiteral("helpNote"));
  m_note->setWordWrap(true);
  m_note->setMargin(6);
  m_note->setAutoFillBackground(true);
  m_note->setBackgroundRole(QPalette::ToolTipBase);
  m_note->setForegroundRole(QPalette::ToolTipText);
  m_note->hide();

  m_browser = new QTextBrowser(this);
  m_browser->setObjectName(QStringLiteral("helpBrowser"));
  // Links are followed here, and only to pages of the help folder.
  m_browser->setOpenLinks(false);
  connect(m_browser, &QTextBrowser::anchorClicked, this, &CHelpWindow::FollowLink);
  // The pages' own style sheet (the browser does not follow their link to it).
  QFile css(QFileInfo(m_contentsPage).absoluteDir().filePath(QStringLiteral("style.css")));
  // A missing file has size 0 and then fails to open, so the pages are shown unstyled. The default
  // style sheet applies only to HTML loaded after it is set, so this must come before the first
  // setSource.
  if (css.size() < 64 * 1024 && css.open(QIODevice::ReadOnly))
    m_browser->document()->setDefaultStyleSheet(QString::fromUtf8(css.readAll()));
  connect(m_back, &QAction::triggered, m_browser, &QTextBrowser::backward);
  connect(m_forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
  connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
  connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
  // The title follows every change of source, whether by link, history or ShowPage. A page without
  // a title leaves the plain window title.
  connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = m_browser->documentTitle();
    setWindowTitle(title.isEmpty() ? ResString(IDS_HELP_TITLE)
                                   : ResString(IDS_HELP_TITLE) + QStringLiteral(" - ") + title);
  });

  auto* findRow = new QHBoxLayout;
  auto* findLabel = new QLabel(ResString(IDS_HELP_FIND), this);
  m_find = new QLineEdit(this);
  m_find->setObjectName(QStringLiteral("helpFind"));
  m_find->setClearButtonEnabled(true);
  findLabel->setBuddy(m_find);
  auto* next = new QToolButton(this);
  next->setIcon(QIcon::fromTheme(QStringLiteral("go-down-search")));
  next->setToolTip(WithoutMnemonic(ResString(IDS_HELP_FIND_NEXT)));
  auto* previous = new QToolButton(this);
  previous->setIcon(QIcon::fromTheme(QStringLiteral("go-up-search")));
  previous->setToolTip(WithoutMnemonic(ResString(IDS_HELP_FIND_PREVIOUS)));
  m_findStatus = new QLabel(this);
  findRow->addWidget(findLabel);
  findRow->addWidget(m_find, 1);
  findRow->addWidget(previous);
  findRow->addWidget(next);
  findRow->addWidget(m_findStatus);
  connect(m_find, &QLineEdit::returnPressed, this, [this] { FindInPage(m_find->text()); });
  // The "not found" message belongs to the old text, so editing removes it.
  connect(m_find, &QLineEdit::textChanged, this, [this] { m_findStatus->clear(); });
  connect(next, &QToolButton::clicked, this, [this] { FindInPage(m_find->text()); });
  connect(previous, &QToolButton::clicked, this, [this] { FindInPage(m_find->text(), true); });
  auto* findKey = new QAction(this);
  findKey->setShortcut(QKeySequence::Find);
  connect(findKey, &QAction::triggered, this, [this] {
    m_find->setFocus();
    m_find->selectAll();
  });
  // The action has no button or menu entry; adding it to the window is what makes its shortcut
  // work.
  addAction(findKey);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 6);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(m_note);
  layout->addWidget(m_browser, 1);
  findRow->setContentsMargins(6, 6, 6, 0);
  layout->addLayout(findRow);
}

// Loads the page before the window appears and drops the result of an earlier search. A minimized
// window is restored first, since show() alone would leave it minimized.
void CHelpWindow::ShowPage(const QString& path, const QString& note) {
  m_browser->setSource(QUrl::fromLocalFile(path));
  SetNote(note);
  m_findStatus->clear();
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void CHelpWindow::ShowContents() {
  m_browser->setSource(QUrl::fromLocalFile(m_contentsPage));
  SetNote({});
}

QString CHelpWindow::CurrentPage() const { return m_browser->source().toLocalFile(); }

// isVisibleTo ignores whether the window itself is on screen, so a note can be read back even
// while the window is hidden.
QString CHelpWindow::Note() const { return m_note->isVisibleTo(this) ? m_note->text() : QString(); }

void CHelpWindow::SetNote(const QString& note) {
  m_note->setText(note);
  m_note->setVisible(!note.isEmpty());
}

// Opens a clicked link in three steps: scroll within the page, resolve against the current page,
// then check the folder. A refused link leaves page and note as they are.
void CHelpWindow::FollowLink(const QUrl& url) {
  // A link inside the page only scrolls.
  if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment()) {
    m_browser->scrollToAnchor(url.fragment());
    return;
  }
  // From /a/help/3.html the link "5.html#part" becomes /a/help/5.html#part; the fragment stays in
  // the target, so the browser also scrolls to it.
  const QUrl target = m_browser->source().resolved(url);
  if (!target.isLocalFile()) return;
  // Canonical paths remove ".." and symbolic links from the folder names, so two spellings of one
  // folder compare equal. The page must lie directly in the folder: "../x.html" and "sub/x.html"
  // are both refused.
  const QString folder = QFileInfo(m_contentsPage).absoluteDir().canonicalPath();
  const QFileInfo page(target.toLocalFile());
  if (!page.isFile() || page.absoluteDir().canonicalPath() != folder) return;
  m_browser->setSource(target);
  SetNote({});
}

// The search starts at the browser's text cursor and a hit becomes the selection, so repeating the
// call moves on to the next hit. Empty text returns false and leaves the status line alone.
bool CHelpWindow::FindInPage(const QString& text, bool backward) {
  if (text.isEmpty()) return false;
  const QTextDocument::FindFlags flags =
      backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  bool found = m_browser->find(text, flags);
  if (!found) {
    // Once around: from the other end of the page.
    QTextCursor cursor = m_browser->textCursor();
    // With a single occurrence already selected, the first search fails and this second one, from
    // the page's end or start, selects the same place again. There is no third try, so a text that
    // is absent ends here.
    cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    m_browser->setTextCursor(cursor);
    found = m_browser->find(text, flags);
  }
  m_findStatus->setText(found ? QString() : ResString(IDS_HELP_NOT_FOUND));
  return found;
}
