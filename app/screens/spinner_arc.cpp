#include "screens/spinner_arc.h"

#include <QPainter>

#include "screens/arc_painter.h"

SpinnerArc::SpinnerArc(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void SpinnerArc::setColor(const QColor& color) {
  if (color == m_color) return;
  m_color = color;
  emit changed();
  update();
}

void SpinnerArc::setLineWidth(qreal width) {
  if (qFuzzyCompare(width, m_lineWidth)) return;
  m_lineWidth = width;
  emit changed();
  update();
}

void SpinnerArc::paint(QPainter* painter) {
  ArcPainter::strokeArcs(*painter, QRectF(0, 0, width(), height()), m_color, m_lineWidth, {-90}, 270);
}
