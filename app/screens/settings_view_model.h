#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class ConnectionNotifier;
class LeakProtectionNotifier;
class ProfileNotifier;

// The settings panel's behaviour: which entries show and what each press does. The panel tells the
// model when it opens and closes; the model asks it to close after a delete at once, and after an
// uninstall only if that same opening is still on screen. The leak protection switch applies from
// the next connect: while a tunnel made with the other choice is up, the row says so.
class SettingsViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the app's scope")
  Q_PROPERTY(bool showDelete READ showDelete NOTIFY changed)
  Q_PROPERTY(QString versionText READ versionText CONSTANT)
  Q_PROPERTY(bool leakProtection READ leakProtection NOTIFY changed)
  Q_PROPERTY(bool showNextConnectNote READ showNextConnectNote NOTIFY changed)

 public:
  // Removes the daemon from the system; answers whether it did. The panel does not use the answer.
  using Uninstaller = std::function<QCoro::Task<bool>()>;

  // The maker's website (a build setting) and its contact page.
  static QUrl websiteUrl();
  static QUrl contactUrl();
  // The contact page under `website`, with exactly one slash before "contact/".
  static QUrl contactUrlOf(const QString& website);

  // The holders must outlive the model.
  SettingsViewModel(ProfileNotifier& profile, ConnectionNotifier& connection, LeakProtectionNotifier& protection,
                    Uninstaller uninstall, QObject* parent = nullptr);

  bool showDelete() const;
  bool leakProtection() const;
  bool showNextConnectNote() const;
  static QString versionText() { return QStringLiteral("Ostrivel v1.0.0 (macOS)"); }

  Q_INVOKABLE void opened();
  Q_INVOKABLE void closed();

  // The entries. Website and contact go through the platform's URL opener; the panel stays open.
  Q_INVOKABLE void deleteProfile();
  Q_INVOKABLE void openWebsite();
  Q_INVOKABLE void openContact();
  Q_INVOKABLE void uninstallService();
  Q_INVOKABLE void setLeakProtection(bool on);

  // The uninstall, awaitable.
  QCoro::Task<> uninstall();

 signals:
  void changed();
  // Asks the panel to close itself.
  void closeRequested();

 private:
  void followConnection();

  ProfileNotifier& m_profile;
  ConnectionNotifier& m_connection;
  LeakProtectionNotifier& m_protection;
  // The choice in force when the tunnel left "disconnected"; none while it is down.
  std::optional<bool> m_protectionInUse;
  Uninstaller m_uninstall;
  // Counts the openings and closings, so a late answer closes no later opening.
  quint64 m_opening = 0;
  bool m_open = false;
};
