#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <chrono>
#include <functional>
#include <stdexcept>

// Uses the app's window as a person would: finds items by their objectName, clicks them with the
// mouse, types with the keyboard, waits for what should show, and saves what the window shows.
// Every failure is a StepFailed with the reason; the caller names the step.
class ScreenDriver {
 public:
  struct StepFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  ScreenDriver(QQuickWindow& window, QString screenshotDir);

  // Items are found as items::showing() finds them. Waits up to `timeout` for an item or dialog
  // with this objectName to show.
  void waitToShow(const QString& objectName, std::chrono::milliseconds timeout);
  // The visible item with this objectName, waiting up to `timeout` for it to show.
  QQuickItem& waitForItem(const QString& objectName, std::chrono::milliseconds timeout);
  // The visible item or dialog with this objectName, or null.
  QQuickItem* showing(const QString& objectName) const { return findVisible(objectName); }
  // Whether an item or dialog with this objectName is visible now.
  bool isShowing(const QString& objectName) const;
  // Waits until no visible item has this objectName.
  void waitUntilGone(const QString& objectName, std::chrono::milliseconds timeout);
  // Runs the event loop until `condition` holds; `what` says what was awaited in the failure.
  void waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                 const QString& what);
  // Lets the event loop run for a while, so animations settle before a screenshot.
  void pause(std::chrono::milliseconds duration);

  // A left click at the item's centre, after waiting for it to be visible and enabled.
  void click(const QString& objectName, std::chrono::milliseconds timeout);
  // Gives the item the keyboard focus and types `text` (plain ASCII) into it.
  void type(const QString& objectName, const QString& text, std::chrono::milliseconds timeout);

  // Saves the window's content as <dir>/<NN>-<name>.png, numbered in order; returns the path.
  QString screenshot(const QString& name);

 private:
  QQuickItem* findVisible(const QString& objectName) const;

  QQuickWindow& m_window;
  QString m_screenshotDir;
  int m_shots = 0;
};
