/*
 * A QML singleton whose constant string properties each give one icon's glyph: QML reads, say,
 * Icons.bolt, moc calls bolt(), and that calls glyph(u"bolt"), which looks the literal up in the
 * table in icons.cpp. family gives the font those strings must be drawn in. Every getter is static
 * and no getter reads object state, so the QObject instance exists only for QML's singleton
 * registration.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <QtQml/qqmlregistration.h>
#include <span>

// The one map from the icons the screens name to glyphs of the Material Icons font (the comments
// give each glyph's name in the font). Draw an icon as text in `family`.
class Icons : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString family READ family CONSTANT)
  Q_PROPERTY(QString bolt READ bolt CONSTANT)
  Q_PROPERTY(QString speed READ speed CONSTANT)
  Q_PROPERTY(QString lockOpen READ lockOpen CONSTANT)
  Q_PROPERTY(QString touchApp READ touchApp CONSTANT)
  Q_PROPERTY(QString lightMode READ lightMode CONSTANT)
  Q_PROPERTY(QString darkMode READ darkMode CONSTANT)
  Q_PROPERTY(QString powerSettingsNew READ powerSettingsNew CONSTANT)
  Q_PROPERTY(QString timer READ timer CONSTANT)
  Q_PROPERTY(QString warning READ warning CONSTANT)
  Q_PROPERTY(QString close READ close CONSTANT)
  Q_PROPERTY(QString download READ download CONSTANT)
  Q_PROPERTY(QString settings READ settings CONSTANT)
  Q_PROPERTY(QString contentPaste READ contentPaste CONSTANT)
  Q_PROPERTY(QString deleteOutline READ deleteOutline CONSTANT)
  Q_PROPERTY(QString publicGlobe READ publicGlobe CONSTANT)
  Q_PROPERTY(QString mailOutline READ mailOutline CONSTANT)
  Q_PROPERTY(QString deleteForever READ deleteForever CONSTANT)
  Q_PROPERTY(QString errorOutline READ errorOutline CONSTANT)

 public:
  // A table row; name views a string literal with static storage, so the view never dangles.
  struct Entry {
    QStringView name;
    char16_t codepoint;
  };
  // The whole table, including entries that have no QML property.
  static std::span<const Entry> all();

  using QObject::QObject;

  // Static like the glyph getters, so C++ callers need no instance.
  static QString family();
  // Each literal here must match a table name exactly; a mismatch compiles and silently returns an
  // empty string.
  static QString bolt() { return glyph(u"bolt"); }
  static QString speed() { return glyph(u"speed"); }
  static QString lockOpen() { return glyph(u"lockOpen"); }
  static QString touchApp() { return glyph(u"touchApp"); }
  static QString lightMode() { return glyph(u"lightMode"); }
  static QString darkMode() { return glyph(u"darkMode"); }
  static QString powerSettingsNew() { return glyph(u"powerSettingsNew"); }
  static QString timer() { return glyph(u"timer"); }
  static QString warning() { return glyph(u"warning"); }
  static QString close() { return glyph(u"close"); }
  static QString download() { return glyph(u"download"); }
  static QString settings() { return glyph(u"settings"); }
  static QString contentPaste() { return glyph(u"contentPaste"); }
  static QString deleteOutline() { return glyph(u"deleteOutline"); }
  static QString publicGlobe() { return glyph(u"publicGlobe"); }
  static QString mailOutline() { return glyph(u"mailOutline"); }
  static QString deleteForever() { return glyph(u"deleteForever"); }
  static QString errorOutline() { return glyph(u"errorOutline"); }
  // The menu bar item's pictures (C++ only).
  static QString lock() { return glyph(u"lock"); }
  // Like lock() above, these have no Q_PROPERTY, so QML cannot read them.
  static QString sync() { return glyph(u"sync"); }
  static QString error() { return glyph(u"error"); }

 private:
  // Private, so outside code reaches glyphs only through the named getters or all().
  static QString glyph(QStringView name);
};
