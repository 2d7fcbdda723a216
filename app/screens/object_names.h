#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The objectNames that screens give their items and tests look them up by: one list for both.
class ObjectNames : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Names)
  QML_SINGLETON
  Q_PROPERTY(QString mainWindow READ mainWindow CONSTANT)
  Q_PROPERTY(QString serviceGate READ serviceGate CONSTANT)
  Q_PROPERTY(QString gateSpinner READ gateSpinner CONSTANT)
  Q_PROPERTY(QString setupView READ setupView CONSTANT)
  Q_PROPERTY(QString installButton READ installButton CONSTANT)
  Q_PROPERTY(QString installSpinner READ installSpinner CONSTANT)
  Q_PROPERTY(QString errorBox READ errorBox CONSTANT)
  Q_PROPERTY(QString readyPage READ readyPage CONSTANT)

 public:
  using QObject::QObject;

  // the one window
  static QString mainWindow() { return QStringLiteral("mainWindow"); }
  // the gate's page
  static QString serviceGate() { return QStringLiteral("serviceGate"); }
  // the spinner while the gate checks
  static QString gateSpinner() { return QStringLiteral("gateSpinner"); }
  // the setup view
  static QString setupView() { return QStringLiteral("setupView"); }
  // the setup view's install button
  static QString installButton() { return QStringLiteral("installButton"); }
  // the spinner inside the busy install button
  static QString installSpinner() { return QStringLiteral("installSpinner"); }
  // the setup view's error box
  static QString errorBox() { return QStringLiteral("errorBox"); }
  // what the gate shows once the daemon is connected
  static QString readyPage() { return QStringLiteral("readyPage"); }
};
