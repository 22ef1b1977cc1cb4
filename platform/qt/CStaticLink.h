#pragma once

// A text that works as a link: drawn underlined in the link colour (blue) with the hand
// cursor, and reporting a click with the left button to whoever handles it. It stays out of
// the Tab chain, as a static does; a read-only page keeps it enabled.

#include <QLabel>

class CStaticLink : public QLabel {
  Q_OBJECT

 public:
  explicit CStaticLink(const QString& text = QString(), QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool m_pressed = false;
};
