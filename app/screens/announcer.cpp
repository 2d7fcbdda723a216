#include "screens/announcer.h"

#include <QAccessible>

void Announcer::alert(QQuickItem* item) {
  if (!item) return;
  QAccessibleEvent event(item, QAccessible::Alert);
  QAccessible::updateAccessibility(&event);
}
