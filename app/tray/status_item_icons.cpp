/*
 * Maps each tray state to a glyph of the icon font and renders that glyph into a QIcon holding one
 * pixmap per common tray size.
 */
#include "tray/status_item_icons.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

#include "screens/icons.h"

QString statusItemGlyph(StatusItemViewModel::Icon icon) {
  switch (icon) {
    case StatusItemViewModel::Icon::disconnected:
      return Icons::lockOpen();
    case StatusItemViewModel::Icon::busy:
      return Icons::sync();
    case StatusItemViewModel::Icon::connected:
      return Icons::lock();
    case StatusItemViewModel::Icon::error:
      return Icons::error();
  }
  // Reached only for a value outside the enum.
  return {};
}

QIcon statusItemIcon(StatusItemViewModel::Icon icon, const QColor& color, bool templateImage) {
  // Menu bars ask for 16 to 22 pixels, twice that on Retina screens; X11 trays up to 64.
  static constexpr int kSizes[] = {16, 18, 22, 24, 32, 36, 44, 48, 64};
  const QString glyph = statusItemGlyph(icon);
  QFont font(Icons::family());
  QIcon out;
  for (const int size : kSizes) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    font.setPixelSize(size);
    painter.setFont(font);
    // Template images are drawn black and marked as a mask, so the system tints them and `color`
    // is ignored.
    painter.setPen(templateImage ? QColor(Qt::black) : color);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    // The painter must end before the pixmap is copied into the icon.
    painter.end();
    out.addPixmap(pixmap);
  }
  out.setIsMask(templateImage);
  return out;
}
