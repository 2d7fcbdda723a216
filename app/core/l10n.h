#pragma once

#include <QString>
#include <QStringList>

// The app's own texts in Japanese, English and Chinese. A language that is not in the table, or a
// key that a language lacks, falls back to Japanese, then to the key itself. Codes are compared
// exactly: "EN" or "en-US" are not "en".
QString t(const QString& key, const QString& languageCode);

// Every key of the table, in table order.
const QStringList& l10nKeys();
