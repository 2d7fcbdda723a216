#include "screens/app_strings.h"

#include <QFontDatabase>

#include "core/l10n.h"
#include "providers/locale_notifier.h"
#include "screens/app_scope.h"
#include "screens/fonts.h"

Strings::Strings(LocaleNotifier& locale, QObject* parent) : QObject(parent), m_locale(locale) {
  connect(&m_locale, &LocaleNotifier::stateChanged, this, &Strings::refill);
  refill();
}

Strings* Strings::create(QQmlEngine*, QJSEngine*) { return AppScope::current().strings(); }

QString Strings::fontFamily() const { return fonts::familyFor(m_languageCode); }

void Strings::refill() {
  m_languageCode = m_locale.languageCode();
  m_texts.clear();
  for (const QString& key : l10nKeys()) m_texts.insert(key, t(key, m_languageCode));
  emit changed();
}
