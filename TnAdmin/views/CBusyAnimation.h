#pragma once

// The small animation of the web view's address bar: a ring of dots that turns while a
// page loads and rests on its first frame otherwise. Two clips: a device's own pages and
// any other page.

#include <QTimer>
#include <QWidget>

class CBusyAnimation : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDevicePagesClip = 199;
  static constexpr int kOtherPagesClip = 200;
  static constexpr int kFrames = 12;

  explicit CBusyAnimation(QWidget* parent = nullptr);

  // Closes the clip shown and opens another (199 or 200; others show the second).
  void Open(int clipId);
  int Clip() const { return m_clip; }
  // Plays from the first frame to the last, repeatedly.
  void Play();
  // Stops and shows the first frame.
  void Stop();
  bool IsPlaying() const { return m_timer.isActive(); }
  int CurrentFrame() const { return m_frame; }

  QSize sizeHint() const override { return {42, 22}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer m_timer;
  int m_clip = kOtherPagesClip;
  int m_frame = 0;
};
