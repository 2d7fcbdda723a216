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

QString loadIconFont() {
  const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/Ostrivel/fonts/MaterialIcons-Regular.ttf"));
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? QString() : families.first();
}

}  // namespace

namespace fonts {

QString iconFamily() {
  static const QString family = loadIconFont();
  return family;
}

QStringList familiesFor(const QString& languageCode) {
  const QString ui = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  const char* cjk = languageCode == QLatin1String("zh") ? kChineseFamily : kJapaneseFamily;
  return {ui, QString::fromLatin1(cjk)};
}

QFont fontFor(const QString& languageCode) {
  QFont font;
  font.setFamilies(familiesFor(languageCode));
  return font;
}

}  // namespace fonts
