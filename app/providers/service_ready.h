#pragma once

#include <QObject>

// Whether the daemon has been found and connected. Set once by the service gate; nothing sets it
// back, since the daemon client reconnects by itself.
class ServiceReady : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool ready READ ready WRITE setReady NOTIFY readyChanged)

 public:
  using QObject::QObject;

  bool ready() const { return m_ready; }
  void setReady(bool ready) {
    if (ready == m_ready) return;
    m_ready = ready;
    emit readyChanged();
  }

 signals:
  void readyChanged();

 private:
  bool m_ready = false;
};
