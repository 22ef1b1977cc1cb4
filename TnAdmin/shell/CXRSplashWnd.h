#pragma once

// The start-up splash: the start-up picture with a text (the build number) drawn over it
// near the top, closed after the display time. The timer is injected so that tests can
// close it when they choose.

#include <QColor>
#include <QSplashScreen>
#include <QString>

#include <functional>

class CXRSplashWnd : public QSplashScreen {
  Q_OBJECT

 public:
  // Runs the callback once after the milliseconds.
  using Scheduler = std::function<void(int ms, std::function<void()> callback)>;

  static constexpr int kStartUpBitmap = 953;
  static constexpr int kStartUpDisplayMs = 2500;

  // Shows the splash at once (a pop-up without parent). Null scheduler: a Qt timer.
  CXRSplashWnd(int bitmapId, QString text, int displayMs, QColor textColor,
               Scheduler scheduler = nullptr);

  // The start-up splash with the build number, deleted when it closes.
  static CXRSplashWnd* ShowStartUp(const QString& buildNumber, Scheduler scheduler = nullptr);

  // The picture of a bitmap id (953: the 520 x 316 start-up picture).
  static QPixmap Bitmap(int bitmapId);

  const QString& Text() const { return m_text; }
  QColor TextColor() const { return m_color; }
  // Where the text goes: from 5 pixels below the top, as high as the text.
  QRect TextRect() const;

 protected:
  void drawContents(QPainter* painter) override;
  // Clicks do not close it early; only the display time does.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QString m_text;
  QColor m_color;
};
