#include "core/l10n_status_item.h"

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Language {
  QString code;
  std::vector<std::pair<QString, QString>> texts;
};

// Built once, never changed. Every language has the same keys in the same order.
const std::vector<Language>& table() {
  static const std::vector<Language> languages = {
      {u"ja"_s,
       {
           {u"connect"_s, u"接続"_s},
           {u"disconnect"_s, u"切断"_s},
           {u"openApp"_s, u"Ostrivel を開く"_s},
           {u"quit"_s, u"終了"_s},
       }},
      {u"en"_s,
       {
           {u"connect"_s, u"Connect"_s},
           {u"disconnect"_s, u"Disconnect"_s},
           {u"openApp"_s, u"Open Ostrivel"_s},
           {u"quit"_s, u"Quit"_s},
       }},
      {u"zh"_s,
       {
           {u"connect"_s, u"连接"_s},
           {u"disconnect"_s, u"断开"_s},
           {u"openApp"_s, u"打开 Ostrivel"_s},
           {u"quit"_s, u"退出"_s},
       }},
  };
  return languages;
}

const QString* find(const QString& languageCode, const QString& key) {
  for (const Language& language : table()) {
    if (language.code != languageCode) continue;
    for (const auto& [k, text] : language.texts) {
      if (k == key) return &text;
    }
  }
  return nullptr;
}

}  // namespace

QString statusItemText(const QString& key, const QString& languageCode) {
  if (const QString* text = find(languageCode, key)) return *text;
  if (const QString* text = find(u"ja"_s, key)) return *text;
  return key;
}

const QStringList& statusItemTextKeys() {
  static const QStringList keys = [] {
    QStringList list;
    for (const auto& entry : table().front().texts) list << entry.first;
    return list;
  }();
  return keys;
}
