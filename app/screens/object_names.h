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
  Q_PROPERTY(QString homeScreen READ homeScreen CONSTANT)
  Q_PROPERTY(QString themeSwitch READ themeSwitch CONSTANT)
  Q_PROPERTY(QString langJa READ langJa CONSTANT)
  Q_PROPERTY(QString langEn READ langEn CONSTANT)
  Q_PROPERTY(QString langZh READ langZh CONSTANT)
  Q_PROPERTY(QString connectionButton READ connectionButton CONSTANT)
  Q_PROPERTY(QString pulseRing READ pulseRing CONSTANT)
  Q_PROPERTY(QString arcs READ arcs CONSTANT)
  Q_PROPERTY(QString statusText READ statusText CONSTANT)
  Q_PROPERTY(QString hintText READ hintText CONSTANT)
  Q_PROPERTY(QString errorBanner READ errorBanner CONSTANT)
  Q_PROPERTY(QString errorClose READ errorClose CONSTANT)
  Q_PROPERTY(QString timeBox READ timeBox CONSTANT)
  Q_PROPERTY(QString timeText READ timeText CONSTANT)
  Q_PROPERTY(QString serverBox READ serverBox CONSTANT)
  Q_PROPERTY(QString serverValue READ serverValue CONSTANT)
  Q_PROPERTY(QString importButton READ importButton CONSTANT)
  Q_PROPERTY(QString settingsButton READ settingsButton CONSTANT)
  Q_PROPERTY(QString dialogBarrier READ dialogBarrier CONSTANT)
  Q_PROPERTY(QString importDialog READ importDialog CONSTANT)
  Q_PROPERTY(QString importField READ importField CONSTANT)
  Q_PROPERTY(QString importMessage READ importMessage CONSTANT)
  Q_PROPERTY(QString clipboardButton READ clipboardButton CONSTANT)
  Q_PROPERTY(QString importConfirm READ importConfirm CONSTANT)
  Q_PROPERTY(QString importClose READ importClose CONSTANT)
  Q_PROPERTY(QString settingsPanel READ settingsPanel CONSTANT)
  Q_PROPERTY(QString deleteEntry READ deleteEntry CONSTANT)
  Q_PROPERTY(QString websiteEntry READ websiteEntry CONSTANT)
  Q_PROPERTY(QString contactEntry READ contactEntry CONSTANT)
  Q_PROPERTY(QString uninstallEntry READ uninstallEntry CONSTANT)
  Q_PROPERTY(QString versionText READ versionText CONSTANT)
  Q_PROPERTY(QString settingsClose READ settingsClose CONSTANT)
  Q_PROPERTY(QString leakProtectionSwitch READ leakProtectionSwitch CONSTANT)
  Q_PROPERTY(QString leakProtectionNote READ leakProtectionNote CONSTANT)
  Q_PROPERTY(QString setupDescription READ setupDescription CONSTANT)
  Q_PROPERTY(QString importHint READ importHint CONSTANT)
  Q_PROPERTY(QString buttonLabel READ buttonLabel CONSTANT)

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
  // the home screen
  static QString homeScreen() { return QStringLiteral("homeScreen"); }
  // the title bar's theme switch
  static QString themeSwitch() { return QStringLiteral("themeSwitch"); }
  // the title bar's language buttons
  static QString langJa() { return QStringLiteral("langJa"); }
  static QString langEn() { return QStringLiteral("langEn"); }
  static QString langZh() { return QStringLiteral("langZh"); }
  // the connection button, and its animated layers
  static QString connectionButton() { return QStringLiteral("connectionButton"); }
  static QString pulseRing() { return QStringLiteral("pulseRing"); }
  static QString arcs() { return QStringLiteral("arcs"); }
  // the status line and the hint under it
  static QString statusText() { return QStringLiteral("statusText"); }
  static QString hintText() { return QStringLiteral("hintText"); }
  // the error banner and its close mark
  static QString errorBanner() { return QStringLiteral("errorBanner"); }
  static QString errorClose() { return QStringLiteral("errorClose"); }
  // the connected-time box and its text
  static QString timeBox() { return QStringLiteral("timeBox"); }
  static QString timeText() { return QStringLiteral("timeText"); }
  // the server box, and the value of its server row
  static QString serverBox() { return QStringLiteral("serverBox"); }
  static QString serverValue() { return QStringLiteral("serverValue"); }
  // the home screen's two buttons at the bottom
  static QString importButton() { return QStringLiteral("importButton"); }
  static QString settingsButton() { return QStringLiteral("settingsButton"); }
  // the dimmed area behind an open dialog
  static QString dialogBarrier() { return QStringLiteral("dialogBarrier"); }
  // the import dialog: field, message, buttons and close button
  static QString importDialog() { return QStringLiteral("importDialog"); }
  static QString importField() { return QStringLiteral("importField"); }
  static QString importMessage() { return QStringLiteral("importMessage"); }
  static QString clipboardButton() { return QStringLiteral("clipboardButton"); }
  static QString importConfirm() { return QStringLiteral("importConfirm"); }
  static QString importClose() { return QStringLiteral("importClose"); }
  // the settings panel: its entries, version line and close button
  static QString settingsPanel() { return QStringLiteral("settingsPanel"); }
  static QString deleteEntry() { return QStringLiteral("deleteEntry"); }
  static QString websiteEntry() { return QStringLiteral("websiteEntry"); }
  static QString contactEntry() { return QStringLiteral("contactEntry"); }
  static QString uninstallEntry() { return QStringLiteral("uninstallEntry"); }
  static QString versionText() { return QStringLiteral("versionText"); }
  static QString settingsClose() { return QStringLiteral("settingsClose"); }
  // the leak protection switch, and its note that a change waits for the next connect
  static QString leakProtectionSwitch() { return QStringLiteral("leakProtectionSwitch"); }
  static QString leakProtectionNote() { return QStringLiteral("leakProtectionNote"); }
  // the setup view's description
  static QString setupDescription() { return QStringLiteral("setupDescription"); }
  // the link field's hint, drawn while the field is empty
  static QString importHint() { return QStringLiteral("importHint"); }
  // the label inside a button with an icon
  static QString buttonLabel() { return QStringLiteral("buttonLabel"); }
};
