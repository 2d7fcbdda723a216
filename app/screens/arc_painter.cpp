#include "screens/arc_painter.h"

#include <QPainter>
#include <QPen>

ArcPainter::ArcPainter(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void ArcPainter::setColor(const QColor& color) {
  if (color == m_color) return;
  m_color = color;
  emit colorChanged();
  update();
}

void ArcPainter::paint(QPainter* painter) {
  ++m_paintCount;
  QColor stroke = m_color;
  stroke.setAlphaF(float(kAlpha));
  strokeArcs(*painter, QRectF(0, 0, width(), height()), stroke, kLineWidth, {0, 180}, kSweepDegrees);
}

void ArcPainter::strokeArcs(QPainter& painter, const QRectF& item, const QColor& color, qreal lineWidth,
                            std::initializer_list<qreal> starts, qreal sweep) {
  QPen pen(color, lineWidth);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal inset = lineWidth / 2;
  const QRectF bounds = item.adjusted(inset, inset, -inset, -inset);
  // Qt counts angles anticlockwise in 1/16 degree: clockwise on screen is negative.
  for (const qreal start : starts) painter.drawArc(bounds, qRound(-start * 16), qRound(-sweep * 16));
}
