// A picture of the web view on its engine showing a loopback page, for a person to look at:
// build/screenshots/web_view.png.

#include "CAdminDoc.h"
#include "CIEFrame.h"
#include "CIEView.h"
#include "CWebEngineBackend.h"
#include "ConsoleStrings.h"
#include "LoopbackPage.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QTest>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

// One budget covers both waits of the test: the clock starts once, so time spent on the title is
// missing from the wait for the picture.
constexpr int kDeadlineMs = 20000;

TEST(WebViewOnTheEngine, ShowsALoopbackPageAndSavesAScreenshot) {
  RegisterConsoleStrings();
  RegisterWebBrowserTables();
  LoopbackPage page(QStringLiteral("ZLM Device Pages"),
                    QStringLiteral("A page served on a loopback address for the web view."));
  ASSERT_TRUE(page.Listen(QStringLiteral("127.0.0.24")));
  CAdminDoc doc;
  doc.SetTitle("Console");
  QMdiArea area;
  area.resize(760, 460);
  auto* frame = new CIEFrame(nullptr, &doc);
  auto engine = std::make_unique<CWebEngineBackend>();
  // The raw pointer is taken before the engine moves into the view, because the test still needs
  // it to ask for the loading state and the page's widget.
  CWebEngineBackend* backend = engine.get();
  frame->SetView(new CIEView(std::move(engine)));
  frame->UpdateFrameTitle();
  area.addSubWindow(frame);
  area.show();
  frame->showMaximized();
  frame->WebView()->SetFrameAnimation(200);
  frame->WebView()->Navigate(page.Url());

  QElapsedTimer clock;
  clock.start();
  const QString title = QStringLiteral("Console - Web Browser - ZLM Device Pages");
  // Both conditions are needed: the title can change while the page is still loading.
  while ((frame->windowTitle() != title || backend->IsLoading()) && clock.elapsed() < kDeadlineMs)
    QTest::qWait(50);
  ASSERT_EQ(frame->windowTitle(), title);
  EXPECT_EQ(frame->AddressBox()->currentText(), page.Url());
  EXPECT_EQ(frame->AddressBox()->count(), 1);

  // The page shows once the engine has painted it: wait for a frame that is not all one colour.
  QImage shot;
  // Grabs the whole area for the file, but judges the engine's widget alone, since frame and
  // address bar would always add colours. Every third pixel of the upper left part is compared
  // with one reference pixel.
  auto painted = [&] {
    shot = area.grab().toImage();
    const QImage pageOnly = backend->View()->grab().toImage();
    if (pageOnly.isNull()) return false;
    const QRgb first = pageOnly.pixel(pageOnly.width() / 4, 40);
    for (int y = 10; y < std::min(pageOnly.height(), 120); y += 3)
      for (int x = 10; x < pageOnly.width() / 2; x += 3)
        if (pageOnly.pixel(x, y) != first) return true;
    return false;
  };
  while (!painted() && clock.elapsed() < kDeadlineMs) QTest::qWait(100);
  // This call grabs again, so the saved picture is the one from here.
  EXPECT_TRUE(painted()) << "the engine painted nothing on this platform";
  ASSERT_TRUE(QDir().mkpath(QStringLiteral(SCREENSHOT_DIR)));
  const QString path = QStringLiteral(SCREENSHOT_DIR "/web_view.png");
  ASSERT_TRUE(shot.save(path)) << path.toStdString();
  frame->CloseWithoutAsking();
}

}  // namespace
