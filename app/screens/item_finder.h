#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

// Finds the window's items by objectName, as the demo driver, the tests, the screenshots and the
// benchmarks look for them. A dialog is found by its own name as its popup item (the item that
// holds its frame and content on the window's overlay), so it is mapped and clicked like any other
// item.
namespace items {

// The first item with this name in the window, shown or not; null when there is none.
QQuickItem* find(const QQuickWindow& window, const QString& objectName);
// The first item with this name that shows now (see shows()); null when none does.
QQuickItem* showing(const QQuickWindow& window, const QString& objectName);
// Whether the item is on screen: visible and not fully transparent all the way up, with a size. A
// dialog's popup item shows while the dialog is visible, transitions included.
bool shows(const QQuickItem* item);

}  // namespace items
