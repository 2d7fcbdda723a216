// The turning arcs: what is painted, and that turning never paints again.
#include "screens/arc_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QTest>
#include <cmath>

namespace {

constexpr int kSize = 153;  // the arcs' 150 plus one line width

QImage paintArcs(const QColor& color) {
  ArcPainter arcs;
  arcs.setSize(QSizeF(kSize, kSize));
  arcs.setColor(color);
  QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  arcs.paint(&painter);
  return image;
}

// The pixel on the arcs' circle at `degrees`, counted anticlockwise from 3 o'clock.
QColor onCircle(const QImage& image, double degrees) {
  const double radius = 75;
  const double rad = degrees * M_PI / 180;
  const double c = kSize / 2.0;
  return image.pixelColor(int(c + radius * std::cos(rad)), int(c - radius * std::sin(rad)));
}

TEST(ArcPainter, TwoOpenArcsClockwiseFromThreeAndNineOClockAtHalfOpacity) {
  const QImage image = paintArcs(QColor(0xFF9800));
  // Clockwise on screen from 0 degrees to -126, and from 180 to 54.
  for (const double painted : {-5.0, -90.0, -120.0, 175.0, 90.0, 60.0}) {
    SCOPED_TRACE(painted);
    const QColor pixel = onCircle(image, painted);
    EXPECT_NEAR(pixel.alphaF(), 0.5, 0.06);
    EXPECT_EQ(pixel.toRgb().red(), 0xFF);
    EXPECT_NEAR(pixel.green(), 0x98, 3);
  }
  for (const double empty : {30.0, -150.0, -170.0, 45.0}) {
    SCOPED_TRACE(empty);
    EXPECT_EQ(onCircle(image, empty).alpha(), 0);
  }
  // Open arcs: nothing drawn towards the centre.
  EXPECT_EQ(image.pixelColor(kSize / 2, kSize / 2).alpha(), 0);
  EXPECT_EQ(image.pixelColor(kSize / 2 + 40, kSize / 2 + 10).alpha(), 0);
  // The round end reaches past the arc's end, and nothing is cut at the item's edge.
  EXPECT_GT(image.pixelColor(kSize - 2, kSize / 2).alpha(), 0);
}

TEST(ArcPainter, TurningDoesNotPaintAgainAndOnlyANewColourDoes) {
  QQuickWindow window;
  window.resize(200, 200);
  ArcPainter arcs(window.contentItem());
  arcs.setSize(QSizeF(kSize, kSize));
  arcs.setColor(QColor(0xFF9800));
  window.show();
  const auto render = [&] { window.grabWindow(); };
  render();
  const int first = arcs.paintCount();
  ASSERT_GE(first, 1);

  for (int step = 1; step <= 10; ++step) {
    arcs.setRotation(step * 36);
    render();
  }
  arcs.setColor(QColor(0xFF9800));  // the same colour again
  render();
  EXPECT_EQ(arcs.paintCount(), first);

  arcs.setColor(QColor(0x00C853));
  render();
  EXPECT_EQ(arcs.paintCount(), first + 1);
}

}  // namespace
