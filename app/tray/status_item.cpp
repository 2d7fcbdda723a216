/*
 * Builds the tray menu and keeps its texts, visibility and icon in step with the view-model
 * through its changed signal. It also filters events so that closing the window only hides it
 * while a tray icon shows. The entries are created in menu order before update() first runs, since
 * update() writes into each of them. A quit flag, set by the Quit entry or by the application's
 * Quit event, lets closes pass through so the app can end.
 */
#include "tray/status_item.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QWindow>

#include "tray/status_item_icons.h"

StatusItem::StatusItem(StatusItemViewModel& model, QWindow& window, Platform platform, QObject* parent)
    : QObject(parent), m_model(model), m_window(&window), m_platform(platform) {
  // The state and server lines are information only, so they are disabled and cannot be triggered.
  m_state = addEntry();
  m_state->setEnabled(false);
  m_server = addEntry();
  m_server->setEnabled(false);
  m_menu.addSeparator();
  m_toggle = addEntry();
  m_menu.addSeparator();
  m_open = addEntry();
  m_quit = addEntry();
  // The model's toggleConnection checks toggleEnabled again before acting.
  connect(m_toggle, &QAction::triggered, &m_model, &StatusItemViewModel::toggleConnection);
  connect(m_open, &QAction::triggered, this, &StatusItem::showWindow);
  connect(m_quit, &QAction::triggered, this, [this] {
    // Set before quit() so that the closes quitting sends reach the window rather than being
    // turned into hiding.
    m_quitting = true;
    QCoreApplication::quit();
  });

  connect(&m_model, &StatusItemViewModel::changed, this, &StatusItem::update);
  // Fills every entry before the menu is attached and the icon shown, so the tray never appears
  // with empty text or no icon.
  update();
  m_tray.setContextMenu(&m_menu);
  m_tray.show();

  window.installEventFilter(this);
  // The app's quit asks every window to close first; those closes must not be turned into hiding.
  QCoreApplication::instance()->installEventFilter(this);
}

// The window filter is removed only while the QPointer still holds the window; a destroyed window
// leaves it null and is skipped.
StatusItem::~StatusItem() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  if (m_window) m_window->removeEventFilter(this);
}

void StatusItem::showWindow() {
  if (!m_window) return;
  m_window->show();
  m_window->raise();
  // activateApp is optional and is skipped when null.
  if (m_platform.activateApp) m_platform.activateApp();
  m_window->requestActivate();
}

// A Quit on the application only marks quitting and is not consumed, so it still ends the app. A
// Close on the window is swallowed and becomes a hide only while not quitting and a visible tray
// icon exists; otherwise it goes through.
bool StatusItem::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
    m_quitting = true;
  } else if (event->type() == QEvent::Close && watched == m_window && !m_quitting &&
             QSystemTrayIcon::isSystemTrayAvailable() && m_tray.isVisible()) {
    event->ignore();
    m_window->hide();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

QAction* StatusItem::addEntry() {
  // Entries start with empty text, which update() fills in.
  QAction* action = m_menu.addAction(QString());
  // Keeps macOS from moving an entry named like "Quit" into the app menu.
  action->setMenuRole(QAction::NoRole);
  return action;
}

// Rewrites every text on each changed signal, since the model emits one signal for any change.
void StatusItem::update() {
  m_state->setText(m_model.stateLine());
  m_server->setText(m_model.serverLine());
  m_server->setVisible(m_model.showServer());
  m_toggle->setText(m_model.toggleText());
  m_toggle->setEnabled(m_model.toggleEnabled());
  m_open->setText(m_model.openText());
  m_quit->setText(m_model.quitText());
  m_tray.setToolTip(m_model.toolTip());
  // Drawn again only when the picture changes, not with every tick of the connected time.
  const std::pair shown{m_model.icon(), m_model.iconColor()};
  // m_shownIcon starts empty, so the first call always draws. While connected, the time ticks
  // change stateLine but not the icon or colour, so setIcon runs again only when the status
  // changes.
  if (m_shownIcon != shown) {
    m_tray.setIcon(statusItemIcon(shown.first, shown.second, m_platform.templateImages));
    m_shownIcon = shown;
  }
}
