// The web engine on this machine's test platform: a page served on a loopback address loads
// with success and shows its title. The embedded web view relies on exactly that.

#include "LoopbackPage.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

constexpr int kDeadlineMs = 20000;

TEST(WebEngine, LoadsALoopbackPageAndShowsItsTitle) {
  LoopbackPage page(QStringLiteral("Loopback Page"), QStringLiteral("Served for the web view."));
  ASSERT_TRUE(page.Listen(QStringLiteral("127.0.0.24")));
  QWebEngineView view;
  view.resize(640, 480);
  view.show();
  QSignalSpy finished(&view, &QWebEngineView::loadFinished);
  view.load(QUrl(page.Url()));
  // Bounded: a hang fails here instead of at ctest's time-out.
  QElapsedTimer clock;
  clock.start();
  while (finished.isEmpty() && clock.elapsed() < kDeadlineMs) QTest::qWait(50);
  ASSERT_EQ(finished.size(), 1) << "no load finished";
  EXPECT_TRUE(finished.at(0).at(0).toBool()) << "the load failed";
  while (view.title() != QLatin1String("Loopback Page") && clock.elapsed() < kDeadlineMs)
    QTest::qWait(50);
  EXPECT_EQ(view.title(), QStringLiteral("Loopback Page"));
  EXPECT_GE(page.Requests(), 1);
}

}  // namespace
