/*
 * Paints a start-up picture in code and shows it as a splash window that closes itself. The
 * constructor builds the pixmap, shows the window and hands the closing callback to the scheduler;
 * ShowStartUp wraps this with the start-up values and deletion on close. On each repaint
 * drawContents lays the text over the pixmap inside TextRect.
 */
#include "CXRSplashWnd.h"

#include "util/StringTable.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

namespace {

constexpr unsigned kAppTitleId = 57344;

}  // namespace

// An unknown id gives a null pixmap. The title is loaded on each call, so the string table must be
// filled before the splash is made.
QPixmap CXRSplashWnd::Bitmap(int bitmapId) {
  if (bitmapId != kStartUpBitmap) return {};
  QPixmap picture(520, 316);
  QPainter painter(&picture);
  QLinearGradient sky(0, 0, 0, 316);
  sky.setColorAt(0.0, QColor(8, 24, 64));
  sky.setColorAt(1.0, QColor(24, 72, 140));
  painter.fillRect(picture.rect(), sky);
  painter.setPen(QColor(255, 255, 255));
  QFont title(QStringLiteral("Arial"));
  title.setPixelSize(30);
  title.setBold(true);
  painter.setFont(title);
  const std::string name = LoadResString(kAppTitleId);
  painter.drawText(QRect(20, 110, 480, 90), Qt::AlignCenter | Qt::TextWordWrap,
                   QString::fromStdString(name));
  painter.setPen(QColor(120, 170, 230));
  painter.drawLine(60, 210, 460, 210);
  return picture;
}

CXRSplashWnd::CXRSplashWnd(int bitmapId, QString text, int displayMs, QColor textColor,
                           Scheduler scheduler)
    : QSplashScreen(Bitmap(bitmapId)), m_text(std::move(text)), m_color(textColor) {
  setObjectName(QStringLiteral("CXRSplashWnd"));
  if (!scheduler) {
    // With the splash as its context object, the timer is dropped if the splash is destroyed
    // first. A scheduler passed in has no such tie and must not run the callback after that.
    scheduler = [this](int ms, std::function<void()> callback) {
      QTimer::singleShot(ms, this, std::move(callback));
    };
  }
  show();
  scheduler(displayMs, [this] { close(); });
}

CXRSplashWnd* CXRSplashWnd::ShowStartUp(const QString& buildNumber, Scheduler scheduler) {
  auto* splash = new CXRSplashWnd(kStartUpBitmap, buildNumber, kStartUpDisplayMs,
                                  QColor(0, 255, 255), std::move(scheduler));
  // This is set after the constructor has handed over the callback, so the callback must run
  // later, as a timer's does. Once the splash closes, the returned pointer is no longer valid.
  splash->setAttribute(Qt::WA_DeleteOnClose);
  return splash;
}

// Only the height is taken from the measurement; the 10000 leaves wrapped text room to grow. A
// measured height of 30 in a 520 wide window gives the rectangle (0, 5, 520, 30).
QRect CXRSplashWnd::TextRect() const {
  const QFontMetrics metrics(font());
  const QRect area = rect();
  const QRect measured = metrics.boundingRect(QRect(0, 0, area.width(), 10000),
                                              Qt::AlignHCenter | Qt::TextWordWrap, m_text);
  return QRect(area.left(), area.top() + 5, area.width(), measured.height());
}

void CXRSplashWnd::drawContents(QPainter* painter) {
  painter->setBackgroundMode(Qt::TransparentMode);
  painter->setPen(m_color);
  painter->drawText(TextRect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_text);
}

// The base class hides the splash on a click, so its handler is deliberately not called.
void CXRSplashWnd::mousePressEvent(QMouseEvent*) {}
