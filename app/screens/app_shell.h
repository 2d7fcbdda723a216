#pragma once

#include <QQmlApplicationEngine>
#include <QSize>
#include <QString>

class QQuickWindow;
class QWindow;

// The one window's fixed options.
struct WindowOptions {
  static constexpr QSize kSize{420, 680};
  static constexpr QSize kMinimumSize{380, 600};
  static QString title() { return QStringLiteral("Ostrivel"); }
};

// Starts the interface: loads the fonts and the root QML (the window, hidden), applies the window
// options in their order (title bar style, size, centred position, minimum size, title), then shows
// the window and gives it the keyboard focus. An AppScope must exist before start() and outlive
// the shell.
class AppShell {
 public:
  // Hides the title bar while keeping the system's window buttons (a no-op where the window keeps
  // its normal frame).
  using TitleBarStyle = void (*)(QWindow& window);

  explicit AppShell(TitleBarStyle titleBarStyle);

  // False when the root QML could not be loaded.
  bool start();
  QQuickWindow* window() const { return m_window; }
  QQmlApplicationEngine& engine() { return m_engine; }

 private:
  void applyWindowOptions(QQuickWindow& window);

  TitleBarStyle m_titleBarStyle;
  QQmlApplicationEngine m_engine;
  QQuickWindow* m_window = nullptr;
};
