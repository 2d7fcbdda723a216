#include "screens/app_shell.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>


AppShell::AppShell(TitleBarStyle titleBarStyle) : m_titleBarStyle(titleBarStyle) {}

QString AppShell::controlsStyle() {
  const QString chosen = qEnvironmentVariable("QT_QUICK_CONTROLS_STYLE");
  return chosen.isEmpty() ? QStringLiteral("Material") : chosen;
}

bool AppShell::start() {
  // The stock parts (hover, press, ripple, tooltips, scroll bars) draw in Material, whose theme
  // Main.qml ties to the app's mode. QQuickStyle::name() cannot tell whether a style was chosen:
  // once the application object exists it already names the platform's default. The style can be
  // set only until the controls first load, so a later start in the same process keeps it.
  if (QQuickStyle::name() != controlsStyle()) QQuickStyle::setStyle(controlsStyle());
  m_engine = std::make_unique<QQmlApplicationEngine>();
  // No translation catalogue is installed, so the toolkit's own texts stay English whatever
  // language the app shows.
  m_engine->addImportPath(QStringLiteral("qrc:/"));
  m_engine->load(QUrl(QStringLiteral("qrc:/Ostrivel/Main.qml")));
  if (m_engine->rootObjects().isEmpty()) return false;
  m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
  if (!m_window) return false;
  applyWindowOptions(*m_window);
  m_window->show();
  m_window->requestActivate();
  return true;
}

void AppShell::applyWindowOptions(QQuickWindow& window) {
  m_titleBarStyle(window);
  window.resize(WindowOptions::kSize);
  if (QScreen* screen = window.screen()) {
    const QRect available = screen->availableGeometry();
    window.setPosition(available.center() - QPoint(WindowOptions::kSize.width() / 2,
                                                   WindowOptions::kSize.height() / 2));
  }
  window.setMinimumSize(WindowOptions::kMinimumSize);
  window.setTitle(WindowOptions::title());
}
