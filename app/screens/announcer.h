#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Tells screen readers about something they should read out at once, such as an error that
// appears without the user moving to it. QML calls it when such an item shows.
class Announcer : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // Raises an alert for the item (whose role should be Accessible.AlertMessage): the platform's
  // screen reader reads its name. Nothing happens while no assistive technology listens.
  Q_INVOKABLE static void alert(QQuickItem* item);
};
