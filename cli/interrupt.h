#pragma once

#include <QObject>
#include <QSocketNotifier>

// SIGINT and SIGTERM as a signal on the event loop, for commands that run until the user stops
// them. Before the first Interrupt is made the two signals end the process as usual.
class Interrupt : public QObject {
  Q_OBJECT

 public:
  explicit Interrupt(QObject* parent = nullptr);
  ~Interrupt() override;

 signals:
  void raised();

 private:
  QSocketNotifier* m_notifier = nullptr;
};
