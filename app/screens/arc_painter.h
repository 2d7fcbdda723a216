#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>
#include <initializer_list>

// The connection button's two turning arcs: open arcs of 126 degrees starting at 3 and at 9
// o'clock, stroked 3 wide with round ends in `color` at half opacity. The picture is painted again
// only when the colour changes; the turning is the item's own rotation, which moves the painted
// texture without painting.
class ArcPainter : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

 public:
  static constexpr qreal kLineWidth = 3.0;
  static constexpr qreal kSweepDegrees = 126.0;  // 0.7 pi
  static constexpr qreal kAlpha = 0.5;

  explicit ArcPainter(QQuickItem* parent = nullptr);

  QColor color() const { return m_color; }
  void setColor(const QColor& color);
  // How many times the picture has been painted.
  int paintCount() const { return m_paintCount; }

  void paint(QPainter* painter) override;

  // Strokes open arcs with round ends, antialiased, half a line width inside `item`, so the item
  // holds the whole stroke and the ends are not cut. Angles in degrees, clockwise on screen from 3
  // o'clock, as the turning runs.
  static void strokeArcs(QPainter& painter, const QRectF& item, const QColor& color, qreal lineWidth,
                         std::initializer_list<qreal> starts, qreal sweep);

 signals:
  void colorChanged();

 private:
  QColor m_color;
  int m_paintCount = 0;
};
