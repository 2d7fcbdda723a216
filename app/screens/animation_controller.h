#pragma once

#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>
#include <chrono>

// A value from 0 to 1 that runs linearly over a fixed duration, on the toolkit's frame clock. It
// either repeats (0 to 1, then again from 0), repeats with reverse (0 to 1, back to 0, and so on),
// or stands still. Stopping leaves the value where it is; only reset() puts it back to 0. A layer
// binds its transform or size to `value`, so a tick touches that layer and nothing else.
class AnimationController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by a view-model")
  Q_PROPERTY(qreal value READ value NOTIFY valueChanged)
  Q_PROPERTY(bool running READ running NOTIFY runningChanged)

 public:
  enum class Mode { stopped, repeat, repeatReverse };

  explicit AnimationController(std::chrono::milliseconds duration, QObject* parent = nullptr);

  qreal value() const { return m_value; }
  bool running() const { return m_mode != Mode::stopped; }
  Mode mode() const { return m_mode; }

  // Runs on from the current value; a call in the mode already running changes nothing.
  void repeat();
  void repeatWithReverse();
  void stop();
  // Stops and puts the value back to 0.
  void reset();

 signals:
  void valueChanged();
  void runningChanged();

 private:
  void run(Mode mode);
  void setValue(qreal value);

  const int m_durationMs;
  QVariantAnimation m_animation;
  Mode m_mode = Mode::stopped;
  qreal m_value = 0;
};
