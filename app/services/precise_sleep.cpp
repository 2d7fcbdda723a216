#include "services/precise_sleep.h"

#include <QTimer>

#include "services/next_signal.h"

QCoro::Task<> preciseSleep(std::chrono::milliseconds duration) {
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setSingleShot(true);
  timer.start(duration);
  co_await NextSignal(&timer, &QTimer::timeout);
}
