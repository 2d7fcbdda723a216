#pragma once

#include <QQmlApplicationEngine>
#include <QSize>
#include <QString>
#include <memory>

class QQuickWindow;
class QWindow;

// The one window's fixed options.
struct WindowOptions {
  static constexpr QSize kSize{420, 680};
  static constexpr QSize kMinimumSize{380, 600};
  static QString title() { return QStringLiteral("Ostrivel"); }
};

// Starts the interface: chooses the controls' style, loads the fonts and the root QML (the window,
// hidden), applies the window options in their order (title bar style, size, centred position,
// minimum size, title), then shows the window and gives it the keyboard focus. An AppScope must
// exist before start() and outlive the shell.
class AppShell {
 public:
  // Hides the title bar while keeping the system's window buttons (a no-op where the window keeps
  // its normal frame).
  using TitleBarStyle = void (*)(QWindow& window);

  explicit AppShell(TitleBarStyle titleBarStyle);

  // False when the root QML could not be loaded.
  bool start();
  QQuickWindow* window() const { return m_window; }

  // The controls' style: Material, unless QT_QUICK_CONTROLS_STYLE names another. The toolkit
  // takes it when the engine first loads the controls, so start() sets it before making the engine.
  static QString controlsStyle();

 private:
  void applyWindowOptions(QQuickWindow& window);

  TitleBarStyle m_titleBarStyle;
  std::unique_ptr<QQmlApplicationEngine> m_engine;
  QQuickWindow* m_window = nullptr;
};
