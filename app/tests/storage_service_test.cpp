#include "services/storage_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "test_printers.h"

namespace {

const VlessProfile kProfile(QStringLiteral("Home \"1\", \\ ; = # % @ 東京\nnext"),
                            QStringLiteral("d342d11e-d424-4583-b36e-524ab1f0afa4"),
                            QStringLiteral("vpn.example.net"), 8443,
                            QStringLiteral("Z84J2IelR9ch3k8VtlVhhs5ycBUlXA7wHBWcBrjqnAw"),
                            QStringLiteral("6ba85179"), QStringLiteral("www.example.com"),
                            QStringLiteral("firefox"), QStringLiteral("xtls-rprx-vision"),
                            QStringLiteral("reality"), QStringLiteral("tcp"));

class StorageServiceTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

  QString storePath() const { return m_dir.filePath(QStringLiteral("prefs.conf")); }

  // A second store holding what is on disk right now, as the app would find it after a crash or a
  // restart: nothing may still sit in the first instance's memory.
  QString copyOfStoreOnDisk() {
    const QString copy = m_dir.filePath(QStringLiteral("copy%1.conf").arg(++m_copies));
    EXPECT_TRUE(QFile::copy(storePath(), copy));
    return copy;
  }

  void writeRaw(const QString& key, const QVariant& value) {
    QSettings settings(storePath(), QSettings::NativeFormat);
    settings.setValue(key, value);
  }

  QTemporaryDir m_dir;
  int m_copies = 0;
};

TEST_F(StorageServiceTest, FreshStoreGivesNoProfileJapaneseLightAndProtection) {
  StorageService storage(storePath());
  EXPECT_EQ(QCoro::waitFor(storage.loadProfile()), std::nullopt);
  EXPECT_EQ(QCoro::waitFor(storage.loadLocale()), QStringLiteral("ja"));
  EXPECT_EQ(QCoro::waitFor(storage.loadThemeMode()), QStringLiteral("light"));
  EXPECT_TRUE(QCoro::waitFor(storage.loadLeakProtection()));
}

TEST_F(StorageServiceTest, SavedValuesAreOnDiskWhenTheSaveCompletes) {
  StorageService storage(storePath());
  QCoro::waitFor(storage.saveProfile(kProfile));
  QCoro::waitFor(storage.saveLocale(QStringLiteral("en")));
  QCoro::waitFor(storage.saveThemeMode(QStringLiteral("dark")));
  QCoro::waitFor(storage.saveLeakProtection(false));

  StorageService restarted(copyOfStoreOnDisk());
  EXPECT_EQ(QCoro::waitFor(restarted.loadProfile()), kProfile);
  EXPECT_EQ(QCoro::waitFor(restarted.loadLocale()), QStringLiteral("en"));
  EXPECT_EQ(QCoro::waitFor(restarted.loadThemeMode()), QStringLiteral("dark"));
  EXPECT_FALSE(QCoro::waitFor(restarted.loadLeakProtection()));
}

TEST_F(StorageServiceTest, ProfileIsStoredAsItsJsonText) {
  StorageService storage(storePath());
  QCoro::waitFor(storage.saveProfile(kProfile));
  EXPECT_EQ(QSettings(storePath(), QSettings::NativeFormat).value("vless_profile").toString(),
            kProfile.toJson());
}

TEST_F(StorageServiceTest, SaveReplacesTheEarlierProfile) {
  const VlessProfile other(QStringLiteral("Other"), QStringLiteral("u2"), QStringLiteral("203.0.113.7"), 443,
                           QStringLiteral("k2"), {}, {}, QStringLiteral("chrome"),
                           QStringLiteral("xtls-rprx-vision"), QStringLiteral("reality"),
                           QStringLiteral("tcp"));
  {
    StorageService storage(storePath());
    QCoro::waitFor(storage.saveProfile(kProfile));
    QCoro::waitFor(storage.saveProfile(other));
  }
  StorageService restarted(storePath());
  EXPECT_EQ(QCoro::waitFor(restarted.loadProfile()), other);
}

