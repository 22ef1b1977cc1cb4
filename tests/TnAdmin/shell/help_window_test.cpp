// The console's own help window on the shipped help pages: a context number opens its page,
// a missing one the contents with a note; Contents, Back and Forward; links stay inside the
// help folder; search in the page; quit closes it. And F1 on the main tree opens the tree's
// page (its context id 3).

#include "CHelpService.h"
#include "CHelpWindow.h"
#include "CMainView.h"
#include "ConsoleStartUp.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

class HelpWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterConsoleStrings(); }
  // HELP_DIR is the shipped help folder; the service wants the folder above it.
  CHelpService help{QDir(QStringLiteral(HELP_DIR "/..")).absolutePath().toStdString() + "/"};
  CHelpWindow* Window() { return help.WindowOpener().Window(); }
  static QString Name(const QString& path) { return QFileInfo(path).fileName(); }
};

TEST_F(HelpWindowTest, ContextPagesOrTheContentsWithANote) {
  ASSERT_TRUE(help.IsAvailable());
  ASSERT_TRUE(help.WinHelp(CHelpService::kContextBase + 3, CHelpService::HELP_CONTEXT));
  ASSERT_NE(Window(), nullptr);
  EXPECT_TRUE(Window()->isVisible());
  EXPECT_EQ(Name(Window()->CurrentPage()), "3.html");
  EXPECT_EQ(Window()->Note(), "");
  EXPECT_EQ(Window()->windowTitle(), "Help - The main window");

  // No page of its own: the contents, saying so. One window serves every request.
  CHelpWindow* first = Window();
  ASSERT_TRUE(help.WinHelp(CHelpService::kContextBase + 1234, CHelpService::HELP_CONTEXT));
  EXPECT_EQ(Window(), first);
  EXPECT_EQ(Name(Window()->CurrentPage()), "contents.html");
  EXPECT_EQ(Window()->Note(),
            "There is no help page for this window (context 1234). The contents "
            "are shown instead.");
  ASSERT_TRUE(help.WinHelp(CHelpService::kContextBase + 2065, CHelpService::HELP_CONTEXT));
  EXPECT_EQ(Name(Window()->CurrentPage()), "2065.html");
  EXPECT_EQ(Window()->Note(), "");
  ASSERT_TRUE(help.WinHelp(0, CHelpService::HELP_INDEX));
  EXPECT_EQ(Name(Window()->CurrentPage()), "index.html");

  help.WinHelp(0, CHelpService::HELP_QUIT);
  EXPECT_FALSE(Window()->isVisible());
}

TEST_F(HelpWindowTest, ContentsBackForwardAndLinksInsideTheHelpFolder) {
  ASSERT_TRUE(help.WinHelp(0, CHelpService::HELP_FINDER));
  CHelpWindow& w = *Window();
  EXPECT_EQ(Name(w.CurrentPage()), "contents.html");
  EXPECT_FALSE(w.BackAction()->isEnabled());

  emit w.Browser()->anchorClicked(QUrl(QStringLiteral("3.html")));
  EXPECT_EQ(Name(w.CurrentPage()), "3.html");
  EXPECT_TRUE(w.BackAction()->isEnabled());
  emit w.Browser()->anchorClicked(QUrl(QStringLiteral("keyboard.html")));
  EXPECT_EQ(Name(w.CurrentPage()), "keyboard.html");
  w.BackAction()->trigger();
  EXPECT_EQ(Name(w.CurrentPage()), "3.html");
  EXPECT_TRUE(w.ForwardAction()->isEnabled());
  w.ForwardAction()->trigger();
  EXPECT_EQ(Name(w.CurrentPage()), "keyboard.html");
  w.ContentsAction()->trigger();
  EXPECT_EQ(Name(w.CurrentPage()), "contents.html");

  // Nothing outside the folder, no web address, no missing page.
  for (const char* link :
       {"../TnTOD.tip", "https://example.com/", "missing.html", "file:///etc/passwd"}) {
    emit w.Browser()->anchorClicked(QUrl(QString::fromLatin1(link)));
    EXPECT_EQ(Name(w.CurrentPage()), "contents.html") << link;
  }
}

TEST_F(HelpWindowTest, SearchInThePage) {
  ASSERT_TRUE(help.WinHelp(CHelpService::kContextBase + 3, CHelpService::HELP_CONTEXT));
  CHelpWindow& w = *Window();
  ASSERT_TRUE(w.FindInPage(QStringLiteral("ISDN")));
  const int first = w.Browser()->textCursor().selectionStart();
  EXPECT_EQ(w.Browser()->textCursor().selectedText(), "ISDN");
  // Again: the next one; on past the last it wraps around to the first.
  ASSERT_TRUE(w.FindInPage(QStringLiteral("ISDN")));
  EXPECT_GT(w.Browser()->textCursor().selectionStart(), first);
  for (int i = 0; i < 10 && w.Browser()->textCursor().selectionStart() != first; ++i)
    ASSERT_TRUE(w.FindInPage(QStringLiteral("ISDN")));
  EXPECT_EQ(w.Browser()->textCursor().selectionStart(), first);
  EXPECT_FALSE(w.FindInPage(QStringLiteral("no such words here")));
  // The find field searches on Enter.
  w.FindEdit()->setText(QStringLiteral("Folders"));
  emit w.FindEdit()->returnPressed();
  EXPECT_EQ(w.Browser()->textCursor().selectedText().toLower(), "folders");
}

class HelpKeyTest : public shelltest::ConsoleTest {};

TEST_F(HelpKeyTest, F1OnTheTreeOpensTheTreesPage) {
  const QString pages = QString::fromStdString(folder) + QStringLiteral("/help/");
  QDir().mkpath(pages);
  for (const char* page : {"contents.html", "3.html"})
    QFile::copy(QStringLiteral(HELP_DIR "/") + QLatin1String(page), pages + QLatin1String(page));
  ASSERT_TRUE(StartActive());
  auto* view = Frame().MdiArea()->findChild<CMainView*>();
  ASSERT_NE(view, nullptr);
  view->TreeView().setFocus();
  // The idle update enables the help commands.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Frame().Router().Action(57670)->isEnabled(); }, 60000));
  QTest::keyClick(&view->TreeView(), Qt::Key_F1);
  CHelpWindow* window = app->Help().WindowOpener().Window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(QFileInfo(window->CurrentPage()).fileName(), "3.html");
  EXPECT_EQ(window->Note(), "");
  // Help > Contents shows the contents.
  ASSERT_TRUE(Frame().Router().Execute(57667));
  EXPECT_EQ(QFileInfo(window->CurrentPage()).fileName(), "contents.html");
  window->close();
}

}  // namespace
