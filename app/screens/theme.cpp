#include "screens/theme.h"

#include "providers/theme_mode_notifier.h"

namespace {

const AppTheme& themeFor(const ThemeModeNotifier& mode) {
  return mode.isDark() ? AppTheme::dark() : AppTheme::light();
}

}  // namespace

Theme::Theme(ThemeModeNotifier& mode, QObject* parent)
    : QObject(parent), m_mode(mode), m_target(&themeFor(mode)), m_from(*m_target), m_current(*m_target) {
  m_animation.setDuration(kModeChangeMs);
  m_animation.setStartValue(0.0);
  m_animation.setEndValue(1.0);
  connect(&m_animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { step(value.toReal()); });
  connect(&m_mode, &ThemeModeNotifier::stateChanged, this, &Theme::follow);
}

void Theme::follow() {
  const AppTheme& target = themeFor(m_mode);
  if (&target == m_target) return;
  // A change during a change starts from what shows now.
  m_animation.stop();
  m_from = m_current;
  m_target = &target;
  m_animation.start();
}

void Theme::step(qreal progress) {
  m_current = progress >= 1.0 ? *m_target : AppTheme::blend(m_from, *m_target, progress);
  emit changed();
}
