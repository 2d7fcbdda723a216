#include "screens/app_shell.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>

#include "screens/fonts.h"

AppShell::AppShell(TitleBarStyle titleBarStyle) : m_titleBarStyle(titleBarStyle) {}

bool AppShell::start() {
  fonts::loadIconFont();
  // The controls' own look; every colour and size comes from Theme.
  // Set once per process: Controls take the style when they first load.
  if (QQuickStyle::name().isEmpty()) QQuickStyle::setStyle(QStringLiteral("Material"));
  // No translation catalogue is installed, so the toolkit's own texts stay English whatever
  // language the app shows.
  m_engine.addImportPath(QStringLiteral("qrc:/"));
  m_engine.load(QUrl(QStringLiteral("qrc:/Ostrivel/Main.qml")));
  if (m_engine.rootObjects().isEmpty()) return false;
  m_window = qobject_cast<QQuickWindow*>(m_engine.rootObjects().first());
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
