#include "screens/item_finder.h"

#include <QSet>
#include <functional>

namespace items {

namespace {

// A dialog's popup item is named after the dialog, which is its QObject parent.
QString nameOf(const QQuickItem* item) {
  if (item->inherits("QQuickPopupItem") && item->parent()) return item->parent()->objectName();
  return item->objectName();
}

// Items made by a Loader or a delegate hang in the visual tree, and a closed dialog's item may be
// in neither the overlay nor its QObject parent's items, so both trees are walked.
QQuickItem* walk(QObject* node, const std::function<bool(QQuickItem*)>& match, QSet<QObject*>& seen) {
  if (!node || seen.contains(node)) return nullptr;
  seen.insert(node);
  auto* item = qobject_cast<QQuickItem*>(node);
  if (item && match(item)) return item;
  if (item) {
    for (QQuickItem* child : item->childItems()) {
      if (QQuickItem* found = walk(child, match, seen)) return found;
    }
  }
  for (QObject* child : node->children()) {
    if (QQuickItem* found = walk(child, match, seen)) return found;
  }
  return nullptr;
}

QQuickItem* first(const QQuickWindow& window, const std::function<bool(QQuickItem*)>& match) {
  QSet<QObject*> seen;
  return walk(window.contentItem(), match, seen);
}

}  // namespace

QQuickItem* find(const QQuickWindow& window, const QString& objectName) {
  return first(window, [&](QQuickItem* item) { return nameOf(item) == objectName; });
}

QQuickItem* showing(const QQuickWindow& window, const QString& objectName) {
  return first(window, [&](QQuickItem* item) { return nameOf(item) == objectName && shows(item); });
}

bool shows(const QQuickItem* item) {
  if (!item) return false;
  // A dialog is on screen, and its barrier takes the clicks, from the start of its opening
  // transition to the end of its closing one, faded or not.
  if (item->inherits("QQuickPopupItem") && item->parent()) return item->parent()->property("visible").toBool();
  if (item->width() <= 0 || item->height() <= 0) return false;
  for (const QQuickItem* up = item; up; up = up->parentItem()) {
    if (!up->isVisible() || up->opacity() <= 0) return false;
  }
  return true;
}

}  // namespace items
