#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The spinner's picture: one open arc of 270 degrees clockwise from 12 o'clock, with round ends,
// painted only when its colour or width changes; the turning is the item's own rotation. A shape
// antialiased by a multisampled layer would cost a software renderer about 100 ms before the
// window's first frame, which shows this spinner.
class SpinnerArc : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
  Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY changed)

 public:
  explicit SpinnerArc(QQuickItem* parent = nullptr);

  QColor color() const { return m_color; }
  void setColor(const QColor& color);
  qreal lineWidth() const { return m_lineWidth; }
  void setLineWidth(qreal width);

  void paint(QPainter* painter) override;

 signals:
  void changed();

 private:
  QColor m_color;
  qreal m_lineWidth = 4;
};
