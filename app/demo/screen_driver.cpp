#include "screen_driver.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include "screens/item_finder.h"

ScreenDriver::ScreenDriver(QQuickWindow& window, QString screenshotDir)
    : m_window(window), m_screenshotDir(std::move(screenshotDir)) {}

QQuickItem* ScreenDriver::findVisible(const QString& objectName) const {
  return items::showing(m_window, objectName);
}

bool ScreenDriver::isShowing(const QString& objectName) const { return findVisible(objectName) != nullptr; }

void ScreenDriver::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                             const QString& what) {
  if (!QTest::qWaitFor(condition, static_cast<int>(timeout.count())))
    throw StepFailed(QStringLiteral("%1 did not happen within %2 s")
                         .arg(what)
                         .arg(timeout.count() / 1000.0)
                         .toStdString());
}

void ScreenDriver::waitToShow(const QString& objectName, std::chrono::milliseconds timeout) {
  waitUntil([&] { return isShowing(objectName); }, timeout, QStringLiteral("\"%1\" showing").arg(objectName));
}

QQuickItem& ScreenDriver::waitForItem(const QString& objectName, std::chrono::milliseconds timeout) {
  waitUntil([&] { return findVisible(objectName) != nullptr; }, timeout,
            QStringLiteral("\"%1\" showing").arg(objectName));
  return *findVisible(objectName);
}

void ScreenDriver::waitUntilGone(const QString& objectName, std::chrono::milliseconds timeout) {
  waitUntil([&] { return !isShowing(objectName); }, timeout,
            QStringLiteral("\"%1\" going away").arg(objectName));
}

void ScreenDriver::pause(std::chrono::milliseconds duration) {
  QTest::qWait(static_cast<int>(duration.count()));
}

void ScreenDriver::click(const QString& objectName, std::chrono::milliseconds timeout) {
  waitUntil(
      [&] {
        const QQuickItem* item = findVisible(objectName);
        return item && item->isEnabled();
      },
      timeout, QStringLiteral("\"%1\" showing and enabled").arg(objectName));
  QQuickItem* item = findVisible(objectName);
  const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QTest::mouseClick(&m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void ScreenDriver::type(const QString& objectName, const QString& text, std::chrono::milliseconds timeout) {
  QQuickItem& item = waitForItem(objectName, timeout);
  item.forceActiveFocus(Qt::MouseFocusReason);
  waitUntil([&] { return item.hasActiveFocus(); }, timeout,
            QStringLiteral("\"%1\" taking the focus").arg(objectName));
  // One key per character, as typed; the window's text fields take the text of each key press.
  for (const char c : text.toLatin1()) QTest::keyClick(&m_window, c);
}

QString ScreenDriver::screenshot(const QString& name) {
  const QString path =
      QDir(m_screenshotDir)
          .filePath(QStringLiteral("%1-%2.png").arg(++m_shots, 2, 10, QLatin1Char('0')).arg(name));
  const QImage image = m_window.grabWindow();
  if (image.isNull() || !image.save(path))
    throw StepFailed(QStringLiteral("could not save the screenshot %1").arg(path).toStdString());
  return path;
}
