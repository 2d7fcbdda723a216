#pragma once

#include <QObject>
#include <QVariantAnimation>
#include <QQmlEngine>

#include "core/theme/app_theme.h"

class ThemeModeNotifier;

// The look every screen draws with, following the theme mode holder (never the system's setting).
// A change of mode blends every colour from the old theme to the new one over 200 ms through this
// one animation; all bindings read `colors` and `text`, so every screen moves together. Nothing runs
// while the mode stays.
class Theme : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool dark READ dark NOTIFY changed)
  Q_PROPERTY(ThemeColors colors READ colors NOTIFY changed)
  Q_PROPERTY(TextTheme text READ text NOTIFY changed)
  // Component sizes, the same in both themes.
  Q_PROPERTY(int cardRadius READ cardRadius CONSTANT)
  Q_PROPERTY(int buttonRadius READ buttonRadius CONSTANT)
  Q_PROPERTY(int buttonHeight READ buttonHeight CONSTANT)
  Q_PROPERTY(int inputRadius READ inputRadius CONSTANT)
  Q_PROPERTY(int snackBarRadius READ snackBarRadius CONSTANT)
  Q_PROPERTY(int borderWidth READ borderWidth CONSTANT)
  Q_PROPERTY(int focusBorderWidth READ focusBorderWidth CONSTANT)

 public:
  static constexpr int kModeChangeMs = 200;

  explicit Theme(ThemeModeNotifier& mode, QObject* parent = nullptr);
  // The app scope's instance (C++ ownership); defined beside the scope.
  static Theme* create(QQmlEngine*, QJSEngine*);

  static int cardRadius() { return 16; }
  static int buttonRadius() { return 12; }
  static int buttonHeight() { return 52; }
  static int inputRadius() { return 12; }
  static int snackBarRadius() { return 12; }
  static int borderWidth() { return 1; }
  static int focusBorderWidth() { return 2; }

  // The mode being shown or moved to.
  bool dark() const { return m_target->isDark; }
  const ThemeColors& colors() const { return m_current.colors; }
  const TextTheme& text() const { return m_current.text; }
  bool animating() const { return m_animation.state() == QAbstractAnimation::Running; }

 signals:
  void changed();

 private:
  void follow();
  void step(qreal progress);

  ThemeModeNotifier& m_mode;
  const AppTheme* m_target;
  AppTheme m_from;
  AppTheme m_current;
  QVariantAnimation m_animation;
};
