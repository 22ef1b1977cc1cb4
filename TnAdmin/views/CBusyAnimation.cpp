/*
 * Draws a ring of dots from a frame counter that a timer advances: a tick moves the counter on,
 * wrapping at kFrames, and requests a repaint, and painting derives a dot's opacity from how far
 * it lies behind the counter. Opening a clip stops the timer, so the ring rests until Play is
 * called.
 */
#include "CBusyAnimation.h"

#include <QPainter>

#include <cmath>

CBusyAnimation::CBusyAnimation(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("busyAnimation"));
  setFixedSize(42, 22);
  m_timer.setInterval(80);
  connect(&m_timer, &QTimer::timeout, this, [this] {
    m_frame = (m_frame + 1) % kFrames;
    update();
  });
}

void CBusyAnimation::Open(int clipId) {
  Stop();
  m_clip = clipId == kDevicePagesClip ? kDevicePagesClip : kOtherPagesClip;
  update();
}

void CBusyAnimation::Play() {
  m_frame = 0;
  m_timer.start();
  update();
}

void CBusyAnimation::Stop() {
  m_timer.stop();
  m_frame = 0;
  update();
}

void CBusyAnimation::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor base = m_clip == kDevicePagesClip ? palette().color(QPalette::Highlight)
                                                 : palette().color(QPalette::WindowText);
  const QPointF centre(width() / 2.0, height() / 2.0);
  const double radius = std::min(width(), height()) / 2.0 - 3;
  constexpr double kPi = 3.14159265358979323846;
  for (int i = 0; i < kFrames; ++i) {
    // The dot of the current frame is full; the ones behind it fade.
    const int age = (m_frame - i + kFrames) % kFrames;
    QColor dot = base;
    // With frame 2 current, dot 2 has age 0 and alpha 1, dot 1 about 0.92, and dot 3 has age 11
    // and 0.083, which the floor lifts to 0.15.
    dot.setAlphaF(IsPlaying() ? std::max(0.15, 1.0 - age / double(kFrames)) : 0.35);
    // The quarter turn subtracted puts dot 0 at the top.
    const double angle = 2 * kPi * i / kFrames - kPi / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)), 1.6,
                        1.6);
  }
}
