#include "screens/fonts.h"

#include <QFontDatabase>
#include <QStringList>
#include <QtGlobal>

namespace {

// The CJK faces that come with each platform.
#ifdef Q_OS_MACOS
constexpr auto kJapaneseFamily = "Hiragino Sans";
constexpr auto kChineseFamily = "PingFang SC";
#else
constexpr auto kJapaneseFamily = "Noto Sans CJK JP";
constexpr auto kChineseFamily = "Noto Sans CJK SC";
#endif

QString g_iconFamily;

}  // namespace

namespace fonts {

QString loadIconFont() {
  const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/Ostrivel/fonts/MaterialIcons-Regular.ttf"));
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  g_iconFamily = families.isEmpty() ? QString() : families.first();
  return g_iconFamily;
}

QString iconFamily() { return g_iconFamily; }

QString familyFor(const QString& languageCode) {
  if (languageCode == QLatin1String("en")) return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  if (languageCode == QLatin1String("zh")) return QString::fromLatin1(kChineseFamily);
  // Every other code shows the Japanese texts.
  return QString::fromLatin1(kJapaneseFamily);
}

}  // namespace fonts
