#pragma once

// The app's state holders for tests of the screens' view-models: the real provider container with
// its store in a temporary folder, a daemon client that never connects, and a way to put the
// connection holder into any state.
#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "providers/connection_notifier.h"
#include "providers/leak_protection_notifier.h"
#include "providers/locale_notifier.h"
#include "providers/profile_notifier.h"
#include "providers/providers.h"
#include "providers/theme_mode_notifier.h"
#include "services/service_ipc.h"
#include "services/vpn_service.h"

namespace screen_test {

inline const QString kValidLink = QStringLiteral(
    "vless://b831381d-6324-4d53-ad4f-8cda48b30811@192.0.2.10:443"
    "?pbk=pubkey&sid=6ba85179&sni=www.example.com#Test");
// Parses, but has no public key: not valid.
inline const QString kInvalidLink =
    QStringLiteral("vless://b831381d-6324-4d53-ad4f-8cda48b30811@192.0.2.10:443?sni=www.example.com");

enum class Profile { none, invalid, valid };

inline const char* name(Profile profile) {
  switch (profile) {
    case Profile::none:
      return "no profile";
    case Profile::invalid:
      return "invalid profile";
    case Profile::valid:
      return "valid profile";
  }
  return "";
}

class Holders {
 public:
  // Each set of holders gets a store of its own. Qt keeps the first configuration folder it sees
  // for the whole process, so the folder is one for the run and the application name differs.
  explicit Holders(const char* appName) {
    static QTemporaryDir config;
    static int made = 0;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    m_configPath = config.path();
    QCoreApplication::setOrganizationName(QStringLiteral("ostrivel-test"));
    QCoreApplication::setApplicationName(QString::fromUtf8(appName) + QString::number(++made));
  }

  // The file the app's store writes to.
  QString storeFile() const {
    return m_configPath + QStringLiteral("/ostrivel-test/") + QCoreApplication::applicationName() +
           QStringLiteral(".conf");
  }

  // Stores the profile before the profile holder is first made, and waits for it to be loaded.
  void storeProfile(Profile profile) {
    if (profile != Profile::none) {
      const VlessProfile stored = *VlessProfile::fromVlessUri(profile == Profile::valid ? kValidLink : kInvalidLink);
      QSettings(storeFile(), QSettings::NativeFormat).setValue(QStringLiteral("vless_profile"), stored.toJson());
    }
    ProfileNotifier& holder = profiles();
    if (profile != Profile::none && !QTest::qWaitFor([&] { return holder.state() != nullptr; }, 5000)) {
      ADD_FAILURE() << "the stored profile was never loaded";
    }
  }

  // Makes the connection holder take over `state`, as if the VPN service had published it.
  void publish(VpnStatus status, std::chrono::microseconds duration = {},
               std::optional<QString> errorMessage = std::nullopt) {
    emit container.read(vpnServiceProvider).stateStream(VpnConnectionState::make(status, duration, errorMessage));
  }

  ConnectionNotifier& connection() { return container.read(connectionProvider); }
  ProfileNotifier& profiles() { return container.read(profileProvider); }
  LocaleNotifier& locale() { return container.read(localeProvider); }
  ThemeModeNotifier& themeMode() { return container.read(themeModeProvider); }
  LeakProtectionNotifier& leakProtection() { return container.read(leakProtectionProvider); }

 private:
  QString m_configPath;

 public:
  ProviderContainer container;
};

}  // namespace screen_test
