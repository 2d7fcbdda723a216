#include "screens/app_strings.h"

#include "core/l10n.h"
#include "providers/locale_notifier.h"
#include "screens/fonts.h"

Strings::Strings(LocaleNotifier& locale, QObject* parent) : QObject(parent), m_locale(locale) {
  connect(&m_locale, &LocaleNotifier::stateChanged, this, &Strings::refill);
  refill();
}

QFont Strings::font() const { return fonts::fontFor(m_languageCode); }

void Strings::refill() {
  m_languageCode = m_locale.languageCode();
  m_texts.clear();
  for (const QString& key : l10nKeys()) m_texts.insert(key, t(key, m_languageCode));
  for (const QString& key : extraKeys()) m_texts.insert(key, extraText(key, m_languageCode));
  emit changed();
}
