#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

class ProfileNotifier;

// The settings panel's behaviour: which entries show and what each press does. The panel tells the
// model when it opens and closes; the model asks it to close after a delete at once, and after an
// uninstall only if that same opening is still on screen.
class SettingsViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the app's scope")
  Q_PROPERTY(bool showDelete READ showDelete NOTIFY changed)
  Q_PROPERTY(QString versionText READ versionText CONSTANT)

 public:
  // Removes the daemon from the system; answers whether it did. The panel does not use the answer.
  using Uninstaller = std::function<QCoro::Task<bool>()>;

  // The maker's website (a build setting) and its contact page.
  static QUrl websiteUrl();
  static QUrl contactUrl();
  // The contact page under `website`, with exactly one slash before "contact/".
  static QUrl contactUrlOf(const QString& website);

  // The holder must outlive the model.
  SettingsViewModel(ProfileNotifier& profile, Uninstaller uninstall, QObject* parent = nullptr);

  bool showDelete() const;
  static QString versionText() { return QStringLiteral("Ostrivel v1.0.0 (macOS)"); }

  Q_INVOKABLE void opened();
  Q_INVOKABLE void closed();

  // The entries. Website and contact go through the platform's URL opener; the panel stays open.
  Q_INVOKABLE void deleteProfile();
  Q_INVOKABLE void openWebsite();
  Q_INVOKABLE void openContact();
  Q_INVOKABLE void uninstallService();

  // The uninstall, awaitable.
  QCoro::Task<> uninstall();

 signals:
  void changed();
  // Asks the panel to close itself.
  void closeRequested();

 private:
  ProfileNotifier& m_profile;
  Uninstaller m_uninstall;
  // Counts the openings and closings, so a late answer closes no later opening.
  quint64 m_opening = 0;
  bool m_open = false;
};