TEST_F(StorageServiceTest, LocaleAndThemeComeBackExactlyAsSaved) {
  // Texts that the store's file format has to escape or could mistake for something else.
  const QString texts[] = {QStringLiteral("zh"),
                           QStringLiteral(""),
                           QStringLiteral("Dark"),
                           QStringLiteral(" en "),
                           QStringLiteral("@Invalid()"),
                           QStringLiteral("@Variant(\\0\\0\\0\\x2)"),
                           QStringLiteral("a, b"),
                           QStringLiteral("\"quoted\""),
                           QStringLiteral("; not a comment"),
                           QStringLiteral("back\\slash"),
                           QStringLiteral("line\nbreak"),
                           QStringLiteral("日本語")};
  for (const QString& text : texts) {
    StorageService storage(storePath());
    QCoro::waitFor(storage.saveLocale(text));
    QCoro::waitFor(storage.saveThemeMode(text));
    StorageService restarted(copyOfStoreOnDisk());
    EXPECT_EQ(QCoro::waitFor(restarted.loadLocale()), text);
    EXPECT_EQ(QCoro::waitFor(restarted.loadThemeMode()), text);
  }
}

TEST_F(StorageServiceTest, DeleteRemovesOnlyTheProfile) {
  StorageService storage(storePath());
  QCoro::waitFor(storage.saveProfile(kProfile));
  QCoro::waitFor(storage.saveLocale(QStringLiteral("zh")));
  QCoro::waitFor(storage.saveThemeMode(QStringLiteral("dark")));
  QCoro::waitFor(storage.deleteProfile());
  EXPECT_EQ(QCoro::waitFor(storage.loadProfile()), std::nullopt);

  StorageService restarted(copyOfStoreOnDisk());
  EXPECT_EQ(QCoro::waitFor(restarted.loadProfile()), std::nullopt);
  EXPECT_EQ(QCoro::waitFor(restarted.loadLocale()), QStringLiteral("zh"));
  EXPECT_EQ(QCoro::waitFor(restarted.loadThemeMode()), QStringLiteral("dark"));
}

TEST_F(StorageServiceTest, CorruptProfileLoadsAsNothingAndStaysUntilReplaced) {
  const QVariant corrupt[] = {
      QStringLiteral(R"({"name":"x","port":443)"),  // cut off
      QStringLiteral(R"([{"port":443}])"),
      QStringLiteral(R"({"port":"443"})"),
      QStringLiteral(""),
      QStringLiteral("not json"),
      QVariant(5),
      QStringList{QStringLiteral("{}"), QStringLiteral("{}")},
  };
  for (const QVariant& value : corrupt) {
    writeRaw(QStringLiteral("vless_profile"), value);
    StorageService storage(storePath());
    EXPECT_EQ(QCoro::waitFor(storage.loadProfile()), std::nullopt) << value.toString().toStdString();
    EXPECT_TRUE(QSettings(storePath(), QSettings::NativeFormat).contains("vless_profile"));

    QCoro::waitFor(storage.saveProfile(kProfile));
    EXPECT_EQ(QCoro::waitFor(StorageService(storePath()).loadProfile()), kProfile);
  }
}

TEST(StorageServiceDefaultStore, UsesTheApplicationsOwnPreferences) {
  // A configuration folder and a name of our own keep the user's real preferences out of reach.
  QTemporaryDir configHome;
  ASSERT_TRUE(configHome.isValid());
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
  QCoreApplication::setOrganizationName(QStringLiteral("OstrivelTest"));
  QCoreApplication::setApplicationName(QStringLiteral("storage_service_test"));
  ASSERT_TRUE(QSettings().fileName().startsWith(configHome.path())) << QSettings().fileName().toStdString();

  {
    StorageService storage;
    QCoro::waitFor(storage.saveLocale(QStringLiteral("en")));
  }
  EXPECT_EQ(QSettings().value("locale").toString(), QStringLiteral("en"));
}

}  // namespace
