#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QString>
#include <QQmlEngine>

class LocaleNotifier;

// The app's texts in the current language, one property per key of the text table and of the
// extra texts, so a binding updates by itself when the language changes and qmllint flags a
// mistyped key. Also the font that draws the language: the UI face, then the language's CJK face.
class Strings : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString languageCode READ languageCode NOTIFY changed)
  Q_PROPERTY(QFont font READ font NOTIFY changed)
  Q_PROPERTY(QString appTitle READ appTitle NOTIFY changed)
  Q_PROPERTY(QString connected READ connected NOTIFY changed)
  Q_PROPERTY(QString connecting READ connecting NOTIFY changed)
  Q_PROPERTY(QString disconnecting READ disconnecting NOTIFY changed)
  Q_PROPERTY(QString disconnected READ disconnected NOTIFY changed)
  Q_PROPERTY(QString tapConnect READ tapConnect NOTIFY changed)
  Q_PROPERTY(QString tapDisconnect READ tapDisconnect NOTIFY changed)
  Q_PROPERTY(QString noProfile READ noProfile NOTIFY changed)
  Q_PROPERTY(QString import_ READ import_ NOTIFY changed)
  Q_PROPERTY(QString settings READ settings NOTIFY changed)
  Q_PROPERTY(QString server READ server NOTIFY changed)
  Q_PROPERTY(QString port READ port NOTIFY changed)
  Q_PROPERTY(QString protocol READ protocol NOTIFY changed)
  Q_PROPERTY(QString sni READ sni NOTIFY changed)
  Q_PROPERTY(QString importTitle READ importTitle NOTIFY changed)
  Q_PROPERTY(QString pasteLink READ pasteLink NOTIFY changed)
  Q_PROPERTY(QString clipboard READ clipboard NOTIFY changed)
  Q_PROPERTY(QString importBtn READ importBtn NOTIFY changed)
  Q_PROPERTY(QString importSuccess READ importSuccess NOTIFY changed)
  Q_PROPERTY(QString invalidLink READ invalidLink NOTIFY changed)
  Q_PROPERTY(QString noClipboard READ noClipboard NOTIFY changed)
  Q_PROPERTY(QString deleteProfile READ deleteProfile NOTIFY changed)
  Q_PROPERTY(QString website READ website NOTIFY changed)
  Q_PROPERTY(QString contact READ contact NOTIFY changed)
  Q_PROPERTY(QString welcomeTitle READ welcomeTitle NOTIFY changed)
  Q_PROPERTY(QString welcomeSubtitle READ welcomeSubtitle NOTIFY changed)
  Q_PROPERTY(QString serviceSetup READ serviceSetup NOTIFY changed)
  Q_PROPERTY(QString serviceSetupDesc READ serviceSetupDesc NOTIFY changed)
  Q_PROPERTY(QString installService READ installService NOTIFY changed)
  Q_PROPERTY(QString serviceInstalling READ serviceInstalling NOTIFY changed)
  Q_PROPERTY(QString serviceError READ serviceError NOTIFY changed)
  Q_PROPERTY(QString uninstallService READ uninstallService NOTIFY changed)
  Q_PROPERTY(QString feature1 READ feature1 NOTIFY changed)
  Q_PROPERTY(QString feature1Desc READ feature1Desc NOTIFY changed)
  Q_PROPERTY(QString feature2 READ feature2 NOTIFY changed)
  Q_PROPERTY(QString feature2Desc READ feature2Desc NOTIFY changed)
  Q_PROPERTY(QString feature3 READ feature3 NOTIFY changed)
  Q_PROPERTY(QString feature3Desc READ feature3Desc NOTIFY changed)
  // The extra texts
  Q_PROPERTY(QString actionConnect READ actionConnect NOTIFY changed)
  Q_PROPERTY(QString actionDisconnect READ actionDisconnect NOTIFY changed)
  Q_PROPERTY(QString actionClose READ actionClose NOTIFY changed)
  Q_PROPERTY(QString themeDark READ themeDark NOTIFY changed)
  Q_PROPERTY(QString themeLight READ themeLight NOTIFY changed)
  Q_PROPERTY(QString busy READ busy NOTIFY changed)
  Q_PROPERTY(QString openApp READ openApp NOTIFY changed)
  Q_PROPERTY(QString quit READ quit NOTIFY changed)
  Q_PROPERTY(QString leakProtection READ leakProtection NOTIFY changed)
  Q_PROPERTY(QString leakProtectionDesc READ leakProtectionDesc NOTIFY changed)
  Q_PROPERTY(QString leakProtectionNextConnect READ leakProtectionNextConnect NOTIFY changed)

 public:
  explicit Strings(LocaleNotifier& locale, QObject* parent = nullptr);
  // The app scope's instance (C++ ownership); defined beside the scope.
  static Strings* create(QQmlEngine*, QJSEngine*);

  QString languageCode() const { return m_languageCode; }
  QFont font() const;
  QString appTitle() const { return text(u"appTitle"); }
  QString connected() const { return text(u"connected"); }
  QString connecting() const { return text(u"connecting"); }
  QString disconnecting() const { return text(u"disconnecting"); }
  QString disconnected() const { return text(u"disconnected"); }
  QString tapConnect() const { return text(u"tapConnect"); }
  QString tapDisconnect() const { return text(u"tapDisconnect"); }
  QString noProfile() const { return text(u"noProfile"); }
  QString import_() const { return text(u"import_"); }
  QString settings() const { return text(u"settings"); }
  QString server() const { return text(u"server"); }
  QString port() const { return text(u"port"); }
  QString protocol() const { return text(u"protocol"); }
  QString sni() const { return text(u"sni"); }
  QString importTitle() const { return text(u"importTitle"); }
  QString pasteLink() const { return text(u"pasteLink"); }
  QString clipboard() const { return text(u"clipboard"); }
  QString importBtn() const { return text(u"importBtn"); }
  QString importSuccess() const { return text(u"importSuccess"); }
  QString invalidLink() const { return text(u"invalidLink"); }
  QString noClipboard() const { return text(u"noClipboard"); }
  QString deleteProfile() const { return text(u"deleteProfile"); }
  QString website() const { return text(u"website"); }
  QString contact() const { return text(u"contact"); }
  QString welcomeTitle() const { return text(u"welcomeTitle"); }
  QString welcomeSubtitle() const { return text(u"welcomeSubtitle"); }
  QString serviceSetup() const { return text(u"serviceSetup"); }
  QString serviceSetupDesc() const { return text(u"serviceSetupDesc"); }
  QString installService() const { return text(u"installService"); }
  QString serviceInstalling() const { return text(u"serviceInstalling"); }
  QString serviceError() const { return text(u"serviceError"); }
  QString uninstallService() const { return text(u"uninstallService"); }
  QString feature1() const { return text(u"feature1"); }
  QString feature1Desc() const { return text(u"feature1Desc"); }
  QString feature2() const { return text(u"feature2"); }
  QString feature2Desc() const { return text(u"feature2Desc"); }
  QString feature3() const { return text(u"feature3"); }
  QString feature3Desc() const { return text(u"feature3Desc"); }
  QString actionConnect() const { return text(u"actionConnect"); }
  QString actionDisconnect() const { return text(u"actionDisconnect"); }
  QString actionClose() const { return text(u"actionClose"); }
  QString themeDark() const { return text(u"themeDark"); }
  QString themeLight() const { return text(u"themeLight"); }
  QString busy() const { return text(u"busy"); }
  QString openApp() const { return text(u"openApp"); }
  QString quit() const { return text(u"quit"); }
  QString leakProtection() const { return text(u"leakProtection"); }
  QString leakProtectionDesc() const { return text(u"leakProtectionDesc"); }
  QString leakProtectionNextConnect() const { return text(u"leakProtectionNextConnect"); }

 signals:
  void changed();

 private:
  void refill();
  QString text(QStringView key) const { return m_texts.value(key.toString()); }

  LocaleNotifier& m_locale;
  QString m_languageCode;
  QHash<QString, QString> m_texts;
};
