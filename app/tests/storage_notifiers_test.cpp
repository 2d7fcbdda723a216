// The three holders backed by the preference store: what they start with, what they load, what
// they save, and when they tell their listeners.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "providers/locale_notifier.h"
#include "providers/profile_notifier.h"
#include "providers/theme_mode_notifier.h"
#include "services/storage_service.h"

namespace {

const QString kLink = QStringLiteral(
    "vless://d342d11e-d424-4583-b36e-524ab1f0afa4@vpn.example.net:443"
    "?security=reality&pbk=Z84J2IelR9ch3k8VtlVhhs5ycBUlXA7wHBWcBrjqnAw&sid=6ba85179&sni=www.example.com"
    "&fp=chrome&flow=xtls-rprx-vision&type=tcp#Home");

class StorageNotifiersTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
  QString storePath() const { return m_dir.filePath(QStringLiteral("prefs.conf")); }
  // A new store on the same file: the app after a restart.
  std::unique_ptr<StorageService> restart() { return std::make_unique<StorageService>(storePath()); }
  QString stored(const QString& key) {
    return QSettings(storePath(), QSettings::NativeFormat).value(key).toString();
  }

  QTemporaryDir m_dir;
};

template <class Holder>
void countNotifications(Holder& holder, int& count) {
  QObject::connect(&holder, &Holder::stateChanged, [&count] { ++count; });
}

TEST_F(StorageNotifiersTest, FreshInstallStartsJapaneseLightAndWithoutProfile) {
  auto storage = restart();
  EXPECT_EQ(LocaleNotifier(*storage).languageCode(), QStringLiteral("ja"));
  EXPECT_EQ(ThemeModeNotifier(*storage).state(), ThemeMode::light);
  EXPECT_EQ(ProfileNotifier(*storage).state(), nullptr);
}

TEST_F(StorageNotifiersTest, LocaleSwitchesAtOnceAndSurvivesRestart) {
  auto storage = restart();
  LocaleNotifier locale(*storage);
  int notified = 0;
  countNotifications(locale, notified);
  QCoro::waitFor(locale.setLocale(QStringLiteral("zh")));
  QCoro::waitFor(locale.setLocale(QStringLiteral("zh")));
  EXPECT_EQ(notified, 2);  // every new locale is a change, even with the same code
  EXPECT_EQ(LocaleNotifier(*restart()).languageCode(), QStringLiteral("zh"));

  QCoro::waitFor(locale.setLocale(QStringLiteral("xx-unknown")));
  EXPECT_EQ(LocaleNotifier(*restart()).languageCode(), QStringLiteral("xx-unknown"));
}

TEST_F(StorageNotifiersTest, ThemeTogglesSaveAndOnlyExactDarkIsDark) {
  auto storage = restart();
  ThemeModeNotifier theme(*storage);
  int notified = 0;
  countNotifications(theme, notified);
  QCoro::waitFor(theme.toggle());
  EXPECT_TRUE(theme.isDark());
  EXPECT_EQ(stored(QStringLiteral("theme_mode")), QStringLiteral("dark"));
  EXPECT_EQ(ThemeModeNotifier(*restart()).state(), ThemeMode::dark);
  QCoro::waitFor(theme.toggle());
  EXPECT_EQ(theme.state(), ThemeMode::light);
  EXPECT_EQ(stored(QStringLiteral("theme_mode")), QStringLiteral("light"));
  EXPECT_EQ(notified, 2);

  for (const char* text : {"Dark", "dark ", "DARK", ""}) {
    QCoro::waitFor(restart()->saveThemeMode(QString::fromUtf8(text)));
    EXPECT_EQ(ThemeModeNotifier(*restart()).state(), ThemeMode::light) << text;
  }
}

TEST_F(StorageNotifiersTest, ImportTrimsSavesAndRestores) {
  auto storage = restart();
  ProfileNotifier profile(*storage);
  int notified = 0;
  countNotifications(profile, notified);
  EXPECT_TRUE(
      QCoro::waitFor(profile.importFromUri(QStringLiteral("  \n\t") + kLink + QStringLiteral(" \r\n"))));
  ASSERT_NE(profile.state(), nullptr);
  EXPECT_EQ(profile.state()->serverAddress(), QStringLiteral("vpn.example.net"));
  EXPECT_EQ(notified, 1);

  ProfileNotifier restored(*restart());
  ASSERT_NE(restored.state(), nullptr);
  EXPECT_EQ(*restored.state(), *profile.state());
}

TEST_F(StorageNotifiersTest, RejectedLinkChangesNeitherStoreNorState) {
  auto storage = restart();
  ProfileNotifier profile(*storage);
  ASSERT_TRUE(QCoro::waitFor(profile.importFromUri(kLink)));
  const auto before = profile.state();
  const QString storedBefore = stored(QStringLiteral("vless_profile"));
  int notified = 0;
  countNotifications(profile, notified);

  QString withoutKey = kLink;
  withoutKey.replace(QStringLiteral("pbk="), QStringLiteral("pbx="));
  for (const QString& text : {withoutKey, QStringLiteral("VLESS://x@h:1?pbk=k"), QString()}) {
    EXPECT_FALSE(QCoro::waitFor(profile.importFromUri(text))) << text.toStdString();
  }
  EXPECT_EQ(profile.state(), before);
  EXPECT_EQ(stored(QStringLiteral("vless_profile")), storedBefore);
  EXPECT_EQ(notified, 0);
}

TEST_F(StorageNotifiersTest, DeleteRemovesOnlyTheProfile) {
  auto storage = restart();
  ProfileNotifier profile(*storage);
  LocaleNotifier locale(*storage);
  ASSERT_TRUE(QCoro::waitFor(profile.importFromUri(kLink)));
  QCoro::waitFor(locale.setLocale(QStringLiteral("en")));
  int notified = 0;
  countNotifications(profile, notified);

  QCoro::waitFor(profile.deleteProfile());
  EXPECT_EQ(profile.state(), nullptr);
  QCoro::waitFor(profile.deleteProfile());
  EXPECT_EQ(notified, 1);  // none again is no change
  EXPECT_EQ(ProfileNotifier(*restart()).state(), nullptr);
  EXPECT_EQ(LocaleNotifier(*restart()).languageCode(), QStringLiteral("en"));
}

TEST_F(StorageNotifiersTest, DisposedHolderNotifiesNobody) {
  auto storage = restart();
  ThemeModeNotifier theme(*storage);
  int notified = 0;
  countNotifications(theme, notified);
  theme.dispose();
  QCoro::waitFor(theme.toggle());
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(theme.isDark());
}

}  // namespace
