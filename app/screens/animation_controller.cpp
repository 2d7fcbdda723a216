#include "screens/animation_controller.h"

AnimationController::AnimationController(std::chrono::milliseconds duration, QObject* parent)
    : QObject(parent), m_durationMs(int(duration.count())) {
  m_animation.setLoopCount(-1);
  QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this,
                   [this](const QVariant& value) { setValue(value.toReal()); });
}

void AnimationController::repeat() { run(Mode::repeat); }

void AnimationController::repeatWithReverse() { run(Mode::repeatReverse); }

void AnimationController::stop() {
  if (m_mode == Mode::stopped) return;
  // The animation's value stays with the controller; stopping it writes nothing.
  m_animation.stop();
  m_mode = Mode::stopped;
  emit runningChanged();
}

void AnimationController::reset() {
  stop();
  setValue(0);
}

void AnimationController::run(Mode mode) {
  if (m_mode == mode) return;
  const qreal from = m_value;
  m_animation.stop();
  m_animation.setKeyValues({});
  m_animation.setStartValue(0.0);
  if (mode == Mode::repeatReverse) {
    // One loop of the reversing run is up and back down: twice the duration, its top halfway.
    m_animation.setKeyValueAt(0.5, 1.0);
    m_animation.setEndValue(0.0);
    m_animation.setDuration(2 * m_durationMs);
  } else {
    m_animation.setEndValue(1.0);
    m_animation.setDuration(m_durationMs);
  }
  m_mode = mode;
  m_animation.start();
  // Carry on from where the value stands (a stopped run left it there), climbing first.
  m_animation.setCurrentTime(int(from * m_durationMs));
  emit runningChanged();
}

void AnimationController::setValue(qreal value) {
  if (qFuzzyCompare(value + 1, m_value + 1)) return;
  m_value = value;
  emit valueChanged();
}
