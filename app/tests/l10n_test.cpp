// The text table's lookup and the QML-facing object that serves it.
#include "core/l10n.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QFontDatabase>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "providers/locale_notifier.h"
#include "screens/app_strings.h"
#include "screens/fonts.h"
#include "services/storage_service.h"

namespace {

const QStringList kLanguages{QStringLiteral("ja"), QStringLiteral("en"), QStringLiteral("zh")};

struct Lookup {
  const char* key;
  const char* code;
  const char* text;
};

TEST(L10n, LooksUpFallsBackToJapaneseThenToTheKey) {
  const Lookup cases[] = {
      {"connected", "en", "Connected"},
      {"connected", "zh", "已连接"},
      {"connected", "ja", "接続済み"},
      // Outside the table, or not written exactly: Japanese, never English or an error.
      {"connected", "fr", "接続済み"},
      {"connected", "EN", "接続済み"},
      {"connected", "en-US", "接続済み"},
      {"connected", "", "接続済み"},
      {"noSuchKey", "en", "noSuchKey"},
      {"noSuchKey", "ja", "noSuchKey"},
      {"noSuchKey", "fr", "noSuchKey"},
      {"Connected", "en", "Connected"},  // keys are exact too: this is the key coming back
      {"welcomeTitle", "ja", "Ostrivel へようこそ"},
      {"welcomeTitle", "en", "Welcome to Ostrivel"},
      {"welcomeTitle", "zh", "欢迎使用 Ostrivel"},
      {"installService", "en", "Start Setup"},
      {"feature3Desc", "en", "Easy connect & disconnect"},
      {"pasteLink", "zh", "粘贴 vless:// 链接"},
  };
  for (const Lookup& c : cases) {
    EXPECT_EQ(t(QString::fromUtf8(c.key), QString::fromUtf8(c.code)), QString::fromUtf8(c.text))
        << c.key << " in '" << c.code << "'";
  }
}

TEST(L10n, EveryLanguageHasEveryKeyWithItsOwnText) {
  ASSERT_EQ(l10nKeys().size(), 38);
  EXPECT_EQ(l10nKeys().front(), QStringLiteral("appTitle"));
  EXPECT_EQ(l10nKeys().back(), QStringLiteral("feature3Desc"));
  for (const QString& key : l10nKeys()) {
    for (const QString& code : kLanguages) {
      const QString text = t(key, code);
      EXPECT_FALSE(text.isEmpty()) << key.toStdString();
      EXPECT_NE(text, key) << key.toStdString() << " missing in " << code.toStdString();
    }
  }
}

TEST(L10n, SameTextInEveryLanguageWhereTheTableSaysSo) {
  for (const QString& code : kLanguages) {
    EXPECT_EQ(t(QStringLiteral("sni"), code), QStringLiteral("SNI"));
    EXPECT_EQ(t(QStringLiteral("appTitle"), code), QStringLiteral("Ostrivel"));
  }
}

TEST(L10n, TheSetupDescriptionHasTwoParagraphsInEveryLanguage) {
  for (const QString& code : kLanguages) {
    const QStringList paragraphs = t(QStringLiteral("serviceSetupDesc"), code).split(QStringLiteral("\n\n"));
    ASSERT_EQ(paragraphs.size(), 2) << code.toStdString();
    EXPECT_FALSE(paragraphs[0].contains(QLatin1Char('\n')));
    EXPECT_FALSE(paragraphs[1].contains(QLatin1Char('\n')));
  }
}

TEST(L10n, TheExtraTextsHaveEveryLanguageAndTheSameFallback) {
  const Lookup cases[] = {
      {"actionConnect", "ja", "接続"},       {"actionConnect", "en", "Connect"},     {"actionConnect", "zh", "连接"},
      {"actionDisconnect", "ja", "切断"},    {"actionDisconnect", "en", "Disconnect"}, {"actionDisconnect", "zh", "断开"},
      {"actionClose", "ja", "閉じる"},       {"actionClose", "en", "Close"},         {"actionClose", "zh", "关闭"},
      {"themeDark", "en", "Dark"},           {"themeLight", "en", "Light"},          {"busy", "en", "Busy"},
      {"openApp", "ja", "Ostrivel を開く"}, {"openApp", "en", "Open Ostrivel"},   {"openApp", "zh", "打开 Ostrivel"},
      {"quit", "ja", "終了"},                {"quit", "en", "Quit"},                 {"quit", "zh", "退出"},
      {"leakProtection", "ja", "漏洩保護"},  {"leakProtection", "en", "Leak protection"},
      {"leakProtection", "zh", "防泄漏保护"},
      {"actionClose", "fr", "閉じる"},       {"noSuchKey", "en", "noSuchKey"},
  };
  for (const Lookup& c : cases) {
    EXPECT_EQ(extraText(QString::fromUtf8(c.key), QString::fromUtf8(c.code)), QString::fromUtf8(c.text))
        << c.key << " in '" << c.code << "'";
  }
  for (const QString& key : extraKeys()) {
    EXPECT_FALSE(l10nKeys().contains(key)) << key.toStdString();
    for (const QString& code : kLanguages) EXPECT_NE(extraText(key, code), key) << key.toStdString();
  }
  // The extra texts do not change the table of 38.
  EXPECT_EQ(l10nKeys().size(), 38);
}

// ---------------------------------------------------------------------------------------------
// Strings, as QML reads it

class StringsTest : public testing::Test {
 protected:
  QTemporaryDir dir;
  StorageService storage{dir.filePath(QStringLiteral("prefs.conf"))};
  LocaleNotifier locale{storage};
  Strings strings{locale};
};

TEST_F(StringsTest, HasOnePropertyPerKeyAndNoOther) {
  QStringList keys;
  const QMetaObject& meta = Strings::staticMetaObject;
  for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) keys << QString::fromLatin1(meta.property(i).name());
  keys.removeOne(QStringLiteral("languageCode"));
  keys.removeOne(QStringLiteral("font"));
  EXPECT_EQ(keys, l10nKeys() + extraKeys());
}

TEST_F(StringsTest, RefillsWhenTheLanguageChangesAndPicksTheFacesForIt) {
  QSignalSpy changed(&strings, &Strings::changed);
  const QString ui = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  struct Case {
    const char* code;
    const char* connected;
    const char* close;
    const char* cjk;
  };
  const Case cases[] = {
      {"en", "Connected", "Close", "Noto Sans CJK JP"},
      {"zh", "已连接", "关闭", "Noto Sans CJK SC"},
      {"ja", "接続済み", "閉じる", "Noto Sans CJK JP"},
      // Japanese texts, so the Japanese face.
      {"fr", "接続済み", "閉じる", "Noto Sans CJK JP"},
  };
  for (const Case& c : cases) {
    QCoro::waitFor(locale.setLocale(QString::fromUtf8(c.code)));
    EXPECT_EQ(strings.property("connected").toString(), QString::fromUtf8(c.connected)) << c.code;
    EXPECT_EQ(strings.property("actionClose").toString(), QString::fromUtf8(c.close)) << c.code;
    EXPECT_EQ(strings.languageCode(), QString::fromUtf8(c.code));
    // One UI face first in every language, so Latin letters keep their shape; the CJK face after.
    EXPECT_EQ(strings.font().families(), QStringList({ui, QString::fromUtf8(c.cjk)})) << c.code;
  }
  EXPECT_EQ(changed.count(), 4);
}

}  // namespace
