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
  QPen pen(stroke, kLineWidth);
  pen.setCapStyle(Qt::RoundCap);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->setRenderHint(QPainter::Antialiasing);
  // The arcs lie half a line width inside the item, so the item (the arcs' area plus one line
  // width) holds the whole stroke and the round ends are not cut. Qt counts angles anticlockwise
  // in 1/16 degree, so a sweep that runs clockwise on screen, as the turning does, is negative.
  const qreal inset = kLineWidth / 2;
  const QRectF bounds = QRectF(0, 0, width(), height()).adjusted(inset, inset, -inset, -inset);
  const int sweep = qRound(-kSweepDegrees * 16);
  painter->drawArc(bounds, 0, sweep);
  painter->drawArc(bounds, 180 * 16, sweep);
}
