#pragma once

// A text that works as a link: drawn underlined in the link colour (blue) on a transparent
// background, with the hand cursor over it, and reporting a click with the left button to
// the dialog that handles it (clicked()). It stays out of the Tab chain, as a static does;
// a read-only page keeps it enabled.

#include <QColor>
#include <QLabel>

class CStaticLink : public QLabel {
  Q_OBJECT

 public:
  static constexpr QRgb kLinkColour = 0x0000FF;  // blue

  explicit CStaticLink(const QString& text = QString(), QWidget* parent = nullptr);

  // Takes over the dialog's static with that id: a link is returned as it is, a label is
  // replaced by a link with its text and alignment; null when there is no such static.
  static CStaticLink* SubclassDlgItem(QWidget* dialog, int id);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool m_pressed = false;
};
