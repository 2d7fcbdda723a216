#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <optional>

#include "tray/status_item_view_model.h"

class QAction;
class QWindow;

// The menu bar item (a tray icon on other desktops) with its menu, kept in step with its
// view-model. While the item is there, the window's close button hides the window instead of ending
// the app; Quit, the app menu's quit (⌘Q) and closing the window where no tray exists end it.
class StatusItem : public QObject {
  Q_OBJECT

 public:
  struct Platform {
    bool templateImages = false;
    void (*activateApp)() = nullptr;
  };

  // The model and the window must outlive the item. The icon font must be loaded.
  StatusItem(StatusItemViewModel& model, QWindow& window, Platform platform, QObject* parent = nullptr);
  ~StatusItem() override;

  // Shows the window, raises it and gives it the keyboard focus ("Open Ostrivel", a second start).
  void showWindow();

  // What the item shows, for tests and the benchmark.
  const QSystemTrayIcon& trayIcon() const { return m_tray; }
  QMenu& menu() { return m_menu; }
  QAction* stateAction() const { return m_state; }
  QAction* serverAction() const { return m_server; }
  QAction* toggleAction() const { return m_toggle; }
  QAction* openAction() const { return m_open; }
  QAction* quitAction() const { return m_quit; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* addEntry();
  void update();

  StatusItemViewModel& m_model;
  QPointer<QWindow> m_window;
  Platform m_platform;
  QMenu m_menu;
  QAction* m_state;
  QAction* m_server;
  QAction* m_toggle;
  QAction* m_open;
  QAction* m_quit;
  QSystemTrayIcon m_tray;
  std::optional<std::pair<StatusItemViewModel::Icon, QColor>> m_shownIcon;
  bool m_quitting = false;
};
