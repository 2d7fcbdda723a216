#pragma once

#include <QString>
#include <QStringList>

// The app's own texts in Japanese, English and Chinese. A language that is not in the table, or a
// key that a language lacks, falls back to Japanese, then to the key itself. Codes are compared
// exactly: "EN" or "en-US" are not "en".
QString t(const QString& key, const QString& languageCode);

// Every key of the table, in table order.
const QStringList& l10nKeys();

// The texts beyond the table of 38 (the names screen readers speak for controls without a text of
// their own, and later additions), in the same three languages with the same fallback.
QString extraText(const QString& key, const QString& languageCode);

// Every key of the extra texts, in table order.
const QStringList& extraKeys();
